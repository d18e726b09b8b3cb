// The key and segment dialogs of an element's channel, run headless by a
// script of the user's actions: what they show at a frame, how they step,
// add, change and delete keys, and what the segment dialog stores.
#include "DialogScriptFixture.h"
#include "anim/curves/Bezier.h"
#include "anim/curves/BezierB.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KeyDialogs.h"
#include "script/ScriptObject.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Drives the key and segment dialogs over one small scene rebuilt for each test: an object element
// whose "position" channel has keys at frames 0 and 10. A test queues its user actions with
// Script, then calls a dialog function, which works through them until a button ends it;
// afterwards the test reads the return code, the messages and the curve. The dialogs edit the live
// controller, so the checks look at the same track the dialog changed. A viewer or segment dialog
// opened from a key dialog takes its actions from the same script, which is why some scripts press
// OK twice running.
class KeyDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        face = new Object("face");
        project.objects.Insert(face);
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(20);
        box = scene->AddObjectElement(face);
        position = box->NewChannelController("position", false, nullptr, 0);
        position->SetPointKey(0, {0, 0, 0});
        position->SetPointKey(10, {10, 20, 30});
        // The keys above are set directly on the controller, so the track is recomputed here
        // before a test reads values between them.
        position->track->Recompute();
    }
    void TearDown() override
    {
        // The scene was given the project's address, so it goes while the project and the base
        // fixture are still up.
        scene.reset();
        DialogScriptTest::TearDown();
    }
    // An empty result means that no box was shown, so a test expecting a message fails on the
    // comparison instead of reading the back of an empty list.
    std::string LastMessage() { return Boxes().empty() ? "" : Boxes().back().text; }
    // The track keeps ownership. The pointer is fetched anew on each call, so it follows the
    // controller that "position" names at that moment.
    Bezier* Curve() { return position->track->pointCurve.get(); }

    // Declared ahead of the scene on purpose: members are destroyed in reverse order, so the
    // project outlives the scene that points to it.
    Project project;
    Object* face = nullptr;
    std::unique_ptr<Scene> scene;
    EObject* box = nullptr;
    // A plain pointer to the element's controller. A test that rolls an edit back has to look the
    // channel up again by name and store the result here.
    Controller* position = nullptr;
};

} // namespace

// Looks only at whether each id exists in the template, not at the kind of control behind it. A
// missing template stops the test, since its pointer is used next; a missing control is reported
// and the loop goes on, so one run lists them all.
TEST_F(KeyDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    const std::vector<int> common = {1000, 1001, 1004, 1031, 1032, 1062, 1063, 1064, 1065, 1066,
                                     1067, 1079, 1088, 1089, 1090, 1091, 1092, 1093, 2, 3};
    // The point dialog has the common controls and three more: fields for the second and third
    // coordinate, and 1080.
    std::vector<int> point3 = common;
    point3.insert(point3.end(), {1002, 1003, 1080});
    const std::vector<std::pair<const char*, std::vector<int>>> templates = {
        {"EditKeyPoint3", point3},
        {"EditKeyFloat", common},
        {"EditElementPosSeg", {1001, 1002, 1062, 1063, 1064, 1065, 1066, 1067, 1079, 1080, 2, 3}},
    };
    for (const auto& [name, ids] : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_NE(found->Find(1), nullptr) << name;
        for (int id : ids) EXPECT_NE(found->Find(id), nullptr) << name << " " << id;
    }
}

