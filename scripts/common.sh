# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Sourced, not run.

kx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

kx_missing_packages() {
    local pkg missing=()
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -n "$pkg" ] || continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$kx_root/scripts/packages.txt"
    echo "${missing[@]}"
}

kx_install_packages() {
    local missing
    missing=$(kx_missing_packages)
    [ -n "$missing" ] || return 0
    echo "Installing: $missing"
    local sudo=""
    if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq --no-install-recommends $missing
}

# kx_build DIR BUILD_TYPE [extra cmake args...]
kx_build() {
    local dir=$1 type=$2
    shift 2
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$kx_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@"
    fi
    # A machine shared with other builds may ask for fewer jobs.
    cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# kx_start_xvfb: starts Xvfb on a free display (it picks the number itself and
# tells it through a file descriptor), exports DISPLAY, and stops the server
# when the calling script exits. Waits at most 20 seconds; fails loudly.
kx_start_xvfb() {
    local fdfile log i
    fdfile=$(mktemp)
    log=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >"$log" 2>&1 </dev/null &
    kx_xvfb_pid=$!
    trap 'kx_stop_xvfb' EXIT
    trap 'kx_stop_xvfb; exit 130' INT TERM
    for i in $(seq 1 200); do
        if [ -s "$fdfile" ]; then break; fi
        if ! kill -0 "$kx_xvfb_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "Xvfb did not start:" >&2
        cat "$log" >&2
        rm -f "$fdfile" "$log"
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
    rm -f "$fdfile" "$log"
    echo "Xvfb on $DISPLAY"
}

kx_stop_xvfb() {
    if [ -n "${kx_xvfb_pid:-}" ]; then
        kill "$kx_xvfb_pid" 2>/dev/null || true
        wait "$kx_xvfb_pid" 2>/dev/null || true
        kx_xvfb_pid=
    fi
}
