#!/bin/sh
# The module's folders depend one way only: decoders/ on nothing of the
# component, plugin/ (the class) on decoders/, reader/ and packets/ (its
# member definitions) on both, and reader/ on nothing of packets/.
# Prints every include that breaks this and fails if there is one.
cd "$1" || exit 2
broken=$( (grep -Hn '#include "\(plugin\|reader\|packets\)/' decoders/*
           grep -Hn '#include "\(reader\|packets\)/' plugin/*
           grep -Hn '#include "packets/' reader/*) 2>/dev/null)
if [ -n "$broken" ]; then
    echo "includes against the folders' order:"
    echo "$broken"
    exit 1
fi
# The check must have seen the folders it speaks of.
for dir in decoders plugin reader packets; do
    ls "$dir" | grep -q '\.\(h\|cpp\)$' || { echo "no sources in $dir/"; exit 2; }
done
