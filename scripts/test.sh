#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The whole test suite: the Linux build, the sanitizer build (AddressSanitizer
# and UBSan, header tail poisoned), ThreadSanitizer (concurrent calls), the
# 32-bit Windows DLL under Wine, the Python package (installed offline into a
# virtual environment, tested with pytest on a local Dask cluster), the
# Debian packages (built, checked with lintian, installed, used and removed),
# the release build (profile feedback), and a bounded fuzzing run of every
# fuzz target (a minute each).
#
# The real-file tests read the corpus PELLUX_CORPUS_DIR names (default
# ../shared/corpus beside the tree, when it is there); without one they do
# not run, and the last line says how many did not. The last line says
# whether the suite passed, and which stage failed if not.
set -euo pipefail
cd "$(dirname "$0")/.."

stage="setup"
skipped="nothing"
finish() {
  local status=$?
  if [ "$status" -eq 0 ]; then
    echo "scripts/test.sh: PASSED; skipped: $skipped"
  else
    echo "scripts/test.sh: FAILED in stage '$stage' (exit $status); skipped: $skipped" >&2
  fi
}
trap finish EXIT

scripts/deps.sh windows

corpus="${PELLUX_CORPUS_DIR:-}"
if [ -z "$corpus" ] && [ -d ../shared/corpus ]; then
  corpus=../shared/corpus
fi
[ -n "$corpus" ] && corpus="$(realpath -m "$corpus")"
corpus_arg=(-DPELLUX_CORPUS_DIR="$corpus")
if [ -z "$corpus" ]; then
  skipped="the real-file tests (label corpus) of each Linux build: no corpus (set PELLUX_CORPUS_DIR)"
fi

# The presets' trees are Ninja trees; one configured by hand with another
# generator (a plain `cmake -B build`) would stop CMake with a mismatch.
for tree in build build-asan build-tsan build-mingw build-fuzz; do
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
  if [ -n "$generator" ] && [ "$generator" != Ninja ]; then
    echo "$tree/ was configured with $generator, the presets use Ninja: move or remove $tree/ (a hand build belongs in build-dev/)" >&2
    exit 1
  fi
done

for preset in default asan tsan mingw; do
  stage="$preset"
  echo "== $preset"
  # The default tree builds the benchmark too, for its smoke test.
  bench_arg=()
  [ "$preset" = default ] && bench_arg=(-DPELLUX_BUILD_BENCH=ON)
  cmake --preset "$preset" "${corpus_arg[@]}" "${bench_arg[@]}" >/dev/null
  if [ "$preset" = default ] && [ -z "$corpus" ]; then
    count=$(ctest --preset default -N -L corpus | sed -n 's/^Total Tests: *//p')
    skipped="the ${count:-?} real-file test programs (label corpus) of each Linux build: no corpus (set PELLUX_CORPUS_DIR)"
  fi
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

stage="python"
echo "== $stage"
scripts/python_test.sh build

stage="debian packages"
echo "== $stage"
scripts/debian_packages.sh build-deb

stage="release"
echo "== $stage"
PELLUX_CORPUS_DIR="$corpus" scripts/release_build.sh build-release
ctest --test-dir build-release -j "$(nproc)" --output-on-failure

stage="fuzz"
echo "== $stage"
scripts/fuzz.sh 60
