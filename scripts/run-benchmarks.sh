#!/usr/bin/env bash
# Runs every benchmark program the build made, from the runnable folder so
# that they find Bin/.
set -euo pipefail
build=${1:-build}
cd "$build/game"
found=0
for b in ../bench/*/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
[ $found -eq 1 ] || echo "no benchmarks built yet"

# The computer players against each other, seats rotated, on held-out seeds:
# a quick look (a few seeds); tools/train/README.md has the full table.
if [ -x ./quilo-train ]; then
  echo "== head-to-head, shipped network against the rule set"
  ./quilo-train --head-to-head net,rules --matches 8 --match-seconds 60 --workers 4
  if [ -f Bin/planner.txt ]; then
    echo "== head-to-head, planner (kind 4) against the rule set"
    ./quilo-train --head-to-head planner,rules --matches 8 --match-seconds 60 --workers 4
  fi
fi
