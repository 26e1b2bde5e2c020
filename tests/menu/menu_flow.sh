#!/usr/bin/env bash
# The real program through its menus, offline on the headless backends:
# each input script is played by the runner, and the screens it passed
# through and how its matches ended are checked in the runner's report.
set -u
game_dir=${1:?game folder}
scripts=$(cd "$(dirname "$0")/scripts" && pwd)
cd "$game_dir" || exit 1
fail=0

# expect <script> <frames> <screens> <end code> <matches> [<full screen at the end>] [<levels>]
expect() {
  local out err
  err=$(mktemp)
  out=$(./quilo-headless run --frames "$2" --input "$scripts/$1" 2> "$err") || { echo "$1: runner failed"; cat "$err"; rm -f "$err"; fail=1; return; }
  echo "$1: $out"
  # Offline, no socket opens on purpose: nothing may claim a port was refused.
  if grep -q 'cannot bind' "$err"; then echo "$1: an offline run speaks of a port: $(cat "$err")"; fail=1; fi
  rm -f "$err"
  case "$out" in *"\"screens\": [$3]"*) ;; *) echo "$1: screens are not [$3]"; fail=1 ;; esac
  case "$out" in *"\"lastEndCode\": $4,"*) ;; *) echo "$1: end code is not $4"; fail=1 ;; esac
  case "$out" in *"\"matchesStarted\": $5,"*) ;; *) echo "$1: matches started is not $5"; fail=1 ;; esac
  case "$out" in *"\"fullScreen\": ${6:-0},"*) ;; *) echo "$1: full screen is not ${6:-0}"; fail=1 ;; esac
  if [ -n "${7:-}" ]; then
    case "$out" in *"\"computerLevels\": [$7]"*) ;; *) echo "$1: computer levels are not [$7]"; fail=1 ;; esac
  fi
}

# Escape twice in a match leaves it (code 101): the standings, then the main
# screen; its computer players play at the create screen's first level, Normal.
expect leave_match.txt 1200 "0, 1, 2, 5, 1" 101 1 0 '"Normal", "Normal", "Normal"'
# A 30 s match played to its end: the winner screen, then Return to Menu.
expect to_winner.txt 3000 "0, 1, 2, 5, 1" 103 1
# The advanced screen and back: Return to Create, Return to Menu, Credits and back.
expect screens_tour.txt 1000 "0, 1, 2, 3, 2, 1, 6, 1" -1 0
# The way into a match and out of it on a game controller, full screen on the way.
expect pad_match.txt 1200 "0, 1, 2, 5, 1" 101 1 1
# The level chosen on the create screen is the level of every computer seat
# (the shipped settings' kind 4).
expect level_match.txt 1200 "0, 1, 2, 5, 1" 101 1 0 '"Expert", "Expert", "Expert", "Expert", "Expert"'
exit $fail
