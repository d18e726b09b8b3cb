// The scene editor's views as the program draws them, by the GL drawer off
// screen with the editors' answers installed: the floor lit by a light above
// it, "&Use Default Lighting" in place of the scene's lights, fog in the
// Camera view by the viewport preference, the camera's axis handles with the
// Move tool, and a mesh without a material. Each reads the pixels back.
#include "edit/scene/SceneEditorFixture.h"

#include "draw/gl/Draw3DOpenGL.h"
#include "edit/base/CameraControl.h"
#include "edit/scene/SceneEditorServices.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/ViewParams.h"
#include "platform/GLContext.h"
#include "support/MeshFixtures.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

class SceneViewPictures : public SceneEditorTest {
protected:
    void SetUp() override
    {
        // Installed first, as start-up does: the scene's camera owns the
        // editors' control.
        InstallSceneEditorServices();
        savedOptions = theViewOptions;
        savedDefaultLighting = DefaultLightingOption;
        savedCaches = theMeshCacheDrawing;
        SceneEditorTest::SetUp();
        if (HasFatalFailure()) return;
        context = plat::CreateOffscreenGLContext(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        Draw3DOpenGL::renderingContext = context;
        gl = std::make_unique<Draw3DOpenGL>(nullptr, nullptr);
        gl->BeginDraw(nullptr);
        gl->ReadExtensions();
        gl->EndDraw(nullptr);
        SetScreenDrawer(gl.get());
        InstallMeshArrayDrawing();  // meshes draw through their caches, as start-up has them
        pane->shading = 2;
    }
    void TearDown() override
    {
        SetScreenDrawer(&screen);
        gl.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        if (context) plat::DestroyGLContext(context);
        theViewOptions = savedOptions;
        DefaultLightingOption = savedDefaultLighting;
        theMeshCacheDrawing = savedCaches;  // later suites of this process draw as they expect
        SceneEditorTest::TearDown();
        theSceneViews.Install(nullptr);
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
    }

    // The pane looks at the origin from the eye.
    void LookFrom(int32_t type, const Point3& eye)
    {
        pane->SetViewType(type);
        pane->SetEye(eye);
        pane->SetCenter({0, 0, 0});
        pane->UpdateMatrices();
    }
    // The graphics window drawn; kept as a PNG under KX_PICTURE_DIR.
    void Draw(const char* name)
    {
        graphics->DrawGraphicsWindows();
        rgba.clear();
        int w = 0, h = 0;
        ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        if (const char* keep = std::getenv("KX_PICTURE_DIR")) {
            TBBitmap24 image(w, h, nullptr, 24);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const uint8_t* s = &rgba[(size_t(y) * w + x) * 4];
                    uint8_t* p = image.Row(y) + 3 * x;
                    p[0] = s[2], p[1] = s[1], p[2] = s[0];
                }
            WriteFilePNG(image, std::string(keep) + "/" + name + ".png", false, 0.0f);
        }
    }
    // Packed 0xBBGGRR of the pixel (x, y), y from the bottom.
    uint32_t Pixel(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    // The mean of red, green and blue over a square of 21 pixels about (x, y).
    double Brightness(int x, int y) const
    {
        double sum = 0;
        for (int dy = -10; dy <= 10; dy++)
            for (int dx = -10; dx <= 10; dx++) {
                const uint32_t c = Pixel(x + dx, y + dy);
                sum += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
            }
        return sum / (3.0 * 21 * 21);
    }
    int Count(uint32_t colour) const
    {
        int n = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) n += Pixel(x, y) == colour;
        return n;
    }
    // An infinite light shining down (from above) or up: it shines along
    // its own z axis.
    Light* AddSun(bool fromAbove)
    {
        Light* light = AddLight("sun", LIGHT_INFINITE);
        Quaternion q;
        q.SetLookAt({0, 0, 0}, {0, fromAbove ? -1.0f : 1.0f, 0}, {0, 0, 1});
        light->SetOrientationValue(q);
        scene->EvaluateAtFrame(scene->currentFrame);
        return light;
    }

    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> gl;
    std::vector<uint8_t> rgba;
    ViewOptionSets savedOptions;
    bool savedDefaultLighting = false;
    MeshCacheDrawing savedCaches;
};

// Seen from above, the floor in the middle of the view is lit by a light
// shining down on it, and left dark by one shining up from below it.
TEST_F(SceneViewPictures, TheFloorIsLitByALightAboveIt)
{
    ShowCamera = false;
    LookFrom(VIEW_PERSPECTIVE, {0, 400, 300});
    Light* sun = AddSun(true);
    ASSERT_GT(sun->parameters.direction.y, 0.99f) << "the light is above";
    Draw("floor-lit-from-above");
    const double above = Brightness(kWidth / 2, kHeight / 2);
    scene->DeleteElement(sun);
    AddSun(false);
    Draw("floor-lit-from-below");
    const double below = Brightness(kWidth / 2, kHeight / 2);
    EXPECT_GT(above, 60.0);
    EXPECT_GT(above, below + 30.0) << "above " << above << ", below " << below;
}

