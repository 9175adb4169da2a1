#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Installs the Debian packages the build and the tests need, when they are
# missing and we may install (root). Prints what is missing otherwise.
#   scripts/deps.sh            the Linux build, its tests and the Debian packages
#   scripts/deps.sh windows    also the 32-bit Windows cross-build and Wine
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libmagic-dev pkg-config
          binutils git build-essential debhelper devscripts lintian)
# The Python package's tests (scripts/python_test.sh): an offline install
# into a virtual environment, pytest, and Dask's distributed for surveys.
packages+=(python3 python3-venv python3-pip python3-setuptools python3-wheel python3-pytest python3-distributed
           python3-pandas)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine needs the i386 architecture.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
