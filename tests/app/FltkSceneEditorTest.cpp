// The scene editor in the running program on a real X display: Mode > Scene
// on a scene with a camera and a box, View > Other > the camera binds the
// current pane to it, and the pane then shows what the camera sees: the box
// in the middle, and nothing there once the camera looks away. The pixels
// are read back from the X server by ImageMagick. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "edit/scene/EditScene.h"
#include "foundation/CommandIds.h"
#include "model/Object.h"

#include <cstdio>
#include <string>

namespace {

class FltkSceneEditor : public FltkShellTest {
protected:
    // The colour of a graphics-window pixel (y up) on the X screen, as
    // ImageMagick reads it from a grab of the root window; empty on failure.
    std::string PixelColour(int x, int y)
    {
        int sx = x, sy = theFrame->graphicsHeight - 1 - y;
        plat::ClientToScreen(theGraphicsWindow->GetHwnd(), sx, sy);
        const std::string path = folder + "/screen.png";
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0";
        if (Shell("import -window root -display " + display + " '" + path + "' 2>/dev/null") != 0) return "";
        const std::string command = "convert '" + path + "' -format '%[pixel:p{" + std::to_string(sx) + "," +
                                    std::to_string(sy) + "}]' info: 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return "";
        char answer[64] = {};
        const size_t got = fread(answer, 1, sizeof answer - 1, pipe);
        pclose(pipe);
        return std::string(answer, got);
    }
    void Redraw()
    {
        theFrame->DrawGraphicsWindows(0);
        PumpFor(400);
    }
    std::string folder;
};

}  // namespace

TEST_F(FltkSceneEditor, OtherViewLooksThroughTheSceneCamera)
{
    ASSERT_TRUE(StartProgram());
    folder = MakeTempFolder();
    Object* box = nullptr;
    Scene* scene = OpenBoxAndNewScene(40, &box);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->AddObjectElement(box), nullptr);
    scene->groundGrid = false;
    Camera* camera = AimCameraAtOrigin(scene);  // the box in the middle
    ASSERT_NE(camera, nullptr);

    EditScene* editor = EnterSceneEditor(scene);
    ASSERT_NE(editor, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->shading = 2;
    // The pane first looks from the front, well away from the box.
    pane->SetViewType(VIEW_FRONT);
    pane->SetCenter({5013, 5013, 0});
    pane->SetEye({5013, 5013, 500});
    pane->UpdateMatrices();
    Redraw();
    const int middleX = (pane->left + pane->right) / 2, middleY = (pane->bottom + pane->top) / 2;
    const std::string empty = PixelColour(middleX, middleY);
    if (empty.empty()) GTEST_SKIP() << "ImageMagick's import or convert is not installed";
    Shell(ScreenshotCommand("scene-0-front"));

    // View > Other > the camera.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_CAMERA_FIRST + camera->cameraNumber, 0);
    PumpFor(300, [&] { return editor->FindViewElement(editor->GetCurrentPaneIndex()) == camera; });
    pane = theGraphicsWindow->currentPane;
    ASSERT_EQ(editor->FindViewElement(editor->GetCurrentPaneIndex()), camera);
    EXPECT_EQ(pane->GetViewType(), VIEW_USER1 + editor->GetCurrentPaneIndex());
    EXPECT_EQ(pane->name, camera->GetName());
    Redraw();
    Shell(ScreenshotCommand("scene-1-through-camera"));
    const std::string seen = PixelColour(middleX, middleY);
    EXPECT_NE(seen, empty) << "the box is in the middle of the camera's view";

    // The camera looks away: the pane follows it, and the box is gone.
    camera->position = {600, 0, -300};
    scene->EvaluateAtFrame(0);
    Redraw();
    Shell(ScreenshotCommand("scene-2-camera-moved"));
    EXPECT_EQ(PixelColour(middleX, middleY), empty);
}
