// The bone, IK chain and joint-key dialogs of the figure and sequence
// editors, run headless by a script of the user's actions: what they show,
// what they refuse with which message, and what OK changes.
#include "DialogScriptFixture.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/TrackVariable.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Runs the figure editor's dialogs against a small skeleton, built afresh for each test: two
// branches below the root, upper with its child lower, and side. A test queues the user's actions
// with Script, and replies to question boxes with Answer, before it calls the modal Run function,
// which plays them and returns the closing code. The test then compares that code, the recorded
// messages and the model with what it expects, and ExpectScriptDone checks that the script was
// used up. Settings and brush values are globals that outlive a test, so tests that change them
// put them back.
class FigureDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        // The override hides the base SetUp from gtest, so it has to be called by hand, and first.
        DialogScriptTest::SetUp();
        figure = new Figure("arm");
        // A failure here is fatal, so gtest does not run the test body with the bone pointers
        // still null.
        ASSERT_TRUE(project.AddFigure(figure));
        // The chain tests need this shape: upper is an ancestor of lower, while side lies on
        // another branch and is related to neither.
        upper = AddBone(figure->root, "upper");
        lower = AddBone(upper, "lower");
        side = AddBone(figure->root, "side");
    }
    Bone* AddBone(Bone* parent, const char* name)
    {
        auto* b = new Bone(name);
        // Two separate steps: the bone is made known to the figure and then hung below its parent.
        // The length of 10 is what the dialogs find until a test changes it.
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(10.0f);
        return b;
    }
    std::string LastMessage() { return Boxes().empty() ? "" : Boxes().back().text; }
    // OK on the bone dialog after the actions; the message it gave, "" when
    // it closed.
    std::string BoneOk(std::vector<DialogAction> actions)
    {
        // Boxes pile up over the whole test, so the count before the run tells a message of this
        // run from one left by an earlier call.
        const size_t before = Boxes().size();
        // A refused OK leaves the dialog open: the script has run out and
        // the headless user presses Escape.
        actions.push_back(DialogAction::PressButton(1));
        Script(actions);
        // The closing code is dropped, since the message alone tells the outcome. Passing the
        // figure and no sequence runs the dialog as the figure editor does, always on lower.
        RunBoneDialog(&project, lower, figure, nullptr, nullptr, false);
        return Boxes().size() > before ? Boxes().back().text : "";
    }

    Project project;
    // Set anew by SetUp for each test. The fixture never deletes them: the figure is handed to the
    // project and the bones to the figure.
    Figure* figure = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
    Bone* side = nullptr;
};

} // namespace

