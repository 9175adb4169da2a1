#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# No program or library of the build tree searches the current directory
# for libraries: every run-path entry (DT_RUNPATH, DT_RPATH) of every ELF
# executable and shared object under the build tree is an absolute
# directory or one relative to the file ($ORIGIN). An empty entry, which
# the loader takes for the current directory, or a relative one fails.
# The compiler checks' scratch files (CMakeFiles) and the install and
# consumer tests' trees (tests/work) are not looked at.
#
#   tests/run_paths_test.sh BUILD_DIR
set -euo pipefail
build="$1"
command -v readelf >/dev/null || { echo "readelf is missing" >&2; exit 1; }

checked=0 bad=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  dynamic=$(readelf -d "$file" 2>/dev/null) || continue
  checked=$((checked + 1))
  while IFS= read -r line; do
    paths=${line#*[}
    paths=${paths%]*}
    # Every entry, empty ones included (a leading, doubled or trailing colon).
    IFS=: read -r -a entries <<<"$paths:"
    [ -z "$paths" ] && entries=("")
    for entry in "${entries[@]}"; do
      case "$entry" in
        /*|'$ORIGIN'|'$ORIGIN/'*|'${ORIGIN}'|'${ORIGIN}/'*) ;;
        *) echo "$file: run path [$paths] has the entry '$entry'" >&2; bad=$((bad + 1)); break ;;
      esac
    done
  done < <(printf '%s\n' "$dynamic" | grep -E '\((RUNPATH|RPATH)\)' || true)
done < <(find "$build" \( -name CMakeFiles -o -path "$build/tests/work" \) -prune -o -type f -print0)

[ "$checked" -gt 0 ] || { echo "no ELF file found under $build" >&2; exit 1; }
[ "$bad" -eq 0 ] || exit 1
echo "$checked ELF files, no empty or relative run-path entry"
