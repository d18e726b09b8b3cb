// Mesh building, the mesh-changed update, rubber-band selection and the start
// of the face drag tools on square grids of about 10^4, 10^5 and 10^6 quads.
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"


#include "GridMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<SimpleSolid> BuildGrid(int side) { return BuildGridMesh(side); }

// Rounds to the nearest whole side, so the grid may differ a little from the request: 100000 gives
// 316, which is 99856 quads.
int SideFor(int64_t faces) { return static_cast<int>(std::lround(std::sqrt(double(faces)))); }

void BM_BuildGrid(benchmark::State& state)
{
    const int side = SideFor(state.range(0));
    for (auto _ : state) {
        // The mesh is freed at the end of each pass, so the time covers both building and
        // releasing it.
        auto mesh = BuildGrid(side);
        benchmark::DoNotOptimize(mesh->edgeCount);
    }
    // Reports the real number of quads, not the rounded argument.
    state.counters["faces"] = double(side) * side;
}

void BM_ComputeNormals(benchmark::State& state)
{
    auto mesh = BuildGrid(SideFor(state.range(0)));
    for (auto _ : state) {
        mesh->ComputeNormals();
        benchmark::DoNotOptimize(mesh->normalCount);
    }
    state.counters["faces"] = mesh->faceCount;
}

void BM_SelectInRect(benchmark::State& state)
{
    const int side = SideFor(state.range(0));
    auto mesh = BuildGrid(side);
    mesh->ComputeNormals();
    // Facing is shared state outside the mesh, so it has to be set before the timed selection
    // calls.
    Facing.ignoreFacing = 1;
    const MeshSelectView view;
    const Float4x4 identity;
    // For a side of 100 this is 0, 0, 50, 101, so the rectangle takes in about half the grid.
    const PixelRect half{0, 0, side / 2, side + 1};
    bool deselect = false;
    for (auto _ : state) {
        int changed = mesh->SelectPointsInRect(view, identity, half, deselect);
        changed += mesh->SelectEdgesInRect(view, identity, half, deselect);
        changed += mesh->SelectFacesInRect(view, identity, half, deselect);
        benchmark::DoNotOptimize(changed);
        // Selecting and deselecting take turns. Repeating the same one would find the elements
        // already in the wanted state from the second pass on, and time calls that change nothing.
        deselect = !deselect;
    }
    state.counters["faces"] = mesh->faceCount;
}

void BM_Subdivide(benchmark::State& state)
{
    auto mesh = BuildGrid(SideFor(state.range(0)));
    for (auto _ : state) {
        // Every pass starts from the same cage and drops its result, so the mesh does not grow
        // from pass to pass.
        auto out = mesh->Subdivide(0.0f);
        benchmark::DoNotOptimize(out->faceCount);
    }
    state.counters["faces"] = mesh->faceCount;
}

// The start of a drag with every face of the grid selected: the clone, the
// new topology and the list of moved points.
template <bool (SimpleSolid::*Operation)(MeshEditMap&) const>
void BM_DragStart(benchmark::State& state)
{
    auto mesh = BuildGrid(SideFor(state.range(0)));
    mesh->SelectAllFaces();
    for (auto _ : state) {
        // A fresh record for each pass, so its filling and its release are both timed.
        MeshEditMap record;
        // Operation is a const member function, which lets every pass start from the same grid
        // with all faces still selected.
        const bool started = (mesh.get()->*Operation)(record);
        benchmark::DoNotOptimize(started);
        benchmark::DoNotOptimize(record.movedCount);
    }
    state.counters["faces"] = mesh->faceCount;
}

} // namespace

BENCHMARK(BM_BuildGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeNormals)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectInRect)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Stops at 100000 because each quad becomes four, already about 400000 faces in the result.
BENCHMARK(BM_Subdivide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Name replaces the template's own text in the report, so each drag tool gets a readable line.
BENCHMARK(BM_DragStart<&SimpleSolid::ExtrudeFaces>)->Name("BM_ExtrudeFacesStart")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStart<&SimpleSolid::InsetFaces>)->Name("BM_InsetFacesStart")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStart<&SimpleSolid::PeakFaces>)->Name("BM_PeakFacesStart")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStart<&SimpleSolid::ExtrudeConnectedFaces>)->Name("BM_ExtrudeConnectedStart")->Arg(10000)
    ->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
