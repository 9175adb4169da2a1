#!/usr/bin/env bash
# The library's AVX2 code must stay inside the wide copies of the scanning
# recognisers (plx::wide, src/recognisers/wide/): any other function with an
# AVX instruction (a VEX-encoded one: its mnemonic starts with "v") would
# run on processors without AVX2 and stop them there.
#
#   tests/wide_isolation_test.sh LIBRARY
set -euo pipefail
library="$1"
command -v objdump >/dev/null || { echo "objdump not found: nothing checked"; exit 0; }
objdump -d --no-show-raw-insn -C "$library" | awk '
  /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name); wide = index(name, "plx::wide::") > 0; if (wide) widefunctions++; next }
  /^ +[0-9a-f]+:\t/ {
    split($0, parts, "\t"); insn = parts[2]; sub(/ .*/, "", insn)
    if (insn ~ /^v/ && !wide && !(name in seen)) { seen[name] = 1; bad++; print "AVX instruction " insn " in " name }
  }
  END {
    if (widefunctions == 0) print "no wide copies in the library (a build without them)"
    if (bad > 0) { print bad " functions outside plx::wide use AVX"; exit 1 }
    if (widefunctions > 0) print widefunctions " functions in plx::wide; none outside uses AVX"
  }'
