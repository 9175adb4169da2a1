#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer
# and UBSan, poisoned header tail) and runs each for a bounded time from the
# seeds; fails on any finding (a crash, a sanitizer report, a failed check,
# a leak, a timeout, running out of memory).
#
#   scripts/fuzz.sh SECONDS [JOBS [TARGET...]]
#
# SECONDS per target, for each of JOBS parallel fuzzing processes (default
# 1); TARGETs among block, file, file-tarvi, tarvi_probe, load_string
# (default all). CI
# runs `scripts/fuzz.sh 60`; a long run, say `scripts/fuzz.sh 3600 6 file`.
# Seeds are made once into build-fuzz/seeds (scripts/make_fuzz_seeds.sh);
# what the fuzzer finds new is kept in build-fuzz/corpus/TARGET and grows
# from run to run; findings land in build-fuzz/findings/TARGET. The file
# target runs a second time beside the real sibling library when the build
# has one (tarvi/). The last lines give each target's executions, coverage
# and findings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-}"
jobs="${2:-1}"
shift 2 2>/dev/null || shift $#
wanted=" ${*:-block file file-tarvi tarvi_probe load_string} "
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then
  awk 'NR > 1 && !/^#/ { exit } NR > 1 && !/SPDX-License-Identifier/' "$0" >&2
  exit 2
fi

probe='extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }'
if ! echo "$probe" | clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null 2>/dev/null; then
  echo "clang++ cannot link libFuzzer targets: install clang and libclang-rt-14-dev" >&2
  exit 2
fi
echo "fuzz: building the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer and UBSan)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
build="$root/build-fuzz"
# (Seeds made before the newest target was added are made again.)
if [ ! -d "$build/seeds/tarvi_probe" ]; then
  echo "fuzz: making the seed corpora in build-fuzz/seeds"
  scripts/make_fuzz_seeds.sh "$build/seeds"
fi

# target name, executable, seeds, largest input
targets=(
  "block fuzz/fuzz_block block 70000"
  "file fuzz/file/fuzz_file file 131072"
  "load_string fuzz/fuzz_load_string load_string 16"
)
[ -x "$build/fuzz/tarvi/fuzz_file" ] && targets+=("file-tarvi fuzz/tarvi/fuzz_file file 131072")
[ -x "$build/fuzz/fuzz_tarvi_probe" ] && targets+=("tarvi_probe fuzz/fuzz_tarvi_probe tarvi_probe 131073")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
summary=()
for t in "${targets[@]}"; do
  read -r name exe seeds maxlen <<<"$t"
  [[ "$wanted" == *" $name "* ]] || continue
  corpus="$build/corpus/$name" findings="$build/findings/$name" logs="$build/logs/$name"
  mkdir -p "$corpus" "$findings"
  rm -rf "$logs" && mkdir -p "$logs"
  echo "== $name: $seconds s x $jobs"
  status=0
  (cd "$logs" && "$build/$exe" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2560 -max_len="$maxlen" -dict="$root/fuzz/pellux.dict" -print_final_stats=1 \
     -artifact_prefix="$findings/" "$corpus" "$build/seeds/$seeds" >/dev/null 2>&1) || status=$?
  runs=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  cov=$(cat "$logs"/fuzz-*.log | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) .*/\1 \2/p' | sort -n | tail -n 1)
  found=$(find "$findings" -type f | wc -l)
  summary+=("$(printf '%-12s %12s executions  cov %s (edges, features)  corpus %s  findings %s' \
    "$name" "$runs" "${cov:-? ?}" "$(ls "$corpus" | wc -l)" "$found")")
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    grep -h -A 30 -E "ERROR|check failed|runtime error" "$logs"/fuzz-*.log | head -n 60 >&2 || true
  fi
done

printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found something: see build-fuzz/findings and build-fuzz/logs" >&2
  exit 1
fi
