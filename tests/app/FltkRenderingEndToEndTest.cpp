// Rendering and foreign files as a person uses them, in the running program
// on a real X display, driven by xdotool through the menus, the dialogs, the
// pickers, the browser pane, keys and the tool column:
// - an OBJ with its material library and texture opened by File > Open as a
//   project of its own; a small stage project opened beside it (a floor, a
//   mirror ball, a red crate, a camera, two lights with ray-traced shadows);
//   two 3D Studio files (ours and assimp's) seen as Disk thumbnails in the
//   browser, one brought in from there and one from the object editor, and
//   placed on the stage; the stage rendered by the ray tracer (its shadows
//   and its mirror checked against renders without them), by the scanline
//   renderer (anti-aliased, with fog) and by OpenGL, each image saved; the
//   project saved, the program quit and started with it again: the ray
//   tracer renders the same bytes;
// - the stage with a sound rendered to movies: ffprobe reads 30 frames at the
//   project's rate with the sound's share of samples, the alpha and depth
//   movies beside them, Motion JPEG, and a movie stopped with Esc;
// - an object exported in every type and the stage as 3D Studio and vertex
//   text: assimp reads the model files with our counts, gcc compiles the C.
// Images stay at 160 x 120. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "app/BrowserPane.h"
#include "app/FilePaths.h"
#include "app/ToolbarWindow.h"
#include "dialogs/MovieCompressionDialog.h"
#include "draw/Material.h"
#include "edit/preview/EditBrowser.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/EditScene.h"
#include "edit/scene/SceneEditorServices.h"
#include "formats/_3DSformat.h"
#include "foundation/Attribute.h"
#include "model/CubeCom.h"
#include "model/SphereCom.h"
#include "model/ViewParams.h"
#include "qel/QelSettings.h"
#include "render/AVICompression.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "support/RunTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The stage: a floor, a mirror ball and a red crate, seen from a camera aimed
// at a null, lit by a key light and a fill light, both with ray-traced
// shadows; fog from 150 units out. The sound line, when given, goes in the
// scene.
std::string StageProject(const std::string& soundProjectLine = "", const std::string& soundSceneLine = "")
{
    return "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\n"
           "environment { framerate { 30 } }\n"
           "material { \"floorpaint\" surface { diffuse { rgb { 200 200 190 } factor { 0.8 } } "
           "ambient { rgb { 200 200 190 } factor { 0.2 } } } }\n"
           "material { \"red\" surface { diffuse { rgb { 210 40 30 } factor { 0.8 } } "
           "ambient { rgb { 210 40 30 } factor { 0.2 } } } }\n"
           "material { \"mirror\" attribute { \"specular\" string \"reflection\" } attribute { \"Kr\" float 0.85 } "
           "surface { diffuse { rgb { 40 40 60 } factor { 0.3 } } specular { rgb { 255 255 255 } factor { 0.5 } } } }\n"
           + soundProjectLine +
           "object { \"floor\" cube { name { \"slab\" } material { \"floorpaint\" } scale { 260 2 260 } } }\n"
           "object { \"ball\" sphere { name { \"ball\" } material { \"mirror\" } diameter { 44 } longlat { 24 12 } } }\n"
           "object { \"crate\" cube { name { \"crate\" } material { \"red\" } scale { 30 30 30 } } }\n"
           "scene { \"stage\"\n"
           "  frames { 30 }\n"
           "  groundgrid { 0 }\n"
           "  background { 110 140 190 }\n"
           "  fog { color { 190 190 200 } fogstart { 150 } fogend { 700 } percent { 80 } }\n"
           "  null { \"aim\" loc { (0 15 0) } }\n"
           "  camera { \"camera01\" loc { (0 120 -240) } facestarget { } target { \"aim\" } roll { 0 } fov { 50 } "
           "number { 1 } controller { \"active\" track { booleankey { 0 1 \"T\" } } } }\n"
           "  light { \"key\" loc { (90 220 -60) } roll { 0 } intensity { 1 } color { (235 235 225) } local { } "
           "castshadow { } raytraceshadow { } percentshadow { 100 } }\n"
           "  light { \"fill\" loc { (-160 160 -140) } roll { 0 } intensity { 0.5 } color { (200 210 235) } local { } "
           "castshadow { } raytraceshadow { } percentshadow { 100 } }\n"
           "  objectelement { \"floor\" \"floor\" loc { (0 -1 0) } castshadow { } receiveshadows { } }\n"
           "  objectelement { \"ball\" \"ball\" loc { (-45 22 20) } castshadow { } receiveshadows { } }\n"
           "  objectelement { \"crate\" \"crate\" loc { (40 15 10) } castshadow { } receiveshadows { } }\n"
           + soundSceneLine + "}\n";
}

// An image file's pixels as ImageMagick reads them: 8-bit RGB, the top row
// first; empty when it cannot.
std::vector<uint8_t> PixelsOf(const std::string& path)
{
    const std::string bytes = RunTool("convert '" + path + "' -depth 8 rgb:-");
    if (bytes.size() != size_t(kWidth) * kHeight * 3) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int Brightness(const std::vector<uint8_t>& rgb, size_t pixel)
{
    return rgb[pixel * 3] + rgb[pixel * 3 + 1] + rgb[pixel * 3 + 2];
}

int DistinctColours(const std::vector<uint8_t>& rgb)
{
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(rgb[i] | rgb[i + 1] << 8 | rgb[i + 2] << 16);
    return int(colours.size());
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffprobe's answer, its last newline dropped.
std::string Probe(const std::string& arguments)
{
    std::string text = RunTool("ffprobe -v error " + arguments, true);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The width, height, frame rate and frame count of a movie's video stream.
std::string VideoOf(const std::string& movie)
{
    return Probe("-count_frames -select_streams v:0 -show_entries "
                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" + movie + "'");
}

class FltkRenderingEndToEnd : public FltkShellTest {
protected:
    void SetUp() override
    {
        FltkShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder = MakeTempFolder();
        savedOptions = theViewOptions;
    }
    void TearDown() override
    {
        theMovieCompressionDialog.Install(nullptr);
        // A render still running is stopped before the program goes.
        CancelRunningRender();
        JoinRenderThread();
        Shell("xdotool keyup shift keyup ctrl keyup alt mouseup 1 >/dev/null 2>&1");
        if (backend) theViewOptions = savedOptions;
        FltkShellTest::TearDown();
    }

    // xdotool words: in the dialog of that caption, the control clicked.
    static std::string ClickIn(const char* caption, const char* dialog, int id)
    {
        return FindWindowWithCaption(caption) + ClickOnControl(dialog, id);
    }
    // The same, then the field's text typed over.
    static std::string TypeIn(const char* caption, const char* dialog, int id, const std::string& text)
    {
        return ClickIn(caption, dialog, id) + " key ctrl+a type '" + text + "'";
    }
    // A script of a person run while the program pumps, until it ran and
    // done() holds.
    bool Does(const std::string& script, const std::function<bool()>& done, int ms = 30000)
    {
        ScriptedUser user(300, script, 20000);
        PumpFor(ms, [&] { return user.Ran() && done(); });
        user.Finish();
        PumpFor(200);
        return done();
    }
    // The Render menu (Alt+R), its item of that letter, then the script.
    std::string RenderMenu(const char* item, const std::string& then)
    {
        return PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus(1) + "; " + KeyWhilePopupMenuShows(item) +
               " && " + then;
    }
    // Render > Renderer: the radio button of the renderer of that name, OK.
    bool ChooseRenderer(const std::string& name)
    {
        int index = -1;
        for (size_t i = 0; i < RendererList.size(); i++)
            if (RendererList[i] && RendererList[i]->name == name) index = int(i);
        if (index < 0) return false;
        return Does(RenderMenu("r", ClickIn("Renderer", "EDITRENDERER", 1062 + index) + " && sleep 0.2 && " +
                                        ScreenshotCommand("render-renderer-" + name) + " && xdotool key Return"),
                    [&] { return CurrentRenderer && CurrentRenderer->name == name; });
    }
    // Render > Render Image: in "Output Settings" the size typed and
    // Antialiased as asked, OK; the preview once its render completed, or
    // null.
    EditPreview* RenderImage(bool antialiased, const std::string& shot)
    {
        const std::string toggle =
            OutputImageSpec.antialiased != antialiased ? ClickIn("Output Settings", "EditFrameSpec", 1031) + " && " : "";
        const std::string script =
            RenderMenu("i", TypeIn("Output Settings", "EditFrameSpec", 1000, std::to_string(kWidth)) + " && " +
                                TypeIn("Output Settings", "EditFrameSpec", 1001, std::to_string(kHeight)) + " && " +
                                toggle + "sleep 0.2 && " + ScreenshotCommand(shot + "-settings") + " && xdotool key Return");
        // A completed render leaves the preview idle with its images.
        EditPreview* preview = nullptr;
        auto completed = [&] {
            preview = dynamic_cast<EditPreview*>(theGraphicsWindow->currentEditor);
            return preview && preview->state == PREVIEW_IDLE && preview->result == 0 && preview->images.colour();
        };
        if (!Does(script, completed, 180000)) return nullptr;
        PumpFor(300);
        Screenshot(shot.c_str());
        return preview;
    }
    // The preview's Save button; in "Image File Parameters" PNG and the path
    // typed, OK: true once the file is there.
    bool SaveImage(const std::string& path)
    {
        ToolbarWindow* tools = theFrame->toolToolbar();
        const ToolButton* b = tools ? tools->FindButton(CMD_PREVIEW_SAVE) : nullptr;
        if (!b) return false;
        int x = (b->left + b->right) / 2, y = tools->height - 1 - (b->bottom + b->top) / 2;
        plat::ClientToScreen(tools->GetHwnd(), x, y);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        const std::string script = "xdotool mousemove " + at + " sleep 0.2 click 1 && " +
                                   ClickIn("Image File Parameters", "EditFileImageSpec", 1065) + " && " +
                                   TypeIn("Image File Parameters", "EditFileImageSpec", 1002, path) +
                                   " && sleep 0.2 && xdotool key Return";
        return Does(script, [&] { return std::filesystem::exists(path); });
    }
    // The preview's Close button: back in the scene editor.
    bool ClosePreview()
    {
        return ToolUntil(CMD_PREVIEW_CLOSE, [] { return dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor); });
    }
    // Render Image, Save and Close: the saved image's pixels.
    std::vector<uint8_t> RenderAndSave(bool antialiased, const std::string& name)
    {
        const std::string path = folder + "/" + name + ".png";
        EditPreview* preview = RenderImage(antialiased, "render-" + name);
        EXPECT_NE(preview, nullptr) << name;
        if (!preview) return {};
        EXPECT_TRUE(SaveImage(path)) << name;
        EXPECT_TRUE(ClosePreview()) << name;
        if (const char* dir = std::getenv("KX_SCREENSHOT_DIR")) std::filesystem::copy_file(path, std::string(dir) + "/image-" + name + ".png", std::filesystem::copy_options::overwrite_existing);
        return PixelsOf(path);
    }
    // The stage's scene in the scene editor looking through its camera: the
    // editor, or null.
    EditScene* StageThroughCamera()
    {
        InstallAnimationDocuments();  // as main does
        InstallSceneEditorServices();
        auto* scene = CurrentProject ? static_cast<Scene*>(CurrentProject->scenes.Find("stage")) : nullptr;
        if (!scene) return nullptr;
        EditScene* editor = EnterSceneEditor(scene);
        if (!editor) return nullptr;
        // The render is made from the current pane: the keypad's 1 makes it
        // look through the camera.
        if (!KeyUntil("KP_1", [] { return theGraphicsWindow->currentPane->GetViewType() == VIEW_CAMERA; }))
            return nullptr;
        return editor;
    }

    std::string folder;
    ViewOptionSets savedOptions;
};

// The folder of two 3D Studio files: "pair.3ds" of ours (a cube and a ball
// side by side) and "Wedge.3ds" that assimp wrote from a blue OBJ.
void WriteModelFolder(const std::string& models)
{
    std::filesystem::create_directories(models);
    Project* scratch = NewProject("scratch");
    Object pair("pair");
    auto* cube = new CubeCom;
    cube->base.origin = {-12, 0, 0};
    cube->Build();
    pair.AddComponent(cube);
    auto* ball = new SphereCom;
    ball->base.origin = {12, 0, 0};
    ball->Build();
    pair.AddComponent(ball);
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary((models + "/pair.3ds").c_str(), scratch, &pair));
    CloseProject(scratch);
    std::ofstream(models + "/wedge.mtl") << "newmtl blue\nKd 0.2 0.4 0.9\n";
    std::ofstream(models + "/wedge.obj") << "mtllib wedge.mtl\nusemtl blue\no wedge\nv 0 0 0\nv 20 0 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 0 20 20\n"
                                            "f 1 3 2\nf 4 5 6\nf 1 2 5 4\nf 2 3 6 5\nf 3 1 4 6\n";
    ASSERT_EQ(Shell("assimp export '" + models + "/wedge.obj' '" + models + "/Wedge.3ds' >/dev/null 2>&1"), 0);
    std::remove((models + "/wedge.obj").c_str());
    std::remove((models + "/wedge.mtl").c_str());
}

} // namespace

TEST_F(FltkRenderingEndToEnd, ImportedModelsOnAStageRenderedByEachRendererAndAgainAfterAReopen)
{
    ASSERT_TRUE(RunTool("assimp version").find("ssimp") != std::string::npos) << "assimp is missing (scripts/packages.txt)";
    // An OBJ with its material library and texture, and the stage.
    std::ofstream(folder + "/model.mtl") << "newmtl brick\nKd 0.8 0.3 0.2\nmap_Kd brick.bmp\n";
    std::ofstream(folder + "/model.obj") << "mtllib model.mtl\no box\n"
                                            "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                            "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl brick\n"
                                            "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
                                            "f 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n";
    std::filesystem::copy_file(KX_TEST_DATA_DIR "/backdrop.bmp", folder + "/brick.bmp");
    std::ofstream(folder + "/stage.vqm") << StageProject();
    const std::string models = folder + "/models";
    WriteModelFolder(models);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(StartProgram());
    SetWorkingDirectory((folder + "/").c_str());  // where File > Open starts

    // 1. File > Open the OBJ: a project of its own holding the model.
    Project* starting = CurrentProject;
    ASSERT_TRUE(PickThroughMenu("f", "o", "Pick a File:", "model.obj", "rendering-a1-open-obj", [&] {
        return CurrentProject && CurrentProject->objects.Find("model") != nullptr;
    }));
    Project* modelProject = CurrentProject;
    EXPECT_NE(modelProject, starting);
    EXPECT_EQ(modelProject->objects.Count(), 1);
    Screenshot("rendering-a2-obj-project");
    ASSERT_TRUE(PickThroughMenu("f", "o", "Pick a File:", "stage.vqm", "rendering-a3-open-stage", [&] {
        return CurrentProject && CurrentProject->scenes.Find("stage") != nullptr;
    }));
    Project* stage = CurrentProject;
    EXPECT_NE(stage, modelProject);

    // 2. The browser's Disk view of the folder: a thumbnail of each file
    // showing its object on the screen; a double click shows one.
    BrowserWindow* pane = theFrame->browser();
    ASSERT_NE(pane, nullptr);
    pane->PickDiskFolder(models.c_str());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_BROWSER);
    PumpFor(1500);
    auto* browser = dynamic_cast<EditBrowser*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(BrowserWindow::Count(pane->diskList), 2);
    Screenshot("rendering-b1-disk-thumbnails");
    {
        int px = 0, py = 0;
        plat::ClientToScreen(pane->GetHwnd(), px, py);
        plat::SyncScreen();
        const std::vector<uint32_t> shown = plat::CaptureScreen(px, py, pane->width, pane->height);
        ASSERT_EQ(shown.size(), size_t(pane->width) * pane->height);
        for (int row = 0; row < 2; row++) {
            // Each row's picture on the screen: pixels well apart from the
            // row's commonest colour (its background).
            const int top = kBrowserListTop + row * kBrowserRowHeight + 4;
            std::vector<uint32_t> band;
            for (int y = top; y < top + kBrowserRowHeight - 8 && y < pane->height; y++)
                for (int x = 4; x < pane->width - 4; x++) band.push_back(shown[size_t(y) * pane->width + x] & 0xFFFFFF);
            std::vector<uint32_t> sorted = band;
            std::sort(sorted.begin(), sorted.end());
            uint32_t common = 0;
            size_t best = 0;
            for (size_t i = 0, j; i < sorted.size(); i = j) {
                for (j = i; j < sorted.size() && sorted[j] == sorted[i]; j++) {}
                if (j - i > best) best = j - i, common = sorted[i];
            }
            size_t apart = 0;
            for (uint32_t c : band)
                for (int shift : {0, 8, 16})
                    if (std::abs(int(c >> shift & 0xFF) - int(common >> shift & 0xFF)) > 24) {
                        apart++;
                        break;
                    }
            EXPECT_GT(apart, band.size() / 50) << "row " << row << " shows no picture";
        }
    }
    BrowserThumbnail* first = pane->diskList;
    {
        int sx = 50, sy = kBrowserListTop + kBrowserRowHeight / 2;
        plat::ClientToScreen(pane->GetHwnd(), sx, sy);
        const std::string at = std::to_string(sx) + " " + std::to_string(sy);
        ASSERT_TRUE(UserDoes("xdotool mousemove " + at + " sleep 0.2 click --repeat 2 --delay 80 1",
                             [&] { return browser->browsed == first->object; }));
    }
    Screenshot("rendering-b2-double-clicked");
    // Object > Import of the shown file from the browser, then of the other
    // from the object editor.
    SetImportDirectory((models + "/").c_str());
    const std::string shownFile = first->filePath.substr(first->filePath.find_last_of('/') + 1);
    const std::string otherFile = shownFile == "pair.3ds" ? "Wedge.3ds" : "pair.3ds";
    std::vector<Object*> imported;
    auto importedOne = [&](size_t count) {
        return [&, count] {
            imported.clear();
            for (NamedItem* o = stage->objects.first; o; o = o->next)
                if (std::string(o->GetName()) != "floor" && std::string(o->GetName()) != "ball" &&
                    std::string(o->GetName()) != "crate")
                    imported.push_back(static_cast<Object*>(o));
            return imported.size() == count;
        };
    };
    ASSERT_TRUE(PickThroughMenu("j", "i", "Pick a File:", shownFile, "rendering-b3-import-in-browser", importedOne(1)));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_TRUE(PickThroughMenu("j", "i", "Pick a File:", otherFile, "rendering-b4-import-in-object-editor",
                                importedOne(2)));
    Screenshot("rendering-b5-imported");

    // 3. The imported objects placed on the stage beside the others (placing
    // by the mouse is the scene editor's tests' work).
    auto* scene = static_cast<Scene*>(stage->scenes.Find("stage"));
    ASSERT_NE(scene, nullptr);
    const Point3 places[] = {{-10, 12, 70}, {70, 0, -40}};
    for (size_t i = 0; i < imported.size(); i++) {
        EObject* element = scene->AddObjectElement(imported[i]);
        ASSERT_NE(element, nullptr);
        element->SetPosition(places[i]);
        element->castsShadows = element->receivesShadows = true;
    }
    scene->EvaluateAtFrame(0);
    EditScene* editor = StageThroughCamera();
    ASSERT_NE(editor, nullptr);
    Screenshot("rendering-c1-stage-through-camera");

    // 4. The ray tracer, 16 samples, MultiThreaded; Render Image and Save.
    ASSERT_TRUE(ChooseRenderer("QEL Ray Tracer"));
    ASSERT_TRUE(Does(RenderMenu("a", TypeIn("Qel AA Configuration", "CONFIGUREQELAA", 1000, "16") + " && sleep 0.2 && " +
                                         ScreenshotCommand("rendering-c2-aa-setup") + " && xdotool key Return"),
                     [] { return true; }));
    EXPECT_EQ(theQelRenderSettings.numSamples, 16u);
    if (!theQelRenderSettings.multiThreaded) {
        EXPECT_TRUE(Does(RenderMenu("t", "true"), [] { return theQelRenderSettings.multiThreaded; }));
    }
    const std::vector<uint8_t> firstRender = RenderAndSave(false, "ray-traced");
    ASSERT_EQ(firstRender.size(), size_t(kWidth) * kHeight * 3);
    EXPECT_GE(DistinctColours(firstRender), 200) << "a blank image";
    // A second render of the same view gives the same picture.
    const std::vector<uint8_t> traced = RenderAndSave(false, "ray-traced-again");
    EXPECT_TRUE(traced == firstRender) << "the camera's view changed between two renders";

    // The same without the lights' shadows: the shadowed floor is darker by
    // about the light it misses, nothing brighter.
    std::vector<Light*> lights;
    std::function<void(Element*)> collect = [&](Element* e) {
        for (; e; e = e->NextSibling()) {
            if (auto* light = dynamic_cast<Light*>(e)) lights.push_back(light);
            collect(e->firstChild);
        }
    };
    collect(scene->root);
    ASSERT_EQ(lights.size(), 2u);
    for (Light* light : lights) light->parameters.castShadow = false;
    const std::vector<uint8_t> unshadowed = RenderAndSave(false, "ray-traced-without-shadows");
    for (Light* light : lights) light->parameters.castShadow = true;
    ASSERT_EQ(unshadowed.size(), traced.size());
    int shaded = 0, brighter = 0;
    double shadedSum = 0, litSum = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; i++) {
        const int with = Brightness(traced, i), without = Brightness(unshadowed, i);
        if (with + 24 < without) {
            shaded++;
            shadedSum += with;
            litSum += without;
        }
        brighter += with > without + 24;
    }
    EXPECT_GT(shaded, 300) << "no shadow on the floor";
    EXPECT_LT(brighter, shaded / 20);
    // The key light is two thirds of the direct light: its shadow keeps
    // about the fill light and the ambient.
    if (shaded > 0) {
        const double kept = shadedSum / litSum;
        EXPECT_GT(kept, 0.2);
        EXPECT_LT(kept, 0.85);
    }

    // The same with the ball's mirror turned off: the ball's pixels change.
    Material* mirror = FindMaterialByName(stage->globalMaterials, "mirror");
    ASSERT_NE(mirror, nullptr);
    Attribute* kr = nullptr;
    for (Attribute* a = mirror->attributes ? mirror->attributes->First() : nullptr; a;
         a = static_cast<Attribute*>(a->next))
        if (a->name == std::string("Kr")) kr = a;
    ASSERT_NE(kr, nullptr);
    kr->SetFloat(0.0f);
    const std::vector<uint8_t> matt = RenderAndSave(false, "ray-traced-without-mirror");
    kr->SetFloat(0.85f);
    ASSERT_EQ(matt.size(), traced.size());
    int differ = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; i++)
        differ += std::abs(Brightness(traced, i) - Brightness(matt, i)) > 30;
    EXPECT_GT(differ, 150) << "the mirror shows nothing";

    // The scanline renderer, anti-aliased, with fog; and OpenGL.
    theViewOptions.drawing.fog = true;
    ASSERT_TRUE(ChooseRenderer("Scanline"));
    const std::vector<uint8_t> scanline = RenderAndSave(true, "scanline");
    EXPECT_GE(DistinctColours(scanline), 100) << "a blank image";
    ASSERT_TRUE(ChooseRenderer("OpenGL"));
    const std::vector<uint8_t> opengl = RenderAndSave(false, "opengl");
    EXPECT_GE(DistinctColours(opengl), 20) << "a blank image";

    // 7. Saved, quit, started again with the file: the ray tracer renders
    // the same bytes.
    ASSERT_TRUE(ChooseRenderer("QEL Ray Tracer"));
    // File > Save As: the picker opens in the folder of the stage's file.
    const std::string saved = folder + "/stage-saved.vqm";
    ASSERT_TRUE(PickThroughMenu("f", "a", "Pick a File:", "stage-saved.vqm", "rendering-d1-save-as",
                                [&] { return CurrentProject && CurrentProject->path == saved; }));
    ASSERT_TRUE(RestartWith(saved));
    ASSERT_NE(StageThroughCamera(), nullptr);
    ASSERT_EQ(CurrentRenderer->name, "QEL Ray Tracer");
    const std::vector<uint8_t> again = RenderAndSave(false, "ray-traced-after-reopen");
    ASSERT_EQ(again.size(), firstRender.size());
    // The saved project's numbers are rounded: a pixel or two may differ in
    // the last bits of an edge, nothing more.
    int changed = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; i++)
        changed += Brightness(again, i) != Brightness(firstRender, i);
    EXPECT_LE(changed, 4) << "the reopened stage renders differently";
}

