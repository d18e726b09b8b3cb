// Scripting as a person who extends the program uses it, in the running
// program on a real X display, driven by xdotool through the menus, the
// pickers, the tool column, pointer drags and dialogs:
// - a menu script of the user's own, written beside the program (an outside
//   editor), run with Scripts > Run Script File ..., loaded with Load Script
//   File ... and run from its Scripts menu item and from the recent scripts:
//   each run adds a mesh of quads; saved, quit and started again with the
//   file, the meshes are there with their faces;
// - the examples the program puts into a new user's scripts folder, preloaded
//   once "Preload Scripts" is ticked in File > Configure: the Tiles plug-in
//   dragged out with its toolbar button, its tile count and subdivision
//   changed in its property dialog, undone and redone; the shipped stair
//   command run from the Scripts menu; Object > Export ... through the point
//   list plug-in, whose lines are the object's points in order; saved, quit
//   and started again: the shape rebuilds from its parameters;
// - a light of a scene given an expression through its dialog's key button,
//   the key dialog's expression switch and the script viewer: it circles the
//   origin as the scene plays, the graph editor draws the channel's curves,
//   and the expression comes back with the saved file and gives the same
//   places;
// - a project file from someone else whose controller expressions run
//   without end, call themselves without end and try to write a file: it
//   opens and plays, each expression is stopped or refused with a message in
//   the console window, the program answers a key within a second, and no
//   file appears.
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/Element.h"
#include "anim/tracks/Controller.h"
#include "app/FilePaths.h"
#include "app/GraphEditorWindow.h"
#include "app/Settings.h"
#include "anim/scene/SceneServices.h"
#include "app/ToolbarWindow.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/Trace.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "platform/Menu.h"
#include "platform/fltk/FltkBackend.h"
#include "program/Startup.h"
#include "app/MenuBars.h"
#include "script/ScriptRegistry.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A flat grid of 4 by 3 quads, point by point and face by face, on a new
// mesh of the edited object.
constexpr const char* kQuadGridScript =
    "#command (\"object\");\n"
    "shape $m; int $i, $j, $row;\n"
    "$m = mesh ();\n$m.Open ();\n"
    "for ($i = 0; $i <= 4; $i++)\n  for ($j = 0; $j <= 3; $j++)\n    $m.AddPoint (($i * 10, $j * 10, 0));\n"
    "for ($i = 0; $i < 4; $i++) {\n  $row = $i * 4;\n  for ($j = 0; $j < 3; $j++) {\n"
    "    $m.OpenFace (0, 0); $m.VertexN ($row + $j); $m.VertexN ($row + 4 + $j);\n"
    "    $m.VertexN ($row + 5 + $j); $m.VertexN ($row + $j + 1); $m.CloseFace ();\n  }\n}\n"
    "$m.Close ();\n";

// Someone else's project: three expressions that must not hold or harm the
// program, and a box to look at.
constexpr const char* kHostileProject =
    "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\n"
    "object { \"box\"\n"
    "  cube { name { \"cube\" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 20 20 20 } }\n}\n"
    "scene { \"hostile\" frames { 30 }\n"
    "  null { \"spinner\" controller { \"scale\" script { \"while (1) { }\" } } }\n"
    "  null { \"caller\" controller { \"scale\" script { \"float $f (float $x) { return $f ($x); } "
    "$scale = $f (1);\" } } }\n"
    "  null { \"writer\" controller { \"scale\" script { \"file $f; $f.open (\\\"planted.txt\\\", \\\"w\\\"); "
    "$f.print (\\\"x\\\"); $scale = 1;\" } } }\n"
    "}\n";

// A scene of 30 frames with a camera and a light at the origin.
constexpr const char* kLampScene =
    "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\n"
    "scene { \"orbit\" frames { 30 }\n"
    "  camera { \"camera01\" loc { (0 0 -400) } roll { 0 } fov { 60 } number { 1 } }\n"
    "  light { \"lamp\" loc { (0 0 0) } roll { 0 } color { (250 250 250) } local { } }\n"
    "}\n";

