// The sequence document: its joint angles bound to a figure and pruned, the
// frame count, keys, copy and paste, frame insertion and deletion, the
// project making sequences, and the sequence's undo record.
#include "CurveTestSupport.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoSequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/tracks/TrackVariable.h"
#include "model/Project.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// root (no axis) with the child arm (X and Z).
std::unique_ptr<Figure> MakeArmFigure(const char* name = "fig")
{
    auto figure = std::make_unique<Figure>(name);
    auto* arm = new Bone("arm");
    // The figure takes the bone as a raw pointer and no test deletes it. Registering is what
    // FindBone relies on, while AddChild places the bone in the hierarchy, so a new bone needs
    // both calls.
    figure->RegisterBone(arm);
    figure->root->AddChild(arm);
    // The default of 15 differs from zero, so a test can tell an angle that came from the default
    // from one that was just left at nothing.
    arm->EnableJointDOF('X')->defaultAngle = 15.0f;
    arm->EnableJointDOF('Z');
    return figure;
}

// Joins the joint angles in list order, so one string comparison checks which axes are listed,
// that none is doubled, and their order. An empty list gives an empty string.
std::string Channels(const Sequence& s)
{
    std::string out;
    for (const JointAngle* j = s.jointAngles; j; j = j->next)
        out += (out.empty() ? "" : " ") + j->boneName + "-" + j->axisLetter;
    return out;
}

// Each test starts with a sequence that has no figure bound, next to a figure it can bind. Tests
// that need joint angles call SetFigure first, and Track works only after that.
class SequenceTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theSceneWindows.Install(&windows);
        figure = MakeArmFigure();
        sequence = std::make_unique<Sequence>("walk");
    }
    void TearDown() override
    {
        // The sequence goes before the figure because its joint angles point at the figure's
        // bones. The windows are uninstalled last, so they are still there while the sequence is
        // destroyed, and the global does not outlive the member it points at.
        sequence.reset();
        figure.reset();
        theSceneWindows.Install(nullptr);
        HeadlessTest::TearDown();
    }
    TrackVarBone& Track(const char* bone, char axis)
    {
        // The axis must already be listed by SetFigure. A failed EXPECT does not leave the
        // function, and the next statement dereferences the result.
        JointAngle* j = sequence->FindJointAngle(bone, axis);
        EXPECT_NE(j, nullptr);
        return *j->track;
    }

    SceneWindows windows;
    std::unique_ptr<Figure> figure;
    std::unique_ptr<Sequence> sequence;
};

TEST_F(SequenceTest, ANewSequenceHasItsDefaults)
{
    // Frames are numbered from zero, so a count of 40 gives the range 0 to 39.
    EXPECT_EQ(sequence->GetFrameCount(), 40);
    int32_t first = 0, last = 0;
    sequence->GetFrameRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 39);
    EXPECT_EQ(sequence->figureName, "unknown");
    EXPECT_EQ(sequence->jointAngles, nullptr);
    EXPECT_EQ(sequence->sequenceTrack.length, 40);
    EXPECT_EQ(sequence->GetScreenKind(), SCREEN_SEQUENCE);
    sequence->SetName("run");
    EXPECT_EQ(sequence->sequenceTrack.name, "run");
    EXPECT_EQ(sequence->itemRow.label, "run");
}

TEST_F(SequenceTest, BindingAFigureListsItsEnabledAxesOnce)
{
    sequence->SetFigure(figure.get());
    EXPECT_EQ(Channels(*sequence), "arm-X arm-Z");
    EXPECT_EQ(sequence->figureName, "fig");
    // Binding the same figure again must find the joint angles already listed instead of adding a
    // second pair.
    sequence->SetFigure(figure.get());
    EXPECT_EQ(Channels(*sequence), "arm-X arm-Z");

    // The rows and tracks hang under the sequence's own, as long as it is.
    JointAngle* x = sequence->FindJointAngle("arm", 'X');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->bone, figure->FindBone("arm"));
    EXPECT_EQ(x->defaultAngle, 15.0f);
    EXPECT_EQ(sequence->itemRow.firstChild, &x->row);
    EXPECT_EQ(sequence->sequenceTrack.firstChild, x->track.get());
    EXPECT_EQ(x->track->parent, &sequence->sequenceTrack);
    EXPECT_EQ(x->track->length, 40);
    EXPECT_EQ(x->track->name, "arm-X");
}

