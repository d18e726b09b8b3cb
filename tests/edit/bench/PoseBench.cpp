// One IK drag step of a figure element in the scene editor, and one Play
// frame of its keyed scene, each beside the same step without drawing and a
// plain draw of the views' triangles (StepBesidePlainViews), and one draw of
// the four views alone (off-screen, 1024x768). The figure: a pelvis above three legs of five bones,
// each leg ending in a position chain; the pelvis carries a named object of
// about 10^5 faces with painted weights (four bones a point). Dragging the
// pelvis moves the element while the three chains hold their goals: a step
// solves the three chains, keys their joints and the element's position,
// evaluates and re-skins the element, and draws the views.
#include "OffscreenFrame.h"
#include "PlainViews.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/tracks/Controller.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/PoseIKDrag.h"
#include "model/EditingSettings.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"

#include "GridMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSide = 317;  // 100,489 quads
constexpr int kLegs = 3, kLegBones = 5;

struct PosedViews : OffscreenFrame {
    Project project;
    Object* object = new Object("sheet");
    Figure* figure = new Figure("body");
    std::vector<Bone*> bones;  // pelvis, then the legs
    Scene* scene = nullptr;
    EditScene* editor = nullptr;
    EFigure* element = nullptr;

    PosedViews() : OffscreenFrame(kWidth, kHeight)
    {
        InstallAnimationDocuments();
        auto* shape = new MeshCom;
        shape->SetName("sheet");
        shape->mesh = BuildGridMesh(kSide);
        // The grid's faces look down -z; the views look from +z, where
        // one-sided faces seen from behind are not drawn.
        shape->mesh->FlipFaces(false);
        object->AddComponent(shape);
        project.AddObject(object);
        object->ResolveMaterials(&project);
        project.AddFigure(figure);

        // The pelvis, and three legs fanned out from its tip, each bone free
        // about Z and bent a little so the chains are not straight.
        auto* pelvis = AddBone(figure->root, "pelvis", 20.0f);
        for (int leg = 0; leg < kLegs; leg++) {
            Bone* parent = pelvis;
            for (int i = 0; i < kLegBones; i++) {
                auto* b = AddBone(parent, ("leg" + std::to_string(leg) + "_" + std::to_string(i)).c_str(), 50.0f);
                JointDOF z;
                z.enabled = z.unlimited = true;
                z.angle = z.defaultAngle = i == 0 ? float(leg - 1) * 40.0f : 8.0f;
                b->SetJointDOFZ(z);
                parent = b;
            }
            auto* chain = new IKChain(("leg" + std::to_string(leg)).c_str());
            chain->SetBones(figure, bones[size_t(1 + leg * kLegBones)], parent, false);
            chain->lockPosition = true;
            figure->AddIKChain(chain);
        }
        figure->PrepareIKChains();

        auto* named = new NamedObjectCom;
        named->objectName = "sheet";
        named->object = object;
        // The figure's copy in the scene leaves out the root's own objects.
        pelvis->AddComponent(named);
        for (Bone* b : bones) named->AddWeightedByBone(b);
        named->SetSkinningMode(SKINNING_PAINTED);
        figure->UpdateBoneMatrices();
        figure->RefreshSkins();
        named->SyncWeightTables();
        const int count = int(bones.size());
        for (auto& table : *named->GetWeightTables()) {
            const int points = table->Count();
            for (int p = 0; p < points; p++) {
                const int first = (p / (kSide + 1)) * (count - 4) / (kSide + 1);
                const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
                for (int k = 0; k < 4; k++) {
                    table->bones[4 * p + k] = first + k;
                    table->weights[4 * p + k] = w[k];
                }
            }
        }
        named->RestoreWeightTables(nullptr);

        scene = static_cast<Scene*>(project.NewScene());
        scene->SetFrameCount(40);
        element = scene->AddFigureElement(figure);
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_SCENE, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, kWidth, kHeight);
        graphics->currentPane = graphics->panes[0].get();
        editor = graphics->sceneEditor.get();
        if (editor->scene != scene || !element || !element->instance) std::abort();
        editor->SelectTool(SCENE_TOOL_INVERSE_KINEMATICS, 1);
        editor->animate = true;
        FrameViews({160, 160, 0}, 420.0f);
        Pane()->SetViewType(VIEW_FRONT);
        Pane()->SetViewSize(420.0f);
        Pane()->SetCenter({160, 160, 0});
        Pane()->SetEye({160, 160, 500});
        Pane()->UpdateMatrices();
        // The goals where the feet stand now.
        scene->EvaluateAtFrame(0);
        for (IKChain* c = element->instance->ikChains; c; c = static_cast<IKChain*>(c->next))
            element->GetBoneTipWorldPosition(&c->goalPosition, c->endBone);
        scene->EvaluateAtFrame(0);
        frame->DrawGraphicsWindows(0);
    }
    ~PosedViews() { graphics->SetProject(nullptr); }

    Bone* AddBone(Bone* parent, const char* name, float length)
    {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(length);
        bones.push_back(b);
        return b;
    }
    // The element's skinned sheet the views draw, as it is now.
    const SimpleSolid* Sheet() const
    {
        const Bone* pelvis = element->instance ? element->instance->FindBone("pelvis") : nullptr;
        for (ComRec* c = pelvis ? pelvis->components : nullptr; c; c = static_cast<ComRec*>(c->next))
            if (auto* named = dynamic_cast<NamedObjectCom*>(c); named && !named->instances.empty())
                return named->instances[0]->Newest();
        return nullptr;
    }
    std::vector<std::unique_ptr<IKDragHandle>> PelvisHandles() const
    {
        std::vector<std::unique_ptr<IKDragHandle>> handles;
        for (IKChain* c = element->instance->ikChains; c; c = static_cast<IKChain*>(c->next)) {
            handles.push_back(IKDragHandle::OnChain(c->endBone, 0));
            c->Invalidate();
            c->BuildJointList();
        }
        return handles;
    }
};

