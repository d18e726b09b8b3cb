// The scene editor on a scene of 200 elements in four views (off-screen,
// 1024x768): one hover step (the pick and the highlight it moves, nothing
// drawn), one step of a Move drag with all 200 selected (the scene evaluated,
// the status line, the four views drawn) beside the step without drawing and
// a plain draw of the same triangles, and one draw of the four views alone.
#include "OffscreenFrame.h"
#include "PlainViews.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "edit/scene/EditScene.h"
#include "edit/scene/SceneMoveTools.h"
#include "model/EditingSettings.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kElements = 200;

// 200 targets on a 20 x 10 grid 30 units apart, all selected, in the scene
// editor's four views with the Move tool.
struct SceneViews : OffscreenFrame {
    Project project;
    Scene* scene = nullptr;
    EditScene* editor = nullptr;

    SceneViews() : OffscreenFrame(kWidth, kHeight)
    {
        InstallAnimationDocuments();
        ShowCamera = true;
        scene = static_cast<Scene*>(project.NewScene());
        for (int i = 0; i < kElements; i++) {
            auto* t = new Target();
            t->SetName(("t" + std::to_string(i)).c_str());
            t->SetPositionValue({float(i % 20) * 30.0f - 300.0f, float(i / 20) * 30.0f, 0.0f});
            scene->AddElement(t);
        }
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_SCENE, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, kWidth, kHeight);
        graphics->currentPane = graphics->panes[0].get();
        editor = graphics->sceneEditor.get();
        if (editor->scene != scene) std::abort();
        editor->SelectTool(SCENE_TOOL_MOVE, 1);
        scene->SelectAll();
        ViewPane* front = Pane();
        front->shading = 2;
        front->SetViewType(VIEW_FRONT);
        front->SetViewSize(700.0f);
        front->SetCenter({0, 150, 0});
        front->SetEye({0, 150, 500});
        front->UpdateMatrices();
        scene->EvaluateAtFrame(0);
        frame->DrawGraphicsWindows(0);
        if (const char* path = std::getenv("KX_BENCH_PICTURE")) WritePicture(path);
    }
    ~SceneViews() { graphics->SetProject(nullptr); }
    // The graphics-window pixel of a point in the current pane.
    void Pixel(const Point3& p, int* x, int* y) const
    {
        float out[3] = {};
        Pane()->WorldToScreen(p, out);
        *x = int(out[0]);
        *y = int(out[1]);
    }
};

// The pointer goes back and forth between two elements, so the highlight
// moves every step.
void BM_SceneHoverStep(benchmark::State& state)
{
    SceneViews views;
    views.editor->SelectTool(SCENE_TOOL_SELECT, 1);  // it hovers elements
    int ax = 0, ay = 0, bx = 0, by = 0;
    views.Pixel(views.scene->FindElement("t45")->GetWorldPosition(), &ax, &ay);
    views.Pixel(views.scene->FindElement("t46")->GetWorldPosition(), &bx, &by);
    bool flip = false;
    int found = 0;
    for (auto _ : state) {
        flip = !flip;
        views.editor->MouseMove(views.Pane(), flip ? ax : bx, flip ? ay : by, 0);
        found += views.editor->hover->highlighted ? 1 : 0;
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["elements"] = kElements;
}
BENCHMARK(BM_SceneHoverStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// One Move step with every element selected: the scene evaluated, the
// elements placed, the status line and the four views drawn; beside it the
// step without drawing and the plain draw of the views' triangles (the 200
// boxes, the floor and the camera in each pane).
void BM_SceneMoveStep(benchmark::State& state)
{
    SceneViews views;
    ArrowMoveSceneCB cb;
    cb.Setup(views.editor, views.Pane(), views.scene, nullptr);
    PickIdentity nothing;
    cb.pick = &nothing;
    cb.Begin(1);
    cb.Press(500, 400);
    int dx = 10;
    StepBesidePlainViews(state, views, [&] {
        dx = dx > 60 ? 10 : dx + 1;
        cb.Drag(500 + dx, 400);
    }, [] { return static_cast<const SimpleSolid*>(nullptr); });
    cb.Finish();
    cb.Complete(nullptr, false);
    state.counters["moved"] = kElements;
}
BENCHMARK(BM_SceneMoveStep)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_SceneDrawFourViews(benchmark::State& state)
{
    SceneViews views;
    for (auto _ : state) views.frame->DrawGraphicsWindows(0);
}
BENCHMARK(BM_SceneDrawFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace
