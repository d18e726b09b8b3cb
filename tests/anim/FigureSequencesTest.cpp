// Sequences placed on a figure element: their keys written into the joint
// channels with the ranges they cover, removal with and without the keys,
// keying a joint inside a placement (and Undo of it), finding the placement
// behind a channel, and inserting and deleting frames.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The figure "walker": root -> arm (X, Z), hand (X) and "fore-arm" (X); a
// scene of 100 frames with one element of it.
class FigureSequences : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theSceneWindows.Install(&windows);
        walker = new Figure("walker");
        AddBone("arm", "XZ");
        AddBone("hand", "X");
        AddBone("fore-arm", "X");
        project.figures.Insert(walker);
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
        element = scene->AddFigureElement(walker);
        element->ResolveFigureReference(&project);
    }
    void TearDown() override
    {
        scene.reset();
        theSceneWindows.Install(nullptr);
        HeadlessTest::TearDown();
    }
    void AddBone(const char* name, const char* axes)
    {
        auto* b = new Bone(name);
        walker->RegisterBone(b);
        walker->root->AddChild(b);
        for (const char* a = axes; *a; a++) {
            JointDOF* dof = b->EnableJointDOF(*a);
            dof->minAngle = -180.0f;
            dof->maxAngle = 180.0f;
        }
    }
    // A sequence of the figure with frames frames, whose bone's X axis is
    // keyed at the frames (value: the frame plus one).
    Sequence* MakeSequence(const char* name, int32_t frames, const char* bone, std::vector<int32_t> keys)
    {
        auto* s = new Sequence(name);
        project.sequences.Insert(s);
        s->SetFigure(walker);
        s->SetFrameCount(frames);
        for (int32_t f : keys)
            s->FindJointAngle(bone, 'X')->track->SetKey(f, float(f) + 1.0f, true);
        return s;
    }
    SequenceReference* Place(Sequence* s, int32_t start)
    {
        SequenceReference* r = element->AddSequenceReference(s, start);
        element->ResolveSequenceReferences(&project);
        return r;
    }
    Controller* Joint(const char* bone)
    {
        return element->FindController(("joint." + std::string(bone) + "-X").c_str());
    }
    static std::vector<int32_t> Keys(Controller* c)
    {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < c->track->curve->knotCount; i++)
            frames.push_back(c->track->curve->GetKnotFrame(i));
        return frames;
    }
    static std::string Ranges(Controller* c)
    {
        std::string out;
        for (const SequenceRange& r : c->sequenceRanges)
            out += (out.empty() ? "" : " ") + std::to_string(r.start) + ".." + std::to_string(r.end);
        return out;
    }
    std::vector<int32_t> Starts()
    {
        std::vector<int32_t> starts;
        for (auto& r : element->sequenceReferences)
            starts.push_back(r->start);
        return starts;
    }

    SceneWindows windows;
    Project project;
    Figure* walker = nullptr;
    std::unique_ptr<Scene> scene;
    EFigure* element = nullptr;
};

TEST_F(FigureSequences, APlacedSequenceWritesItsKeysShiftedAndRecordsItsRange)
{
    Sequence* walk = MakeSequence("walk", 40, "arm", {0, 39});
    SequenceReference* r = Place(walk, 10);
    EXPECT_EQ(r->end, 49);
    EXPECT_EQ(r->name, "walk");
    Controller* x = Joint("arm");
    EXPECT_EQ(Keys(x), (std::vector<int32_t>{10, 49}));
    x->track->Recompute();
    EXPECT_FLOAT_EQ(x->track->GetFloatValue(49), 40.0f);
    EXPECT_EQ(Ranges(x), "10..49");
    EXPECT_TRUE(x->angleChannel);
    // A channel the sequence does not key gets no range.
    EXPECT_EQ(Ranges(element->FindController("joint.arm-Z")), "");
    // The figure and the sequence go along with the element.
    EXPECT_EQ(element->MarkReferenceChanged(&project), 2);
    EXPECT_EQ(walk->tag, 1);

    // A sequence the project lacks leaves the reference unbound, covering
    // its start frame alone.
    r->name = "gone";
    element->ResolveSequenceReferences(&project);
    EXPECT_EQ(r->sequence, nullptr);
    EXPECT_EQ(r->end, 10);
}