// The pelvis dragged up and down by up to 6 pixels: three chains solved and
// keyed, the element keyed and evaluated, the skin deformed, the views drawn.
void BM_SceneIKDragStep(benchmark::State& state)
{
    PosedViews views;
    auto handles = views.PelvisHandles();
    SceneArrowIKCB cb;
    cb.Setup(views.editor, views.Pane(), views.scene, &handles, views.element, 0);
    cb.SetGoalSource(true);
    cb.Begin(1);
    const int x = (views.Pane()->left + views.Pane()->right) / 2, y = (views.Pane()->bottom + views.Pane()->top) / 2;
    cb.Press(x, y);
    int dy = 1;
    StepBesidePlainViews(state, views, [&] {
        dy = dy >= 6 ? 1 : dy + 1;
        cb.Drag(x, y + dy);
    }, [&] { return views.Sheet(); });
    if (const char* path = std::getenv("KX_BENCH_PICTURE")) views.WritePicture(path);
    cb.FinishIK(nullptr, false);
    state.counters["faces"] = double(kSide) * kSide;
    state.counters["chains"] = double(handles.size());
}
BENCHMARK(BM_SceneIKDragStep)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

// One frame of playback: the scene moved to the next frame (the joints keyed
// at 0 and 39 interpolated, the chains solved), the element re-skinned and
// the four views drawn.
void BM_ScenePlayFrame(benchmark::State& state)
{
    PosedViews views;
    views.element->KeyJointChannels(0, false, false, false);
    views.element->SetPositionKeyed(0, {0, 0, 0});
    views.element->SetPositionKeyed(39, {0, 30, 0});
    int32_t f = 0;
    StepBesidePlainViews(state, views, [&] {
        f = f >= 39 ? 0 : f + 1;
        views.editor->ShowFrame(f, 0);
    }, [&] { return views.Sheet(); });
    state.counters["faces"] = double(kSide) * kSide;
}
BENCHMARK(BM_ScenePlayFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_PosedDrawFourViews(benchmark::State& state)
{
    PosedViews views;
    for (auto _ : state) views.frame->DrawGraphicsWindows(0);
    state.counters["faces"] = double(kSide) * kSide;
}
BENCHMARK(BM_PosedDrawFourViews)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace
