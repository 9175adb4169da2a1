#!/usr/bin/env bash
# A release build of the library with profile feedback (GCC).
#
#   scripts/release_build.sh [BUILD_DIR [TRAINING_DIR...]]
#
# BUILD_DIR (default build-release) gets the final build; BUILD_DIR-training
# an instrumented build of the library, which bench/pellux_train.cpp takes
# through generated inputs and the files of samples/ and any TRAINING_DIR.
# The final build compiles the library with the profiles that run wrote,
# and link-time optimisation, and everything else as a Release build does
# (the benchmark too, when its packages are there). Extra cmake arguments
# for the final build go in PELLUX_RELEASE_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
shift || true
training="$build-training"
mkdir -p "$training"
profiles="$(cd "$training" && pwd)/profiles"

cmake -S . -B "$training" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUX_BUILD_TESTS=OFF \
  -DPELLUX_BUILD_BENCH=OFF -DPELLUX_PROFILE_GENERATE="$profiles" >/dev/null
cmake --build "$training" --target pellux pellux_train
rm -rf "$profiles"
"$training/pellux_train" "$training/inputs" samples "$@"

# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUX_PROFILE_USE="$profiles" ${PELLUX_RELEASE_CMAKE_ARGS:-} >/dev/null
# The library's objects are compiled again whatever changed: the profiles
# are new.
cmake --build "$build" --target clean
cmake --build "$build"
