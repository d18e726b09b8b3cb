// One step of a point-move drag, and the snapshot its first step takes, with
// 10^5 selected points on a grid of 10^6 quads.
#include "edit/object/PointEditHelpers.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include "GridMesh.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSide = 1000;  // 10^6 quads

// An object holding one selected mesh component: the grid with every tenth
// point selected.
std::unique_ptr<Object> BuildObject()
{
    auto mesh = BuildGridMesh(kSide);
    mesh->ComputeNormals();
    int selected = 0;
    for (int n = 0; n < mesh->pointCount && selected < 100000; n += 10, selected++) mesh->SelectPoint(n);
    auto object = std::make_unique<Object>("bench");
    auto* component = new MeshCom();
    component->mesh = std::move(mesh);
    object->AddComponent(component);
    component->Select();
    return object;
}

void BM_PointMoveDragStep(benchmark::State& state)
{
    auto object = BuildObject();
    PointEditSelection selection(object.get());
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.01f;
        Float4x4 m;
        m.m[12] = step;
        m.m[13] = -step;
        selection.TransformGroup(m, 0);
        benchmark::DoNotOptimize(selection.entries[0].workingPosition[0]);
    }
    state.counters["points"] = selection.selectedCount;
    state.counters["faces"] = kSide * kSide;
}

void BM_PointEditSnapshot(benchmark::State& state)
{
    auto object = BuildObject();
    for (auto _ : state) {
        PointEditSelection selection(object.get());
        benchmark::DoNotOptimize(selection.selectedCount);
    }
}

} // namespace

BENCHMARK(BM_PointMoveDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointEditSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
