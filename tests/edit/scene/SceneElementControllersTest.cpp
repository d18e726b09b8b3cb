// Controllers chosen from the views: the Face Target pick with its cycle
// test and its undo step, and the joint-axis controller a Rotate Bone double
// click edits or creates. The Front pane shows 10 pixels a unit with the
// origin in its middle; element markers pick while ShowCamera is on.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/scene/Sequence.h"
#include "anim/scene/UndoScene.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/Track.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <utility>

namespace {

constexpr const char* kCircular = "Dependancy on target element would cause circular definition";
// The display the program starts with, before any test changes it.
const bool kShowCameraAtStart = ShowCamera;

// A float key dialog that keys the frame and confirms, or cancels.
class KeyingDialogs : public ControllerKeyDialogs {
public:
    int32_t Run(const char*, Element*, Scene*, Controller* controller, int32_t at) override
    {
        calls++;
        frame = at;
        edited = controller;
        if (!confirm) return 0;
        controller->track->SetKey(at, 12.5f, true);
        return 1;
    }
    bool confirm = true;
    int calls = 0;
    int32_t frame = -1;
    Controller* edited = nullptr;
};

class SceneElementControllersTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        UseFrontPane();
        scene->SetFrameCount(30);
    }
    void TearDown() override
    {
        theControllerKeyDialogs.Install(nullptr);
        SceneEditorTest::TearDown();
    }
    Light* Place(const char* name, const Point3& at)
    {
        Light* light = AddLight(name, LIGHT_LOCAL);
        light->SetPositionValue(at);
        scene->EvaluateAtFrame(0);
        return light;
    }
    // Face Target with the selection, then a press on the element (null: on
    // empty space at the pane's corner).
    void FaceTarget(std::initializer_list<Element*> selection, Element* on)
    {
        scene->ClearSelection(false);
        for (Element* e : selection) e->SetSelectedTree(true, false, true);
        editor->faceTargetPick = 1;
        const auto [x, y] = on ? Pixel(on->position) : std::pair<int, int>{5, 5};
        if (on) {
            ASSERT_EQ(scene->PickElement(pane, x, y), on);
        }
        editor->MouseDown(pane, x, y, 1, true);
        editor->MouseDown(pane, x, y, 1, false);
    }
    int Circular() const
    {
        int n = 0;
        for (const auto& box : plat::Headless().shownBoxes) n += box.text == kCircular;
        return n;
    }
    // Whether the row hangs in the scene's row tree.
    bool Listed(const Track* row) const
    {
        const Track* top = row;
        while (top && top->parent) top = top->parent;
        return row && top == &scene->sceneTrack && row->parent;
    }
    static bool Faces(const Element* e, const Element* target)
    {
        return e->target == target && e->facesTarget && !e->orientsLikeTarget && e->targetName == target->name;
    }
};

}  // namespace

