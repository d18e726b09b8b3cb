#!/usr/bin/env bash
# Fuzzes one reader for a number of seconds under AddressSanitizer and
# UndefinedBehaviorSanitizer:  fuzz/run.sh TARGET SECONDS [JOBS]
# Targets: projectfile gpscan bmp gif png jpeg settings wav. Crashing inputs land in
# build/fuzz/artifacts/TARGET/; copy each into tests/data/fuzz/TARGET/ once
# its cause is fixed, where the replay test reads it on every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target}
seconds=${2:?seconds}
jobs=${3:-1}

source scripts/common.sh
kx_install_packages
need=()
command -v clang++-14 >/dev/null || need+=(clang-14)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" != 0 ] && sudo=sudo
    $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DKX_FUZZ=ON -DKX_TESTS=OFF >/dev/null
cmake --build build/fuzz --target "fuzz_$target"

corpus=build/fuzz/corpus/$target
artifacts=build/fuzz/artifacts/$target
mkdir -p "$corpus" "$artifacts"
seeds=()
for dir in fuzz/seeds/$target tests/data/fuzz/$target; do
    [ -d "$dir" ] && seeds+=("$dir")
done
export KESTRIX_HEADLESS=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
parallel=()
# More than one job: libFuzzer's job logs go to fuzz-N.log in the current folder.
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
# Limits per input. Project files need room to grow: nesting thousands deep
# and lists past their first 1,024 records take a few hundred KB (the seeds
# are up to about 240 KB). A read of that size takes well under a second, so
# one that takes 10 seconds is a stall worth keeping; memory past 2 GB is a
# fault too (-malloc_limit_mb follows -rss_limit_mb).
limits=(-timeout=30 -rss_limit_mb=2048)
# Pictures are read with the program's own size limit; no honest picture of a
# fuzzing input's size needs a single block of 128 MB, so a larger one is a
# header declaring what its data cannot hold.
case $target in
    projectfile) limits=(-timeout=10 -rss_limit_mb=2048 -max_len=$((320 * 1024))) ;;
    bmp | gif | png | jpeg) limits=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=128) ;;
    # A WAV header is read from its first kilobyte and its samples at most
    # 1 MB at a time, never more than the file holds: no input needs a block
    # of more (the limit leaves room for the program's own start).
    wav) limits=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=16) ;;
esac
"build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${limits[@]}" \
    "${parallel[@]}" -print_final_stats=1 -close_fd_mask=1 \
    -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}"
