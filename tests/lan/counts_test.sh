#!/usr/bin/env bash
# Counts beyond what a match holds, over real UDP in network namespaces of
# their own. One scenario per run:
#
#   file  the host's match-type file asks for 99999 pinballs, -5 bumpers and
#         99999 of the rest: the host says so on stderr and plays every count
#         at its bound, and its two joined machines play the same match to
#         its end in their own slots (an arena that took seconds to build
#         once cost them their slots at the count-in)
#   wire  a host of the first wire starts a match of 255 of every count: the
#         machine that joined it leaves again instead of building it
set -u
HEADLESS=${1:?path to quilo-headless}
SCENARIO=${2:?scenario}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$(dirname "$HEADLESS")" && pwd)
cd "$game" || exit 1
source "$here/netns.sh"
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT

if [ "$SCENARIO" = wire ]; then
  lan_up 2 || { echo "could not build the test network"; exit 1; }
  lan_start 1 python3 "$here/stranger.py" host 2006 8 > "$out/host.json" 2> "$out/host.err" &
  ph=$!
  sleep 0.2
  lan_start 2 "$HEADLESS" lan join --lobby-timeout 9000 > "$out/m2.json" 2> "$out/m2.err" &
  pj=$!
  wait "$ph"
  kill "$pj" 2> /dev/null
  wait "$pj" 2> /dev/null
  cat "$out/host.json" "$out/host.err" "$out/m2.err"
  python3 - "$out/host.json" <<'PY'
import json, sys
seen = json.loads(open(sys.argv[1]).read())
failures = []
if not seen["joined"]: failures.append("the machine joined the lobby")
if not seen["startAcked"]: failures.append("the machine took the Start (acknowledged it)")
if not seen["left"]: failures.append("the machine left the match of 255 of every count")
for f in failures: print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
  exit $?
fi

[ "$SCENARIO" = file ] || { echo "unknown scenario $SCENARIO"; exit 1; }
lan_up 3 || { echo "could not build the test network"; exit 1; }
# The host's own game folder, its match types' first counts line changed.
mkdir "$out/game"
cp -rs "$game/Bin" "$out/game/Bin"
rm "$out/game/Bin/MatchTypes.cfg"
awk 'NR == 10 { print "99999 -5 99999 99999 99999"; next } { print }' "$game/Bin/MatchTypes.cfg" \
  > "$out/game/Bin/MatchTypes.cfg"
(cd "$out/game" && lan_start 1 "$HEADLESS" lan host --machines 2 --time 12 --seed 99 --match-type 0 \
  > "$out/m1.json" 2> "$out/m1.err") &
p1=$!
sleep 0.2
lan_start 2 "$HEADLESS" lan join > "$out/m2.json" 2> "$out/m2.err" &
p2=$!
lan_start 3 "$HEADLESS" lan join --control script > "$out/m3.json" 2> "$out/m3.err" &
p3=$!
for p in $p1 $p2 $p3; do wait "$p" 2> /dev/null; done
for i in 1 2 3; do echo "machine $i:"; cut -c1-600 "$out/m$i.json"; cat "$out/m$i.err"; done
python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
m = {}
for i in (1, 2, 3):
    text = open(os.path.join(out, f"m{i}.json")).read().strip()
    m[i] = json.loads(text) if text else None
failures = []
def check(ok, what):
    if not ok: failures.append(what)
check(all(m.values()), "every machine reports")
if not failures:
    held = {"pinballs": 25, "bumpers": 0, "boids": 150, "trainWalls": 150, "bombs": 20}
    for i in (1, 2, 3):
        got = {k: m[i]["settings"][k] for k in held}
        check(got == held, f"machine {i} plays every count at its bound: {got}")
        check(m[i]["endCode"] == 103, f"machine {i} plays to the time limit: {m[i]['endCode']}")
    check(m[1]["scores"] == m[2]["scores"] == m[3]["scores"], "the same scores everywhere")
    taken = [e["slot"] for e in m[1]["events"] if e["event"] == "computer" and e["slot"] in (1, 2)]
    check(not taken, f"no joined machine's slot went to the computer: {taken}")
    said = open(os.path.join(out, "m1.err")).read()
    lines = [l for l in said.splitlines() if "MatchTypes.cfg" in l]
    check(len(lines) == 5, f"the host names each count it moved: {lines}")
    check(any('"99999"' in l and "pinballs" in l and "25 used" in l for l in lines),
          "the line names the value's place, its text and what is used")
for f in failures: print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
