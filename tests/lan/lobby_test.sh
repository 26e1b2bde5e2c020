#!/usr/bin/env bash
# Two runner processes, each in its own namespace, meet in a lobby over real
# UDP: the host announces, the other machine finds it, joins, and both
# begin the match, with part of the traffic lost on the way.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
source "$(dirname "$0")/netns.sh"
lan_up 2 || { echo "could not build the test network"; exit 1; }
# A lossy network: every message of the lobby is either repeated or resent.
[ "${LAN_LOSS:-30}" -gt 0 ] && lan_loss "${LAN_LOSS:-30}"
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
lan_exec 1 "$HEADLESS" lobby --host --players 1 --timeout 8000 > "$out/host.json" &
host=$!
lan_exec 2 "$HEADLESS" lobby --join --timeout 8000 > "$out/client.json" &
client=$!
wait $host; hrc=$?
wait $client; crc=$?
cat "$out/host.json" "$out/client.json"
fail=0
[ $hrc = 0 ] && [ $crc = 0 ] || fail=1
grep -q "\"slots\": \[\"127.0.0.1\", \"$(lan_addr 2)\"" "$out/host.json" || fail=1
grep -q "\"joined\": 1, \"host\": \"$(lan_addr 1)\"" "$out/client.json" || fail=1
grep -q '"state": 6' "$out/client.json" || fail=1
rm -rf "$out"
exit $fail
