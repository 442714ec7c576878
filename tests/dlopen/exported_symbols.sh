#!/bin/sh
# The module's dynamic symbol table defines RMACreateInstance and nothing else.
# Usage: exported_symbols.sh NM MODULE
set -eu
nm_tool="$1"
module="$2"
symbols=$("$nm_tool" -D --defined-only "$module" | awk 'NF >= 3 { print $3 }' | sort)
if [ "$symbols" != "RMACreateInstance" ]; then
    echo "the module defines these dynamic symbols:" >&2
    echo "$symbols" >&2
    exit 1
fi
