#!/bin/sh
# build-deb.sh FOLDER: the Debian package (varlo_VERSION_ARCH.deb and its
# debug symbols) built with dpkg-buildpackage from a copy of the work tree in
# FOLDER/varlo, so that what it writes beside the tree stays in FOLDER.
set -e
cd "$(dirname "$0")/.."
out=$1
# Only what an earlier run left here goes: FOLDER may hold other things.
rm -rf "$out/varlo" "$out"/varlo*_*.deb "$out"/varlo_*.buildinfo "$out"/varlo_*.changes
mkdir -p "$out/varlo"
# The work tree as it is (changes not yet committed included), without the
# build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$out/varlo"
else
  tar --exclude='./build*' --exclude=./run --exclude="./$out" -cf - . | tar -xf - -C "$out/varlo"
fi
log="$out/build.log"
if ! (cd "$out/varlo" && dpkg-buildpackage -b -us -uc -j"${JOBS:-$(nproc)}") >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "make deb: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
rm -rf "$out/varlo"
for deb in "$out"/*.deb; do echo "Built $deb"; done
