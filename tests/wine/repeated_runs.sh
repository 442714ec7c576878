#!/bin/sh
# Starts a Windows program under Wine many times and fails unless every run
# exits with 0: a fault that shows only now and then, as the process ends,
# is seen here rather than as a rare failure elsewhere.
#   repeated_runs.sh WINE_RUN PREFIX RUNS PARALLEL PROGRAM.exe [ARGUMENTS...]
# Every run is made once; a failed run is reported with its exit status and
# its output, never repeated.
set -u

if [ $# -lt 5 ]; then
    echo "usage: $0 WINE_RUN PREFIX RUNS PARALLEL PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi
wine_run=$1
prefix=$2
runs=$3
parallel=$4
shift 4

skip_code=77
if ! command -v wine >/dev/null 2>&1; then
    echo "wine is not installed"
    exit $skip_code
fi
"$wine_run" --init "$prefix" || exit 1

results=$(mktemp -d) || exit 1
trap 'rm -rf "$results"' EXIT
export wine_run prefix results
seq 1 "$runs" | xargs -P "$parallel" -I RUN sh -c \
    '"$wine_run" "$prefix" "$@" >"$results/RUN.out" 2>&1; echo $? >"$results/RUN.status"' sh "$@"

failed=0
for run in $(seq 1 "$runs"); do
    status=$(cat "$results/$run.status" 2>/dev/null || echo "none")
    if [ "$status" != 0 ]; then
        failed=$((failed + 1))
        echo "run $run of $runs: exit status $status; its output:"
        sed 's/^/    /' "$results/$run.out"
    fi
done
echo "$failed of $runs runs failed: $*"
[ $failed -eq 0 ]
