#!/bin/sh
# The module's folders depend one way only: decoders/ on nothing of the
# component; reader/ on decoders/; packets/ on reader/ and decoders/; plugin/
# on all of them. The component class in plugin/ composes the reader and
# packet delivery, which never include plugin/ nor name the class: the
# reader reaches the component through an interface of its own.
# Prints every include that breaks this and fails if there is one.
cd "$1" || exit 2
broken=$( (grep -Hn '#include "\(plugin\|reader\|packets\)/' decoders/*
           grep -Hn '#include "\(plugin\|packets\)/' reader/*
           grep -Hn '#include "plugin/' packets/*
           grep -Hnw 'RecordingFileFormat' reader/* packets/*) 2>/dev/null)
if [ -n "$broken" ]; then
    echo "includes against the folders' order:"
    echo "$broken"
    exit 1
fi
# plugin/ is where the subsystems meet: its class holds each of them.
for part in reader/recording_reader.h packets/frame_packets.h; do
    grep -q "#include \"$part\"" plugin/recording_file_format.h ||
        { echo "plugin/recording_file_format.h does not compose $part"; exit 1; }
done
# The check must have seen the folders it speaks of.
for dir in decoders plugin reader packets; do
    ls "$dir" | grep -q '\.\(h\|cpp\)$' || { echo "no sources in $dir/"; exit 2; }
done
