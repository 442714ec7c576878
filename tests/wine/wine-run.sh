#!/bin/sh
# Runs a Windows program under Wine, headless, in the given prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh --init PREFIX     (only prepares the prefix)
# The prefix is made once, under a lock, since tests run in parallel.
# Without Wine the program is not run and the test is reported as skipped:
# exit code 77 and GoogleTest's own skip marker.
set -u

skip_code=77
init_only=0
if [ "${1:-}" = "--init" ]; then
    init_only=1
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [--init] PREFIX [PROGRAM ARGUMENTS...]" >&2
    exit 2
fi
prefix=$1
shift

WINEPREFIX=$prefix
WINEDEBUG=-all
WINEARCH=win32
# No Mono or Gecko install dialogs, no display.
WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=
export WINEPREFIX WINEDEBUG WINEARCH WINEDLLOVERRIDES DISPLAY

if ! command -v wine >/dev/null 2>&1; then
    if [ $init_only -eq 1 ]; then
        exit 0
    fi
    case " $* " in
    *" --gtest_list_tests"*)
        # Nothing can be listed without Wine; one placeholder keeps the
        # program visible, as a skipped test.
        printf 'WineUnavailable.\n  Skipped\n'
        exit 0
        ;;
    esac
    echo "[  SKIPPED ] wine is not installed"
    exit $skip_code
fi

ready=$prefix/.zevr-prefix-ready
if [ ! -e "$ready" ]; then
    mkdir -p "$prefix" || exit 1
    (
        flock 9
        if [ ! -e "$ready" ]; then
            wineboot -i >/dev/null 2>&1 && wineserver -w && touch "$ready"
        fi
    ) 9>"$prefix.lock"
    if [ ! -e "$ready" ]; then
        echo "wine-run.sh: could not initialise the Wine prefix $prefix" >&2
        exit 1
    fi
fi
if [ $init_only -eq 1 ]; then
    exit 0
fi

exec wine "$@"
