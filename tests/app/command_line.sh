#!/usr/bin/env bash
# The game stops at a command line it does not understand, before any
# window opens, with its reason and its usage on standard error; --help
# prints the usage and succeeds; without a display it says so in one line
# and fails rather than running unseen; a port it cannot bind is named.
set -u
game=$(realpath "${1:?path to quilo}")
fail=0
for args in "--nope" "--host-address" "--host-address ,"; do
  # shellcheck disable=SC2086
  err=$("$game" $args 2>&1 > /dev/null)
  rc=$?
  [ $rc = 2 ] || { echo "quilo $args: status $rc"; fail=1; }
  case "$err" in
    "quilo: "*$'\n'"usage: quilo [--host-address A[,B...]] [--no-recordings]") ;;
    *) echo "quilo $args said: $err"; fail=1 ;;
  esac
done

out=$("$game" --help 2>/dev/null); rc=$?
[ $rc = 0 ] || { echo "quilo --help: status $rc"; fail=1; }
case "$out" in "usage: quilo [--host-address A[,B...]]"*"--help"*) ;; *) echo "quilo --help said: $out"; fail=1 ;; esac

# No display named, and one named that is not there (no X server answers
# on a display this high); the driver is left to the game to choose.
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
for display in "" ":4321"; do
  if [ -n "$display" ]; then set -- env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display"
  else set -- env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u DISPLAY; fi
  err=$(cd "$dir" && timeout 20 "$@" SDL_AUDIODRIVER=dummy "$game" 2>&1 >/dev/null); rc=$?
  lines=$(printf '%s\n' "$err" | grep -c .)
  if [ $rc = 0 ] || [ $rc = 124 ] || [ "$lines" != 1 ] || [ "${err#quilo: }" = "$err" ]; then
    echo "display '$display': status $rc, said: $err"; fail=1
  fi
done
# A UDP port another program holds: the game plays on alone and names the
# port in one line. Inside a namespace of this test's own (root only).
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
  ns="quilo-cl-$$"
  ip netns add "$ns" && ip -n "$ns" link set lo up
  err=$(cd "$(dirname "$game")" && ip netns exec "$ns" python3 -c '
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 2006))
r = subprocess.run(["./quilo-headless", "run", "--network", "--frames", "3"], capture_output=True, text=True, timeout=60)
sys.stdout.write(r.stderr)
')
  ip netns del "$ns"
  case "$err" in
    *"quilo: cannot bind UDP port 2006"*) ;;
    *) echo "a taken port said: $err"; fail=1 ;;
  esac
fi
exit $fail
