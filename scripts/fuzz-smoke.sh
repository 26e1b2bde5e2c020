#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UBSan in
# a build folder of their own, then runs each for a short while, starting
# from the inputs kept for its reader under tests/fuzz/corpus/ (or from
# nothing). A crash, a leak, an out-of-bounds read or any undefined
# behaviour fails the run.
set -euo pipefail
src=$1
out=$2
seconds=${3:-20}
command -v clang++ >/dev/null || { echo "clang++ missing"; exit 1; }
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILO_FUZZ=ON >/dev/null
# target:folder of its kept inputs
targets=(fuzz_net_datagram:net_datagram fuzz_net_snapshot:net_snapshot fuzz_net_query:net_query fuzz_config_files:config fuzz_image_decode:image
         fuzz_wave_file:wave fuzz_menu_file:menu fuzz_texture_list:texture_list fuzz_recording:recording)
cmake --build "$out" --target "${targets[@]%%:*}" -j "$(nproc)"
# UBSan reports and carries on unless told to stop.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for entry in "${targets[@]}"; do
  t=${entry%%:*}
  kept=${entry#*:}
  exe=$(find "$out" -name "$t" -type f -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "$t was not built"; status=1; continue; }
  corpus=$(mktemp -d)
  [ -n "$kept" ] && cp "$src/tests/fuzz/corpus/$kept"/* "$corpus"/
  echo "== $t for ${seconds}s from $(ls "$corpus" | wc -l) kept inputs"
  if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12; then
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
