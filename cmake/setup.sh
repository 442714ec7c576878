#!/bin/sh
# Installs the Debian packages that the build and the tests need, when any
# is missing: apt-get update, then one apt-get install (through sudo when not
# root). Wine's 32-bit half needs the i386 architecture, which is added
# first. When everything is present it only asks dpkg, and is quick.
set -eu

packages="cmake g++ libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev ffmpeg
python3 clang libclang-rt-14-dev hyperfine python3-pefile g++-mingw-w64-i686 wine wine32
help2man
man-db
lintian
nsis
dpkg-dev
file
gstreamer1.0-tools
gstreamer1.0-plugins-base
gstreamer1.0-plugins-good
python3-gi
gir1.2-gstreamer-1.0
libgstrtspserver-1.0-dev
libjpeg-dev
mencoder
mjpegtools
time
valgrind
libavcodec-dev
libavformat-dev
libavutil-dev
libswscale-dev
libsdl2-dev
pkg-config
xvfb
xdotool
jwm"

missing=
for package in $packages; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        missing="$missing $package"
    fi
done
if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=
else
    as_root=sudo
fi

echo "setup.sh: installing$missing"
case " $missing " in
*" wine32 "*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $as_root dpkg --add-architecture i386
    fi
    ;;
esac
$as_root apt-get update
# shellcheck disable=SC2086 # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
