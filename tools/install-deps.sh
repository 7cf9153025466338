#!/bin/sh
# Installs the Debian packages of the sets named, only those missing, one line
# per package installed:
#   build  what builds and runs varlo and varlo-convert (make run, make deps)
#   deb    the build set and what makes the Debian package (make deb)
#   test   the tests' tools (make test-deps; make test takes build and test)
# Any other word is one more package. With --dry-run it prints the packages it
# would install, one a line, and changes nothing.
set -e
build_set="g++ cmake pkg-config libncurses-dev libsdl2-dev libpulse-dev libsndfile1-dev libtinyxml2-dev zlib1g-dev"
deb_set="$build_set dpkg-dev debhelper fakeroot"
test_set="
  libgtest-dev libbenchmark-dev
  tmux python3 strace pulseaudio pulseaudio-utils locales ncurses-term stress-ng
  midicsv python3-mido sox libsox-fmt-mp3 flac opus-tools abcmidi libxml2-utils
  musescore3 xvfb timidity python3-numpy ffmpeg lilypond
  openttd-openmsx planetblupi-music-midi
  gcc-avr avr-libc arduino-core-avr simavr libsimavr-dev
  dpkg-dev debhelper fakeroot lintian man-db
"
dry_run=""
wanted=""
tests=""
for word in "$@"; do
  case $word in
    --dry-run) dry_run=1 ;;
    build) wanted="$wanted $build_set" ;;
    deb) wanted="$wanted $deb_set" ;;
    test) wanted="$wanted $test_set" tests=1 ;;
    *) wanted="$wanted $word" ;;
  esac
done
need=""
for pkg in $wanted; do
  case " $need " in *" $pkg "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || need="$need $pkg"
done
# The browser tests: Debian's chromium, and node with npm where they are
# missing (a node from elsewhere brings its own npm). Without them those
# tests skip, so a failure here stops nothing.
web=""
if [ -n "$tests" ]; then
  command -v chromium >/dev/null 2>&1 || web="$web chromium"
  command -v node >/dev/null 2>&1 || web="$web nodejs"
  command -v npm >/dev/null 2>&1 || web="$web npm"
fi
web_tests="$(dirname "$0")/install-web-tests.sh"
if [ -n "$dry_run" ]; then
  for pkg in $need $web; do echo "$pkg"; done
  [ -z "$tests" ] || sh "$web_tests" --dry-run
  exit 0
fi
if [ -n "$need$web" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if ! $SUDO apt-get update -qq >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  # The build set comes without what its packages only recommend (a D-Bus
  # daemon, fonts): a build changes the machine by the packages it needs.
  for pkg in $need; do
    echo "Installing $pkg"
    case " $build_set " in *" $pkg "*) extra=--no-install-recommends ;; *) extra="" ;; esac
    if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $extra "$pkg" >"$log" 2>&1; then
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
fi
[ -z "$tests" ] || sh "$web_tests"