TEST_F(SequenceTest, JointAnglesSortByFolderThenBoneThenAxis)
{
    // "leg" sits in folder "lower", after the unfoldered bones; "arm" gains Y.
    auto* leg = new Bone("leg");
    // The bones and axes are added out of the expected order: leg is registered before hand, and
    // arm gets Y after X and Z. Plain insertion order would therefore fail the comparison below.
    figure->RegisterBone(leg);
    figure->root->AddChild(leg);
    leg->SetFolder("lower");
    leg->EnableJointDOF('Y');
    auto* hand = new Bone("hand");
    figure->RegisterBone(hand);
    figure->FindBone("arm")->AddChild(hand);
    hand->EnableJointDOF('X');
    figure->FindBone("arm")->EnableJointDOF('Y');
    sequence->SetFigure(figure.get());
    EXPECT_EQ(Channels(*sequence), "arm-X arm-Y arm-Z hand-X leg-Y");
    // The tracks and rows follow the list's order.
    std::string rows;
    // Both loops leave a trailing space after each name, which is why the expected text ends in
    // one and the two strings can be compared directly.
    for (const ItemListNode* r = sequence->itemRow.firstChild; r; r = r->next) rows += r->label + " ";
    EXPECT_EQ(rows, "arm-X arm-Y arm-Z hand-X leg-Y ");
    std::string tracks;
    for (const ::Track* t = sequence->sequenceTrack.firstChild; t; t = t->next) tracks += t->name + " ";
    EXPECT_EQ(tracks, rows);
}

TEST_F(SequenceTest, AnAxisNoLongerEnabledStaysOnlyWithKeys)
{
    sequence->SetFigure(figure.get());
    // Only X gets a key, so switching off both axes covers both outcomes at the next SetFigure: Z
    // has nothing to lose and is dropped, X is kept for its key.
    Track("arm", 'X').SetKey(3, 20.0f, true);
    Bone* arm = figure->FindBone("arm");
    arm->dofX.enabled = false;
    arm->dofZ.enabled = false;
    sequence->SetFigure(figure.get());
    EXPECT_EQ(Channels(*sequence), "arm-X");
    // The kept one is marked unbound in its row and its track.
    JointAngle* x = sequence->FindJointAngle("arm", 'X');
    EXPECT_TRUE(x->row.unbound);
    EXPECT_TRUE(x->track->unbound);
}

TEST_F(SequenceTest, ApplyingPosesTheBonesFromKeysOrDefaults)
{
    sequence->SetFigure(figure.get());
    Bone* arm = figure->FindBone("arm");
    // 99 is neither the default nor a keyed value, so X can only read 15 afterwards if the pose
    // really wrote the default over it.
    arm->dofX.angle = 99.0f;
    Track("arm", 'Z').SetKey(0, 0.0f, true);
    Track("arm", 'Z').SetKey(10, 30.0f, true);
    Track("arm", 'Z').Recompute();
    // Frame 10 holds a key of its own, so Z must give exactly 30 whatever the interpolation
    // between frames 0 and 10 does.
    ApplyJointAngles(sequence->jointAngles, 10);
    EXPECT_FLOAT_EQ(arm->dofX.angle, 15.0f);  // no keys: the default
    EXPECT_FLOAT_EQ(arm->dofZ.angle, 30.0f);

    sequence->SetCurrentFrame(10, 2, true);
    EXPECT_EQ(sequence->GetCurrentFrame(), 10);
}

