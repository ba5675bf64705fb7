#!/usr/bin/env bash
# The stored builder's whole road: a small page folder becomes a .deb, whose
# name, version, dependencies and files are checked; the package is unpacked
# (not installed) and its program started on a display of its own, where it
# must show that page. The build compiles the program once more, so it runs
# with few jobs (KEZO_JOBS, default 4) and alone.
set -uo pipefail
source_dir=$1
artifacts=${2:-$PWD/e2e-cli}

if [ -z "${KEZO_E2E_INNER:-}" ]; then
  KEZO_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" \
    dbus-run-session -- "$0" "$source_dir" "$artifacts"
fi

mkdir -p "$artifacts"
scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1 HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config
export XDG_DATA_HOME=$scratch/home/data XDG_CACHE_HOME=$scratch/home/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$scratch/out" "$scratch/pages"

fail() {
  echo "FAIL: $*"
  for log in "$scratch/build.log" "$scratch/program.log"; do
    [ -f "$log" ] && tail -n 60 "$log" | sed "s|^|  $(basename "$log"): |"
  done
  exit 1
}

# A page that fills the window with one colour.
cat >"$scratch/pages/index.html" <<'PAGE'
<!doctype html>
<html><head><meta charset="utf-8"><title>Packaged Pages</title>
<style>html, body { margin: 0; height: 100%; background: #1f8a4c; }</style></head>
<body><h1 style="color: #fff">Packaged by the stored builder</h1></body></html>
PAGE

# An injected script, which the program runs as its custom page script: a
# red square in the bottom left corner.
cat >"$scratch/corner.js" <<'SCRIPT'
const box = document.createElement("div");
box.style.cssText = "position: fixed; left: 0; bottom: 0; width: 120px; height: 120px; background: #c03a2b";
document.body.appendChild(box);
SCRIPT

cd "$scratch/out" || fail "no output folder"
started=$(date +%s)
CMAKE_BUILD_PARALLEL_LEVEL=${KEZO_JOBS:-4} node "$source_dir/dist/cli.js" "$scratch/pages" \
  --name packaged-pages --title "Packaged Pages" --app-version 1.2.3 --inject "$scratch/corner.js" --targets deb --json \
  >"$scratch/result.json" 2>"$scratch/build.log"
status=$?
echo "the builder ran $(($(date +%s) - started)) s and ended with $status"
[ "$status" -eq 0 ] || fail "the builder ended with $status: $(cat "$scratch/result.json")"

deb=$scratch/out/packaged-pages.deb
node -e '
  const result = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const [output] = result.outputs;
  const ok = result.ok && result.name === "packaged-pages" && result.error === null && result.outputs.length === 1 &&
    output.path === process.argv[2] && output.format === "deb" && output.sizeBytes === require("fs").statSync(output.path).size;
  if (!ok) { console.log(JSON.stringify(result)); process.exit(1); }
' "$scratch/result.json" "$deb" || fail "unexpected result"

[ "$(dpkg-deb -f "$deb" Package)" = "packaged-pages" ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "1.2.3" ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
[ "$depends" = "libwebkit2gtk-4.1-0, libgtk-3-0, libayatana-appindicator3-1" ] || fail "dependencies: $depends"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kezo-packaged-pages ./usr/share/applications/com.kezo.packaged-pages.desktop \
  ./usr/share/icons/hicolor/512x512/apps/kezo-packaged-pages.png; do
  grep -qx "$file" <<<"$contents" || fail "$file is not in the package: $contents"
done

unpacked=$scratch/unpacked
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x"
entry=$unpacked/usr/share/applications/com.kezo.packaged-pages.desktop
grep -qx "Exec=kezo-packaged-pages" "$entry" && grep -qx "Name=packaged-pages" "$entry" || fail "desktop entry: $(cat "$entry")"

"$unpacked/usr/bin/kezo-packaged-pages" 2>"$scratch/program.log" &
pid=$!
# The limits of the waits below only guard against a hang.
source "$source_dir/tests/e2e/windows.sh"
wait_for_own_window "$pid" 'Packaged Pages' || fail "no window titled \"Packaged Pages\""
# Once the page has drawn: its colour in the middle, the injected square in
# the corner.
pixel() {
  convert "$artifacts/packaged-pages.png" -gravity "$1" -crop 1x1+"$2"+"$2" -format '%[hex:p{0,0}]' info: | cut -c1-6
}
colour="" corner=""
for _ in $(seq 1200); do
  if import -window "$window" "$artifacts/packaged-pages.png" 2>/dev/null; then
    colour=$(pixel center 0)
    corner=$(pixel southwest 20)
    [ "$colour" = "1F8A4C" ] && [ "$corner" = "C03A2B" ] && break
  fi
  sleep 0.1
done
[ "$colour" = "1F8A4C" ] || fail "the window shows $colour, not the page's 1F8A4C"
[ "$corner" = "C03A2B" ] || fail "the injected script's corner shows $corner, not C03A2B"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "the packaged program showed its page"
