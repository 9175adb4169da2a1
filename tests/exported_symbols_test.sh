#!/usr/bin/env bash
# The shared library exports exactly the functions res/pellux.map lists,
# each bound to the version node the map gives it, and nothing else: no
# C++ symbol of the implementation, no unversioned export.
#
#   tests/exported_symbols_test.sh LIBRARY VERSION_SCRIPT
set -euo pipefail
library="$1"
map="$2"
command -v readelf >/dev/null || { echo "readelf is missing" >&2; exit 1; }

# "node symbol" for every global symbol of the map (comments dropped).
expected=$(sed -e 's|/\*.*\*/||g' -e '/\/\*/,/\*\//d' "$map" | awk '
  /^[[:space:]]*[A-Za-z_][A-Za-z0-9_.]*[[:space:]]*\{/ { node = $1; sub(/\{.*/, "", node); scope = ""; next }
  /global:/ { scope = "global"; next }
  /local:/  { scope = "local"; next }
  scope == "global" && /;/ { s = $0; gsub(/[[:space:];]/, "", s); if (s != "") print node, s }
' | sort)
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
