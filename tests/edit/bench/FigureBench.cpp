// One step of the figure editor's Rotate Bone and Rotate Joints drags on a
// figure of 60 bones whose root carries a named object of about 10^5 faces
// with painted weights (four bones a point): the whole recompute a step runs
// (bone matrices, binding, skinning, subdivision; for the joint drag also the
// child bone held in place), Rotate Bone also with the drawing of the four
// views the step asks for (the figure editor on an off-screen context), beside
// the skinning pass alone. One event of the weight brush on the same object:
// projecting every point, the merge of the painted ones and the skins deformed
// again.
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "edit/EditFigure.h"
#include "edit/FigureRotateBone.h"
#include "edit/FigureRotateJoint.h"
#include "edit/FigureWeightPaint.h"
#include "edit/ViewPane.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"

#include "GridMesh.h"
#include "OffscreenFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 317;  // 100,489 quads
constexpr int kBones = 60;

struct PaintedFigure {
    Project project;
    Object* object = new Object("sheet");
    Figure* figure = new Figure("figure");
    std::vector<Bone*> bones;
    NamedObjectCom* named = new NamedObjectCom;
    ViewPane pane;

    PaintedFigure()
    {
        auto* shape = new MeshCom;
        shape->SetName("sheet");
        shape->mesh = BuildGridMesh(kSide);
        object->AddComponent(shape);
        project.AddObject(object);
        object->ResolveMaterials(&project);  // as a read does: the mesh's faces get the default material
        project.AddFigure(figure);
        project.currentFigure = figure;
        const float step = float(kSide) / kBones;
        Bone* parent = figure->root;
        for (int i = 0; i < kBones; i++) {
            auto* b = new Bone((std::string("b") += std::to_string(i)).c_str());
            figure->RegisterBone(b);
            parent->AddChild(b);
            b->SetLength(step);
            bones.push_back(b);
            parent = b;
        }
        named->objectName = "sheet";
        named->object = object;
        figure->root->AddComponent(named);
        for (Bone* b : bones) named->AddWeightedByBone(b);
        named->SetSkinningMode(SKINNING_PAINTED);
        figure->UpdateBoneMatrices();
        figure->RefreshSkins();
        named->SyncWeightTables();
        // Each point: the bone at its height and the next three, 0.4 to 0.1.
        for (auto& table : *named->GetWeightTables()) {
            const int count = table->Count();
            for (int p = 0; p < count; p++) {
                const int row = p / (kSide + 1);
                const int first = std::min(kBones - 4, int(float(row) / step));
                const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
                for (int k = 0; k < 4; k++) {
                    table->bones[4 * p + k] = first + k;
                    table->weights[4 * p + k] = w[k];
                }
            }
        }
        named->RestoreWeightTables(nullptr);
        figure->RefreshSkins();
        pane.SetPaneSize(800, 600);
        pane.SetViewType(VIEW_FRONT);
        pane.SetViewSize(400.0f);
        pane.SetCenter({150, 150, 0});
        pane.SetEye({150, 150, 500});
        pane.UpdateMatrices();
    }
};

// Drag steps in the pane about the point (x, y), as the figure editor's
// press handler runs them: each step turns the bone, recomputes the figure
// and, while a frame exists, draws the views again.
void RotateBoneSteps(benchmark::State& state, PaintedFigure& f, EditKx* editor, ViewPane* pane, int x, int y)
{
    ArrowRotateBoneFigCB cb;
    cb.Setup(editor, pane, f.figure, f.figure, f.bones[kBones / 2], 2, 'Z', false);
    cb.useParentFrame = true;
    cb.figureDocument = f.figure;
    cb.Begin(1);
    cb.Press(x, y);
    int dx = 10;
    for (auto _ : state) {
        dx = dx > 60 ? 10 : dx + 1;
        cb.Drag(x + dx, y);
    }
    cb.FinishRotation(nullptr, false);
    state.counters["faces"] = double(kSide) * kSide;
}