TEST_F(FigureSequences, RemovingAReferenceDeletesOnlyItsOwnKeysWhenAsked)
{
    Sequence* walk = MakeSequence("walk", 40, "arm", {0, 39});
    SequenceReference* kept = Place(walk, 10);
    Controller* x = Joint("arm");
    x->track->SetKey(60, 5.0f, true);
    x->track->SetKey(5, 5.0f, true);
    EXPECT_EQ(x->CountStoredKeys(), 2);

    EXPECT_TRUE(element->RemoveSequenceReference(kept, true));
    EXPECT_EQ(Keys(x), (std::vector<int32_t>{5, 60}));
    EXPECT_EQ(Ranges(x), "");
    EXPECT_TRUE(element->sequenceReferences.empty());
    EXPECT_FALSE(element->RemoveSequenceReference(kept, true));

    // Without deleting, the keys stay and become the channel's own.
    Place(walk, 20);
    EXPECT_TRUE(element->RemoveSequenceReference(element->sequenceReferences.front().get(), false));
    EXPECT_EQ(Keys(x), (std::vector<int32_t>{5, 20, 59, 60}));
    EXPECT_EQ(x->CountStoredKeys(), 4);
}

TEST_F(FigureSequences, TheReferenceBehindAChannelNeedsItsBoneAndFrames)
{
    Sequence* walk = MakeSequence("walk", 40, "arm", {0, 39});
    Sequence* reach = MakeSequence("reach", 10, "fore-arm", {0, 9});
    SequenceReference* onArm = Place(walk, 10);
    SequenceReference* onForeArm = Place(reach, 60);
    const std::string longName = "joint." + std::string(300, 'a') + "-X";
    struct Case {
        std::string channel;
        int32_t first, last;
        SequenceReference* expected;
    } cases[] = {
        {"joint.arm-X", 20, 20, onArm},
        {"joint.arm-Z", 20, 20, onArm},    // the bone alone decides
        {"joint.hand-X", 20, 20, nullptr}, // not animated by the sequence
        {"joint.arm-X", 50, 60, nullptr},
        {"joint.arm-X", 0, 10, onArm},
        {"joint.arm-X", 10, 9, nullptr},   // a frame strictly inside, not the start
        {"joint.arm-X", 11, 10, onArm},
        {"joint.fore-arm-X", 65, 65, onForeArm},
        {"joint.a-X", 20, 20, nullptr},    // too short for a bone part
        {longName, 20, 20, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(element->FindSequenceReference(c.channel.c_str(), c.first, c.last), c.expected)
            << c.channel << " " << c.first << ".." << c.last;
}

TEST_F(FigureSequences, RemovingInARangeCountsTheChannelsAndKeepsTheKeys)
{
    Sequence* walk = MakeSequence("walk", 10, "arm", {0, 9});
    Sequence* wave = MakeSequence("wave", 10, "hand", {0, 9});
    Place(walk, 10);
    Place(wave, 15);
    Controller* arm = Joint("arm");
    Controller* hand = Joint("hand");
    for (Controller* c = element->controllers; c; c = c->Next())
        c->selected = c == arm;
    EXPECT_EQ(element->RemoveSequenceReferencesInRange(12, 16, false, false, nullptr), 1);
    EXPECT_EQ(element->RemoveSequenceReferencesInRange(12, 16, false, true, nullptr), 2);
    EXPECT_EQ(element->RemoveSequenceReferencesInRange(12, 16, false, true, wave), 1);
    EXPECT_EQ(element->RemoveSequenceReferencesInRange(30, 40, false, true, nullptr), 0);
    EXPECT_EQ(element->sequenceReferences.size(), 2u);

    EXPECT_EQ(element->RemoveSequenceReferencesInRange(12, 16, true, true, wave), 1);
    EXPECT_EQ(Starts(), (std::vector<int32_t>{10}));
    EXPECT_EQ(Ranges(hand), "");
    EXPECT_EQ(Keys(hand), (std::vector<int32_t>{15, 24}));
    EXPECT_EQ(Ranges(arm), "10..19");
}

TEST_F(FigureSequences, KeyingAJointDetachesTheSequenceAndUndoBringsItBack)
{
    Sequence* walk = MakeSequence("walk", 40, "arm", {0, 39});
    Place(walk, 10);
    Controller* x = Joint("arm");
    scene->undoEnabled = true;
    scene->undoList = std::make_unique<UndoList>();
    scene->undoList->Begin("key");
    for (Controller* c = element->controllers; c; c = c->Next())
        c->selected = c == x;
    EXPECT_EQ(element->KeyJointChannels(20, true, false, false), 1);
    scene->undoList->End();
    EXPECT_TRUE(element->sequenceReferences.empty());
    EXPECT_EQ(Keys(x), (std::vector<int32_t>{10, 20, 49}));
    EXPECT_EQ(Ranges(x), "");
    EXPECT_EQ(x->CountStoredKeys(), 3);

    scene->undoList->Undo(&project);
    ASSERT_EQ(Starts(), (std::vector<int32_t>{10}));
    EXPECT_EQ(element->sequenceReferences.front()->sequence, walk);
    x = Joint("arm");
    EXPECT_EQ(Keys(x), (std::vector<int32_t>{10, 49}));
    EXPECT_EQ(Ranges(x), "10..49");

    // Only with selected bones: nothing while neither the element nor a bone
    // is selected.
    element->selected = 0;
    EXPECT_EQ(element->KeyJointChannels(30, false, false, true), 0);
}

TEST_F(FigureSequences, InsertingAndDeletingFramesMovesReferencesWithTheirKeysAndRanges)
{
    Sequence* tick = MakeSequence("tick", 1, "arm", {0});
    Sequence* sweep = MakeSequence("sweep", 19, "hand", {0, 18});
    Place(tick, 4);
    Place(tick, 5);
    Place(tick, 10);
    Place(sweep, 2);  // 2..20 holds frame 5
    Controller* arm = Joint("arm");
    Controller* hand = Joint("hand");

    element->InsertFrames(5, 3, false);
    EXPECT_EQ(Starts(), (std::vector<int32_t>{13, 8, 4}));
    EXPECT_EQ(Keys(arm), (std::vector<int32_t>{4, 8, 13}));
    EXPECT_EQ(Ranges(arm), "13..13 8..8 4..4");
    // The split placement is gone; its keys stay, moved with the frames.
    EXPECT_EQ(Keys(hand), (std::vector<int32_t>{2, 23}));
    EXPECT_EQ(Ranges(hand), "");
    EXPECT_EQ(arm->CountStoredKeys(), 0);
    EXPECT_EQ(hand->CountStoredKeys(), 2);

    // Deleting 6..8 takes off the placement starting inside the span.
    element->DeleteFrames(6, 3, false);
    EXPECT_EQ(Starts(), (std::vector<int32_t>{10, 4}));
    EXPECT_EQ(Ranges(arm), "10..10 4..4");
    EXPECT_EQ(Keys(arm), (std::vector<int32_t>{4, 10}));
    EXPECT_EQ(arm->CountStoredKeys(), 0);
}

// A placement keeps its place unless the change moves its keys: a change
// after it moves it whole; one that splits, cuts or empties its keys turns
// them into ordinary keys, which writing the sequences again leaves alone.
TEST_F(FigureSequences, FramesInsertedOrDeletedInsideAPlacementKeepItUnlessTheyMoveItsKeys)
{
    struct Case {
        const char* what;
        bool deleting;
        int32_t at, count;
        bool all;
        const char* selected;  // the one selected channel
        std::vector<int32_t> starts, keys;
        const char* ranges;
    } cases[] = {
        {"insert, another bone's channel", false, 10, 3, false, "joint.hand-X", {5}, {5, 24}, "5..24"},
        {"insert, the bone's other axis", false, 10, 3, false, "joint.arm-Z", {5}, {5, 24}, "5..24"},
        {"insert, its own channel", false, 10, 3, false, "joint.arm-X", {}, {5, 27}, ""},
        {"insert, every channel", false, 10, 3, true, "joint.hand-X", {}, {5, 27}, ""},
        {"insert at its start", false, 5, 3, false, "joint.hand-X", {8}, {8, 27}, "8..27"},
        {"delete, another bone's channel", true, 10, 3, false, "joint.hand-X", {5}, {5, 24}, "5..24"},
        {"delete, every channel", true, 10, 3, true, "joint.hand-X", {}, {5, 21}, ""},
        {"delete its first frames", true, 3, 4, true, "joint.hand-X", {}, {20}, ""},
        {"delete all its frames", true, 3, 30, true, "joint.hand-X", {}, {}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh element for each case.
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
        element = scene->AddFigureElement(walker);
        element->ResolveFigureReference(&project);
        Place(MakeSequence(("walk" + std::to_string(n++)).c_str(), 20, "arm", {0, 19}), 5);
        Controller* arm = Joint("arm");
        for (Controller* k = element->controllers; k; k = k->Next()) k->selected = k->fullName == c.selected;
        if (c.deleting) element->DeleteFrames(c.at, c.count, c.all);
        else element->InsertFrames(c.at, c.count, c.all);
        EXPECT_EQ(Starts(), c.starts);
        EXPECT_EQ(Keys(arm), c.keys);
        EXPECT_EQ(Ranges(arm), c.ranges);
        // Writing the sequences again, as a change of a sequence or reopening
        // the project does, adds no key at the placement's old frames.
        element->ResolveSequenceReferences(&project);
        EXPECT_EQ(Keys(arm), c.keys);
    }
}

} // namespace

namespace {

bool RowTreeHolds(const ItemListNode* first, const ItemListNode* wanted)
{
    for (const ItemListNode* r = first; r; r = r->next)
        if (r == wanted || RowTreeHolds(r->firstChild, wanted)) return true;
    return false;
}

}  // namespace

// A figure of 10,000 more bones, every 13th with a joint limit on X (every
// 26th also on Z), set up on an element that already has channels, among
// them one of those joints: the channels there stay, in place, and every
// other joint gets one, appended in the figure's joint order, each once.
TEST_F(FigureSequences, ManyJointChannelsAreSetUpInJointOrderAfterTheElementsOwn)
{
    Controller* user = element->NewUserController("mark", CT_FLOAT);
    Controller* early = element->NewChannelController("joint.b13-X", true, nullptr, 'X');
    // Linked behind the root's last child directly, coloured once: adding
    // them one at a time recolours every sibling each time.
    Bone* last = walker->root->firstChild;
    while (last->next) last = static_cast<Bone*>(last->next);
    for (int i = 0; i < 10000; i++) {
        auto* b = new Bone(("b" + std::to_string(i)).c_str());
        walker->RegisterBone(b, false);
        b->parent = walker->root;
        last->next = b;
        last = b;
        if (i % 13 != 0) continue;
        b->EnableJointDOF('X');
        if (i % 26 == 0) b->EnableJointDOF('Z');
    }
    walker->root->AssignChildColors();

    std::vector<Controller*> before;
    std::vector<std::string> expected;
    std::set<std::string> taken;
    for (Controller* c = element->controllers; c; c = c->Next()) {
        before.push_back(c);
        expected.push_back(c->fullName);
        taken.insert(c->fullName);
    }
    ASSERT_EQ(before.size(), 6u);  // arm X and Z, hand, fore-arm, "mark", b13
    JointAngle* tail = nullptr;
    const JointAngleList joints(walker->root->AppendJointAngles(nullptr, &tail));
    for (JointAngle* j = joints.get(); j; j = j->next) {
        const std::string name = EFigure::MakeJointChannelName(j->boneName.c_str(), j->axisLetter);
        if (taken.insert(name).second) expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 6u + 770u + 385u - 1u);

    element->ResolveFigureReference(&project);

    std::vector<std::string> names;
    for (Controller* c = element->controllers; c; c = c->Next()) names.push_back(c->fullName);
    EXPECT_EQ(names, expected);
    Controller* c = element->controllers;
    for (size_t i = 0; i < before.size() && c; i++, c = c->Next()) EXPECT_EQ(c, before[i]) << i;
    EXPECT_EQ(element->FindController("mark"), user);
    EXPECT_EQ(element->FindController("joint.b13-X"), early);
    Controller* newest = element->FindController("joint.b9997-X");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->Next(), nullptr);
    EXPECT_TRUE(newest->angleChannel);
    EXPECT_EQ(newest->bone, element->instance->FindBone("b9997"));
    // The scene's rows were made again once the channels were there.
    ASSERT_NE(newest->listNode, nullptr);
    EXPECT_TRUE(RowTreeHolds(&scene->itemRow, newest->listNode.get()));

    // Set up again, nothing changes.
    element->EnsureJointControllers();
    names.clear();
    for (Controller* d = element->controllers; d; d = d->Next()) names.push_back(d->fullName);
    EXPECT_EQ(names, expected);
}
