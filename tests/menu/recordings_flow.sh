#!/usr/bin/env bash
# Recordings through the real program's menus, offline on the headless
# backends, each run with a recordings folder of its own: a match played
# through the menus with sound is kept and replays without sound to the same
# end; the RECORDINGS screen lists it (and passes over a damaged file), plays
# it with the viewer's keys, and Escape leads back to the list and the main
# screen. Watching writes no recording of its own.
set -u
game_dir=${1:?game folder}
scripts=$(cd "$(dirname "$0")/scripts" && pwd)
cd "$game_dir" || exit 1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
rec="$dir/recordings"
fail=0

out=$(SDL_AUDIODRIVER=dummy ./quilo-headless run --frames 3000 --input "$scripts/to_winner.txt" --recordings "$rec") ||
  { echo "the match through the menus failed"; exit 1; }
kept=("$rec"/*.qrec)
[ ${#kept[@]} = 1 ] || { echo "expected one recording, found ${#kept[@]}"; exit 1; }
replayed=$(env -u SDL_AUDIODRIVER ./quilo-headless replay "${kept[0]}") ||
  { echo "the recording made with sound does not replay without it to the same end: $replayed"; fail=1; }
scores=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["scores"])' "$replayed")
case "$out" in *"\"scores\": ${scores%]},"*) ;; *) echo "replayed scores $scores differ from the run's: $out"; fail=1 ;; esac

# An older file that is no recording at all stays off the list.
printf 'QUILOREC\001\000garbage' > "$rec/20000101-000000-001.qrec"
out=$(./quilo-headless run --frames 900 --input "$scripts/watch_recording.txt" --recordings "$rec" \
      --png-dir "$dir/png" --png-at 240,380,470) || { echo "watching failed"; exit 1; }
echo "$out"
case "$out" in *'"screens": [0, 1, 9, 1]'*) ;; *) echo "screens are not main, recordings, main"; fail=1 ;; esac
case "$out" in *'"matchesStarted": 1,'*) ;; *) echo "the recording was not played"; fail=1 ;; esac
case "$out" in *'"lastEndCode": 101,'*) ;; *) echo "Escape did not end the replay"; fail=1 ;; esac
[ "$(ls "$rec" | wc -l)" = 2 ] || { echo "watching changed the folder: $(ls "$rec")"; fail=1; }
[ "$(ls "$dir/png" | wc -l)" = 3 ] || { echo "frames missing: $(ls "$dir/png")"; fail=1; }
[ $fail = 0 ] && echo "recorded through the menus, replayed, watched"
exit $fail
