#include "edit/SceneEditorServices.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/KeyDialogs.h"
#include "edit/CameraControl.h"
#include "edit/EditKx.h"
#include "edit/GraphicsWindow.h"

namespace {

class EditorElementDialogs : public ElementDialogs {
public:
    // While a test plays the user, it answers with the element as the subject.
    int32_t Run(const char* templateName, Element* element) override
    {
        if (HasDialogResponder() || !element) return LaunchDialog(templateName, element);
        ElementDialogContext context;
        context.scene = element->scene;
        context.project = element->scene ? element->scene->project : nullptr;
        EditKx* editor = theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr;
        context.animate = editor && editor->animate;
        return RunElementDialog(element, context);
    }
    std::unique_ptr<Widget> MakeCameraControl() override { return std::make_unique<CameraControl>(); }
};

class EditorControllerKeyDialogs : public ControllerKeyDialogs {
public:
    int32_t Run(const char* templateName, Element* element, Scene* scene, Controller* controller,
                int32_t frame) override
    {
        // While a test plays the user, it answers with the key as the subject.
        if (!HasDialogResponder()) return RunControllerKeyDialog(templateName, element, scene, controller, frame);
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
