#!/usr/bin/env bash
# The real game idling in its menu under a virtual X server (whose swap does
# not wait for a retrace): frames a second and the whole process's processor
# time over 5 s, from present_rate.so preloaded into it.
#
#   menu_rate.sh GAME_DIR PRESENT_RATE_SO
set -u
game_dir=$(cd "${1:?game folder}" && pwd)
shim=$(cd "$(dirname "${2:?present_rate.so}")" && pwd)/$(basename "$2")
command -v xvfb-run > /dev/null || { echo "menu_rate skipped (no xvfb-run)"; exit 0; }
# The game opens its network port: as root, keep it inside a namespace of
# our own with only a loopback interface.
wrap=()
if [ "$(id -u)" -eq 0 ] && command -v ip > /dev/null; then
  ns="quilo-menu-$$"
  ip netns add "$ns" && ip -n "$ns" link set lo up && wrap=(ip netns exec "$ns")
  trap 'for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null; done; ip netns del "$ns" 2>/dev/null' EXIT
fi
# The player's options are read from a folder of its own.
cfg=$(mktemp -d)
export XDG_DATA_HOME="$cfg/data" XDG_CONFIG_HOME="$cfg/config"
"${wrap[@]}" xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  cd "$1" || exit 1
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy QUILO_RATE_WARMUP_S=4 QUILO_RATE_WINDOW_S=5 LD_PRELOAD="$2" \
    timeout 40 ./quilo 2>&1 | grep frames_per_s || echo "menu_rate: no figure"
' _ "$game_dir" "$shim"
rc=$?
rm -rf "$cfg"
exit $rc
