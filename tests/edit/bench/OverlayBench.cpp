// Band and hover steps of the object editor on a grid of 10^5 quads in four
// views (off-screen, 1024x768): one step of a rubber band as it was (every view
// redrawn) and as it is (the kept picture put back, the band drawn over it),
// the software GL driver's share of the step (putting the picture back and
// presenting it) measured apart, and one hover step (the pick the pointer
// runs, and the drawing a change of the highlight asks for: every view as it
// was, the highlight alone over the kept views as it is).
#include "OffscreenFrame.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MouseDrag.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "foundation/ProgramSwitches.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/RubberBand.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"


#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// The object editor in four views on an off-screen context, editing one
// object in Point Edit: a grid of side x side quads across 200 units, in the x-y and x-z
// planes alike (a fold), so every view shows it.
struct Views : OffscreenFrame {
    Project project;
    Object* object = nullptr;

    explicit Views(int side) : OffscreenFrame(kWidth, kHeight)
    {
        object = new Object("grid");
        auto* component = new MeshCom();
        component->mesh = std::make_unique<SimpleSolid>();
        SimpleSolid& mesh = *component->mesh;
        const float step = 200.0f / float(side);
        for (int j = 0; j <= side; j++)
            for (int i = 0; i <= side; i++) {
                const float v = j * step - 100.0f;
                mesh.AddPoint(Point3{i * step - 100.0f, v > 0 ? 0.0f : v, v > 0 ? v : 0.0f});
            }
        for (int j = 0; j < side; j++)
            for (int i = 0; i < side; i++) {
                const int p = j * (side + 1) + i;
                mesh.OpenFace(0, 0);
                mesh.VertexN(p);
                mesh.VertexN(p + side + 1);
                mesh.VertexN(p + side + 2);
                mesh.VertexN(p + 1);
                mesh.CloseFace();
            }
        mesh.ComputeNormals();
        object->AddComponent(component);
        component->Select();
        component->Build();
        project.AddObject(object);
        Show(&project, EDIT_OBJECT);
        if (graphics->objectEditor->state.object != object) std::abort();
        // Point Edit, where the views draw every point, edge and face.
        graphics->objectEditor->SetMode(MODE_POINT_EDIT, 1);
        frame->DrawGraphicsWindows(0);  // the draw arrays are made once
        if (const char* path = std::getenv("KX_BENCH_PICTURE")) WritePicture(path);
    }
    ~Views() { graphics->SetProject(nullptr); }
};

// The step as it was: the band moves and every view is drawn again.
void BM_BandStepRedrawingEveryView(benchmark::State& state)
{
    Views views(int(state.range(0)));
    ViewPane* pane = views.Pane();
    SelectRectangleCB band(pane);
    band.Press(pane->left + 20, pane->bottom + 20);
    int k = 0;
    for (auto _ : state) {
        k = (k + 1) % 100;
        pane->rubberBand[2] = pane->left + 100 + k;
        pane->rubberBand[3] = pane->bottom + 100 + k;
        views.frame->DrawGraphicsWindows(0);
    }
    band.Finish();
    state.counters["faces"] = double(state.range(0) * state.range(0));
}