TEST_F(FltkRenderingEndToEnd, TheStageWithASoundRendersMoviesAndStopsOnEsc)
{
    const std::string wav = folder + "/tone.wav";
    ASSERT_EQ(Shell("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 3 sine 440 >/dev/null 2>&1"), 0)
        << "sox is missing (scripts/packages.txt)";
    std::ofstream(folder + "/stage.vqm") << StageProject(
        "sound { name { \"tone\" } file { \"" + wav + "\" } }\n",
        "  soundref { name { \"hum\" } soundname { \"tone\" } frame { 0 } length { 90 } }\n");
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a machine without a sound card
    InstallMovieCompressionDialog();         // as main does
    ASSERT_TRUE(StartProgram(folder + "/stage.vqm"));
    EditScene* editor = StageThroughCamera();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->scene->HasSounds());

    // Render > Render Movie: 160 by 120, image and alpha, depth, all frames,
    // an AVI of that name; then each movie file's "Video Compression".
    auto renderMovie = [&](const std::string& movie, bool alphaAndDepth, int compressor, const std::string& shot,
                           int width = kWidth, int height = kHeight) {
        const char* caption = "Movie Parameters";
        std::string script = TypeIn(caption, "EditMovieSpec", 1000, std::to_string(width)) + " && " +
                             TypeIn(caption, "EditMovieSpec", 1001, std::to_string(height)) + " && " +
                             ClickIn(caption, "EditMovieSpec", 1062) + " && " + ClickIn(caption, "EditMovieSpec", 1070) +
                             " && " + ClickIn(caption, "EditMovieSpec", alphaAndDepth ? 1069 : 1067) + " && ";
        if (MovieImageSpec.wantDepth != alphaAndDepth) script += ClickIn(caption, "EditMovieSpec", 1033) + " && ";
        script += TypeIn(caption, "EditMovieSpec", 1002, movie) + " && sleep 0.2 && " + ScreenshotCommand(shot) +
                  " && xdotool key Return";
        // Each file asks in a window of its own, one after the other.
        const std::string box = "--onlyvisible --name '^Video Compression$'";
        for (int file = 0; file < (alphaAndDepth ? 3 : 1); file++)
            script += "; w=$(timeout 15 xdotool search --sync " + box + " | head -1); xdotool mousemove --window $w --sync " +
                      ClickOnControl("EditMovieCompression", compressor).substr(std::string(" mousemove --window %1 --sync ").size()) +
                      "; sleep 0.2; " + (file == 0 ? ScreenshotCommand(shot + "-compression") + "; " : "") +
                      "xdotool key Return; for i in $(seq 40); do xdotool search " + box +
                      " | grep -qx \"$w\" || break; sleep 0.25; done";
        return RenderMenu("m", script);
    };
    const std::string movie = folder + "/stage.avi";
    ASSERT_TRUE(Does(renderMovie(movie, true, 1067, "rendering-e1-movie"),
                     [&] { return !editor->movie.rendering && std::filesystem::exists(movie); }, 240000));
    Screenshot("rendering-e2-movie-rendered");

    // ffprobe: 30 frames of 160 by 120 at the project's 30 a second, and one
    // second of the sound: 22,050 samples.
    EXPECT_EQ(VideoOf(movie), "rawvideo,160,120,30/1,30");
    EXPECT_EQ(Probe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + movie + "'"),
              "pcm_s16le,22050,1");
    EXPECT_EQ(RunTool("ffmpeg -v error -i '" + movie + "' -map 0:a -f s16le - | wc -c"), "44100\n");
    for (const char* channel : {"stagea.avi", "staged.avi"}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(VideoOf(folder + "/" + channel), "rawvideo,160,120,30/1,30");
    }

    // Motion JPEG, chosen for each file.
    const std::string jpeg = folder + "/jpeg.avi";
    ASSERT_TRUE(Does(renderMovie(jpeg, true, 1068, "rendering-e3-motion-jpeg"),
                     [&] { return !editor->movie.rendering && std::filesystem::exists(jpeg); }, 240000));
    EXPECT_EQ(VideoOf(jpeg), "mjpeg,160,120,30/1,30");

    // Esc stops a render: the frames so far make a movie ffprobe reads. (The
    // ray tracer's frames, larger here, take long enough for a person to
    // press it on a fast machine too.)
    ASSERT_TRUE(ChooseRenderer("QEL Ray Tracer"));
    const std::string stopped = folder + "/stopped.avi";
    ASSERT_TRUE(Does(renderMovie(stopped, false, 1067, "rendering-e4-to-stop", 640, 480),
                     [&] { return editor->movie.rendering && editor->movie.currentFrame >= 2; }, 60000));
    // A click in the picture first: with no window manager, the closed
    // dialogs left the keyboard to no window.
    Shell(PointerInViews() + " click 1 sleep 0.1 key Escape");
    PumpFor(3000, [&] { return !editor->movie.rendering; });
    KeyUntil("Escape", [&] { return !editor->movie.rendering; });
    PumpFor(10000, [&] { return !editor->movie.rendering; });
    ASSERT_FALSE(editor->movie.rendering);
    Screenshot("rendering-e5-stopped");
    const std::string frames = VideoOf(stopped);
    const int count = std::atoi(frames.substr(frames.find_last_of(',') + 1).c_str());
    EXPECT_EQ(frames.rfind("rawvideo,640,480,30/1,", 0), 0u) << frames;
    EXPECT_GE(count, 2) << frames;
    EXPECT_LT(count, 30) << frames;
}

