# Sourced by the end-to-end scripts that watch the program's window: a window
# manager (openbox on the current display, ended by its own pid), the
# program's window and its size.

wm_pid=

# The window manager is up once the window its _NET_SUPPORTING_WM_CHECK names
# names itself the same way.
wm_running() {
  local check
  check=$(xprop -root -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{print $2}')
  [ -n "$check" ] && xprop -id "$check" -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q " $check\$"
}

start_window_manager() {
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1200); do wm_running && return 0; sleep 0.05; done
  echo "no window manager came up"
  return 1
}

stop_window_manager() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  wm_pid=
}

# The limits of the waits below only guard against a hang.

# Sets `window` to the program's visible window; fails when the process ends
# first or none appears within 120 s.
wait_for_window() {
  local pid=$1
  window=
  for _ in $(seq 1200); do
    window=$(xdotool search --onlyvisible --name '^Ombel Hollen$' 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared"; return 1; }
    sleep 0.1
  done
  echo "no visible window titled Ombel Hollen within 120 s"
  return 1
}

# Sets `window` to a window of that process with that exact title (shown or
# not); fails when the process ends first or none appears within 150 s. One
# search can fail at once when another test's window goes during its walk of
# the tree, so the search is polled rather than left to wait on its own.
wait_for_own_window() {
  local pid=$1 title=$2
  window=
  for _ in $(seq 1500); do
    window=$(xdotool search --all --pid "$pid" --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Sets `size` to the window's size once it is the wanted one (the window
# manager may still be placing it), or to the last size seen after 120 s.
wait_for_size() {
  local want=$1
  for _ in $(seq 1200); do
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
    [ "$size" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 120 s for the process to end; sets `status` to its exit status,
# or fails when it is still running.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"; status=$?
  return 0
}
