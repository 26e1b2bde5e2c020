#!/usr/bin/env bash
# Finding games beyond one broadcast domain, over real UDP between network
# namespaces. One scenario per run:
#
#   two-lans  a host with two interfaces, on two bridges (its default route
#             on the first): a machine on each LAN finds its lobby and joins
#   router    two subnets joined by a router, which passes no broadcast: a
#             machine on the far subnet with the host's address listed (and
#             an IPv6 address and an unknown name before it, each reported
#             and skipped) finds, joins and plays the match to its end with
#             a machine that found it by broadcast; every machine ends with
#             the same scores
#   host-lists  the same two subnets, the other way round: the host lists
#             the far machine, which lists nothing, and its lobby is found
#   old-wire  a host that never sees the direct query (dropped before it, as
#             by a machine that speaks only the older wire) plays a match to
#             its end with a machine that found it by broadcast and one that
#             also asked it directly
set -u
HEADLESS=${1:?path to quilo-headless}
SCENARIO=${2:?scenario}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
# The game finds its settings and match types from its own folder.
cd "$(dirname "$HEADLESS")" || exit 1
source "$here/netns.sh"
source "$here/subnets.sh"
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
A=10.77.0
B=10.78.0
TIME=${LAN_MATCH_TIME:-12}

# Subnet A holds machines 1 and 2, subnet B machine 3, machine 9 routes.
two_subnets() {
  net_bridge a && net_bridge b || return 1
  for i in 1 2 3 9; do net_machine $i || return 1; done
  net_link 1 eth0 a $A.1/24 && net_link 2 eth0 a $A.2/24 && net_link 3 eth0 b $B.3/24 || return 1
  net_link 9 eth0 a $A.254/24 && net_link 9 eth1 b $B.254/24 && net_router 9 || return 1
  net_route 1 default via $A.254 && net_route 2 default via $A.254 && net_route 3 default via $B.254
}

case "$SCENARIO" in
  two-lans)
    { net_bridge a && net_bridge b && net_machine 1 && net_machine 2 && net_machine 3 &&
      net_link 1 eth0 a $A.1/24 && net_link 1 eth1 b $B.1/24 && net_route 1 default dev eth0 &&
      net_link 2 eth0 a $A.2/24 && net_route 2 default dev eth0 &&
      net_link 3 eth0 b $B.3/24 && net_route 3 default dev eth0; } || { echo "could not build the test network"; exit 1; }
    lan_start 1 "$HEADLESS" lobby --host --players 2 --timeout 8000 > "$out/m1.json" 2> "$out/m1.err" &
    p1=$!
    lan_start 2 "$HEADLESS" lobby --join --timeout 8000 > "$out/m2.json" 2> "$out/m2.err" &
    p2=$!
    lan_start 3 "$HEADLESS" lobby --join --timeout 8000 > "$out/m3.json" 2> "$out/m3.err" &
    p3=$!
    ;;
  router|host-lists)
    two_subnets || { echo "could not build the test network"; exit 1; }
    if [ "$SCENARIO" = router ]; then
      lan_start 1 "$HEADLESS" lan host --machines 2 --time "$TIME" --seed 99 > "$out/m1.json" 2> "$out/m1.err" &
      p1=$!
      lan_start 2 "$HEADLESS" lan join > "$out/m2.json" 2> "$out/m2.err" &
      p2=$!
      lan_start 3 "$HEADLESS" lan join --control script --host-address "fe80::1,no-such-machine.invalid,$A.1" \
        > "$out/m3.json" 2> "$out/m3.err" &
      p3=$!
    else
      lan_start 1 "$HEADLESS" lobby --host --players 1 --timeout 8000 --host-address $B.3 > "$out/m1.json" 2> "$out/m1.err" &
      p1=$!
      p2=
      lan_start 3 "$HEADLESS" lobby --join --timeout 8000 > "$out/m3.json" 2> "$out/m3.err" &
      p3=$!
    fi
    ;;
  old-wire)
    lan_up 3 || { echo "could not build the test network"; exit 1; }
    net_drop_type 1 0x23 || { echo "needs nftables"; exit 77; }
    lan_start 1 "$HEADLESS" lan host --machines 2 --time "$TIME" --seed 99 > "$out/m1.json" 2> "$out/m1.err" &
    p1=$!
    lan_start 2 "$HEADLESS" lan join > "$out/m2.json" 2> "$out/m2.err" &
    p2=$!
    lan_start 3 "$HEADLESS" lan join --control script --host-address "$(lan_addr 1)" > "$out/m3.json" 2> "$out/m3.err" &
    p3=$!
    ;;
  *) echo "unknown scenario $SCENARIO"; exit 1 ;;
esac
for p in $p1 $p2 $p3; do wait "$p" 2> /dev/null; done
dropped=0
[ "$SCENARIO" = old-wire ] && dropped=$(net_dropped 1)
for i in 1 2 3; do [ -f "$out/m$i.json" ] && { echo "machine $i:"; cat "$out/m$i.json" "$out/m$i.err"; }; done
echo "queries dropped before the old-wire host: $dropped"

python3 - "$SCENARIO" "$out" "$dropped" <<'PY'
import json, os, sys
scenario, out, dropped = sys.argv[1], sys.argv[2], int(sys.argv[3] or 0)
def load(i):
    path = os.path.join(out, f"m{i}.json")
    text = open(path).read().strip() if os.path.exists(path) else ""
    return json.loads(text) if text else None
def err(i):
    path = os.path.join(out, f"m{i}.err")
    return open(path).read() if os.path.exists(path) else ""
m = {i: load(i) for i in (1, 2, 3)}
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
if scenario in ("two-lans", "host-lists"):
    joiners = (2, 3) if scenario == "two-lans" else (3,)
    check(m[1] and m[1]["begun"] == 1, "the host begins its match")
    for i in joiners:
        check(m[i] and m[i]["joined"] in (1, 2) and m[i]["begun"] == 1, f"machine {i} joins and begins: {m[i]}")
    if m[1]:
        want = {"10.77.0.2", "10.78.0.3"} if scenario == "two-lans" else {"10.78.0.3"}
        check(set(m[1]["slots"][1:]) >= want, f"the host's slots hold every joiner: {m[1]['slots']}")
else:
    check(all(m[i] for i in (1, 2, 3)), "every machine reports")
    if not failures:
        codes = {i: m[i]["endCode"] for i in (1, 2, 3)}
        scores = {i: m[i]["scores"] for i in (1, 2, 3)}
        check(all(c == 103 for c in codes.values()), f"every machine's time runs out: {codes}")
        check(len({tuple(s) for s in scores.values()}) == 1, f"the same scores everywhere: {scores}")
        check(sorted(m[i]["slot"] for i in (1, 2, 3)) == [0, 1, 2], "the host and two joined slots")
        check(all(m[i]["finished"] for i in (1, 2, 3)), "every machine plays to the end")
    if scenario == "router":
        said = err(3)
        check('"fe80::1" is not an IPv4 address; skipped' in said, f"the IPv6 address is reported: {said!r}")
        check('"no-such-machine.invalid" cannot be resolved; skipped' in said, f"the unknown name is reported: {said!r}")
    if scenario == "old-wire":
        check(dropped > 0, "the listed machine's queries reached the host's door and were dropped there")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
PY
