// Scripts run to completion: a hand-built while loop of 10^7 rounds whose
// body holds two assignments,
//     $i = 0; while ($i < 10000000) { $i = $i + 1; $s = $s + 3; }
// and the loop of the comparison with Lua and Python compiled from its text
// (bench.sh runs the interpreters beside it). Counters: nanoseconds and heap
// allocations per round (the allocations counted by a replaced global
// operator new over the whole run).
#include "ScriptBenchText.h"

#include "foundation/Trace.h"
#include "model/Project.h"
#include "script/ScriptCommands.h"
#include "script/ScriptObject.h"
#include "script/ScriptOperators.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<int64_t> allocations{0};

constexpr int32_t kRounds = 10000000;

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_ScriptWhileLoop(benchmark::State& state)
{
    Project project;
    CurrentProject = &project;
    ScriptObject script;
    auto* i = new SCSymbol("$i", ST_INT);
    auto* s = new SCSymbol("$s", ST_INT);
    script.globalScope.Insert(i);
    script.globalScope.Insert(s);
    auto* loop = new WhileCommand(new SCLT(new SCVariable(i), SCConst::MakeInt(kRounds)));
    auto* first = new AssignCommand(new SCVariable(i), new SCAdd(new SCVariable(i), SCConst::MakeInt(1)));
    first->next = new AssignCommand(new SCVariable(s), new SCAdd(new SCVariable(s), SCConst::MakeInt(3)));
    loop->SetBody(first);
    auto* start = new AssignCommand(new SCVariable(i), SCConst::MakeInt(0));
    start->next = loop;
    script.SetProgram(start);
    // The first run sizes what runs keep for the next one (the scope walk's
    // stack); the runs measured allocate nothing.
    script.Run();
    int64_t counted = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int64_t before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = script.Run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        counted += allocations.load() - before;
        if (!ok) state.SkipWithError("the script failed");
    }
    const double rounds = double(kRounds) * double(state.iterations());
    state.counters["ns_per_round"] =
        benchmark::Counter(rounds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_round"] = double(counted) / rounds;
    state.counters["allocs_per_run"] = double(counted) / double(state.iterations());
    char label[96];
    std::snprintf(label, sizeof label, "%.1f ns per round, %.0f heap allocations per run", 1e9 * seconds / rounds,
                  double(counted) / double(state.iterations()));
    state.SetLabel(label);
    CurrentProject = nullptr;
}
BENCHMARK(BM_ScriptWhileLoop)->Unit(benchmark::kMillisecond);

// The text compiled once; each repetition is one run of its 10^7 rounds,
// the figure set beside one run of the same loop in Lua and in Python.
void BM_ScriptLoopFromText(benchmark::State& state)
{
    TraceFlags = 0;
    Project project;
    CurrentProject = &project;
    ScriptObject script;
    if (!script.CompileString(kLoopScript)) {
        state.SkipWithError("the loop does not compile");
        CurrentProject = nullptr;
        return;
    }
    int64_t counted = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int64_t before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = script.Run();
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += run;
        state.SetIterationTime(run);
        counted += allocations.load() - before;
        if (!ok) state.SkipWithError("the script failed");
    }
    const double rounds = double(kLoopScriptRounds) * double(state.iterations());
    char label[96];
    std::snprintf(label, sizeof label, "%.1f ns per round, %.0f heap allocations per run", 1e9 * seconds / rounds,
                  double(counted) / double(state.iterations()));
    state.SetLabel(label);
    CurrentProject = nullptr;
}
BENCHMARK(BM_ScriptLoopFromText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--first-compile") == 0) return FirstCompilationChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
