#!/bin/sh
# Builds the program and the benchmark suite into build-bench and runs every
# measurement: the page (machine, table, how each figure is taken) is written
# to build-bench/PERFORMANCE.md and printed; `make bench-docs` copies it to
# docs/PERFORMANCE.md. VARLO_BENCH_BEFORE names another build of varlo whose
# live-sound figures are measured beside this one's, in the same run.
# Arguments go to the driver (--keep keeps its working folder, --verbose
# prints every move and every note's frame). The exit status is 1 when a
# figure could not be taken; a missed target is shown in the table.
set -e
cd "$(dirname "$0")/.."
BUILD="${BENCH_BUILD:-build-bench}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLO_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-2}" --target varlo varlo-convert varlo_bench varlo_audio_tap \
  wavcheck
set -- --varlo "$BUILD/varlo" --tap "$BUILD/bench/libvarlo_audio_tap.so" \
  --convert "$BUILD/src/varlo-convert" --out "$BUILD/PERFORMANCE.md" "$@"
[ -n "${VARLO_BENCH_BEFORE:-}" ] && set -- --before "$VARLO_BENCH_BEFORE" "$@"
status=0
"$BUILD/bench/varlo_bench" "$@" || status=$?
# The sound clock through a PulseAudio server, from the end-to-end stories.
if [ -f "$BUILD/PERFORMANCE.md" ]; then
  {
    printf '\n## The sound clock through PulseAudio\n\n'
    printf '| figure | target | Varlo | before (the build compared with), same run | verdict |\n'
    printf '|---|---|---|---|---|\n'
    python3 bench/sound_clock.py --varlo "$BUILD/varlo" --wavcheck "$BUILD/tools/wavcheck/wavcheck" \
      ${VARLO_BENCH_BEFORE:+--before "$VARLO_BENCH_BEFORE"} || status=1
    printf '\nHow: bench/sound_clock.py (its first lines say how each figure is taken).\n'
  } >>"$BUILD/PERFORMANCE.md"
fi
[ -f "$BUILD/PERFORMANCE.md" ] && { echo; cat "$BUILD/PERFORMANCE.md"; }
exit $status
