#!/usr/bin/env bash
# The real game's drawn frame in the largest match: the game under a virtual
# X server (whose swap does not wait for a retrace; the game's own pacer
# holds it to the display's rate), played through the menus into an
# 8-player match with every count at its most, on the cores given, with two
# rasteriser threads. Then, on the same cores in the same run, the reference:
# one opaque textured layer over the whole back buffer, drawn and presented
# through the same window and render device. Each prints frames a second,
# processor time per frame over all threads and the 99th-percentile frame
# interval (present_rate.so); the last line is the ratio of the two frames'
# processor time. All of it twice: with the window composed on the
# processor, as shipped, then drawn by the renderer (QUILO_COMPOSE=gl).
#
#   match_rate.sh GAME_DIR PRESENT_RATE_SO REFERENCE_BIN CORES
set -u
game_dir=$(cd "${1:?game folder}" && pwd)
shim=$(cd "$(dirname "${2:?present_rate.so}")" && pwd)/$(basename "$2")
reference=$(cd "$(dirname "${3:?reference program}")" && pwd)/$(basename "$3")
cores=${4:?cores, as taskset -c takes them}
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run > /dev/null || { echo "match_rate skipped (no xvfb-run)"; exit 0; }
/usr/bin/python3 -c "import Xlib.ext.xtest" 2> /dev/null || { echo "match_rate skipped (no python3-xlib)"; exit 0; }
# The create screen opens the game's port and announces the lobby: as root,
# inside a namespace of our own with only a loopback interface.
wrap=()
work=$(mktemp -d)
ns="quilo-match-$$"
cleanup() {
  if [ ${#wrap[@]} -gt 0 ]; then
    for p in $(ip netns pids "$ns" 2> /dev/null); do kill "$p" 2> /dev/null; done
    ip netns del "$ns" 2> /dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ] && command -v ip > /dev/null; then
  ip netns add "$ns" && ip -n "$ns" link set lo up && wrap=(ip netns exec "$ns")
else
  echo "match_rate skipped (needs root for a network namespace of its own)"
  exit 0
fi
# A copy of the game whose match types all have every count at its most, so
# that the create screen's START GAME plays the largest match.
mkdir -p "$work/game/Bin"
# The match it plays is recorded, and the options read, in folders of its own.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
cp "$game_dir/quilo" "$work/game/"
for f in "$game_dir"/Bin/*; do
  case "$(basename "$f")" in
    Media) ln -s "$f" "$work/game/Bin/Media" ;;
    *) cp -r "$f" "$work/game/Bin/" ;;
  esac
done
awk '/^Values:/ { v = NR } v > 0 && NR == v + 2 { print "25 15 150 150 20"; next } { print }' \
  "$game_dir/Bin/MatchTypes.cfg" > "$work/game/Bin/MatchTypes.cfg"
# Both ways the window can be drawn: composed on the processor (as shipped)
# and, for comparison, by the renderer itself (QUILO_COMPOSE=gl).
for way in composed gl; do
  "${wrap[@]}" xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
    cd "$1" || exit 1
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
    if [ "$6" = gl ]; then export QUILO_COMPOSE=gl; tag=" (gl)"; else unset QUILO_COMPOSE; tag=""; fi
    QUILO_RATE_ON_SIGNAL=1 QUILO_RATE_WINDOW_S=10 LD_PRELOAD="$2" taskset -c "$4" timeout 60 ./quilo 2> game.err &
    pid=$!
    # taskset execs the game and timeout forks it: the game is the child.
    sleep 0.5
    game=$(pgrep -P "$pid" -x quilo || echo "$pid")
    /usr/bin/python3 "$3/match_rate.py" "$game" > driver.out 2>&1
    wait "$pid"
    game_line=$(grep frames_per_s game.err)
    echo "game$tag:      ${game_line:-no figure} ($(tr "\n" " " < driver.out))"
    QUILO_RATE_WARMUP_S=2 QUILO_RATE_WINDOW_S=10 LD_PRELOAD="$2" taskset -c "$4" timeout 30 "$5" 2> ref.err
    ref_line=$(grep frames_per_s ref.err)
    echo "reference$tag: ${ref_line:-no figure}"
    g=$(echo "$game_line" | sed -n "s/.*cpu_ms_per_frame \([0-9.]*\).*/\1/p")
    r=$(echo "$ref_line" | sed -n "s/.*cpu_ms_per_frame \([0-9.]*\).*/\1/p")
    [ -n "$g" ] && [ -n "$r" ] && awk -v g="$g" -v r="$r" -v t="$tag" "BEGIN { printf \"game_frame_over_reference%s %.2f x processor time per frame\\n\", t, g / r }"
  ' _ "$work/game" "$shim" "$here" "$cores" "$reference" "$way"
done
