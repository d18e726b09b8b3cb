// The bone, IK chain, joint-key and channel key dialogs on the toolkit back end under an X
// display: each opens filled from its subject and a click on Cancel closes
// it without a change. Without a display the test is skipped. With
// KX_SCREENSHOT_DIR set, each open dialog is photographed there.
#include "anim/curves/Bezier.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "dialogs/KeyDialogs.h"
#include "anim/tracks/Controller.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"
#include "support/DisplayDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opens nine dialogs one after another as real windows and closes them with a click on Cancel.
// ShowAndCancel builds a project with a figure, an IK chain, a sequence and a scene, then walks
// through part of a table that pairs each template and caption with the call that runs it. The
// simulated user has to be started before that call, because the call blocks until the dialog is
// closed. Afterwards the bone's length and the chain's name must be as they were.
class FltkFigureDialogs : public DisplayDialogTest {
protected:
    // Opens the dialogs from first up to (not including) end in turn.
    void ShowAndCancel(size_t first, size_t end);
};

} // namespace

// Two halves, so that each test stays short on a loaded display.
TEST_F(FltkFigureDialogs, BoneDialogsShowAndCancel) { ShowAndCancel(0, 5); }
// The index ranges meet at 5, and 9 is the size of the table; a dialog appended there is shown
// when this bound is raised too.
TEST_F(FltkFigureDialogs, ChainAndKeyDialogsShowAndCancel) { ShowAndCancel(5, 9); }

void FltkFigureDialogs::ShowAndCancel(size_t first, size_t end)
{
    Project project;
    auto* figure = new Figure("arm");
    ASSERT_TRUE(project.AddFigure(figure));
    auto* upper = new Bone("upper");
    figure->RegisterBone(upper);
    figure->root->AddChild(upper);
    // An uneven length that is compared again at the end.
    upper->SetLength(12.5f);
    upper->SetJointDOFX({-45, 0, 60, 0, false, true, false});
    upper->SetJointDOFZ({0, 0, 0, 0, true, true, false});
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, figure->root, upper, false);
    figure->AddIKChain(chain);
    Sequence sequence("walk");
    sequence.SetFrameCount(30);
    sequence.SetFigure(figure);
    // Needs the X axis of upper, which was given limits above; the joint is the subject of the key
    // dialog.
    JointAngle* joint = sequence.FindJointAngle("upper", 'X');
    ASSERT_NE(joint, nullptr);
    auto* face = new Object("face");
    project.objects.Insert(face);
    Scene scene(&project, "s");
    scene.SetFrameCount(20);
    EObject* box = scene.AddObjectElement(face);
    Controller* position = box->NewChannelController("position", false, nullptr, 0);
    // Two keys give the path two knots, and so the one segment that the last dialog edits.
    position->SetPointKey(0, {0, 0, 0});
    position->SetPointKey(10, {10, 20, 30});
    position->track->Recompute();
    // Taken after Recompute and borrowed from the track, which goes on owning the curve.
    Bezier* path = position->track->pointCurve.get();

    struct Shown {
        const char* templateName;
        const char* caption;
        // Hides the differing arguments of the dialogs. The lambdas capture locals by reference,
        // so the table must not outlive this function.
        std::function<int()> run;
    };
    const std::vector<Shown> dialogs = {
        {"EditBone", "Bone Editor", [&] { return RunBoneDialog(&project, upper, figure, nullptr, nullptr, false); }},
        {"EditBoneDefault", "Default Joint Limits", [&] { return RunBoneDefaultDialog(figure); }},
        {"EditBoneInfluence", "Bone Influence Editor",
         [&] { return RunBoneInfluenceDialog(&project, upper, figure, nullptr); }},
        {"EditBoneWeightBrush", "Bone Weight Brush Editor", [] { return RunBoneWeightBrushDialog(); }},
        {"EditInsertBone", "Insert Bone",
         [&] {
             // Places for results that a cancelled dialog leaves unused.
             std::string name;
             float length = 0;
             bool asParent = false;
             return RunInsertBoneDialog(figure, upper, &name, &length, &asParent);
         }},
        {"EditIKChain", "IK Chain Editor", [&] { return RunEditIKChainDialog(figure, chain, nullptr, nullptr); }},
        {"EditIKChainScene", "IK Chain Scene Editor", [&] { return RunEditIKChainSceneDialog(nullptr, chain); }},
        {"EditKeyJointAngle", "Key Joint Editor", [&] { return RunKeyJointAngleDialog(joint, &sequence); }},
        {"EditElementPosSeg", "Element Position Segment Editor",
         [&] { return RunElementPosSegmentDialog(box, &scene, path, path->GetKnot(0), path->GetKnot(1)); }},
    };
    // The second condition keeps a range that is too long inside the table.
    for (size_t i = first; i < end && i < dialogs.size(); i++) {
        const Shown& d = dialogs[i];
        const std::string find = FindWindowWithCaption(d.caption);
        const bool photographed = std::getenv("KX_SCREENSHOT_DIR") != nullptr;
        // The window is looked up twice, once ahead of the photograph and again for the click. The
        // commands are joined with &&, so a failed step stops those after it. The pause is added
        // just for photographs.
        ScriptedUser user(100, find + (photographed ? " >/dev/null && sleep 0.3 && " : " >/dev/null && ") + ScreenshotCommand(std::string("dialog-") +
                                                                                           d.templateName) +
                                   " && " + find + ClickOnControl(d.templateName, 2));
        const int result = d.run();
        // Finish comes before Ran is asked, so the user's commands are over when their outcome is
        // read.
        user.Finish();
        EXPECT_TRUE(user.Ran()) << d.templateName;
        EXPECT_EQ(result, DIALOG_CANCEL) << d.templateName;
    }
    EXPECT_FLOAT_EQ(upper->length, 12.5f);
    EXPECT_STREQ(chain->GetName(), "reach");
}
