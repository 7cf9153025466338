#!/bin/sh
# Installs the Debian packages Varlo builds and tests with, only those missing.
set -e
need=""
for pkg in g++ cmake make pkg-config libncurses-dev libsdl2-dev libgtest-dev libbenchmark-dev tmux; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
