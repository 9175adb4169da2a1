#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Identifies files with the command-line tool, building it first if needed.
# With no argument it identifies the samples the project ships.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$root/build/pellux" ]; then
  "$root/scripts/deps.sh" >&2
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$root/build" --target pellux_cli >&2
fi
if [ $# -eq 0 ]; then
  set -- "$root"/samples/*
fi
exec "$root/build/pellux" "$@"
