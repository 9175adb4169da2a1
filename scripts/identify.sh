#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Identifies files with the command-line tool of the default preset's tree
# (build/), brought up to date first: the first run configures and builds
# it, later runs rebuild only what changed since (a second or so when
# nothing did). With no argument it identifies the samples the project
# ships.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  "$root/scripts/deps.sh" >&2
  echo "identify.sh: configuring and building the tool in build/ (the first time takes a minute)" >&2
  (cd "$root" && cmake --preset default >/dev/null)
fi
# Quiet when it succeeds; the compiler's messages when it does not.
if ! log=$(cmake --build "$root/build" --target pellux_cli 2>&1); then
  printf '%s\n' "$log" >&2
  echo "identify.sh: the tool does not build" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  set -- "$root"/samples/*
fi
exec "$root/build/pellux" "$@"
