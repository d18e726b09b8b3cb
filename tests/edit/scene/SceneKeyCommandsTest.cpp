// The scene editor's key and frame commands through its command table, with
// queued answers to their questions.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/Sequence.h"
#include "anim/curves/Knots.h"
#include "foundation/CommandIds.h"

namespace {

class SceneKeyCommands : public SceneEditorTest {
protected:
    // A target keyed on "position" at the frames, its channel selected.
    Target* KeyedTarget(const char* name, std::vector<int32_t> frames)
    {
        auto* t = new Target();
        t->SetName(name);
        scene->AddElement(t);
        for (int32_t f : frames) t->SetPositionKeyed(f, Point3{float(f), 0.0f, 0.0f});
        t->FindController("position")->selected = true;
        return t;
    }
    static std::vector<int32_t> Keys(Element* e, const char* channel)
    {
        std::vector<int32_t> frames;
        Controller* c = e->FindController(channel);
        if (!c || !c->track->curve) return frames;
        for (int32_t i = 0; i < c->track->curve->knotCount; i++) frames.push_back(c->track->curve->GetKnotFrame(i));
        return frames;
    }
    using Frames = std::vector<int32_t>;
};

TEST_F(SceneKeyCommands, CopyWithNothingInRangeEmptiesTheClipboard)
{
    Target* t = KeyedTarget("t", {0, 3});
    scene->SetCurrentFrame(3);
    Command(CMD_EDIT_COPY);
    ASSERT_TRUE(theKeyframeClipboard->HasContents());
    scene->SetCurrentFrame(10);
    Command(CMD_EDIT_COPY);
    EXPECT_FALSE(theKeyframeClipboard->HasContents());
    scene->SetCurrentFrame(20);
    UndoObj* newest = scene->undoList->current;
    Command(CMD_EDIT_PASTE);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 3}));
    EXPECT_EQ(scene->undoList->current, newest);
}

