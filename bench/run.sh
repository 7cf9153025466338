#!/bin/sh
# Builds the program and the benchmark suite into build-bench and runs every
# measurement: one table on stdout, the same table with the machine it ran on
# in docs/PERFORMANCE.md. Takes about a minute and a half; arguments go to
# the driver (--keep keeps its working folder, --verbose prints every move
# and every note's frame). The exit status is 1 when a figure could not be
# taken; a missed target is shown in the table.
set -e
cd "$(dirname "$0")/.."
BUILD="${BENCH_BUILD:-build-bench}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLO_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-2}" --target varlo varlo_bench
mkdir -p docs
exec "$BUILD/bench/varlo_bench" --varlo "$BUILD/varlo" --out docs/PERFORMANCE.md "$@"
