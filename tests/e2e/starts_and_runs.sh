#!/usr/bin/env bash
# The program starts, keeps running its event loop, and ends with status 0
# when it is asked to; everything it writes to standard error carries "[Kezo] ".
set -uo pipefail
program=$1
[ -n "${DISPLAY:-}" ] || { echo "needs a display (run under scripts/headless)"; exit 1; }
source "$(dirname "$0")/windows.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$program" 2>"$log" &
pid=$!
# Its own window (other tests share the display) exists once the setup hook
# has run inside the event loop, after the quit signals are taken over: only
# then is SIGTERM a request to end. The deadline only guards against a hang.
if ! wait_for_own_window "$pid" 'Ombel Hollen'; then
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "the program ended early with status $?"; cat "$log"; exit 1
  fi
  kill -KILL "$pid"
  echo "no window of its own within 150 s"; cat "$log"; exit 1
fi
kill -TERM "$pid"
wait "$pid"; status=$?
if [ "$status" -ne 0 ]; then
  echo "exit status $status after SIGTERM"; cat "$log"; exit 1
fi
if grep -v '^\[Kezo\] ' "$log" | grep -q .; then
  echo "lines on standard error without the [Kezo] prefix:"; cat "$log"; exit 1
fi
echo "ran and ended cleanly"
