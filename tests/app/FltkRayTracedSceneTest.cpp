// A ray-traced scene in the running program on a real X display: a camera,
// two lights that cast shadows, a mirror sphere, a block and a checker floor.
// Render > Renderer chooses the ray tracer, Render > Render Image renders the
// camera's view at 160 x 120 and the preview's Save writes it as a PNG file,
// which ImageMagick reads back. Renders of the same scene changed in code
// then show the mirror changing the sphere's pixels and only those, and each
// light's shadow taking exactly that light's share away from the floor.
#include "FltkShellFixture.h"

#include "draw/Material.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/SceneEditorServices.h"
#include "foundation/Attribute.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "model/ViewParams.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

// A checker floor of 8 x 8 tiles 25 across, a block and a sphere on it, two
// point lights above them without falloff, and a camera looking down at it.
std::string SceneProject()
{
    std::string text = "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\n"
                       "material { \"light tile\" surface { diffuse { rgb { 230 230 230 } factor { 0.7 } } } }\n"
                       "material { \"dark tile\" surface { diffuse { rgb { 90 90 110 } factor { 0.7 } } } }\n"
                       "material { \"red\" surface { diffuse { rgb { 220 40 30 } factor { 0.7 } } } }\n"
                       "object { \"floor\"\n";
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            char tile[256];
            std::snprintf(tile, sizeof tile,
                          "  cube { name { \"tile%d%d\" } base { origin { (%d -1 %d) } orientation { (0 0 0 1) } } "
                          "material { \"%s\" } scale { 25 2 25 } }\n",
                          i, j, -88 + 25 * i, -88 + 25 * j, (i + j) % 2 ? "dark tile" : "light tile");
            text += tile;
        }
    text += "}\n"
            "object { \"block\" cube { name { \"block\" } base { origin { (-45 15 10) } orientation { (0 0 0 1) } } "
            "material { \"red\" } scale { 30 30 30 } } }\n"
            "object { \"ball\"\n"
            "  material { \"mirror\" surface { diffuse { rgb { 40 40 40 } factor { 0.7 } } }\n"
            "    attribute { \"specular\" string \"reflection\" } attribute { \"Kr\" float 0.9 } }\n"
            "  sphere { name { \"ball\" } base { origin { (40 25 0) } orientation { (0 0 0 1) } } "
            "material { \"mirror\" } diameter { 50 } longlat { 32 16 } } }\n"
            "scene { \"stage\" frames { 30 } groundgrid { 0 } background { 20 30 60 }\n"
            "  camera { \"camera01\" loc { (0 150 260) } facestarget { } target { \"aim\" } roll { 0 } fov { 50 } "
            "number { 1 } }\n"
            "  null { \"aim\" loc { (0 0 0) } }\n"
            "  light { \"left\" loc { (-160 220 40) } color { (200 200 200) } local { } inradius { 0 } "
            "outradius { 5000 } castshadow { } raytraceshadow { } }\n"
            "  light { \"right\" loc { (170 200 -40) } color { (150 150 150) } local { } inradius { 0 } "
            "outradius { 5000 } castshadow { } raytraceshadow { } }\n"
            "  objectelement { \"floor\" \"floor\" loc { (0 0 0) } }\n"
            "  objectelement { \"block\" \"block\" loc { (0 0 0) } castshadow { } }\n"
            "  objectelement { \"ball\" \"ball\" loc { (0 0 0) } castshadow { } }\n"
            "}\n";
    return text;
}

// An image as red, green, blue bytes, the top row first.
using Pixels = std::vector<uint8_t>;

