#!/usr/bin/env bash
# OPTIONS through the real program's menus, driven by an input script: the
# choices land in the player's own options file (in a folder of the test's
# own, never the user's), are read back by the next start, and a damaged
# file is named on standard error while the rest of it still counts. A run
# that names no folder writes nothing under HOME.
set -u
game_dir=${1:?game folder}
scripts=$(cd "$(dirname "$0")/scripts" && pwd)
cd "$game_dir" || exit 1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail=0
out=$(XDG_CONFIG_HOME="$home/cfg" HOME="$home" ./quilo-headless run --frames 400 --input "$scripts/options.txt") ||
  { echo "runner failed"; exit 1; }
echo "$out"
file="$home/cfg/quilo/options.cfg"
cat "$file"
case "$out" in *'"screens": [0, 1, 8, 1]'*) ;; *) echo "not main, OPTIONS, main"; fail=1 ;; esac
grep -qx 'left-keys 30 29' "$file" || { echo "the left flipper's new key was not saved"; fail=1; }
grep -qx 'right-keys 205 157' "$file" || { echo "the right flipper changed"; fail=1; }
grep -qx 'volume 80' "$file" || { echo "the volume was not saved"; fail=1; }
[ -e "$game_dir/Bin/options.cfg" ] && { echo "something was written into Bin"; fail=1; }

# A damaged line: one line on standard error naming the file and the line.
printf 'volume 30\nvolume loud\nname Ana\n' > "$file"
err=$(XDG_CONFIG_HOME="$home/cfg" HOME="$home" ./quilo-headless run --frames 5 2>&1 >/dev/null)
echo "$err"
[ "$(grep -c "$file line 2" <<<"$err")" = 1 ] || { echo "the damaged line was not named once"; fail=1; }

# No folder named: nothing of a player's is read or written.
rm -rf "$home/cfg"
HOME="$home" ./quilo-headless run --frames 400 --input "$scripts/options.txt" > /dev/null || fail=1
[ -e "$home/.config" ] && { echo "a run without XDG_CONFIG_HOME wrote under HOME"; fail=1; }
exit $fail
