#!/usr/bin/env bash
# CI beyond `make test`: the whole unit suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a bounded time
# (FUZZ_SECONDS each, 60 by default). Any finding fails the run; a fuzz
# finding leaves its input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-2}
# The one list of targets, shared with the build.
TARGETS=$(sed -n 's/^set(VARLO_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake)
[ -n "$TARGETS" ] || { echo "no fuzz targets in fuzz/targets.cmake" >&2; exit 1; }

sh tools/install-deps.sh build test
need=""
command -v clang++ >/dev/null 2>&1 || need="$need clang"
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed" ||
  need="$need libclang-rt-14-dev"
if [ -n "$need" ]; then
  echo "Installing:$need"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
fi

echo "== unit suite under ASan and UBSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$JOBS"
ctest --preset asan -j "$JOBS"

echo "== fuzz targets, ${FUZZ_SECONDS} s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS"
failed=""
for t in $TARGETS; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work" build-fuzz/artifacts
  dict=""
  [ -f fuzz/$t.dict ] && dict="-dict=fuzz/$t.dict"
  # A MIDI file's work grows with its notes alone: any input past 2 s spins.
  timeout=10
  [ "$t" = midi_reader ] && timeout=2
  # New inputs go to the working corpus; the seeds in fuzz/corpus stay as they are.
  if build-fuzz/fuzz/fuzz_$t -max_total_time="$FUZZ_SECONDS" -timeout=$timeout -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$t- $dict \
      "$work" fuzz/corpus/$t >build-fuzz/fuzz_$t.log 2>&1; then
    echo "fuzz_$t: $(grep -E '^Done [0-9]+ runs' build-fuzz/fuzz_$t.log)"
  else
    echo "fuzz_$t: FINDING (build-fuzz/fuzz_$t.log)"
    grep -E 'finding|ERROR|SUMMARY|Test unit written' build-fuzz/fuzz_$t.log || tail -20 build-fuzz/fuzz_$t.log
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "Fuzz findings in:$failed"
  exit 1
fi
echo "ci-extra: clean"
