// Looking through the scene camera in the running program on a real X
// display: after View > Other > the camera, the Rotate View and Zoom View
// tools and the mouse wheel, driven by xdotool, turn the camera, widen its
// lens and move it along its line of sight, one undo step each, and Edit >
// Undo takes each back; a turn released outside the pane leaves nothing.
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "foundation/CommandIds.h"
#include "model/UndoList.h"

#include <cmath>
#include <string>

namespace {

class FltkViewDrag : public FltkShellTest {
protected:
    // The newest named step of the scene's history.
    static std::string NewestStep(Scene* scene)
    {
        UndoObj* current = scene->undoList ? scene->undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(none)";
        return static_cast<UndoCheckpoint*>(current)->name;
    }
    // The wheel turned over the pane's middle until the camera moved, a few
    // notches at most in case the first is lost.
    bool Wheel(ViewPane* pane, int button, const std::function<bool()>& moved)
    {
        const std::string middle = AtPixel((pane->left + pane->right) / 2, (pane->bottom + pane->top) / 2);
        for (int attempt = 0; attempt < 3 && !moved(); attempt++) {
            Shell("xdotool mousemove " + middle + " sleep 0.1 click " + std::to_string(button));
            PumpFor(1500, moved);
        }
        return moved();
    }
};

}  // namespace

TEST_F(FltkViewDrag, ViewToolsAndWheelMoveTheCameraOneStepEach)
{
    ASSERT_TRUE(StartProgram());
    Object* box = nullptr;
    Scene* scene = OpenBoxAndNewScene(40, &box);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->AddObjectElement(box), nullptr);
    Camera* camera = AimCameraAtOrigin(scene);  // the box in the middle
    ASSERT_NE(camera, nullptr);

    EditScene* editor = EnterSceneEditor(scene);
    ASSERT_NE(editor, nullptr);
    theGraphicsWindow->currentPane->shading = 2;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_CAMERA_FIRST + camera->cameraNumber, 0);
    PumpFor(2000, [&] { return editor->FindViewElement(editor->GetCurrentPaneIndex()) == camera; });
    ASSERT_EQ(editor->FindViewElement(editor->GetCurrentPaneIndex()), camera);
    ViewPane* pane = theGraphicsWindow->currentPane;
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Element* found = nullptr;
    ASSERT_TRUE(editor->FindViewElement(pane, &found));
    Shell(ScreenshotCommand("viewdrag-0-through-camera"));
    const int middleX = (pane->left + pane->right) / 2, middleY = (pane->bottom + pane->top) / 2;

    // Scene/Viewpoint, Rotate View: 60 pixels to the right turns the camera.
    editor->SetMode(2, 1);
    editor->SelectTool(SCENE_TOOL_ROTATE, 1);
    PumpFor(300);
    const Quaternion start = camera->GetOrientation();
    DragPixel(middleX, middleY, 60, 0, "viewdrag-1-turning");
    ASSERT_EQ(NewestStep(scene), "orientation");
    EXPECT_LT(std::fabs(camera->GetOrientation().Dot(start)), 0.9999f) << "the camera turned";
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Shell(ScreenshotCommand("viewdrag-2-turned"));
    Undo();
    EXPECT_GT(std::fabs(camera->GetOrientation().Dot(start)), 0.9999f);
    EXPECT_NE(NewestStep(scene), "orientation");

    // Zoom View: 150 pixels to the right widens the lens.
    editor->SelectTool(SCENE_TOOL_ZOOM_VIEW, 1);
    PumpFor(300);
    DragPixel(middleX, middleY, 150, 0, "viewdrag-3-zooming");
    EXPECT_EQ(NewestStep(scene), "camera fov");
    EXPECT_GT(camera->fieldOfView, 70.0f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Shell(ScreenshotCommand("viewdrag-4-zoomed"));
    Undo();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);

    // The wheel turned away from the user moves the camera forward along
    // its line of sight, one "position" step a notch.
    const float z = camera->GetWorldPosition().z;
    ASSERT_TRUE(Wheel(pane, 4, [&] { return camera->GetWorldPosition().z != z; }));
    EXPECT_GT(camera->GetWorldPosition().z, z);
    EXPECT_EQ(NewestStep(scene), "position");
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Shell(ScreenshotCommand("viewdrag-5-wheeled"));
    Undo();
    EXPECT_FLOAT_EQ(camera->GetWorldPosition().z, z);

    // A turn released outside the pane, with Animate on, is taken back: no
    // key is left and the history, Redo included, stays as it was.
    editor->animate = true;
    editor->SelectTool(SCENE_TOOL_ROTATE, 1);
    PumpFor(300);
    UndoObj* current = scene->undoList->current;
    UndoObj* redo = current->next;
    DragPixel(middleX, middleY, -(middleX - pane->left + 40), 0, "viewdrag-6-leaving-the-pane");
    EXPECT_EQ(scene->undoList->current, current);
    EXPECT_EQ(current->next, redo);
    EXPECT_EQ(camera->FindController("orientation"), nullptr);
    EXPECT_GT(std::fabs(camera->GetOrientation().Dot(start)), 0.9999f);
    editor->animate = false;
}
