#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The command-line tool's own cost on a tree of small files, beside `file`
# on the same tree.
#
#   bench/cli_tree.sh [BUILD_DIR [COUNT]]      (default build-bench, 10000)
#
# Writes COUNT small files (text, HTML, noise, compound files and the
# project's samples, 64 bytes to a few KiB, 100 to a folder) with
# pellux_bench --write-tree, reads them once so they come from the page
# cache, then times, best of three runs each:
#   walk            find TREE -type f (listing only)
#   read            the listed files read whole with cat (the I/O floor)
#   pellux TREE     the tool walking the tree itself
#   pellux FILES    the tool given the listed paths (xargs)
#   file FILES      file(1) given the same paths (xargs)
# and prints the times and the ratio of file to pellux.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
count="${2:-10000}"
cmake --build "$build" --target pellux_bench pellux_cli >/dev/null
tree="$(mktemp -d /tmp/pellux-tree-XXXXXX)"
trap 'rm -rf "$tree"' EXIT
"$build/bench/pellux_bench" --write-tree "$tree/t" "$count"
find "$tree/t" -type f -print0 | xargs -0 cat >/dev/null

best() {  # best wall time of three runs, in seconds
  local best="" t
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    bash -c "$1" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

pellux="$build/pellux"
walk=$(best "find '$tree/t' -type f")
readall=$(best "find '$tree/t' -type f -print0 | xargs -0 cat")
tool_tree=$(best "'$pellux' '$tree/t'")
tool_files=$(best "find '$tree/t' -type f -print0 | xargs -0 '$pellux'")
file_files=$(best "find '$tree/t' -type f -print0 | xargs -0 file")
printf '%s small files, best of 3 (seconds; microseconds per file)\n' "$count"
for row in "walk:$walk" "read:$readall" "pellux TREE:$tool_tree" "pellux FILES:$tool_files" "file FILES:$file_files"; do
  name="${row%%:*}"; t="${row#*:}"
  printf '  %-14s %8.3f  %8.1f\n' "$name" "$t" "$(echo "$t * 1000000 / $count" | bc -l)"
done
printf '  file / pellux (the same paths): %.1f\n' "$(echo "$file_files / $tool_files" | bc -l)"
