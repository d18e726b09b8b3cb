#!/usr/bin/env bash
# Builds the benchmarks optimised and prints one table of their figures, the
# drag steps in four views beside a plain draw of the same triangles, the
# subdivision comparison and the resident memory after closing a project:
#   ./bench.sh [FILTER]     (FILTER: a regular expression of benchmark names;
#                            measure_resident names the memory figures,
#                            playback the playback figures, measure_startup
#                            the start-up one)
# OpenSubdiv is installed for the subdivision comparison and linked into that
# benchmark only; Lua 5.4 and Python 3 run the script loop's comparison as
# programs of their own, linked into nothing; assimp's development files are
# installed for the OBJ read comparison and linked into bench_formats only;
# POV-Ray 3.7 renders the ray tracer's peer scene as a program of its own
# (bench_qel's BM_PovRayPeerScene runs it).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
kx_install_packages
need=()
for package in libosd-dev lua5.4 libassimp-dev povray; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || need+=("$package")
done
[ -x /usr/bin/python3 ] || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" != 0 ] && sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
kx_build build/bench Release -DKX_SANITIZE=OFF -DKX_TESTS=ON >/dev/null

filter=${1:-.}
csv=$(mktemp)
json=$(mktemp)
trap 'rm -f "$csv" "$json"' EXIT
for bench in build/bench/tests/*/bench/bench_*; do
    [ -x "$bench" ] || continue
    # The results as JSON: the library's CSV stops at the first benchmark
    # with counters the first one had not.
    : >"$json"
    output=$("$bench" --benchmark_filter="$filter" --benchmark_min_time=0.3 --benchmark_out="$json" \
        --benchmark_out_format=json 2>/dev/null || true)
    python3 scripts/bench-rows.py "$json" >>"$csv" || true
    # bench_subdivision first checks that both sides make the same surface.
    grep 'DIFFERENT' <<<"$output" >&2 || true
done

echo "Kestrix benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-40s %14s %14s  %s\n' benchmark "real ms" "cpu ms" "counters"
# Rows (scripts/bench-rows.py): name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label
awk -F, '{
    name = $1; gsub(/"/, "", name); gsub(/\/min_[a-z_]+:[0-9.]+/, "", name)
    scale = ($5 == "ns") ? 1e-6 : ($5 == "us") ? 1e-3 : ($5 == "s") ? 1e3 : 1
    label = $8; gsub(/"/, "", label)
    extra = label
    if ($6 != "") extra = sprintf("%.1f MB/s", $6 / 1048576)
    # The soundtrack benchmarks count seconds of sound: items per second are times real time.
    if (name ~ /^BM_Soundtrack/ && $7 != "") {
        extra = extra sprintf("  %.0f x real time", $7)
        bench = name; sub(/\/.*/, "", bench); realtime[bench] = $7
    }
    printf "%-40s %14.3f %14.3f  %s\n", name, $3 * scale, $4 * scale, extra
    # A drag step with four views beside the step without drawing and the
    # plain draw of the same triangles (label: medians: with views V work W
    # plain P ratio R).
    if (label ~ /^medians: with views /) {
        n = split(label, word, " ")
        step = name; sub(/\/repeats:[0-9]+$/, "", step)
        if (!(step in runs)) steps[++nsteps] = step
        r = ++runs[step]
        views[step, r] = word[4]; work[step, r] = word[6]; plain[step, r] = word[8]; ratio[step, r] = word[10]
    }
    # Our subdivision against OpenSubdiv, per comparison and case.
    if (match(name, /^BM_(Our|OpenSubdiv)(FromFaces|Points)\//)) {
        side = (name ~ /^BM_Our/) ? "ours" : "peer"
        kind = substr(name, 1, RLENGTH - 1); sub(/^BM_(Our|OpenSubdiv)/, "", kind)
        key = substr(name, RLENGTH + 1)
        if (!(key in seen)) { seen[key] = 1; keys[++nkeys] = key }
        time[side, kind, key] = $3 * scale
    }
}
END {
    if (("BM_SoundtrackResampled" in realtime) && ("BM_SoundtrackPlainRead" in realtime)) {
        print ""
        printf "merged soundtrack resampled to 22050 Hz: %.0f x real time (aim 50); the plain read of the same samples: %.0f x\n",
            realtime["BM_SoundtrackResampled"], realtime["BM_SoundtrackPlainRead"]
    }
    if (nsteps > 0) {
        print ""
        print "drag steps in four views (off-screen, 1024x768), ms, each run the median of its steps: the step with"
        print "the views drawn, the same step without drawing (work), a plain GL draw of the triangles of the views"
        print "on a context of its own (plain); ratio = with views / (plain + work), aim 1.15"
        printf "%-36s %10s %8s %8s %7s\n", "step", "with views", "work", "plain", "ratio"
        for (i = 1; i <= nsteps; i++) {
            s = steps[i]
            for (r = 1; r <= runs[s]; r++) {
                printf "%-36s %10.2f %8.2f %8.2f %7.3f\n", (r == 1 ? s : ""), views[s, r], work[s, r], plain[s, r], ratio[s, r]
                sorted[r] = ratio[s, r] + 0
            }
            # Smallest and median ratio of the runs.
            for (a = 1; a <= runs[s]; a++)
                for (b = a + 1; b <= runs[s]; b++)
                    if (sorted[b] < sorted[a]) { t = sorted[a]; sorted[a] = sorted[b]; sorted[b] = t }
            m = runs[s]
            median = (m % 2) ? sorted[(m + 1) / 2] : (sorted[m / 2] + sorted[m / 2 + 1]) / 2
            printf "%-36s %36s\n", "", sprintf("ratio min %.3f, median %.3f", sorted[1], median)
        }
    }
    if (nkeys == 0) exit
    print ""
    print "subdivision, ours against OpenSubdiv (ms); cases cage/level/threads: cage 0 the cube, 1 and 2 grids"
    print "of 10^4 and 10^5 quads, 3 and 4 mixed cages of 10^4 and 10^5 triangles, quads and n-gons; threads 1,"
    print "or 0 for every worker on both sides (OpenSubdiv refines its topology on one thread either way)"
    printf "%-16s %10s %10s %7s %10s %10s %7s\n", "cage/level", "from faces", "peer", "ratio", "points", "peer", "ratio"
    for (i = 1; i <= nkeys; i++) {
        k = keys[i]
        line = sprintf("%-16s", k)
        for (j = 1; j <= 2; j++) {
            kind = (j == 1) ? "FromFaces" : "Points"
            if ((("ours", kind, k) in time) && (("peer", kind, k) in time)) {
                o = time["ours", kind, k]; p = time["peer", kind, k]
                line = line sprintf(" %10.3f %10.3f %7.2f", o, p, o / p)
            } else line = line sprintf(" %10s %10s %7s", "", "", "")
        }
        print line
    }
}' "$csv"

# Reads of many keys on one channel and of a figure element of many sibling
# bones, each beside its reference (the same keys over 1,000 channels, the
# same bones in a balanced tree) and the plain read of its bytes; the time
# from 10^4 to 10^5 grows ten times when the read is linear.
awk -F, '{
    name = $1; gsub(/"/, "", name)
    if (!match(name, /^BM_(Read|PlainRead)(KeysOneChannel|KeysOver1000Channels|SiblingBones|BalancedBones)\/[0-9]+/)) next
    split(substr(name, 1, RLENGTH), part, "/")
    scale = ($5 == "ns") ? 1e-6 : ($5 == "us") ? 1e-3 : ($5 == "s") ? 1e3 : 1
    ms[part[1], part[2]] = $3 * scale
    rate[part[1], part[2]] = $6 / 1048576
    found = 1
}
END {
    if (!found) exit
    print ""
    print "structure reads (ms, MB/s): case, its reference, ratio to it, the plain read of its bytes; growth = time at 10^5 / time at 10^4"
    printf "%-28s %7s %9s %8s %9s %8s %7s %9s %7s\n", "case", "count", "ms", "MB/s", "ref ms", "ref MB/s", "ratio", "plain MB/s", "growth"
    n = split("KeysOneChannel KeysOver1000Channels SiblingBones BalancedBones", cases, " ")
    ref["KeysOneChannel"] = "KeysOver1000Channels"; ref["SiblingBones"] = "BalancedBones"
    plain["KeysOneChannel"] = "KeysOneChannel"; plain["SiblingBones"] = "SiblingBones"
    for (i = 1; i <= n; i++) {
        c = cases[i]
        if (!(c in ref)) continue
        for (count = 10000; count <= 100000; count *= 10) {
            m = ms["BM_Read" c, count]; r = ms["BM_Read" ref[c], count]
            if (m == "") continue
            growth = (count == 100000 && ms["BM_Read" c, 10000] > 0) ? sprintf("%.1f", m / ms["BM_Read" c, 10000]) : ""
            printf "%-28s %7d %9.2f %8.1f %9.2f %8.1f %7.2f %9.1f %7s\n", c, count, m, rate["BM_Read" c, count], r,
                rate["BM_Read" ref[c], count], (r > 0 ? m / r : 0), rate["BM_PlainRead" plain[c], count], growth
        }
    }
}' "$csv"

# The script loop (10^7 rounds of two assignments) beside the same while loop
# in Lua 5.4 with local variables and in Python 3 (in a function, so its
# variables are locals too), each by the system interpreter, five runs each.
# Each side times its own loop in process CPU time, so start-up and a busy
# machine stay out of the figures.
if [[ BM_ScriptLoopFromText =~ $filter ]] && [ -x build/bench/tests/script/bench/bench_script ]; then
    echo ""
    : >"$json"
    build/bench/tests/script/bench/bench_script --benchmark_filter='^BM_ScriptLoopFromText/' \
        --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1 || true
    lua_loop='local s, i = 0, 0
local t = os.clock()
while i < 10000000 do s = s + i; i = i + 1 end
print(os.clock() - t)'
    python_loop='import time
def run():
    s = 0
    i = 0
    while i < 10000000:
        s = s + i
        i = i + 1
t = time.process_time()
run()
print(time.process_time() - t)'
    lua=() python=()
    for run in 1 2 3 4 5; do
        lua+=("$(lua5.4 -e "$lua_loop")")
        python+=("$(/usr/bin/python3 -c "$python_loop")")
    done
    python3 - "$json" "${lua[*]}" "${python[*]}" <<'PY'
import json, statistics, sys
try:
    results = json.load(open(sys.argv[1]))
except ValueError:
    results = {}
runs = [b for b in results.get("benchmarks", [])
        if b.get("run_type") == "iteration" and b["name"].startswith("BM_ScriptLoopFromText")]
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
ours = [b["cpu_time"] * scale[b["time_unit"]] for b in runs]
lua = [float(x) for x in sys.argv[2].split()]
python = [float(x) for x in sys.argv[3].split()]
print("script loop, 10^7 rounds of two assignments, process CPU seconds of 5 runs (min, median):")
for name, times in (("Kestrix script", ours), ("Lua 5.4", lua), ("Python 3", python)):
    if times:
        print("  %-16s %7.3f %7.3f" % (name, min(times), statistics.median(times)))
if ours and lua and python:
    ratio = statistics.median(ours) / statistics.median(lua)
    below = statistics.median(ours) < statistics.median(python)
    print("  medians: %.2f x Lua (aim 2, bar 3), %s Python" % (ratio, "below" if below else "NOT below"))
PY
fi

# Resident memory after opening and closing a large project.
if [ -x build/bench/tests/projectfile/bench/measure_resident ] && [[ measure_resident =~ $filter ]]; then
    echo ""
    build/bench/tests/projectfile/bench/measure_resident 1000000
fi

# Resident memory of the object editor holding a large project in four views.
if [ -x build/bench/tests/edit/bench/measure_resident_views ] && [[ measure_resident_views =~ $filter ]]; then
    echo ""
    build/bench/tests/edit/bench/measure_resident_views 1000000
fi

# Playback in the running program on a virtual display (the display test
# run with KX_PLAYBACK_BENCH set): 200 keyed elements and a figure element,
# 300 frames at 30 a second with pacing, in four views; three runs.
if [[ playback =~ $filter ]] && [ -x build/bench/tests/test_app ]; then
    echo ""
    (
        kx_start_xvfb
        for run in 1 2 3; do
            KX_PLAYBACK_BENCH=1 KX_REQUIRE_DISPLAY=1 build/bench/tests/test_app \
                --gtest_filter='FltkScenePlayback.TwoHundred*' 2>/dev/null | grep '^playback' || true
        done
    )
fi

# Start-up to the first object editor frame beside a plain GL program's first
# frame, on one display (its own Xvfb when none is set).
if [[ measure_startup =~ $filter ]] && command -v xdotool >/dev/null; then
    echo ""
    python3 scripts/measure-startup.py build/bench/kestrix 9 build/bench/tests/app/bench/first_gl_frame
fi
