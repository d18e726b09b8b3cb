// Ray-sphere and ray-disk tests a second on one thread. The rays come from a
// fixed table of 4096, aimed so that a third to a half of them hit; items are
// intersection tests, so items per second are tests a second. Hit fills the
// shade record as a render does; ShadowHit answers only the distance.
#include "qel/QelShape.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr size_t kRays = 4096;

// Rays from a box around the shape towards it, scattered widely enough that
// many of them miss.
std::vector<QelRay> Rays()
{
    std::mt19937 random(96);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f), scatter(-0.3f, 0.3f);
    std::vector<QelRay> rays(kRays);
    for (QelRay& ray : rays) {
        ray.origin = {coordinate(random), coordinate(random), coordinate(random)};
        Point3 d = -ray.origin;
        d.Normalize();
        ray.direction = d + Point3{scatter(random), scatter(random), scatter(random)};
        ray.direction.Normalize();
    }
    return rays;
}

template <class Shape>
void Run(benchmark::State& state, const Shape& shape, bool shadow)
{
    const std::vector<QelRay> rays = Rays();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const QelRay& ray = rays[i++ & (kRays - 1)];
        float t;
        bool hit;
        if (shadow) {
            hit = shape.ShadowHit(ray, t);
        } else {
            QelShadeRecord sr(nullptr, 0);
            hit = shape.Hit(ray, t, sr);
            benchmark::DoNotOptimize(sr);
        }
        hits += hit;
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit share"] = double(hits) / double(state.iterations());
}

void Place(QelSphere& sphere) { sphere.radius = 1.5f; }

void Place(QelDisk& disk)
{
    disk.SetNormal(Point3{1.0f, 2.0f, 2.0f} / 3.0f);
    disk.SetRadius(3.0f);
}

template <class Shape>
void Bench(benchmark::State& state, bool shadow)
{
    Shape shape;
    Place(shape);
    Run(state, shape, shadow);
}

void BM_RaySphereHit(benchmark::State& state) { Bench<QelSphere>(state, false); }
void BM_RaySphereShadowHit(benchmark::State& state) { Bench<QelSphere>(state, true); }
void BM_RayDiskHit(benchmark::State& state) { Bench<QelDisk>(state, false); }
void BM_RayDiskShadowHit(benchmark::State& state) { Bench<QelDisk>(state, true); }

}  // namespace

BENCHMARK(BM_RaySphereHit);
BENCHMARK(BM_RaySphereShadowHit);
BENCHMARK(BM_RayDiskHit);
BENCHMARK(BM_RayDiskShadowHit);

BENCHMARK_MAIN();
