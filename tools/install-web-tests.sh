#!/bin/sh
# Installs the pinned playwright-core of the browser tests into
# tests/web/node_modules, again only when its lock file changed. A failure
# is said in one line and leaves the browser tests to skip; it stops nothing
# else. With --dry-run it says whether it would install, and installs nothing.
web="$(dirname "$0")/../tests/web"
stamp="$web/node_modules/.varlo-lock.json"
cmp -s "$web/package-lock.json" "$stamp" 2>/dev/null && exit 0
if [ "$1" = --dry-run ]; then
  echo "playwright-core (npm)"
  exit 0
fi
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
  # npm's own code for the failure (ENOTFOUND when the registry is out of
  # reach), not its pages of log.
  code=$(sed -n 's/^npm \(ERR!\|error\) code \([A-Za-z0-9_]*\).*/ (\2)/p' "$log" | head -n 1)
  echo "install-deps: npm ci failed$code; the browser tests will be skipped (retry: sh tools/install-web-tests.sh)" >&2
fi
exit 0
