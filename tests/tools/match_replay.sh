#!/usr/bin/env bash
# Computer-only matches on the virtual clock replay exactly: for each line of
# match_replay.cases (match types, sizes, seeds, the largest counts), the
# runner's report must equal the line recorded in match_replay.expected,
# byte for byte, the state the simulation's generator ended in included: any
# change in what the simulation draws, or in its order, shows here. Sounds,
# particles and the menu draw from streams of their own and must not.
#
# The first cases pin the rule set, so that a new tuning of the shipped
# computer player leaves them alone; the others play the shipped kind (at
# its default level, and the last at Expert against the rule set).
#
# After a change that is meant to alter play, record again with
#   match_replay.sh path/to/quilo-headless --record
set -u
HEADLESS=$(cd "$(dirname "${1:?path to quilo-headless}")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
cd "$(dirname "$HEADLESS")" || exit 1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
while read -r line; do
  [ -z "$line" ] && continue
  # shellcheck disable=SC2086
  "$HEADLESS" match $line >> "$out" || { echo "match $line: exit status $?"; exit 1; }
done < "$here/match_replay.cases"
if [ "${2:-}" = --record ]; then
  cp "$out" "$here/match_replay.expected"
  echo "recorded $(wc -l < "$out") matches"
  exit 0
fi
n=0
fail=0
while IFS= read -r expected <&3 && IFS= read -r got <&4; do
  n=$((n + 1))
  if [ "$expected" != "$got" ]; then
    echo "case $n ($(sed -n "${n}p" "$here/match_replay.cases")) differs:"
    echo "  expected $expected"
    echo "  got      $got"
    fail=1
  fi
done 3< "$here/match_replay.expected" 4< "$out"
[ "$(wc -l < "$out")" = "$(wc -l < "$here/match_replay.expected")" ] || { echo "case count differs"; fail=1; }
[ $fail = 0 ] && echo "$n matches replayed exactly"
exit $fail
