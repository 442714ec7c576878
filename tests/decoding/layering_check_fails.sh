#!/bin/sh
# check_layering.sh refuses each include against the folders' order: a
# copy of the module's folders gets one such include at a time, and the
# check must fail on it and pass on the copy without it.
source_dir=$1
check=$(dirname "$0")/check_layering.sh
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp -R "$source_dir/decoders" "$source_dir/plugin" "$source_dir/reader" "$source_dir/packets" "$work/" || exit 2
/bin/sh "$check" "$work" >/dev/null || { echo "the check fails on the module as it is"; exit 1; }
for case in 'reader/file_calls.cpp plugin/recording_file_format.h' \
            'reader/recording_reader.h plugin/reference_count.h' \
            'reader/stream_header.cpp packets/held_frame.h' \
            'packets/frame_packets.cpp plugin/recording_file_format.h' \
            'packets/held_frame.h plugin/reference_count.h' \
            'decoders/layout.h reader/reader_state.h'; do
    set -- $case
    cp "$work/$1" "$work/$1.kept"
    echo "#include \"$2\"" >> "$work/$1"
    if /bin/sh "$check" "$work" >/dev/null; then
        echo "the check let $1 include $2"
        exit 1
    fi
    mv "$work/$1.kept" "$work/$1"
done
echo 'class RecordingFileFormat;' >> "$work/packets/frame_packets.h"
if /bin/sh "$check" "$work" >/dev/null; then
    echo "the check let packets/ name the component class"
    exit 1
fi
