#!/usr/bin/env bash
# A quick leave-and-rejoin in a lobby over real UDP: a machine joins, leaves
# at once and its process ends; a new process at the same address joins
# straight after. The host holds the lobby open for a few seconds, far less
# than it would take it to forget the first process's channel by its
# time-out, so the new process is in the match only if its first request is
# taken for what it is, not for a repeat of the old one's.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
source "$(dirname "$0")/netns.sh"
lan_up 2 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
lan_exec 1 "$HEADLESS" lobby --host --players 1 --hold 2500 --timeout 8000 > "$out/host.json" &
host=$!
lan_exec 2 "$HEADLESS" lobby --join --leave-on-join --timeout 4000 > "$out/first.json"
frc=$?
start=$(date +%s%3N)
lan_exec 2 "$HEADLESS" lobby --join --timeout 6000 > "$out/second.json"
src=$?
wait $host
hrc=$?
cat "$out/host.json" "$out/first.json" "$out/second.json"
python3 - "$out" "$(lan_addr 2)" "$frc" "$src" "$hrc" <<'PY'
import json, os, sys
out, addr = sys.argv[1], sys.argv[2]
rcs = [int(x) for x in sys.argv[3:6]]
load = lambda n: json.loads(open(os.path.join(out, n)).read())
host, first, second = load("host.json"), load("first.json"), load("second.json")
failures = []
def check(ok, what):
    if not ok: failures.append(what)
check(rcs == [0, 0, 0], f"every process ends well: {rcs}")
check(first["joined"] == 1, f"the first process got slot 1: {first['joined']}")
check(second["joined"] == 1 and second["begun"] == 1, f"the new process got slot 1 and began: {second}")
check(host["slots"][:2] == ["127.0.0.1", addr], f"the host's slot 1 is the machine: {host['slots']}")
print(f"the new process had its slot {second['joinedAtMs']} ms after it started")
for f in failures: print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
