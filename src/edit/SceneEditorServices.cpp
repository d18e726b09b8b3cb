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
#include "edit/EditScene.h"
#include "edit/GraphicsWindow.h"
#include "edit/ViewPane.h"

#include <algorithm>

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

// What a scene reads of the panes it is drawn in: which kind of view each is
// and the camera it looks through, so that a moved or keyed camera carries
// the Camera views (and the movie rendered from one) with it.
class EditorSceneViews : public SceneViews {
public:
    int32_t ViewType(PassContext* view) override
    {
        const ViewPane* pane = PaneOf(view);
        return pane ? pane->GetViewType() : SceneViews::ViewType(view);
    }
    Element* LooksThrough(PassContext* view) override
    {
        ViewPane* pane = PaneOf(view);
        EditScene* editor = theGraphicsWindow ? theGraphicsWindow->sceneEditor.get() : nullptr;
        Element* element = nullptr;
        if (!pane || !editor || !editor->FindViewElement(pane, &element)) return nullptr;
        return element;
    }
    int32_t CurrentViewSet() override { return theViewPanes.editingMode; }
    void UpdatePanes() override
    {
        GraphicsWindow* g = theGraphicsWindow;
        if (!g) return;
        for (int32_t i = std::min(g->paneCount, GraphicsWindow::kPaneCount) - 1; i >= 0; i--)
            if (g->panes[i]) g->panes[i]->UpdateMatrices();
    }

private:
    // The graphics window's pane the scene is drawn in; null for any other
    // view (a render's own, a pick's).
    static ViewPane* PaneOf(PassContext* view)
    {
        GraphicsWindow* g = theGraphicsWindow;
        if (!view || !view->view || !g) return nullptr;
        for (const auto& pane : g->panes)
            if (pane && static_cast<ViewProjection*>(pane.get()) == view->view) return pane.get();
        return nullptr;
    }
};

} // namespace

void InstallSceneEditorServices()
{
    static EditorElementDialogs elementDialogs;
    static EditorControllerKeyDialogs keyDialogs;
    static EditorSceneViews sceneViews;
    theElementDialogs.Install(&elementDialogs);
    theControllerKeyDialogs.Install(&keyDialogs);
    theSceneViews.Install(&sceneViews);
}