// Walks one dialog through three frames' worth of work: key 5 is added and its y changed from the
// curve's value to 7, "+" leaves it, and typing 0 in the frame field goes to the first key. There
// the "x" is refused, the next OK is taken, and the step type and the lock are set. The blank 1001
// is still in place at that second OK, so it was the "x" alone that held the dialog open.
TEST_F(KeyDialogs, APointKeyIsAddedSteppedToEditedAndTyped)
{
    // Frame 5 has no key: the fields show the value there and cannot be
    // typed; Add Key keys that value.
    Script({DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1079), "Edit Key: Position");
                EXPECT_EQ(d.GetText(1001), "5");
                EXPECT_FALSE(d.IsEnabled(1001));
                EXPECT_EQ(d.GetCheck(1032), 0);
                EXPECT_TRUE(d.IsEnabled(1088));
                EXPECT_FALSE(d.IsEnabled(1089));
                EXPECT_FALSE(d.IsEnabled(1062));
                EXPECT_TRUE(d.IsEnabled(1092));
            }),
            DialogAction::PressButton(1088), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetCheck(1032), 1);
                EXPECT_TRUE(d.IsEnabled(1001));
                EXPECT_EQ(d.GetCheck(1063), 1);  // smooth
            }),
            // A typed value is stored before "+" moves on; "-" at 0 stays.
            DialogAction::TypeText(1002, "7"), DialogAction::PressButton(1091), DialogAction::TypeText(1004, "0"),
            DialogAction::FocusOn(1031), DialogAction::PressButton(1090),
            DialogAction::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1004), "0"); }),
            DialogAction::TypeText(1001, ""), DialogAction::TypeText(1002, "x"), DialogAction::PressButton(1),
            DialogAction::TypeText(1002, "0"), DialogAction::SetCheck(1064), DialogAction::SetCheck(1031),
            DialogAction::PressButton(1)});
    // The curve gives x = 5 at frame 5, halfway between 0 at frame 0 and 10 at frame 10; this is
    // the "5" the first script step expects in field 1001.
    EXPECT_EQ(RunKeyPoint3Dialog(box, scene.get(), position, 5), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Bad value in position");
    // Must hold before knot 1 is read: the two original keys and the added one make three, with
    // the new key in the middle because knots are ordered by frame.
    ASSERT_EQ(Curve()->knotCount, 3);
    EXPECT_EQ(Curve()->GetKnot(1)->frame, 5);
    // y is the typed 7, stored by the "+" press alone, as no OK was given at frame 5. x is still
    // the 5 that Add Key took from the curve.
    EXPECT_FLOAT_EQ(position->track->GetPointValue(5).y, 7.0f);
    EXPECT_FLOAT_EQ(position->track->GetPointValue(5).x, 5.0f);
    // The step type went to the key at frame 0, the frame shown at the final OK, not to the key at
    // 5 where the dialog was opened.
    EXPECT_EQ(Curve()->GetKnot(0)->mode, KnotMode::Step);
    EXPECT_TRUE(position->locked);
}

// The expression switch: turned on, the channel reads the default text (the
// neutral value); edited in the script viewer, it follows the new text.
TEST_F(KeyDialogs, TheExpressionSwitchMakesTheChannelFollowTheEditedText)
{
    // Install hands back the maker that was there before; it is kept so that the last line can
    // restore it for later tests.
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    // The first OK after the typed text closes the script viewer that 1093 opened, the second
    // closes the key dialog.
    Script({DialogAction::SetCheck(1067), DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_TRUE(d.IsEnabled(1093));
                EXPECT_EQ(position->expressionText, "$position = (0.0, 0.0, 0.0);");
                EXPECT_EQ(position->track->GetPointValue(10), Point3(0, 0, 0));
            }),
            DialogAction::PressButton(1093), DialogAction::TypeText(1000, "$position = (frame () * 2.0, 1, 0);"),
            DialogAction::PressButton(1), DialogAction::PressButton(1)});
    EXPECT_EQ(RunKeyPoint3Dialog(box, scene.get(), position, 5), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(position->track->expression);
    // The expression wins over the stored keys: frame 10 holds the key (10, 20, 30), but the
    // channel now gives 10 * 2 = 20, then the constants 1 and 0.
    EXPECT_EQ(position->track->GetPointValue(10), Point3(20, 1, 0));
    Point3 p;
    ASSERT_TRUE(position->GetPointValue(3, p));
    EXPECT_EQ(p, Point3(6, 1, 0));
    theControllerScripts.Install(before);
}

// Opens at frame 2, where there is no key, and steps with "+" to the only key, at 3. Deleting it
// ends the dialog with DIALOG_OK by itself: the script presses no button after 1089. The
// controller is then looked up by name, since the old pointer must not be used once the element
// has dropped it.
TEST_F(KeyDialogs, DeletingTheLastKeyOfAChannelRemovesItsController)
{
    Controller* visibility = box->NewChannelController("visibility", false, nullptr, 0);
    visibility->SetBoolKey(3, 1);
    visibility->track->Recompute();
    // A bool key: no key types; an empty value is a bad one.
    Script({DialogAction::PressButton(1091), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_TRUE(d.IsEnabled(1001));
                EXPECT_FALSE(d.IsEnabled(1063));
            }),
            DialogAction::TypeText(1001, ""), DialogAction::PressButton(1), DialogAction::TypeText(1001, "1"),
            DialogAction::PressButton(1089)});
    EXPECT_EQ(RunKeyBoolDialog(box, scene.get(), visibility, 2), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Bad value");
    EXPECT_EQ(box->FindController("visibility"), nullptr);

    // With two keys only the one at the frame goes; Cancel keeps that.
    Script({DialogAction::PressButton(1089), DialogAction::PressButton(2)});
    // Run directly and without an undo list, the dialog does not put the key back on Cancel: of
    // the keys at 0 and 10 only the first is left. The rollback is tested through EditKey further
    // down.
    EXPECT_EQ(RunKeyPoint3Dialog(box, scene.get(), position, 10), DIALOG_CANCEL);
    EXPECT_EQ(Curve()->knotCount, 1);
}

