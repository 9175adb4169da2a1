#!/usr/bin/env bash
# The whole test suite: the Linux build, the sanitizer build (AddressSanitizer
# and UBSan, header tail poisoned), ThreadSanitizer (concurrent calls), the
# 32-bit Windows DLL under Wine, and a bounded fuzzing run of every fuzz
# target (a minute each).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

for preset in default asan tsan mingw; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

echo "== fuzz"
scripts/fuzz.sh 60