TEST_F(SceneElementControllersTest, FaceTargetLinksTheSelectionAndRefusesItselfAndCycles)
{
    Light* a = Place("A", {-20, 0, 0});
    Light* b = Place("B", {0, 0, 0});
    Light* d = Place("D", {20, 0, 0});
    Quaternion turned;
    turned.SetAxisAngle({0, 1, 0}, 1.0f);
    a->SetOrientationValue(turned);
    a->orientsLikeTarget = true;

    // B cannot face itself; A faces B.
    FaceTarget({a, b}, b);
    EXPECT_TRUE(Faces(a, b));
    EXPECT_EQ(a->orientation, (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(b->target, nullptr);
    EXPECT_EQ(Circular(), 1);
    EXPECT_EQ(editor->faceTargetPick, 0);
    EXPECT_EQ(NewestStep(scene), "face target");
    EXPECT_TRUE(scene->modified);

    // B facing A would close the loop A -> B -> A.
    FaceTarget({b}, a);
    EXPECT_EQ(b->target, nullptr);
    EXPECT_EQ(Circular(), 2);

    // A retargeted to D drops its link to B: B may now face A.
    FaceTarget({a}, d);
    EXPECT_TRUE(Faces(a, d));
    FaceTarget({b}, a);
    EXPECT_TRUE(Faces(b, a));
    EXPECT_EQ(Circular(), 2);
}

TEST_F(SceneElementControllersTest, FaceTargetSkipsTargetsKeepsThePickOnAMissAndUndoesAsOneStep)
{
    Light* a = Place("A", {-20, 0, 0});
    Light* b = Place("B", {0, 0, 0});
    auto* t = new Target();
    t->SetName("T");
    t->SetPositionValue({20, 0, 0});
    scene->AddElement(t);
    scene->EvaluateAtFrame(0);
    Quaternion turned;
    turned.SetAxisAngle({0, 1, 0}, 1.0f);
    a->SetOrientationValue(turned);
    a->orientsLikeTarget = true;

    // A press on nothing keeps the pick and says so.
    FaceTarget({a, t}, nullptr);
    EXPECT_EQ(editor->faceTargetPick, 1);
    EXPECT_EQ(frame->status()->rightText, "You missed.");
    EXPECT_EQ(a->target, nullptr);

    editor->MouseDown(pane, Pixel(b->position).first, Pixel(b->position).second, 1, true);
    EXPECT_TRUE(Faces(a, b));
    EXPECT_EQ(t->target, nullptr);  // a selected target is skipped quietly
    EXPECT_EQ(Circular(), 0);
    EXPECT_EQ(frame->status()->rightText, "");

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(a->target, nullptr);
    EXPECT_FALSE(a->facesTarget);
    EXPECT_TRUE(a->orientsLikeTarget);
    EXPECT_EQ(a->orientation, turned);
    // The link went with it: B may now depend on A.
    EXPECT_TRUE(b->CanAddDependency(scene->root, a));
    Command(CMD_EDIT_REDO);
    EXPECT_TRUE(Faces(a, b));
    EXPECT_FALSE(b->CanAddDependency(scene->root, a));
}

TEST_F(SceneElementControllersTest, ACameraFacesATargetPointedAtWithTheDisplayTheProgramStartsWith)
{
    ShowCamera = kShowCameraAtStart;  // not as UseFrontPane sets it
    auto* camera = new Camera();
    camera->SetName("cam");
    camera->SetPositionValue({0, 30, 0});
    scene->AddElement(camera);
    auto* target = new Target();
    target->SetName("marker");
    target->SetPositionValue({20, -10, 0});
    scene->AddElement(target);
    scene->EvaluateAtFrame(0);

    FaceTarget({camera}, target);
    EXPECT_TRUE(Faces(camera, target));
    EXPECT_EQ(frame->status()->rightText, "");
}

TEST_F(SceneElementControllersTest, EscapeEndsTheFaceTargetPick)
{
    editor->faceTargetPick = 1;
    EXPECT_TRUE(editor->KeyPress(pane, KEY_ESCAPE, 0));
    EXPECT_EQ(editor->faceTargetPick, 0);
}

TEST_F(SceneElementControllersTest, ADoubleClickedBoneEditsTheButtonsAxisOrTheFirstEnabledOne)
{
    EFigure* walker = AddWalker();
    ASSERT_NE(walker, nullptr);
    Bone* upper = walker->instance->FindBone("upper");
    ASSERT_NE(upper, nullptr);
    KeyingDialogs dialogs;
    theControllerKeyDialogs.Install(&dialogs);
    for (char axis : {'X', 'Y', 'Z'})
        if (!walker->FindJointController(upper, axis))
            walker->NewChannelController(EFigure::MakeJointChannelName("upper", axis).c_str(), true, upper, axis);

    upper->dofY.locked = true;
    const struct {
        int32_t button;
        char axis;
    } cases[] = {{1, 'X'}, {2, 'Z'}, {3, 'X'}};  // right asks Y, locked: the first enabled one
    for (const auto& c : cases) {
        editor->EditBoneAxisController(walker, upper, c.button);
        EXPECT_EQ(dialogs.edited, walker->FindJointController(upper, c.axis)) << c.button;
        EXPECT_EQ(NewestStep(scene), "edit controller");
    }

    // No enabled axis at all: named, nothing opened.
    upper->dofX.enabled = upper->dofY.enabled = upper->dofZ.enabled = false;
    const int calls = dialogs.calls;
    editor->EditBoneAxisController(walker, upper, 1);
    EXPECT_EQ(dialogs.calls, calls);
    ASSERT_FALSE(plat::Headless().shownBoxes.empty());
    EXPECT_NE(plat::Headless().shownBoxes.back().text.find("No controllers on bone:"), std::string::npos);
    EXPECT_NE(plat::Headless().shownBoxes.back().text.find("upper"), std::string::npos);
}

TEST_F(SceneElementControllersTest, AMissingAxisControllerIsMadeAndKeyedAsOneStepOrLeftOutOnCancel)
{
    EFigure* walker = AddWalker();
    ASSERT_NE(walker, nullptr);
    Bone* lower = walker->instance->FindBone("lower");
    ASSERT_NE(lower, nullptr);
    const std::string channel = EFigure::MakeJointChannelName("lower", 'X');
    walker->DeleteController(channel.c_str());
    KeyingDialogs dialogs;
    theControllerKeyDialogs.Install(&dialogs);
    scene->SetCurrentFrame(7);

    // No: nothing is made or opened.
    Answer(plat::IDNO);
    editor->EditBoneAxisController(walker, lower, 1);
    EXPECT_EQ(walker->FindController(channel.c_str()), nullptr);
    EXPECT_EQ(dialogs.calls, 0);

    // Yes, then Cancel: no controller and no step.
    const std::string before = NewestStep(scene);
    dialogs.confirm = false;
    Answer(plat::IDYES);
    editor->EditBoneAxisController(walker, lower, 1);
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_EQ(walker->FindController(channel.c_str()), nullptr);
    EXPECT_EQ(NewestStep(scene), before);

    // Yes, then OK: the new controller is listed and keyed at the frame, one step.
    dialogs.confirm = true;
    Answer(plat::IDYES);
    editor->EditBoneAxisController(walker, lower, 1);
    EXPECT_EQ(dialogs.frame, 7);
    Controller* made = walker->FindController(channel.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->track->CountKeys(), 1);
    EXPECT_TRUE(Listed(made->track.get()));
    EXPECT_EQ(NewestStep(scene), "edit controller");
    EXPECT_TRUE(scene->modified);

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(walker->FindController(channel.c_str()), nullptr);
    Command(CMD_EDIT_REDO);
    ASSERT_NE(walker->FindController(channel.c_str()), nullptr);
    EXPECT_EQ(walker->FindController(channel.c_str())->track->CountKeys(), 1);
}

// The key dialog turns a sequence placed under the key into keys, as the
// real one does; Undo of the step brings the placement back.
TEST_F(SceneElementControllersTest, UndoOfABoneKeyEditBringsBackThePlacementTheDialogConverted)
{
    class ConvertingDialogs : public KeyingDialogs {
    public:
        int32_t Run(const char* name, Element* e, Scene* s, Controller* controller, int32_t at) override
        {
            if (!s->ConvertSequenceConflicts(at, at, true, "Edit")) return 0;
            return KeyingDialogs::Run(name, e, s, controller, at);
        }
    } dialogs;
    theControllerKeyDialogs.Install(&dialogs);
    EFigure* walker = AddWalker();
    ASSERT_NE(walker, nullptr);
    auto* walk = new Sequence("walk");
    project.sequences.Insert(walk);
    walk->SetFigure(walker->figure);
    walk->SetFrameCount(20);
    for (int32_t f : {0, 19}) walk->FindJointAngle("upper", 'X')->track->SetKey(f, float(f), true);
    walker->AddSequenceReference(walk, 0);
    scene->ResolveSequenceReferences(&project);
    scene->SetCurrentFrame(5);
    Controller* x = walker->FindController("joint.upper-X");
    ASSERT_EQ(x->track->CountKeys(), 2);

    Answer(plat::IDOK);
    editor->EditBoneAxisController(walker, walker->instance->FindBone("upper"), 1);
    EXPECT_TRUE(walker->sequenceReferences.empty());
    EXPECT_EQ(walker->FindController("joint.upper-X")->track->CountKeys(), 3);
    EXPECT_EQ(NewestStep(scene), "edit controller");

    Command(CMD_EDIT_UNDO);
    ASSERT_EQ(walker->sequenceReferences.size(), 1u);
    x = walker->FindController("joint.upper-X");
    EXPECT_EQ(x->track->CountKeys(), 2);
    EXPECT_EQ(x->sequenceRanges.size(), 1u);
}
