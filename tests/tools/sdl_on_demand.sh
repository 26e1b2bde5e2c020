#!/usr/bin/env bash
# A headless match, the host and the trainer load no SDL (its libraries cost a tenth of a
# whole match at start-up), while a drawn frame still gets it on demand. An
# SDL_AUDIODRIVER in the environment asks for a sound device, so none is set.
set -u
HEADLESS=${1:?path to quilo-headless}
HOST=${2:?path to quilo-host}
TRAIN=${3:?path to quilo-train}
cd "$(dirname "$HEADLESS")" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
for program in "$HEADLESS" "$HOST" "$TRAIN"; do
  if readelf -d "$program" | grep -q 'NEEDED.*libSDL2'; then
    echo "FAILED: $(basename "$program") links SDL at start-up (an SDL function missing from platform/sdl_on_demand.cpp?)"; fail=1
  fi
done
env -u SDL_AUDIODRIVER LD_DEBUG=files "$HEADLESS" match --match-type 0 --players 4 --time 5 > "$out/match.json" 2> "$out/match.log" ||
  { echo "FAILED: the match did not run"; fail=1; }
if grep -q 'libSDL2' "$out/match.log"; then
  echo "FAILED: a headless match loaded SDL"; fail=1
fi
LD_DEBUG=files SDL_VIDEODRIVER=offscreen "$HEADLESS" frame --out "$out/frame.png" --players 4 --seed 3 \
  > "$out/frame.json" 2> "$out/frame.log" || { echo "FAILED: the frame was not drawn"; fail=1; }
if ! grep -q 'libSDL2' "$out/frame.log" || [ ! -s "$out/frame.png" ]; then
  echo "FAILED: a drawn frame did not load SDL or wrote no picture"; fail=1
fi
[ $fail -eq 0 ] && echo "SDL is loaded only where something is drawn"
exit $fail
