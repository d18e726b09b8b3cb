// Prompts of the object editor's commands on the toolkit back end under an X
// display: the template shows as widgets with its fields filled, xdotool
// types as the user would, and OK hands back what was typed. Without a
// display the tests are skipped. With KX_SCREENSHOT_DIR set, each open
// dialog is photographed there.
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "platform/DialogTemplate.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"
#include "support/DisplayDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using FltkCommandDialogs = DisplayDialogTest;

} // namespace

// The numeric rotation opens under its own title with zeros in the three
// fields; the user types two angles and presses Enter.
TEST_F(FltkCommandDialogs, RotationTakesTheTypedAngles)
{
    VectorDialogRequest request;
    request.title = "Rotation Editor";
    request.caption = "Rotation Parameters";
    request.labels[0] = "pitch value (x-axis)";
    request.labels[1] = "yaw value (y-axis)";
    request.labels[2] = "roll value (z-axis)";
    request.limited = true;
    request.minimum = -360.0f;
    request.maximum = 360.0f;
    ScriptedUser user(300, Find("Rotation Editor") + TypeInto("Edit_X_Y_Z", 1000, "30") +
                               TypeInto("Edit_X_Y_Z", 1002, "-90") + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-rotation") + " && xdotool key Return");
    const int result = RunEditXYZDialog(request);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_OK);
    EXPECT_EQ(request.values[0], 30.0f);
    EXPECT_EQ(request.values[1], 0.0f);
    EXPECT_EQ(request.values[2], -90.0f);
}

// The merge distance shows the distance it was given; the typed one comes back.
TEST_F(FltkCommandDialogs, MergeDistanceTakesTheTypedDistance)
{
    float distance = 0.5f;
    ScriptedUser user(300, Find("Enter a Number") + TypeInto("EditInteger", 1000, "2.25") + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-merge-distance") + " && xdotool key Return");
    const int result = RunFloatDialog(distance);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_OK);
    EXPECT_EQ(distance, 2.25f);
}

// A new morph target: the proposed name replaced by a typed one, and "Add to
// Selection" ticked in the select-by-material prompt; both come back on OK.
TEST_F(FltkCommandDialogs, MorphTargetNameAndSelectByMaterial)
{
    DefaultMaterials defaults;
    Object object{"o"};
    std::unique_ptr<MorphTarget> target = object.NewMorphTarget();
    target->SetName("target1");
    MorphTargetDialogRequest morph;
    morph.object = &object;
    morph.target = target.get();
    {
        ScriptedUser user(300, Find("Morph Target Editor") + TypeInto("EditMorphTarget", 1000, "smile") +
                                   " && sleep 0.3 && " + ScreenshotCommand("dialog-morph-target") +
                                   " && xdotool key Return");
        EXPECT_EQ(RunNewMorphTargetDialog(morph), DIALOG_OK);
        user.Finish();
        EXPECT_TRUE(user.Ran());
    }
    EXPECT_EQ(morph.name, "smile");
    EXPECT_EQ(morph.copyFrom, nullptr);

    object.AddMaterial(std::make_unique<Material>("red"));
    SelectByMaterialRequest select;
    select.object = &object;
    {
        ScriptedUser user(300, Find("Selection by Material") + ClickOn("SelectByMaterial", 1031) +
                                   " && sleep 0.3 && " + ScreenshotCommand("dialog-select-by-material") +
                                   " && xdotool key Return");
        EXPECT_EQ(RunSelectByMaterialDialog(select), DIALOG_OK);
        user.Finish();
        EXPECT_TRUE(user.Ran());
    }
    EXPECT_TRUE(select.addToSelection);
    EXPECT_EQ(select.material, defaults.GetMaterial(MATERIAL_DEFAULT));
}
