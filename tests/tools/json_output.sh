#!/usr/bin/env bash
# Every command's output is JSON a parser takes, even from a game folder
# whose match type is named `Say "hi" \ bye` and whose settings file holds
# director and physics values of 3e38 and -3e38. The commands that open a
# lobby run in network namespaces of their own, as root only.
set -u
HEADLESS=${1:?path to quilo-headless}
TRAIN=${2:?path to quilo-train}
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$(dirname "$HEADLESS")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/game/Bin"
cp -r "$game/Bin/." "$out/game/Bin/"
# The first match type's name, and values of 3e38 for the director (lines
# 8-23 of the file), the gremlin fuse, the flippers, gravity and drag.
awk 'NR == 2 { print "Say \"hi\" \\ bye"; next } { print }' "$game/Bin/MatchTypes.cfg" > "$out/game/Bin/MatchTypes.cfg"
awk 'NR >= 8 && NR <= 24 { print ((NR % 2) ? "3e38" : "-3e38"), "huge"; next }
     NR >= 27 && NR != 29 && NR <= 32 { print "3e38 huge"; next } { print }' \
  "$game/Bin/quilo.cfg" > "$out/game/Bin/quilo.cfg"
cd "$out/game" || exit 1
grep -q 'Say "hi" \\ bye' Bin/MatchTypes.cfg || { echo "the match type was not renamed"; exit 1; }

fail=0
parse() {  # parse NAME FILE
  if python3 -c 'import json, sys; json.loads(open(sys.argv[1]).read())' "$2" 2> "$out/why"; then
    echo "$1: JSON"
  else
    echo "FAILED: $1 does not parse: $(tail -n 1 "$out/why")"; head -c 600 "$2"; echo; fail=1
  fi
}
run() {  # run NAME COMMAND...
  local name=$1
  shift
  "$@" > "$out/$name.json" 2> "$out/$name.err"
  parse "$name" "$out/$name.json"
}
run settings "$HEADLESS" settings
grep -q 'Say \\"hi\\" \\\\ bye' "$out/settings.json" || { echo "FAILED: the name is not in the settings"; fail=1; }
run arena "$HEADLESS" arena --players 6 --seed 3
run match "$HEADLESS" match --players 4 --time 5 --seed 3
run match-capture "$HEADLESS" match --players 4 --time 2 --seed 3 --capture "$out/c.raw"
run frame "$HEADLESS" frame --players 4 --frames 3 --out "$out/f.png"
run sounds "$HEADLESS" sounds --events 2:6,4:9 --frames 10
run run "$HEADLESS" run --frames 30
run train "$TRAIN" --objective sphere --search cma --population 4 --matches 1 --workers 1 --generations 1 \
  --out "$out/t.txt"

if [ "$(id -u)" = 0 ] && command -v ip > /dev/null; then
  source "$here/../lan/netns.sh"
  trap 'lan_down; rm -rf "$out"' EXIT
  lan_up 2 || { echo "could not build the test network"; exit 1; }
  lan_exec 1 "$HEADLESS" lobby --host --players 1 --timeout 8000 > "$out/lobby-host.json" &
  h=$!
  lan_exec 2 "$HEADLESS" lobby --join --timeout 8000 > "$out/lobby-join.json"
  wait $h
  parse lobby-host "$out/lobby-host.json"
  parse lobby-join "$out/lobby-join.json"
  lan_exec 1 "$HEADLESS" lan host --machines 1 --time 3 > "$out/lan-host.json" 2> /dev/null &
  h=$!
  sleep 0.2
  lan_exec 2 "$HEADLESS" lan join > "$out/lan-join.json" 2> /dev/null
  wait $h
  parse lan-host "$out/lan-host.json"
  parse lan-join "$out/lan-join.json"
else
  echo "lobby and lan not run: they need root for network namespaces"
fi
exit $fail
