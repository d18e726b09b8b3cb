// The light dialog and the object picker on the toolkit back end under an
// X display: the light's colour swatch is drawn by the dialog's own code,
// and xdotool plays the user.
// Without a display the test is skipped. With KX_SCREENSHOT_DIR set, the open
// dialog is photographed there.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/LightDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"
#include "support/DisplayDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using FltkSceneDialogs = DisplayDialogTest;

} // namespace

// The user types a red component and confirms with Enter: the light takes
// the colour as a plain value.
TEST_F(FltkSceneDialogs, LightDialogTakesATypedColour)
{
    Project project;
    auto scene = std::make_unique<Scene>(&project, "s");
    auto* light = new Light;
    light->SetName("lamp");
    scene->AddElement(light);
    light->SetColor(0xFF20A040);
    ElementDialogContext context;
    context.project = &project;
    context.scene = scene.get();
    ScriptedUser user(300, FindWindowWithCaption("Light Editor") + ClickOnControl("EditLight", 1010) +
                               " key ctrl+a type 200" + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-light") + " && xdotool key Return");
    const int result = RunLightDialog(light, context);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_OK);
    EXPECT_EQ(light->Red(), 200);
    EXPECT_EQ(light->Green(), 0xA0);
}

// The object picker lists the project's objects sorted: the user clicks
// the first row and OK, and gets that object.
TEST_F(FltkSceneDialogs, ObjectPickerGivesTheClickedRow)
{
    Project project;
    for (const char* name : {"wheel", "axle", "body"}) ASSERT_TRUE(project.AddObject(new Object(name)));
    const plat::DialogTemplate* t = plat::FindDialogTemplate("GetObject");
    ASSERT_NE(t, nullptr);
    const plat::DialogLayout layout = plat::LayoutDialog(*t);
    std::string firstRow;
    for (size_t i = 0; i < t->controls.size(); i++)
        if (t->controls[i].id == 1021) {
            const plat::Rect& r = layout.controls[i];
            firstRow = std::to_string((r.left + r.right) / 2) + " " + std::to_string(std::min(r.top, r.bottom) + 8);
        }
    ASSERT_FALSE(firstRow.empty());
    ScriptedUser user(300, FindWindowWithCaption("Object Selector") + " mousemove --window %1 --sync " + firstRow +
                               " click 1 sleep 0.3 && " + ScreenshotCommand("dialog-get-object") + " && " +
                               FindWindowWithCaption("Object Selector") + ClickOnControl("GetObject", 1));
    Object* picked = nullptr;
    const int result = RunGetObjectDialog(&project, &picked);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_OK);
    ASSERT_NE(picked, nullptr);
    EXPECT_STREQ(picked->GetName(), "axle");
}
