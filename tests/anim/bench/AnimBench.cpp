// Skinning: one figure refresh after a joint change for a figure whose four
// bones carry a named object of 10^5 points bound by influence weights,
// beside a plain loop that blends the same four matrices over the same
// points with the same weights. IK: each solver on a chain of ten bones with
// three axes each, toward a reachable target. Scenes: one evaluation of a
// scene of 1,000 targets, cameras and lights in ten levels, keyed or not;
// one evaluation of ten figure elements of a 30-bone figure, each posing,
// solving and skinning its own copy. Scaling: one evaluation of 10^2 to 10^4
// keyed targets in chains of three beside a plain loop doing the same work
// over the same keys, and building such a scene element by element.
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 100000;

// A tube of kPoints points along the four bones (lengths 10, from y = 0 to
// 40), owned by the root and weighted by the four bones' capsules.
struct SkinnedFigure {
    Object object{"tube"};
    Figure figure{"figure"};
    std::vector<Bone*> bones;
    NamedObjectCom* named = new NamedObjectCom;

    SkinnedFigure()
    {
        auto mesh = std::make_unique<SimpleSolid>();
        for (int i = 0; i < kPoints; i++) {
            const float a = float(i % 16) * 0.3926991f;
            mesh->AddPoint({std::cos(a), 40.0f * float(i) / float(kPoints), std::sin(a)});
        }
        auto* shape = new MeshCom;
        shape->SetName("tube");
        shape->mesh = std::move(mesh);
        object.AddComponent(shape);
        Bone* parent = figure.root;
        for (int i = 0; i < 4; i++) {
            auto* b = new Bone(("b" + std::to_string(i)).c_str());
            figure.RegisterBone(b);
            parent->AddChild(b);
            b->EnableJointDOF('Z');
            bones.push_back(b);
            parent = b;
        }
        named->objectName = "tube";
        named->object = &object;
        figure.root->AddComponent(named);
        for (Bone* b : bones) named->AddWeightedByBone(b);
        named->SetSkinningMode(SKINNING_INFLUENCE);
        figure.UpdateBoneMatrices();
        figure.RefreshSkins();
    }
};

