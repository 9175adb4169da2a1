#!/usr/bin/env bash
# The whole test suite: the normal build and the sanitizer build (with the
# header tail poisoned), each built and run through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
