#!/usr/bin/env bash
# A LAN match whose computer players on the host are of kind 4, joined by a
# machine that knows nothing of kind 4 (its settings say kind 0 and it has
# no planner file): kind 4 reaches it only as flipper presses, so both end
# with the same scores.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
game=$(cd "$(dirname "$HEADLESS")" && pwd)
source "$here/netns.sh"
lan_up 2 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT

# Each machine its own folder: the shipped match types and settings, with
# the host's computer players set to kind 4 and the client's to kind 0.
for m in host client; do
  mkdir -p "$out/$m/Bin"
  cp "$game/Bin/MatchTypes.cfg" "$out/$m/Bin/"
done
cp "$game/Bin/planner.txt" "$out/host/Bin/"
sed 's/^[0-9]* *controllerKind/4 controllerKind/' "$game/Bin/quilo.cfg" > "$out/host/Bin/quilo.cfg"
sed 's/^[0-9]* *controllerKind/0 controllerKind/' "$game/Bin/quilo.cfg" > "$out/client/Bin/quilo.cfg"

(cd "$out/host" && lan_start 1 "$HEADLESS" lan host --machines 1 --time 12 --seed 4242) > "$out/m1.json" 2> "$out/m1.err" &
p1=$!
sleep 0.2
(cd "$out/client" && lan_start 2 "$HEADLESS" lan join) > "$out/m2.json" 2> "$out/m2.err" &
p2=$!
wait $p1 $p2 2> /dev/null
for i in 1 2; do echo "machine $i:"; cat "$out/m$i.json" "$out/m$i.err"; done

python3 - "$out" <<'PY'
import json, os, sys
out = sys.argv[1]
def load(i):
    text = open(os.path.join(out, f"m{i}.json")).read().strip()
    return json.loads(text) if text else None
host, client = load(1), load(2)
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
check(host and client, "both machines report")
if not failures:
    check(host["endCode"] == 103 and client["endCode"] == 103, "both play to the time limit")
    check(host["scores"] == client["scores"], f"the same scores: {host['scores']} {client['scores']}")
    computer = {e["slot"]: e["kind"] for e in host["events"] if e["event"] == "computer"}
    check(computer == {2: 4, 3: 4}, f"the host plays the empty slots with kind 4: {computer}")
    check(any(s != 0 for s in host["scores"][2:4]), f"the kind 4 players scored or lost points: {host['scores']}")
    kinds = {e["kind"] for e in client["events"] if "computer" in e["event"]}
    check(kinds == {0}, f"the client's own computer player is of kind 0: {kinds}")
    check("quilo:" not in open(os.path.join(out, "m1.err")).read(), "the host read its planner file")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
