// Writing and reading a project holding one mesh of about 10^5 and 10^6
// quads with texture coordinates; the rate is given in bytes of file per
// second, so a linear reader and writer show the same rate at both sizes.
// The plain read of the same file (its bytes alone, from the page cache) is
// the ceiling both are measured against. The animation cases write and read
// a figure, a sequence and a scene holding 10^5 keys (AnimationProject.h).
// The structure cases read 10^4 and 10^5 keys on one channel beside the same
// keys over 1,000 channels, and a figure element of as many sibling bones
// beside the same bones in a balanced tree, each beside the plain read of
// its bytes (StructureProjects.h).
#include "AnimationProject.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"
#include "GridProject.h"
#include "StructureProjects.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

namespace {

std::string BenchPath()
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root && *root ? root : "/tmp") + "/kestrix-bench-" + std::to_string(getpid()) + ".vqm";
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

void BM_WriteProject(benchmark::State& state)
{
    Project* project = MakeGridProject("bench", state.range(0));
    const std::string path = BenchPath();
    for (auto _ : state) benchmark::DoNotOptimize(WriteProjectFile(project, path.c_str(), true));
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    CloseProject(project);
    unlink(path.c_str());
}

void BM_ReadProject(benchmark::State& state)
{
    Project* project = MakeGridProject("bench", state.range(0));
    const std::string path = BenchPath();
    WriteProjectFile(project, path.c_str(), true);
    CloseProject(project);
    for (auto _ : state) {
        Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        if (!read) state.SkipWithError("the file did not read");
        else CloseProject(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    unlink(path.c_str());
}

// Reads the file whole at each iteration (a project of one scene); removes
// the file after.
void TimeSceneProjectRead(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        if (!read || read->scenes.Count() != 1) state.SkipWithError("the file did not read");
        if (read) CloseProject(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    state.counters["bytes"] = double(FileSize(path));
    unlink(path.c_str());
}

// The bytes of the file alone, each iteration: read() into one buffer until
// the end, nothing looked at. Removes the file after.
void TimePlainRead(benchmark::State& state, const std::string& path)
{
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int descriptor = open(path.c_str(), O_RDONLY);
        if (descriptor < 0) {
            state.SkipWithError("the file did not open");
            break;
        }
        int64_t total = 0;
        for (;;) {
            const ssize_t got = read(descriptor, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            total += got;
        }
        close(descriptor);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    unlink(path.c_str());
}

// The bytes alone: read() into one buffer until the end, nothing looked at.
void BM_PlainRead(benchmark::State& state)
{
    Project* project = MakeGridProject("bench", state.range(0));
    const std::string path = BenchPath();
    WriteProjectFile(project, path.c_str(), true);
    CloseProject(project);
    TimePlainRead(state, path);
}

// The save's floor: the same bytes copied to a new file and synced to the
// disk, as a save writes its file (read back from the page cache, written in
// blocks of a megabyte, fsync before close).
void BM_SyncedCopy(benchmark::State& state)
{
    Project* project = MakeGridProject("bench", state.range(0));
    const std::string path = BenchPath();
    const std::string copy = path + ".copy";
    WriteProjectFile(project, path.c_str(), true);
    CloseProject(project);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int from = open(path.c_str(), O_RDONLY);
        const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool good = from >= 0 && to >= 0;
        while (good) {
            const ssize_t got = read(from, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                good = got == 0;
                break;
            }
            for (ssize_t done = 0; good && done < got;) {
                const ssize_t put = write(to, buffer.data() + done, size_t(got - done));
                if (put < 0 && errno == EINTR) continue;
                good = put > 0;
                done += put > 0 ? put : 0;
            }
        }
        good = good && fsync(to) == 0;
        if (from >= 0) close(from);
        if (to >= 0) close(to);
        if (!good) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    unlink(copy.c_str());
    unlink(path.c_str());
}

// Rates from the time on the clock: the read computes normals on several
// threads, whose time the reading thread's processor time leaves out. Each
// case is warmed up first, as a program reading one file after another is:
// the first read of a large mesh also faults in every page of its arrays.
void Cases(benchmark::internal::Benchmark* b)
{
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0)->MinTime(2.0);
}
BENCHMARK(BM_WriteProject)->Apply(Cases);
BENCHMARK(BM_ReadProject)->Apply(Cases);
BENCHMARK(BM_PlainRead)->Apply(Cases);
BENCHMARK(BM_SyncedCopy)->Apply(Cases);

void BM_WriteAnimation(benchmark::State& state)
{
    Project* project = MakeAnimationProject("bench");
    const std::string path = BenchPath();
    for (auto _ : state) benchmark::DoNotOptimize(WriteProjectFile(project, path.c_str(), true));
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    CloseProject(project);
    unlink(path.c_str());
}

void BM_ReadAnimation(benchmark::State& state)
{
    Project* project = MakeAnimationProject("bench");
    const std::string path = BenchPath();
    WriteProjectFile(project, path.c_str(), true);
    CloseProject(project);
    TimeSceneProjectRead(state, path);
}

void AnimationCases(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0)->MinTime(2.0)->Repetitions(3);
}
BENCHMARK(BM_WriteAnimation)->Apply(AnimationCases);
BENCHMARK(BM_ReadAnimation)->Apply(AnimationCases);

// The file the program writes of a project text (read once, then saved), at
// path; false when the text did not read.
bool WriteProjectOfText(const std::string& text, const std::string& path)
{
    const std::string source = path + ".text";
    FILE* stream = std::fopen(source.c_str(), "wb");
    if (!stream) return false;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fclose(stream);
    Project* project = ReadProjectFile(source.c_str(), nullptr, READ_EVERYTHING);
    unlink(source.c_str());
    if (!project) return false;
    const bool written = WriteProjectFile(project, path.c_str(), true);
    CloseProject(project);
    return written;
}

enum StructureCase { KEYS_ONE_CHANNEL, KEYS_SPREAD, BONES_SIBLINGS, BONES_BALANCED, BONES_SIBLINGS_LIMITED };

std::string StructureText(int which, int count)
{
    switch (which) {
    case KEYS_ONE_CHANNEL: return KeysProjectText(count, 1);
    case KEYS_SPREAD: return KeysProjectText(count, 1000);
    case BONES_SIBLINGS: return BonesProjectText(count, false);
    case BONES_SIBLINGS_LIMITED: return BonesProjectText(count, false, 13);
    default: return BonesProjectText(count, true);
    }
}

// Reads of the written file of each case: range(0) the number of keys or
// bones. The plain read of the same bytes stands beside each.
template <int Which>
void BM_ReadStructure(benchmark::State& state)
{
    const std::string path = BenchPath();
    if (!WriteProjectOfText(StructureText(Which, int(state.range(0))), path)) {
        state.SkipWithError("the project did not read");
        return;
    }
    TimeSceneProjectRead(state, path);
}

template <int Which>
void BM_PlainReadStructure(benchmark::State& state)
{
    const std::string path = BenchPath();
    if (!WriteProjectOfText(StructureText(Which, int(state.range(0))), path)) {
        state.SkipWithError("the project did not read");
        return;
    }
    TimePlainRead(state, path);
}

void StructureCases(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(1.0);
}
BENCHMARK(BM_ReadStructure<KEYS_ONE_CHANNEL>)->Name("BM_ReadKeysOneChannel")->Apply(StructureCases);
BENCHMARK(BM_ReadStructure<KEYS_SPREAD>)->Name("BM_ReadKeysOver1000Channels")->Apply(StructureCases);
BENCHMARK(BM_PlainReadStructure<KEYS_ONE_CHANNEL>)->Name("BM_PlainReadKeysOneChannel")->Apply(StructureCases);
BENCHMARK(BM_ReadStructure<BONES_SIBLINGS>)->Name("BM_ReadSiblingBones")->Apply(StructureCases);
BENCHMARK(BM_ReadStructure<BONES_BALANCED>)->Name("BM_ReadBalancedBones")->Apply(StructureCases);
BENCHMARK(BM_PlainReadStructure<BONES_SIBLINGS>)->Name("BM_PlainReadSiblingBones")->Apply(StructureCases);
BENCHMARK(BM_ReadStructure<BONES_SIBLINGS_LIMITED>)->Name("BM_ReadSiblingBonesLimitedEvery13th")->Apply(StructureCases);

}  // namespace

int main(int argc, char** argv)
{
    setenv("KESTRIX_HEADLESS", "1", 1);
    // Measured with the allocator settings the program runs with.
    plat::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
