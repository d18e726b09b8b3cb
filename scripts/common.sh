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
    cmake --build "$dir" -j "$(nproc)"
}
