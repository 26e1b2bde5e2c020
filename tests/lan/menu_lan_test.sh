#!/usr/bin/env bash
# Three machines, each the whole game in a network namespace of its own,
# played through the menus by input scripts on the real clock: one creates
# a game, the other two find it on the join screen and join (one at once,
# as the only game listed; one leaves and comes back with Join Game), the
# host starts, and all three play to the winner screen with the same scores,
# one of them slowed down near the end.
set -u
game_dir=${1:?game folder}
frames=${MENU_LAN_FRAMES:-3600}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/netns.sh"
lan_up 3 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
cd "$game_dir" || exit 1
# MENU_LAN_PNG=<folder>: each machine also saves a picture every half second.
run() {  # run <machine> <script> <report>
  local pictures=()
  [ -n "${MENU_LAN_PNG:-}" ] && pictures=(--png-dir "$MENU_LAN_PNG/${3%.json}" --png-every 30)
  lan_exec "$1" ./quilo-headless run --network --frames "$frames" --input "$here/scripts/$2" "${pictures[@]}" \
    > "$out/$3" 2> "$out/$3.err" &
}
run 1 host.txt host.json
host=$!
run 2 join_auto.txt auto.json
auto=$!
run 3 join_button.txt button.json
button=$!
# A slow client: around the match's end (about 48 s in) the first joiner's
# game stops for 1.2 s of every 1.5 s, so what the host sent meanwhile (its
# last Scores and the End among them) comes in at once, in one receive.
(
  sleep 42
  for i in $(seq 1 12); do
    pids=$(ip netns pids "$(lan_ns 2)")
    [ -n "$pids" ] || break
    kill -STOP $pids 2> /dev/null; sleep 1.2; kill -CONT $pids 2> /dev/null; sleep 0.3
  done
) &
slow=$!
fail=0
for p in $host $auto $button; do wait "$p" || fail=1; done
kill "$slow" 2> /dev/null
for f in host auto button; do echo "$f: $(cat "$out/$f.json")"; done
scores() { sed -n 's/.*"scores": \[\([^]]*\)\].*/\1/p' "$out/$1.json"; }
for f in host auto button; do
  grep -q '"lastEndCode": 103,' "$out/$f.json" || { echo "$f: no winner"; fail=1; }
  grep -q '"matchesStarted": 1,' "$out/$f.json" || { echo "$f: not one match"; fail=1; }
  grep -q '"screens": \[[^]]*5, 1\]' "$out/$f.json" || grep -q '"screens": \[[^]]*, 5\]' "$out/$f.json" ||
    { echo "$f: the winner screen was not shown"; fail=1; }
done
grep -q '"screens": \[0, 1, 2, 5' "$out/host.json" || { echo "host: not from the create screen"; fail=1; }
for f in auto button; do
  grep -q '"screens": \[0, 1, 4, 5' "$out/$f.json" || { echo "$f: not from the join screen"; fail=1; }
done
# Joined once at arrival; the second joiner once more with Join Game.
grep -q '"joins": 1}' "$out/auto.json" || { echo "auto: did not join once"; fail=1; }
grep -q '"joins": 2}' "$out/button.json" || { echo "button: did not leave and join again"; fail=1; }
h=$(scores host)
[ -n "$h" ] && [ "$h" = "$(scores auto)" ] && [ "$h" = "$(scores button)" ] || { echo "the scores differ"; fail=1; }
[ "$h" != "0, 0, 0, 0, 0, 0, 0, 0" ] || { echo "nobody scored"; fail=1; }
rm -rf "$out"
exit $fail
