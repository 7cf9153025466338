#!/usr/bin/env bash
# CI: `make install` from a build folder of its own into a staging folder,
# the installed programs stripped and run from another folder, then `make
# uninstall` leaving no file behind.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "ci-install: $*" >&2; exit 1; }
stage=$work/stage
make install INSTALL_BUILD="$work/build" PREFIX=/usr DESTDIR="$stage" JOBS="${JOBS:-$(nproc)}" >/dev/null
mkdir "$work/elsewhere"
cd "$work/elsewhere"
for program in varlo varlo-convert; do
  out=$("$stage/usr/bin/$program" --version)
  [[ $out == "$program "* ]] || fail "$program --version said: $out"
  [ -f "$stage/usr/share/man/man1/$program.1" ] || fail "no $program.1"
  ! readelf -S "$stage/usr/bin/$program" | grep -qE '\.(symtab|debug_info)' || fail "$program is not stripped"
done
[ -f "$stage/usr/share/doc/varlo/LICENSE" ] || fail "no LICENSE"
[ -z "$(ls -A)" ] || fail "--version wrote into the folder"
cd - >/dev/null
installed=$(find "$stage" ! -type d | sort)
removed=$(make -s uninstall INSTALL_BUILD="$work/build" DESTDIR="$stage" | sed 's/^Removed //' | sort)
[ "$removed" = "$installed" ] || fail "make uninstall removed: $removed; make install wrote: $installed"
left=$(find "$stage" ! -type d -o -name varlo)
[ -z "$left" ] || fail "left after make uninstall: $left"
echo "ci-install: clean"
