#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the Debian packages (libpellux0, libpellux-dev, pellux) from a copy
# of the tree, so the tree itself stays clean; fails on any lintian error;
# installs them with apt, checks the installed tool over samples/ (and an
# answer only the sibling gives, from its installed place), builds a
# consumer program against the installed development package with
# pkg-config and with find_package(pellux), and removes the packages again.
# Needs root (apt); the packages it needs are installed by scripts/deps.sh.
#
#   scripts/debian_packages.sh [OUT_DIR]    packages and logs (default build-deb)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-deb}" && cd "${1:-$root/build-deb}" && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/debian_packages.sh installs packages: run it as root" >&2
  exit 1
fi
"$root/scripts/deps.sh"
jobs="${PELLUX_JOBS:-$(nproc)}"

packages=(libpellux0 libpellux-dev pellux)
installed=0
remove_packages() {
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null || true
  fi
}
trap remove_packages EXIT

# A copy of the tracked and new (not ignored) files, without build trees.
rm -rf "$out/work"
copy="$out/work/pellux"
mkdir -p "$copy"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

echo "== dpkg-buildpackage"
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b) \
  > "$out/build.log" 2>&1 || { tail -50 "$out/build.log" >&2; echo "see $out/build.log" >&2; exit 1; }
changes=$(ls "$out"/work/pellux_*.changes)
debs=()
for p in "${packages[@]}"; do debs+=("$(ls "$out"/work/"${p}"_*.deb)"); done

echo "== lintian"
# Every tag is shown; an error fails the run.
lintian --fail-on error "$changes" | tee "$out/lintian.log"

echo "== install"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" > "$out/install.log" 2>&1 ||
  { cat "$out/install.log" >&2; exit 1; }
tool=/usr/bin/pellux
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private="/usr/lib/$multiarch/pellux"
[ -f "$private/TARVI.DLL" ] || { echo "the sibling is not installed in $private" >&2; exit 1; }
"$tool" --version

echo "== the installed tool over samples/"
failed=0
while IFS=$'\t' read -r file code version _; do
  case "$file" in '#'*|'') continue ;; esac
  result=$("$tool" "$root/samples/$file")
  case "$result" in
    *"(code $code, version $version)") ;;
    *) echo "samples/$file: expected code $code, version $version; got: $result" >&2; failed=1 ;;
  esac
done < "$root/tests/samples_expected.tsv"
# Only the sibling recognises this icon: the installed library finds it in
# the directory of its real file.
icon="$root/tests/fixtures/icon_48x48.ico"
icon_answer="Windows icon (code 517, version 0)"
[ "$("$tool" -b "$icon")" = "$icon_answer" ] || { echo "the installed sibling did not answer for $icon" >&2; failed=1; }
[ "$failed" = 0 ] || exit 1

echo "== consumers of the installed development package"
consumer="$root/tests/install_test/consumer"
# The consumer prints the catalogue's format entry (this pair has none), then
# the answer table's description with its basis.
expected="$icon: unnamed format 517 (code 517, version 0)
$icon: Windows icon, image/vnd.microsoft.icon, x-fmt/418, sibling"
cc "$consumer/consumer.c" $(pkg-config --cflags --libs pellux) -o "$out/work/pkg-config-consumer"
[ "$("$out/work/pkg-config-consumer" "$icon")" = "$expected" ] || { echo "pkg-config consumer failed" >&2; exit 1; }
cmake -S "$consumer" -B "$out/work/cmake-consumer" >/dev/null
cmake --build "$out/work/cmake-consumer" >/dev/null
[ "$("$out/work/cmake-consumer/consumer" "$icon")" = "$expected" ] || { echo "find_package consumer failed" >&2; exit 1; }
# With /bin first on the PATH, CMake looks below / first and, where /lib
# links to /usr/lib, finds the package as /lib/<multiarch>/cmake/pellux.
PATH=/bin:/usr/bin cmake -S "$consumer" -B "$out/work/cmake-consumer-bin" >/dev/null
PATH=/bin:/usr/bin cmake --build "$out/work/cmake-consumer-bin" >/dev/null
[ "$("$out/work/cmake-consumer-bin/consumer" "$icon")" = "$expected" ] ||
  { echo "find_package consumer with /bin first on the PATH failed" >&2; exit 1; }

echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null
installed=0
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    echo "$p is still installed" >&2
    exit 1
  fi
done
[ ! -e "$tool" ] && [ ! -e "$private" ] || { echo "files left behind after removal" >&2; exit 1; }
echo "Debian packages built, lintian clean of errors, installed, used and removed: ${debs[*]##*/}"
