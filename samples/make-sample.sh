#!/bin/sh
# Regenerates sample.zevr: four seconds of ffmpeg's test picture, 320x240 at
# 15 frames per second, MPEG-4 part 2 with a key frame every 15 frames.
#
#   samples/make-sample.sh [PATH/TO/zevr-mux]
#
# The default zevr-mux is the one of build/default.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
mux=${1:-$here/../build/default/bin/zevr-mux}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -bitexact keeps encoder and muxer version strings out, so the bytes repeat.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=15 -t 4 \
    -c:v mpeg4 -g 15 -flags +bitexact -fflags +bitexact -f avi "$work/sample.avi"
"$mux" -y "$work/sample.avi" "$here/sample.zevr"
