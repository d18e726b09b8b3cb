#include "edit/scene/SceneEditorServices.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/KeyDialogs.h"
#include "draw/DrawerRoles.h"
#include "edit/base/CameraControl.h"
#include "edit/base/EditKx.h"
#include "edit/scene/EditScene.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"
#include "foundation/ProgramSwitches.h"
#include "model/Project.h"
#include "model/ViewParams.h"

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

// What a scene reads of the panes it is drawn in and of the scene editor:
// which kind of view each pane is and the camera it looks through, so that a
// moved or keyed camera carries the Camera views (and the movie rendered from
// one) with it; the viewport preferences, the options and the current tool
// that decide how it is lit and what is drawn over it; the pane's scale and
// the film the camera's frustum and handles are sized by.
class EditorSceneViews : public SceneViews {
public:
    int32_t ViewType(PassContext* view) override
    {
        const ViewPane* pane = PaneOf(view);
        if (pane) return pane->GetViewType();
        // A render's own view: the type of the view it renders, so that a
        // camera's render shows the scene's fog and background.
        return Rendering(view) ? view->renderViewType : SceneViews::ViewType(view);
    }
    // The "Fog" and "Shadows" viewport preferences of the panes. A render
    // takes those its own view was set up with (the file output's, for Render
    // Image and movies), so that its image shows fog and volume shadows. A
    // pick draws no shadow volumes: they are not what the user points at.
    bool FogPreference(PassContext* view) override
    {
        if (PaneOf(view)) return theViewOptions.workspace.fog;
        return Rendering(view) && theViewOptions.drawing.fog;
    }
    bool ShadowsPreference(PassContext* view) override
    {
        if (theDrawers.pickMode != 0) return false;
        if (PaneOf(view)) return theViewOptions.workspace.shadows;
        return Rendering(view) && theViewOptions.drawing.shadows;
    }
    Element* LooksThrough(PassContext* view) override
    {
        ViewPane* pane = PaneOf(view);
        EditScene* editor = SceneEditor();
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
    bool UseDefaultLighting() override { return DefaultLightingOption; }
    bool BoundingBoxes() override { return (theSettings.guiSettings & GUI_BOUNDING_BOXES) != 0; }
    bool ManualBackground() override { return Diagnostics.useManualBackground; }
    // The scene editor's tool while it is the current editor in Scene/Edit;
    // in Scene/Viewpoint its tools move the view, not the scene.
    int32_t CurrentTool() override
    {
        EditScene* editor = SceneEditor();
        if (!editor || theGraphicsWindow->currentEditor != editor || editor->mode != 0) return SCENE_TOOL_NONE;
        return editor->tool;
    }
    float PixelSize(PassContext* view, const Point3& at) override
    {
        const ViewPane* pane = PaneOf(view);
        return pane ? pane->PixelWorldLength(at) : SceneViews::PixelSize(view, at);
    }
    // The film's height / width, which the Camera panes fit.
    float OutputAspect() override
    {
        EditScene* editor = SceneEditor();
        return float(1.0 / FilmAspect(editor && editor->project ? editor->project : CurrentProject));
    }
    float InterestDistance(PassContext* view) override
    {
        const ViewPane* pane = PaneOf(view);
        return pane ? (pane->view.eyepoint - pane->view.center).Length() : SceneViews::InterestDistance(view);
    }

private:
    static EditScene* SceneEditor() { return theGraphicsWindow ? theGraphicsWindow->sceneEditor.get() : nullptr; }
    // The graphics window's pane the scene is drawn in; null for any other
    // view (a render's own, a pick's).
    static bool Rendering(PassContext* view) { return view && view->render; }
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