TEST_F(FigureDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    // Template and dialog code agree on bare numbers that the compiler cannot check against each
    // other, so a control dropped from a template would otherwise show up no earlier than at run
    // time.
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    // The ids that EditBone and EditBoneDefault have in common. 1000 to 1008 are minimum, default
    // and maximum for X, then Y, then Z; 1011 is the diameter.
    const std::vector<int> rows = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1011, 1031, 1032,
                                   1033, 1034, 1035, 1036, 1038, 1039, 1040, 2, 3};
    std::vector<int> bone = rows;
    // The bone's own fields come on top, among them name 1009, length 1010, angles 1012 to 1014,
    // folder 1054 and layer 1117.
    bone.insert(bone.end(), {1009, 1010, 1012, 1013, 1014, 1037, 1054, 1079, 1117});
    std::vector<int> defaults = rows;
    // The two apply buttons: 1089 asks about all bones, 1088 about the selected ones.
    defaults.insert(defaults.end(), {1088, 1089});
    const std::vector<Template> templates = {
        {"EditBone", bone},
        {"EditBoneDefault", defaults},
        {"EditBoneInfluence", {1000, 1001, 1002, 1003, 1004, 1005, 1009, 1010, 1037, 2, 3}},
        {"EditBoneWeightBrush", {1000, 1001, 2, 3}},
        {"EditInsertBone", {1000, 1001, 1002, 1062, 1063, 2, 3}},
        {"EditIKChain", {1000, 1031, 1054, 1055, 1062, 1063, 1064, 1079, 1088, 2, 3}},
        {"EditIKChainScene", {1000, 1001, 1002, 1032, 1033, 2, 3}},
        {"EditKeyJointAngle", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1031, 1032, 1088, 1089, 1090, 1091, 2, 3}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        // Fatal, because the lines below dereference the result. A missing control is not fatal,
        // so one run reports every gap with its template and id.
        ASSERT_NE(found, nullptr) << t.name;
        // OK has id 1 in each of these templates, which is why the lists leave it out.
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

// The checks of one joint row, in their order; nothing changes on a refusal.
TEST_F(FigureDialogs, BoneDialogChecksTheJointRows)
{
    struct Case {
        const char *min, *initial, *max;
        const char* message;  // "" when accepted
    };
    // The rows also pin the order of the checks. -359 to 359 passes the check of single values and
    // fails on its range of 718. -360 to 0 spans 360, too wide as well, yet the message is about
    // the values, so that check comes before the range check.
    const Case cases[] = {
        {"-179", "0", "180", ""},  // a range of 359 degrees
        {"-179.5", "0", "180", "X range cannot exceed 359 degrees"},
        {"-359", "0", "359", "X range cannot exceed 359 degrees"},
        {"-360", "-100", "0", "X values must be between -359 and +359 degrees"},
        {"-10", "-10", "10", ""},  // default on a limit is in order
        {"-10", "-11", "10", "X values not in order"},
        {"abc", "0", "10", "X min angle: malformed number"},
        {"-10", "", "10", "X default angle: malformed number"},
        {"-10", "0", "*", "X max angle: malformed number"},
    };
    for (const Case& c : cases) {
        // An accepted case changes the bone, so each case starts again from -5, 0, 5. The first
        // flag stands for no limits, the second for an enabled axis.
        lower->SetJointDOFX({-5, 0, 5, 0, false, true, false});
        const std::string shown = BoneOk({DialogAction::TypeText(1000, c.min), DialogAction::TypeText(1001, c.initial),
                                          DialogAction::TypeText(1002, c.max)});
        EXPECT_EQ(shown, c.message) << c.min << " " << c.initial << " " << c.max;
        // No refused case types -5 as its minimum and no accepted one types 5 as its maximum, so a
        // value stored by mistake, or one not stored, is noticed.
        if (*c.message) EXPECT_EQ(lower->dofX.minAngle, -5.0f);
        else EXPECT_EQ(lower->dofX.maxAngle, std::stof(c.max));
    }
    // A ticked no-limits box reads nothing of its row and stores 0 limits;
    // ticking an axis off and on clears its fields.
    lower->SetJointDOFX({-5, 0, 5, 0, false, true, false});
    // Were the field read, "junk" would bring "X min angle: malformed number"; the empty message
    // shows that the row was skipped.
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1000, "junk"), DialogAction::SetCheck(1038)}), "");
    EXPECT_TRUE(lower->dofX.unlimited);
    EXPECT_EQ(lower->dofX.minAngle, 0.0f);
    lower->SetJointDOFY({-5, 1, 5, 0, false, true, false});
    // The row starts with default 1 and maximum 5, so the zeros found below can come from nothing
    // but the clearing. Three zeros are in order and pass the checks.
    EXPECT_EQ(BoneOk({DialogAction::SetCheck(1032, false), DialogAction::SetCheck(1032, true)}), "");
    EXPECT_TRUE(lower->dofY.enabled);
    EXPECT_EQ(lower->dofY.defaultAngle, 0.0f);
    EXPECT_EQ(lower->dofY.maxAngle, 0.0f);
    ExpectScriptDone();
}

