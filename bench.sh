#!/usr/bin/env bash
# Builds the benchmarks optimised and prints one table of their figures:
#   ./bench.sh [FILTER]     (FILTER: a regular expression of benchmark names)
# OpenSubdiv is installed for the subdivision comparison and linked into that
# benchmark only.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
kx_install_packages
if ! dpkg-query -W -f='${Status}' libosd-dev 2>/dev/null | grep -q "install ok installed"; then
    sudo=""; [ "$(id -u)" != 0 ] && sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libosd-dev
fi
kx_build build/bench Release -DKX_SANITIZE=OFF -DKX_TESTS=ON >/dev/null

filter=${1:-.}
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
for bench in build/bench/tests/*/bench/bench_*; do
    [ -x "$bench" ] || continue
    "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
        grep '^"BM_' >>"$csv" || true
done

echo "Kestrix benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-40s %14s %14s  %s\n' benchmark "real ms" "cpu ms" "counters"
# CSV: name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,...
awk -F, '{
    name = $1; gsub(/"/, "", name); gsub(/\/min_[a-z_]+:[0-9.]+/, "", name)
    scale = ($5 == "ns") ? 1e-6 : ($5 == "us") ? 1e-3 : ($5 == "s") ? 1e3 : 1
    extra = ""
    if ($6 != "") extra = sprintf("%.1f MB/s", $6 / 1048576)
    printf "%-40s %14.3f %14.3f  %s\n", name, $3 * scale, $4 * scale, extra
    if (name ~ /^BM_OurSubdivide\//) { sub(/^BM_OurSubdivide\//, "", name); ours[name] = $3 * scale }
    if (name ~ /^BM_OpenSubdiv\//) { sub(/^BM_OpenSubdiv\//, "", name); peer[name] = $3 * scale }
}
END {
    n = 0
    for (k in ours) if (k in peer) n++
    if (n == 0) exit
    print ""
    printf "%-24s %12s %12s %8s\n", "subdivision cage/level", "ours ms", "peer ms", "ratio"
    for (k in ours) if (k in peer) printf "%-24s %12.3f %12.3f %8.2f\n", k, ours[k], peer[k], ours[k] / peer[k]
}' "$csv"
