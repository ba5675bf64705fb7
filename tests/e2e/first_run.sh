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
recorder=""
frames=""
cleanup() {
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$frames" ] && rm -rf "$frames"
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
  # The limit only guards against a hang.
  for _ in $(seq 1200); do
    win=$(window_id)
    [ -n "$win" ] && xwininfo -id "$win" 2>/dev/null | grep -q 'IsViewable' && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.1
  done
  fail "no window titled \"Ombel Hollen\" within 120 s"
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

# The middle band of a screenshot: x from 20 % to 80 %, y from 20 % to 75 %.
# The world outside it (the lift's chairs and riders) moves on its own.
middle_band() {
  local w h
  w=$(identify -format %w "$artifacts/$1.png")
  h=$(identify -format %h "$artifacts/$1.png")
  echo "60%x55%+$((w / 5))+$((h / 5))"
}

# Pixels of one colour (within 6 %) in the middle band of a screenshot.
count_colour() {
  "$convert_bin" "$artifacts/$1.png" -gravity NorthWest -crop "$(middle_band "$1")" +repage \
    -alpha off -fuzz 6% -fill magenta -opaque "$2" -fuzz 0 -fill black +opaque magenta -fill white -opaque magenta \
    -format '%[fx:round(mean*w*h)]' info:
}

has_at_least() {
  local n
  n=$(count_colour "$1" "$2")
  echo "$1: $n pixels of $2 (need $3)"
  [ "$n" -ge "$3" ]
}

# Pixels that differ (beyond 6 %) between the middle bands of two screenshots.
pixels_differing() {
  local d band
  band=$(middle_band "$1")
  "$convert_bin" "$artifacts/$1.png" -gravity NorthWest -crop "$band" +repage "$artifacts/band-a.png"
  "$convert_bin" "$artifacts/$2.png" -gravity NorthWest -crop "$band" +repage "$artifacts/band-b.png"
  d=$(compare -metric AE -fuzz 6% "$artifacts/band-a.png" "$artifacts/band-b.png" null: 2>&1)
  echo "${d%% *}"
}

# The same in the middle band only: the slope behind the start screen moves
# (the lift runs at its edge), the screen itself does not.
middle_differing() {
  local w h a b d
  w=$(identify -format %w "$artifacts/$1.png")
  h=$(identify -format %h "$artifacts/$1.png")
  a="$artifacts/$1-mid.png"
  b="$artifacts/$2-mid.png"
  "$convert_bin" "$artifacts/$1.png" -crop "60%x55%+$((w / 5))+$((h / 5))" +repage "$a"
  "$convert_bin" "$artifacts/$2.png" -crop "60%x55%+$((w / 5))+$((h / 5))" +repage "$b"
  d=$(compare -metric AE -fuzz 6% "$a" "$b" null: 2>&1)
  echo "${d%% *}"
}

# Takes screenshot $1 every half second until check $2 holds, for at most $3 s.
shot_until() {
  local name=$1 check=$2 tries=$(($3 * 2))
  for _ in $(seq "$tries"); do
    shot "$name"
    "$check" && return 0
    sleep 0.5
  done
  fail "$name: not seen within $3 s"
}

# The splash is on screen for the 5.5 s of its own clock, however slowly the
# checks run: screenshots are taken one after another from the start into
# $1 (until $1/stop exists), and looked at afterwards in their order.
record_frames() {
  local dir=$1 n=0
  while [ ! -e "$dir/stop" ]; do
    import -window "$(window_id)" "$dir/$(printf %05d $n).png" 2>/dev/null && n=$((n + 1))
  done
}

# The splash in a recorded frame before the game's welcome is in one; the
# limit only guards against a hang.
splash_recorded() {
  local dir=$1 next=0 frame
  for _ in $(seq 2400); do
    # The newest frame may still be being written: only one with a later
    # frame beside it is whole.
    while [ -e "$dir/$(printf %05d $((next + 1))).png" ]; do
      frame="$dir/$(printf %05d $next).png"
      cp "$frame" "$artifacts/splash.png"
      splash_shown && return 0
      cp "$frame" "$artifacts/welcome.png"
      welcome_shown >/dev/null && fail "the game's welcome came in frame $next without a splash before it"
      rm -f "$frame"
      next=$((next + 1))
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the splash showed"
    sleep 0.05
  done
  fail "splash: not seen within 120 s"
}

splash_shown() {
  has_at_least splash '#8fd3ff' 300 && has_at_least splash '#0b1030' 100  # the by-line, the night sky
}

welcome_shown() {
  has_at_least welcome '#d4d4d4' 5000 && has_at_least welcome '#2e3436' 300  # the default look's boxes, their text
}

# The welcome with its name field focused: the page focuses the field a
# moment after it shows the dialog, and keys typed before that are lost. The
# focused field alone has the accent colour's ring in the welcome.
welcome_focused() {
  welcome_shown && has_at_least welcome '#4a90d9' 800
}

# The start screen, not merely a changed picture: the welcome's backdrop
# brightens while the dialog is still up, and the keys may not have reached
# the page yet. Only the start screen has the selected difficulty and world
# buttons in the accent colour (the welcome has just its field's thin ring).
start_screen_shown() {
  has_at_least named '#4a90d9' 5000
}

same_as_named() {
  local d
  d=$(middle_differing named restarted)
  echo "restarted: $d pixels differ from the named start screen in the middle band"
  [ "$d" -lt 2000 ]
}

# First start: the splash's title card, then the game's welcome.
start_program
frames=$(mktemp -d)
record_frames "$frames" &
recorder=$!
splash_recorded "$frames"
touch "$frames/stop"
wait "$recorder"
recorder=""
rm -rf "$frames"
frames=""
shot_until welcome welcome_focused 120

xdotool windowfocus --sync "$(window_id)" 2>/dev/null
xdotool type --delay 60 "Ada"
xdotool key Return
shot_until named start_screen_shown 60
stop_program

# Second start: straight to the start screen of the same profile.
start_program
shot_until restarted same_as_named 120
before=$(pixels_differing welcome restarted)
[ "$before" -gt 5000 ] || fail "the second start still looks like the welcome dialog ($before pixels differ)"
stop_program

if grep -v '^\[Kezo\] ' "$home/log" | grep -q .; then
  fail "lines on standard error without the [Kezo] prefix"
fi
echo "splash, welcome and a kept profile across a restart"
