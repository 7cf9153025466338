#!/bin/sh
# Installs the Debian packages Varlo builds and tests with, only those missing,
# one line per package installed.
set -e
need=""
packages="
  g++ cmake make pkg-config libncurses-dev libsdl2-dev libpulse-dev libgtest-dev libbenchmark-dev
  tmux python3 strace pulseaudio pulseaudio-utils locales
  stress-ng
  libsndfile1-dev libtinyxml2-dev midicsv python3-mido sox libsox-fmt-mp3 opus-tools
  musescore3 xvfb timidity python3-numpy ffmpeg
  openttd-openmsx planetblupi-music-midi
"
for pkg in $packages "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need="$need $pkg"
done
# The browser tests: Debian's chromium, and node with npm where they are
# missing (a node from elsewhere brings its own npm). Without them those
# tests skip, so a failure here stops nothing.
web=""
command -v chromium >/dev/null 2>&1 || web="$web chromium"
command -v node >/dev/null 2>&1 || web="$web nodejs"
command -v npm >/dev/null 2>&1 || web="$web npm"
web_tests="$(dirname "$0")/install-web-tests.sh"
[ -z "$need$web" ] && exec sh "$web_tests"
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
for pkg in $web; do
  echo "Installing $pkg"
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$pkg" >"$log" 2>&1; then
    echo "install-deps: $pkg could not be installed; the browser tests will be skipped" >&2
  fi
done
sh "$web_tests"
