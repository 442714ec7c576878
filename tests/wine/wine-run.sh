#!/bin/sh
# Runs a Windows program under Wine, headless, in the given prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh --init PREFIX     (only prepares the prefix)
#   wine-run.sh --serve PREFIX KEEPER.exe   (keeps its server up)
#   wine-run.sh --stop PREFIX     (ends its server and every program in it)
# The prefix is made once, under a lock, since tests run in parallel.
#
# Debian's wineserver quits the moment its last program ends, and a program
# that connects just then has its connection reset ("wine client error:0:
# recvmsg: Connection reset by peer"): with programs started one after
# another and side by side, one now and then failed so. A test run therefore
# keeps the server up from its first test to its last (--serve, --stop) with
# a program that only waits, started with Wine's own programs and without
# our standard streams, so that none of them holds a test's output open.
# Without Wine the program is not run and the test is reported as skipped:
# exit code 77 and GoogleTest's own skip marker.
set -u

skip_code=77
init_only=0
mode=run
case "${1:-}" in
--init | --serve | --stop)
    mode=${1#--}
    init_only=1
    shift
    ;;
esac
if [ $# -lt 1 ]; then
    echo "usage: $0 [--init | --serve KEEPER.exe | --stop] PREFIX [PROGRAM ARGUMENTS...]" >&2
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
case $mode in
serve)
    setsid wine "$1" </dev/null >/dev/null 2>&1 &
    # Returns once the server and Wine's own programs are up.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1
    exit $?
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
esac
if [ $init_only -eq 1 ]; then
    exit 0
fi

exec wine "$@"
