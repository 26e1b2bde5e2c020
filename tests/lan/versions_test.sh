#!/usr/bin/env bash
# Builds of another wire told apart: a host of this build, a machine that
# claims another wire version (refused at once, told which version the
# game needs), a machine of the first wire (stranger.py, which sends no
# versions and ignores them: it still joins and plays to the end) and one
# of this build, which plays to the end beside it.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$(dirname "$HEADLESS")" || exit 1
source "$here/netns.sh"
lan_up 4 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT

lan_start 1 "$HEADLESS" lan host --machines 2 --time 6 > "$out/m1.json" 2> "$out/m1.err" &
p1=$!
sleep 0.2
lan_start 2 "$HEADLESS" lan join --wire-version 9 --lobby-timeout 8000 > "$out/m2.json" 2> "$out/m2.err" &
p2=$!
lan_start 3 python3 "$here/stranger.py" play 2006 25 > "$out/m3.json" 2> "$out/m3.err" &
p3=$!
sleep 0.5
lan_start 4 "$HEADLESS" lan join > "$out/m4.json" 2> "$out/m4.err" &
p4=$!
wait $p1 $p2 $p3 $p4 2> /dev/null
for i in 1 2 3 4; do echo "machine $i:"; cat "$out/m$i.json" "$out/m$i.err"; done

python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
def load(i):
    text = open(os.path.join(out, f"m{i}.json")).read().strip()
    return json.loads(text) if text else None
m = {i: load(i) for i in (1, 2, 3, 4)}
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
check(all(m.values()), "every machine reports")
if not failures:
    newer, old = m[2], m[3]
    check(not newer["finished"] and newer["frames"] < 8 * 60, "the other wire's machine stops at once")
    check(newer["joinRefusal"].startswith("This game needs version "), f"and says why: {newer['joinRefusal']!r}")
    check(newer["hostWire"] == 2, f"it heard the host's wire version: {newer.get('hostWire')}")
    check(m[1]["endCode"] == 103 and m[4]["endCode"] == 103, "the host and our build play to the end")
    check(old["slot"] in (1, 2) and old["endCode"] == 103, f"the first-wire machine joined and played: {old}")
    check(old["scores"] == m[1]["scores"], f"it heard every score: {old['scores']} {m[1]['scores']}")
    computer = [e["slot"] for e in m[1]["events"] if e["event"] == "computer"]
    check(computer == [3], f"only the empty slot is the computer's: {computer}")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
