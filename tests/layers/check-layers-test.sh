#!/usr/bin/env bash
# The layer check over small trees made here: it must pass a tree whose
# includes run downward and name every upward include with its file and line.
set -uo pipefail

check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
ROOT=src/
source "$(dirname "$0")/planted.sh"

# expect CODE PATTERN...: runs the check; its exit code must be CODE and its
# output must hold every pattern.
expect() {
    local code=$1
    shift
    expect_run "$code" "$(printf '%s\n' "$@")" "$check" "$tree/src"
}

# Downward, same-folder and system includes pass; a back end sub-folder may
# include the components, which sit below it.
plant mesh/Mesh.h '#pragma once' '#include "foundation/Math3D.h"'
plant mesh/Mesh.cpp '#include "mesh/Mesh.h"' '#include <vector>'
plant model/Object.cpp '#include "mesh/Mesh.h"' '#include "draw/Draw3D.h"'
plant draw/gl/Drawer.cpp '#include "model/Material.h"'
plant edit/Tool.cpp '#include "app/Frame.h"' '#include "dialogs/Box.h"'
expect 0

# An upward include is named with its file, line and both folders.
plant mesh/Knife.cpp '#include "mesh/Mesh.h"' '  #  include "edit/base/ViewPane.h"'
expect 1 'src/mesh/Knife.cpp:2: mesh includes edit ("edit/base/ViewPane.h")' '1 upward include'

# The drawing interface at draw's top sits below the components, though its
# back ends sit above them.
plant draw/Draw3D.h '#pragma once' '#include "model/Object.h"'
expect 1 'src/draw/Draw3D.h:2: draw includes model' '2 upward include'
rm "$tree/src/draw/Draw3D.h" "$tree/src/mesh/Knife.cpp"

# Curves sit below the components; the rest of the animation data above.
plant anim/curves/Bezier.cpp '#include "anim/skeleton/Bone.h"'
expect 1 'src/anim/curves/Bezier.cpp:1: anim/curves includes anim ("anim/skeleton/Bone.h")'
rm "$tree/src/anim/curves/Bezier.cpp"

# A folder the table does not know is reported, not skipped.
plant newthing/Thing.cpp '#include "mesh/Mesh.h"'
expect 1 'src/newthing/Thing.cpp: folder not in the layer table'
rm -r "$tree/src/newthing"
expect 0

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "layer check: all cases pass"
