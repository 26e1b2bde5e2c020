#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when
# any is missing. As root: one apt-get update, then apt-get install. Otherwise
# prints the exact command and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev make pkg-config
  libsdl2-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev zlib1g-dev
  libegl-mesa0 libgl1-mesa-dri
  fonts-dejavu-core fonts-dejavu-extra espeak-ng sox
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-utils python3-xlib
  iproute2 nftables vde-switch vde-wirefilter
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "QUILO needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
