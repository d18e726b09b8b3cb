// A script run from the Scripts menu, in a headless program started as
// start-up starts it: the loop
//     int $s, $i; while ($i < 10000000) { $s = $s + $i; $i = $i + 1; }
// compiled from text, installed as a command script and chosen from the
// Scripts menu (queued: one statement per step, the waiting messages pumped
// between steps), against the same script run to completion. A second
// benchmark queues a script of about ten seconds while another thread presses
// a key every second; the counters give how long each key waited.
#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/ShellState.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/CommandIds.h"
#include "model/Project.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "program/Startup.h"
#include "script/ScriptObject.h"
#include "script/ScriptRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kLoop[] = "#command (\"object\");\n"
                     "int $s, $i;\nwhile ($i < %d) { $s = $s + $i; $i = $i + 1; }\n";

std::string folder;

// The program, started once: headless, settings of its own, the object
// editor current.
bool StartProgram()
{
    static bool started = false;
    if (started) return theFrame != nullptr;
    started = true;
    char pattern[] = "/tmp/kx-queued-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    folder = pattern;
    setenv("KESTRIX_HEADLESS", "1", 1);
    setenv("KESTRIX_CONFIG_DIR", folder.c_str(), 1);
    InstallProgramServices();
    char name[] = "kestrix";
    char* argv[] = {name};
    SplitCommandLine(1, argv);
    if (!RegisterWindowClasses() || !InitInstance(1)) return false;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    return theFrame != nullptr;
}

// Installs the loop of the given rounds as a command script; its index.
int32_t InstallLoop(int32_t rounds)
{
    char text[256];
    std::snprintf(text, sizeof text, kLoop, rounds);
    const std::string path = folder + "/loop" + std::to_string(rounds) + ".vqs";
    std::ofstream(path) << text;
    InstallScript(path.c_str());
    return static_cast<int32_t>(theCommandScripts.records.size()) - 1;
}

// Chooses the Scripts menu entry and lets the main loop run the queued script.
void RunFromMenu(int32_t index)
{
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_INSTALLED_SCRIPT_FIRST + index, 0);
    ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
}

void BM_ScriptLoopRunToCompletion(benchmark::State& state)
{
    if (!StartProgram()) {
        state.SkipWithError("the program did not start");
        return;
    }
    static const int32_t index = InstallLoop(10000000);
    ScriptObject* script = theCommandScripts.records[size_t(index)]->script.get();
    for (auto _ : state)
        if (!script->Run()) state.SkipWithError("the script failed");
}
BENCHMARK(BM_ScriptLoopRunToCompletion)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopQueuedFromScriptsMenu(benchmark::State& state)
{
    if (!StartProgram()) {
        state.SkipWithError("the program did not start");
        return;
    }
    static const int32_t index = InstallLoop(10000000);
    for (auto _ : state) RunFromMenu(index);
}
BENCHMARK(BM_ScriptLoopQueuedFromScriptsMenu)->Unit(benchmark::kMillisecond);

std::atomic<int64_t> keyHandledAt{0};

plat::LRESULT KeyProbeProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_KEYDOWN)
        keyHandledAt.store(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// A queued script of about ten seconds; a key pressed each second.
void BM_KeyDuringTenSecondQueuedScript(benchmark::State& state)
{
    if (!StartProgram()) {
        state.SkipWithError("the program did not start");
        return;
    }
    // Rounds for ten seconds, from the queued rate of a shorter run.
    constexpr double kProbeRounds = 5.0e6;
    static const int32_t probeIndex = InstallLoop(static_cast<int32_t>(kProbeRounds));
    const auto probeStart = Clock::now();
    RunFromMenu(probeIndex);
    const double probeSeconds = std::chrono::duration<double>(Clock::now() - probeStart).count();
    const int32_t rounds = static_cast<int32_t>(std::min(2.0e9, kProbeRounds * 10.0 / std::max(probeSeconds, 1e-6)));
    const int32_t index = InstallLoop(rounds);
    static bool registered = plat::RegisterClass("KeyProbe", KeyProbeProc);
    plat::Window* probe = registered ? plat::CreateWindowStyled("KeyProbe", "", 0, nullptr, plat::Rect{0, 0, 8, 8})
                                     : nullptr;
    std::vector<double> waits;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread presser([&] {
            while (!done.load()) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (done.load()) break;
                keyHandledAt.store(0);
                const int64_t pressed =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
                plat::PostMessage(probe, plat::WM_KEYDOWN, 'A', 0);
                while (keyHandledAt.load() == 0 && !done.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
                if (keyHandledAt.load() != 0) waits.push_back((keyHandledAt.load() - pressed) / 1000.0);
            }
        });
        const auto start = Clock::now();
        RunFromMenu(index);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        done.store(true);
        presser.join();
    }
    if (waits.empty()) {
        state.SkipWithError("no key was handled");
        return;
    }
    std::sort(waits.begin(), waits.end());
    state.counters["keys"] = double(waits.size());
    state.counters["key_wait_max_ms"] = waits.back();
    state.counters["key_wait_median_ms"] = waits[waits.size() / 2];
    char label[128];
    std::snprintf(label, sizeof label, "%.1f s script of %d rounds, %zu keys, longest wait %.2f ms", seconds, rounds,
                  waits.size(), waits.back());
    state.SetLabel(label);
}
BENCHMARK(BM_KeyDuringTenSecondQueuedScript)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