TEST_F(SequenceTest, TheFrameCountCutsTheRangesAndTheTracks)
{
    sequence->SetFigure(figure.get());
    // The sequence itself accepts a count of zero, but its tracks never go below a length of 1.
    sequence->SetFrameCount(0);
    EXPECT_EQ(sequence->GetFrameCount(), 0);
    EXPECT_EQ(sequence->sequenceTrack.length, 1);
    EXPECT_EQ(Track("arm", 'X').length, 1);
    EXPECT_EQ(Track("arm", 'Z').length, 1);

    sequence->SetFrameCount(40);
    sequence->SetSelectedFrameRange(9, 20);
    // With 10 frames the last is 9, so only frame 9 of the selection 9 to 20 is left. GetKeyRange
    // then reports no range.
    sequence->SetFrameCount(10);
    int32_t first = 0, last = 0;
    EXPECT_FALSE(sequence->GetKeyRange(&first, &last));
    sequence->GetFrameRange(&first, &last);
    EXPECT_EQ(last, 9);  // it ended at the old last frame

    sequence->SetSelectedFrameRange(2, 8);
    // Five frames end at 4, so the selection 2 to 8 keeps its start and has its end cut to 4. More
    // than one frame remains, and it still counts as a range.
    sequence->SetFrameCount(5);
    EXPECT_TRUE(sequence->GetKeyRange(&first, &last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
}

TEST_F(SequenceTest, KeysAreKeyedCountedAndDeleted)
{
    sequence->SetFigure(figure.get());
    figure->FindBone("arm")->Select();
    // The selection is made on the bone, and this call carries it over to the track rows. Both
    // axes of arm then count, which gives the 2 keyed and the 2 selectable below.
    sequence->SyncTrackRowSelection();
    sequence->SetCurrentFrame(4, 2, false);
    EXPECT_EQ(sequence->KeyAllJointAngles(false), 2);
    EXPECT_EQ(sequence->CountSelectable(0), 2);
    EXPECT_TRUE(Track("arm", 'X').IsKeyFrame(4));

    // The first call is refused because the key is at frame 4, not 5. The second names the right
    // frame but passes the sequence's own track, which belongs to no joint.
    EXPECT_FALSE(sequence->DeleteJointKey(&Track("arm", 'X'), 5));
    EXPECT_FALSE(sequence->DeleteJointKey(&sequence->sequenceTrack, 4));
    EXPECT_TRUE(sequence->DeleteJointKey(&Track("arm", 'X'), 4));
    EXPECT_EQ(Track("arm", 'X').CountKeys(), 0);
    // The X key is already gone, so only the Z key at frame 4 is left to count.
    EXPECT_EQ(sequence->DeleteSelectedKeys(), 1);
    EXPECT_EQ(Track("arm", 'Z').CountKeys(), 0);
}

TEST_F(SequenceTest, InsertingFramesShiftsOrLengthensAndDeletingShortens)
{
    sequence->SetFigure(figure.get());
    TrackVarBone& x = Track("arm", 'X');
    TrackVarBone& z = Track("arm", 'Z');
    // Both tracks get the same three keys. The results of 2 below therefore count tracks, not the
    // keys that moved.
    for (TrackVarBone* t : {&x, &z}) {
        t->SetKey(10, 1.0f, true);
        t->SetKey(20, 2.0f, true);
        t->SetKey(30, 3.0f, true);
    }
    EXPECT_EQ(sequence->InsertFrames(5, 3, true), 2);
    EXPECT_EQ(KeyFrames(x.pointCurve.get()), (std::vector<int32_t>{13, 23, 33}));
    // Only keys at or after the insertion point move: 13 stays, while 23 and 33 become 27 and 37.
    EXPECT_EQ(sequence->InsertFrames(15, 4, true), 2);
    EXPECT_EQ(KeyFrames(x.pointCurve.get()), (std::vector<int32_t>{13, 27, 37}));
    // Keys pushed past the last frame (39) go.
    sequence->InsertFrames(20, 5, true);
    // Inserting 5 frames at 20 moves 27 to 32, but 37 would land on 42 and is dropped.
    EXPECT_EQ(KeyFrames(z.pointCurve.get()), (std::vector<int32_t>{13, 32}));

    EXPECT_EQ(sequence->DeleteFrames(0, 3, true), 2);
    EXPECT_EQ(KeyFrames(x.pointCurve.get()), (std::vector<int32_t>{10, 29}));
    // The key at 10 lies before the deleted frames 12 to 15 and stays, while 29 moves back by 4 to
    // 25.
    sequence->DeleteFrames(12, 4, true);
    EXPECT_EQ(KeyFrames(x.pointCurve.get()), (std::vector<int32_t>{10, 25}));
    // Only the selected tracks unless all.
    EXPECT_EQ(sequence->InsertFrames(0, 1, false), 0);
}

TEST_F(SequenceTest, CopiedKeysCarryTheBoneAndAxisAndPasteBackOnlyIntoJoints)
{
    sequence->SetFigure(figure.get());
    TrackVarBone& x = Track("arm", 'X');
    x.SetKey(2, 10.0f, true);
    x.SetKey(6, 20.0f, true);
    // Z is left unselected, so the track count of 1 shows that copying takes selected tracks only.
    x.selected = true;
    sequence->SetSelectedFrameRange(2, 6);
    KeyframeClipboard clipboard;
    sequence->CopyKeys(&clipboard);
    ASSERT_EQ(clipboard.trackCount, 1);
    EXPECT_EQ(clipboard.channelNames[0], "arm");
    EXPECT_EQ(clipboard.axisLetters[0], 'X');
    EXPECT_EQ(clipboard.elementNames[0], "");
    EXPECT_EQ(clipboard.kinds[0], CT_FLOAT);
    // The span counts both ends: frames 2 to 6 are five frames.
    EXPECT_EQ(clipboard.span, 5);

    // Into the sequence at frame 36: cut at the last frame (39).
    sequence->SetSelectedFrameRange(1, 0);
    sequence->SetCurrentFrame(36, 2, false);
    sequence->PasteKeys(&clipboard);
    // The first copied key lands on the current frame, 36. The second was 4 frames later and would
    // fall on 40, so it is left out. The keys at 2 and 6 are untouched by the paste.
    EXPECT_EQ(KeyFrames(x.pointCurve.get()), (std::vector<int32_t>{2, 6, 36}));
}

TEST_F(SequenceTest, TheProjectMakesSequencesAndBindsTheirFigure)
{
    // Records the last track root and row root handed to the track window, so the test can check
    // that they belong to the new sequence.
    struct Shown : SceneWindows {
        void ShowTrackTree(EditableScreen*, ::Track* root, ItemListNode* labels) override
        {
            shown = root, rows = labels;
        }
        ::Track* shown = nullptr;
        ItemListNode* rows = nullptr;
    } shown;
    theSceneWindows.Install(&shown);
    Project project;
    InstallAnimationDocuments();
    EditableScreen* made = project.NewSequence();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "sequence01");
    auto* s = static_cast<Sequence*>(made);
    EXPECT_EQ(s->figure, nullptr);
    // Made current, it shows its rows in the track window.
    project.SelectSequence(s);
    theProjectDocuments.Install(nullptr);
    EXPECT_EQ(shown.shown, &s->sequenceTrack);
    EXPECT_EQ(shown.rows, &s->itemRow);
    bool ask = true;
    // The answer is set before the call that opens the box. Cancelling clears the ask flag, but
    // the missing figure is still counted.
    Answer(plat::IDCANCEL);
    EXPECT_EQ(s->ReportMissingReferences(&ask), 1);
    EXPECT_FALSE(ask);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Missing Figure \"unknown\"\nin Sequence \"sequence01\"");

    // The name matches the default figure name of the unbound sequence, which is how AddFigure
    // comes to bind it without a SetFigure call.
    Figure* f = MakeArmFigure("unknown").release();
    project.AddFigure(f);
    EXPECT_EQ(s->figure, f);
    EXPECT_EQ(Channels(*s), "arm-X arm-Z");
    // The sequence refers to its figure by name as well as by pointer, so a rename must update the
    // stored name and keep the binding.
    project.RenameFigure(f, "body");
    EXPECT_EQ(s->figureName, "body");
    EXPECT_EQ(s->figure, f);
    project.RemoveFigure(f);
    EXPECT_EQ(s->figure, nullptr);
    // Removing the figure leaves its deletion to the caller. The sequence has dropped its pointer
    // by now, so nothing in it refers to the deleted bones.
    delete f;
    // The recorder is a local of this test, so the fixture's windows go back in before it ends and
    // TearDown runs.
    theSceneWindows.Install(&windows);
}

