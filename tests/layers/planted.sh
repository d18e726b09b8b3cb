# Shared by the tests that run a check over a small tree planted here: the
# tree, the count of failures, and the check of a run's exit code and output.
# The sourcing script sets ROOT, the folder files are planted under.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# plant FILE LINE...: writes a file of the given lines under $tree/$ROOT.
plant() {
    local file=$tree/$ROOT$1
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}

# expect_run CODE PATTERNS COMMAND...: runs the command; its exit code must be
# CODE and its output must hold every line of PATTERNS.
expect_run() {
    local code=$1 patterns=$2 out rc pattern
    shift 2
    out=$("$@" 2>&1)
    rc=$?
    if [ "$rc" != "$code" ]; then
        echo "FAIL: exit code $rc, expected $code; output:"; echo "$out"
        failures=$((failures + 1))
    fi
    while IFS= read -r pattern; do
        [ -n "$pattern" ] || continue
        if ! grep -qF -- "$pattern" <<<"$out"; then
            echo "FAIL: output lacks '$pattern'; output:"; echo "$out"
            failures=$((failures + 1))
        fi
    done <<<"$patterns"
}
