#!/usr/bin/env bash
# Checks that the folders of src/ include one another one way only: a file may
# include its own folder and any folder below it, never one above. The order,
# lowest first, is in scripts/layers.txt; docs/architecture.md explains it.
#
#   scripts/check-layers.sh [SRC_DIR]
#
# Prints each upward include as "file:line: folder includes higher-folder/..."
# and exits 1 when there is one; exits 0 when the layers hold.
set -euo pipefail

src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}

# Folder (or sub-folder) and its layer, from the table both layer checks read.
layers=$(grep -v '^#' "$(dirname "$0")/layers.txt")

# Allowed upward includes, each with why: "including-file included-path".
exceptions='
'

awk -v layers="$layers" -v exceptions="$exceptions" -v src="$src" '
function folder_of(path,    best, f) {
    best = ""
    for (f in rank)
        if ((index(path, f "/") == 1) && length(f) > length(best)) best = f
    return best
}
BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; i++) {
        if (split(lines[i], w, " ") == 2) rank[w[1]] = w[2] + 0
    }
    n = split(exceptions, lines, "\n")
    for (i = 1; i <= n; i++) {
        line = lines[i]; sub(/#.*/, "", line)
        if (split(line, w, " ") == 2) allowed[w[1] " " w[2]] = 1
    }
    bad = 0
}
FNR == 1 {
    rel = FILENAME; sub("^" src "/", "", rel)
    own = folder_of(rel)
    if (own == "") { printf "%s: folder not in the layer table\n", "src/" rel; bad++ }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    if (own == "") next
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    target = folder_of(inc)
    if (target == "" || target == own) next
    if (rank[target] > rank[own] && !(("src/" rel " " inc) in allowed)) {
        printf "src/%s:%d: %s includes %s (\"%s\"), a layer above it\n", rel, FNR, own, target, inc
        bad++
    }
}
END {
    if (bad) { printf "%d upward include(s); the layers are in scripts/check-layers.sh and docs/architecture.md\n", bad; exit 1 }
}
' $(find "$src" -name '*.h' -o -name '*.cpp' | sort)
