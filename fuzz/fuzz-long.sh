#!/bin/sh
# Fuzzing for time rather than for a fixed number of runs, beyond what CI
# does: one target for MINUTES in PROCESSES processes (libFuzzer's fork
# mode), from its corpus and the kept inputs, with a seed of its own. New
# inputs collect in build/fuzz/long-TARGET/new; when the run ends without a
# finding, those that add coverage are merged into fuzz/corpus/TARGET.
# A finding stops the run, with its input in build/fuzz/long-TARGET/.
#
#     cmake --workflow --preset fuzz      # or cmake --build --preset fuzz
#     nice fuzz/fuzz-long.sh host 20 2
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 file|host MINUTES [PROCESSES]" >&2
    exit 2
fi
target=$1
minutes=$2
processes=${3:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=$root/build/fuzz/bin/${target}_fuzzer
corpus=$root/fuzz/corpus/$target
kept=$root/fuzz/regressions/$target
work=$root/build/fuzz/long-$target
if [ ! -x "$fuzzer" ]; then
    echo "$0: $fuzzer is not built: run cmake --workflow --preset fuzz first" >&2
    exit 1
fi
mkdir -p "$work/new"
[ -d "$kept" ] || kept=
# shellcheck disable=SC2086 # no kept inputs: no folder
"$fuzzer" -fork="$processes" -max_total_time=$((minutes * 60)) -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="$root/fuzz/zevr.dict" -artifact_prefix="$work/" \
    "$work/new" "$corpus" $kept
# Only what reaches code the corpus does not reach yet goes into it.
"$fuzzer" -merge=1 -timeout=60 -rss_limit_mb=2048 "$corpus" "$work/new"
