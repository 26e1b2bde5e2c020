#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UBSan in
# a build folder of their own, then runs each for a short while from an
# empty corpus. A crash, a leak or an out-of-bounds read fails the run.
set -euo pipefail
src=$1
out=$2
seconds=${3:-20}
command -v clang++ >/dev/null || { echo "clang++ missing"; exit 1; }
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILO_FUZZ=ON >/dev/null
targets=(fuzz_net_datagram fuzz_net_snapshot fuzz_config_files fuzz_image_decode)
cmake --build "$out" --target "${targets[@]}" -j "$(nproc)"
status=0
for t in "${targets[@]}"; do
  exe=$(find "$out" -name "$t" -type f -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "$t was not built"; status=1; continue; }
  corpus=$(mktemp -d)
  echo "== $t for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12; then
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
