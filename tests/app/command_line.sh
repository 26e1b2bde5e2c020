#!/usr/bin/env bash
# The game stops at a command line it does not understand, before any
# window opens, with its reason and its usage on standard error.
set -u
game=${1:?path to quilo}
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
exit $fail
