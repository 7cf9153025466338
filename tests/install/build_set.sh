#!/usr/bin/env bash
# build_set.sh SOURCE: `make run` on a machine with none of the packages
# installs exactly the build set, and builds without the tests. The installer
# runs in its dry-run mode against a dpkg that knows no package; apt-get,
# sudo and npm are stand-ins that fail the test if anything calls them.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
for tool in apt-get sudo npm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
done
chmod +x "$work/bin"/*

# Not the make that runs the tests: its flags and jobserver are not this one's.
plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$src" -n -s run)
installs=$(grep 'install-deps' <<<"$plan") || { echo "make run installs nothing:"; echo "$plan"; exit 1; }
[ "$(wc -l <<<"$installs")" = 1 ] || { echo "make run calls the installer more than once:"; echo "$installs"; exit 1; }
got=$(cd "$src" && PATH="$work/bin:$PATH" eval "$installs --dry-run" | sort)
want=$(printf '%s\n' g++ cmake pkg-config libncurses-dev libsdl2-dev libpulse-dev libsndfile1-dev \
  libtinyxml2-dev zlib1g-dev | sort)
[ ! -e "$work/called" ] || { echo "a dry run called:"; cat "$work/called"; exit 1; }
[ "$got" = "$want" ] || { echo "make run would install:"; echo "$got"; echo "not the build set:"; echo "$want"; exit 1; }

configures=$(grep -- '-DBUILD_TESTING' <<<"$plan" || true)
[[ $configures == *-DBUILD_TESTING=OFF* ]] || { echo "make run configures the tests:"; echo "$plan"; exit 1; }
echo "make run installs the build set: $(tr '\n' ' ' <<<"$got")"
