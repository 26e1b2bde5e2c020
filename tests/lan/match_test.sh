#!/usr/bin/env bash
# Whole LAN matches over real UDP: a host and two other machines, each in a
# network namespace of its own on one bridge, find each other by broadcast,
# play a 4-player match (the fourth slot is the computer's) to its end and
# report what they saw. One scenario per run:
#
#   plain     every machine ends with the same end code and the same scores
#   lossy     the same with 10 % of the datagrams lost on the bridge
#   client    a machine killed mid-match is played by the computer on the
#             host soon after, and the others play on to the end
#   host      the host killed mid-match: the others end with "lost the host"
#             and the same scores
#   leave     the host leaves mid-match: the next slot takes the match over
#             and the others play on to the end
#   stranger  a fifth machine sends forged scores, ends and flipper presses;
#             none of them is taken
#   largest   an 8-player match of the type with the most entities, every
#             count at its most (about 400 replicated entities, so snapshots
#             take several datagrams a frame and reach past entity 255): the
#             same as plain, and every whole snapshot a client applied leaves
#             its entities with the host's records of it, byte for byte
#   largest6  the same on the generator's match type with 40 train walls
#   narrow    the largest match with the third machine played by
#             stranger.py, which speaks only the first wire and steps over
#             the wide snapshot parts: it keeps its slot to the end and
#             hears the host's scores; the other client is checked as in
#             largest
#   rejoin    a client killed mid-match (kill -9) and started again at once
#             joins the running match into its own slot, catches up and
#             ends with the same scores as the others; from its first
#             frame its score panel shows the match's scores, those scored
#             before it joined included, and its winner screen the host's
#   rejoin_late  the same, started again only once the host has given its
#             slot to the computer
#   rejoin_leave  the same as rejoin, and later the host leaves: the next
#             slot takes the match over with the late joiner in it
#   rejoin_largest  rejoin in the largest match: after catching up, every
#             whole snapshot the new process applied leaves its entities
#             with the host's records of it, wide parts included
#   stall     every machine stands still for 1.5 s, the clients from 0.3 s
#             before the host, as each does while it builds a large arena
#             at the count-in: none of them
#             counts that time against the others, so every machine keeps
#             its slot and all play on to the end with the same scores
#   leave_held  four machines; the host leaves while the bridge holds back
#             everything it sends to the machine in slot 3 for 0.8 s, so
#             that machine hears slot 1 play host before the Leave: all
#             three play on to the end with the same scores
#   weather_leave  four machines, every client link at 200 +/- 60 ms each
#             way (the host's own undelayed; clients are 800 ms apart), and
#             the host leaves mid-match: the next slot takes the match over
#             and all three play on to the end with the same scores
#   far       the third machine 700 ms away each way (a 1.4 s round trip):
#             it keeps its slot from the count-in to the end
#   silence   the bridge holds back everything the host sends the third
#             machine for 2 s mid-match: it stutters and plays on
#   cut       the same for 5 s: the third machine loses the host, looks for
#             it and takes its own slot back (the host's computer plays it
#             in between), and ends with the others' scores
#   reorder   the largest match with every client link at 50 +/- 50 ms, and
#             packets free to overtake each other: the same as largest, and
#             how many updates each entity got a second
#   host_held  four machines; the bridge holds back the host's datagrams to
#             slot 3 for 0.6 s and the host is killed at the end of it, so
#             its last scores reach two machines and not the third: all
#             three lose the host and end with the same scores
#
# Every machine records its match; in plain, lossy, leave and rejoin each
# recording of a machine that played to the end replays to the host's
# scores (a client's from the awards it received, the host's from its own
# steps, to the same final state as well).
set -u
HEADLESS=${1:?path to quilo-headless}
SCENARIO=${2:?scenario}
REJOIN_DELAY=0
[ "$SCENARIO" = rejoin_late ] && { SCENARIO=rejoin; REJOIN_DELAY=2.5; }
HOST_LEAVES=0
[ "$SCENARIO" = rejoin_leave ] && { SCENARIO=rejoin; HOST_LEAVES=1; }
LARGEST=0
case "$SCENARIO" in largest|largest6|narrow|reorder) LARGEST=1 ;; rejoin_largest) SCENARIO=rejoin; LARGEST=1 ;; esac
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
# The game finds its settings and match types from its own folder.
cd "$(dirname "$HEADLESS")" || exit 1
source "$here/netns.sh"
source "$here/weather.sh"
machines=3
HELD=0
case "$SCENARIO" in stranger) machines=4 ;; leave_held|host_held|weather_leave) machines=4; HELD=1 ;; esac
lan_up $machines || { echo "could not build the test network"; exit 1; }
[ "$SCENARIO" = lossy ] && lan_loss 10

