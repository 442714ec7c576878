#!/bin/sh
# The module's folders depend one way only. decoders/ depends on nothing of
# the component. The subsystems' own state and texts (the headers of
# reader/ and packets/) stand on decoders/ alone and never on plugin/: the
# class in plugin/ composes them. reader/ depends on nothing of packets/.
# The member definitions of the class (the .cpp files of reader/ and
# packets/) include the class, and so plugin/, and nothing else of it.
# Prints every include that breaks this and fails if there is one.
cd "$1" || exit 2
broken=$( (grep -Hn '#include "\(plugin\|reader\|packets\)/' decoders/*
           grep -Hn '#include "plugin/' reader/*.h packets/*.h
           grep -Hn '#include "plugin/' reader/*.cpp packets/*.cpp | grep -v '"plugin/recording_file_format.h"'
           grep -Hn '#include "packets/' reader/*) 2>/dev/null)
if [ -n "$broken" ]; then
    echo "includes against the folders' order:"
    echo "$broken"
    exit 1
fi
# plugin/ is where the subsystems meet: its class holds the state of each.
for state in reader/held_index.h reader/file_call_book.h reader/reader_state.h packets/held_frame.h; do
    grep -q "#include \"$state\"" plugin/recording_file_format.h ||
        { echo "plugin/recording_file_format.h does not compose $state"; exit 1; }
done
# The check must have seen the folders it speaks of.
for dir in decoders plugin reader packets; do
    ls "$dir" | grep -q '\.\(h\|cpp\)$' || { echo "no sources in $dir/"; exit 2; }
done
