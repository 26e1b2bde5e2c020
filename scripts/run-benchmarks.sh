#!/usr/bin/env bash
# Runs every benchmark program the build made, from the runnable folder so
# that they find Bin/, then the figures measured from outside: the headless
# standard match, the largest match drawn on two cores, the idle menu, the
# real game's largest match against its reference and the largest LAN
# match.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$build/game"
# The cores this run may use (under `taskset` a few of the machine's, not
# its first ones): the last two of them, and the last alone.
allowed=()
for part in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
  if [[ $part == *-* ]]; then
    for ((c = ${part%-*}; c <= ${part#*-}; c++)); do allowed+=("$c"); done
  else
    allowed+=("$part")
  fi
done
[ ${#allowed[@]} -gt 0 ] || allowed=(0)
last=${allowed[${#allowed[@]} - 1]}
two=$last
[ ${#allowed[@]} -ge 2 ] && two="${allowed[${#allowed[@]} - 2]},$last"
found=0
for b in ../bench/*/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_gfx_frame ]; then
    # The largest match drawn headless: two rasteriser threads on two cores.
    LP_NUM_THREADS=2 taskset -c "$two" "$b" --benchmark_min_time=1
  else
    "$b" --benchmark_min_time=0.2
  fi
done
[ $found -eq 1 ] || echo "no benchmarks built yet"

echo "== headless standard match (match --match-type 0 --players 4 --time 180, one core)"
walls=()
for i in 1 2 3 4 5; do
  start=$(date +%s%N)
  json=$(taskset -c "$last" ./quilo-headless match --match-type 0 --players 4 --time 180)
  walls+=($(( ($(date +%s%N) - start) / 1000 )))
done
median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 3p)
played=$(echo "$json" | sed -n 's/.*"seconds": \([0-9.]*\).*/\1/p')
awk -v us="$median" -v s="$played" 'BEGIN { printf "headless_match_wall %.3f s (median of 5), %.0f x real time (%.1f s played)\n", us / 1e6, s / (us / 1e6), s }'

echo "== idle menu (the real game under Xvfb, 5 s)"
if [ -f ../bench/app/present_rate.so ]; then
  bash "$src/bench/app/menu_rate.sh" . ../bench/app/present_rate.so
else
  echo "menu_rate skipped (present_rate.so not built)"
fi

echo "== the real game's largest match through the menus under Xvfb (two rasteriser threads on cores $two), and the reference"
if [ -f ../bench/app/present_rate.so ] && [ -x ../bench/app/quilo-reference-frame ]; then
  bash "$src/bench/app/match_rate.sh" . ../bench/app/present_rate.so ../bench/app/quilo-reference-frame "$two"
else
  echo "match_rate skipped (present_rate.so or quilo-reference-frame not built)"
fi

echo "== LAN frame rate of the largest match"
bash "$src/bench/lan/lan_rate.sh" ./quilo-headless 8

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
