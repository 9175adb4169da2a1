#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The whole test suite: the Linux build, the sanitizer build (AddressSanitizer
# and UBSan, header tail poisoned), ThreadSanitizer (concurrent calls), the
# 32-bit Windows DLL under Wine, the Debian packages (built, checked with
# lintian, installed, used and removed), the release build (profile
# feedback), and a bounded fuzzing run of every fuzz target (a minute each).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

for preset in default asan tsan mingw; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

echo "== debian packages"
scripts/debian_packages.sh build-deb

echo "== release"
scripts/release_build.sh build-release
ctest --test-dir build-release -j "$(nproc)" --output-on-failure

echo "== fuzz"
scripts/fuzz.sh 60
