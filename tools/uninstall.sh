#!/bin/sh
# uninstall.sh MANIFEST: removes every file a `make install` wrote, as the
# manifest CMake kept of it lists them (below DESTDIR when it is set, as for
# the install), and says each one. Varlo's own folder (share/doc/varlo) goes
# once empty; the others stay, as they hold other programs' files.
set -e
manifest=$1
if [ ! -f "$manifest" ]; then
  echo "make uninstall: no $manifest, so nothing to remove (make install writes it)"
  exit 0
fi
# CMake ends the manifest's last line without a line end.
while IFS= read -r file || [ -n "$file" ]; do
  file=$DESTDIR$file
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f "$file"
    echo "Removed $file"
    folder=$(dirname "$file")
    [ "$(basename "$folder")" != varlo ] || rmdir "$folder" 2>/dev/null || true
  fi
done <"$manifest"
rm -f "$manifest"