out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
LAN_WEATHER_DIR="$out/weather"
weather() {
  lan_delay "$@" || { echo "could not delay the test network"; exit 1; }
}
case "$SCENARIO" in
  weather_leave) weather 2 200 60; weather 3 200 60; weather 4 200 60 ;;
  far) weather 3 700 0 ;;
  reorder) weather 2 50 50 nofifo; weather 3 50 50 nofifo ;;
esac
case "$SCENARIO" in weather_leave|far|reorder)
  lan_static_arp
  echo "round trips: host-2 $(lan_rtt 1 2) ms, host-3 $(lan_rtt 1 3) ms" ;;
esac
TIME=${LAN_MATCH_TIME:-20}
host_opts=()
[ "$SCENARIO" = leave ] && host_opts=(--leave-after 6)
[ "$SCENARIO" = silence ] || [ "$SCENARIO" = cut ] && host_opts=(--pinballs 16)
# Pinballs enough that scores change several times a second.
[ "$HELD" = 1 ] && host_opts=(--pinballs 16 --leave-on-signal)
[ "$SCENARIO" = weather_leave ] && host_opts=(--leave-after 10)
[ "$HOST_LEAVES" = 1 ] && host_opts=(--leave-after 13)
if [ "$LARGEST" = 1 ]; then
  [ "$SCENARIO" = rejoin ] || TIME=${LAN_MATCH_TIME:-15}
  host_opts=(--arena 8 --pinballs 25 --bumpers 15 --boids 150 --bombs 20)
  if [ "$SCENARIO" != largest6 ]; then host_opts+=(--match-type 3 --train-walls 150)
  else host_opts+=(--match-type 6 --train-walls 40); fi
fi
# Every machine reports a hash of each whole snapshot's records.
checked=()
case "$SCENARIO" in plain|lossy|largest|largest6|narrow|reorder) checked=(--snapshot-hashes) ;; esac
[ "$SCENARIO$LARGEST" = rejoin1 ] && checked=(--snapshot-hashes)
# Every machine plays by the computer except one client, which plays a
# fixed flipper script.
joiners=2
[ "$HELD" = 1 ] && joiners=3
lan_start 1 "$HEADLESS" lan host --machines "$joiners" --time "$TIME" --seed 4242 "${host_opts[@]}" "${checked[@]}" \
  --record "$out/m1.qrec" > "$out/m1.json" 2> "$out/m1.err" &
p1=$!
sleep 0.2
lan_start 2 "$HEADLESS" lan join "${checked[@]}" --record "$out/m2.qrec" > "$out/m2.json" 2> "$out/m2.err" &
p2=$!
# One at a time, so the slots go in the order the machines start.
[ "$HELD" = 1 ] && sleep 0.5
if [ "$SCENARIO" = narrow ]; then
  lan_start 3 python3 "$here/stranger.py" play 2006 $((TIME + 25)) > "$out/m3.json" 2> "$out/m3.err" &
else
  lan_start 3 "$HEADLESS" lan join --control script "${checked[@]}" --record "$out/m3.qrec" \
    > "$out/m3.json" 2> "$out/m3.err" &
fi
p3=$!
if [ "$HELD" = 1 ]; then
  sleep 0.5
  lan_start 4 "$HEADLESS" lan join > "$out/m4.json" 2> "$out/m4.err" &
  p4=$!
fi
if [ "$SCENARIO" = stranger ]; then
  lan_exec 4 python3 "$here/stranger.py" 2006 $((TIME + 6)) "$(lan_addr 1)" "$(lan_addr 2)" "$(lan_addr 3)" \
    255.255.255.255 2> "$out/m4.err" &
