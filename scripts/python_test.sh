#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Python package's tests: installs a copy of python/ (made in a temporary
# directory, so pip writes nothing into the tree) offline into a fresh
# virtual environment beside Debian's own packages (setuptools, pytest,
# Dask's distributed, pandas), then runs its tests and its docstring examples
# against the library and the tool of BUILD_DIR.
#
#   scripts/python_test.sh [BUILD_DIR]       (default build, the default preset's)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -eq 0 ] && [ ! -f "$root/build/build.ninja" ]; then
  (cd "$root" && cmake --preset default >/dev/null)
fi
build="$(cd "${1:-$root/build}" && pwd)"
# Debian's interpreter, whose packages the environment sees.
python="${PYTHON:-/usr/bin/python3}"
cmake --build "$build" --target pellux pellux_cli tarvi >/dev/null

source_copy="$(mktemp -d)"
trap 'rm -rf "$source_copy"' EXIT
cp -R "$root/python" "$source_copy/python"
venv="$build/python-venv"
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --quiet --no-index --no-build-isolation --no-cache-dir "$source_copy/python"

export PELLUX_LIBRARY="$build/libpellux.so.0" PELLUX_BUILD_DIR="$build"
# From the repository's root: the installed package is imported, not python/.
cd "$root"
"$venv/bin/python" -c 'import pellux, sys; assert "python-venv" in pellux.__file__, pellux.__file__'
"$venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests" --doctest-modules --pyargs pellux