TEST_F(SceneKeyCommands, PastePastTheEndAsksToExtend)
{
    struct Case {
        int answer;
        int32_t frames;
        Frames keys;
        int32_t lastSelected;
    } cases[] = {
        {plat::IDNO, 60, {0, 9, 55}, 59},
        {plat::IDYES, 65, {0, 9, 55, 64}, 64},
        {plat::IDCANCEL, 60, {0, 9}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        scene->SetFrameCount(60);
        Target* t = KeyedTarget("t", {0, 9});
        scene->SetSelectedFrameRange(0, 9);
        Command(CMD_EDIT_COPY);
        ASSERT_EQ(theKeyframeClipboard->span, 10);
        scene->SetSelectedFrameRange(1, 0);
        scene->SetCurrentFrame(55);
        Answer(c.answer);
        Command(CMD_EDIT_PASTE);
        EXPECT_EQ(scene->GetFrameCount(), c.frames);
        EXPECT_EQ(Keys(t, "position"), c.keys);
        EXPECT_EQ(scene->selectedLast, c.lastSelected);
        if (c.answer != plat::IDCANCEL) {
            EXPECT_EQ(scene->selectedFirst, 55);
            EXPECT_EQ(NewestStep(scene), "paste keys");
            Command(CMD_EDIT_UNDO);
            EXPECT_EQ(scene->GetFrameCount(), 60);
            EXPECT_EQ(Keys(t, "position"), (Frames{0, 9}));
        }
        scene->DeleteElement(t);
    }
}

TEST_F(SceneKeyCommands, DeletingTheLastKeyDropsTheControllerButNotOnAFigure)
{
    EFigure* walker = AddWalker();
    Camera* camera = FirstCamera();
    camera->KeyFieldOfView(4, 45.0f);
    Controller* fov = camera->FindController("fov");
    ASSERT_NE(fov, nullptr);
    // Only the key at 4, selected.
    fov->track->curve->DeleteKeysInRange(0, 3);
    fov->selected = true;
    walker->KeyJointChannels(4, false, false, false);
    Controller* joint = nullptr;
    for (Controller* c = walker->controllers; c && !joint; c = c->Next())
        if (c->isBoneJoint && c->track->curve && c->track->curve->knotCount > 0) joint = c;
    ASSERT_NE(joint, nullptr);
    joint->track->curve->DeleteKeysInRange(0, 3);
    joint->selected = true;
    const std::string jointName = joint->fullName;
    scene->SetCurrentFrame(4);
    ASSERT_EQ(Keys(camera, "fov"), (Frames{4}));
    EXPECT_TRUE(camera->IsEditable());
    EXPECT_FALSE(fov->hasExpression || fov->hasOpenValue);
    Command(CMD_EDIT_DELETE);
    EXPECT_EQ(camera->FindController("fov"), nullptr);
    EXPECT_NE(walker->FindController(jointName.c_str()), nullptr);
    EXPECT_EQ(NewestStep(scene), "delete keys");
    Command(CMD_EDIT_UNDO);
    ASSERT_NE(camera->FindController("fov"), nullptr);
    EXPECT_EQ(Keys(camera, "fov"), (Frames{4}));
}

TEST_F(SceneKeyCommands, KeyAllBonesKeysThePositionOfEveryVisibleUnlockedElement)
{
    auto* shown = new Target();
    shown->SetName("shown");
    scene->AddElement(shown);
    auto* hidden = new Target();
    hidden->SetName("hidden");
    scene->AddElement(hidden);
    hidden->hidden = 1;
    scene->SetCurrentFrame(7);
    Command(CMD_KEYS_ALL_BONES);
    EXPECT_EQ(Keys(shown, "position").back(), 7);
    EXPECT_EQ(Keys(scene->root, "position").back(), 7);
    EXPECT_EQ(Keys(FirstCamera(), "position").back(), 7);
    EXPECT_EQ(hidden->FindController("position"), nullptr);
    EXPECT_EQ(NewestStep(scene), "key all bones");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(shown->FindController("position"), nullptr);
}

TEST_F(SceneKeyCommands, InsertAndDeleteFrames)
{
    scene->SetFrameCount(60);
    Target* t = KeyedTarget("t", {0, 10, 58});
    t->Select();
    // Insert Selected, No: the length stays and keys pushed past it go.
    scene->SetCurrentFrame(5);
    scene->SetSelectedFrameRange(20, 22);
    Answer(plat::IDNO);
    Command(CMD_FRAMES_INSERT_SELECTED);
    EXPECT_EQ(scene->GetFrameCount(), 60);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 13}));
    EXPECT_EQ(NewestStep(scene), "insert frames selected");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 10, 58}));

    // Delete with frame 5 current and 30-32 selected removes 5-7.
    scene->SetSelectedFrameRange(30, 32);
    Command(CMD_FRAMES_DELETE);
    EXPECT_EQ(scene->GetFrameCount(), 57);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 7, 55}));
    EXPECT_EQ(NewestStep(scene), "delete frames");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(scene->GetFrameCount(), 60);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 10, 58}));

    // Over the whole scene one frame is left.
    scene->SetCurrentFrame(0);
    scene->SetSelectedFrameRange(0, 59);
    Command(CMD_FRAMES_DELETE);
    EXPECT_EQ(scene->GetFrameCount(), 1);

    // Insert (all) grows the scene.
    Command(CMD_EDIT_UNDO);
    scene->SetSelectedFrameRange(1, 0);
    scene->SetCurrentFrame(10);
    Command(CMD_FRAMES_INSERT);
    EXPECT_EQ(scene->GetFrameCount(), 61);
    EXPECT_EQ(Keys(t, "position"), (Frames{0, 11, 59}));
}

