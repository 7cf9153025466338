#!/usr/bin/env bash
# CI: every target (program, tests, benchmarks, tools) in a Release build
# with warnings as errors, and every C++ file as .clang-format has it.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
sh tools/install-deps.sh build test clang-format

echo "== Release build, warnings as errors"
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" -- --no-print-directory >/dev/null

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "ci-release: clean"
