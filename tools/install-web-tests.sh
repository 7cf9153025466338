#!/bin/sh
# Installs the pinned playwright-core of the browser tests into
# tests/web/node_modules, again only when its lock file changed. A failure
# is said and leaves the browser tests to skip; it stops nothing else.
web="$(dirname "$0")/../tests/web"
stamp="$web/node_modules/.varlo-lock.json"
cmp -s "$web/package-lock.json" "$stamp" 2>/dev/null && exit 0
if ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: no npm; the browser tests will be skipped" >&2
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "Installing playwright-core for the browser tests"
if (cd "$web" && npm ci --no-audit --no-fund >"$log" 2>&1); then
  cp "$web/package-lock.json" "$stamp"
else
  cat "$log" >&2
  echo "install-deps: npm ci failed; the browser tests will be skipped" >&2
fi
exit 0
