#!/usr/bin/env bash
# quilo-host, the host with no seat and no display, in a test network:
#
#   matches  two matches in a row: a machine joins the first lobby and plays
#            it out, another joins the second lobby, and a third joins the
#            second match while it runs; each ends with the host's scores,
#            and the log tells every event
#   sigterm  SIGTERM mid-match: every machine ends the match as "the host
#            ended it" with the same scores, and the host exits 0 at once
#   watch    a watcher (quilo-headless lan watch) comes into the running
#            match: it ends with the host's scores, takes no slot, and the
#            player's machine ends with the same scores
#   lobbywatch  a watcher comes into the lobby, waits, and gets the match
#            when it begins; it ends with the host's scores
#   stay     a player leaves its slot mid-match and stays on to watch: the
#            slot goes to the computer, and it ends with the host's scores
#   migrate  quilo-host is killed outright mid-match: the player in the
#            lowest slot carries the match on as its host, the other player
#            and the watcher follow it, all three end at the time limit with
#            the same scores, and a quilo-host started again opens a lobby
set -u
GAME=${1:?folder of quilo-host and quilo-headless}
SCENARIO=${2:?scenario}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$GAME" || exit 1
source "$here/netns.sh"
lan_up 4 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
# quilo-host keeps its recordings in the user's data folder unless told.
export XDG_DATA_HOME="$out/data"

# Waits up to $2 seconds for the host's log to hold $1 lines matching $3.
await() {
  local count=$1 limit=$2 pattern=$3 i
  for i in $(seq 1 $((limit * 10))); do
    local n
    n=$(grep -c "$pattern" "$out/host.log" 2> /dev/null)
    [ "${n:-0}" -ge "$count" ] && return 0
    sleep 0.1
  done
  echo "no $count lines of $pattern in the host's log after $limit s"
  return 1
}

if [ "$SCENARIO" = matches ]; then
  lan_start 1 ./quilo-host --matches 2 --time 8 --start-after 1 --seed 99 --log "$out/host.log" \
    --recordings "$out/kept" > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  lan_start 2 ./quilo-headless lan join > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  await 2 40 '"lobby opened"'
  lan_start 3 ./quilo-headless lan join --control script > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  await 2 20 '"match started"'
  sleep 2
  lan_start 4 ./quilo-headless lan join > "$out/m4.json" 2> "$out/m4.err" &
  p4=$!
  wait $p2 $p3 $p4 2> /dev/null
  wait $ph; rc=$?
elif [ "$SCENARIO" = watch ]; then
  lan_start 1 ./quilo-host --matches 1 --time 10 --start-after 1 --log "$out/host.log" \
    > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  lan_start 2 ./quilo-headless lan join > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  await 1 20 '"match started"'
  sleep 2
  lan_start 3 ./quilo-headless lan watch > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  wait $p2 $p3 2> /dev/null
  wait $ph; rc=$?
elif [ "$SCENARIO" = lobbywatch ]; then
  lan_start 1 ./quilo-host --matches 1 --time 8 --start-after 3 --log "$out/host.log" \
    > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  await 1 20 '"lobby opened"'
  lan_start 3 ./quilo-headless lan watch > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  lan_start 2 ./quilo-headless lan join > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  wait $p2 $p3 2> /dev/null
  wait $ph; rc=$?
elif [ "$SCENARIO" = stay ]; then
  lan_start 1 ./quilo-host --matches 1 --time 10 --start-after 1 --log "$out/host.log" \
    > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  lan_start 2 ./quilo-headless lan join --watch-after 3 > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  sleep 0.3
  lan_start 3 ./quilo-headless lan join > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  wait $p2 $p3 2> /dev/null
  wait $ph; rc=$?
elif [ "$SCENARIO" = migrate ]; then
  lan_start 1 ./quilo-host --time 25 --start-after 1 --log "$out/host.log" > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  lan_start 2 ./quilo-headless lan join > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  sleep 0.3
  lan_start 3 ./quilo-headless lan join > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  await 1 20 '"match started"'
  lan_start 4 ./quilo-headless lan watch > "$out/m4.json" 2> "$out/m4.err" &
  p4=$!
  sleep 4
  kill -KILL $ph
  wait $ph 2> /dev/null
  echo "killed the host $(date +%s%3N)"
  # Started again at once: a new lobby, which nobody has to join.
  mv "$out/host.log" "$out/first.log"
  lan_start 1 ./quilo-host --log "$out/host.log" > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  await 1 20 '"lobby opened"'
  kill -TERM $ph
  wait $ph; rc=$?
  wait $p2 $p3 $p4 2> /dev/null