void BM_FigureRefreshSkins(benchmark::State& state)
{
    SkinnedFigure f;
    float angle = 0.0f;
    for (auto _ : state) {
        angle = angle > 40.0f ? 0.0f : angle + 1.0f;
        f.bones[2]->dofZ.angle = angle;
        f.figure.RefreshSkins();
        benchmark::DoNotOptimize(f.named->instances[0]->skinnedMesh.get());
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_FigureRefreshSkins)->Unit(benchmark::kMillisecond);

// The same four matrices blended over the same points with the same weights,
// written as one plain loop.
void BM_PlainFourMatrixBlend(benchmark::State& state)
{
    SkinnedFigure f;
    f.bones[2]->dofZ.angle = 20.0f;
    f.figure.RefreshSkins();
    const InstanceMesh& instance = *f.named->instances[0];
    const std::vector<Float4x4>& matrices = f.named->boneMatrices;
    std::vector<Point3> points(kPoints), out(kPoints);
    for (int i = 0; i < kPoints; i++) instance.baseMesh->GetPoint(i, points[size_t(i)]);
    const float* weights = instance.pointWeights.data();
    const int32_t* boneOf = instance.pointBones.data();
    for (auto _ : state) {
        for (size_t i = 0; i < size_t(kPoints); i++) {
            Point3 sum;
            for (size_t k = 0; k < 4; k++) {
                const float w = weights[4 * i + k];
                if (w == 0.0f) continue;
                sum += matrices[size_t(boneOf[4 * i + k])].TransformPoint(points[i]) * w;
            }
            out[i] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_PlainFourMatrixBlend)->Unit(benchmark::kMillisecond);

// Ten bones of length 10 up +Y, each with X, Y and Z limited to -90..90.
void BM_IKSolve(benchmark::State& state)
{
    Figure figure;
    Bone* parent = figure.root;
    std::vector<Bone*> bones;
    for (int i = 0; i < 10; i++) {
        auto* b = new Bone(("b" + std::to_string(i)).c_str());
        figure.RegisterBone(b);
        parent->AddChild(b);
        for (char axis : {'X', 'Y', 'Z'}) {
            JointDOF* dof = b->EnableJointDOF(axis);
            dof->minAngle = -90.0f;
            dof->maxAngle = 90.0f;
        }
        bones.push_back(b);
        parent = b;
    }
    auto* chain = new IKChain("spine");
    chain->SetBones(&figure, bones.front(), bones.back(), false);
    chain->SetSolverKind(int32_t(state.range(0)));
    figure.AddIKChain(chain);
    for (auto _ : state) {
        Bone::ResetJointAngles(figure.root, false);
        chain->target = {30.0f, 60.0f, 20.0f};
        chain->Reset();
        benchmark::DoNotOptimize(chain->Solve());
    }
    state.SetLabel(state.range(0) == 0 ? "jacobianinverse" : state.range(0) == 1 ? "jacobiantranspose" : "montecarlo");
}
BENCHMARK(BM_IKSolve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

// 100 chains ten elements deep under the root, the kinds taking turns; with
// keys, every element has keyed position, orientation and scale at frames 0
// and 71, and every third faces the top of the next chain.
void BM_SceneEvaluate(benchmark::State& state)
{
    const bool keyed = state.range(0) != 0;
    Scene scene(nullptr, "bench");
    std::vector<Element*> tops;
    std::vector<Element*> all;
    for (int chain = 0; chain < 100; chain++) {
        Element* parent = nullptr;
        for (int level = 0; level < 10; level++) {
            const int n = chain * 10 + level;
            Element* e = n % 3 == 0 ? static_cast<Element*>(new Target)
                         : n % 3 == 1 ? static_cast<Element*>(new Camera)
                                      : static_cast<Element*>(new Light);
            scene.AddElement(e);
            if (parent) e->SetParent(parent);
            if (!parent) tops.push_back(e);
            parent = e;
            all.push_back(e);
        }
    }
    for (size_t i = 0; i < all.size() && keyed; i++) {
        Element* e = all[i];
        const float f = float(i);
        e->SetPositionKeyed(0, {f, 10.0f, 0.0f});
        e->SetPositionKeyed(71, {0.0f, f, 10.0f});
        e->SetOrientationKeyed(0, Quaternion{});
        e->SetOrientationKeyed(71, Quaternion{0.0f, 0.38268343f, 0.0f, 0.92387953f});
        e->SetScaleKeyed(0, 1.0f);
        e->SetScaleKeyed(71, 1.5f);
        if (i % 3 == 0) {
            e->SetTargetName(tops[(i / 10 + 1) % tops.size()]->GetName());
            e->facesTarget = true;
        }
    }
    scene.ResolveElementTargets();
    int32_t frame = 0;
    for (auto _ : state) {
        scene.EvaluateAtFrame(frame);
        frame = (frame + 7) % 72;
    }
    state.SetLabel(keyed ? "keyed" : "no controllers");
}
BENCHMARK(BM_SceneEvaluate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

// N targets in chains of three under the root (a top, its child, that
// child's child), each with position keys at frames 0 and 71, made in one
// row hold so that the scene's making costs the same before and after.
struct KeyedChains {
    Scene scene{nullptr, "bench"};
    std::vector<Element*> elements;  // parents before their children

    explicit KeyedChains(int count)
    {
        Scene::RowUpdateHold hold(&scene);
        for (int i = 0; i < count; i++) {
            auto* e = new Target;
            scene.AddElement(e, i % 3 == 0 ? nullptr : elements.back());
            KeyChainElement(e, i);
            elements.push_back(e);
        }
        hold.Release();
    }

    static void KeyChainElement(Element* e, int i)
    {
        const float f = float(i % 1000) * 0.1f;
        e->SetPositionKeyed(0, {f, 10.0f, 0.0f});
        e->SetPositionKeyed(71, {0.0f, f, 10.0f - f});
    }
};

// One Scene::EvaluateAtFrame of N keyed targets in chains of three.
void BM_SceneEvaluateChains(benchmark::State& state)
{
    KeyedChains chains(int(state.range(0)));
    int32_t frame = 0;
    chains.scene.EvaluateAtFrame(frame);
    for (auto _ : state) {
        frame = (frame + 7) % 72;
        chains.scene.EvaluateAtFrame(frame);
    }
    state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_SceneEvaluateChains)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(false);

// The same work as a plain loop over the same key arrays: the two keys of
// each element's position curve (frames, values, tangents) interpolated at
// the frame, the element's matrix built from that position and its
// orientation, and multiplied by its parent's matrix (parents come first).
void BM_PlainEvaluateChains(benchmark::State& state)
{
    KeyedChains chains(int(state.range(0)));
    const size_t n = chains.elements.size();
    struct Keys {
        float frame0, frame1;
        Point3 controls[4];
        Quaternion orientation;
        int32_t parent;
    };
    std::vector<Keys> keys(n);
    for (size_t i = 0; i < n; i++) {
        Element* e = chains.elements[i];
        const Bezier& curve = *e->FindController("position")->track->pointCurve;
        const PKnot& a = curve.knots[0];
        const PKnot& b = curve.knots[1];
        keys[i] = {float(a.frame), float(b.frame), {a.value, a.value + a.outTangent, b.value - b.inTangent, b.value},
                   e->orientation, i % 3 == 0 ? -1 : int32_t(i - 1)};
    }
    std::vector<Float4x4> world(n);
    int32_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 7) % 72;
        for (size_t i = 0; i < n; i++) {
            const Keys& k = keys[i];
            const float t = std::clamp((float(frame) - k.frame0) / (k.frame1 - k.frame0), 0.0f, 1.0f);
            const Point3 p = BezierPoint(k.controls, t);
            Float4x4 local;
            k.orientation.ToMatrix(local);
            local.At(3, 0) = p.x, local.At(3, 1) = p.y, local.At(3, 2) = p.z;
            if (k.parent < 0) world[i] = local;
            else Float4x4::Multiply(world[i], local, world[size_t(k.parent)]);
        }
        benchmark::DoNotOptimize(world.data());
    }
    state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_PlainEvaluateChains)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(false);

// Building a keyed scene element by element, as a user or a script does:
// each target added, then keyed at frames 0 and 71, with the scene's rows
// kept up to date as it goes; beside it (held) the same steps in one row
// hold, the rows built once at the end.
void BM_SceneKeyElementByElement(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool held = state.range(1) != 0;
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(nullptr, "bench");
        {
            Scene::RowUpdateHold hold(held ? scene.get() : nullptr);
            Element* previous = nullptr;
            for (int i = 0; i < count; i++) {
                auto* e = new Target;
                scene->AddElement(e, i % 3 == 0 ? nullptr : previous);
                KeyedChains::KeyChainElement(e, i);
                previous = e;
            }
            hold.Release();
        }
        benchmark::DoNotOptimize(scene->sceneTrack.next);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = count;
    state.SetLabel(held ? "rows held" : "rows as it goes");
}
BENCHMARK(BM_SceneKeyElementByElement)->Args({1000, 0})->Args({1000, 1})->Args({3000, 0})->Args({3000, 1})
    ->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(false);

// Ten figure elements of a figure of 30 bones in one line (10 units each)
// whose first bone carries a named object of 10^4 points along them, bound
// by the 30 bones' influences; each element keys the goal of the chain of
// the last five bones, which is active, to a point it moves toward.
void BM_FigureElementsEvaluate(benchmark::State& state)
{
    constexpr int kSkinPoints = 10000, kBones = 30, kElements = 10;
    Project project;
    auto* object = new Object("tube");
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < kSkinPoints; i++) {
        const float a = float(i % 16) * 0.3926991f;
        mesh->AddPoint({std::cos(a), 10.0f * kBones * float(i) / float(kSkinPoints), std::sin(a)});
    }
    auto* shape = new MeshCom;
    shape->SetName("tube");
    shape->mesh = std::move(mesh);
    object->AddComponent(shape);
    project.objects.Insert(object);
    auto* figure = new Figure("line");
    std::vector<Bone*> bones;
    Bone* parent = figure->root;
    for (int i = 0; i < kBones; i++) {
        auto* b = new Bone(("b" + std::to_string(i)).c_str());
        figure->RegisterBone(b);
        parent->AddChild(b);
        for (char axis : {'X', 'Z'}) {
            JointDOF* dof = b->EnableJointDOF(axis);
            dof->minAngle = -90.0f;
            dof->maxAngle = 90.0f;
        }
        bones.push_back(b);
        parent = b;
    }
    auto* named = new NamedObjectCom;
    named->objectName = "tube";
    named->object = object;
    named->figure = figure;
    bones[0]->AddComponent(named);
    for (Bone* b : bones) named->AddWeightedByBone(b);
    named->SetSkinningMode(SKINNING_INFLUENCE);
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, bones[kBones - 5], bones[kBones - 1], false);
    figure->AddIKChain(chain);
    figure->UpdateBoneMatrices();
    project.figures.Insert(figure);

    Scene scene(&project, "bench");
    for (int i = 0; i < kElements; i++) {
        EFigure* e = scene.AddFigureElement(figure);
        e->SetPositionValue({40.0f * float(i), 0.0f, 0.0f});
        e->ResolveFigureReference(&project);
        Controller* goal = e->NewChannelController("ikpos.reach", false, nullptr, 0);
        goal->SetPointKey(0, {40.0f * float(i) + 20.0f, 270.0f, 0.0f});
        goal->SetPointKey(71, {40.0f * float(i) - 20.0f, 280.0f, 10.0f});
        e->NewChannelController("ikact.reach", false, nullptr, 0)->SetBoolKey(0, 1);
        e->BindIKControllers(&project);
    }
    int32_t frame = 0;
    for (auto _ : state) {
        scene.EvaluateAtFrame(frame);
        frame = (frame + 7) % 72;
    }
    state.counters["elements"] = kElements;
}
BENCHMARK(BM_FigureElementsEvaluate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
