// The foreign formats' speed on large files: a generated OBJ of 10^6
// triangles with normals and texture coordinates read by us (which also
// builds the edges and the normals) and by assimp's plain import (no
// post-processing); the OBJ written from what we read; and binary STL of
// 10^6 facets written and read. Rates are bytes of file per second. Each
// case runs five times: bench.sh prints every run, the README gives the
// smallest and the median.
#include "formats/OBJformat.h"
#include "formats/STLformat.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/System.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSide = 708;  // 707 x 707 quads, two triangles each: 999,698 faces

std::string BenchPath(const char* name)
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root && *root ? root : "/tmp") + "/kestrix-bench-" + std::to_string(getpid()) + "-" + name;
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// A wavy grid of kSide x kSide points as triangles, each corner with its
// point, texture coordinate and normal ("f v/vt/vn").
const std::string& GridOBJ()
{
    static const std::string path = [] {
        const std::string out = BenchPath("grid.obj");
        FILE* f = std::fopen(out.c_str(), "w");
        if (!f) return std::string();
        for (int j = 0; j < kSide; j++)
            for (int i = 0; i < kSide; i++)
                std::fprintf(f, "v %.5f %.5f %.5f\n", i * 0.01, 0.1 * std::sin(i * 0.05) * std::cos(j * 0.05), j * 0.01);
        for (int j = 0; j < kSide; j++)
            for (int i = 0; i < kSide; i++) std::fprintf(f, "vt %.5f %.5f\n", i / double(kSide - 1), j / double(kSide - 1));
        for (int j = 0; j < kSide; j++)
            for (int i = 0; i < kSide; i++) std::fprintf(f, "vn 0 1 0\n");
        for (int j = 0; j + 1 < kSide; j++)
            for (int i = 0; i + 1 < kSide; i++) {
                const int a = j * kSide + i + 1, b = a + 1, c = a + kSide, d = c + 1;
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, b, b, b);
                std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, c, c, c, d, d, d);
            }
        std::fclose(f);
        return out;
    }();
    return path;
}

struct ReadProject {
    ReadProject() : project(NewProject("bench")) {}
    ~ReadProject() { CloseProject(project); }
    Project* project;
};

std::unique_ptr<Object> ReadOBJ(Project* project, const std::string& path)
{
    return std::unique_ptr<Object>(TheOBJFormat().Import(project, path.c_str(), "/tmp/", "grid", "obj"));
}

void BM_OBJReadOurs(benchmark::State& state)
{
    const std::string& path = GridOBJ();
    ReadProject holder;
    for (auto _ : state) {
        std::unique_ptr<Object> read = ReadOBJ(holder.project, path);
        if (!read) state.SkipWithError("the file did not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_OBJReadAssimp(benchmark::State& state)
{
    const std::string& path = GridOBJ();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp did not read the file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_OBJWrite(benchmark::State& state)
{
    ReadProject holder;
    std::unique_ptr<Object> object = ReadOBJ(holder.project, GridOBJ());
    if (!object) {
        state.SkipWithError("the file did not read");
        return;
    }
    const std::string path = BenchPath("written.obj");
    for (auto _ : state)
        if (!TheOBJFormat().ExportObjectText(path.c_str(), holder.project, object.get())) state.SkipWithError("not written");
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
    unlink(path.c_str());
    unlink(BenchPath("written.mtl").c_str());
}

void BM_STLBinaryWrite(benchmark::State& state)
{
    ReadProject holder;
    std::unique_ptr<Object> object = ReadOBJ(holder.project, GridOBJ());
    if (!object) {
        state.SkipWithError("the file did not read");
        return;
    }
    const std::string path = BenchPath("facets.stl");
    for (auto _ : state)
        if (!TheSTLFormat().ExportObjectBinary(path.c_str(), holder.project, object.get())) state.SkipWithError("not written");
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_STLBinaryRead(benchmark::State& state)
{
    const std::string path = BenchPath("facets.stl");
    ReadProject holder;
    for (auto _ : state) {
        std::unique_ptr<Object> read(TheSTLFormat().Import(holder.project, path.c_str(), "/tmp/", "facets", "stl"));
        if (!read) state.SkipWithError("the file did not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

#define KX_FIVE_RUNS ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(false)
BENCHMARK(BM_OBJReadOurs) KX_FIVE_RUNS;
BENCHMARK(BM_OBJReadAssimp) KX_FIVE_RUNS;
BENCHMARK(BM_OBJWrite) KX_FIVE_RUNS;
// The write makes the file the read takes.
BENCHMARK(BM_STLBinaryWrite) KX_FIVE_RUNS;
BENCHMARK(BM_STLBinaryRead) KX_FIVE_RUNS;

} // namespace

int main(int argc, char** argv)
{
    setenv("KESTRIX_HEADLESS", "1", 1);
    plat::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!GridOBJ().empty()) unlink(GridOBJ().c_str());
    unlink(BenchPath("facets.stl").c_str());
    return 0;
}
