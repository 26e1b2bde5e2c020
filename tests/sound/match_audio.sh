#!/usr/bin/env bash
# A whole computer-only match with its sound mixed by SDL's disk driver:
# the capture is silent before the first sound, and every sound start the
# game made is audible in the frame (16 ms) that follows it.
set -u
game_dir=${1:?game folder}
cd "$game_dir" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
./quilo-headless match --match-type 0 --players 4 --time 10 --seed 3 --capture "$out/mix.raw" \
  > "$out/match.json" 2> "$out/err.txt" || { cat "$out/err.txt"; exit 1; }
python3 - "$out/match.json" "$out/mix.raw" <<'PY'
import array, json, sys
report = json.load(open(sys.argv[1]))
capture = report["capture"]
if capture is None:
    sys.exit("no audio device")
mix = array.array("h")
mix.frombytes(open(sys.argv[2], "rb").read())
starts = capture["starts"]
if len(starts) < 10:
    sys.exit("only %d sounds started in the match" % len(starts))
window = 44100 * 16 // 1000  # one frame of mixer output
# The capture ends where the mixer stopped; a start in its last frame has no
# full window to judge.
starts = [(s, f) for s, f in starts if f + window <= len(mix) // 2]
silent = []
for sound, frame in starts:
    part = mix[2 * frame: 2 * (frame + window)]
    rms = (sum(x * x for x in part) / max(1, len(part))) ** 0.5
    if rms < 300:
        silent.append((sound, frame, round(rms)))
first = min(frame for _, frame in starts)
before = max([abs(x) for x in mix[: 2 * first]] or [0])
print("%d sound starts, %d silent, peak before the first %d" % (len(starts), len(silent), before))
if silent or before > 0:
    sys.exit("silent starts: %s" % silent[:10])
PY
