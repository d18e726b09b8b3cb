// The scene's properties dialog run headless by a script of the user's
// actions: what it refuses, and what OK and Cancel leave in the scene.
#include "DialogScriptFixture.h"
#include "anim/scene/Scene.h"
#include "dialogs/DocumentDialogs.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

// Plays scripts against RunSceneDialog for a scene at frame 5 of 100, in a project that also holds
// a scene named "taken". The dialog writes length and current frame to the scene itself, but hands
// a new name back in a SceneDialogAnswer for its caller to apply. Tests therefore look at both
// after the run. The current frame can move while the dialog is still open, so Cancel has to
// restore it.
class SceneDocumentDialog : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        // Handed to the project by AddScene; the fixture keeps a plain pointer and does not delete
        // it.
        scene = new Scene(&project, "s");
        ASSERT_TRUE(project.AddScene(scene));
        auto* other = new Scene(&project, "taken");
        ASSERT_TRUE(project.AddScene(other));
        scene->SetFrameCount(100);
        scene->SetCurrentFrame(5);
    }
    Project project;
    Scene* scene = nullptr;
};

TEST_F(SceneDocumentDialog, OkRefusesTakenNamesAndBadNumbersThenApplies)
{
    // Four presses of OK, three refused: the name, then length "x", then frame "y". The length 0
    // typed beside "y" raises no box of its own. The last press finds 60 and 20 and applies them.
    Script({DialogAction::TypeText(1133, "taken"), DialogAction::PressButton(1),
            DialogAction::TypeText(1133, "renamed"), DialogAction::TypeText(1001, "x"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "0"), DialogAction::TypeText(1002, "y"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "60"), DialogAction::TypeText(1002, "20"), DialogAction::PressButton(1)});
    SceneDialogAnswer answer;
    EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1001), "100");
    EXPECT_EQ(Opened(1002), "5");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Scene name already taken", "Scene length: bad value",
                                                    "Scene current frame: bad value"}));
    EXPECT_EQ(answer.name, "renamed");
    EXPECT_FALSE(answer.folderChanged);
    EXPECT_TRUE(answer.changed);
    EXPECT_EQ(scene->GetFrameCount(), 60);
    EXPECT_EQ(scene->GetCurrentFrame(), 20);
    EXPECT_STREQ(scene->GetName(), "s");  // the caller renames
}

TEST_F(SceneDocumentDialog, CancelLeavesTheSceneAndOkUnchangedReportsNoChange)
{
    Script({DialogAction::TypeText(1001, "30"), DialogAction::PressButton(2)});
    SceneDialogAnswer answer;
    EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_CANCEL);
    EXPECT_EQ(scene->GetFrameCount(), 100);
    // Runs again with the same answer and nothing typed: changed must be false, and a name left
    // alone comes back empty.
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_OK);
    EXPECT_FALSE(answer.changed);
    EXPECT_TRUE(answer.name.empty());
    EXPECT_EQ(scene->GetCurrentFrame(), 5);
}

// A frame typed into the current-frame field moves the scene as soon as the
// field gives up the focus, read as frames are shown; Cancel moves it back.
TEST_F(SceneDocumentDialog, ATypedFrameMovesTheSceneAtOnceAndCancelMovesItBack)
{
    // Both globals are put back at the end, since they outlive the fixture's project.
    Project* const saved = CurrentProject;
    const bool seconds = theSettings.showFrameInSeconds;
    CurrentProject = &project;
    project.frameRate = 24;
    struct Case {
        bool asTimes;
        const char* typed;
        int32_t frame;
        const char* length;
    };
    // At 24 frames a second "0:01.06" is 1 * 24 + 6 = 30, and the length of 100 frames shows as
    // "0:04.04", 4 * 24 + 4.
    for (const Case& c : {Case{false, "12", 12, "100"}, Case{true, "0:01.06", 30, "0:04.04"}}) {
        theSettings.showFrameInSeconds = c.asTimes;
        // No frame has this number, so a callback that did not run fails the check.
        int32_t moved = -1;
        // FocusOn(1001) takes the focus from the frame field, and the Run step reads the scene
        // before Cancel can move it back.
        Script({DialogAction::TypeText(1002, c.typed), DialogAction::FocusOn(1001),
                DialogAction::Run([&](plat::Dialog&) { moved = scene->GetCurrentFrame(); }),
                DialogAction::PressButton(2)});
        SceneDialogAnswer answer;
        EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_CANCEL);
        ExpectScriptDone();
        EXPECT_EQ(Opened(1001), c.length);
        EXPECT_EQ(moved, c.frame) << c.typed;
        EXPECT_EQ(scene->GetCurrentFrame(), 5);
    }
    // OK keeps the frame typed.
    theSettings.showFrameInSeconds = false;
    Script({DialogAction::TypeText(1002, "40"), DialogAction::FocusOn(1001), DialogAction::PressButton(1)});
    SceneDialogAnswer answer;
    EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_OK);
    EXPECT_EQ(scene->GetCurrentFrame(), 40);
    theSettings.showFrameInSeconds = seconds;
    CurrentProject = saved;
}
