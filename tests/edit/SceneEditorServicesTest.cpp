// The editors answer what scenes ask of them: element dialogs run by their
// template with the element as subject, key dialogs with the controller's
// key, and every new camera owns the editors' camera control.
#include "edit/SceneEditorServices.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DialogLauncher.h"
#include "edit/CameraControl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SceneEditorServices, ElementAndKeyDialogsRunByTemplateAndCamerasOwnTheControl)
{
    InstallSceneEditorServices();
    std::string asked;
    void* subject = nullptr;
    SetDialogResponder([&](const char* name, void* s) {
        asked = name;
        subject = s;
        return int(DIALOG_OK);
    });
    {
        Camera camera;
        EXPECT_NE(dynamic_cast<CameraControl*>(camera.control.get()), nullptr);
        EXPECT_EQ(camera.Edit(nullptr, 0, 0, 0), 1);
        EXPECT_EQ(asked, "EditCamera");
        EXPECT_EQ(subject, &camera);
        Light light;
        EXPECT_EQ(light.Edit(nullptr, 0, 0, 0), 1);
        EXPECT_EQ(asked, "EditLight");

        const ControllerKeySubject* key = nullptr;
        SetDialogResponder([&](const char* name, void* s) {
            asked = name;
            key = static_cast<const ControllerKeySubject*>(s);
            EXPECT_EQ(key->element, &light);
            EXPECT_EQ(key->frame, 7);
            return int(DIALOG_CANCEL);
        });
        EXPECT_EQ(theControllerKeyDialogs->Run("EditKeyFloat", &light, nullptr, nullptr, 7), DIALOG_CANCEL);
        EXPECT_EQ(asked, "EditKeyFloat");
        EXPECT_NE(key, nullptr);
    }
    SetDialogResponder({});
    theElementDialogs.Install(nullptr);
    theControllerKeyDialogs.Install(nullptr);
}

} // namespace
