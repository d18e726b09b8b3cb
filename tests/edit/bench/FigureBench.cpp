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
#include "edit/figure/EditFigure.h"
#include "edit/figure/FigureRotateBone.h"
#include "edit/figure/FigureRotateJoint.h"
#include "edit/figure/FigureWeightPaint.h"
#include "edit/base/ViewPane.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"

#include "GridMesh.h"
#include "OffscreenFrame.h"
#include "PlainViews.h"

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

// A Rotate Bone drag of the middle bone about the point (x, y) of the pane,
// pressed as the figure editor's press handler does; each Step moves the
// pointer on and runs one drag step: the bone turned, the figure recomputed
// and, while a frame exists, the views drawn again.
struct RotateBoneDrag {
    ArrowRotateBoneFigCB cb;
    int x, y, dx = 10;
    RotateBoneDrag(PaintedFigure& f, EditKx* editor, ViewPane* pane, int x, int y) : x(x), y(y)
    {
        cb.Setup(editor, pane, f.figure, f.figure, f.bones[kBones / 2], 2, 'Z', false);
        cb.useParentFrame = true;
        cb.figureDocument = f.figure;
        cb.Begin(1);
        cb.Press(x, y);
    }
    ~RotateBoneDrag() { cb.FinishRotation(nullptr, false); }
    void Step()
    {
        dx = dx > 60 ? 10 : dx + 1;
        cb.Drag(x + dx, y);
    }
};

void BM_RotateBoneStep(benchmark::State& state)
{
    PaintedFigure f;
    RotateBoneDrag drag(f, nullptr, &f.pane, 400, 300);
    for (auto _ : state) drag.Step();
    state.counters["faces"] = double(kSide) * kSide;
}
BENCHMARK(BM_RotateBoneStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// A Rotate Joints drag of the middle bone from its tip, in the pane.
struct RotateJointsDrag {
    ArrowRotateJointFigCB cb;
    int x = 0, y = 0, dx = 10;
    RotateJointsDrag(PaintedFigure& f, EditKx* editor, ViewPane* pane)
    {
        cb.Setup(editor, pane, f.figure, f.bones[kBones / 2], 1, true, true, true, false);
        cb.Begin(1);
        float tip[3] = {};
        pane->WorldToScreen(cb.tipPoint, tip);
        x = static_cast<int>(tip[0]), y = static_cast<int>(tip[1]);
        cb.Press(x, y);
    }
    ~RotateJointsDrag() { cb.Finish(nullptr, false); }
    void Step()
    {
        dx = dx > 60 ? 10 : dx + 1;
        cb.Drag(x + dx, y - dx / 2);
    }
};

void BM_RotateJointsStep(benchmark::State& state)
{
    PaintedFigure f;
    RotateJointsDrag drag(f, nullptr, &f.pane);
    for (auto _ : state) drag.Step();
    state.counters["faces"] = double(kSide) * kSide;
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
    // The skinned sheet the views draw, as it is now.
    const SimpleSolid* Sheet() const { return f.named->instances.empty() ? nullptr : f.named->instances[0]->Newest(); }
    ViewPane* Pane() const { return views.Pane(); }
};

// The step with the four views drawn after it, beside the step without
// drawing and the plain draw of the same triangles (StepBesidePlainViews).
void BM_RotateBoneStepWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    ViewPane* pane = v.Pane();
    RotateBoneDrag drag(v.f, v.Editor(), pane, (pane->left + pane->right) / 2, (pane->bottom + pane->top) / 2);
    StepBesidePlainViews(state, v.views, [&] { drag.Step(); }, [&] { return v.Sheet(); });
}
BENCHMARK(BM_RotateBoneStepWithFourViews)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

// Events of the weight brush (radius 50 pixels) moving 10 pixels an event
// along the row y of the pane, from x0 to x1 and again.
struct WeightBrushStrokes {
    ArrowBonePaintWeightFigCB cb;
    int x0, x1, y, x;
    WeightBrushStrokes(PaintedFigure& f, EditFigure* editor, ViewPane* pane, int x0, int x1, int y)
        : cb(editor, pane, f.figure, f.bones[kBones / 2], f.named, f.figure->root, 0.1f, 50.0f), x0(x0), x1(x1),
          y(y), x(x0)
    {
        cb.Begin(1);
        cb.Press(x0, y);
    }
    ~WeightBrushStrokes() { cb.Complete(nullptr, false); }
    void Step()
    {
        x = x > x1 ? x0 : x + 10;
        cb.Drag(x, y);
    }
    // Points under the brush in the middle of the stroke.
    int Brushed() { return cb.PaintPoints(float(x0 + x1) / 2, float(y), 0.0f); }
};

// In this pane 50 pixels are 25 units: about 2,000 points under the brush.
void BM_PaintWeightEvent(benchmark::State& state)
{
    PaintedFigure f;
    WeightBrushStrokes brush(f, nullptr, &f.pane, 200, 600, 300);
    for (auto _ : state) brush.Step();
    state.counters["brushed"] = brush.Brushed();
    state.counters["points"] = double(kSide + 1) * (kSide + 1);
}
BENCHMARK(BM_PaintWeightEvent)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// Rotate Joints and the weight brush with the four views drawn after each
// event, as the figure editor redraws them (the brush across the front view's
// sheet: about 5,300 points under it), each beside the step without drawing
// and the plain draw.
void BM_RotateJointsStepWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    RotateJointsDrag drag(v.f, v.Editor(), v.Pane());
    StepBesidePlainViews(state, v.views, [&] { drag.Step(); }, [&] { return v.Sheet(); });
}
BENCHMARK(BM_RotateJointsStepWithFourViews)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_PaintWeightEventWithFourViews(benchmark::State& state)
{
    FigureInFourViews v;
    ViewPane* pane = v.Pane();
    const int middle = (pane->left + pane->right) / 2, y = (pane->bottom + pane->top) / 2;
    WeightBrushStrokes brush(v.f, v.Editor(), pane, middle - 150, middle + 150, y);
    StepBesidePlainViews(state, v.views, [&] { brush.Step(); }, [&] { return v.Sheet(); });
    state.counters["brushed"] = brush.Brushed();
}
BENCHMARK(BM_PaintWeightEventWithFourViews)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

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