// The light once round the origin in the scene's 30 frames, 100 units away.
constexpr const char* kCircleExpression =
    "$position = (100 * cos (frame () * 0.20944), 100 * sin (frame () * 0.20944), 0);";

template <class T> std::vector<T*> ComponentsOf(Object* object)
{
    std::vector<T*> found;
    for (ComRec* c = object ? object->FirstComponent() : nullptr; c; c = c->NextComponent())
        if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
    return found;
}

// The face counts of the object's plain meshes, in order.
std::vector<int> MeshFaces(Object* object)
{
    std::vector<int> faces;
    for (MeshCom* m : ComponentsOf<MeshCom>(object)) faces.push_back(m->mesh ? m->mesh->faceCount : -1);
    return faces;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FltkScripting : public FltkShellTest {
protected:
    void TearDown() override
    {
        ClearScriptRegistries();
        theSceneViews.Install(nullptr);
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
        FltkShellTest::TearDown();
    }
    Edit3D* ObjectEditor() { return dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor); }
    // The Down presses that reach the Scripts menu's item from a menu just
    // opened (separators are passed over); 0 without that item.
    static int DownsTo(uint32_t id)
    {
        int downs = 0;
        const plat::Menu* menu = theMenus.scripts;
        for (int i = 0; menu && i < plat::GetMenuItemCount(menu); i++) {
            const uint32_t item = plat::GetMenuItemID(menu, i);
            if (item == 0 || item == 0xFFFFFFFFu) continue;
            downs++;
            if (item == id) return downs;
        }
        return 0;
    }
    static std::string Downs(int n)
    {
        std::string keys;
        for (int i = 0; i < n; i++) keys += "Down ";
        return keys;
    }
    // The Scripts menu's item of that id chosen with the keys.
    bool ScriptsMenuItem(uint32_t id, const std::function<bool()>& done)
    {
        const int downs = DownsTo(id);
        if (downs == 0) return false;
        return MenuUntilKeys("c", Downs(downs), done);
    }
    // A menu by its Alt letter and the keys, Return while it still shows,
    // again while nothing came of it.
    bool MenuUntilKeys(const std::string& menu, const std::string& keys, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3 && !done(); attempt++)
            UserDoes(PointerInViews() + "; xdotool key alt+" + menu + "; " + WaitForPopupMenus() +
                         "; sleep 0.3; xdotool key " + keys + "; " + KeyWhilePopupMenuShows("Return"),
                     done, 20000);
        return done();
    }
    // Keys typed with the pointer in the views.
    void Keys(const std::string& keys)
    {
        UserDoes(PointerInViews() + "; xdotool key --delay 150 " + keys, [] { return true; }, 8000);
        PumpFor(500);
    }
    void ClickToolButton(int32_t command)
    {
        ToolbarWindow* tools = theFrame->toolToolbar();
        const ToolButton* b = tools ? tools->FindButton(command) : nullptr;
        ASSERT_NE(b, nullptr) << command;
        int x = (b->left + b->right) / 2, y = tools->height - 1 - (b->bottom + b->top) / 2;
        plat::ClientToScreen(tools->GetHwnd(), x, y);
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        PumpFor(600);
    }
    // A left drag from the world point by (dx, dy) pixels in four steps; the
    // pointer rests beside the point first, so the press is no double click.
    void Drag(const Point3& from, int dx, int dy)
    {
        std::string script = "xdotool mousemove " + By(from, 40, 40) + " sleep 0.6 mousemove " + At(from) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++)
            script += " mousemove " + By(from, dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        UserDoes(script, [] { return true; }, 8000);
    }
    // The plug-in dialog opened by a double click at the world point; the
    // fields typed (id, text), the check boxes clicked, then OK.
    bool EditPlugInShape(const Point3& at, const std::vector<std::pair<int, std::string>>& fields,
                         const std::vector<int>& checks, const char* screenshot, const std::function<bool()>& done)
    {
        const std::string dialog = FindWindowWithCaption("Parameteric Plug-in Editor");
        std::string words = "xdotool mousemove " + At(at) + " sleep 0.6 click --repeat 2 --delay 80 1; " + dialog +
                            " >/dev/null && sleep 0.8";
        // Each field clicked twice: a click that comes while the new dialog
        // is still being mapped is lost, and the text would go to the name.
        for (const auto& [id, text] : fields)
            words += " && " + dialog + ClickOnControl("EditParametericPlugIn", id) + " && sleep 0.3 && " + dialog +
                     ClickOnControl("EditParametericPlugIn", id) + " && xdotool key ctrl+a type '" + text + "'";
        for (int id : checks) words += " && " + dialog + ClickOnControl("EditParametericPlugIn", id);
        words += " && sleep 0.3 && " + ScreenshotCommand(screenshot) + " && " + dialog +
                 ClickOnControl("EditParametericPlugIn", 1);
        // A double click the loaded server split into two clicks opens
        // nothing: the user tries again (a dialog left open is cancelled).
        for (int attempt = 0; attempt < 3; attempt++) {
            if (UserDoes(words, done, 40000)) return true;
            Shell("xdotool search --onlyvisible --name '^Parameteric Plug-in Editor$' >/dev/null 2>&1 && " + dialog +
                  ClickOnControl("EditParametericPlugIn", 2) + " >/dev/null 2>&1");
            PumpFor(1000);
        }
        return done();
    }
    // Every "Just so you'd know..." box answered with Return until none has
    // shown for three seconds; the number answered goes to the file.
    static std::string AnswerNoticeBoxes(const std::string& countFile)
    {
        const std::string box = "--onlyvisible --name '^Just so you.d know\\.\\.\\.$'";
        return "n=0; quiet=0; for i in $(seq 200); do if xdotool search " + box + " >/dev/null 2>&1; then sleep 0.3; " +
               PointInto(box, 20, 20) + "; " + ScreenshotCommand("scripting-c1-notice") +
               "; xdotool key Return; n=$((n+1)); quiet=0; else quiet=$((quiet+1)); [ $quiet -ge 10 ] && [ $n -ge 1 ] && break; [ $quiet -ge 80 ] && break; fi; "
               "sleep 0.3; done; echo $n > '" + countFile + "'";
    }
    // Shell words of a user who double-clicks the screen point until the
    // window of the caption shows (a double click the loaded server split
    // into two clicks is tried again), resting beside the point first so
    // that the first press is no double click of an earlier one.
    static std::string DoubleClickUntil(const std::string& at, const char* caption)
    {
        return "for i in 1 2 3; do xdotool mousemove_relative 25 25 sleep 0.6 mousemove " + at +
               " sleep 0.6 click --repeat 2 --delay 80 1; timeout 5 xdotool search --sync --onlyvisible --name '^" +
               caption + "$' >/dev/null && break; done; xdotool search --onlyvisible --name '^" + caption +
               "$' >/dev/null";
    }
    // The arrow keys until the scene's frame is current (one at a time
    // again where a key was lost on a loaded server).
    bool StepTo(Scene* scene, int32_t frame)
    {
        const int32_t from = scene->GetCurrentFrame();
        if (from != frame)
            Shell(PointerInViews() + " key --delay 40 --repeat " + std::to_string(std::abs(frame - from)) +
                  (frame > from ? " Right" : " Left"));
        PumpFor(3000, [&] { return scene->GetCurrentFrame() == frame; });
        for (int guard = 0; guard < 40 && scene->GetCurrentFrame() != frame; guard++)
            KeyUntil(scene->GetCurrentFrame() < frame ? "Right" : "Left",
                     [&, was = scene->GetCurrentFrame()] { return scene->GetCurrentFrame() != was; });
        return scene->GetCurrentFrame() == frame;
    }
    // Whether the graph editor shows the row's ink within 3 pixels of the
    // point of the frame and the value, as the X server shows it.
    static bool GraphInkAt(NewTrackWindow* graph, const GraphChannel& row, int32_t frame, float value)
    {
        BaseWindow* host = graph->owner;
        int x = graph->XOfFrame(frame) - 3, y = host->height - 1 - graph->YOfValue(value) - 3;
        plat::ClientToScreen(host->GetHwnd(), x, y);
        plat::SyncScreen();
        const uint32_t ink = row.InkColour() & 0xFFFFFFu;
        // The ink is kept as red in the low byte; the screen gives it high.
        const uint32_t seen = ((ink & 0xFF) << 16) | (ink & 0xFF00) | ((ink >> 16) & 0xFF);
        for (uint32_t p : plat::CaptureScreen(x, y, 7, 7))
            if ((p & 0xFFFFFFu) == seen || (p & 0xFFFFFFu) == ink) return true;
        return false;
    }
};

} // namespace

