#!/bin/sh
# Builds the project and runs every test.
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset default

# Then the Windows build, its tests run under Wine; they compare zevr-play.exe
# with the Linux zevr-play just built in build/default. Without the cross
# compiler there is no Windows build; without Wine its tests report skipped.
if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
    if ! command -v wine >/dev/null 2>&1; then
        echo "test-all.sh: wine is not installed; the Windows tests will be skipped"
    fi
    cmake --workflow --preset windows
else
    echo "test-all.sh: i686-w64-mingw32-g++-posix is not installed; the Windows build is skipped"
fi
