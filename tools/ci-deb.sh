#!/usr/bin/env bash
# CI: the Debian package as a user meets it. `make deb`, lintian with nothing
# to say (but its informational tags), an install through apt so that the
# dependencies resolve, both programs and their manual pages used from
# another folder, then a removal that leaves nothing of the package under /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${DEB_BUILD:-build-deb}
fail() { echo "ci-deb: $*" >&2; exit 1; }
work=$(mktemp -d)
log=$work/apt.log
trap 'rm -rf "$work"' EXIT
apt() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "apt-get $* failed"; }
}

make deb DEB_BUILD="$out" JOBS="${JOBS:-$(nproc)}" >/dev/null
deb=$(realpath "$out"/varlo_*.deb)
echo "== $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
lint=$(lintian --info "$out"/*.deb 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$lint" ] || echo "$lint"
! grep -q '^[EW]: ' <<<"$lint" || fail "lintian has errors or warnings"

apt install "$deb"
files=$(dpkg-query -L varlo)
apt-cache show varlo | grep -q '^Description: keyboard-driven melody composer' ||
  fail "apt show varlo has no synopsis"
mkdir "$work/elsewhere"
cp tests/fixtures/demo/Birthday.vlo "$work/elsewhere"
(
  cd "$work/elsewhere"
  for program in varlo varlo-convert; do
    out=$("$program" --version)
    [[ $out == "$program 1.0"*"MIT License"* ]] || fail "$program --version said: $out"
  done
  varlo-convert Birthday.vlo Birthday.wav 2>/dev/null
  [ "$(head -c 4 Birthday.wav)" = RIFF ] || fail "no WAV from varlo-convert"
  # A minimal image may keep dpkg from writing manual pages at all.
  if grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d; then
    echo "ci-deb: dpkg leaves manual pages out on this machine; man not tried"
  else
    for page in varlo varlo-convert; do
      MANWIDTH=80 man "$page" 2>&1 | grep -q '^COPYRIGHT' || fail "man $page shows no page"
    done
  fi
)
apt remove varlo
left=""
while IFS= read -r path; do
  # The folders the package shares with others (/usr/bin, ...) stay.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */varlo ]]; }; then left="$left $path"; fi
done <<<"$files"
[ -z "$left" ] || fail "left after apt-get remove:$left"
[ -z "$(find /usr -name '*varlo*' -print -quit)" ] || fail "left under /usr: $(find /usr -name '*varlo*')"
echo "ci-deb: clean"
