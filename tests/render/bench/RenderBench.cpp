// One 640 x 480 frame of the scanline engine with ray-traced shadows: a
// ground of 100,352 triangles (224 x 224 quads, casting and receiving
// shadows) under a point light, with a blocker above it. The set-up is the
// submission of the triangles (and the occluder tree filled); the rows are
// RenderFrame, where every ground pixel casts one shadow ray. Both trees of
// the occluder set are timed.
#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "render/OccluderSet.h"
#include "render/Scanline.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

} // namespace

BENCHMARK(Frame)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
