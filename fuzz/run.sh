#!/usr/bin/env bash
# Fuzzes one reader for a number of seconds under AddressSanitizer and
# UndefinedBehaviorSanitizer:  fuzz/run.sh TARGET SECONDS [JOBS]
# Targets: projectfile gpscan bmp gif png jpeg settings wav 3ds obj stl lwo script scriptrun.
# Crashing inputs land in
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
# The two script targets share their seeds and dictionary.
family=$target
[ "$target" = scriptrun ] && family=script
seeds=()
# The STL target also starts from OpenSCAD's test files where they are installed.
extra=()
[ "$target" = stl ] && extra=(/usr/share/openscad/testdata/stl)
for dir in fuzz/seeds/$family tests/data/fuzz/$target "${extra[@]}"; do
    [ -d "$dir" ] && seeds+=("$dir")
done
dict=()
[ -f "fuzz/dict/$family.dict" ] && dict=(-dict="fuzz/dict/$family.dict")
# Scratch files of this run's processes (a fenced fuzzer cannot remove its
# own folder), removed at the end.
scratch=${TMPDIR:-/tmp}
[ -w /dev/shm ] && scratch=/dev/shm
KX_FUZZ_SCRATCH=$(mktemp -d "$scratch/kestrix-fuzz-run.XXXXXX")
export KX_FUZZ_SCRATCH
trap 'rm -rf "$KX_FUZZ_SCRATCH"' EXIT
export KESTRIX_HEADLESS=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
parallel=()
# More than one job: libFuzzer's job logs go to fuzz-N.log in the current
# folder, one of each target's own (build/fuzz/logs/TARGET), so that targets
# fuzzed at the same time keep their logs apart.
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
root=$PWD
logs=build/fuzz/logs/$target
mkdir -p "$logs"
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
    # A 3D Studio mesh holds at most 65,535 points and faces, each array
    # checked against the bytes of its chunk: no input of a fuzzer's size
    # needs a block of more than a few MB (the writer's copy included).
    3ds) limits=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 -max_len=$((512 * 1024))) ;;
    # An OBJ, STL or LightWave file's lists grow with its lines and facets, a few bytes
    # of input each: no input of a fuzzer's size needs a block of more than
    # a few MB, meshes and the writers' copies included.
    obj | stl | lwo) limits=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 -max_len=$((256 * 1024))) ;;
    # A text compiles in milliseconds. A run takes at most 50,000 steps (the
    # target's budget, which long strings and large arrays spend faster) and
    # its declared arrays, at most the script's 1 GiB, made at its start and
    # slow to make under the sanitizers: three runs of an input that take 25
    # seconds have a step of unbounded cost.
    script) limits=(-timeout=10 -rss_limit_mb=1024 -max_len=65536) ;;
    scriptrun) limits=(-timeout=25 -rss_limit_mb=3072 -max_len=65536) ;;
esac
# The limit is wall-clock time: on a machine busy with other builds an input
# that reads in a second can take ten, so a longer limit may be given for
# such a run (KX_FUZZ_TIMEOUT=SECONDS); the later flag wins.
[ -n "${KX_FUZZ_TIMEOUT:-}" ] && limits+=(-timeout="$KX_FUZZ_TIMEOUT")
# The script listing goes to standard error; the fuzzer keeps its own reports.
closed=1
case $target in script | scriptrun) closed=3 ;; esac
dict=("${dict[@]/#-dict=/-dict=$root/}")
seeds=("${seeds[@]/#fuzz/$root/fuzz}")
seeds=("${seeds[@]/#tests/$root/tests}")
cd "$logs"
"$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${limits[@]}" \
    "${parallel[@]}" "${dict[@]}" -print_final_stats=1 -close_fd_mask=$closed \
    -artifact_prefix="$root/$artifacts/" "$root/$corpus" "${seeds[@]}"
