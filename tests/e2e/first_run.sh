#!/usr/bin/env bash
# A new user's first two starts of the real program, on a display and a
# session bus of their own: the splash shows, then the game's welcome; the
# name given there is kept, so the second start opens on the start screen.
# Screenshots stay in the artifacts folder (second argument).
set -uo pipefail
program=$1
artifacts=${2:-$PWD/e2e-artifacts}

if [ -z "${KEZO_E2E_INNER:-}" ]; then
  KEZO_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" \
    dbus-run-session -- "$0" "$program" "$artifacts"
fi

convert_bin=/usr/bin/convert
mkdir -p "$artifacts"
home=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1 HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

fail() {
  echo "FAIL: $*"
  [ -f "$home/log" ] && sed 's/^/  stderr: /' "$home/log"
  exit 1
}

window_id() {
  xdotool search --name '^Ombel Hollen$' 2>/dev/null | head -n 1
}

start_program() {
  "$program" 2>>"$home/log" &
  pid=$!
  for _ in $(seq 100); do
    win=$(window_id)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q 'IsViewable' && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.1
  done
  fail "no window titled \"Ombel Hollen\" within 10 s"
}

stop_program() {
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

shot() {
  import -window "$(window_id)" "$artifacts/$1.png" || fail "no screenshot $1"
}

# Pixels of one colour (within 6 %) in the middle band of a screenshot:
# x from 20 % to 80 %, y from 20 % to 75 %.
count_colour() {
  "$convert_bin" "$artifacts/$1.png" -gravity NorthWest \
    -crop "60%x55%+$(($(identify -format %w "$artifacts/$1.png") / 5))+$(($(identify -format %h "$artifacts/$1.png") / 5))" +repage \
    -alpha off -fuzz 6% -fill magenta -opaque "$2" -fuzz 0 -fill black +opaque magenta -fill white -opaque magenta \
    -format '%[fx:round(mean*w*h)]' info:
}

need_at_least() {
  local n
  n=$(count_colour "$1" "$2")
  [ "$n" -ge "$3" ] || fail "$1: only $n pixels of $2 in the title region (need $3)"
  echo "$1: $n pixels of $2"
}

# First start: splash (title card faded in), then the game's welcome.
start_program
sleep 3
shot splash
need_at_least splash '#8fd3ff' 300   # the by-line under the title
need_at_least splash '#0b1030' 100   # the night sky around it
sleep 6
shot welcome
need_at_least welcome '#c0c0c0' 5000  # the title box and the dialog
need_at_least welcome '#000000' 500   # their text

xdotool windowfocus --sync "$(window_id)" 2>/dev/null
xdotool type --delay 60 "Ada"
xdotool key Return
sleep 1.5
shot named
stop_program

# Second start: straight to the start screen of the same profile.
start_program
sleep 9
shot restarted
need_at_least restarted '#c0c0c0' 5000
diff=$(compare -metric AE -fuzz 6% "$artifacts/named.png" "$artifacts/restarted.png" null: 2>&1)
before=$(compare -metric AE -fuzz 6% "$artifacts/welcome.png" "$artifacts/restarted.png" null: 2>&1)
echo "restarted vs named: ${diff%% *} pixels differ; vs welcome: ${before%% *}"
[ "${diff%% *}" -lt 2000 ] || fail "the second start differs from the named start screen in $diff pixels"
[ "${before%% *}" -gt 5000 ] || fail "the second start still looks like the welcome dialog ($before pixels differ)"
stop_program

if grep -v '^\[Kezo\] ' "$home/log" | grep -q .; then
  fail "lines on standard error without the [Kezo] prefix"
fi
echo "splash, welcome and a kept profile across a restart"
