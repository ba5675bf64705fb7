#!/usr/bin/env bash
# The real program against window-state files that are damaged or not files
# at all, leftovers of a killed save and a relative XDG_CONFIG_HOME: each time
# its window appears where the user can reach it, one "[Kezo] " line names
# what was ignored, and SIGTERM ends it with status 0.
set -uo pipefail
program=$1
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless)"; exit 1; }
app_id=com.kezo.a0a8705
scratch=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT

screen=$(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
screen_w=${screen%x*}
screen_h=${screen#*x}

failures=0
fail() { echo "FAIL $1: $2"; [ -f "$3" ] && sed 's/^/    /' "$3"; failures=$((failures + 1)); }

# start CASE EXPECTED_IGNORING_LINES [SIZE]: runs the program with the
# prepared folders, checks its window and its lines, ends it.
start() {
  local name=$1 expected=$2 size=${3:-}
  local log="$scratch/$name.log"
  (cd "$scratch/work" && exec "$program") 2>"$log" &
  pid=$!
  local window=
  # Polls for the window; a start-up that hangs never shows one. The limit
  # only guards against a hang.
  for _ in $(seq 1200); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Ombel Hollen$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$name" "no window appeared" "$log"
  else
    local geometry x y w h
    geometry=$(xdotool getwindowgeometry "$window")
    x=$(sed -n 's/ *Position: \(-*[0-9]*\),.*/\1/p' <<<"$geometry")
    y=$(sed -n 's/ *Position: -*[0-9]*,\(-*[0-9]*\).*/\1/p' <<<"$geometry")
    w=$(sed -n 's/ *Geometry: \([0-9]*\)x.*/\1/p' <<<"$geometry")
    h=$(sed -n 's/ *Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
    local left=$((x > 0 ? x : 0)) right=$((x + w < screen_w ? x + w : screen_w))
    if [ $((right - left)) -lt 100 ] || [ "$y" -lt 0 ] || [ "$y" -gt $((screen_h - 50)) ] ||
       [ "$w" -lt 200 ] || [ "$h" -lt 150 ] || [ "$w" -gt "$screen_w" ] || [ "$h" -gt "$screen_h" ]; then
      fail "$name" "window at ${x},${y} sized ${w}x${h} is out of reach" "$log"
    fi
    if [ -n "$size" ] && [ "${w}x${h}" != "$size" ]; then
      fail "$name" "window sized ${w}x${h}, expected the saved $size" "$log"
    fi
  fi
  # Work the program does in the background is waited for before it is ended.
  if [ -n "${until_done:-}" ]; then
    for _ in $(seq 1200); do
      eval "$until_done" && break
      sleep 0.1
    done
  fi
  kill -TERM "$pid" 2>/dev/null
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$name" "exit status $status after SIGTERM" "$log"
  local ignored
  ignored=$(grep -c '^\[Kezo\] Ignoring' "$log")
  [ "$ignored" -eq "$expected" ] || fail "$name" "$ignored lines about the state, expected $expected" "$log"
  if grep -v '^\[Kezo\] ' "$log" | grep -q .; then
    fail "$name" "lines on standard error without the [Kezo] prefix" "$log"
  fi
}

# fresh: empty home, configuration and working folders for one case.
fresh() {
  rm -rf "$scratch/home" "$scratch/config" "$scratch/work"
  mkdir -p "$scratch/home" "$scratch/config/$app_id" "$scratch/work"
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config"
  state="$scratch/config/$app_id/.window-state.json"
}
entry() { printf '{"kezo": {"width": %s, "height": %s, "x": %s, "y": %s}}' "$@"; }

fresh; mkfifo "$state"; start fifo 1
fresh; ln -s /dev/zero "$state"; start dev-zero-link 1
fresh; truncate -s 2G "$state"; start sparse-2GiB 1
fresh; mkdir "$state"; start directory 1
# Nothing can replace a folder: the save at the end says so.
grep -q '^\[Kezo\] Could not save the window state: ' "$scratch/directory.log" ||
  fail directory "the failed save at exit went unreported" "$scratch/directory.log"
fresh; printf '{"other": 5, "kezo": {"width": 900, "height": 600, "x": 40, "y": 30}}' >"$state"
start bad-entry-beside-good 1 900x600
fresh; entry 1 1 40 30 >"$state"; start size-1x1 1
fresh; entry 2147483647 2147483647 40 30 >"$state"; start size-2^31-1 1
fresh; entry 2147483648 900 40 30 >"$state"; start size-2^31 1
fresh; entry 900 600 -100000 -100000 >"$state"; start negative-position 1
fresh; entry 900 600 5000 4000 >"$state"; start off-screen-position 1

fresh; entry 900 600 40 30 >"$state"
for leftover in .window-state.json.AB12cd .window-state.json.Zz9900; do
  echo '{"kezo": {"wid' >"$scratch/config/$app_id/$leftover"
done
start killed-save-leftovers 0 900x600
left=$(find "$scratch/config/$app_id" -name '.window-state.json.*' | wc -l)
[ "$left" -eq 0 ] || fail killed-save-leftovers "$left temporaries left" /dev/null

fresh; export XDG_CONFIG_HOME=relative; start relative-config-home 0
[ -e "$scratch/work/relative" ] && fail relative-config-home "wrote under the working folder" /dev/null
[ -f "$scratch/home/.config/$app_id/.window-state.json" ] ||
  fail relative-config-home "no state saved under ~/.config" /dev/null

# What engine downloads of a killed run leave in the download folder goes at
# the next start; the user's own files there stay.
fresh; mkdir -p "$scratch/home/Downloads"
echo 'XDG_DOWNLOAD_DIR="$HOME/Downloads"' >"$scratch/config/user-dirs.dirs"
touch "$scratch/home/Downloads/.kezo-download-11-22.part" "$scratch/home/Downloads/mine.txt"
head -c 100000 /dev/zero >"$scratch/home/Downloads/.kezo-download-11-22.part.wkdownload"
until_done='[ "$(ls -A "$scratch/home/Downloads")" = mine.txt ]' start killed-download-leftovers 0
left=$(ls -A "$scratch/home/Downloads")
[ "$left" = "mine.txt" ] || fail killed-download-leftovers "the folder holds: $left" /dev/null

[ "$failures" -eq 0 ] || exit 1
echo "every hostile state file started a reachable window and ended with status 0"