// Options > "&Use Default Lighting" lights the scene by the default lights:
// the floor under a light from below, dark by the scene's own lights, is lit
// once it is checked, and dark again after the second click.
TEST_F(SceneViewPictures, DefaultLightingReplacesTheScenesLights)
{
    ShowCamera = false;
    LookFrom(VIEW_PERSPECTIVE, {0, 400, 300});
    AddSun(false);
    Draw("default-lighting-off");
    const double own = Brightness(kWidth / 2, kHeight / 2);
    Command(CMD_OPTIONS_DEFAULT_LIGHTING);
    EXPECT_TRUE(DefaultLightingOption);
    Draw("default-lighting-on");
    const double byDefault = Brightness(kWidth / 2, kHeight / 2);
    EXPECT_GT(byDefault, own + 30.0) << "own lights " << own << ", default " << byDefault;
    Command(CMD_OPTIONS_DEFAULT_LIGHTING);
    Draw("default-lighting-off-again");
    EXPECT_NEAR(Brightness(kWidth / 2, kHeight / 2), own, 1.0);
}

// The scene's fog shows in the Camera view while the "Fog" viewport
// preference is on: the far floor takes the fog's colour; with the
// preference off it keeps its own.
TEST_F(SceneViewPictures, FogShowsInTheCameraViewByTheViewPreference)
{
    scene->fogOn = true;
    scene->fogColour = 0x0000FF;  // red
    scene->fogStart = 10.0f;
    scene->fogEnd = 100.0f;
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    pane->SetViewType(VIEW_CAMERA);
    scene->EvaluateAtFrame(0);  // the camera carries the Camera view
    pane->UpdateMatrices();
    // The floor below the middle of the picture lies well beyond the fog's end.
    const int x = kWidth / 2, y = kHeight / 4;
    theViewOptions.workspace.fog = false;
    Draw("fog-off");
    const uint32_t clear = Pixel(x, y);
    EXPECT_NE(clear, 0x0000FFu);
    theViewOptions.workspace.fog = true;
    Draw("fog-on");
    EXPECT_EQ(Pixel(x, y), 0x0000FFu);
}

// A selected camera shows its axis handles (the X arrows green, the Y
// arrows blue) with the Move tool and not with Select.
TEST_F(SceneViewPictures, TheSelectedCameraShowsItsHandlesWithTheMoveTool)
{
    UseFrontPane();
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(dynamic_cast<CameraControl*>(camera->control.get()), nullptr);
    camera->SetPositionValue({0, 0, 0});
    camera->SetOrientationValue(Quaternion{});
    scene->EvaluateAtFrame(0);
    scene->ClearSelection(false);
    camera->SetSelectedTree(true, false, false);
    scene->groundGrid = false;
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    Draw("camera-select-tool");
    const int green = Count(0x00FF00), blue = Count(0xFF0000);
    editor->SelectTool(SCENE_TOOL_MOVE, 1);
    Draw("camera-move-tool");
    EXPECT_GT(Count(0x00FF00), green + 40);
    EXPECT_GT(Count(0xFF0000), blue + 40);
}

// An object whose mesh has no material slot (made in code, never resolved
// against a project's materials) draws its faces in the default material in
// the shaded views, through the draw caches and without them.
TEST_F(SceneViewPictures, AMeshWithoutAMaterialDrawsInTheShadedViews)
{
    ShowCamera = false;
    scene->groundGrid = false;
    LookFrom(VIEW_PERSPECTIVE, {0, 300, 400});
    auto* object = new Object("bare");
    auto* component = new MeshCom;
    std::unique_ptr<SimpleSolid> cube = MakeCube();
    for (int i = 0; i < cube->pointCount; i++) cube->points[i] = cube->points[i] * 50.0f;
    cube->ComputeBounds();
    cube->ComputeNormals();
    ASSERT_EQ(cube->materialCount, 0);
    component->SetMesh(cube.release());
    object->AddComponent(component);
    ASSERT_TRUE(project.AddObject(object));
    scene->AddObjectElement(object);
    scene->EvaluateAtFrame(0);
    const bool savedCaches = Diagnostics.drawCaches;
    for (bool caches : {true, false}) {
        Diagnostics.drawCaches = caches;
        for (int32_t shading : {1, 2}) {
            pane->shading = shading;
            Draw(caches ? "bare-mesh" : "bare-mesh-uncached");
            EXPECT_NE(Pixel(kWidth / 2, kHeight / 2), Pixel(5, kHeight / 2))
                << (caches ? "cached" : "uncached") << ", shading " << shading;
        }
    }
    Diagnostics.drawCaches = savedCaches;
}

} // namespace
