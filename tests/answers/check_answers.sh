#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Records the library's answers, or checks that they have not changed.
#
#   tests/answers/check_answers.sh record    [BUILD_DIR [ANSWER_DIR]]
#   tests/answers/check_answers.sh reference [BUILD_DIR [ANSWER_DIR]]
#   tests/answers/check_answers.sh check     [BUILD_DIR [ANSWER_DIR]]
#
# BUILD_DIR (default build-bench) is a configured build tree (a Release one
# is quickest, e.g. cmake -S . -B build-bench -G Ninja
# -DCMAKE_BUILD_TYPE=Release); ANSWER_DIR (default BUILD_DIR/answers) holds the
# captured test inputs and the recorded answers, so a sanitizer tree can be
# checked against the answers a release tree recorded:
#
#   tests/answers/check_answers.sh record build-bench
#   ... change a recogniser ...
#   tests/answers/check_answers.sh check build-bench
#   tests/answers/check_answers.sh check build-bench-asan build-bench/answers
#
# record takes the answers of BUILD_DIR's code. reference takes them from a
# copy of the working tree in which the library's recognisers and compound
# probe (PELLUX_REFERENCE_PATHS, default "src/recognisers src/compound") are
# those of the last commit (PELLUX_REFERENCE_REV, default HEAD): changes to
# them that are not yet committed can then be checked after the fact, with
# inputs (and a generator) newer than the changes. Neither touches git state.
#
# The first record captures the test suite's inputs: it configures a capture
# build inside ANSWER_DIR (every test program linked with capture.cpp),
# runs every test program there and keeps what they wrote. Later records and
# checks reuse that capture (delete ANSWER_DIR/captured to take it again).
# Inputs are also the project's samples, the shared corpus when present
# (PELLUX_CORPUS_DIR, default ../shared/corpus beside the tree), any
# fuzz corpus directories under fuzz/ (their list is fixed at record time),
# and 200000 generated inputs (PELLUX_ANSWERS_GENERATED overrides).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
mode="${1:-}"
build="${2:-$root/build-bench}"
answers="${3:-$build/answers}"
generated="${PELLUX_ANSWERS_GENERATED:-200000}"
corpus="${PELLUX_CORPUS_DIR:-$root/../shared/corpus}"
corpus_args=()
[ -d "$corpus" ] && corpus_args=(-DPELLUX_CORPUS_DIR="$(cd "$corpus" && pwd)")
case "$mode" in record|reference|check) ;; *) awk 'NR > 1 && !/^#/ { exit } NR > 1 && !/SPDX-License-Identifier/' "$0" >&2; exit 2 ;; esac
mkdir -p "$answers"
answers="$(cd "$answers" && pwd)"

capture() {
  local tree="$answers/capture-build" out="$answers/captured"
  # The wrapped calls stay calls only without link-time optimisation.
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUX_LTO=OFF -DPELLUX_CAPTURE_INPUTS=ON \
    "${corpus_args[@]}" >/dev/null
  # The list of wraps every test program links with; without it none would.
  if ! cmake --build "$tree" --target capture_wrappers >/dev/null; then
    echo "capture: the capture build's list of wraps (capture_wrappers) does not build" >&2
    exit 1
  fi
  rm -rf "$out.new" && mkdir -p "$out.new"
  local programs built=0
  programs=$(cd "$root/tests" && ls ./*_test.cpp | sed 's|^\./||; s|\.cpp$||')
  for p in $programs; do
    if ! cmake --build "$tree" --target "$p" >/dev/null 2>&1; then
      echo "capture: $p does not build, skipped" >&2
      continue
    fi
    local exe
    exe=$(find "$tree/tests" -name "$p" -type f -perm -u+x | head -n 1)
    [ -n "$exe" ] || continue
    built=$((built + 1))
    # Failures are expected here: the capture reads some inputs a second time.
    (cd "$root/tests" && PELLUX_CAPTURE_DIR="$out.new" "$exe" >/dev/null 2>&1) || true
  done
  if [ "$built" -eq 0 ]; then
    rm -rf "$out.new"
    echo "capture: no test program built in $tree; nothing captured" >&2
    exit 1
  fi
  mv "$out.new" "$out"
}

dirs_file="$answers/file-dirs.txt"
if [ "$mode" != check ]; then
  [ -d "$answers/captured" ] || capture
  {
    echo "$root/samples"
    [ -d "$corpus/files" ] && (cd "$corpus/files" && pwd)
    find "$root/fuzz" -mindepth 1 -type d 2>/dev/null | sort
  } >"$dirs_file"
fi
[ -f "$dirs_file" ] || { echo "no answers recorded in $answers yet: run record first" >&2; exit 2; }

program="$build/tests/answers/pellux_answers"
if [ "$mode" = reference ]; then
  tree="$answers/reference-src"
  rm -rf "$tree" && mkdir -p "$tree"
  (cd "$root" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$tree"
  for path in ${PELLUX_REFERENCE_PATHS:-src/recognisers src/compound}; do
    # Files the reference lacks must not stay behind from the working tree.
    rm -rf "${tree:?}/$path"
    (cd "$root" && git ls-tree -r --name-only "${PELLUX_REFERENCE_REV:-HEAD}" -- "$path") | while IFS= read -r f; do
      mkdir -p "$(dirname "$tree/$f")"
      (cd "$root" && git show "${PELLUX_REFERENCE_REV:-HEAD}:$f") >"$tree/$f"
    done
  done
  cmake -S "$tree" -B "$answers/reference-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLUX_BUILD_TESTS=OFF -DPELLUX_BUILD_ANSWERS=ON >/dev/null
  cmake --build "$answers/reference-build" --target pellux_answers >/dev/null
  program="$answers/reference-build/tests/answers/pellux_answers"
else
  cmake --build "$build" --target pellux_answers >/dev/null
fi
args=(--captured "$answers/captured" --generated "$generated")
while IFS= read -r d; do [ -d "$d" ] && args+=(--files "$d"); done <"$dirs_file"
if [ "$mode" != check ]; then
  "$program" "${args[@]}" record "$answers/baseline.txt"
else
  "$program" "${args[@]}" check "$answers/baseline.txt"
fi
