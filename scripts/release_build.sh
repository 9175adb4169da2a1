#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# A release build of the library with profile feedback (GCC).
#
#   scripts/release_build.sh [BUILD_DIR [TRAINING_DIR...]]
#
# BUILD_DIR (default build-release) gets the final build; BUILD_DIR-training
# an instrumented build of the library, whose training program
# (bench/pellux_train.cpp) takes it through generated inputs and the files
# of samples/ and of any TRAINING_DIR. The final build compiles the library
# with the profiles that run wrote and link-time optimisation, and
# everything else as a Release build does, the benchmark (bench/)
# included. PELLUX_CORPUS_DIR, when set, names the final build's corpus of
# real files for its tests. BUILD_DIR, TRAINING_DIR and PELLUX_CORPUS_DIR
# are taken from the current directory. Extra cmake arguments for both
# builds go in PELLUX_RELEASE_CMAKE_ARGS, separated by spaces (so none can
# hold one); a new tree is configured for Ninja.
set -euo pipefail
build="$(realpath -m "${1:-build-release}")"
shift || true
directories=()
for d in "$@"; do directories+=("$(realpath -m "$d")"); done
corpus_arg=()
if [ -n "${PELLUX_CORPUS_DIR+set}" ]; then
  corpus="$PELLUX_CORPUS_DIR"
  [ -n "$corpus" ] && corpus="$(realpath -m "$corpus")"
  corpus_arg=(-DPELLUX_CORPUS_DIR="$corpus")
fi
cd "$(dirname "$0")/.."
training="$build-training"
profiles="$training/profiles"
read -r -a extra <<<"${PELLUX_RELEASE_CMAKE_ARGS:-}"

configure() {
  local tree="$1"
  shift
  local generator=()
  [ -f "$tree/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$tree" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${extra[@]}" "$@" >/dev/null
}

configure "$training" -DPELLUX_BUILD_TESTS=OFF -DPELLUX_BUILD_BENCH=OFF -DPELLUX_LTO=OFF -DPELLUX_PROFILE_GENERATE="$profiles"
cmake --build "$training" --target pellux_train
rm -rf "$profiles"
"$training/pellux_train" "$training/inputs" samples "${directories[@]}"

configure "$build" -DPELLUX_BUILD_BENCH=ON -DPELLUX_PROFILE_USE="$profiles" "${corpus_arg[@]}"
# The library's objects are compiled again whatever changed: the profiles
# are new.
cmake --build "$build" --target clean
cmake --build "$build"
