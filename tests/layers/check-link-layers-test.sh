#!/usr/bin/env bash
# The link check over small objects compiled here: it must pass objects whose
# uses run downward and name an upward use with its file, line and symbol,
# whether the files were compiled one by one or in batches of one layer.
set -uo pipefail

check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-link-layers.py
ROOT=src/
source "$(dirname "$0")/planted.sh"
cxx=${CXX:-c++}

# build: compiles every planted .cpp on its own into objects/.
build() {
    rm -rf "$tree/objects"
    local f
    for f in $(cd "$tree" && find src -name '*.cpp' | sort); do
        mkdir -p "$tree/objects/$(dirname "$f")"
        "$cxx" -c -g1 -I"$tree/src" "$tree/$f" -o "$tree/objects/$f.o" || failures=$((failures + 1))
    done
}

# expect CODE PATTERN...: runs the check; its exit code must be CODE and its
# output must hold every pattern.
expect() {
    local code=$1
    shift
    expect_run "$code" "$(printf '%s\n' "$@")" python3 "$check" "$tree/objects"
}

# The editor uses the foundation: downward, passes.
plant foundation/Low.h '#pragma once' 'int LowThing();' 'int HighThing();'
plant foundation/Low.cpp '#include "foundation/Low.h"' 'int LowThing() { return 1; }'
plant edit/High.cpp '#include "foundation/Low.h"' 'int HighThing() { return LowThing() + 1; }'
build
expect 0

# A low file calling a function declared low and defined high: named with its
# file, line and both folders.
plant foundation/Uses.cpp '#include "foundation/Low.h"' 'int Uses()' '{' '    return HighThing();' '}'
build
expect 1 'src/foundation/Uses.cpp:4: foundation uses HighThing(), defined only in edit (src/edit/High.cpp)' '1 upward use'

# The same files compiled in batches of one layer each, as the test build
# batches them: the line tables place the use in its own file of the batch.
rm -rf "$tree/objects"
mkdir -p "$tree/objects/Unity"
printf '#include "%s"\n' "$tree/src/foundation/Low.cpp" "$tree/src/foundation/Uses.cpp" \
    >"$tree/objects/Unity/unity_layer1_0_cxx.cxx"
printf '#include "%s"\n' "$tree/src/edit/High.cpp" >"$tree/objects/Unity/unity_layer14_0_cxx.cxx"
for batch in layer1_0 layer14_0; do
    "$cxx" -c -g1 -I"$tree/src" "$tree/objects/Unity/unity_${batch}_cxx.cxx" \
        -o "$tree/objects/Unity/unity_${batch}_cxx.cxx.o" || failures=$((failures + 1))
done
expect 1 'src/foundation/Uses.cpp:4: foundation uses HighThing(), defined only in edit (src/edit/High.cpp)'

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "link layer check: all cases pass"
