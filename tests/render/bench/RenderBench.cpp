// One 640 x 480 frame of the scanline engine with ray-traced shadows: a
// ground of 100,352 triangles (224 x 224 quads, casting and receiving
// shadows) under a point light, with a blocker above it. The set-up is the
// submission of the triangles (and the occluder tree filled); the rows are
// RenderFrame, where every ground pixel casts one shadow ray. Both trees of
// the occluder set are timed.
//
// Terrain: the engine on meshes of 10^4, 10^5 and 10^6 triangles at
// 1920 x 1080, with and without anti-aliasing.
#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "render/OccluderSet.h"
#include "render/Scanline.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kQuads = 224;

void Frame(benchmark::State& state)
{
    theBinaryRayTrees = state.range(0) != 0;
    TBBitmap24 image(640, 480, nullptr, 32);
    Scanline engine;
    engine.SetTarget(&image);
    double setup = 0.0, rows = 0.0;
    uint64_t rays = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        engine.Environment(nullptr, nullptr, 0, 0, 639, 479);
        engine.SetFrustum(-1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 1000.0f);
        engine.shadows = true;
        LightParameters light;
        light.kind = LIGHT_LOCAL;
        light.castShadow = light.rayTracedShadow = true;
        light.outerRadius = 5000.0f;
        engine.AddLight(30.0f, 60.0f, -80.0f, &light);
        engine.SetFrontMaterial(nullptr);
        engine.primitiveFlags[0] = engine.primitiveFlags[1] = true;
        engine.normal[0] = 0.0f, engine.normal[1] = 1.0f, engine.normal[2] = 0.0f;
        engine.BeginObject(nullptr);
        // The ground: y = -10, x from -50 to 50, z from -20 to -220.
        const float step = 100.0f / kQuads, depth = 200.0f / kQuads;
        for (int j = 0; j < kQuads; j++) {
            engine.Begin(DRAW_QUADS);
            for (int i = 0; i < kQuads; i++) {
                const float x = -50.0f + i * step, z = -20.0f - j * depth;
                // Clockwise seen from above: front faces towards the eye.
                engine.Vertex(x, -10.0f, z);
                engine.Vertex(x, -10.0f, z - depth);
                engine.Vertex(x + step, -10.0f, z - depth);
                engine.Vertex(x + step, -10.0f, z);
            }
            engine.End();
        }
        engine.BeginObject(nullptr);
        engine.Begin(DRAW_QUADS);
        engine.Vertex(-10.0f, 10.0f, -90.0f);
        engine.Vertex(-10.0f, 10.0f, -110.0f);
        engine.Vertex(10.0f, 10.0f, -110.0f);
        engine.Vertex(10.0f, 10.0f, -90.0f);
        engine.End();
        const Clock::time_point gathered = Clock::now();
        engine.RenderFrame();
        rays += engine.shadowRays;
        engine.EndFrame();
        const Clock::time_point done = Clock::now();
        setup += std::chrono::duration<double>(gathered - start).count();
        rows += std::chrono::duration<double>(done - gathered).count();
    }
    const double frames = double(state.iterations());
    state.counters["setup_ms"] = setup * 1000.0 / frames;
    state.counters["rows_ms"] = rows * 1000.0 / frames;
    state.counters["rays"] = double(rays) / frames;
    theBinaryRayTrees = false;
}

// A terrain of about `faces` triangles (a grid of quads over gentle hills)
// at 1920 x 1080 in perspective, under two lights, one of them with
// ray-traced shadows; anti-aliased with the bicubic filter or not. Set-up is
// the submission (assembly, clipping, occluders), rows the RenderFrame.
void Terrain(benchmark::State& state)
{
    const int64_t faces = state.range(0);
    const bool antialias = state.range(1) != 0;
    const int n = std::max(1, int(std::sqrt(double(faces) / 2.0)));
    TBBitmap24 image(1920, 1080, nullptr, 32);
    Scanline engine;
    engine.SetTarget(&image);
    double setup = 0.0, rows = 0.0;
    using Clock = std::chrono::steady_clock;
    // The heights once: the frame times what the engine does with them.
    std::vector<float> height(size_t(n + 1) * (n + 1));
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++)
            height[size_t(j) * (n + 1) + i] =
                -12.0f + 3.0f * std::sin(float(i) * 12.0f / float(n)) * std::cos(float(j) * 9.0f / float(n));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        engine.Environment(nullptr, nullptr, 0, 0, 1919, 1079);
        engine.SetFrustum(-1.0f, 1.0f, -0.5625f, 0.5625f, 1.0f, 1000.0f);
        engine.aaFilter = 0;
        if (antialias) engine.SetAntialias(true);
        engine.shadows = true;
        LightParameters sun, lamp;
        sun.kind = LIGHT_INFINITE;
        sun.direction = {0.3f, 1.0f, 0.4f};
        engine.AddLight(0.0f, 0.0f, 0.0f, &sun);
        lamp.kind = LIGHT_LOCAL;
        lamp.castShadow = lamp.rayTracedShadow = true;
        lamp.outerRadius = 5000.0f;
        engine.AddLight(30.0f, 60.0f, -80.0f, &lamp);
        engine.SetFrontMaterial(nullptr);
        engine.primitiveFlags[0] = engine.primitiveFlags[1] = true;
        engine.normal[0] = 0.0f, engine.normal[1] = 1.0f, engine.normal[2] = 0.0f;
        engine.BeginObject(nullptr);
        const float step = 120.0f / float(n), depth = 200.0f / float(n);
        for (int j = 0; j < n; j++) {
            engine.Begin(DRAW_QUADS);
            for (int i = 0; i < n; i++) {
                const float x = -60.0f + float(i) * step, z = -15.0f - float(j) * depth;
                const float* h0 = &height[size_t(j) * (n + 1) + i];
                const float* h1 = h0 + (n + 1);
                engine.Vertex(x, h0[0], z);
                engine.Vertex(x, h1[0], z - depth);
                engine.Vertex(x + step, h1[1], z - depth);
                engine.Vertex(x + step, h0[1], z);
            }
            engine.End();
        }
        const Clock::time_point gathered = Clock::now();
        engine.RenderFrame();
        engine.EndFrame();
        const Clock::time_point done = Clock::now();
        setup += std::chrono::duration<double>(gathered - start).count();
        rows += std::chrono::duration<double>(done - gathered).count();
    }
    const double frames = double(state.iterations());
    state.counters["setup_ms"] = setup * 1000.0 / frames;
    state.counters["rows_ms"] = rows * 1000.0 / frames;
    state.counters["triangles_per_s"] = double(2 * n) * n * frames / std::max(setup + rows, 1e-9);
    state.counters["pixels_per_s"] = 1920.0 * 1080.0 * frames / std::max(rows, 1e-9);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(Terrain)
    ->ArgNames({"faces", "aa"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

BENCHMARK(Frame)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
