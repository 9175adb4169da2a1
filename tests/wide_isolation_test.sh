#!/usr/bin/env bash
# The library's AVX2 code must stay inside the wide copies of the scanning
# recognisers (plx::wide, src/recognisers/wide/): any other function with an
# instruction the AVX2 target allows and the baseline does not (VEX-encoded
# ones, whose mnemonics start with "v", and popcnt and crc32) would run on
# processors without AVX2 and stop them there. Such code would come from a
# header whose inline functions are first compiled inside a wide copy, so
# every header a copied recogniser file or byte_search.h includes must be
# read by wide_begin.h first (byte_search.h itself is meant to be compiled
# anew). Exits 77 (skipped) when objdump is missing or the library has no
# wide copies.
#
#   tests/wide_isolation_test.sh LIBRARY SOURCE_DIR
set -euo pipefail
library="$1"
source="$2"
wide="$source/src/recognisers/wide"
include_pattern='s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*$|\1|p'

# The headers a file includes, one a line, as written ("a.h" or <b>).
includes() {
  [ -f "$1" ] || { echo "cannot read $1" >&2; exit 1; }
  sed -n "$include_pattern" "$1"
}

missing=0
check_file() {
  local file="$1" header
  while IFS= read -r header; do
    [ "$header" = '"recognisers/byte_search.h"' ] && continue
    if ! includes "$wide/wide_begin.h" | grep -qxF "$header"; then
      echo "${file#"$source/"} includes $header, which wide_begin.h does not read first"
      missing=1
    fi
  done < <(includes "$file")
}
for wrapper in "$wide"/*_wide.cpp; do
  copied=$(includes "$wrapper" | sed -n 's|^"\(recognisers/.*\.cpp\)"$|\1|p')
  [ -n "$copied" ] || { echo "$wrapper includes no recogniser file"; exit 1; }
  check_file "$source/src/$copied"
done
check_file "$source/src/recognisers/byte_search.h"
[ "$missing" = 0 ] || exit 1

command -v objdump >/dev/null || { echo "objdump not found: the library is not checked"; exit 77; }
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
objdump -d --no-show-raw-insn -C "$library" >"$listing" || { echo "objdump cannot read $library"; exit 1; }
awk '
  /^[0-9a-f]+ <.*>:$/ {
    name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name)
    wide = index(name, "plx::wide::") > 0
    if (wide) widefunctions++
    next
  }
  /^ +[0-9a-f]+:\t/ {
    split($0, parts, "\t"); insn = parts[2]; sub(/ .*/, "", insn)
    if (!wide && (insn ~ /^v/ || insn ~ /^(popcnt|crc32)/) && !(name in seen)) {
      seen[name] = 1; bad++; print "AVX2-only instruction " insn " in " name
    }
  }
  END {
    if (widefunctions == 0) { print "no wide copies in the library: nothing to check"; exit 77 }
    if (bad > 0) { print bad " functions outside plx::wide use instructions of the AVX2 target"; exit 1 }
    print widefunctions " functions in plx::wide; none outside uses an instruction of the AVX2 target"
  }' "$listing"