else
  lan_start 1 ./quilo-host --time 40 --start-after 1 --log "$out/host.log" > "$out/host.out" 2> "$out/host.err" &
  ph=$!
  lan_start 2 ./quilo-headless lan join > "$out/m2.json" 2> "$out/m2.err" &
  p2=$!
  sleep 0.3
  lan_start 3 ./quilo-headless lan join --control script > "$out/m3.json" 2> "$out/m3.err" &
  p3=$!
  await 1 20 '"match started"'
  sleep 3
  kill -TERM $ph
  stopped=$(date +%s%3N)
  wait $ph; rc=$?
  echo "the host exited $(( $(date +%s%3N) - stopped )) ms after SIGTERM"
  wait $p2 $p3 2> /dev/null
fi
echo "host exit status $rc"
for f in first.log host.log host.err m2.json m2.err m3.json m3.err m4.json m4.err; do
  [ -f "$out/$f" ] && { echo "$f:"; cat "$out/$f"; }
done

python3 - "$SCENARIO" "$out" "$rc" <<'PY'
import json, os, subprocess, sys
scenario, out, rc = sys.argv[1], sys.argv[2], int(sys.argv[3])
events = [json.loads(l) for l in open(os.path.join(out, "host.log")) if l.strip()]
def load(i):
    path = os.path.join(out, f"m{i}.json")
    text = open(path).read().strip() if os.path.exists(path) else ""
    return json.loads(text) if text else None
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
check(rc == 0, f"the host exits 0: {rc}")
ended = [e for e in events if e["event"] == "match ended"]
joined = [e for e in events if e["event"] == "joined"]
if scenario == "matches":
    m = {i: load(i) for i in (2, 3, 4)}
    check(all(m.values()), "every machine reports")
    check(len(ended) == 2 and all(e["code"] == 103 for e in ended), f"two matches to the time limit: {ended}")
    check([e["event"] for e in events].count("lobby opened") == 2, "two lobbies")
    check(any(e["event"] == "next match" and e["match"] == 2 for e in events), "the next match is told")
    check(len(joined) >= 3 and all(e["address"].startswith("10.77.0.") for e in joined), f"three joins: {joined}")
    if not failures and len(ended) == 2:
        check(m[2]["endCode"] == 103 and m[2]["scores"] == ended[0]["scores"], f"machine 2 has match 1's scores")
        for i in (3, 4):
            check(m[i]["endCode"] == 103 and m[i]["scores"] == ended[1]["scores"],
                  f"machine {i} has match 2's scores: {m[i]['scores']} {ended[1]['scores']}")
        check(m[4]["joinedRunning"] and m[4]["catchUpMs"] >= 0, "machine 4 joined the running match")
        for e in ended:
            check(len(e["placing"]) == 4 and min(e["placing"]) == 1 and e["leaders"], f"placing and leaders: {e}")
        started = [e for e in events if e["event"] == "match started"]
        check(all(e["slots"][0] == "host" for e in started), "the host's own seat is its computer's")
        # Each match is kept where it was told, and plays again to the same end.
        for e in ended:
            rec = e.get("recording", "")
            check(rec.startswith(os.path.join(out, "kept") + "/") and os.path.exists(rec), f"match {e['match']} is kept: {rec!r}")
            if os.path.exists(rec):
                r = subprocess.run(["./quilo-headless", "replay", rec], capture_output=True, text=True)
                check(r.returncode == 0, f"match {e['match']}'s recording replays to its end: {r.returncode} {r.stderr.strip()}")
                if r.returncode == 0:
                    check(json.loads(r.stdout)["scores"] == e["scores"], f"with the host's scores: {r.stdout[:200]}")
