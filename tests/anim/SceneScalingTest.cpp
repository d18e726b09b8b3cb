// Large scenes: the evaluation of a generated keyed scene gives the same bits
// as the tree walks, and rows kept up to date step by step while a scene is
// built element by element are the rows one full rebuild makes.
#include "anim/scene/Scene.h"
#include "anim/tracks/TimelineView.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SceneScalingTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theSceneWindows.Install(&windows);
        savedRect = theTimelineView->rect;
        theTimelineView->rect = {0, 0, 600, 200};
    }
    void TearDown() override
    {
        theTimelineView->rect = savedRect;
        theSceneWindows.Install(nullptr);
        HeadlessTest::TearDown();
    }

    SceneWindows windows;
    DrawRect savedRect;
};

// A fixed pseudo-random sequence, the same on every machine.
struct ScalingSequence {
    uint32_t state = 12345u;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Below(int32_t n) { return int32_t(Next() % uint32_t(n)); }
    float Between(float low, float high) { return low + (high - low) * float(Next() % 10000u) / 10000.0f; }
};

// Targets, cameras and lights in turn, each under the root or under an
// earlier element; position keys on all, orientation keys on every second,
// scale keys on every fourth; every fifth faces an earlier element, every
// seventh faces along its path, every eleventh does not roll.
std::vector<Element*> MakeGeneratedScene(Scene& scene, int count)
{
    ScalingSequence random;
    std::vector<Element*> made;
    for (int i = 0; i < count; i++) {
        Element* e = i % 3 == 0 ? static_cast<Element*>(new Target)
                     : i % 3 == 1 ? static_cast<Element*>(new Camera)
                                  : static_cast<Element*>(new Light);
        Element* parent = !made.empty() && random.Below(3) != 0 ? made[size_t(random.Below(int32_t(made.size())))]
                                                                 : nullptr;
        scene.AddElement(e, parent);
        const int keys = 2 + random.Below(3);
        for (int k = 0; k < keys; k++) {
            const int32_t frame = k == 0 ? 0 : random.Below(72);
            e->SetPositionKeyed(frame, {random.Between(-50, 50), random.Between(-50, 50), random.Between(-50, 50)});
        }
        if (i % 2 == 0) {
            Quaternion q;
            q.FromAnglesZXY(random.Between(-90, 90), random.Between(-90, 90), random.Between(-90, 90));
            e->SetOrientationKeyed(0, Quaternion{});
            e->SetOrientationKeyed(10 + random.Below(60), q);
        }
        if (i % 4 == 0) {
            e->SetScaleKeyed(0, 1.0f);
            e->SetScaleKeyed(71, random.Between(0.5f, 2.0f));
        }
        if (i % 5 == 4) {
            e->SetTargetName(made[size_t(random.Below(int32_t(made.size())))]->GetName());
            e->facesTarget = true;
        }
        if (i % 7 == 6) e->facesPath = true;
        if (i % 11 == 10) e->rollEnabled = false;
        made.push_back(e);
    }
    scene.ResolveElementTargets();
    return made;
}

struct BitHash {
    uint64_t value = 1469598103934665603ull;
    void Add(float f)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; i++) {
            value ^= (bits >> (8 * i)) & 0xFFu;
            value *= 1099511628211ull;
        }
    }
    void Add(const Point3& p) { Add(p.x), Add(p.y), Add(p.z); }
    void Add(const Quaternion& q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
};

// The scene evaluated at the frame as the tree walks did it before the
// evaluation plan: instances refreshed, the passes walked, the active camera's
// views written, the lights numbered.
void EvaluateWalked(Scene& scene, int32_t frame)
{
    Scene::ForEachElement(scene.root, [](Element* e, void*, void*) { return e->RefreshInstance(), 0; }, nullptr,
                          nullptr);
    Element::EvaluateTreeWalked(scene.root, frame);
    if (Camera* camera = scene.GetActiveCamera()) camera->UpdateViews();
    scene.NumberLights();
}