fi
killed=0
[ "$HELD" = 1 ] || p4=
case "$SCENARIO" in
  stall)
    sleep 9
    # The clients first: what the host sends them meanwhile waits for acks.
    kill -STOP "$p2" "$p3"
    sleep 0.3
    kill -STOP "$p1"
    sleep 1.5
    kill -CONT "$p1" "$p2" "$p3"
    ;;
  leave_held|host_held)
    sleep 9
    lan_hold 1 4
    if [ "$SCENARIO" = leave_held ]; then
      sleep 0.1
      kill -USR1 "$p1"
      sleep 0.7
    else
      sleep 0.6
      killed=$(date +%s%3N)
      kill -9 "$p1"
      sleep 0.2
    fi
    lan_release
    ;;
  silence|cut)
    sleep 9
    lan_hold 1 3
    [ "$SCENARIO" = cut ] && sleep 5 || sleep 2
    lan_release
    ;;
  client|host|rejoin)
    # Well into the match: the lobby and the count-in take a few seconds.
    sleep 9
    [ "$SCENARIO" = host ] && victim=$p1 || victim=$p3
    killed=$(date +%s%3N)
    kill -9 "$victim"
    if [ "$SCENARIO" = rejoin ]; then
      wait "$victim" 2> /dev/null
      sleep "$REJOIN_DELAY"
      lan_start 3 "$HEADLESS" lan join --control script "${checked[@]}" --record "$out/m4.qrec" \
        > "$out/m4.json" 2> "$out/m4.err" &
      p4=$!
    fi
    ;;
esac
for p in $p1 $p2 $p3 $p4; do wait "$p" 2> /dev/null; done
echo "killed=$killed"
[ "$SCENARIO" = stranger ] && wait
for i in 1 2 3; do echo "machine $i:"; cat "$out/m$i.json" "$out/m$i.err"; done
[ "$HELD" = 1 ] && { echo "machine 4:"; cat "$out/m4.json" "$out/m4.err"; }
[ -n "$p4" ] && [ "$HELD" = 0 ] && { echo "machine 3, started again:"; cat "$out/m4.json" "$out/m4.err"; }

python3 - "$SCENARIO" "$killed" "$out" "$HOST_LEAVES" "$LARGEST" "$HEADLESS" "$TIME" <<'PY'
import json, os, subprocess, sys
scenario, killed, out, host_leaves = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1"
largest = sys.argv[5] == "1"
headless = sys.argv[6]
time_limit = int(sys.argv[7])
arena = 8 if largest else 4
def load(i):
    path = os.path.join(out, f"m{i}.json")
    text = open(path).read().strip()
    return json.loads(text) if text else None
m = {i: load(i) for i in (1, 2, 3)}
if scenario in ("rejoin", "leave_held", "host_held", "weather_leave"):
    m[4] = load(4)
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

def by_player(rows):
    shown = [None] * arena
    for player, points in rows:
        if 0 <= player < arena: shown[player] = points
    return shown

def same_match(machines):
    codes = {i: m[i]["endCode"] for i in machines}
    scores = {i: m[i]["scores"] for i in machines}
    check(all(c == 103 for c in codes.values()), f"every machine's time runs out: {codes}")
    check(len({tuple(s) for s in scores.values()}) == 1, f"the same scores everywhere: {scores}")
    for i in machines:
        check(m[i]["finished"] and m[i]["settings"]["arena"] == arena, f"machine {i} played a {arena}-player match")
        # What a player reads: the panel on every frame and on the winner screen.
        check(m[i]["panelDiffers"] == 0, f"machine {i}'s panel showed other scores on {m[i]['panelDiffers']}"
              f" of {m[i]['panelFrames']} frames")
        check(by_player(m[i]["winnerPanel"]) == m[i]["scores"],
              f"machine {i}'s winner screen shows its scores: {m[i]['winnerPanel']} against {m[i]['scores']}")
        shown = [points for _, points in m[i]["winnerPanel"]]
        check(shown == sorted(shown, reverse=True), f"machine {i}'s panel is highest first: {shown}")

