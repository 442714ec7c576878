#!/bin/sh
# Builds the project and runs every test.
set -eu
cd "$(dirname "$0")/.."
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
# with the Linux zevr-play just built in build/default. Without the cross
# compiler there is no Windows build. Without Wine only the DLL is built and
# its image checked, since parts of the build itself run under Wine.
if ! command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
    echo "test-all.sh: i686-w64-mingw32-g++-posix is not installed; the Windows build is skipped"
elif ! command -v wine >/dev/null 2>&1; then
    echo "test-all.sh: wine is not installed; only zevrff.dll is built and checked, the tests under Wine are skipped"
    cmake --preset windows
    cmake --build --preset windows --target zevrff
    ctest --test-dir build/windows -L windows-dll --output-on-failure
else
    cmake --workflow --preset windows
fi