// A segment's settings are split over its two knots: the ease at its start is the ease-out of the
// first knot, the ease at its end is the ease-in of the next. The test types a bad count, then
// good ones, and checks both knots.
TEST_F(KeyDialogs, TheSegmentDialogStoresTheEasesOnOk)
{
    KnotBase* first = Curve()->GetKnot(0);
    KnotBase* next = Curve()->GetKnot(1);
    Script({DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1079), "0");
                EXPECT_EQ(d.GetText(1080), "10");
                EXPECT_EQ(d.GetCheck(1062), 1);
                EXPECT_EQ(d.GetText(1001), "");
            }),
            DialogAction::SetCheck(1063), DialogAction::TypeText(1001, "abc"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "120"), DialogAction::SetCheck(1067), DialogAction::TypeText(1002, "4"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunElementPosSegmentDialog(box, scene.get(), Curve(), first, next), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Frames must be 0 to segment length");
    EXPECT_EQ(first->easeOutMode, 3);
    // The typed 120 is accepted and stored as 100: a number that is too large is cut, while "abc",
    // which is no number, brings up the message.
    EXPECT_EQ(first->easeOutFrames, 100);
    EXPECT_EQ(next->easeInMode, 2);
    EXPECT_EQ(next->easeInFrames, 4);

    // From the key dialog: "Edit Seg" opens it on the segment after the frame.
    Script({DialogAction::PressButton(1092), DialogAction::SetCheck(1062), DialogAction::PressButton(1),
            DialogAction::PressButton(2)});
    // Frame 4 lies between the keys 0 and 10, so the nested dialog gets the same two knots as
    // above. Its own OK stores the mode, and the Cancel that then closes the key dialog does not
    // undo that.
    EXPECT_EQ(RunKeyPoint3Dialog(box, scene.get(), position, 4), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(first->easeOutMode, 0);
    EXPECT_EQ(first->easeOutFrames, 100) << "a steady start keeps its count";
}

namespace {

// The program's own key dialogs behind the controllers' seam.
class RealKeyDialogs : public ControllerKeyDialogs {
public:
    // Controller::EditKey reaches its dialog through theControllerKeyDialogs; with this installed
    // the call ends up in the real dialog, which the script can then answer.
    int32_t Run(const char* templateName, Element* element, Scene* scene, Controller* controller,
                int32_t frame) override
    {
        return RunControllerKeyDialog(templateName, element, scene, controller, frame);
    }
};

} // namespace

// Every refusal of the key and segment dialogs with its message and focus.
TEST_F(KeyDialogs, EachCheckGivesItsMessageAndFocus)
{
    using A = DialogAction;
    // Each key dialog here is opened on a frame that has a key, because without one the value
    // fields are disabled and nothing could be typed.
    ExpectRefusals({{{A::TypeText(1002, "y")}, "Bad value in position"}},
                   [&] { RunKeyPoint3Dialog(box, scene.get(), position, 10); });
    Controller* turn = box->NewChannelController("orientation", false, nullptr, 0);
    turn->SetRotationKey(4, Quaternion{0, 0, 0, 1});
    ExpectRefusals({{{A::TypeText(1003, "*")}, "Bad value in orientation"}},
                   [&] { RunKeyRotationDialog(box, scene.get(), turn, 4); });
    Controller* scale = box->NewChannelController("scale", false, nullptr, 0);
    scale->SetPointKey(2, {1, 0, 0});
    // Only these two cases name the control that must get the focus, 1001; an empty text and a
    // word are refused alike.
    ExpectRefusals({{{A::TypeText(1001, "")}, "Bad value", 1001}, {{A::TypeText(1001, "big")}, "Bad value", 1001}},
                   [&] { RunKeyFloatDialog(box, scene.get(), scale, 2); });
    KnotBase* first = Curve()->GetKnot(0);
    KnotBase* next = Curve()->GetKnot(1);
    // The radio button is checked first in each case, and the count beside it is then refused:
    // text at the start of the segment, an empty field at its end.
    ExpectRefusals({{{A::SetCheck(1063), A::TypeText(1001, "abc")}, "Frames must be 0 to segment length"},
                    {{A::SetCheck(1067), A::TypeText(1002, "")}, "Frames must be 0 to segment length"}},
                   [&] { RunElementPosSegmentDialog(box, scene.get(), Curve(), first, next); });
    // The refused dialog had 1063 checked, yet the knot still has mode 0, so a refusal stores
    // nothing of the choice.
    EXPECT_EQ(first->easeOutMode, 0);
}

// The key dialog changes the curve while it runs; a Cancel puts the channel
// back, so that the curve and the undo history agree. OK keeps one record.
TEST_F(KeyDialogs, CancelTakesBackAddAndDeleteKey)
{
    RealKeyDialogs real;
    ControllerKeyDialogs* before = theControllerKeyDialogs.Install(&real);
    scene->undoEnabled = true;
    scene->undoList = std::make_unique<UndoList>();
    struct Case {
        int button;
        int32_t frame;
    };
    // Add is tried at 5, where there is no key, and delete at 10, where there is one. The second
    // case builds on the first: it needs both original keys to be back.
    for (const Case& c : {Case{1088, 5}, Case{1089, 10}}) {
        scene->undoList->Begin("edit controller");
        Script({DialogAction::PressButton(c.button), DialogAction::PressButton(2)});
        EXPECT_EQ(position->EditKey(scene.get(), c.frame), DIALOG_CANCEL);
        ExpectScriptDone();
        scene->undoList->End();
        Controller* now = box->FindController("position");
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(now->track->pointCurve->knotCount, 2) << c.button;
        EXPECT_EQ(now->track->pointCurve->GetKnotFrame(1), 10);
        EXPECT_EQ(now->track->GetPointValue(10), Point3(10, 20, 30));
        // Current equal to head means that the step left no record, so a later Undo cannot replay
        // an edit that was cancelled.
        EXPECT_EQ(scene->undoList->current, scene->undoList->head) << c.button;
        // The rollback may have put a new controller in place of the old, so the next round
        // continues with the one found by name.
        position = now;
    }
    // Add Key confirmed: one step, and Undo takes the key away again.
    scene->undoList->Begin("edit controller");
    Script({DialogAction::PressButton(1088), DialogAction::PressButton(1)});
    EXPECT_EQ(position->EditKey(scene.get(), 5), DIALOG_OK);
    scene->undoList->End();
    EXPECT_EQ(box->FindController("position")->track->pointCurve->knotCount, 3);
    ASSERT_NE(scene->undoList->current, scene->undoList->head);
    scene->undoList->Undo(&project);
    EXPECT_EQ(box->FindController("position")->track->pointCurve->knotCount, 2);
    // The double is a local object, so it has to be uninstalled before the test returns.
    theControllerKeyDialogs.Install(before);
}

// The switch on a "scale" channel starts from an expression of 1.0, on any
// other float channel from 0; a text that does not compile, answered with
// No, reopens the viewer on the text just typed.
TEST_F(KeyDialogs, ExpressionsStartNeutralAndAParseErrorReopensTheViewer)
{
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    Controller* scale = box->NewChannelController("scale", false, nullptr, 0);
    scale->SetPointKey(0, {3, 0, 0});
    Controller* wobble = box->NewUserController("wobble", CT_FLOAT);
    wobble->SetPointKey(0, {3, 0, 0});
    // Both channels have the key value 3, so a result of 1 or 0 can only come from the expression.
    // The -1 below makes sure that an unwritten value is noticed too.
    for (auto [controller, neutral] : {std::pair{scale, 1.0f}, std::pair{wobble, 0.0f}}) {
        Script({DialogAction::SetCheck(1067), DialogAction::PressButton(1)});
        EXPECT_EQ(RunKeyFloatDialog(box, scene.get(), controller, 0), DIALOG_OK);
        float value = -1.0f;
        ASSERT_TRUE(controller->GetFloatValue(7, value));
        EXPECT_FLOAT_EQ(value, neutral) << controller->expressionText;
    }

    const std::string bad = "$scale = frame ( * ;";
    // No is the answer to the parse error box. The viewer then opens again, so the script goes on
    // typing in it before one OK closes the viewer and another the key dialog.
    Answer(plat::IDNO);
    Script({DialogAction::PressButton(1093), DialogAction::TypeText(1000, bad), DialogAction::PressButton(1),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), bad); }),
            DialogAction::TypeText(1000, "$scale = frame () + 0.5;"), DialogAction::PressButton(1),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunKeyFloatDialog(box, scene.get(), scale, 0), DIALOG_OK);
    ExpectScriptDone();
    ASSERT_FALSE(Messages().empty());
    // rfind with start 0 is a test for a prefix: the wording after the line number is left open.
    EXPECT_EQ(Messages().back().rfind("Parse error on line 1", 0), 0u) << Messages().back();
    float value = 0.0f;
    ASSERT_TRUE(scale->GetFloatValue(4, value));
    // frame () + 0.5 at frame 4 gives 4.5, so the corrected text is the one in force.
    EXPECT_FLOAT_EQ(value, 4.5f);
    theControllerScripts.Install(before);
}