// The step as it is, and the driver's share of it timed apart in the same
// loop: putting the kept picture back and presenting it.
void BM_BandStep(benchmark::State& state)
{
    Views views(int(state.range(0)));
    ViewPane* pane = views.Pane();
    views.graphics->overlaysApart = true;
    views.drawer->DropKeptFrame();
    theMouseDrag.running = true;  // as the band's tracking loop runs
    SelectRectangleCB band(pane);
    band.Press(pane->left + 20, pane->bottom + 20);
    band.Drag(pane->left + 100, pane->bottom + 100);  // the full draw that keeps the views
    const int full = views.frame->graphicsRedraws;
    double driver = 0.0;
    int k = 0;
    GraphicsWindow* g = views.graphics;
    for (auto _ : state) {
        k = (k + 1) % 100;
        band.Drag(pane->left + 100 + k, pane->bottom + 100 + k);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        views.drawer->BeginDraw(nullptr);
        views.drawer->RestoreFrame(g->left, g->bottom, g->right, g->top);
        views.drawer->SwapBuffers();
        views.drawer->EndDraw(nullptr);
        driver += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    band.Finish();
    theMouseDrag.running = false;
    views.graphics->overlaysApart = false;
    state.counters["full redraws"] = double(views.frame->graphicsRedraws - full);
    state.counters["driver ms"] = driver / double(state.iterations());
    state.counters["faces"] = double(state.range(0) * state.range(0));
}

// One hover step in Point Edit: the pick of the point, edge or face under the
// pointer, alternating between two faces so the highlight changes every
// step, then the drawing it asks for: none (the pick alone), every view drawn
// again (as it was), or the highlight alone over the kept views (as it is),
// with the software GL driver's share of that (putting the kept picture back
// and presenting it) timed apart in the same loop. The views are wire
// (range(1) 0), flat (1), smooth (2), or flat with the outline and point
// markers over them (3).
enum class HoverDrawing { none, everyView, highlightOnly };

void HoverSteps(benchmark::State& state, HoverDrawing drawing)
{
    const int32_t savedStyle = theObjectEditorDisplay.effectiveDrawStyle;
    const GUISettings savedOptions = theGuiOptions;
    theObjectEditorDisplay.effectiveDrawStyle = state.range(1) == 3 ? 1 : int32_t(state.range(1));
    theGuiOptions.flatOutline = theGuiOptions.flatPoints = state.range(1) == 3;
    Views views(int(state.range(0)));
    Edit3D* editor = views.graphics->objectEditor.get();
    editor->state.hoverMeshNormal = editor->state.hoverMeshFast = true;
    ViewPane* pane = views.Pane();
    const int cx = (pane->left + pane->right) / 2, cy = (pane->bottom + pane->top) / 2;
    views.drawer->DropKeptFrame();
    views.frame->DrawGraphicsWindows(0);
    // One step untimed: the first hover step after the views were drawn
    // draws them in full, once, and would weigh on every step's mean.
    editor->MouseMove(pane, cx + 20, cy - 20, 0);
    editor->ApplyRefreshFlags();
    const int full = views.frame->graphicsRedraws, overlays = views.frame->overlayRedraws;
    GraphicsWindow* g = views.graphics;
    double driver = 0.0, pick = 0.0, overlay = 0.0;
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    int k = 0;
    for (auto _ : state) {
        k ^= 1;
        const auto moved = Clock::now();
        editor->MouseMove(pane, cx + 40 * k, cy - 30 - 10 * k, 0);
        pick += since(moved);
        const bool asked = editor->redrawViews || editor->redrawHighlight;
        if (drawing == HoverDrawing::everyView && asked) {
            editor->redrawViews = editor->redrawHighlight = false;
            views.frame->DrawGraphicsWindows(0);
        } else if (drawing == HoverDrawing::highlightOnly) {
            const auto drawn = Clock::now();
            editor->ApplyRefreshFlags();
            overlay += since(drawn);
            state.PauseTiming();
            const auto start = Clock::now();
            views.drawer->BeginDraw(nullptr);
            views.drawer->RestoreFrame(g->left, g->bottom, g->right, g->top);
            views.drawer->SwapBuffers();
            views.drawer->EndDraw(nullptr);
            driver += since(start);
            state.ResumeTiming();
        } else {
            editor->redrawViews = editor->redrawHighlight = false;
        }
    }
    const double steps = double(state.iterations());
    state.counters["pick ms"] = pick / steps;
    if (drawing == HoverDrawing::highlightOnly) {
        state.counters["drawing ms"] = overlay / steps;
        state.counters["driver ms"] = driver / steps;
    }
    state.counters["full redraws"] = double(views.frame->graphicsRedraws - full);
    state.counters["highlight redraws"] = double(views.frame->overlayRedraws - overlays);
    state.counters["faces"] = double(state.range(0) * state.range(0));
    if (drawing == HoverDrawing::highlightOnly)
        if (const char* path = std::getenv("KX_BENCH_HOVER_PICTURE")) views.WritePicture(path);
    theObjectEditorDisplay.effectiveDrawStyle = savedStyle;
    theGuiOptions = savedOptions;
}

void BM_HoverPick(benchmark::State& state) { HoverSteps(state, HoverDrawing::none); }
void BM_HoverStepRedrawingEveryView(benchmark::State& state) { HoverSteps(state, HoverDrawing::everyView); }
void BM_HoverStep(benchmark::State& state) { HoverSteps(state, HoverDrawing::highlightOnly); }

// One change of the selection in Point Edit's views, a face selected in
// place of another each step (range(1) 0), or every point, edge and face
// selected and cleared in turn (1; too many to draw apart, so drawn in full
// either way), or a point selected in place of another (2): every view drawn again with the
// selection in the meshes (as it was, range(2) 0; as while a drag runs), or
// the kept views put back and the selection drawn over them (as it is, 1).
// The views are wire (range(3) 0, or absent), flat (1), smooth (2), or flat
// with the outline and point markers over them (3).
void BM_SelectionChangeStep(benchmark::State& state)
{
    const int32_t shading = state.range(3) == 3 ? 1 : int32_t(state.range(3));
    const bool overlayPass = state.range(3) == 3;
    const int32_t savedStyle = theObjectEditorDisplay.effectiveDrawStyle;
    const GUISettings savedOptions = theGuiOptions;
    theObjectEditorDisplay.effectiveDrawStyle = shading;
    theGuiOptions.flatOutline = theGuiOptions.flatPoints = overlayPass;
    Views views(int(state.range(0)));
    Edit3D* editor = views.graphics->objectEditor.get();
    SimpleSolid& mesh = *static_cast<MeshCom*>(views.object->FirstComponent())->mesh;
    const bool everything = state.range(1) == 1, points = state.range(1) == 2, overlay = state.range(2) == 1;
    theMouseDrag.running = !overlay;
    views.drawer->DropKeptFrame();
    views.frame->DrawGraphicsWindows(0);
    editor->redrawViews = editor->redrawHighlight = false;
    const int full = views.frame->graphicsRedraws, overlays = views.frame->overlayRedraws;
    const int a = mesh.faceCount / 3, b = 2 * mesh.faceCount / 3;
    const int p = mesh.pointCount / 3, q = 2 * mesh.pointCount / 3;
    int k = 0;
    for (auto _ : state) {
        k ^= 1;
        if (points) {
            mesh.DeselectPoint(k ? p : q);
            mesh.SelectPoint(k ? q : p);
        } else if (everything) {
            if (k) mesh.SelectAllPoints(), mesh.SelectAllEdges(), mesh.SelectAllFaces();
            else mesh.DeselectAllPoints(), mesh.DeselectAllEdges(), mesh.DeselectAllFaces();
        } else {
            mesh.DeselectFace(k ? a : b);
            mesh.SelectFace(k ? b : a);
        }
        editor->SelectionChanged();
        editor->ApplyRefreshFlags();
        plat::MakeGLContextCurrent(views.context);
        glFinish();
    }
    theMouseDrag.running = false;
    state.counters["full redraws"] = double(views.frame->graphicsRedraws - full);
    state.counters["overlay redraws"] = double(views.frame->overlayRedraws - overlays);
    state.counters["faces"] = double(mesh.faceCount);
    if (const char* path = std::getenv("KX_BENCH_SELECTION_PICTURE"))
        views.WritePicture((std::string(path) + std::to_string(state.range(1)) + "-" + std::to_string(state.range(2)) +
                            "-" + std::to_string(state.range(3)) + ".ppm")
                               .c_str());
    theObjectEditorDisplay.effectiveDrawStyle = savedStyle;
    theGuiOptions = savedOptions;
}

// Where drawing the selection apart stops paying: a run of range(2)
// consecutive faces (range(1) 0) or points (2) selected in place of another
// as long, every view drawn again (range(3) 0) or the selection over the
// kept views (1). Past the editor's limit the step draws in full either way.
void BM_SelectionSizeStep(benchmark::State& state)
{
    Views views(int(state.range(0)));
    Edit3D* editor = views.graphics->objectEditor.get();
    SimpleSolid& mesh = *static_cast<MeshCom*>(views.object->FirstComponent())->mesh;
    const bool points = state.range(1) == 2, overlay = state.range(3) == 1;
    const int count = int(state.range(2));
    theMouseDrag.running = !overlay;
    views.drawer->DropKeptFrame();
    views.frame->DrawGraphicsWindows(0);
    editor->redrawViews = editor->redrawHighlight = false;
    const int full = views.frame->graphicsRedraws, overlays = views.frame->overlayRedraws;
    const int total = points ? mesh.pointCount : mesh.faceCount;
    const int a = total / 5, b = 3 * total / 5;
    int k = 0;
    for (auto _ : state) {
        k ^= 1;
        for (int i = 0; i < count; i++) {
            if (points) {
                mesh.DeselectPoint((k ? a : b) + i);
                mesh.SelectPoint((k ? b : a) + i);
            } else {
                mesh.DeselectFace((k ? a : b) + i);
                mesh.SelectFace((k ? b : a) + i);
            }
        }
        editor->SelectionChanged();
        editor->ApplyRefreshFlags();
        plat::MakeGLContextCurrent(views.context);
        glFinish();
    }
    theMouseDrag.running = false;
    state.counters["full redraws"] = double(views.frame->graphicsRedraws - full);
    state.counters["overlay redraws"] = double(views.frame->overlayRedraws - overlays);
}

// The end of a rubber band in Point Edit's views, wire (range(2) 0) or flat
// (1): the band's steps keep the views (untimed), then its end selects what
// lies in a small rectangle and every view is drawn again (as it was,
// range(1) 0), or the selection is drawn over the views the steps kept (1).
void BM_BandEndStep(benchmark::State& state)
{
    const int32_t savedStyle = theObjectEditorDisplay.effectiveDrawStyle;
    theObjectEditorDisplay.effectiveDrawStyle = int32_t(state.range(2));
    Views views(int(state.range(0)));
    Edit3D* editor = views.graphics->objectEditor.get();
    ViewPane* pane = views.Pane();
    GraphicsWindow* g = views.graphics;
    const bool overlay = state.range(1) == 1;
    const int full = views.frame->graphicsRedraws, overlays = views.frame->overlayRedraws;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The band's steps, as its tracking loop runs them.
        g->overlaysApart = true;
        views.drawer->DropKeptFrame();
        theMouseDrag.running = true;
        SelectRectangleCB band(pane);
        k ^= 1;
        const int x = pane->left + 100 + 40 * k, y = pane->bottom + 100;
        band.Press(x, y);
        band.Drag(x + 20, y + 20);
        band.Release(x + 20, y + 20);
        band.Finish();
        theMouseDrag.running = false;
        editor->redrawViews = editor->redrawHighlight = false;
        plat::MakeGLContextCurrent(views.context);
        glFinish();
        state.ResumeTiming();
        const int32_t rect[4] = {band.x0, band.y0, band.currentX, band.currentY};
        if (overlay) {
            pane->EndSelectRectangle();
            editor->SelectPointsInBand(pane, rect, 1);
        } else {
            // As the band's end was: the kept views dropped, all drawn again.
            g->overlaysApart = false;
            views.drawer->DropKeptFrame();
            pane->rubberBandVisible = false;
            editor->SelectPointsInBand(pane, rect, 1);
            editor->redrawHighlight = false;
            editor->redrawViews = true;
        }
        editor->ApplyRefreshFlags();
        plat::MakeGLContextCurrent(views.context);
        glFinish();
    }
    state.counters["full redraws"] = double(views.frame->graphicsRedraws - full);
    state.counters["overlay redraws"] = double(views.frame->overlayRedraws - overlays);
    const SimpleSolid& mesh = *static_cast<MeshCom*>(views.object->FirstComponent())->mesh;
    state.counters["selected points"] = double(mesh.CountSelectedPoints());
    state.counters["selected edges"] = double(mesh.CountSelectedEdges());
    theObjectEditorDisplay.effectiveDrawStyle = savedStyle;
}

} // namespace

BENCHMARK(BM_BandEndStep)
    ->ArgsProduct({{1000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionSizeStep)
    ->ArgsProduct({{1000}, {0, 2}, {4096, 65536, 250000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_SelectionChangeStep)
    ->ArgsProduct({{1000}, {0, 1, 2}, {0, 1}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_SelectionChangeStep)
    ->ArgsProduct({{1000}, {0, 2}, {0, 1}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_BandStepRedrawingEveryView)->Arg(317)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandStep)->Arg(317)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverPick)->Args({317, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStepRedrawingEveryView)->Args({317, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStep)->Args({317, 0})->Unit(benchmark::kMillisecond);
// At 10^6 faces in wire, flat and smooth views, and flat ones with the outline and markers.
BENCHMARK(BM_HoverStepRedrawingEveryView)->ArgsProduct({{1000}, {1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStep)->ArgsProduct({{1000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
