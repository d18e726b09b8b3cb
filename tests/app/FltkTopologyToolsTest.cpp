// The object editor's topology and drawing tools in the running program on a
// real X display, driven by xdotool on a mesh cube: the Point Edit tools
// change its faces, the Edit tools draw paths and type text. Screenshots go
// to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/curves/Bezier.h"
#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/TextCom.h"
#include "platform/headless/HeadlessBackend.h"

#include <fstream>
#include <string>

namespace {

// A 20-unit mesh cube about the origin.
constexpr const char* kCube = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "box"
  material { "paint" surface { diffuse { rgb { 60 120 200 } } } }
  mesh { name { "cube" }
    materiallist { materialname { "paint" } }
    points { (-10 -10 -10) (10 -10 -10) (10 10 -10) (-10 10 -10) (-10 -10 10) (10 -10 10) (10 10 10) (-10 10 10) }
    faces {
      4 0 0 -1 ( (0) (1) (2) (3) )
      4 0 0 -1 ( (4) (7) (6) (5) )
      4 0 0 -1 ( (1) (5) (6) (2) )
      4 0 0 -1 ( (0) (3) (7) (4) )
      4 0 0 -1 ( (3) (2) (6) (7) )
      4 0 0 -1 ( (0) (4) (5) (1) )
    }
  }
}
)";

class FltkTopologyTools : public FltkShellTest {
protected:
    // Starts the program on the cube in the object editor, in the mode.
    void Open(int32_t mode)
    {
        ASSERT_TRUE(StartProgram());
        GridSnap = false;
        const std::string path = MakeTempFolder() + "/box.vqm";
        std::ofstream(path) << kCube;
        ASSERT_TRUE(OpenProjectFile(path.c_str()));
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        PumpFor(800);
        editor = dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ASSERT_NE(editor, nullptr);
        object = editor->state.object;
        ASSERT_NE(object, nullptr);
        cube = dynamic_cast<MeshCom*>(static_cast<ComRec*>(object->container.components.Find("cube")));
        ASSERT_NE(cube, nullptr);
        editor->SetMode(mode, 0);
        editor->SelectTool(ToolSelect, 0);
        PumpFor(300);
        ViewPane* pane = theGraphicsWindow->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->SetViewType(VIEW_FRONT);
        pane->UpdateMatrices();
        PumpFor(300);
    }
    static std::string Pair(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    std::string By(const Point3& p, int dx, int dy)
    {
        const auto [x, y] = OnScreen(p);
        return Pair(x + dx, y + dy);
    }
    // A left drag from the world point by (dx, dy) pixels in four steps.
    void Drag(const Point3& from, int dx, int dy, const char* keys = nullptr)
    {
        std::string script = "xdotool mousemove " + By(from, 40, 40) + " sleep 0.1 mousemove " + At(from) + " sleep 0.3";
        if (keys) script += std::string(" keydown ") + keys;
        script += " mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++) script += " mousemove " + By(from, dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        if (keys) script += std::string(" keyup ") + keys;
        ScriptedUser user(0, script);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // A drag from one world point to another.
    void DragTo(const Point3& from, const Point3& to)
    {
        const auto [x0, y0] = OnScreen(from);
        const auto [x1, y1] = OnScreen(to);
        Drag(from, x1 - x0, y1 - y0);
    }
    // The pointer rests on the world point (hover), then clicks.
    void HoverClick(const Point3& at, const char* keys = nullptr)
    {
        std::string script = "xdotool mousemove " + By(at, 25, 25) + " sleep 0.2 mousemove " + At(at) + " sleep 0.4";
        if (keys) script += std::string(" keydown ") + keys;
        script += " click 1";
        if (keys) script += std::string(" keyup ") + keys;
        ScriptedUser user(0, script);
        PumpFor(5000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(500);
    }
    void Key(const char* keys)
    {
        Shell(PointerInViews() + " key " + keys);
        PumpFor(800);
    }
    void Type(const char* text)
    {
        Shell(PointerInViews() + " type --delay 150 '" + text + "'");
        PumpFor(800);
    }
    void Undo()
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
        PumpFor(600);
    }
    void Redo()
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_REDO, 0);
        PumpFor(600);
    }
    // Selects the cube's face whose centre is at the world point by a click.
    void SelectFace(const Point3& centre)
    {
        editor->SelectTool(ToolSelect, 0);
        HoverClick(centre);
    }
    int SelectedFaces() const
    {
        int n = 0;
        for (int f = 0; f < cube->mesh->faceCount; f++) n += cube->mesh->IsFaceSelected(f);
        return n;
    }
    // The problems of the cube's current mesh, counted where no box can
    // stop the test: the check's messages go to the headless back end.
    int Problems()
    {
        plat::InstallBackend(&plat::Headless());
        const bool kept = CheckStructures;
        CheckStructures = true;
        const int problems = cube->mesh->CheckConsistency();
        CheckStructures = kept;
        plat::InstallBackend(backend);
        return problems;
    }
    struct Counts {
        int points, faces;
    };
    Counts Now() const { return {cube->mesh->pointCount, cube->mesh->faceCount}; }
    void Screenshot(const std::string& name) { Shell(ScreenshotCommand(name)); }

    Edit3D* editor = nullptr;
    Object* object = nullptr;
    MeshCom* cube = nullptr;
};

} // namespace