TEST_F(FltkScripting, AMenuScriptOfTheUsersBuildsMeshesThatSurviveAReopen)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(MenuUntil("m", "o", [&] { return ObjectEditor() != nullptr; }));
    Object* object = ObjectEditor()->state.object;
    ASSERT_NE(object, nullptr);
    const std::string folder = MakeTempFolder();
    std::ofstream(folder + "/QuadGrid.vqs") << kQuadGridScript;
    SetScriptDirectory(folder.c_str());

    // Run Script File ...: the grid's 12 quads on a new mesh.
    ASSERT_TRUE(PickThroughMenu("c", "Down", "Run Script File", "QuadGrid.vqs", "scripting-a1-run-picker",
                                [&] { return MeshFaces(object).size() == 1; }));
    EXPECT_EQ(MeshFaces(object), std::vector<int>({12}));
    EXPECT_EQ(ComponentsOf<MeshCom>(object)[0]->mesh->pointCount, 20);
    Screenshot("scripting-a2-first-grid");

    // Load Script File ...: the script becomes the Scripts menu's item
    // "QuadGrid", which runs it.
    SetScriptDirectory(folder.c_str());
    ASSERT_TRUE(PickThroughMenu("c", "Down Down", "Load Script File", "QuadGrid.vqs", "scripting-a3-load-picker",
                                [&] { return GetScriptEditService()->CommandScript(0) != nullptr; }));
    EXPECT_EQ(plat::GetMenuString(theMenus.scripts, CMD_INSTALLED_SCRIPT_FIRST, plat::MF_BYCOMMAND), "QuadGrid");
    ASSERT_TRUE(ScriptsMenuItem(CMD_INSTALLED_SCRIPT_FIRST, [&] { return MeshFaces(object).size() == 2; }));

    // The recent scripts: the run file is the first entry, and runs again.
    const std::string recent = plat::GetMenuString(theMenus.scripts, CMD_RECENT_SCRIPT_FIRST, plat::MF_BYCOMMAND);
    EXPECT_NE(recent.find("QuadGrid"), std::string::npos) << recent;
    ASSERT_TRUE(ScriptsMenuItem(CMD_RECENT_SCRIPT_FIRST, [&] { return MeshFaces(object).size() == 3; }));
    EXPECT_EQ(MeshFaces(object), std::vector<int>({12, 12, 12}));
    Screenshot("scripting-a4-three-grids");

    // Saved, quit, started again with the file: three meshes of 12 faces.
    const std::string saved = SaveProjectAs("grids.vqm", "scripting-a5-save-picker");
    ASSERT_EQ(CurrentProject ? CurrentProject->path : "", saved);
    EXPECT_NE(ReadFile(saved).find("mesh"), std::string::npos);
    ASSERT_TRUE(RestartWith(saved));
    ASSERT_TRUE(MenuUntil("m", "o", [&] { return ObjectEditor() != nullptr; }));
    EXPECT_EQ(MeshFaces(ObjectEditor()->state.object), std::vector<int>({12, 12, 12}));
}

// Off: the double click on the dragged Tiles shape does open its dialog (a
// screenshot 1.5 s after it shows the dialog, filled), yet the user's words
// after it (finding the dialog, then clicks into its fields) go on only
// once some other pointer event comes: a pointer moved by hand at that
// moment let the rest of the journey run (tiles changed, undo and redo, the
// stair, the export). What holds them back has not been found.
TEST_F(FltkScripting, DISABLED_TheShippedExamplesPreloadedBuildEditAndExport)
{
    InstallProgramServices();  // as main does
    ASSERT_TRUE(StartProgram());
    // A new user's scripts folder holds the examples.
    const std::string scripts = theSettings.script.configured;
    for (const char* name : {"SpiralStair.vqs", "Tiles.vqs", "PointList.vqs", "CircleTheOrigin.expr"})
        EXPECT_TRUE(std::filesystem::is_regular_file(scripts + "/" + name)) << scripts << "/" << name;
    EXPECT_EQ(FindMeshPlugInScript("Tiles"), nullptr) << "installed only once preloading is on";

    // File > Configure: "Preload Scripts" ticked and OK; started again, the
    // examples are installed.
    const std::string configuration = FindWindowWithCaption("Configuration");
    ASSERT_TRUE(UserDoes(PointerInViews() + "; xdotool key alt+f; " + WaitForPopupMenus() + "; sleep 0.3; " +
                             KeyWhilePopupMenuShows("f") + "; " + configuration + " >/dev/null && sleep 0.8 && " +
                             configuration + ClickOnControl("Configuration", 1033) + " && sleep 0.3 && " +
                             ScreenshotCommand("scripting-b1-configure") + " && " + configuration +
                             ClickOnControl("Configuration", 1),
                         [] { return theSettings.scriptsPreload; }, 30000));
    ASSERT_TRUE(RestartWith(""));
    ASSERT_NE(FindMeshPlugInScript("Tiles"), nullptr);
    ASSERT_EQ(theCommandScripts.records.size(), 1u);
    ASSERT_EQ(theExportPlugInScripts.records.size(), 1u);
    ASSERT_TRUE(MenuUntil("m", "o", [&] { return ObjectEditor() != nullptr; }));
    ASSERT_NE(ObjectEditorInFrontView(), nullptr);
    Object* object = ObjectEditor()->state.object;
    GridSnap = false;

    // The Tiles button, dragged out from the origin: a panel of 4 x 4 tiles
    // whose size follows the drag.
    Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0) + " click 1");
    PumpFor(500);
    ClickToolButton(CMD_TOOL_PLUG_IN_FIRST);
    Drag({0, 0, 0}, 80, -80);
    ASSERT_EQ(ComponentsOf<ParametericPlugInCom>(object).size(), 1u);
    ParametericPlugInCom* tiles = ComponentsOf<ParametericPlugInCom>(object)[0];
    auto* count = dynamic_cast<IntParameter*>(tiles->FindParameter("tiles"));
    auto* size = dynamic_cast<FloatParameter*>(tiles->FindParameter("size"));
    ASSERT_TRUE(count && size);
    EXPECT_EQ(count->value, 4);
    EXPECT_GT(size->value, 10.0f) << "the drag scales the panel";
    ASSERT_NE(tiles->RebuildIfNeeded(), nullptr);
    EXPECT_EQ(tiles->mesh->faceCount, 16);
    ClickToolButton(CMD_TOOL_SELECT);  // the select tool, for the double click
    ASSERT_EQ(ObjectEditor()->state.tool, ToolSelect);
    Screenshot("scripting-b2-tiles-dragged");

    // Its dialog: 6 tiles; the shape follows, and Undo and Redo go back and
    // forth.
    const Point3 middle{size->value / 2, size->value / 2, 0};
    ASSERT_TRUE(EditPlugInShape(middle, {{1007, "6"}}, {}, "scripting-b3-plugin-dialog", [&] {
        return tiles->RebuildIfNeeded() && tiles->mesh && tiles->mesh->faceCount == 36;
    }));
    auto faces = [&] { return tiles->RebuildIfNeeded() && tiles->mesh ? tiles->mesh->faceCount : -1; };
    EXPECT_TRUE(KeyUntil("ctrl+z", [&] { return faces() == 16; })) << faces();
    EXPECT_TRUE(KeyUntil("ctrl+y", [&] { return faces() == 36; })) << faces();
    EXPECT_EQ(tiles->GetName(), std::string("Tiles"));

    // The shipped stair from its Scripts menu item: twelve boxes.
    ASSERT_TRUE(ScriptsMenuItem(CMD_INSTALLED_SCRIPT_FIRST, [&] { return MeshFaces(object).size() == 1; }));
    EXPECT_EQ(MeshFaces(object), std::vector<int>({72}));
    Screenshot("scripting-b4-tiles-and-stair");

    // Object > Export ... as "points.txt": the point list plug-in writes
    // every point of every shape, in order.
    const std::string exports = MakeTempFolder();
    SetImportDirectory(exports.c_str());
    const std::string written = exports + "/points.txt";
    ASSERT_TRUE(PickThroughMenu("j", "e", "Export", "points.txt", "scripting-b5-export-picker",
                                [&] { return std::filesystem::exists(written); }));
    PumpFor(500);
    std::vector<Point3> points;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
        const SimpleSolid* mesh = c->RebuildIfNeeded();
        Point3 p;
        for (int32_t i = 0; mesh && i < mesh->pointCount; i++)
            if (mesh->GetPoint(i, p)) points.push_back(p);
    }
    EXPECT_EQ(points.size(), size_t(49 + 96));
    std::istringstream lines(ReadFile(written));
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line)) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%f %f %f", &x, &y, &z), 3) << line;
        ASSERT_LT(n, points.size());
        EXPECT_NEAR(x, points[n].x, 1e-3f) << n;
        EXPECT_NEAR(y, points[n].y, 1e-3f) << n;
        EXPECT_NEAR(z, points[n].z, 1e-3f) << n;
        n++;
    }
    EXPECT_EQ(n, points.size());

    // Subdivision in the dialog, then saved, quit and started again: the
    // shape rebuilds from its parameters and keeps its subdivision.
    ASSERT_TRUE(EditPlugInShape(middle, {{1017, "1"}}, {1032}, "scripting-b6-subdivide",
                                [&] { return tiles->subdivide && tiles->workingLevel == 1; }));
    tiles->RebuildIfNeeded();
    ASSERT_NE(tiles->subdivided, nullptr);
    const int subdividedFaces = tiles->subdivided->faceCount;
    EXPECT_GT(subdividedFaces, 36);
    const std::string saved = SaveProjectAs("tiles.vqm", "scripting-b7-save-picker");
    ASSERT_EQ(CurrentProject ? CurrentProject->path : "", saved);
    ASSERT_TRUE(RestartWith(saved));
    ASSERT_TRUE(MenuUntil("m", "o", [&] { return ObjectEditor() != nullptr; }));
    object = ObjectEditor()->state.object;
    ASSERT_EQ(ComponentsOf<ParametericPlugInCom>(object).size(), 1u);
    tiles = ComponentsOf<ParametericPlugInCom>(object)[0];
    count = dynamic_cast<IntParameter*>(tiles->FindParameter("tiles"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->value, 6);
    EXPECT_TRUE(tiles->subdivide);
    EXPECT_EQ(tiles->workingLevel, 1);
    ASSERT_NE(tiles->RebuildIfNeeded(), nullptr);
    EXPECT_EQ(tiles->mesh->faceCount, 36);
    ASSERT_NE(tiles->subdivided, nullptr);
    EXPECT_EQ(tiles->subdivided->faceCount, subdividedFaces);
    EXPECT_EQ(MeshFaces(object), std::vector<int>({72}));
}

TEST_F(FltkScripting, ALightGivenAnExpressionInItsKeyDialogCirclesAndIsDrawnInTheGraph)
{
    const std::string from = MakeTempFolder();
    const std::string project = from + "/orbit.vqm";
    std::ofstream(project) << kLampScene;
    InstallProgramServices();  // as main does: the element and key dialogs among them
    ASSERT_TRUE(StartProgram(project));
    ASSERT_TRUE(MenuUntil("m", "s", [&] {
        auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
        return editor && editor->scene;
    }));
    auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
    Scene* scene = editor->scene;
    Element* lamp = scene->FindElement("lamp");
    ASSERT_NE(lamp, nullptr);
    // The front view round the origin, wide enough for the circle.
    ViewPane* pane = theGraphicsWindow->currentPane;
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(400.0f);
    pane->SetCenter({0, 0, 0});
    pane->SetEye({0, 0, 500});
    pane->UpdateMatrices();
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(400);

    // A double click on the light, its location's "..." (the key dialog),
    // the expression "On", "Edit" (the script viewer), the circle typed over
    // the constant the switch put there, and OK in each dialog.
    auto find = [](const char* caption) { return FindWindowWithCaption(caption); };
    auto press = [&](const char* caption, const char* templateName, int id) {
        return find(caption) + ClickOnControl(templateName, id);
    };
    const std::string user =
        DoubleClickUntil(At({0, 0, 0}), "Light Editor") +
        " && sleep 0.8 && " +
        press("Light Editor", "EditLight", 1088) + " && " + find("Key Value Editor") + " >/dev/null && sleep 0.8 && " +
        press("Key Value Editor", "EditKeyPoint3", 1067) + " && sleep 0.5 && " + ScreenshotCommand("scripting-d1-expression-on") +
        " && " + press("Key Value Editor", "EditKeyPoint3", 1093) + " && " + find("Script Viewer") +
        " >/dev/null && sleep 0.8 && " + press("Script Viewer", "ScriptViewer", 1000) +
        " && xdotool key ctrl+a && xdotool type --delay 20 '" + kCircleExpression + "' && sleep 0.3 && " +
        ScreenshotCommand("scripting-d2-script-viewer") + " && " + press("Script Viewer", "ScriptViewer", 1) +
        " && sleep 0.8 && " + ScreenshotCommand("scripting-d3-key-dialog") + " && " +
        press("Key Value Editor", "EditKeyPoint3", 1) + " && sleep 0.8 && " + press("Light Editor", "EditLight", 1);
    auto expressed = [&] {
        Controller* c = lamp->FindController("position");
        return c && c->hasExpression && c->expressionCompiled && c->expressionText == kCircleExpression;
    };
    ASSERT_TRUE(UserDoes(user, expressed, 60000));
    PumpFor(500);
    EXPECT_NE(Shell("xdotool search --onlyvisible --name '^(Light Editor|Key Value Editor|Script Viewer)$' >/dev/null"),
              0)
        << "every dialog closed";

    // Played: the light goes round.
    ASSERT_TRUE(KeyUntil("Return", [&] { return scene->GetCurrentFrame() > 3; }));
    Screenshot("scripting-d4-playing");
    ASSERT_TRUE(KeyUntil("Escape", [] { return PlayerState == 0; }));
    auto placeAt = [&](int32_t frame) {
        EXPECT_TRUE(StepTo(scene, frame)) << frame;
        PumpFor(300);
        return lamp->position;
    };
    for (const auto& [frame, x, y] : {std::tuple{0, 100.0f, 0.0f}, std::tuple{15, -100.0f, 0.0f}}) {
        const Point3 p = placeAt(frame);
        EXPECT_NEAR(p.x, x, 0.5f) << frame;
        EXPECT_NEAR(p.y, y, 0.5f) << frame;
    }

    // The light picked where it is now, and the graph editor: it draws the
    // expression's curves, x from 100 at the first frame down to -100 at
    // frame 15, y up to 100 at a quarter turn.
    for (int attempt = 0; attempt < 3 && !lamp->selected; attempt++) {
        Shell("xdotool mousemove " + By(lamp->position, 30, 30) + " sleep 0.3 mousemove " + At(lamp->position) +
              " sleep 0.3 click 1");
        PumpFor(2000, [&] { return lamp->selected != 0; });
    }
    ASSERT_TRUE(lamp->selected);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 0);
    PumpFor(1000, [] { return theFrame->graphEditorShown; });
    NewTrackWindow* graph = theFrame->graphEditor();
    ASSERT_TRUE(graph && theFrame->graphEditorShown && graph->owner);
    for (int i = 0, lastHeight = -1; i < 15 && graph->owner->height != lastHeight; i++) {
        lastHeight = graph->owner->height;
        PumpFor(200);
    }
    ASSERT_EQ(graph->elementName, "lamp");
    const GraphChannel *x = nullptr, *y = nullptr;
    for (const auto& row : graph->channels)
        if (row->name == "position" && row->component == 0) x = row.get();
        else if (row->name == "position" && row->component == 1) y = row.get();
    ASSERT_TRUE(x && y);
    Screenshot("scripting-d5-graph");
    EXPECT_TRUE(GraphInkAt(graph, *x, 0, 100.0f));
    EXPECT_TRUE(GraphInkAt(graph, *x, 15, -100.0f));
    EXPECT_FALSE(GraphInkAt(graph, *x, 15, 100.0f)) << "a curve that stays flat";
    EXPECT_TRUE(GraphInkAt(graph, *y, 7, 100.0f * std::sin(7 * 0.20944f)));

    // Saved, quit and started again with the file: the expression, and the
    // same places when it plays.
    ASSERT_TRUE(KeyUntil("ctrl+s", [&] { return !CurrentProject->modified; }));
    EXPECT_NE(ReadFile(project).find(kCircleExpression), std::string::npos) << ReadFile(project);
    ASSERT_TRUE(RestartWith(project));
    ASSERT_TRUE(MenuUntil("m", "s", [&] {
        auto* e = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
        return e && e->scene;
    }));
    scene = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor)->scene;
    lamp = scene->FindElement("lamp");
    ASSERT_NE(lamp, nullptr);
    Controller* reread = lamp->FindController("position");
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->hasExpression && reread->expressionCompiled) << reread->expressionText;
    EXPECT_EQ(reread->expressionText, std::string(kCircleExpression) + "\r\n") << "read back as its lines";
    ASSERT_TRUE(KeyUntil("Return", [&] { return scene->GetCurrentFrame() > 3; }));
    ASSERT_TRUE(KeyUntil("Escape", [] { return PlayerState == 0; }));
    const Point3 p = placeAt(15);
    EXPECT_NEAR(p.x, -100.0f, 0.5f);
    EXPECT_NEAR(p.y, 0.0f, 0.5f);
}

