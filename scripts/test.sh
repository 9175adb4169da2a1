#!/usr/bin/env bash
# The whole test suite: the Linux build, the sanitizer build (AddressSanitizer
# and UBSan, header tail poisoned) and the 32-bit Windows DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

for preset in default asan mingw; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