def replays_to_the_end(machines):
    # Each machine's recording, played back offline, ends as that machine
    # ended: the same end code and the same (the host's) scores.
    for i in machines:
        path = os.path.join(out, f"m{i}.qrec")
        run = subprocess.run([headless, "replay", path], capture_output=True, text=True)
        got = json.loads(run.stdout) if run.stdout.strip() else {}
        arena_of = m[i]["settings"]["arena"]
        print(f"machine {i}'s recording: {os.path.getsize(path) if os.path.exists(path) else 0} bytes,"
              f" replay status {run.returncode}, scores {got.get('scores')} {run.stderr.strip()}")
        check(run.returncode == 0, f"machine {i}'s recording replays to its recorded end")
        check(got.get("scores") == m[i]["scores"][:arena_of], f"machine {i}'s recording replays to its scores")
        check(got.get("endCode") == m[i]["endCode"], f"machine {i}'s recording replays to its end code")

def same_records(least_entities, clients=(2, 3), least_whole=100):
    host = m[1]["snapshotHashes"]
    print(f"host: {len(host)} snapshots of {m[1]['entities']} replicated entities")
    check(m[1]["entities"] >= least_entities, f"the match replicates at least {least_entities} entities")
    for i in clients:
        held = m[i]["snapshotHashes"]
        differ = [n for n, h in held.items() if host.get(n) != h]
        print(f"machine {i}: {len(held)} whole snapshots applied, {len(differ)} differ from the host's")
        check(m[i]["entities"] == m[1]["entities"], f"machine {i} replicates the host's entities")
        check(not differ, f"machine {i} holds the host's records after every whole snapshot: {differ[:5]}")
        # Even with a tenth of the datagrams lost, most snapshots arrive whole.
        check(len(held) >= max(least_whole, len(host) // 2 if least_whole == 100 else 0),
              f"machine {i} applied most snapshots whole: {len(held)}")

def weather_report(machines):
    # What the table of each test network shows: round trips, the host's
    # reliable copies per message to each client, entity updates a second.
    for i in machines:
        for c in m[i].get("channels", []):
            sent = c["reliableSent"]
            print(f"machine {i} to {c['address']}: round trip {c['rttMs']} +/- {c['rttDeviationMs']} ms, "
                  f"{c['reliableCopies']} copies of {sent} reliable messages"
                  + (f" ({c['reliableCopies'] / sent:.2f} each)" if sent else ""))
        # Every machine replicates the host's entities.
        applied, entities = m[i].get("recordsApplied"), m[1].get("entities") if m[1] else None
        if applied and entities and m[i]["seconds"] > 0:
            print(f"machine {i}: {applied / entities / m[i]['seconds']:.1f} updates per entity per second,"
                  f" {m[i].get('recordsStale', 0)} stale records stepped over")

if scenario == "stall":
    check(all(m[i] for i in (1, 2, 3)), "every machine reports")
    if failures: print(failures); sys.exit(1)
    same_match((1, 2, 3))
    computer = [e["slot"] for e in m[1]["events"] if e["event"] == "computer"]
    check(computer == [3], f"only the empty slot is the computer's: {computer}")
elif scenario in ("plain", "lossy", "stranger", "largest", "largest6", "far", "silence", "reorder", "cut"):
    check(all(m[i] for i in (1, 2, 3)), "every machine reports")
    if failures: print(failures); sys.exit(1)
    same_match((1, 2, 3))
    check(sorted(m[i]["slot"] for i in (1, 2, 3)) == [0, 1, 2], "the host and two joined slots")
    computer = [e["slot"] for e in m[1]["events"] if e["event"] == "computer"]
    if scenario == "cut":
        # The cut-off machine's slot went to the computer and back to it.
        back = [e["slot"] for e in m[1]["events"] if e["event"] == "person"]
        check(back == [m[3]["slot"]], f"the host handed the cut-off slot back: {m[1]['events']}")
        computer = [c for c in computer if c not in back]
    check(computer == list(range(3, arena)), f"the empty slots are the computer's: {computer}")
    weather_report((1, 2, 3))
    if scenario == "reorder":
        same_records(390, least_whole=0)
        for i in (2, 3):
            rate = m[i]["recordsApplied"] / m[1]["entities"] / m[i]["seconds"]
            # The host sends every frame, 60 a second; a part overtaken by a
            # newer one is stale, about half of them when packets overtake freely.
            check(rate > 25, f"machine {i}'s entities are updated {rate:.1f} times a second")
    if scenario == "far":
        far = [e for e in m[1]["events"] if e["event"] == "computer"]
        check([e["slot"] for e in far] == list(range(3, arena)), f"the far machine kept its slot: {far}")
    if scenario in ("plain", "largest", "largest6"):
        snaps = {i: m[i]["snapshot"] for i in (1, 2, 3)}
        check(len(set(snaps.values())) == 1 and snaps[1], f"the last snapshot is the same everywhere")
    if scenario in ("plain", "lossy", "largest", "largest6"):
        same_records({"plain": 1, "lossy": 1, "largest": 390, "largest6": 280}[scenario])
    if scenario in ("plain", "lossy"):
        replays_to_the_end((1, 2, 3))
    if scenario == "stranger":
        check(not [e for e in m[1]["events"] if e["event"] == "person"], "no slot was handed to the stranger")
        for i in (1, 2, 3):
            check(all(abs(s) < 777777 for s in m[i]["scores"]), f"no forged score on machine {i}")
        said = open(os.path.join(out, "m4.err")).read()
        print(said.strip())
        acks = int(said.split("acks")[-1]) if "acks" in said else 0
        check(acks > 0, "the forged messages reached the machines (they were acknowledged)")
elif scenario == "narrow":
    check(all(m[i] for i in (1, 2, 3)), "every machine reports")
    if failures: print(failures); sys.exit(1)
    same_match((1, 2))
    same_records(390, clients=(2,))
    old = m[3]
    print(f"first-wire machine: {old}")
    check(old["slot"] in (1, 2) and old["arena"] == arena, f"the first-wire machine joined: {old['slot']}")
    check(old["endCode"] == 103, f"the first-wire machine played to the time limit: {old['endCode']}")
    check(old["scores"] == m[1]["scores"], f"the first-wire machine heard every score: {old['scores']}")
    computer = [e["slot"] for e in m[1]["events"] if e["event"] == "computer"]
    check(old["slot"] not in computer, f"the host kept the first-wire machine's slot: {computer}")
    check(old["steppedOver"] > old["snapshots"], "the wide parts reached it, and it stepped over them")
    check(200 < old["highestFirstIndex"] <= 255, f"the narrow parts reach the index byte's end: {old['highestFirstIndex']}")
    check(old["snapshots"] >= m[1]["snapshotNumber"] // 2, f"it took the narrow parts: {old['snapshots']} snapshots")
elif scenario == "client":
    check(m[1] and m[2] and m[3] is None, "the host and one client report; the killed one does not")
    if failures: print(failures); sys.exit(1)
    same_match((1, 2))
    gone = ({1, 2} - {m[2]["slot"]}).pop()
    took = [e for e in m[1]["events"] if e["event"] == "computer" and e["slot"] == gone]
    check(len(took) == 1, f"the host gives slot {gone} to the computer once: {m[1]['events']}")
    if took:
        delay = took[0]["wall"] - killed
        print(f"slot {gone} was given to the computer {delay} ms after the kill")
        # A peer is lost three seconds after its last word, which may have
        # come up to a second (a keep-alive's time) before the kill.
        check(2000 <= delay <= 4000, f"soon after the kill: {delay} ms")
elif scenario == "rejoin":
    check(m[1] and m[2] and m[3] is None and m[4], "the host, the client and the restarted process report")
    if failures: print(failures); sys.exit(1)
    same_match((2, 4) if host_leaves else (1, 2, 4))
    gone = ({1, 2} - {m[2]["slot"]}).pop()
    if host_leaves:
        check(m[1]["endCode"] == 101, f"the host left: {m[1]['endCode']}")
        for i in (2, 4):
            check(m[i]["hostSlot"] == 1, f"machine {i} sees slot 1 as the host: {m[i]['hostSlot']}")
    check(m[4]["joinedRunning"] and m[4]["slot"] == gone, f"the new process took its old slot {gone}: {m[4]['slot']}")
    person = [e for e in m[1]["events"] if e["event"] == "person"]
    computer = [e for e in m[1]["events"] if e["event"] == "computer" and e["slot"] == gone]
    check(len(computer) == 1, f"the computer played slot {gone} in between, once: {m[1]['events']}")
    check([e["slot"] for e in person] == [gone], f"the host hands slot {gone} back to a person once: {m[1]['events']}")
    check(m[4]["catchUpMs"] >= 0, "the new process applied a snapshot")
    # Its first frame already shows what was scored before it came.
    first = m[4]["firstScores"]
    check(any(first), f"points were scored before the new process joined: {first}")
    check(by_player(m[4]["firstPanel"]) == first,
          f"the new process's first frame shows the scores it was handed: {m[4]['firstPanel']} against {first}")
    ruler = 2 if host_leaves else 1
    check(by_player(m[4]["winnerPanel"]) == m[ruler]["scores"],
          f"the new process's winner screen shows the host's scores: {m[4]['winnerPanel']} against {m[ruler]['scores']}")
    if person:
        print(f"slot {gone} back to a person {person[0]['wall'] - killed} ms after the kill;"
              f" catch-up from the join request to the first applied snapshot: {m[4]['catchUpMs']} ms")
    snaps = {i: m[i]["snapshot"] for i in ((2, 4) if host_leaves else (1, 2, 4))}
    check(len(set(snaps.values())) == 1 and snaps[2], "the last snapshot is the same everywhere")
    if largest:
        # The new process plays only the match's last seconds.
        same_records(390, clients=(2, 4), least_whole=50)
    else:
        replays_to_the_end((2, 4) if host_leaves else (1, 2, 4))
elif scenario == "host":
    check(m[1] is None and m[2] and m[3], "the clients report; the killed host does not")
    if failures: print(failures); sys.exit(1)
    for i in (2, 3):
        check(m[i]["endCode"] == 100, f"machine {i} lost the host: {m[i]['endCode']}")
        # It looks for the host until the match's time is up, then stops.
        check(m[i]["seconds"] < time_limit + 5, f"machine {i} stopped at the time limit: {m[i]['seconds']} s")
    check(m[2]["scores"] == m[3]["scores"], f"the same scores on both: {m[2]['scores']} {m[3]['scores']}")
elif scenario == "weather_leave":
    check(all(m[i] for i in (1, 2, 3, 4)), "every machine reports")
    if failures: print(failures); sys.exit(1)
    weather_report((1, 2, 3, 4))
    check(m[1]["endCode"] == 101, f"the host left: {m[1]['endCode']}")
    same_match((2, 3, 4))
    for i in (2, 3, 4):
        check(m[i]["hostSlot"] == 1, f"machine {i} sees slot 1 as the host: {m[i]['hostSlot']}")
    new_host = [i for i in (2, 3, 4) if m[i]["slot"] == 1][0]
    took = [e["slot"] for e in m[new_host]["events"] if e["event"] == "computer"]
    check(sorted(took) == [0], f"the new host plays only the old host's slot by computer: {took}")
elif scenario == "leave":
    check(all(m[i] for i in (1, 2, 3)), "every machine reports")
    if failures: print(failures); sys.exit(1)
    check(m[1]["endCode"] == 101, f"the host left: {m[1]['endCode']}")
    same_match((2, 3))
    for i in (2, 3):
        check(m[i]["hostSlot"] == 1, f"machine {i} sees slot 1 as the host: {m[i]['hostSlot']}")
    new_host = 2 if m[2]["slot"] == 1 else 3
    took = [e["slot"] for e in m[new_host]["events"] if e["event"] == "computer"]
    check(sorted(took) == [0, 3], f"the new host plays the empty slots by computer: {took}")
    replays_to_the_end((2, 3))
elif scenario in ("leave_held", "host_held"):
    killed_host = scenario == "host_held"
    check((m[1] is None) == killed_host and m[2] and m[3] and m[4], "every machine still running reports")
    if failures: print(failures); sys.exit(1)
    check(m[4]["slot"] == 3, f"the held-back machine is in slot 3: {m[4]['slot']}")
    check(m[1] is None or m[1]["endCode"] == 101, "the host left")
    scores = {i: m[i]["scores"] for i in (2, 3, 4)}
    print(f"scores: {scores}")
    check(len({tuple(s) for s in scores.values()}) == 1, f"the same scores everywhere: {scores}")
    for i in (2, 3, 4):
        want = 100 if killed_host else 103
        check(m[i]["endCode"] == want, f"machine {i} ends with {want}: {m[i]['endCode']}")
        if not killed_host:
            check(m[i]["hostSlot"] == 1, f"machine {i} sees slot 1 as the host: {m[i]['hostSlot']}")
else:
    failures.append(f"unknown scenario {scenario}")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
