#!/usr/bin/env bash
# The real program as a user meets it: its window appears at its size with
# the start page, a second launch makes no second window, and closing the
# window ends the program with status 0.
set -uo pipefail
program=$1
shot=${2:-}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless)"; exit 1; }
log=$(mktemp)
openbox >/dev/null 2>&1 &
wm=$!
cleanup() { kill "$wm" 2>/dev/null; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -f "$log"; }
trap cleanup EXIT
# The window manager is up once the window its _NET_SUPPORTING_WM_CHECK names
# names itself the same way.
wm_running() {
  local check
  check=$(xprop -root -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{print $2}')
  [ -n "$check" ] && xprop -id "$check" -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q " $check\$"
}
for _ in $(seq 1200); do wm_running && break; sleep 0.05; done
wm_running || { echo "no window manager came up"; exit 1; }

fail() { echo "$1"; cat "$log"; exit 1; }

"$program" 2>"$log" &
pid=$!
# The loops poll for events; their limits only guard against a hang.
window=
for _ in $(seq 1200); do
  window=$(xdotool search --onlyvisible --name '^Ombel Hollen$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no visible window titled Ombel Hollen within 120 s"
# The window manager may still be placing it: wait for the size to settle.
for _ in $(seq 1200); do
  size=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
  [ "$size" = "1200x728" ] && break
  sleep 0.1
done
[ "$size" = "1200x728" ] || fail "window is $size, expected 1200x728 on a 1366x768 screen"
[ -n "$shot" ] && import -window root "$shot"

timeout 120 "$program" 2>>"$log"; second=$?
[ "$second" -eq 0 ] || fail "second launch ended with status $second"
count=$(xdotool search --onlyvisible --name '^Ombel Hollen$' | wc -l)
[ "$count" -eq 1 ] || fail "$count windows after a second launch"

# Closing the window as the user does: the window manager's close key.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 120 s after its window was closed"
wait "$pid"; status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "window appeared at 1200x728, one window after a second launch, closed with status 0"
