#!/usr/bin/env bash
# The real game (what `make play` runs) under a virtual X server, played from
# the keyboard alone up to a match. Inside a network namespace of its own
# with only lo up: the create screen opens the game's port and broadcasts,
# and none of that may reach the machine's network.
set -u
game_dir=${1:?game folder}
pictures=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "needs root for a network namespace"; exit 77; }
command -v xvfb-run > /dev/null || { echo "needs xvfb-run"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
/usr/bin/python3 -c "import Xlib.ext.xtest" 2> /dev/null || { echo "needs python3-xlib"; exit 77; }
ns="qlkb$$"
# The match it plays is recorded: into a data folder of this run's own.
data=$(mktemp -d)
cleanup() {
  rm -rf "$data"
  local pid
  for pid in $(ip netns pids "$ns" 2> /dev/null); do kill -9 "$pid" 2> /dev/null || true; done
  ip netns del "$ns" 2> /dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM
ip netns add "$ns" || exit 1
ip -n "$ns" link set lo up
ip netns exec "$ns" xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  cd "$1" || exit 1
  # A player options folder of its own, never the real one.
  cfg=$(mktemp -d); trap "rm -rf $cfg" EXIT
  XDG_CONFIG_HOME="$cfg" XDG_DATA_HOME="$4" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quilo & pid=$!
  /usr/bin/python3 "$2/keyboard_play.py" "$3"; rc=$?
  kill $pid 2> /dev/null; wait $pid 2> /dev/null
  exit $rc
' _ "$game_dir" "$here" "$pictures" "$data"
