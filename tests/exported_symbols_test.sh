#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The shared library exports exactly the functions res/pellux.map lists,
# each bound to the version node the map gives it, and nothing else: no
# C++ symbol of the implementation, no unversioned export.
#
#   tests/exported_symbols_test.sh LIBRARY VERSION_SCRIPT
#   tests/exported_symbols_test.sh --self-test   (the map reader alone)
set -euo pipefail

# "node symbol" for every name in a global: list of a version script. The
# script is read as tokens, whatever its layout: comments dropped, then
# "{", "}", ";" and "global:"/"local:" split apart, so that several names on
# one line, a name on the global: line and a node that inherits another
# ("PELLUX_0.3 { global: X; } PELLUX_0;") are read alike.
map_exports() {
  tr '\n' ' ' < "$1" | sed -E -e 's#/\*([^*]|\*+[^*/])*\*+/# #g' \
    -e 's/([{};])/ \1 /g' -e 's/(global|local)[[:space:]]*:/ \1: /g' | tr -s '[:space:]' '\n' | awk '
    $0 == "{"       { node = previous; scope = ""; next }
    $0 == "}"       { node = ""; scope = ""; next }
    $0 == "global:" { scope = "global"; next }
    $0 == "local:"  { scope = "local"; next }
    $0 == ";"       { next }
    node != "" && scope == "global" { print node, $0 }
    { previous = $0 }'
}

if [ "${1:-}" = --self-test ]; then
  map=$(mktemp)
  trap 'rm -f "$map"' EXIT
  cat > "$map" <<'MAP'
/* a comment with global: and a; in it */
PELLUX_0 {
  global: First;
    Second; Third;   /* two on a line */
    Fourth
      ;
  local:
    *;
};
PELLUX_0.3 { global: Added; } PELLUX_0;
PELLUX_0.4 {
  global:
    Later; /* spread
    over lines; Hidden; */
} PELLUX_0.3;
MAP
  read_pairs=$(map_exports "$map")
  expected_pairs=$(printf '%s\n' "PELLUX_0 First" "PELLUX_0 Second" "PELLUX_0 Third" "PELLUX_0 Fourth" \
    "PELLUX_0.3 Added" "PELLUX_0.4 Later")
  if [ "$read_pairs" != "$expected_pairs" ]; then
    echo "the map reader is wrong (< expected, > read):" >&2
    diff <(printf '%s\n' "$expected_pairs") <(printf '%s\n' "$read_pairs") >&2 || true
    exit 1
  fi
  echo "map reader: $(printf '%s\n' "$read_pairs" | wc -l) exports in 3 nodes"
  exit 0
fi

library="$1"
map="$2"
command -v readelf >/dev/null || { echo "readelf is missing" >&2; exit 1; }

expected=$(map_exports "$map" | sort)
[ -n "$expected" ] || { echo "no exports read from $map" >&2; exit 1; }
nodes=$(printf '%s\n' "$expected" | awk '{print $1}' | sort -u)

# Defined dynamic symbols of global or weak binding, as "node symbol"; the
# version nodes' own definitions (ABS, named after the node) are skipped.
actual=$(readelf --dyn-syms --wide "$library" | awk -v nodes="$nodes" '
  BEGIN { n = split(nodes, list, "\n"); for (i = 1; i <= n; ++i) isNode[list[i]] = 1 }
  $1 ~ /^[0-9]+:$/ && ($5 == "GLOBAL" || $5 == "WEAK") && $7 != "UND" {
    name = $8
    if ($7 == "ABS" && name in isNode) next
    if (index(name, "@@") > 0) { split(name, part, "@@"); print part[2], part[1] }
    else if (index(name, "@") > 0) { split(name, part, "@"); print "hidden:" part[2], part[1] }
    else print "unversioned", name
  }' | sort)

if [ "$actual" != "$expected" ]; then
  echo "exports of $library differ from $map (< expected, > exported):" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  exit 1
fi
echo "$(printf '%s\n' "$expected" | wc -l) exports, each in its version node"
