#!/bin/sh
# Installs the Debian packages Varlo builds and tests with, only those missing,
# one line per package installed.
set -e
need=""
packages="
  g++ cmake make pkg-config libncurses-dev libsdl2-dev libpulse-dev libgtest-dev libbenchmark-dev
  tmux python3 strace pulseaudio pulseaudio-utils
  libsndfile1-dev midicsv python3-mido sox libsox-fmt-mp3 opus-tools
"
for pkg in $packages "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! $SUDO apt-get update -qq >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
for pkg in $need; do
  echo "Installing $pkg"
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$pkg" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
done