// Every element's placement after an evaluation, its light number and
// evaluated flag, and its matrix in the world (scale, turn, position, then
// the parent's), hashed bit by bit.
uint64_t HashPlacements(Scene& scene)
{
    BitHash hash;
    std::function<void(Element*, const Float4x4&)> walk = [&](Element* first, const Float4x4& parentMatrix) {
        for (Element* e = first; e; e = e->NextSibling()) {
            hash.Add(e->position);
            hash.Add(e->scale);
            hash.Add(e->orientation);
            hash.Add(e->worldOrientation);
            hash.Add(e->relativeOrientation);
            hash.Add(float(e->GetLightNumber()));
            hash.Add(float(e->evaluated));
            Point3 p;
            Quaternion q;
            e->GetWorldTransform(p, q);
            hash.Add(p);
            hash.Add(q);
            Float4x4 m;
            if (e->scale != 1.0f) m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = e->scale;
            Float4x4 turn;
            e->relativeOrientation.ToMatrix(turn);
            Float4x4::Multiply(m, m, turn);
            Float4x4 move;
            move.At(3, 0) = e->position.x, move.At(3, 1) = e->position.y, move.At(3, 2) = e->position.z;
            Float4x4::Multiply(m, m, move);
            Float4x4::Multiply(m, m, parentMatrix);
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) hash.Add(m.At(r, c));
            walk(e->firstChild, m);
        }
    };
    walk(scene.root, Float4x4());
    return hash.value;
}

constexpr int32_t kScalingFrames[] = {0, 5, 13, 36, 70, 71, 90};

// Two scenes made alike, one evaluated by the scene, the other by the walks:
// the same bits at every frame, the evaluation order included (a target's
// evaluation reads the placement of what it faces).
TEST_F(SceneScalingTest, TheSceneEvaluatesAsTheTreeWalksDid)
{
    Scene planned(nullptr, "planned"), walked(nullptr, "walked");
    const std::vector<Element*> p = MakeGeneratedScene(planned, 300);
    const std::vector<Element*> w = MakeGeneratedScene(walked, 300);
    auto same = [&](const char* step) {
        for (int32_t frame : kScalingFrames) {
            planned.EvaluateAtFrame(frame);
            EvaluateWalked(walked, frame);
            ASSERT_EQ(HashPlacements(planned), HashPlacements(walked)) << step << ", frame " << frame;
        }
    };
    same("made");

    // The plan follows the tree and the links as they change.
    auto both = [&](const std::function<void(Scene&, const std::vector<Element*>&)>& change) {
        change(planned, p);
        change(walked, w);
    };
    both([](Scene&, const std::vector<Element*>& e) { e[200]->SetParent(e[7]); });
    same("moved under another parent");
    both([](Scene& s, const std::vector<Element*>& e) {
        e[5]->SetTargetName(e[250]->GetName());
        e[5]->facesTarget = true;
        s.ResolveElementTargets();
    });
    same("facing another element");
    both([](Scene& s, const std::vector<Element*>& e) { s.DeleteElement(e[3]); });
    same("deleted with its subtree");
    both([](Scene& s, const std::vector<Element*>&) {
        for (Element* c = s.root->firstChild; c; c = c->NextSibling()) c->SetFolder(c->name.size() % 2 ? "odd" : "");
        s.root->SortChildren(false);
    });
    same("children sorted");
}

// Two elements facing each other wait for each other: neither is evaluated,
// by the plan as by the walks.
TEST_F(SceneScalingTest, ElementsOnADependencyLoopStayUnevaluated)
{
    Scene planned(nullptr, "planned"), walked(nullptr, "walked");
    Element* first = nullptr;
    for (Scene* s : {&planned, &walked}) {
        const std::vector<Element*> made = MakeGeneratedScene(*s, 30);
        Element* a = made[1];
        Element* b = made[4];
        a->SetTargetName(b->GetName());
        b->SetTargetName(a->GetName());
        a->facesTarget = b->facesTarget = true;
        s->ResolveElementTargets();
        if (!first) first = a;
    }
    planned.EvaluateAtFrame(12);
    EvaluateWalked(walked, 12);
    EXPECT_EQ(first->evaluated, 0);
    EXPECT_EQ(HashPlacements(planned), HashPlacements(walked));
}

