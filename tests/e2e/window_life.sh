#!/usr/bin/env bash
# The real program as a user meets it: its window appears at its size with
# the start page, a second launch makes no second window, and closing the
# window ends the program with status 0.
set -uo pipefail
program=$1
shot=${2:-}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless)"; exit 1; }
log=$(mktemp)
. "$(dirname "$0")/windows.sh"
cleanup() { stop_window_manager; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -f "$log"; }
trap cleanup EXIT
start_window_manager || exit 1

fail() { echo "$1"; cat "$log"; exit 1; }

"$program" 2>"$log" &
pid=$!
wait_for_window "$pid" || fail "(see above)"
wait_for_size 1200x728
[ "$size" = "1200x728" ] || fail "window is $size, expected 1200x728 on a 1366x768 screen"
[ -n "$shot" ] && import -window root "$shot"

timeout 120 "$program" 2>>"$log"; second=$?
[ "$second" -eq 0 ] || fail "second launch ended with status $second"
count=$(xdotool search --onlyvisible --name '^Ombel Hollen$' | wc -l)
[ "$count" -eq 1 ] || fail "$count windows after a second launch"

# Closing the window as the user does: the window manager's close key.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
wait_for_exit "$pid" || fail "still running 120 s after its window was closed"
pid=
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "window appeared at 1200x728, one window after a second launch, closed with status 0"
