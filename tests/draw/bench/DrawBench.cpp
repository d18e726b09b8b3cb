// A frame of one mesh of a million triangles drawn by the GL drawer through
// its draw arrays on an off-screen context; and the object editor's four
// views of a mesh of 10^5 and 10^6 faces against a plain vertex-buffer draw
// of the same triangles into the same four viewports of the same context.
#include "app/EditMode.h"
#include "program/Startup.h"
#include "edit/base/GraphicsWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/OpenGLRenderer.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/soft/ScanlineRenderer.h"
#include "edit/object/Edit3D.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Scanline.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// ---- Four views of a mesh of 10^5 or 10^6 faces -------------------------------

constexpr int kViewsWidth = 1024, kViewsHeight = 768;

// The torus's ring and tube segments for a face count the benchmarks take.
struct TorusSize {
    int ring, tube;
};
TorusSize TorusOf(int64_t faces)
{
    return faces >= 1000000 ? TorusSize{1000, 1000} : TorusSize{400, 250};
}

// A torus about the z axis (radii 60 and 25) of ring x tube quads, so every
// axis view sees a solid of about the same size.
std::unique_ptr<SimpleSolid> MakeTorus(int ring, int tube)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < ring; i++) {
        const double u = 2.0 * M_PI * i / ring;
        for (int j = 0; j < tube; j++) {
            const double v = 2.0 * M_PI * j / tube;
            const double r = 60.0 + 25.0 * std::cos(v);
            mesh->AddPoint(Point3{float(r * std::cos(u)), float(r * std::sin(u)), float(25.0 * std::sin(v))});
        }
    }
    for (int i = 0; i < ring; i++) {
        for (int j = 0; j < tube; j++) {
            const int a = i * tube + j, b = ((i + 1) % ring) * tube + j;
            const int c = ((i + 1) % ring) * tube + (j + 1) % tube, d = i * tube + (j + 1) % tube;
            mesh->OpenFace(0, 0);
            mesh->VertexN(a);
            mesh->VertexN(b);
            mesh->VertexN(c);
            mesh->VertexN(d);
            mesh->CloseFace();
        }
    }
    mesh->ComputeBounds();
    mesh->ComputeNormals();
    return mesh;
}

// The program's four views (Front, Right, Top, Perspective) of an object
// holding the torus, drawn by the object editor through the GL drawer.
struct FourViews {
    explicit FourViews(TorusSize size)
    {
        // The services the program's main installs: meshes draw through
        // their draw caches as they do on the screen.
        InstallProgramServices();
        plat::SetUIThread();
        plat::ResetWindows();
        CreateOSContainer();
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        window = plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, kViewsWidth, kViewsHeight}, true);
        context = plat::CreateOffscreenGLContext(kViewsWidth, kViewsHeight);
        if (!context) return;
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<Draw3DOpenGL>(nullptr, nullptr);
        // What the driver offers, read as start-up reads it: without it the
        // drawer takes none of the array paths.
        plat::MakeGLContextCurrent(context);
        drawer->ReadExtensions();
        plat::MakeGLContextCurrent(nullptr);
        SetScreenDrawer(drawer.get());
        object = new Object("torus");
        project.AddObject(object);
        auto* component = new MeshCom();
        auto mesh = MakeTorus(size.ring, size.tube);
        mesh->SetMaterialCount(1, &grey);
        component->SetMeshPointer(mesh.release());
        object->AddComponent(component);
        faces = component->mesh->faceCount;
        graphics = std::make_unique<GraphicsWindow>(window, nullptr);
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, kViewsWidth, kViewsHeight);
        graphics->objectEditor->SetObject(object);
    }
    ~FourViews()
    {
        if (graphics) graphics->SetProject(nullptr);
        graphics.reset();
        SetScreenDrawer(nullptr);
        drawer.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        if (context) plat::DestroyGLContext(context);
        plat::ResetWindows();
        DestroyOSContainer();
    }
    bool Ready() const { return graphics && graphics->paneCount == 4; }
    void SetShading(int shading)
    {
        for (int i = 0; i < graphics->paneCount; i++) graphics->panes[i]->shading = shading;
    }
    // One frame of the editor's views, finished (the drawer lets the context
    // go at the end of its drawing).
    void DrawViews()
    {
        graphics->DrawGraphicsWindows();
        plat::MakeGLContextCurrent(context);
        glFinish();
    }
    // The pixels not of the view background's colour.
    int CoveredPixels(uint32_t background)
    {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!plat::ReadGLContextPixels(context, &rgba, &w, &h)) return 0;
        int covered = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            covered += (uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16) != background;
        return covered;
    }

    // The last frame as a binary PPM at the path KX_BENCH_PICTURE names
    // followed by the name given (nothing without it), to compare pictures
    // across builds and paths.
    void SavePicture(const std::string& name)
    {
        const char* folder = std::getenv("KX_BENCH_PICTURE");
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!folder || !plat::ReadGLContextPixels(context, &rgba, &w, &h)) return;
        std::FILE* file = std::fopen((std::string(folder) + name + ".ppm").c_str(), "wb");
        if (!file) return;
        std::fprintf(file, "P6\n%d %d\n255\n", w, h);
        for (int y = h - 1; y >= 0; y--)
            for (int x = 0; x < w; x++) std::fwrite(&rgba[(size_t(y) * w + x) * 4], 1, 3, file);
        std::fclose(file);
    }

    plat::Window* window = nullptr;
    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> drawer;
    Material grey{"grey"};
    Project project;
    Object* object = nullptr;
    int faces = 0;
    std::unique_ptr<GraphicsWindow> graphics;
};

