// A frame of one mesh of a million triangles drawn by the GL drawer through
// its draw arrays on an off-screen context.
#include "draw/gl/Draw3DOpenGL.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/Material.h"
#include "platform/GLContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// nx by ny quads (2 nx ny triangles) in the plane z = 0.
std::unique_ptr<SimpleSolid> MakeGridMesh(int nx, int ny)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) mesh->AddPoint(Point3{float(i), float(j), 0.0f});
    for (int j = 0; j < ny; j++) {
        for (int i = 0; i < nx; i++) {
            const int p = j * (nx + 1) + i;
            mesh->OpenFace(0, 0);
            mesh->VertexN(p);
            mesh->VertexN(p + 1);
            mesh->VertexN(p + nx + 2);
            mesh->VertexN(p + nx + 1);
            mesh->CloseFace();
        }
    }
    mesh->ComputeNormals();
    return mesh;
}

void BM_FrameOfAMillionTriangles(benchmark::State& state)
{
    constexpr int kSize = 512;
    plat::GLContext* context = plat::CreateOffscreenGLContext(kSize, kSize);
    if (!context) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Draw3DOpenGL::renderingContext = context;
    Material grey("grey");
    auto mesh = MakeGridMesh(1000, 500);
    mesh->SetMaterialCount(1, &grey);
    MeshDrawArrays arrays;
    arrays.Build(*mesh, false);
    {
        Draw3DOpenGL drawer(nullptr, nullptr);
        drawer.BeginDraw(nullptr);
        drawer.ReadExtensions();
        FrameView view;
        view.x1 = view.y1 = kSize;
        view.scale = 1100.0f;
        PassContext pass;
        for (auto _ : state) {
            drawer.BeginFrame(&view);
            drawer.Clear(0x000000, true, true);
            drawer.Translate(-500.0f, -250.0f, 0.0f);
            drawer.SetupPass(&pass, 2, 0);
            arrays.DrawPass(&drawer, false, 0, false, false);
            drawer.EndFrame();
            plat::SwapGLBuffers(context);
        }
        state.counters["triangles"] = arrays.triangleCount;
        drawer.EndDraw(nullptr);
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::DestroyGLContext(context);
}
BENCHMARK(BM_FrameOfAMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
