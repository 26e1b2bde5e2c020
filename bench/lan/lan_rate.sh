#!/usr/bin/env bash
# The frame rate of the largest LAN match: a host and one joining machine,
# each in a network namespace of its own on a bridge this script builds
# (and removes), play an 8-player match with every count at its most over
# real UDP; the rate is each machine's match frames over the match's time.
# Needs root and iproute2; otherwise it says it was skipped.
#
#   lan_rate.sh path/to/quilo-headless [seconds]
set -u
HEADLESS=$(cd "$(dirname "${1:?path to quilo-headless}")" && pwd)/$(basename "$1")
TIME=${2:-8}
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ] || ! command -v ip > /dev/null; then
  echo "lan_frame_rate skipped (needs root and iproute2 for its own network namespaces)"
  exit 0
fi
cd "$(dirname "$HEADLESS")" || exit 1
LAN_PREFIX="qlb$$"
source "$here/../../tests/lan/netns.sh"
lan_up 2 || { echo "lan_frame_rate skipped (could not build the test network)"; exit 0; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
largest=(--arena 8 --pinballs 25 --bumpers 15 --boids 150 --train-walls 150 --bombs 20)
lan_start 1 "$HEADLESS" lan host --machines 1 --time "$TIME" --seed 4242 "${largest[@]}" > "$out/host.json" 2> /dev/null &
host=$!
sleep 0.2
lan_start 2 "$HEADLESS" lan join > "$out/join.json" 2> /dev/null &
join=$!
wait $host $join
for m in host join; do
  python3 - "$m" "$out/$m.json" <<'PY'
import json, sys
role, path = sys.argv[1], sys.argv[2]
try:
    r = json.load(open(path))
except Exception:
    print(f"lan_frame_rate_{role} unknown (no report)")
    sys.exit(0)
s = r.get("seconds", 0) or 0
f = r.get("matchFrames", 0)
print(f"lan_frame_rate_{role} {f / s:.1f} frames/s ({f} frames in {s:.2f} s)" if s > 0 else f"lan_frame_rate_{role} unknown")
PY
done
