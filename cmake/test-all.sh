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

cmake --workflow --preset default

# The plain Release build (-O3) as a packager makes it, where GCC warns about
# more than at the presets' lower optimisation.
cmake --workflow --preset release

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the concurrency tests under ThreadSanitizer, then each libFuzzer target for
# a bounded time from its corpus (the fuzz build replays the kept inputs too).
cmake --workflow --preset asan
cmake --workflow --preset tsan
cmake --workflow --preset fuzz

# Then the Windows build, its tests run under Wine; they compare zevr-play.exe
# with the Linux zevr-play just built in build/default.
if [ "$windows" = run ]; then
    cmake --workflow --preset windows
else
    echo "test-all.sh: ZEVR_SKIP_WINDOWS=1: the Windows build and its tests under Wine are left out"
fi