TEST_F(FltkRenderingEndToEnd, AnObjectExportedInEveryTypeAndTheStageAsModelAndVertexText)
{
    ASSERT_TRUE(RunTool("assimp version").find("ssimp") != std::string::npos) << "assimp is missing (scripts/packages.txt)";
    // The crate alone in a project of its own, and the stage.
    std::ofstream(folder + "/crate.vqm")
        << "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\n"
           "object { \"crate\" cube { name { \"crate\" } scale { 30 30 30 } } }\n";
    std::ofstream(folder + "/stage.vqm") << StageProject();
    ASSERT_TRUE(StartProgram(folder + "/crate.vqm"));
    SetImportDirectory((folder + "/").c_str());  // where the pickers open
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);

    // Object > Export: the type list starts at 3D Studio, the first; each
    // export offers the type chosen last (the Part's order: 3D Studio,
    // Wavefront, Vertex, C source file, Kestrix, STL ASCII, STL Binary).
    const struct {
        const char* file;
        int move;
    } exports[] = {{"binary.stl", 6}, {"text.stl", -1}, {"out.obj", -4},
                   {"out.3ds", -1},   {"out.vtx", 2},   {"out.c", 1}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        const std::string path = folder + "/" + e.file;
        EXPECT_TRUE(PickThroughMenu("j", "e", "Export", e.file, (std::string("rendering-f1-export-") + e.file).c_str(),
                                    [&] { return std::filesystem::exists(path); }, PickerFileType("Export", e.move)));
    }
    for (const char* file : {"binary.stl", "text.stl", "out.obj", "out.3ds"})
        EXPECT_EQ(AssimpMeshAndFaceCounts(folder + "/" + file), "1 12") << file;
    const std::string vtx = FileBytes(folder + "/out.vtx");
    EXPECT_NE(vtx.find("\n.Vertex\n"), std::string::npos);
    EXPECT_NE(vtx.find("\n.Index\n"), std::string::npos);
    std::filesystem::copy_file(KX_TEST_DATA_DIR "/formats/KestrixExport.h", folder + "/KestrixExport.h");
    EXPECT_EQ(RunTool("cd '" + folder + "' && gcc -std=c11 -Wall -Werror -c out.c && echo compiled", true), "compiled\n");

    // The stage: Scene > Export as 3D Studio (its three objects' meshes) and
    // as vertex text (the extension the picker does not list).
    SetWorkingDirectory((folder + "/").c_str());
    ASSERT_TRUE(PickThroughMenu("f", "o", "Pick a File:", "stage.vqm", "rendering-f2-open-stage",
                                [] { return CurrentProject && CurrentProject->scenes.Find("stage"); }));
    ASSERT_NE(StageThroughCamera(), nullptr);
    SetImportDirectory((folder + "/").c_str());
    for (const char* file : {"stage.3ds", "stage.vtx"}) {
        const std::string path = folder + "/" + file;
        EXPECT_TRUE(PickThroughMenu("n", "e", "Pick a File:", file, (std::string("rendering-f3-export-") + file).c_str(),
                                    [&] { return std::filesystem::exists(path); }))
            << file;
    }
    // A floor and a crate of 12 triangles each, a ball of 24 by 12.
    const std::string counts = AssimpMeshAndFaceCounts(folder + "/stage.3ds");
    EXPECT_EQ(counts.substr(0, counts.find(' ')), "3") << counts;
    const std::string scene = FileBytes(folder + "/stage.vtx");
    int sections = 0;
    for (size_t at = scene.find("\n.Vertex\n"); at != std::string::npos; at = scene.find("\n.Vertex\n", at + 1))
        sections++;
    EXPECT_EQ(sections, 3);
    EXPECT_NE(scene.find("\n.Camera\n"), std::string::npos);
}
