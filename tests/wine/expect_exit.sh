#!/bin/sh
# Runs a command and passes only when it ends with the given exit status and
# its output (stdout and stderr) holds a line that matches the given
# extended regular expression (line ends of Windows programs, CR LF, count
# as plain line ends):
#   expect_exit.sh STATUS REGEX COMMAND [ARGUMENTS...]
# Exit status 77 of the command (wine-run.sh without Wine) is passed on, so
# that the test is reported as skipped.
set -u

if [ $# -lt 3 ]; then
    echo "usage: $0 STATUS REGEX COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
expected=$1
pattern=$2
shift 2

output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -eq 77 ] && [ "$expected" != 77 ]; then
    exit 77
fi
if [ $status -ne "$expected" ]; then
    echo "expect_exit.sh: exit status $status, expected $expected"
    exit 1
fi
if ! printf '%s\n' "$output" | tr -d '\r' | grep -Eq -- "$pattern"; then
    echo "expect_exit.sh: no line of the output matches: $pattern"
    exit 1
fi
