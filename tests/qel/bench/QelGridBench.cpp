// The uniform grid: its build time (SetupCells) and its rays a second on
// one thread for random meshes of 10^4, 10^5 and 10^6 triangles, beside a
// test of every triangle at 10^3. The triangles are small and spread
// through a cube of side 20, so that the mesh fills the box evenly at every
// size; the rays run from outside the cube through it, aimed at random
// points inside. Items are rays (or builds). Measured with the allocator
// settings the program runs with (freed large blocks kept for reuse), as a
// frame's grid is built after the last frame's was freed.
#include "platform/System.h"
#include "qel/QelGrid.h"
#include "qel/QelMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr size_t kGridRays = 4096;

const bool kProgramMemorySettings = (plat::KeepFreedMemoryForReuse(), true);

// n triangles of about the same size relative to their spacing.
std::unique_ptr<QelTriangleMesh> RandomMesh(int n)
{
    std::mt19937 random(97);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f), offset(-1.0f, 1.0f);
    // Edges shrink with the spacing, so that each cell keeps about as many
    // triangles at every size.
    const float size = 20.0f / std::cbrt(float(n));
    std::vector<Point3> points;
    points.reserve(size_t(n) * 3);
    for (int i = 0; i < n; i++) {
        const Point3 a{place(random), place(random), place(random)};
        points.push_back(a);
        points.push_back(a + Point3{offset(random), offset(random), offset(random)} * size);
        points.push_back(a + Point3{offset(random), offset(random), offset(random)} * size);
    }
    std::vector<int32_t> indices(points.size()), slots(size_t(n), 0);
    for (size_t i = 0; i < indices.size(); i++) indices[i] = int32_t(i);
    const std::vector<Point3> normals(points.size(), Point3{0.0f, 0.0f, 1.0f});
    return std::make_unique<QelTriangleMesh>(n, int(points.size()), 0, indices.data(), points.data(), normals.data(),
                                             nullptr, nullptr, nullptr, slots.data(), nullptr);
}

std::vector<QelRay> GridRays()
{
    std::mt19937 random(98);
    std::uniform_real_distribution<float> far(-40.0f, 40.0f), near(-8.0f, 8.0f);
    std::vector<QelRay> rays(kGridRays);
    for (QelRay& ray : rays) {
        ray.origin = {far(random), far(random), 40.0f};
        ray.direction = Point3{near(random), near(random), near(random)} - ray.origin;
        ray.direction.Normalize();
    }
    return rays;
}

void BM_GridBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<QelGrid>();
        grid->AddObject(RandomMesh(n).release());
        state.ResumeTiming();
        grid->SetupCells();
        benchmark::DoNotOptimize(grid->cells.data());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_GridRays(benchmark::State& state)
{
    QelGrid grid;
    grid.AddObject(RandomMesh(int(state.range(0))).release());
    grid.SetupCells();
    const std::vector<QelRay> rays = GridRays();
    size_t i = 0;
    int64_t hits = 0;
    const int64_t visitsBefore = QelGrid::CellVisitsOnThisThread();
    for (auto _ : state) {
        QelShadeRecord sr(nullptr, 0);
        float t;
        hits += grid.Hit(rays[i++ & (kGridRays - 1)], t, sr);
        benchmark::DoNotOptimize(sr);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit share"] = double(hits) / double(state.iterations());
    state.counters["cells a ray"] =
        double(QelGrid::CellVisitsOnThisThread() - visitsBefore) / double(state.iterations());
}

// The nearest hit over every triangle, without the grid.
void BM_EveryTriangleRays(benchmark::State& state)
{
    QelCompound all;
    auto mesh = RandomMesh(int(state.range(0)));
    mesh->AddPartsTo(&all);
    const std::vector<QelRay> rays = GridRays();
    size_t i = 0;
    for (auto _ : state) {
        QelShadeRecord sr(nullptr, 0);
        float t;
        benchmark::DoNotOptimize(all.Hit(rays[i++ & (kGridRays - 1)], t, sr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

// A warm-up build first at every size, so that each is measured as the
// build of a frame after the last one (the smallest size reaches that state
// within its first iterations anyway).
BENCHMARK(BM_GridBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_GridRays)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_EveryTriangleRays)->Arg(1000);
