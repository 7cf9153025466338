#!/usr/bin/env bash
# CI: `make install` from a build folder of its own into a staging folder,
# then the installed programs run from another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make install BUILD="$work/build" PREFIX=/usr DESTDIR="$work/stage" JOBS="${JOBS:-$(nproc)}" >/dev/null
mkdir "$work/elsewhere"
cd "$work/elsewhere"
for program in varlo varlo-convert; do
  out=$("$work/stage/usr/bin/$program" --version)
  [[ $out == "$program "* ]] || { echo "ci-install: $program --version said: $out" >&2; exit 1; }
  [ -f "$work/stage/usr/share/man/man1/$program.1" ] || { echo "ci-install: no $program.1" >&2; exit 1; }
done
[ -z "$(ls -A)" ] || { echo "ci-install: --version wrote into the folder" >&2; exit 1; }
echo "ci-install: clean"
