#!/usr/bin/env bash
# The browser keys of the real program on a 1366 by 768 screen: F11 fills the
# screen, F11 again gives back the 1200 by 728 window, Ctrl+Q ends the
# program with status 0. Keys are real input to the focused window.
set -uo pipefail
program=$1
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless)"; exit 1; }
. "$(dirname "$0")/windows.sh"
home=$(mktemp -d)
log=$home/stderr
pid=
cleanup() { stop_window_manager; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"; }
trap cleanup EXIT
# Folders of its own: no window state of another test's run.
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
start_window_manager || exit 1

fail() { echo "$1"; cat "$log"; exit 1; }

"$program" 2>"$log" &
pid=$!
wait_for_window "$pid" || fail "(see above)"
wait_for_size 1200x728 || fail "window is $size at the start, expected 1200x728"

xdotool windowactivate --sync "$window" key --clearmodifiers F11
wait_for_size 1366x768 || fail "window is $size after F11, expected the whole 1366x768 screen"
xdotool windowactivate --sync "$window" key --clearmodifiers F11
wait_for_size 1200x728 || fail "window is $size after F11 again, expected 1200x728"

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
wait_for_exit "$pid" || fail "still running 120 s after Ctrl+Q"
pid=
[ "$status" -eq 0 ] || fail "exit status $status after Ctrl+Q"
echo "F11 filled the screen, F11 again gave 1200x728, Ctrl+Q ended with status 0"
