#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Makes the fuzz targets' seed corpora from the project's own inputs.
#
#   scripts/make_fuzz_seeds.sh OUT_DIR     seeds in OUT_DIR/{block,file,load_string,tarvi_probe}
#
# The seeds are the headers and files the whole test suite hands to the
# library (a capture build of the suite records them: tests/answers/capture.cpp),
# the compound files, sibling scripts and catalogue requests that
# fuzz/make_seeds.cpp builds, and the real files of the corpus
# PELLUX_CORPUS_DIR names (default ../shared/corpus, when it is there).
# Some 3,000 files, 20 MB: they are made in the run (scripts/fuzz.sh), not
# kept in the repository. Build trees: build-fuzz
# (the fuzz preset) and build-fuzz/capture; the capture is kept in
# build-fuzz/captured (delete it to capture again).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -z "${1:-}" ]; then
  awk 'NR > 1 && !/^#/ { exit } NR > 1 && !/SPDX-License-Identifier/' "$0" >&2
  exit 2
fi
out="$1"
corpus="${PELLUX_CORPUS_DIR:-$root/../shared/corpus}"
[ -d "$corpus" ] && corpus="$(cd "$corpus" && pwd)"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
cmake --build build-fuzz --target make_fuzz_seeds >/dev/null

# The test suite's inputs, through the answer checker's capture build.
captured="$root/build-fuzz/captured"
tree="$root/build-fuzz/capture"
if [ ! -d "$captured" ]; then
  echo "seeds: building each test program in $tree to record the inputs it hands to the library (once; a few minutes)"
  corpus_args=()
  [ -d "$corpus" ] && corpus_args=(-DPELLUX_CORPUS_DIR="$corpus")
  if cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUX_LTO=OFF \
       -DPELLUX_CAPTURE_INPUTS=ON "${corpus_args[@]}" >/dev/null 2>&1; then
    rm -rf "$captured.new" && mkdir -p "$captured.new"
    for source in tests/*_test.cpp; do
      program=$(basename "$source" .cpp)
      cmake --build "$tree" --target "$program" >/dev/null 2>&1 || { echo "capture: $program does not build" >&2; continue; }
      exe=$(find "$tree/tests" -name "$program" -type f -perm -u+x | head -n 1)
      [ -n "$exe" ] || continue
      # Some tests fail in a capture build (it reads inputs twice); their inputs count all the same.
      (cd tests && PELLUX_CAPTURE_DIR="$captured.new" "$exe" >/dev/null 2>&1) || true
    done
    mv "$captured.new" "$captured"
  else
    echo "no capture build (it needs GoogleTest, libgtest-dev): seeds without the suite's inputs" >&2
    mkdir -p "$captured"
  fi
fi

rm -rf "$out" && mkdir -p "$out"
inputs=("$captured"/*.cap)
[ -e "${inputs[0]}" ] || inputs=()
# The test fixtures hold the sibling's real positives.
inputs+=("$root/tests/fixtures")
[ -d "$corpus/files" ] && inputs+=("$corpus/files")
build-fuzz/fuzz/make_fuzz_seeds "$out" "${inputs[@]}"