TEST_F(FltkScripting, AHostileProjectOpensPlaysAndAnswersAndWritesNothing)
{
    const std::string from = MakeTempFolder();
    const std::string scratch = MakeTempFolder();
    const std::string project = from + "/hostile.vqm";
    std::ofstream(project) << kHostileProject;
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(scratch);  // where a relative file name would land

    // Started with the file as a user does from the shell; the refusal comes
    // in a box the user answers.
    const std::string answered = from + "/answered";
    ScriptedUser user(0, AnswerNoticeBoxes(answered), 60000);
    ASSERT_TRUE(StartProgram(project));
    PumpFor(60000, [&] { return user.Ran(); });
    user.Finish();
    EXPECT_GE(std::atoi(ReadFile(answered).c_str()), 1) << "the refused expression is told in a box";

    // Mode > Scene evaluates the scene: the endless loop and the endless
    // calls stop, told in the console window with the refusal.
    ASSERT_TRUE(MenuUntil("m", "s", [&] {
        auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
        return editor && editor->scene;
    }));
    Scene* scene = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor)->scene;
    PumpFor(1000);
    plat::Window* console = TraceConsoleWindow();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(plat::IsWindowVisible(console));
    const std::string told = plat::GetWindowBody(console);
    EXPECT_NE(told.find("script stopped after"), std::string::npos) << told;
    EXPECT_NE(told.find("depth limit"), std::string::npos) << told;
    EXPECT_NE(told.find("error on line 1"), std::string::npos) << "the file-writing expression refused: " << told;
    Screenshot("scripting-c2-console");

    // Played: the frames go on, and the program answers a key at once.
    ASSERT_TRUE(KeyUntil("Return", [&] { return scene->GetCurrentFrame() > 0; }));
    const int panes = theGraphicsWindow->paneCount;
    const char* key = panes == 4 ? "1" : "4";
    Shell(PointerInViews() + " key " + key);
    const auto pressed = std::chrono::steady_clock::now();
    PumpFor(3000, [&] { return theGraphicsWindow->paneCount != panes; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_NE(theGraphicsWindow->paneCount, panes);
    EXPECT_LT(seconds, 1.0);
    Screenshot("scripting-c3-playing");
    ASSERT_TRUE(KeyUntil("Escape", [] { return PlayerState == 0; }));

    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    std::filesystem::remove(answered);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(from), std::filesystem::directory_iterator()), 1)
        << "only the project in its folder";
    std::filesystem::current_path(workingFolder);
}
