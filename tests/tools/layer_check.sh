#!/usr/bin/env bash
# The layer check passes on the game's own tree and, on a small tree with
# arrows that run the wrong way, names each of them and fails.
set -u
script="$1/scripts/check-layers.py"
python3 "$script" "$1" || { echo "the game's own tree has arrows that run the wrong way"; exit 1; }

out=$(python3 "$script" "$1/tests/tools/layers/upward" 2>&1) && { echo "an upward tree passed"; exit 1; }
expect=("sim/drawn.h:3: sim includes gfx/"
        "sim/drawn.h:4: sim includes platform/"
        "menu/CMakeLists.txt: menu (menu) links match (match)")
for line in "${expect[@]}"; do
  grep -qF "$line" <<<"$out" || { echo "missing: $line"; echo "$out"; exit 1; }
done
if grep -q "registry\|links gfx\|links sim" <<<"$out"; then echo "a downward arrow was reported"; echo "$out"; exit 1; fi
echo "ok"