Pixels TopDown(const TBBitmap24& image)
{
    Pixels out;
    const int bytes = image.bitsPerPixel / 8;
    for (int y = image.height - 1; y >= 0; y--)
        for (int x = 0; x < image.width; x++) {
            const uint8_t* p = image.Row(y) + size_t(x) * size_t(bytes);
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    return out;
}

int Brightness(const Pixels& image, size_t pixel)
{
    return image[3 * pixel] + image[3 * pixel + 1] + image[3 * pixel + 2];
}

class FltkRayTracedScene : public FltkShellTest {
protected:
    template <class T> T* Editor() { return dynamic_cast<T*>(theGraphicsWindow->currentEditor); }
    EditPreview* IdlePreview()
    {
        auto* preview = Editor<EditPreview>();
        return preview && preview->CurrentImage() && preview->state == PREVIEW_IDLE ? preview : nullptr;
    }
    // Shell words that answer "Output Settings" with the size of our images.
    static std::string OutputSettingsAnswered()
    {
        auto field = [](int id, int value) {
            return " && " + FindWindowWithCaption("Output Settings") + ClickOnControl("EditFrameSpec", id) +
                   " key ctrl+a type '" + std::to_string(value) + "'";
        };
        return FindWindowWithCaption("Output Settings") + " >/dev/null && sleep 0.3" + field(1000, kWidth) +
               field(1001, kHeight) + " && sleep 0.3 && xdotool key Return";
    }
    // Renders again from the preview (its Render Image, as its menu sends
    // it), the output settings confirmed: the image, top row first. The
    // render keeps the image it had, so the old pixels are spoilt first and
    // the new render is the one that overwrote them.
    Pixels RenderAgain()
    {
        EditPreview* preview = IdlePreview();
        if (!preview) return Pixels();
        std::vector<uint8_t>& pixels = preview->CurrentImage()->pixels;
        std::fill(pixels.begin(), pixels.end(), kSpoilt);
        ScriptedUser user(0, OutputSettingsAnswered(), 30000);
        plat::PostMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_RENDER_IMAGE, 0);
        PumpFor(60000, [&] { return user.Ran() && Rendered(); });
        user.Finish();
        preview = IdlePreview();
        return preview && Rendered() ? TopDown(*preview->CurrentImage()) : Pixels();
    }
    // A finished render: the preview idle with an image holding other bytes
    // than the spoilt ones.
    bool Rendered()
    {
        const EditPreview* preview = IdlePreview();
        if (!preview) return false;
        const std::vector<uint8_t>& pixels = preview->CurrentImage()->pixels;
        return std::any_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b != kSpoilt; });
    }
    static constexpr uint8_t kSpoilt = 0x7F;
};

} // namespace

