#!/usr/bin/env bash
# man_pages.sh PAGE...: each page renders at 80 columns without a warning,
# no line wider, and every table is drawn (no tbl markup left in the text).
set -euo pipefail
status=0
for page in "$@"; do
  name=$(basename "$page")
  if ! command -v man >/dev/null; then echo "skipped: no man (the package man-db)"; exit 0; fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>"${TMPDIR:-/tmp}/man.$$") || status=1
  warnings=$(cat "${TMPDIR:-/tmp}/man.$$")
  rm -f "${TMPDIR:-/tmp}/man.$$"
  [ -z "$warnings" ] || { echo "$name: $warnings"; status=1; }
  width=$(LC_ALL=C.UTF-8 col -bx <<<"$text" | LC_ALL=C.UTF-8 wc -L)
  [ "$width" -le 80 ] || { echo "$name: a line of $width columns"; status=1; }
  if grep -nE '^ *(T\{|T\}|\.T[SE]|[lcrnx]+( [lcrnx]+)*\.$)' <<<"$text"; then
    echo "$name: a table is left unformatted"
    status=1
  fi
done
exit $status
