#!/usr/bin/env bash
# The game under a virtual X server: a window titled QUILO of 800 x 600
# appears, and a window manager's close (WM_DELETE_WINDOW) ends the process
# with status 0. The time from the window's going to the end of the process
# is printed; the bound here only guards against a hang (a loaded test
# machine draws the menu slowly, and the pump takes one window message per
# frame).
set -u
game_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run missing"; exit 1; }
# The game opens its network port: as root, keep it inside a namespace of
# this test's own, with only a loopback interface.
wrap=()
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
  ns="quilo-win-$$"
  ip netns add "$ns" && ip -n "$ns" link set lo up && wrap=(ip netns exec "$ns")
  trap 'for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null; done; ip netns del "$ns" 2>/dev/null' EXIT
fi
attempt() {
"${wrap[@]}" xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  cd "$1" || exit 1
  # A player options folder of its own, never the real one.
  cfg=$(mktemp -d); trap "rm -rf $cfg" EXIT
  # The display is watched from before the game starts: the close goes the
  # moment its window shows.
  /usr/bin/python3 "$2/close_window.py" "$cfg/.watching" & closer=$!
  for i in $(seq 1 100); do [ -e "$cfg/.watching" ] && break; sleep 0.1; done
  XDG_CONFIG_HOME="$cfg" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quilo & pid=$!
  wait $closer || { kill $pid; exit 1; }
  start=$(date +%s%N)
  for i in $(seq 1 200); do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid; rc=$?
      echo "exit status $rc, $(( ($(date +%s%N) - start) / 1000000 )) ms after the close"
      exit $rc
    fi
    sleep 0.05
  done
  echo "still running ten seconds after the close; its threads:"
  command -v gdb >/dev/null && timeout 30 gdb -p $pid -batch -ex "thread apply all bt" 2>/dev/null | grep -E "^(Thread|#)" | head -80
  kill -9 $pid; exit 3
' _ "$game_dir" "$here"
}
# A game that does not end after a close is a fault: its threads are
# printed above for whoever looks into it.
attempt
