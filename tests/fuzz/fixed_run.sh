#!/bin/sh
# One bounded libFuzzer run that gives the same result on every machine: a
# fixed seed and a fixed number of runs, no time limit, and the new inputs it
# keeps go into a folder emptied first, so that nothing from an earlier run
# changes what this one starts from.
#
#     fixed_run.sh FUZZER NEW-INPUTS-FOLDER LIBFUZZER-OPTIONS... CORPUS...
set -eu
fuzzer=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
# The first folder named is the one libFuzzer adds new inputs to.
exec "$fuzzer" "$work" "$@"