TEST_F(SequenceTest, UndoBringsBackKeysFramesAndTheNameThroughTheProject)
{
    struct Menus : ProjectMenuEntries {
        bool RenameItemMenuEntry(int kind, const char* text, int32_t) override
        {
            renamed.push_back(std::to_string(kind) + ":" + text);
            return true;
        }
        std::vector<std::string> renamed;
    } menus;
    theProjectMenuEntries.Install(&menus);
    Project project;
    Project* saved = CurrentProject;
    CurrentProject = &project;
    auto* mine = new Sequence("one");
    project.AddSequence(mine);
    Figure* f = MakeArmFigure().release();
    project.AddFigure(f);
    mine->SetFigure(f);
    JointAngle* x = mine->FindJointAngle("arm", 'X');
    x->track->SetKey(5, 45.0f, true);

    // Constructing the record captures the state before the edit: name "one", 40 frames, one key
    // at 5. The edits must come between this and CaptureAfter, which takes the state that Redo
    // restores.
    UndoEditSequence record(mine);
    x->track->SetKey(9, 90.0f, true);
    mine->SetFrameCount(20);
    project.RenameSequence(mine, "two");
    record.CaptureAfter(mine, true);
    EXPECT_EQ(std::string(record.GetName()), "Edit Sequence");

    record.Undo(&project);
    EXPECT_EQ(mine->name, "one");
    EXPECT_EQ(project.sequences.Find("one"), mine);
    EXPECT_EQ(project.sequences.Find("two"), nullptr);
    EXPECT_EQ(menus.renamed.back(), "2:one");
    EXPECT_EQ(mine->GetFrameCount(), 40);
    // The joint angle is looked up again because the pointer from before the undo is not relied
    // on. The restored track must also be bound to the figure's live bone, not just hold the right
    // keys.
    x = mine->FindJointAngle("arm", 'X');
    EXPECT_EQ(KeyFrames(x->track->pointCurve.get()), (std::vector<int32_t>{5}));
    EXPECT_EQ(x->track->GetBone(), f->FindBone("arm"));

    record.Redo(&project);
    EXPECT_EQ(mine->name, "two");
    EXPECT_EQ(mine->GetFrameCount(), 20);
    EXPECT_EQ(KeyFrames(mine->FindJointAngle("arm", 'X')->track->pointCurve.get()), (std::vector<int32_t>{5, 9}));

    // A name taken meanwhile stays with its holder.
    project.AddSequence(new Sequence("one"));
    // Undo would need the name "one", which another sequence now holds. The record's own sequence
    // therefore stays "two" and can still be found under it.
    record.Undo(&project);
    EXPECT_EQ(mine->name, "two");
    EXPECT_EQ(project.sequences.Find("two"), mine);

    // The project and the menu recorder are locals, so both globals are reset before they go out
    // of scope.
    CurrentProject = saved;
    theProjectMenuEntries.Install(nullptr);
}

} // namespace