// A scene is no longer than the frames a key may have (a longer one could not
// be read back): commands that would lengthen it past that do nothing and say
// why, and keys pushed past the last key frame go as those past the end do.
TEST_F(SceneKeyCommands, FrameCommandsKeepTheSceneWithinTheFramesKeysMayHave)
{
    const std::string refused = "A scene can't be longer than 1000000 frames.";
    scene->SetFrameCount(kMaxFrameCount + 5);
    EXPECT_EQ(scene->GetFrameCount(), kMaxFrameCount);
    const int32_t frames = kMaxFrameCount - 2, near = kMaxFrameCount - 100, last = kMaxFrameCount - 3;
    scene->SetFrameCount(frames);
    // An element's position is keyed at frame 0 and no segment is longer than
    // 4999 frames: keys every 4000 frames lead to the last ones.
    Frames keyed;
    for (int32_t f = 0; f < near; f += 4000) keyed.push_back(f);
    keyed.push_back(near);
    keyed.push_back(last);
    Target* t = KeyedTarget("t", keyed);
    t->Select();
    scene->SetCurrentFrame(near);
    scene->SetSelectedFrameRange(near, near + 4);
    ASSERT_EQ(Keys(t, "position"), keyed);
    ASSERT_EQ(scene->GetCurrentFrame(), near);
    ASSERT_EQ(scene->selectedFirst, near);
    Command(CMD_EDIT_COPY);
    ASSERT_EQ(theKeyframeClipboard->span, 5);
    for (const LengtheningCommand& c : kLengtheningCommands) {
        SCOPED_TRACE(c.what);
        const size_t boxes = Boxes().size();
        UndoObj* newest = scene->undoList->current;
        // A paste at the next to last frame asks for three more.
        scene->SetCurrentFrame(c.command == CMD_EDIT_PASTE ? frames - 2 : kMaxFrameCount - 50);
        if (c.answer) Answer(c.answer);
        Command(c.command);
        EXPECT_EQ(scene->GetFrameCount(), frames);
        EXPECT_EQ(Keys(t, "position"), keyed);
        EXPECT_EQ(scene->undoList->current, newest);
        ASSERT_GT(Boxes().size(), boxes);
        EXPECT_EQ(Boxes().back().text, refused);
    }
    // Insert Selected without growing: the last key passes the last key frame and goes.
    scene->SetCurrentFrame(kMaxFrameCount - 50);
    scene->SetSelectedFrameRange(near, near + 4);
    Answer(plat::IDNO);
    Command(CMD_FRAMES_INSERT_SELECTED);
    EXPECT_EQ(scene->GetFrameCount(), frames);
    keyed.pop_back();
    EXPECT_EQ(Keys(t, "position"), keyed);
}

}  // namespace

namespace {

// The frames removed start at the current frame: a placement there is asked
// about even when the selected range lies elsewhere.
TEST_F(SceneKeyCommands, DeleteFramesAsksAboutThePlacementsAtTheCurrentFrame)
{
    EFigure* walker = AddWalker();
    auto* walk = new Sequence("walk");
    project.sequences.Insert(walk);
    walk->SetFigure(walker->figure);
    walk->SetFrameCount(20);
    walk->FindJointAngle("upper", 'X')->track->SetKey(0, 10.0f, true);
    scene->SetFrameCount(60);
    walker->AddSequenceReference(walk, 5);
    scene->ResolveSequenceReferences(&project);
    scene->SetCurrentFrame(5);
    scene->SetSelectedFrameRange(30, 32);
    const size_t boxes = Boxes().size();
    Answer(plat::IDCANCEL);
    Command(CMD_FRAMES_DELETE);
    EXPECT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(scene->GetFrameCount(), 60);
    EXPECT_EQ(walker->sequenceReferences.size(), 1u);
    Answer(plat::IDOK);
    Command(CMD_FRAMES_DELETE);
    EXPECT_EQ(scene->GetFrameCount(), 57);
    EXPECT_TRUE(walker->sequenceReferences.empty());
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(scene->GetFrameCount(), 60);
    EXPECT_EQ(walker->sequenceReferences.size(), 1u);
}

}  // namespace

