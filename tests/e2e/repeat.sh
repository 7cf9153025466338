#!/usr/bin/env bash
# repeat.sh N [--stress] STORY ARGS...: runs an end-to-end story N times in a
# row and fails if any run fails; with --stress, under `stress-ng --cpu` on
# every core. A story that passes once can still fail one run in six; the
# sound stories are run so, once by hand with N=50 (figures in
# docs/PERFORMANCE.md) and in a short form by the test suite.
set -u
runs=${1:?runs}
shift
stress=
if [ "${1:-}" = --stress ]; then
  stress=1
  shift
fi
[ $# -ge 1 ] || { echo "usage: repeat.sh N [--stress] STORY ARGS..." >&2; exit 64; }
stress_pid=
if [ -n "$stress" ]; then
  command -v stress-ng >/dev/null || { echo "stress-ng is needed (tools/install-deps.sh)" >&2; exit 1; }
  stress-ng --cpu "$(nproc)" --quiet &
  stress_pid=$!
  trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null' EXIT
fi
failed=0
for ((i = 1; i <= runs; i++)); do
  if ! out=$(bash "$@" 2>&1); then
    failed=$((failed + 1))
    echo "run $i failed:" >&2
    echo "$out" | grep -v '^ *$' | grep -E 'FAIL|wavcheck|change|Hz|varlo:' | head -20 >&2
  fi
done
echo "$((runs - failed)) of $runs runs passed${stress:+ under stress-ng --cpu $(nproc)}"
[ "$failed" = 0 ]
