// The scene's properties dialog run headless by a script of the user's
// actions: what it refuses, and what OK and Cancel leave in the scene.
#include "DialogScriptFixture.h"
#include "anim/scene/Scene.h"
#include "dialogs/DocumentDialogs.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

class SceneDocumentDialog : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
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
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunSceneDialog(&project, scene, &answer), DIALOG_OK);
    EXPECT_FALSE(answer.changed);
    EXPECT_TRUE(answer.name.empty());
    EXPECT_EQ(scene->GetCurrentFrame(), 5);
}
