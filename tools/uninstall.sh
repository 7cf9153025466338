#!/bin/sh
# uninstall.sh MANIFEST: removes every file a `make install` wrote, as the
# manifest CMake kept of it lists them (under DESTDIR when that was set), and
# says each one. The folders stay: they may hold other programs' files.
set -e
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "make uninstall: no $manifest: nothing was installed from this build folder" >&2
  exit 1
fi
while IFS= read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f "$file"
    echo "Removed $file"
  fi
done <"$manifest"
rm -f "$manifest"