// The editor's frame of four panes, all wireframe (0) or all smooth (2), of
// a torus of range(1) faces; range(2) 1 draws as before buffer objects and
// hidden faces were left out (lists read from memory at every draw, both
// sides of the closed torus drawn), for a comparison in one run.
void BM_FourViewsOfAMesh(benchmark::State& state)
{
    FourViews views(TorusOf(state.range(1)));
    if (!views.Ready()) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    views.SetShading(int(state.range(0)));
    if (state.range(2) == 1) {
        views.drawer->caps.vertexBuffers = false;
        views.drawer->cullHiddenFaces = false;
    }
    views.DrawViews();  // the mesh's draw caches built once
    const int64_t culled = views.drawer->GetHiddenSideDrawCount();
    const int64_t uploads = views.drawer->GetListUploadCount();
    for (auto _ : state) views.DrawViews();
    state.counters["triangles"] = 2.0 * views.faces;  // every face a quad
    state.counters["coveredPixels"] = views.CoveredPixels(0x00B4B4B4);
    // Per frame: triangle draws that left out hidden faces, lists sent.
    const double frames = std::max<double>(double(state.iterations()), 1.0);
    views.SavePicture("views-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)) + "-" +
                      std::to_string(state.range(2)));
    state.counters["culledDraws"] = double(views.drawer->GetHiddenSideDrawCount() - culled) / frames;
    state.counters["listsSent"] = double(views.drawer->GetListUploadCount() - uploads) / frames;
}
BENCHMARK(BM_FourViewsOfAMesh)
    ->ArgsProduct({{0, 2}, {100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The first frame after the mesh's geometry changed (a point moved, say):
// the draw cache built again from the mesh, then the four smooth panes.
void BM_FourViewsOfAChangedMesh(benchmark::State& state)
{
    FourViews views(TorusOf(state.range(0)));
    if (!views.Ready()) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    views.SetShading(2);
    MeshCom* component = static_cast<MeshCom*>(views.object->FirstComponent());
    views.DrawViews();
    for (auto _ : state) {
        component->mesh->InvalidateGeometry();
        views.DrawViews();
    }
    state.counters["triangles"] = 2.0 * views.faces;
}
BENCHMARK(BM_FourViewsOfAChangedMesh)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Building the draw cache of the torus of range(0) faces alone, as the frame
// after a change of its geometry does (the program keeps freed large blocks).
void BM_MeshDrawCacheBuild(benchmark::State& state)
{
    InstallProgramServices();
    const TorusSize size = TorusOf(state.range(0));
    const auto torus = MakeTorus(size.ring, size.tube);
    MeshDrawArrays cache;
    cache.Build(*torus, false);
    for (auto _ : state) {
        cache.Clear();
        cache.Build(*torus, false);
        benchmark::DoNotOptimize(cache.positions.data());
    }
    state.counters["positions"] = cache.positionCount;
}
BENCHMARK(BM_MeshDrawCacheBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The triangle list made again from the mesh, as a change of the selection
// asks for it once the cache dropped it for the drawer's copy.
void BM_MeshDrawCacheTrianglesMadeAgain(benchmark::State& state)
{
    InstallProgramServices();
    const TorusSize size = TorusOf(state.range(0));
    const auto torus = MakeTorus(size.ring, size.tube);
    MeshDrawArrays cache;
    cache.Build(*torus, false);
    for (auto _ : state) {
        cache.ListsCopied(1u << DRAW_LIST_TRIANGLES);
        cache.RestoreLists(1u << DRAW_LIST_TRIANGLES);
        benchmark::DoNotOptimize(cache.triangleIndices.data());
    }
}
BENCHMARK(BM_MeshDrawCacheTrianglesMadeAgain)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same triangles from one vertex buffer (positions and normals) and one
// index buffer, lit by one light, back faces culled, drawn into the four panes' viewports with
// the panes' own matrices: what the hardware costs without the program.
void BM_FourViewsPlainVertexBuffer(benchmark::State& state)
{
    const TorusSize size = TorusOf(state.range(0));
    FourViews views(size);
    if (!views.Ready()) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    views.DrawViews();  // the panes' matrices brought up to date
    plat::MakeGLContextCurrent(views.context);
    auto glGenBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(plat::GetGLProcAddress("glGenBuffers"));
    auto glBindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(plat::GetGLProcAddress("glBindBuffer"));
    auto glBufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(plat::GetGLProcAddress("glBufferData"));
    auto glDeleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(plat::GetGLProcAddress("glDeleteBuffers"));
    if (!glGenBuffers || !glBindBuffer || !glBufferData || !glDeleteBuffers) {
        state.SkipWithError("no vertex buffers");
        return;
    }
    const auto torus = MakeTorus(size.ring, size.tube);
    std::vector<float> vertices;  // x y z nx ny nz per point
    const int ring = size.ring, tube = size.tube;
    for (int p = 0; p < torus->pointCount; p++) {
        Point3 q;
        torus->GetPoint(p, q);
        const int i = p / tube, j = p % tube;
        const double u = 2.0 * M_PI * i / ring, v = 2.0 * M_PI * j / tube;
        vertices.insert(vertices.end(), {q.x, q.y, q.z, float(std::cos(u) * std::cos(v)),
                                         float(std::sin(u) * std::cos(v)), float(std::sin(v))});
    }
    std::vector<uint32_t> indices;
    for (int i = 0; i < ring; i++)
        for (int j = 0; j < tube; j++) {
            const uint32_t a = i * tube + j, b = ((i + 1) % ring) * tube + j;
            const uint32_t c = ((i + 1) % ring) * tube + (j + 1) % tube, d = i * tube + (j + 1) % tube;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    GraphicsWindow& graphics = *views.graphics;
    auto frame = [&] {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(180 / 255.0f, 180 / 255.0f, 180 / 255.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glColor3f(0.7f, 0.7f, 0.7f);
        glEnable(GL_COLOR_MATERIAL);
        // Back faces culled, clockwise in front, as the drawer draws a mesh.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        for (int i = 0; i < graphics.paneCount; i++) {
            const ViewPane& pane = *graphics.panes[i];
            glViewport(pane.left, pane.bottom, pane.right - pane.left, pane.top - pane.bottom);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(pane.projection.m);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(pane.modelView.m);
            glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    };
    frame();
    for (auto _ : state) frame();
    state.counters["triangles"] = double(indices.size() / 3);
    state.counters["coveredPixels"] = views.CoveredPixels(0x00B4B4B4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
}
BENCHMARK(BM_FourViewsPlainVertexBuffer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The torus of 10^6 faces at 1920 x 1080 rendered through the driver by
// `renderer` (colour and alpha images), as Render Image does.
void RenderTorusFrames(benchmark::State& state, Renderer& renderer)
{
    static Material grey("grey");
    Object object("torus");
    auto* component = new MeshCom();
    auto mesh = MakeTorus(1000, 1000);
    mesh->SetMaterialCount(1, &grey);
    component->SetMeshPointer(mesh.release());
    object.AddComponent(component);
    Renderer* const previous = CurrentRenderer;
    CurrentRenderer = &renderer;
    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.eyepoint = {0, 0, 300};
    view.size = 200.0f;
    ViewOptions options;
    options.shading = 2;
    FrameSpec spec;
    spec.SetSize(1920, 1080);
    spec.wantAlpha = true;
    RenderImages images;
    auto frame = [&] {
        renderer.Install(&spec);
        LaunchRender(nullptr, nullptr, &object, &spec, &view, &options, &images, 0, false);
        renderer.End();
    };
    frame();
    for (auto _ : state) frame();
    state.counters["faces"] = double(component->mesh->faceCount);
    CurrentRenderer = previous;
}

// The OpenGL renderer's frame of the torus: the off-screen target made at
// Install, the render through the driver and the read-back of the colour and
// alpha images, then End.
void BM_OpenGLRendererFrame(benchmark::State& state)
{
    plat::GLContext* context = plat::CreateOffscreenGLContext(64, 64);
    if (!context) {
        state.SkipWithError("no off-screen context");
        return;
    }
    Draw3DOpenGL::renderingContext = context;
    {
        Draw3DOpenGL drawer(nullptr, nullptr);
        drawer.BeginDraw(nullptr);
        drawer.ReadExtensions();
        if (!drawer.GetCapabilities().frameBufferObjects) {
            state.SkipWithError("no frame-buffer objects");
        } else {
            OpenGLRenderer renderer(&drawer, 0, 0);
            renderer.maxWidth = renderer.maxHeight = 4096;
            RenderTorusFrames(state, renderer);
        }
        drawer.EndDraw(nullptr);
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::DestroyGLContext(context);
}

// The same frame through the scanline renderer, on the calling thread: the
// software engine's figure beside the OpenGL renderer's.
void BM_ScanlineRendererFrame(benchmark::State& state)
{
    int32_t height = 1080;
    Draw3DGDI drawer(&height);
    ScanlineRenderer renderer("Scanline", &drawer, std::make_unique<Scanline>());
    RenderTorusFrames(state, renderer);
}
BENCHMARK(BM_OpenGLRendererFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanlineRendererFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