TEST_F(FltkRayTracedScene, TheRayTracerShowsBothShadowsAndTheMirrorAndSavesTheImage)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();   // as main does
    InstallSceneEditorServices();
    const std::string folder = MakeTempFolder();
    std::ofstream(folder + "/stage.vqm") << SceneProject();
    ASSERT_TRUE(OpenProjectFile((folder + "/stage.vqm").c_str()));
    Scene* scene = static_cast<Scene*>(CurrentProject->scenes.Find("stage"));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(EnterSceneEditor(scene), nullptr);
    Camera* camera = Scene::FindCamera(scene->root, 1);
    ASSERT_NE(camera, nullptr);
    // The current view looks through the camera (View > Other, as the menu
    // sends it); the output's viewport preferences ask for shadows.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_CAMERA_FIRST + 1, 0);
    PumpFor(500);
    ASSERT_EQ(theGraphicsWindow->currentPane->boundElement, static_cast<void*>(camera));
    const ViewOptionSets savedOptions = theViewOptions;
    theViewOptions.output.shadows = true;

    // Render > Renderer: the second entry, the ray tracer.
    ASSERT_GE(RendererList.size(), 2u);
    ASSERT_EQ(RendererList[1]->name, "QEL Ray Tracer");
    auto rayTracer = [] { return CurrentRenderer && CurrentRenderer->name == "QEL Ray Tracer"; };
    for (int attempt = 0; attempt < 3 && !rayTracer(); attempt++)
        UserDoes(PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus() + "; sleep 0.2; " +
                     KeyWhilePopupMenuShows("r") + "; " + FindWindowWithCaption("Renderer") +
                     ClickOnControl("EDITRENDERER", 1063) + " && sleep 0.3 && " + ScreenshotCommand("raytrace-renderer") +
                     " && xdotool key Return",
                 rayTracer, 20000);
    ASSERT_TRUE(rayTracer());

    // Render > Render Image through the menu and its output settings.
    for (int attempt = 0; attempt < 3 && !Rendered(); attempt++) {
        ScriptedUser user(0, PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus() + "; sleep 0.2; " +
                                 KeyWhilePopupMenuShows("i") + "; " + OutputSettingsAnswered(),
                          30000);
        PumpFor(60000, [&] { return user.Ran() && Rendered(); });
        user.Finish();
    }
    EditPreview* preview = IdlePreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->CurrentImage()->width, kWidth);
    ASSERT_EQ(preview->CurrentImage()->height, kHeight);
    Screenshot("raytrace-rendered");
    const Pixels full = TopDown(*preview->CurrentImage());

    // Save: a PNG file by the name typed into "Image File Parameters"; what
    // ImageMagick reads from it is the image shown.
    const std::string saved = folder + "/render";
    {
        const std::string dialog = FindWindowWithCaption("Image File Parameters");
        ScriptedUser user(0, dialog + " >/dev/null && sleep 0.3 && " + dialog +
                                 ClickOnControl("EditFileImageSpec", 1065) + " && " + dialog +
                                 ClickOnControl("EditFileImageSpec", 1002) + " key ctrl+a type '" + saved +
                                 "' && sleep 0.3 && xdotool key Return",
                          30000);
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_PREVIEW_SAVE, 0);
        PumpFor(20000, [&] { return user.Ran(); });
        user.Finish();
    }
    const std::string raw = folder + "/render.rgb";
    ASSERT_EQ(Shell("convert '" + saved + ".png' -depth 8 rgb:'" + raw + "'"), 0) << "no PNG file at " << saved;
    std::ifstream readBack(raw, std::ios::binary);
    const Pixels decoded((std::istreambuf_iterator<char>(readBack)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(decoded == full) << "ImageMagick read " << decoded.size() << " bytes";

    // The sphere without its mirror: its pixels change, and few others.
    auto* ball = static_cast<Object*>(CurrentProject->objects.Find("ball"));
    ASSERT_NE(ball, nullptr);
    Material* mirror = ball->FindMaterial("mirror");
    ASSERT_NE(mirror, nullptr);
    ASSERT_TRUE(mirror->attributes && mirror->attributes->Delete("specular"));
    mirror->attributes->Delete("Kr");
    const Pixels matte = RenderAgain();
    ASSERT_EQ(matte.size(), full.size());
    int changed = 0, left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            if (std::abs(Brightness(matte, i) - Brightness(full, i)) <= 12) continue;
            changed++;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GE(changed, 150) << "the mirror shows nothing";
    // The ball is about 40 pixels across here: what changed stays on it.
    EXPECT_LE(right - left, 50);
    EXPECT_LE(bottom - top, 50);
    // Each light's shadow (the ball matte now, so that no mirror shows a
    // shadow): the pixels that turn brighter when that light casts none.
    // There the light's whole share is missing: they match the scene with
    // that light off, and they are darker than the same floor lit by it.
    for (const char* name : {"left", "right"}) {
        SCOPED_TRACE(name);
        auto* light = static_cast<Light*>(scene->FindElement(name));
        ASSERT_NE(light, nullptr);
        light->parameters.castShadow = false;
        const Pixels unshadowed = RenderAgain();
        light->parameters.castShadow = true;
        const uint32_t colour = light->color;
        light->SetColorRGB(0, 0, 0);
        const Pixels off = RenderAgain();
        light->SetColor(colour);
        ASSERT_EQ(unshadowed.size(), matte.size());
        ASSERT_EQ(off.size(), matte.size());
        int shadowed = 0, likeOff = 0;
        long darkening = 0;
        for (size_t i = 0; i < matte.size() / 3; i++) {
            const int drop = Brightness(unshadowed, i) - Brightness(matte, i);
            if (drop <= 30) continue;
            shadowed++;
            darkening += drop;
            likeOff += std::abs(Brightness(matte, i) - Brightness(off, i)) <= 9;
        }
        EXPECT_GE(shadowed, 40) << "no shadow of the light";
        EXPECT_GE(likeOff, shadowed * 9 / 10) << "a shadow keeps some of its light's share";
        if (shadowed > 0) EXPECT_GE(darkening / shadowed, 60) << "the shadow is hardly darker than the lit floor";
    }

    Screenshot("raytrace-matte");
    theViewOptions = savedOptions;
}
