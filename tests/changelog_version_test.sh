#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# debian/changelog's newest entry carries the project's version (CMake's
# project()), so the packages are named after the code they hold.
#
#   tests/changelog_version_test.sh SOURCE_DIR VERSION
set -euo pipefail
changelog="$1/debian/changelog"
[ -f "$changelog" ] || { echo "missing $changelog" >&2; exit 1; }
# "pellux (0.2.0) unstable; urgency=medium" (a native package); a Debian
# revision or an epoch, should one appear, is not part of the version.
newest=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$changelog")
upstream=${newest%-*}
upstream=${upstream#*:}
if [ "$upstream" != "$2" ]; then
  echo "debian/changelog is at $newest, the project at $2: add a changelog entry (dch -v $2)" >&2
  exit 1
fi
echo "debian/changelog: $newest"