// The knife from a corner of the cube's front face to the opposite one, and
// (next test) a Cut Faces drag across the front: each cuts as the user sees
// it, is one step, and Undo and Redo keep the mesh sound.
TEST_F(FltkTopologyTools, KnifeFromCornerToCorner)
{
    Open(MODE_POINT_EDIT);
    editor->SelectTool(ToolTopoKnife, 0);
    PumpFor(300);
    Shell("xdotool mousemove " + By({-10, -10, 10}, 25, 25) + " sleep 0.2 mousemove " + At({-10, -10, 10}));
    PumpFor(800);
    HoverClick({-10, -10, 10});
    EXPECT_TRUE(editor->state.knife.active);
    HoverClick({10, 10, 10});
    Screenshot("topo-knife");
    EXPECT_EQ(Now().faces, 7);
    EXPECT_EQ(Problems(), 0);
    Key("Escape");
    Undo();
    EXPECT_EQ(Now().faces, 6);
    Redo();
    EXPECT_EQ(Now().faces, 7);
    EXPECT_EQ(Problems(), 0);
    // The knife keeps Point Edit to points and edges; the Select tool gives
    // the faces back for the next test of this process.
    editor->SelectTool(ToolSelect, 0);
}

TEST_F(FltkTopologyTools, CutFacesAcrossACube)
{
    Open(MODE_POINT_EDIT);
    editor->SelectTool(ToolCutFaces, 0);
    PumpFor(300);
    DragTo({-20, 0, 10}, {20, 0, 10});
    Screenshot("topo-cut-faces");
    EXPECT_GT(Now().faces, 6);
    EXPECT_EQ(Problems(), 0);
    Undo();
    EXPECT_EQ(Now().faces, 6);
    Redo();
    EXPECT_EQ(Problems(), 0);
    editor->SelectTool(ToolSelect, 0);
}

// Extrude, bevel and inset on the cube's front face, each dragged on the
// screen: the mesh grows as the tool says and stays consistent, Undo gives the
// cube back and Redo the result.
TEST_F(FltkTopologyTools, FaceOperationsOnAFaceOfACube)
{
    Open(MODE_POINT_EDIT);
    struct Case {
        int32_t tool;
        const char* name;
        int points, faces;
    };
    const Case cases[] = {
        {ToolExtrudeFaces, "extrude", 12, 10},
        {ToolBevel, "bevel", 12, 10},
        {ToolInset, "inset", 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectFace({0, 0, 10});
        ASSERT_EQ(SelectedFaces(), 1);
        editor->SelectTool(c.tool, 0);
        Drag({0, 0, 10}, 30, -30);
        Screenshot(std::string("topology-") + c.name);
        EXPECT_EQ(Now().points, c.points);
        EXPECT_EQ(Now().faces, c.faces);
        EXPECT_EQ(Problems(), 0);
        Undo();
        EXPECT_EQ(Now().points, 8);
        EXPECT_EQ(Now().faces, 6);
        EXPECT_EQ(Problems(), 0);
        Redo();
        EXPECT_EQ(Now().points, c.points);
        EXPECT_EQ(Problems(), 0);
        Undo();
        ASSERT_EQ(Now().faces, 6);
    }
}

TEST_F(FltkTopologyTools, PathsAndText)
{
    Open(MODE_EDIT);
    editor->SelectTool(ToolSelect, 0);
    HoverClick({-40, 40, 0}); // nothing there: deselects
    editor->SelectTool(ToolStraightPath, 0);
    Drag({-40, 30, 0}, 60, 0);
    Screenshot("topo-straight-path");
    PathCom* straight = nullptr;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
        if (auto* p = dynamic_cast<PathCom*>(c)) straight = p;
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->GetSpline(0)->knotCount, 2);

    editor->SelectTool(ToolCurvedPath, 0);
    HoverClick({-40, -40, 0}); // deselect
    Drag({-40, -30, 0}, 40, -20);
    PathCom* curved = nullptr;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
        if (auto* p = dynamic_cast<PathCom*>(c); p && p != straight) curved = p;
    ASSERT_NE(curved, nullptr);
    Screenshot("topo-curved-path");

    editor->SelectTool(ToolText, 0);
    HoverClick({30, -30, 0}); // deselect
    HoverClick({30, -30, 0});
    TextCom* text = nullptr;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
        if (auto* t = dynamic_cast<TextCom*>(c)) text = t;
    ASSERT_NE(text, nullptr);
    Type("Hi");
    Screenshot("topo-text");
    EXPECT_EQ(text->GetString(), u"Hi");
    Key("BackSpace");
    EXPECT_EQ(text->GetString(), u"H");
    Undo();
    EXPECT_EQ(text->GetString(), u"Hi");
}

// Add Edge from a corner of the cube's front face to the opposite corner, in
// a shaded view that shows no points: the press finds the corner, the
// release snaps to the other one and the face is split; one step.
TEST_F(FltkTopologyTools, AddEdgeSplitsTheFrontFace)
{
    Open(MODE_POINT_EDIT);
    editor->SelectTool(ToolAddEdge, 0);
    PumpFor(300);
    Shell("xdotool mousemove " + By({-10, -10, 10}, 25, 25) + " sleep 0.2 mousemove " + At({-10, -10, 10}));
    PumpFor(800);
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.kind, PICK_POINT);
    DragTo({-10, -10, 10}, {10, 10, 10});
    Screenshot("topo-add-edge");
    EXPECT_EQ(Now().faces, 7);
    EXPECT_EQ(Now().points, 8);
    EXPECT_EQ(Problems(), 0);
    Undo();
    EXPECT_EQ(Now().faces, 6);
    Redo();
    EXPECT_EQ(Now().faces, 7);
    editor->SelectTool(ToolSelect, 0);
}
