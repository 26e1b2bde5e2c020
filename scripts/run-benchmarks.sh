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
