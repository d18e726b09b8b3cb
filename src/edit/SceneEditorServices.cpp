#include "edit/SceneEditorServices.h"

#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DialogLauncher.h"
#include "edit/CameraControl.h"

namespace {

class EditorElementDialogs : public ElementDialogs {
public:
    int32_t Run(const char* templateName, Element* element) override { return LaunchDialog(templateName, element); }
    std::unique_ptr<Widget> MakeCameraControl() override { return std::make_unique<CameraControl>(); }
};

class EditorControllerKeyDialogs : public ControllerKeyDialogs {
public:
    int32_t Run(const char* templateName, Element* element, Scene* scene, Controller* controller,
                int32_t frame) override
    {
        ControllerKeySubject subject{element, scene, controller, frame};
        return LaunchDialog(templateName, &subject);
    }
};

} // namespace

void InstallSceneEditorServices()
{
    static EditorElementDialogs elementDialogs;
    static EditorControllerKeyDialogs keyDialogs;
    theElementDialogs.Install(&elementDialogs);
    theControllerKeyDialogs.Install(&keyDialogs);
}
