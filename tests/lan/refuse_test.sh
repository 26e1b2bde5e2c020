#!/usr/bin/env bash
# The commands that broadcast refuse to run outside a test network namespace.
# They are tried in an anonymous namespace (not one of `ip netns`), so even a
# broken refusal sends nothing beyond it.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v unshare > /dev/null || { echo "needs unshare"; exit 77; }
unshare -n true 2> /dev/null || { echo "cannot make a network namespace"; exit 77; }
fail=0
for cmd in "lan host --machines 1 --time 5 --lobby-timeout 500" "lan join --lobby-timeout 500" \
           "lobby --host --players 1 --timeout 500" "run --network --frames 5"; do
  # shellcheck disable=SC2086
  msg=$(timeout 20 unshare -n "$HEADLESS" $cmd 2>&1 > /dev/null)
  rc=$?
  echo "$cmd -> $rc: $msg"
  [ $rc = 2 ] && [[ "$msg" == *refusing* ]] || fail=1
done
exit $fail
