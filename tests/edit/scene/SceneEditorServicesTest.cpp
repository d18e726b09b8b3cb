// The editors answer what scenes ask of them: element dialogs run by their
// template with the element as subject, key dialogs with the controller's
// key, and every new camera owns the editors' camera control; the Camera
// pane follows the scene's camera wherever it is keyed.
#include "edit/scene/SceneEditorServices.h"

#include "edit/scene/SceneEditorFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DialogLauncher.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "model/ViewParams.h"
#include "edit/base/CameraControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// A render has the type of the view it renders and follows the "Fog" and
// "Shadows" options that view was set up with (the drawing switches), so
// that fog and volume shadows reach the rendered image; a context of neither
// pane nor render and a pick draw neither.
TEST(SceneEditorServices, ARenderTakesItsViewsTypeAndItsFogAndShadowsSwitches)
{
    InstallSceneEditorServices();
    const ViewOptionSets savedOptions = theViewOptions;
    const int savedPick = theDrawers.pickMode;
    PassContext render, other;
    render.render = true;
    render.renderViewType = other.renderViewType = VIEW_CAMERA;
    // The type of the view rendered, for the camera's fog and background.
    EXPECT_EQ(theSceneViews->ViewType(&render), VIEW_CAMERA);
    EXPECT_NE(theSceneViews->ViewType(&other), VIEW_CAMERA);
    for (const bool on : {false, true}) {
        theViewOptions.drawing.fog = theViewOptions.drawing.shadows = on;
        theViewOptions.workspace.fog = theViewOptions.workspace.shadows = !on;
        EXPECT_EQ(theSceneViews->FogPreference(&render), on);
        EXPECT_EQ(theSceneViews->ShadowsPreference(&render), on);
        EXPECT_FALSE(theSceneViews->FogPreference(&other));
        EXPECT_FALSE(theSceneViews->ShadowsPreference(&other));
    }
    theDrawers.pickMode = 1;
    EXPECT_FALSE(theSceneViews->ShadowsPreference(&render));
    theDrawers.pickMode = savedPick;
    theViewOptions = savedOptions;
}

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

// Frames 0 and 10 key the camera at two places: evaluating the scene at
// each moves the pane that shows the Camera view there, looking the
// camera's way, and tells the scene that pane shows the camera's view.
class CameraPane : public SceneEditorTest {
protected:
    void TearDown() override
    {
        theSceneViews.Install(nullptr);
        theViewPanes.editingMode = EDIT_OBJECT;
        CurrentProject = nullptr;
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
        SceneEditorTest::TearDown();
    }
};

TEST_F(CameraPane, FollowsTheKeyedCamera)
{
    InstallSceneEditorServices();
    theViewPanes.editingMode = EDIT_SCENE;  // as the scene editor's drawing leaves it
    CurrentProject = &project;              // the camera writes the current project's views
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    camera->facesTarget = false;
    camera->target = nullptr;
    camera->SetOrientationValue(Quaternion{});
    camera->SetPositionKeyed(0, {0, 35, -110});
    camera->SetPositionKeyed(10, {50, 20, -300});
    pane->SetViewType(VIEW_CAMERA);
    for (auto [frame, at] : {std::pair{10, Point3{50, 20, -300}}, std::pair{0, Point3{0, 35, -110}}}) {
        scene->EvaluateAtFrame(frame);
        EXPECT_LT((pane->view.eyepoint - at).Length(), 1e-3f) << "frame " << frame;
        EXPECT_LT((pane->view.center - (at + Point3{0, 0, 500})).Length(), 1e-2f) << "frame " << frame;
    }
    PassContext context;
    context.view = pane;
    EXPECT_EQ(theSceneViews->ViewType(&context), VIEW_CAMERA);
    EXPECT_EQ(theSceneViews->LooksThrough(&context), camera);
    pane->SetViewType(VIEW_FRONT);
    EXPECT_EQ(theSceneViews->ViewType(&context), VIEW_FRONT);
    EXPECT_EQ(theSceneViews->LooksThrough(&context), nullptr);
}

// The selected camera's frustum in the Front pane has the film's shape: its
// near rectangle is half as high as wide for a film of 400 x 200, a quarter
// as high for 400 x 100.
TEST_F(CameraPane, TheFrustumTakesTheFilmsAspect)
{
    InstallSceneEditorServices();
    UseFrontPane();
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    scene->ClearSelection(false);
    camera->SetSelectedTree(true, false, false);
    for (auto [height, aspect] : {std::pair{200, 0.5}, std::pair{100, 0.25}}) {
        project.film.width = 400;
        project.film.height = height;
        screen.ClearCalls();
        editor->DrawShadedView(&screen, pane);
        // The frustum's first four lines start at the near corners.
        size_t i = 0;
        while (i < screen.calls.size() &&
               !(screen.calls[i].name == "SetColourRGB" && screen.calls[i].args.at(0) == 0x00FF00))
            i++;
        double x = 0, y = 0;
        int corners = 0;
        for (; i < screen.calls.size() && corners < 8; i++)
            if (screen.calls[i].name == "MoveTo") {
                x = std::max(x, std::fabs(screen.calls[i].args.at(0)));
                y = std::max(y, std::fabs(screen.calls[i].args.at(1)));
                corners++;
            }
        ASSERT_EQ(corners, 8) << "no frustum drawn";
        EXPECT_NEAR(y / x, aspect, 1e-4) << "film 400 x " << height;
    }
}

} // namespace