namespace {

// The walker with "walk" (20 frames, upper's X keyed at 0 and 19) placed at 5,
// and lower's X keyed at 10 and 40, selected with the element.
class ScenePlacements : public SceneKeyCommands {
protected:
    void SetUp() override
    {
        SceneKeyCommands::SetUp();
        scene->SetFrameCount(60);
        walker = AddWalker();
        auto* walk = new Sequence("walk");
        project.sequences.Insert(walk);
        walk->SetFigure(walker->figure);
        walk->SetFrameCount(20);
        for (int32_t f : {0, 19}) walk->FindJointAngle("upper", 'X')->track->SetKey(f, float(f), true);
        walker->AddSequenceReference(walk, 5);
        scene->ResolveSequenceReferences(&project);
        lower = walker->FindController("joint.lower-X");
        for (int32_t f : {10, 40}) lower->track->SetKey(f, 1.0f, true);
        walker->Select();
        SelectOnlyLower();
    }
    void SelectOnlyLower()
    {
        for (Controller* c = walker->controllers; c; c = c->Next()) c->selected = c == lower;
    }
    size_t Placements() const { return walker->sequenceReferences.size(); }

    EFigure* walker = nullptr;
    Controller* lower = nullptr;
};

TEST_F(ScenePlacements, UndoOfAPasteOverAPlacementBringsThePlacementBack)
{
    // lower's keys at 40 and 41 copied, then pasted onto upper's channel at
    // 10, inside the placement.
    lower->track->SetKey(41, 2.0f, true);
    scene->SetSelectedFrameRange(40, 41);
    Command(CMD_EDIT_COPY);
    ASSERT_EQ(theKeyframeClipboard->trackCount, 1);
    theKeyframeClipboard->channelNames[0] = "joint.upper-X";
    scene->SetSelectedFrameRange(1, 0);
    scene->SetCurrentFrame(10);
    Answer(plat::IDOK);
    Command(CMD_EDIT_PASTE);
    EXPECT_EQ(Placements(), 0u);
    EXPECT_EQ(Keys(walker, "joint.upper-X"), (Frames{5, 10, 11, 24}));
    EXPECT_EQ(NewestStep(scene), "paste keys");

    Command(CMD_EDIT_UNDO);
    ASSERT_EQ(Placements(), 1u);
    EXPECT_EQ(walker->sequenceReferences.front()->start, 5);
    EXPECT_EQ(Keys(walker, "joint.upper-X"), (Frames{5, 24}));
    EXPECT_EQ(walker->FindController("joint.upper-X")->sequenceRanges.size(), 1u);
}

// Insert and Delete Frames Selected on another channel leave the placement
// and its keys alone; Undo takes back the other channel's change.
TEST_F(ScenePlacements, FramesInsertedOrDeletedOnAnotherChannelKeepThePlacement)
{
    scene->SetCurrentFrame(12);
    scene->SetSelectedFrameRange(50, 52);
    const size_t boxes = Boxes().size();
    Answer(plat::IDNO);  // keep the scene's length
    Command(CMD_FRAMES_INSERT_SELECTED);
    EXPECT_EQ(Boxes().size(), boxes + 1) << "only the length is asked";
    EXPECT_EQ(Keys(walker, "joint.lower-X"), (Frames{10, 43}));
    EXPECT_EQ(Placements(), 1u);
    EXPECT_EQ(Keys(walker, "joint.upper-X"), (Frames{5, 24}));
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(Keys(walker, "joint.lower-X"), (Frames{10, 40}));
    EXPECT_EQ(Placements(), 1u);

    // Undo selected the element with all its channels.
    SelectOnlyLower();
    Command(CMD_FRAMES_DELETE_SELECTED);
    EXPECT_EQ(Keys(walker, "joint.lower-X"), (Frames{10, 37}));
    EXPECT_EQ(Placements(), 1u);
    EXPECT_EQ(Keys(walker, "joint.upper-X"), (Frames{5, 24}));
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(Keys(walker, "joint.lower-X"), (Frames{10, 40}));
    EXPECT_EQ(Placements(), 1u);
}

}  // namespace