void BM_RotateBoneStep(benchmark::State& state)
{
    PaintedFigure f;
    RotateBoneSteps(state, f, nullptr, &f.pane, 400, 300);
}
BENCHMARK(BM_RotateBoneStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Rotate Joints steps on the middle bone from its tip, in the pane.
void RotateJointsSteps(benchmark::State& state, PaintedFigure& f, EditKx* editor, ViewPane* pane)
{
    ArrowRotateJointFigCB cb;
    cb.Setup(editor, pane, f.figure, f.bones[kBones / 2], 1, true, true, true, false);
    cb.Begin(1);
    float tip[3] = {};
    pane->WorldToScreen(cb.tipPoint, tip);
    const int x = static_cast<int>(tip[0]), y = static_cast<int>(tip[1]);
    cb.Press(x, y);
    int dx = 10;
    for (auto _ : state) {
        dx = dx > 60 ? 10 : dx + 1;
        cb.Drag(x + dx, y - dx / 2);
    }
    cb.Finish(nullptr, false);
    state.counters["faces"] = double(kSide) * kSide;
}

void BM_RotateJointsStep(benchmark::State& state)
{
    PaintedFigure f;
    RotateJointsSteps(state, f, nullptr, &f.pane);
}
BENCHMARK(BM_RotateJointsStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// The figure editor's four views on an off-screen context (1024x768), each
// framing the sheet and the figure, the first one current. The views go
// before the figure: the graphics window lets go of the project first.
struct FigureInFourViews {
    OffscreenFrame views{1024, 768};
    PaintedFigure f;

    FigureInFourViews()
    {
        views.Show(&f.project, EDIT_FIGURE);
        // Looking the same way at the middle of the sheet.
        views.FrameViews({160, 160, 0}, 420.0f);
        views.graphics->currentPane = views.graphics->panes[0].get();
        views.frame->DrawGraphicsWindows(0);
    }
    ~FigureInFourViews()
    {
        if (const char* path = std::getenv("KX_BENCH_PICTURE")) views.WritePicture(path);
        views.graphics->SetProject(nullptr);
    }
    EditFigure* Editor() const { return views.graphics->figureEditor.get(); }
    ViewPane* Pane() const { return views.Pane(); }
    void CountRedraws(benchmark::State& state) const
    {
        state.counters["redraws"] = double(views.frame->graphicsRedraws) / double(std::max<int64_t>(state.iterations(), 1));
    }
};

// Rotate Bone with the four views drawn after each step.
void BM_RotateBoneStepWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    ViewPane* pane = v.Pane();
    RotateBoneSteps(state, v.f, v.Editor(), pane, (pane->left + pane->right) / 2, (pane->bottom + pane->top) / 2);
    v.CountRedraws(state);
}
BENCHMARK(BM_RotateBoneStepWithFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Events of the weight brush (radius 50 pixels) moving 10 pixels an event
// along the row y of the pane, from x0 to x1 and again.
void PaintWeightEvents(benchmark::State& state, PaintedFigure& f, EditFigure* editor, ViewPane* pane, int x0, int x1,
                       int y)
{
    ArrowBonePaintWeightFigCB cb(editor, pane, f.figure, f.bones[kBones / 2], f.named, f.figure->root, 0.1f,
                                 50.0f);
    cb.Begin(1);
    cb.Press(x0, y);
    int x = x0;
    for (auto _ : state) {
        x = x > x1 ? x0 : x + 10;
        cb.Drag(x, y);
    }
    state.counters["brushed"] = cb.PaintPoints(float(x0 + x1) / 2, float(y), 0.0f);
    cb.Complete(nullptr, false);
    state.counters["points"] = double(kSide + 1) * (kSide + 1);
}

// In this pane 50 pixels are 25 units: about 2,000 points under the brush.
void BM_PaintWeightEvent(benchmark::State& state)
{
    PaintedFigure f;
    PaintWeightEvents(state, f, nullptr, &f.pane, 200, 600, 300);
}
BENCHMARK(BM_PaintWeightEvent)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Rotate Joints and the weight brush with the four views drawn after each
// event, as the figure editor redraws them (the brush across the front view's
// sheet: about 5,300 points under it).
void BM_RotateJointsStepWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    RotateJointsSteps(state, v.f, v.Editor(), v.Pane());
    v.CountRedraws(state);
}
BENCHMARK(BM_RotateJointsStepWithFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_PaintWeightEventWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    ViewPane* pane = v.Pane();
    const int middle = (pane->left + pane->right) / 2, y = (pane->bottom + pane->top) / 2;
    PaintWeightEvents(state, v.f, v.Editor(), pane, middle - 150, middle + 150, y);
    v.CountRedraws(state);
}
BENCHMARK(BM_PaintWeightEventWithFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_SkinningPassAlone(benchmark::State& state)
{
    PaintedFigure f;
    float angle = 0.0f;
    for (auto _ : state) {
        angle = angle > 40.0f ? 0.0f : angle + 1.0f;
        Quaternion q;
        q.SetAxisAngle({0, 0, 1}, angle * 0.0174533f);
        f.bones[kBones / 2]->SetOrientation(q);
        Bone::SkinOwnedObjects(f.figure->root);
    }
}
BENCHMARK(BM_SkinningPassAlone)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace
