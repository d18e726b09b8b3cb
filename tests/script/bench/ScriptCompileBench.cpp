// Compiling: a generated script of 10,000 lines (globals, functions with
// locals, nested loops of every kind, branches, calls and expressions of
// every operator level) compiled from its text; and what the first
// compilation of a program run costs more than the next, which builds the
// built-in tables: measured in a process of its own each time. Both count
// the compiling thread's CPU time.
#include "ScriptBenchText.h"

#include "foundation/Trace.h"
#include "script/ScriptObject.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kGeneratedLines = 10000;

// One unit of the generated script: 16 lines.
void AppendUnit(std::string& text, int n)
{
    const std::string k = std::to_string(n);
    const std::string previous = std::to_string(n > 0 ? n - 1 : 0);
    text += "int $g" + k + ", $h" + k + "[16];\n";
    text += "float $f" + k + "; point3 $p" + k + ";\n";
    text += "int $fun" + k + " (int $a, float $b) {\n";
    text += "    int $i, $j, $s;\n";
    text += "    for ($i = 0; $i < 10; $i++) {\n";
    text += "        for $j = 1 to 5 step 2 do {\n";
    text += "            $s = $s + ($i * $j) % 7 - ($a << 2) / 3 + ($j & 3 | 4 ^ $i);\n";
    text += "            if ($s > 100 && $i != $j || !$a) $s = $s - 100; else $s = $s + 1;\n";
    text += "        }\n";
    text += "        while ($s > 50) { $s = $s / 2; if ($s == 7) break; }\n";
    text += "    }\n";
    text += "    $f" + k + " = sqrt (abs ($b * 2.5)) + sin ($b) * 0.5 - lrp (0.25, $b, 2.0);\n";
    text += "    $p" + k + " = ($b, $f" + k + " * 2, -$b) + normalize ((1, 2, 3));\n";
    text += "    return $s + $h" + k + "[$i % 16] + $g" + previous + ";\n";
    text += "}\n";
    text += "$g" + k + " = $fun" + k + " (" + k + ", 1.5);\n";
}

} // namespace

std::string GeneratedScript(int32_t lines)
{
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 48);
    int32_t written = 0;
    for (int n = 0; written + 16 <= lines; n++, written += 16) AppendUnit(text, n);
    for (; written < lines; written++) text += "$g0 = $g0 + 1;\n";
    return text;
}

namespace {

// This thread's CPU time: on a shared machine the wall clock counts the
// other programs' turns too.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Compiles into a new script, kept in *kept when given (so that a next
// compilation takes fresh memory as this one did, not the memory it freed).
double CompileSeconds(const std::string& text, std::unique_ptr<ScriptObject>* kept = nullptr)
{
    auto script = std::make_unique<ScriptObject>();
    const double start = ThreadSeconds();
    const bool good = script->CompileString(text.c_str());
    const double seconds = ThreadSeconds() - start;
    if (!good) {
        std::fprintf(stderr, "the generated script does not compile\n");
        std::exit(1);
    }
    if (kept) *kept = std::move(script);
    return seconds;
}

void BM_CompileTenThousandLines(benchmark::State& state)
{
    TraceFlags = 0;
    const std::string text = GeneratedScript(kGeneratedLines);
    CompileSeconds(text); // the built-in tables, built once per run
    for (auto _ : state) state.SetIterationTime(CompileSeconds(text));
    char label[64];
    std::snprintf(label, sizeof label, "%d lines, %zu bytes", kGeneratedLines, text.size());
    state.SetLabel(label);
}
BENCHMARK(BM_CompileTenThousandLines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

// Each iteration starts this program again (--first-compile) and takes the
// difference it reports.
void BM_FirstCompilationExtra(benchmark::State& state)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("no path to this program");
        return;
    }
    const std::string command = "'" + std::string(self) + "' --first-compile";
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double first = 0, later = 0;
        const bool read = child && std::fscanf(child, "%lf %lf", &first, &later) == 2;
        if (child) pclose(child);
        if (!read) {
            state.SkipWithError("the child reported nothing");
            break;
        }
        state.SetIterationTime(first - later);
        char label[96];
        std::snprintf(label, sizeof label, "first %.1f ms, later %.1f ms", first * 1e3, later * 1e3);
        state.SetLabel(label);
    }
}
BENCHMARK(BM_FirstCompilationExtra)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

} // namespace

int FirstCompilationChild()
{
    TraceFlags = 0;
    const std::string text = GeneratedScript(kGeneratedLines);
    // Both compilations keep their scripts: each takes new memory from the
    // system, and the difference is what the first does more (the built-in
    // tables, code and data touched for the first time).
    std::unique_ptr<ScriptObject> one, two;
    const double first = CompileSeconds(text, &one);
    const double later = CompileSeconds(text, &two);
    std::printf("%.9f %.9f\n", first, later);
    return 0;
}