TEST_F(FigureDialogs, BoneDialogRenamesClampsAndTurnsTheBone)
{
    // The name: empty and taken names are refused, its own name is no clash.
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1009, "  ")}), "Bad name");
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1009, "upper")}), "There is already a bone with the same name in this Figure");
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1009, "lower")}), "");
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1010, "x")}), "Length: malformed number");
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1011, "")}), "Diameter: malformed number");
    // The layer has to be a whole number, so 1.5 is malformed here, while the length further down
    // takes 7.5.
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1117, "1.5")}), "Layer: malformed number");
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1012, "a")}), "Orientation: malformed number");
    EXPECT_EQ(lower->GetName(), std::string("lower"));

    bool renamed = false;
    // One OK stores the whole set. Numbers that are well formed but too large are pulled back
    // without a message: diameter 50 becomes 10 and layer 12 becomes 7.
    Script({DialogAction::TypeText(1009, " forearm "), DialogAction::TypeText(1010, "7.5"),
            DialogAction::TypeText(1011, "50"), DialogAction::TypeText(1117, "12"), DialogAction::SetCheck(1037),
            DialogAction::TypeText(1012, "0"), DialogAction::TypeText(1013, "0"), DialogAction::TypeText(1014, "90"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunBoneDialog(&project, lower, figure, nullptr, &renamed, false), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(renamed);
    // The lookup under the new name, with its blanks gone, has to lead to the same bone object.
    EXPECT_EQ(figure->FindBone("forearm"), lower);
    EXPECT_FLOAT_EQ(lower->length, 7.5f);
    EXPECT_FLOAT_EQ(lower->diameter, 10.0f);
    EXPECT_EQ(lower->layer, 7);
    EXPECT_TRUE(lower->locked);
    float ax = 0, ay = 0, az = 0;
    // The typed angles are stored as an orientation and turned back into angles here, so the
    // comparison allows for rounding.
    lower->orientation.ToAnglesZXY(ax, ay, az);
    EXPECT_NEAR(az, 90.0f, 1e-3f);

    // The smallest diameter and layer; Cancel changes nothing.
    EXPECT_EQ(BoneOk({DialogAction::TypeText(1011, "0"), DialogAction::TypeText(1117, "-3")}), "");
    EXPECT_FLOAT_EQ(lower->diameter, 0.1f);
    EXPECT_EQ(lower->layer, 0);
    Script({DialogAction::TypeText(1010, "99"), DialogAction::PressButton(2)});
    // renamed is still true from the run above, so the check below also shows that the dialog
    // writes false on Cancel.
    EXPECT_EQ(RunBoneDialog(&project, lower, figure, nullptr, &renamed, false), DIALOG_CANCEL);
    EXPECT_FALSE(renamed);
    EXPECT_FLOAT_EQ(lower->length, 7.5f);
}

TEST_F(FigureDialogs, BoneFolderIsChosenOrMadeAndResetPutsItBack)
{
    // Gives the folder list of lower one named entry; lower itself has no folder.
    upper->SetFolder("arms");
    // The sorted rows: "", " --- new ---", "arms". The new row asks; Cancel
    // there leaves the folder alone.
    int row = -1;
    // Actions go to whichever dialog is on top: the first button 2 cancels the folder prompt, and
    // the button 1 after it is OK in the bone dialog. The leading blank sorts the new row before
    // "arms", at index 1.
    Script({DialogAction::Run([&](plat::Dialog& d) { row = d.FindRowExact(1054, -1, " --- new ---"); }),
            DialogAction::Select(1054, 1), DialogAction::PressButton(2), DialogAction::PressButton(1)});
    EXPECT_EQ(RunBoneDialog(&project, lower, figure, nullptr, nullptr, false), DIALOG_OK);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(lower->folder, "");

    // A new folder typed; Reset returns to the bone's own; then "arms".
    Script({DialogAction::Select(1054, 1), DialogAction::TypeText(1000, "legs"), DialogAction::PressButton(1),
            DialogAction::PressButton(3), DialogAction::Run([](plat::Dialog& d) {
                // "legs" was typed into the prompt, whose field is also numbered 1000, but the
                // bone has not been given it yet. Reset therefore selects the empty row again.
                EXPECT_EQ(d.GetSelection(1054), d.FindRowExact(1054, -1, ""));
            }),
            DialogAction::Select(1054, 1), DialogAction::TypeText(1000, "legs"), DialogAction::PressButton(1),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunBoneDialog(&project, lower, figure, nullptr, nullptr, false), DIALOG_OK);
    ExpectScriptDone();
    // Comes from the prompt opened a second time after Reset; the choice made before it was
    // undone.
    EXPECT_EQ(lower->folder, "legs");
}

TEST_F(FigureDialogs, BoneDialogInASequenceKeysTheJointAngles)
{
    // X is limited and Z has no limits, so the run covers both ways of checking a typed angle.
    lower->SetJointDOFX({-45, 0, 45, 0, false, true, false});
    lower->SetJointDOFZ({0, 0, 0, 0, true, true, false});
    Sequence sequence("walk");
    sequence.SetFrameCount(40);
    sequence.SetFigure(figure);
    // The dialog is handed no frame; it works at the sequence's current one, so keys are expected
    // at 8.
    sequence.currentFrame = 8;
    // Borrowed pointers: the joint angles go on owning their tracks.
    TrackVarBone* x = sequence.FindJointAngle("lower", 'X')->track.get();
    TrackVarBone* z = sequence.FindJointAngle("lower", 'Z')->track.get();
    // With a key on X and none on Z at the same frame, one dialog shows an axis that can be typed
    // and one that cannot.
    x->SetKey(8, 10.0f, true);
    x->Recompute();

    // Animate off: the axis without a key cannot be typed; the keyed one is
    // checked against its limits and keyed.
    Script({DialogAction::Run([](plat::Dialog& d) {
                // In a sequence the bone's name is locked as well; the angle fields 1012 and 1014
                // follow the keys of X and Z.
                EXPECT_FALSE(d.IsEnabled(1009));
                EXPECT_TRUE(d.IsEnabled(1012));
                EXPECT_FALSE(d.IsEnabled(1014));
            }),
            DialogAction::TypeText(1012, "50"), DialogAction::PressButton(1), DialogAction::TypeText(1012, "20"),
            DialogAction::PressButton(1)});
    // Here the sequence is given and the figure is null, the reverse of BoneOk, and the last
    // argument is Animate. 50 lies above the limit of 45 and leaves the dialog open, so 20 can
    // follow in the same script.
    EXPECT_EQ(RunBoneDialog(&project, lower, nullptr, &sequence, nullptr, false), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Invalid angle: out of range: -45 to 45");
    EXPECT_FLOAT_EQ(x->GetFloatValue(8), 20.0f);
    EXPECT_FALSE(HasKeyAt(z, 8));

    // Animate on: a changed unlimited axis is keyed (up to 360); an unchanged
    // one is not.
    Script({DialogAction::TypeText(1014, "-360"), DialogAction::PressButton(1)});
    // With Animate on, Z can be typed although it has no key at frame 8, and OK creates one. -360
    // would be refused as a joint limit but is a valid angle on an axis without limits.
    EXPECT_EQ(RunBoneDialog(&project, lower, nullptr, &sequence, nullptr, true), DIALOG_OK);
    EXPECT_TRUE(HasKeyAt(z, 8));
    EXPECT_FLOAT_EQ(z->GetFloatValue(8), -360.0f);
    EXPECT_EQ(std::string(lower->GetName()), "lower");
}

TEST_F(FigureDialogs, DefaultLimitsApplyToBonesAndGoBackToTheSettings)
{
    // Copied back at the end of the test. The checks in between are of the EXPECT kind, so a
    // failing one does not skip the restore.
    const AppSettings saved = theSettings;
    // One axis of each kind: X enabled with limits, Y enabled without them, Z switched off. The
    // first flag is enabled, the second restricted.
    theSettings.jointDefaults[0] = {true, true, -30, 0, 30};
    theSettings.jointDefaults[1] = {true, false, -90, 0, 90};
    theSettings.jointDefaults[2] = {false, false, -90, 0, 90};
    // Selects upper and not lower, so lower shows whether an apply reaches too far.
    upper->SetSelected(true, false, false);
    figure->undoEnabled = true;
    figure->undoList = std::make_unique<UndoList>();
    // The undo step is opened by the caller, not by the dialog; whatever the apply button changes
    // is recorded in it until End below.
    figure->undoList->Begin("edit default angles");

    // "Apply to All" answered with Cancel changes nothing; "Apply to
    // Selected" changes the selected bone at once, one record, and stays.
    Answer(2);
    Answer(1);
    Script({DialogAction::Run([](plat::Dialog& d) {
                // The fields are filled from the settings, not from a bone. Y has its no-limits
                // box ticked, so its minimum cannot be typed.
                EXPECT_EQ(d.GetText(1000), "-30");
                EXPECT_EQ(d.GetCheck(1039), 1);
                EXPECT_FALSE(d.IsEnabled(1003));
                EXPECT_FALSE(d.IsEnabled(1034));
            }),
            DialogAction::TypeText(1011, "2.5"), DialogAction::PressButton(1089), DialogAction::PressButton(1088),
            DialogAction::TypeText(1002, "45.9"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunBoneDefaultDialog(figure), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Apply these values to all  bones?",
                                                    "Apply these values to all selected bones?"}));
    EXPECT_FLOAT_EQ(upper->diameter, 2.5f);
    // 30 and not 45.9, because the maximum was typed after the apply. OK writes to the settings
    // and leaves the bones alone.
    EXPECT_EQ(upper->dofX.maxAngle, 30.0f);
    EXPECT_TRUE(upper->dofY.unlimited);
    EXPECT_FLOAT_EQ(lower->diameter, 1.0f);
    // End answers true because the apply left something to undo; a single Undo further down then
    // brings back the diameter of 1.
    EXPECT_TRUE(figure->undoList->End());
    EXPECT_EQ(theSettings.jointDefaults[0].maxAngle, 45);  // truncated
    EXPECT_FALSE(theSettings.jointDefaults[1].restricted);
    EXPECT_FALSE(theSettings.jointDefaults[2].enabled);
    EXPECT_FLOAT_EQ(theSettings.boneDiameter, 2.5f);
    figure->undoList->Undo(&project);
    EXPECT_FLOAT_EQ(upper->diameter, 1.0f);
    theSettings = saved;
}

TEST_F(FigureDialogs, InfluenceBrushAndInsertBoneReadAndClamp)
{
    // Influence: offsets clamped, radii in order, the capsule the user's.
    Script({DialogAction::TypeText(1000, "5"), DialogAction::TypeText(1001, "4"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "6"), DialogAction::TypeText(1002, "-80"), DialogAction::TypeText(1005, "200"),
            DialogAction::PressButton(1)});
    // Inner radius 5 with outer 4 is refused, and raising the outer one to 6 mends it. Offsets are
    // not refused but limited: -80 ends at -0.5 and 200 at 1.5.
    EXPECT_EQ(RunBoneInfluenceDialog(&project, lower, figure, nullptr), DIALOG_OK);
    EXPECT_EQ(LastMessage(), "base values not in order");
    EXPECT_EQ(lower->influence.edited, 1);
    EXPECT_FLOAT_EQ(lower->influence.baseOffset, -0.5f);
    EXPECT_FLOAT_EQ(lower->influence.endOffset, 1.5f);
    EXPECT_FLOAT_EQ(lower->influence.baseOuter, 6.0f);
    // The length goes from 10 to 30, enough to move the radius if the capsule were still derived
    // from it.
    lower->SetLength(30.0f);
    EXPECT_FLOAT_EQ(lower->influence.baseOuter, 6.0f) << "an edited capsule no longer follows the length";

    // Weight brush: clamped into its ranges.
    const float strength = WeightBrushStrength, radius = WeightBrushRadius;
    Script({DialogAction::TypeText(1000, "0"), DialogAction::TypeText(1001, "80"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunBoneWeightBrushDialog(), DIALOG_OK);
    // The lower bound of the strength is 0.01, so a typed 0 does not come out as 0; the size of 80
    // is cut to 50.
    EXPECT_FLOAT_EQ(WeightBrushStrength, 0.01f);
    EXPECT_FLOAT_EQ(WeightBrushRadius, 50.0f);
    WeightBrushStrength = strength, WeightBrushRadius = radius;

    // Insert Bone: above the root is refused before anything else is read.
    std::string name;
    float length = 0;
    bool asParent = false;
    Script({DialogAction::TypeText(1001, ""), DialogAction::SetCheck(1062), DialogAction::PressButton(1),
            DialogAction::PressButton(2)});
    // The empty name would bring "Bad name" if it were read first. As the refusal keeps the dialog
    // open, the script ends it with Cancel.
    EXPECT_EQ(RunInsertBoneDialog(figure, figure->root, &name, &length, &asParent), DIALOG_CANCEL);
    EXPECT_EQ(Messages().back(), "Can't insert a new bone as the parent of the root bone");
    Script({DialogAction::Run([](plat::Dialog& d) {
                // The dialog shows the chosen bone and proposes a length, here 20 for a bone of
                // length 10.
                EXPECT_EQ(d.GetText(1000), "lower");
                EXPECT_EQ(d.GetText(1002), "20");
            }),
            DialogAction::TypeText(1001, "upper"), DialogAction::PressButton(1), DialogAction::TypeText(1001, "elbow"),
            DialogAction::TypeText(1002, "0"), DialogAction::SetCheck(1062), DialogAction::PressButton(1)});
    // The accepted values come back through the three pointers, and the length of 0 is raised to
    // 0.1 instead of being refused. A taken name is refused first and replaced in the same run.
    EXPECT_EQ(RunInsertBoneDialog(figure, lower, &name, &length, &asParent), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages().back(), "There is already a bone with the same name in this Figure");
    EXPECT_EQ(name, "elbow");
    EXPECT_FLOAT_EQ(length, 0.1f);
    EXPECT_TRUE(asParent);
}

TEST_F(FigureDialogs, IKChainDialogOrdersTheEndsRenamesAndAsksBeforeDeleting)
{
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    // This chain has no bones and is there to occupy the name "grab".
    auto* other = new IKChain("grab");
    figure->AddIKChain(other);
    // The sorted bone rows: lower, root, side, upper.
    auto choose = [](int start, int end) {
        return std::vector<DialogAction>{DialogAction::Select(1054, start), DialogAction::Select(1055, end)};
    };
    std::vector<DialogAction> actions = {DialogAction::Run([](plat::Dialog& d) {
        // The lists open on the chain's own ends, upper and lower. Controls 1062 and 1079 exist in
        // the template but stay hidden here.
        EXPECT_EQ(d.GetSelection(1054), 3);
        EXPECT_EQ(d.GetSelection(1055), 0);
        EXPECT_FALSE(d.IsShown(1062));
        EXPECT_FALSE(d.IsShown(1079));
    })};
    // Upper to side: neither is an ancestor of the other, so OK is refused and the same dialog
    // takes the next pair.
    for (const DialogAction& a : choose(3, 2)) actions.push_back(a);  // two branches
    actions.push_back(DialogAction::PressButton(1));
    for (const DialogAction& a : choose(0, 3)) actions.push_back(a);  // reversed: swapped
    actions.push_back(DialogAction::TypeText(1000, "grab"));
    actions.push_back(DialogAction::SetCheck(1031));
    actions.push_back(DialogAction::PressButton(1));
    Script(actions);
    // Both start as true, so the checks for false prove that the dialog writes them.
    bool renamed = true, deleted = true;
    // Unlike the bone dialog, a taken name does not hold this one open: it gives a message, keeps
    // the old name and stores the rest.
    EXPECT_EQ(RunEditIKChainDialog(figure, chain, &renamed, &deleted), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages().front(), "Start bone must be an ancestor of end bone");
    EXPECT_EQ(chain->startBone, upper);
    EXPECT_EQ(chain->endBone, lower);
    EXPECT_TRUE(chain->rotateChildren);
    EXPECT_FALSE(renamed) << "another chain has the name";
    EXPECT_FALSE(deleted);
    EXPECT_STREQ(chain->GetName(), "reach");

    // One bone as both ends is a chain; a free name is taken.
    Script({DialogAction::Select(1054, 2), DialogAction::Select(1055, 2), DialogAction::TypeText(1000, "sway"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditIKChainDialog(figure, chain, &renamed, &deleted), DIALOG_OK);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(figure->FindIKChain("sway"), chain);
    EXPECT_EQ(chain->startBone, side);
    EXPECT_EQ(chain->endBone, side);

    // Delete: Cancel in the question keeps the dialog open; OK ends it.
    Answer(2);
    Answer(1);
    Script({DialogAction::PressButton(1088), DialogAction::PressButton(1088)});
    EXPECT_EQ(RunEditIKChainDialog(figure, chain, &renamed, &deleted), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(deleted);
    // The two before them are the ancestor refusal and the taken name. Fatal, because the next
    // line reads entry 1.
    ASSERT_EQ(Messages().size(), 4u) << "two delete questions";
    // rfind with position 0 tests for a prefix, so the message may go on after these words.
    EXPECT_EQ(Messages()[1].rfind("IK name already exists in figure", 0), 0u);
    EXPECT_EQ(figure->FindIKChain("sway"), chain) << "the caller deletes it";
}

TEST_F(FigureDialogs, SceneChainDialogStoresLockPositionOnOkOnly)
{
    // The bones are set directly and the chain belongs to no figure; the dialog reads their names
    // through the pointers.
    IKChain chain("reach");
    chain.startBone = upper;
    chain.endBone = lower;
    Script({DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1001), "upper");
                EXPECT_FALSE(d.IsEnabled(1000));
                EXPECT_FALSE(d.IsShown(1033));
            }),
            DialogAction::SetCheck(1032), DialogAction::PressButton(2)});
    // The box was ticked before Cancel, so this fails if the tick is written to the chain at once
    // instead of on OK.
    EXPECT_EQ(RunEditIKChainSceneDialog(nullptr, &chain), DIALOG_CANCEL);
    EXPECT_FALSE(chain.lockPosition);
    Script({DialogAction::SetCheck(1032), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditIKChainSceneDialog(nullptr, &chain), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(chain.lockPosition);
}

TEST_F(FigureDialogs, JointKeyDialogStepsAddsAndEditsTheKeyAtTheFrame)
{
    lower->SetJointDOFX({-45, 0, 45, 0, false, true, false});
    Sequence sequence("walk");
    // Ten frames run from 0 to 9, which makes 9 the last one and the place where stepping wraps.
    sequence.SetFrameCount(10);
    sequence.SetFigure(figure);
    JointAngle* joint = sequence.FindJointAngle("lower", 'X');
    ASSERT_NE(joint, nullptr);
    TrackVarBone* track = joint->track.get();
    track->SetKey(9, 30.0f, true);
    track->Recompute();

    // Frame 0 has no key: the value cannot be typed and OK changes nothing;
    // "-" wraps round to the last frame, where the key is.
    Script({DialogAction::Run([](plat::Dialog& d) {
                // Value and Delete Key depend on a key at the frame and are off without one, while
                // Add Key is on. The joint's lower limit is shown either way.
                EXPECT_FALSE(d.IsEnabled(1005));
                EXPECT_TRUE(d.IsEnabled(1088));
                EXPECT_FALSE(d.IsEnabled(1089));
                EXPECT_EQ(d.GetText(1002), "-45");
            }),
            DialogAction::PressButton(1090), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1006), "9");
                EXPECT_EQ(d.GetText(1005), "30");
                EXPECT_TRUE(d.IsEnabled(1089));
            }),
            DialogAction::TypeText(1005, "50"), DialogAction::PressButton(1), DialogAction::TypeText(1005, "40"),
            DialogAction::PressButton(1)});
    // 50 is above the limit of 45 and refused; 40 replaces the 30 of the key.
    EXPECT_EQ(RunKeyJointAngleDialog(joint, &sequence), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "value out of range");
    EXPECT_FLOAT_EQ(track->GetFloatValue(9), 40.0f);
    // Stepping in the dialog moves the sequence itself, and the frame stays there after the dialog
    // has closed.
    EXPECT_EQ(sequence.currentFrame, 9);

    // "+" at the last frame goes to 0; Add Key there keys the shown value;
    // Delete Key takes it again; Cancel takes back nothing.
    Script({DialogAction::PressButton(1091), DialogAction::PressButton(1088), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetCheck(1032), 1);
                EXPECT_FALSE(d.IsEnabled(1088));
            }),
            DialogAction::PressButton(1091), DialogAction::PressButton(1088), DialogAction::PressButton(1089),
            DialogAction::PressButton(2)});
    // Starts at 9, where the last run stopped: "+" to 0 and add a key, "+" to 1, add one and
    // delete it, then Cancel. Keys are written when the button is pressed, so the one at 0
    // survives.
    EXPECT_EQ(RunKeyJointAngleDialog(joint, &sequence), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(HasKeyAt(track, 0));
    EXPECT_FALSE(HasKeyAt(track, 1));
    EXPECT_EQ(sequence.currentFrame, 1);
}

// Every refusal of the bone, influence, brush, insert and chain dialogs with
// its message and the control that then has the focus.
TEST_F(FigureDialogs, EachCheckGivesItsMessageAndFocus)
{
    using A = DialogAction;
    // Every axis gets real limits, so that the checks of each row are reached. X keeps its -5 to 5
    // for the joint-key dialog at the end.
    lower->SetJointDOFX({-5, 0, 5, 0, false, true, false});
    lower->SetJointDOFY({-5, 0, 5, 0, false, true, false});
    lower->SetJointDOFZ({-5, 0, 5, 0, false, true, false});
    // An entry holds the actions, the message and, where one is named, the control that has the
    // focus. A fault of a whole row puts it on the row's minimum: Y default -6 lies below -5 and
    // the focus goes to 1003.
    ExpectRefusals(
        {
            {{A::TypeText(1000, "abc")}, "X min angle: malformed number", 1000},
            {{A::TypeText(1001, "")}, "X default angle: malformed number", 1001},
            {{A::TypeText(1002, "*")}, "X max angle: malformed number", 1002},
            {{A::TypeText(1004, "-6")}, "Y values not in order", 1003},
            {{A::TypeText(1006, "-360")}, "Z values must be between -359 and +359 degrees", 1006},
            {{A::TypeText(1000, "-179.5"), A::TypeText(1002, "180")}, "X range cannot exceed 359 degrees", 1000},
            {{A::TypeText(1011, "d")}, "Diameter: malformed number", 1011},
            {{A::TypeText(1009, "  ")}, "Bad name", 1009},
            {{A::TypeText(1009, "side")}, "There is already a bone with the same name in this Figure", 1009},
            {{A::TypeText(1010, "x")}, "Length: malformed number"},
            {{A::TypeText(1117, "1.5")}, "Layer: malformed number"},
            {{A::TypeText(1013, "y")}, "Orientation: malformed number"},
        },
        [&] { RunBoneDialog(&project, lower, figure, nullptr, nullptr, false); });
    // None of the refused runs may have left a trace in the bone.
    EXPECT_EQ(lower->dofX.minAngle, -5.0f);
    EXPECT_STREQ(lower->GetName(), "lower");

    const AppSettings saved = theSettings;
    // X must be enabled and limited for its row to be read; default -10 then lies below minimum
    // -9.
    theSettings.jointDefaults[0] = {true, true, -30, 0, 30};
    ExpectRefusals({{{A::TypeText(1011, "")}, "Diameter: malformed number", 1011},
                    {{A::TypeText(1000, "-9"), A::TypeText(1001, "-10")}, "X values not in order", 1000}},
                   [&] { RunBoneDefaultDialog(figure); });
    theSettings = saved;

    // The base and the end of the capsule are checked as separate pairs: an inner radius of 9 with
    // an outer one of 8 is out of order in either.
    ExpectRefusals(
        {
            {{A::TypeText(1009, "")}, "Bad name", 1009},
            {{A::TypeText(1010, "x")}, "Length: malformed number"},
            {{A::TypeText(1000, "x")}, "inner base: malformed number"},
            {{A::TypeText(1001, "x")}, "outer base: malformed number"},
            {{A::TypeText(1002, "x")}, "base offset: malformed number"},
            {{A::TypeText(1000, "9"), A::TypeText(1001, "8")}, "base values not in order"},
            {{A::TypeText(1003, "x")}, "inner end: malformed number"},
            {{A::TypeText(1004, "x")}, "outer end: malformed number"},
            {{A::TypeText(1005, "x")}, "end offset: malformed number"},
            {{A::TypeText(1003, "9"), A::TypeText(1004, "8")}, "end values not in order"},
        },
        [&] { RunBoneInfluenceDialog(&project, lower, figure, nullptr); });

    ExpectRefusals({{{A::TypeText(1000, "x")}, "strength: malformed number"},
                    {{A::TypeText(1001, "")}, "size: malformed number"}},
                   [] { RunBoneWeightBrushDialog(); });

    std::string name;
    float length = 0;
    bool asParent = false;
    ExpectRefusals({{{A::TypeText(1002, "x")}, "Length: malformed number"},
                    {{A::TypeText(1001, " ")}, "Bad name", 1001},
                    {{A::TypeText(1001, "upper")}, "There is already a bone with the same name in this Figure"}},
                   [&] { RunInsertBoneDialog(figure, lower, &name, &length, &asParent); });
    // Three faults at once, length, name and parent of the root; the message shows which is tested
    // first.
    ExpectRefusals({{{A::TypeText(1002, "x"), A::TypeText(1001, ""), A::SetCheck(1062)},
                     "Can't insert a new bone as the parent of the root bone"}},
                   [&] { RunInsertBoneDialog(figure, figure->root, &name, &length, &asParent); });

    // A chain without bones shows no rows chosen. The sorted bone rows:
    // lower, root, side, upper.
    IKChain chain("reach");
    // The entries go one step further each time: no start, no end, then valid ends with a blank
    // name. The last takes upper and side, which lie on different branches. The two result
    // pointers may be null.
    ExpectRefusals(
        {
            {{}, "start bone not selected", 1054},
            {{A::Select(1054, 3)}, "end bone not selected", 1055},
            {{A::Select(1054, 3), A::Select(1055, 0), A::TypeText(1000, " ")}, "Unable to read name from dialog",
             1000},
            {{A::Select(1054, 3), A::Select(1055, 2)}, "Start bone must be an ancestor of end bone"},
        },
        [&] { RunEditIKChainDialog(figure, &chain, nullptr, nullptr); });

    Sequence sequence("walk");
    sequence.SetFrameCount(10);
    sequence.SetFigure(figure);
    JointAngle* joint = sequence.FindJointAngle("lower", 'X');
    ASSERT_NE(joint, nullptr);
    // Without a key at the current frame the value could not be typed, so neither check would be
    // reached. 6 is just above the limit of 5.
    joint->track->SetKey(0, 1.0f, true);
    joint->track->Recompute();
    ExpectRefusals({{{A::TypeText(1005, "6")}, "value out of range"},
                    {{A::TypeText(1005, "x")}, "value: malformed number"}},
                   [&] { RunKeyJointAngleDialog(joint, &sequence); });
}

// "Add IK Chain ..." opens the dialog on a chain the figure does not hold
// yet: there is nothing to delete, so Delete is not offered and cannot end
// the dialog as if it were confirmed.
TEST_F(FigureDialogs, ANewChainCannotBeDeletedFromItsDialog)
{
    // SetBones gives it valid ends, but AddIKChain is not called, and that is the one difference
    // that matters to the Delete button.
    IKChain fresh("ikchain01");
    fresh.SetBones(figure, upper, lower, false);
    bool deleted = false;
    Script({DialogAction::Run([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnabled(1088)); }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditIKChainDialog(figure, &fresh, nullptr, &deleted), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_FALSE(deleted);
}
