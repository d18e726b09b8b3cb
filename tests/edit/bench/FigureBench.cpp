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

void BM_RotateJointsStep(benchmark::State& state)
{
    PaintedFigure f;
    ArrowRotateJointFigCB cb;
    cb.Setup(nullptr, &f.pane, f.figure, f.bones[kBones / 2], 1, true, true, true, false);
    cb.Begin(1);
    float tip[3] = {};
    f.pane.WorldToScreen(cb.tipPoint, tip);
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
BENCHMARK(BM_RotateJointsStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// The same step with the figure editor's four views drawn after it
// (1024x768, each view framing the sheet and the figure).
void BM_RotateBoneStepWithFourViews(benchmark::State& state)
{
    OffscreenFrame views(1024, 768);
    {
        PaintedFigure f;
        views.Show(&f.project, EDIT_FIGURE);
        // Looking the same way at the middle of the sheet.
        views.FrameViews({160, 160, 0}, 420.0f);
        views.graphics->currentPane = views.graphics->panes[0].get();
        ViewPane* pane = views.Pane();
        views.frame->DrawGraphicsWindows(0);
        RotateBoneSteps(state, f, views.graphics->figureEditor.get(), pane, (pane->left + pane->right) / 2,
                        (pane->bottom + pane->top) / 2);
        if (const char* path = std::getenv("KX_BENCH_PICTURE")) views.WritePicture(path);
        state.counters["redraws"] = double(views.frame->graphicsRedraws) / double(state.iterations());
        views.graphics->SetProject(nullptr);
    }
}
BENCHMARK(BM_RotateBoneStepWithFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

// The brush (radius 50 pixels, 25 units in this pane: about 2,000 points)
// moves 10 pixels an event along the middle of the sheet.
void BM_PaintWeightEvent(benchmark::State& state)
{
    PaintedFigure f;
    ArrowBonePaintWeightFigCB cb(nullptr, &f.pane, f.figure, f.bones[kBones / 2], f.named, f.figure->root, 0.1f,
                                 50.0f);
    cb.Begin(1);
    cb.Press(200, 300);
    int x = 200;
    for (auto _ : state) {
        x = x > 600 ? 200 : x + 10;
        cb.Drag(x, 300);
    }
    state.counters["brushed"] = cb.PaintPoints(400.0f, 300.0f, 0.0f);
    cb.Complete(nullptr, false);
    state.counters["points"] = double(kSide + 1) * (kSide + 1);
}
BENCHMARK(BM_PaintWeightEvent)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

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
