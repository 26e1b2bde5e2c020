#!/usr/bin/env bash
# The layer check passes on the game's own tree (its build folder given) and,
# on a small tree with arrows that run the wrong way, names each of them and
# fails. Usage: layer_check.sh SOURCE_ROOT BUILD_DIR
set -u
script="$1/scripts/check-layers.py"
python3 "$script" "$1" "$2" || { echo "the game's own tree has arrows that run the wrong way"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fixture="$1/tests/tools/layers/upward"
mkdir -p "$work/build/.cmake/api/v1/query" && touch "$work/build/.cmake/api/v1/query/codemodel-v2"
cmake -S "$fixture" -B "$work/build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/cmake.log" 2>&1 \
  || { cat "$work/cmake.log"; exit 1; }
out=$(python3 "$script" "$fixture" "$work/build" 2>&1) && { echo "an upward tree passed"; echo "$out"; exit 1; }
expect=("sim/drawn.h: sim includes gfx/graphics.h"
        "sim/drawn.h: sim includes platform/clock.h"          # <...>
        "sim/spelled.h: sim includes gfx/scene.h"             # no space
        "sim/spelled.h: sim includes platform/files.h"        # ../
        "sim/spelled.h: sim includes gfx/graphics.h"          # a macro
        "sim/step.cpp: sim reaches platform/clock.h (through core/ticking.h)"
        "menu (menu) links match (match)"
        "sim (sim) links platform (platform) (through config, core)"
        "sim: sim/entities -> sim/registry closes a loop"
        "sim: sim/registry -> sim/entities closes a loop"
        "sim: files include each other: sim/entities/entity.h <-> sim/entities/parts.h")
for line in "${expect[@]}"; do
  grep -qF "$line" <<<"$out" || { echo "missing: $line"; echo "$out"; exit 1; }
done
# Downward arrows, and includes the compiler never sees, are not faults.
if grep -q "includes match/\|includes menu/\|links gfx\|links sim\|gfx includes\|core (core)\|stopwatch.h" <<<"$out"; then
  echo "an arrow that is not there was reported"; echo "$out"; exit 1
fi
echo "ok"