elif scenario == "watch":
    m = {i: load(i) for i in (2, 3)}
    check(all(m.values()) and len(ended) == 1, "every machine reports, and the host ends one match")
    if not failures:
        player, watcher = m[2], m[3]
        check(watcher["watching"] and watcher["joinedRunning"] and watcher["catchUpMs"] >= 0,
              f"the watcher watched the running match: {watcher['watching']} {watcher['catchUpMs']}")
        check(watcher["endCode"] == 103 and watcher["scores"] == ended[0]["scores"],
              f"the watcher ends with the host's scores: {watcher['scores']} {ended[0]['scores']}")
        check(player["endCode"] == 103 and player["scores"] == ended[0]["scores"], "and so does the player")
        check(watcher["panelDiffers"] == 0, "the watcher's panel showed the match's scores")
        check([e["slot"] for e in joined] == [1], f"only the player took a slot: {joined}")
        check(not [e for e in events if e["event"] == "left"], "nobody left a slot")
        started = [e for e in events if e["event"] == "match started"]
        check(started and started[0]["slots"] == ["host", "10.77.0.2", "computer", "computer"], f"{started}")
elif scenario == "lobbywatch":
    m = {i: load(i) for i in (2, 3)}
    check(all(m.values()) and len(ended) == 1, "every machine reports, and the host ends one match")
    if not failures:
        player, watcher = m[2], m[3]
        check(watcher["watching"] and not watcher["joinedRunning"], "the watcher came into the lobby")
        check(watcher["endCode"] == 103 and watcher["scores"] == ended[0]["scores"],
              f"the watcher ends with the host's scores: {watcher['scores']} {ended[0]['scores']}")
        check(player["endCode"] == 103 and player["scores"] == ended[0]["scores"], "and so does the player")
        check([e["slot"] for e in joined] == [1], f"only the player took a slot: {joined}")
elif scenario == "stay":
    m = {i: load(i) for i in (2, 3)}
    check(all(m.values()) and len(ended) == 1, "every machine reports, and the host ends one match")
    if not failures:
        stayed, other = m[2], m[3]
        check(stayed["stayedToWatch"], "the player stayed on to watch")
        check(stayed["endCode"] == 103 and stayed["scores"] == ended[0]["scores"],
              f"the watcher ends with the host's scores: {stayed['scores']} {ended[0]['scores']}")
        check(other["endCode"] == 103 and other["scores"] == ended[0]["scores"], "and so does the other player")
        left = [e for e in events if e["event"] == "left"]
        slot = [e["slot"] for e in joined if e["address"] == "10.77.0.2"]
        check([e["address"] for e in left] == ["10.77.0.2"] and [left[0]["slot"]] == slot,
              f"its slot was left: {left} {joined}")
        check(ended[0]["watchers"] == 1, f"it watched to the end: {ended[0]}")
elif scenario == "migrate":
    m = {i: load(i) for i in (2, 3, 4)}
    check(all(m.values()), "every machine reports")
    check(rc == 0 and events and events[0]["event"] == "lobby opened", "the host started again opens a lobby")
    if not failures:
        check(all(m[i]["finished"] and m[i]["endCode"] == 103 for i in (2, 3, 4)),
              f"the match went on to its time limit: {[m[i]['endCode'] for i in (2, 3, 4)]}")
        check(m[2]["scores"] == m[3]["scores"] == m[4]["scores"],
              f"with the same scores everywhere: {[m[i]['scores'] for i in (2, 3, 4)]}")
        low = min(m[2]["slot"], m[3]["slot"])
        check(m[3]["hostSlot"] == low and m[4]["hostSlot"] == low, "the lowest slot became the host")
        check(m[4]["watching"], "the watcher followed it")
        check(m[2]["seconds"] > 20, f"the whole match was played: {m[2]['seconds']}")
else:
    m = {i: load(i) for i in (2, 3)}
    check(all(m.values()), "every machine reports")
    check(len(ended) == 1 and ended[0]["code"] == 102, f"the match ended as the host ended it: {ended}")
    check(events[-1]["event"] == "stopped" and events[-1]["signal"] == "SIGTERM", f"the log says so: {events[-1]}")
    if not failures:
        for i in (2, 3):
            check(m[i]["finished"] and m[i]["endCode"] == 102, f"machine {i} was told the host ended it: {m[i]['endCode']}")
            check(m[i]["scores"] == ended[0]["scores"], f"machine {i} has the host's scores")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
