#!/bin/sh
# Builds the project and runs every test.
set -eu
cd "$(dirname "$0")/.."

# The Windows build and its tests under Wine are part of every run: setup.sh
# installs the cross compiler and Wine, so a missing one means a machine that
# is not set up, and the run stops here rather than pass without them.
# ZEVR_SKIP_WINDOWS=1 leaves the Windows build out on purpose.
if [ "${ZEVR_SKIP_WINDOWS:-}" = 1 ]; then
    windows=skip
else
    windows=run
    for tool in i686-w64-mingw32-g++-posix wine; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "test-all.sh: $tool is not installed: run cmake/setup.sh, or set ZEVR_SKIP_WINDOWS=1 to leave out the Windows build" >&2
            exit 1
        fi
    done
fi

# Every test, in the plain Release build (-O3) as a packager makes it, with
# warnings fatal. The default preset's tree (RelWithDebInfo, -O2 -g) is not
# built here: it compiles the same code for the same tests, and GCC at -O3
# reports every warning it gives at -O2 (docs/development.md, "CI and its
# time"); it stays for developers, who debug in it.
cmake --workflow --preset release

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, then the fuzz build: the kept
# inputs and corpora replayed, and each libFuzzer target for a fixed number of
# runs from a fixed seed, so that every machine gets the same answer.
cmake --workflow --preset asan
cmake --workflow --preset tsan
cmake --workflow --preset fuzz

# Then the Windows build, its tests run under Wine; they compare zevr-play.exe
# and zevr-mux.exe with the Linux programs just built in build/release.
if [ "$windows" = run ]; then
    cmake --workflow --preset windows
else
    echo "test-all.sh: ZEVR_SKIP_WINDOWS=1: the Windows build and its tests under Wine are left out"
fi
