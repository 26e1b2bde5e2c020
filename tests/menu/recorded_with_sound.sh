#!/usr/bin/env bash
# The real game under a virtual X server, with a sound device, plays a 30 s
# match from the keyboard; the recording it keeps in its data folder then
# replays headless, without sound, to the same end and final state.
# Inside a network namespace of its own with only lo up (the create screen
# broadcasts).
set -u
game_dir=${1:?game folder}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "needs root for a network namespace"; exit 77; }
command -v xvfb-run > /dev/null || { echo "needs xvfb-run"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
/usr/bin/python3 -c "import Xlib.ext.xtest" 2> /dev/null || { echo "needs python3-xlib"; exit 77; }
ns="qlrs$$"
data=$(mktemp -d)
cleanup() {
  local pid
  for pid in $(ip netns pids "$ns" 2> /dev/null); do kill -9 "$pid" 2> /dev/null || true; done
  ip netns del "$ns" 2> /dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
ip netns add "$ns" || exit 1
ip -n "$ns" link set lo up
ip netns exec "$ns" xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  cd "$1" || exit 1
  XDG_DATA_HOME="$3" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quilo & pid=$!
  /usr/bin/python3 "$2/recorded_with_sound.py"; rc=$?
  # A loaded machine draws slowly and the keys may land late: wait until the
  # kept recording holds the match'"'"'s end (the replay stops calling it cut
  # off) before the game is ended, rather than for a fixed time.
  for i in $(seq 1 90); do
    [ $rc = 0 ] || break
    for f in "$3"/quilo/recordings/*.qrec; do
      [ -f "$f" ] || continue
      env -u SDL_AUDIODRIVER ./quilo-headless replay "$f" > /dev/null 2>&1
      [ $? = 2 ] || break 2
    done
    sleep 1
  done
  kill $pid 2> /dev/null; wait $pid 2> /dev/null
  exit $rc
' _ "$game_dir" "$here" "$data" || { echo "the game could not be driven"; exit 1; }
kept=("$data"/quilo/recordings/*.qrec)
[ -f "${kept[0]}" ] || { echo "the game kept no recording in $data/quilo/recordings"; exit 1; }
cd "$game_dir" || exit 1
out=$(env -u SDL_AUDIODRIVER ./quilo-headless replay "${kept[0]}")
rc=$?
echo "$out"
[ $rc = 0 ] || { echo "the recording made with sound replays without it to another end (status $rc)"; exit 1; }
case "$out" in *'"endCode": 103,'*) ;; *) echo "the match did not run to its time limit"; exit 1 ;; esac
echo "recorded with sound, replayed without it to the same end"
