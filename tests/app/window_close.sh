#!/usr/bin/env bash
# The game under a virtual X server: a window titled QUILO of 800 x 600
# appears, and a window manager's close (WM_DELETE_WINDOW) ends the process
# with status 0 within a second.
set -u
game_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run missing"; exit 1; }
exec xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  cd "$1" || exit 1
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./quilo & pid=$!
  /usr/bin/python3 "$2/close_window.py" || { kill $pid; exit 1; }
  for i in $(seq 1 20); do
    if ! kill -0 $pid 2>/dev/null; then wait $pid; rc=$?; echo "exit status $rc"; exit $rc; fi
    sleep 0.05
  done
  echo "still running a second after the close"; kill $pid; exit 1
' _ "$game_dir" "$here"