// Everything the rows link and show: the chain of shown tracks from the
// scene's summary row, each track with its parent, kind, rectangle, shown
// state and frame bytes; every item row in tree order with its lines and
// place (rectangles of shown rows only: a hidden row keeps the sides it had
// when last shown); every element's and controller's track the same way;
// the height the windows were told.
std::string DumpRows(Scene& scene, const SceneWindows& windows)
{
    std::ostringstream out;
    auto track = [&](const Track* t) {
        out << t->name << " kind " << t->kind << " parent " << (t->parent ? t->parent->name : "-") << " rect "
            << t->rowRect.left << ',' << t->rowRect.bottom << ',' << t->rowRect.right << ',' << t->rowRect.top
            << " hidden " << t->hidden << " expanded " << t->expanded << " bytes";
        for (uint8_t f : t->frameFlags) out << ' ' << int(f);
        out << '\n';
    };
    out << "chain\n";
    for (const Track* t = &scene.sceneTrack; t; t = t == &scene.sceneTrack ? t->firstChild : t->next) track(t);
    out << "item rows\n";
    std::function<void(const ItemListNode*)> rows = [&](const ItemListNode* first) {
        for (const ItemListNode* r = first; r; r = r->next) {
            out << r->label << " depth " << r->depth << " next " << r->hasNext << " above " << r->lineFromAbove
                << " children " << r->hasChildren << " last " << r->lastRow << " hidden " << r->hidden
                << " expanded " << r->expanded << " mask " << r->ancestorMask << " top " << r->top << " bottom "
                << r->bottom;
            if (!r->hidden) out << " sides " << r->left << ',' << r->right;
            out << '\n';
            rows(r->firstChild);
        }
    };
    rows(&scene.itemRow);
    out << "elements\n";
    std::function<void(Element*)> elements = [&](Element* first) {
        for (Element* e = first; e; e = e->NextSibling()) {
            track(e->summaryTrack.get());
            for (Controller* c = e->controllers; c; c = c->Next()) track(c->track.get());
            elements(e->firstChild);
        }
    };
    elements(scene.root);
    out << "content " << windows.contentHeight << " offset " << windows.scrollOffset << '\n';
    return out.str();
}

// One scene built step by step with its rows kept up to date at each step,
// another built by the same steps inside one row hold (rows made once, whole,
// at the end): targets in chains of three keyed at two frames as the
// benchmark makes them, more than the track window shows; an element opened
// and children added under it, a second channel keyed through the scene,
// an element added under an early one, another deleted, a channel's
// controller made again.
TEST_F(SceneScalingTest, RowsKeptUpStepByStepAreTheRowsOneRebuildMakes)
{
    SceneWindows heldWindows;
    Scene steps(nullptr, "s"), held(nullptr, "s");
    auto build = [&](Scene& scene) {
        std::vector<Element*> made;
        auto add = [&](Element* e, Element* parent) {
            scene.AddElement(e, parent);
            const float f = float(made.size());
            e->SetPositionKeyed(0, {f, 10.0f, 0.0f});
            e->SetPositionKeyed(71, {0.0f, f, 10.0f});
            made.push_back(e);
        };
        for (int i = 0; i < 45; i++) {
            add(i == 7 ? static_cast<Element*>(new Camera) : static_cast<Element*>(new Target),
                i % 3 == 0 ? nullptr : made.back());
            if (i == 20) {
                made[18]->itemRow->expanded = made[18]->summaryTrack->expanded = true;
                scene.RefreshRows();
            }
            if (i == 25) scene.KeyPoint3Channel(nullptr, made[24], "scale", {2.0f, 0.0f, 0.0f}, 30, nullptr);
            if (i == 30) {
                add(new Target, made[18]);
                add(new Target, made[2]);
                made[19]->SetOrientationKeyed(40, Quaternion{0.0f, 0.38268343f, 0.0f, 0.92387953f});
            }
            if (i == 35) scene.DeleteElement(made[10]), made[10] = nullptr;
            // A channel made again in place of its controller: the old row goes.
            if (i == 40) made[39]->NewChannelController("position", false, nullptr, 0);
        }
    };
    build(steps);
    const std::string stepped = DumpRows(steps, windows);
    theSceneWindows.Install(&heldWindows);
    {
        Scene::RowUpdateHold hold(&held);
        build(held);
        hold.Release();
    }
    EXPECT_EQ(stepped, DumpRows(held, heldWindows));
}

} // namespace
