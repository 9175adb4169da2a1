#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Puts the licence identifier line (the SPDX identifier of the BSD 2-Clause
# licence, as on line 2 of this script) at the top of every source, header,
# script and build file of the tree that lacks it: line 1, or line 2 after a
# "#!" line, in the file's own comment syntax. Running it again changes
# nothing. With --check it changes nothing and fails, naming them, when
# files lack that exact line there. A file that begins with another licence
# identifier is left alone and named; both modes then fail.
#
#   C and C++ (.c .h .cpp .hpp, .h.in)            /* ... */ or // ...
#   CMake (CMakeLists.txt .cmake .cmake.in), shell and Python scripts (by
#   name or by their "#!" line), pkg-config templates (.pc.in), Makefiles,
#   .gitignore, debian/ control and debhelper files      # ...
#   linker version scripts (.map)                 /* ... */
#   Windows module definitions (.def)             ; ...
#   manual pages (.1 to .9)                       .\" ...
# Not covered: samples/ and the test fixtures' data (files that are
# identified, not read as code), tab-separated tables (.tsv), Markdown,
# JSON (no comments), fuzz dictionaries, debian/changelog, debian/copyright
# (which states the licence itself) and debian/source/format.
#
#   scripts/spdx.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: nothing to list" >&2; exit 77; }

id="SPDX-License-Identifier: BSD-2-Clause"

# The comment line for a file, or nothing when the file is not covered.
line_for() {
  local path="$1" name="${1##*/}"
  case "$path" in
    samples/*|tests/fixtures/*.py|tests/fixtures/*.sh) ;;
    tests/fixtures/*) return ;;
  esac
  case "$path" in
    samples/*|*.tsv|*.md|*.json|*.dict|debian/changelog|debian/copyright|debian/source/*) return ;;
  esac
  case "$name" in
    *.cpp|*.hpp|*.cc) echo "// $id" ;;
    *.c|*.h|*.h.in|*.map) echo "/* $id */" ;;
    CMakeLists.txt|*.cmake|*.cmake.in|*.pc.in|*.sh|*.py|.gitignore|Makefile|rules) echo "# $id" ;;
    *.def) echo "; $id" ;;
    *.[1-9]) echo ".\\\" $id" ;;
    *)
      if [[ "$path" == debian/* ]]; then
        echo "# $id"
      elif head -c 2 "$path" | grep -q '^#!'; then
        echo "# $id"
      fi ;;
  esac
}

lacking=0
other=0
while IFS= read -r -d '' path; do
  [ -f "$path" ] && [ ! -L "$path" ] || continue
  comment=$(line_for "$path")
  [ -n "$comment" ] || continue
  shebang=0
  head -n 1 "$path" | grep -q '^#!' && shebang=1
  present=$(sed -n "$((shebang + 1))p" "$path")
  [ "$present" = "$comment" ] && continue
  if [[ "$present" == *SPDX-License-Identifier:* ]]; then
    other=$((other + 1))
    echo "another licence line, left alone: $path: $present" >&2
    continue
  fi
  lacking=$((lacking + 1))
  if [ "$check" = 1 ]; then
    echo "no licence line: $path" >&2
    continue
  fi
  tmp="$path.spdx.$$"
  if [ "$shebang" = 1 ]; then
    { head -n 1 "$path"; printf '%s\n' "$comment"; tail -n +2 "$path"; } > "$tmp"
  else
    { printf '%s\n' "$comment"; cat "$path"; } > "$tmp"
  fi
  chmod --reference="$path" "$tmp"
  mv "$tmp" "$path"
  echo "added: $path"
done < <(git ls-files -z --cached --others --exclude-standard)

status=0
if [ "$check" = 1 ] && [ "$lacking" -gt 0 ]; then
  echo "$lacking files lack the licence line: run scripts/spdx.sh" >&2
  status=1
fi
if [ "$other" -gt 0 ]; then
  echo "$other files begin with another licence line" >&2
  status=1
fi
exit "$status"
