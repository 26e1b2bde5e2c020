#!/usr/bin/env bash
# A match recorded with `match --record` replays to the same end: for every
# match type at 4, 6 and 8 players the replay's end code, scores and final
# state hash equal the match's own. A recording cut short, one with a byte
# changed, and one in another format version are each refused with status 2
# and one line on stderr.
set -u
HEADLESS=$(cd "$(dirname "${1:?path to quilo-headless}")" && pwd)/$(basename "$1")
cd "$(dirname "$HEADLESS")" || exit 1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
field() { python3 -c 'import json,sys; d=json.loads(sys.stdin.read()); print(json.dumps([d[k] for k in sys.argv[1:]]))' "$@"; }
seed=1
for type in 0 1 2 3 4 5 6 7; do
  for players in 4 6 8; do
    seed=$((seed + 1))
    file="$dir/t$type-p$players.qrec"
    played=$("$HEADLESS" match --match-type $type --players $players --time 20 --seed $seed --record "$file") ||
      { echo "match type $type, $players players: exit status $?"; fail=1; continue; }
    replayed=$("$HEADLESS" replay "$file")
    rc=$?
    want=$(field endCode scores stateHash <<<"$played")
    got=$(field endCode scores stateHash <<<"$replayed")
    if [ $rc != 0 ] || [ "$want" != "$got" ]; then
      echo "match type $type, $players players: replay status $rc"
      echo "  played   $want"
      echo "  replayed $got"
      fail=1
    fi
  done
done

# Refusals: status 2, one line naming the file, never a crash.
good="$dir/t0-p4.qrec"
size=$(stat -c %s "$good")
head -c $((size - 7)) "$good" > "$dir/cut.qrec"
cp "$good" "$dir/flipped.qrec"
printf '\x55' | dd of="$dir/flipped.qrec" bs=1 seek=$((size / 2)) conv=notrunc status=none
cp "$good" "$dir/future.qrec"
printf '\x09' | dd of="$dir/future.qrec" bs=1 seek=8 conv=notrunc status=none
for bad in cut flipped future; do
  "$HEADLESS" replay "$dir/$bad.qrec" > "$dir/out" 2> "$dir/err"
  rc=$?
  lines=$(wc -l < "$dir/err")
  if [ $rc != 2 ] || [ "$lines" != 1 ] || ! grep -q "$bad.qrec" "$dir/err"; then
    echo "$bad recording: status $rc, stderr:"
    cat "$dir/err"
    fail=1
  fi
done
grep -q "format 9" "$dir/err" || { echo "another format is not named as such: $(cat "$dir/err")"; fail=1; }
[ $fail = 0 ] && echo "24 recordings replayed to their ends; bad files refused"
exit $fail
