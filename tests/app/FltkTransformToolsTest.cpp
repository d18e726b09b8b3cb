// The object editor's Move, Rotate and Scale tools in the running program:
// a click selects a cube, each tool drags it with xdotool's pointer on a real
// X display, and Edit > Undo takes each step back. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "projectfile/ProjectFile.h"

#include <cmath>
#include <fstream>
#include <string>

namespace {

constexpr const char* kTwoCubes = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "two"
  cube { name { "left" } base { origin { (-60 0 0) } orientation { (0 0 0 1) } } scale { 30 30 30 } }
  cube { name { "right" } base { origin { (30 0 0) } orientation { (0 0 0 1) } } scale { 30 30 30 } }
}
)";

class FltkTransformTools : public FltkShellTest {
protected:
    std::string By(const Point3& p, int dx, int dy)
    {
        const auto [x, y] = OnScreen(p);
        return std::to_string(x + dx) + " " + std::to_string(y + dy);
    }
    // A left drag from the point by (dx, dy) screen pixels in four steps. The
    // pointer first leaves the point: a press where the last click was, within
    // a second, is a double click.
    void Drag(const Point3& from, int dx, int dy)
    {
        std::string script = "xdotool mousemove " + By(from, 40, 40) + " sleep 0.1 mousemove " + At(from) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++)
            script += " mousemove " + By(from, dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(6000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // Edit > Undo, as the menu item sends it.
    void Undo()
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
        PumpFor(800);
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    // A key (xdotool's name) typed into the program's window, as the user
    // types it, and time for the program to take it.
    void Key(const char* keys)
    {
        Shell(PointerInViews() + " key " + keys);
        PumpFor(800);
    }
    // The world point that the screen pixel (x, y) shows at the depth of p,
    // through the current pane's mapping: where a drop there puts p.
    Point3 UnderPixel(int x, int y, const Point3& p)
    {
        GraphicsWindow* g = theGraphicsWindow;
        plat::ScreenToClient(g->GetHwnd(), x, y);
        Point3 q = p;
        g->currentPane->ScreenToWorld(q, float(x), float(theFrame->graphicsHeight - 1 - y));
        return q;
    }
};

} // namespace

TEST_F(FltkTransformTools, MoveRotateScaleAndUndoEach)
{
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = OpenInObjectEditor(kTwoCubes, "two.vqm");
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* right = dynamic_cast<CubeCom*>(static_cast<ComRec*>(object->container.components.Find("right")));
    ASSERT_NE(right, nullptr);
    const Placement start = right->base;
    const float size = right->size[0];

    // A click selects the right cube.
    Shell("xdotool mousemove " + At({30, 5, 0}) + " click 1");
    PumpFor(2000, [&] { return right->IsSelected(); });
    ASSERT_TRUE(right->IsSelected());
    Screenshot("tools-0-selected");

    // Move: the cube follows the pointer to the right and up.
    editor->SelectTool(ToolMove, 0);
    Drag({30, 5, 0}, 80, -40);
    EXPECT_GT(right->base.origin.x, start.origin.x + 5);
    EXPECT_GT(right->base.origin.y, start.origin.y + 2);
    Screenshot("tools-1-moved");
    const Placement moved = right->base;

    // Rotate: the cube turns about its pivot.
    editor->SelectTool(ToolRotate, 0);
    Drag(moved.origin, 60, 0);
    EXPECT_GT(std::fabs(right->base.orientation.w - 1.0f), 1e-3) << "turned";
    Screenshot("tools-2-rotated");

    // Scale: it grows.
    editor->SelectTool(ToolScale, 0);
    Drag(moved.origin, 40, -40);
    EXPECT_GT(right->size[0], size * 1.2f);
    Screenshot("tools-3-scaled");

    // Each step comes back on its own.
    Undo();
    EXPECT_NEAR(right->size[0], size, 1e-3);
    EXPECT_GT(std::fabs(right->base.orientation.w - 1.0f), 1e-3) << "still turned";
    Undo();
    EXPECT_NEAR(right->base.orientation.w, 1.0f, 1e-4);
    EXPECT_NEAR(right->base.origin.x, moved.origin.x, 1e-3);
    Undo();
    EXPECT_NEAR(right->base.origin.x, start.origin.x, 1e-3);
    EXPECT_NEAR(right->base.origin.y, start.origin.y, 1e-3);
    Screenshot("tools-4-undone");
}

// The whole path of a user's edit to a saved file: select by clicking, move,
// rotate and scale by dragging, take each step back and forward with the
// Edit menu's keys, save through the file picker and read the file back. The
// component is saved where the pointer dropped it on the screen.
TEST_F(FltkTransformTools, EditsMadeOnTheScreenAreSavedWhereTheScreenShowedThem)
{
    ASSERT_TRUE(StartProgram());
    GridSnap = false;
    CoordinateSystem = COORDINATES_WORLD;
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/two.vqm";
    std::ofstream(path) << kTwoCubes;
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    auto* editor = dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* right = dynamic_cast<CubeCom*>(static_cast<ComRec*>(object->container.components.Find("right")));
    ASSERT_NE(right, nullptr);
    const Placement start = right->base;
    const float size = right->size[0];

    Shell("xdotool mousemove " + At({30, 5, 0}) + " click 1");
    PumpFor(2000, [&] { return right->IsSelected(); });
    ASSERT_TRUE(right->IsSelected());

    // Move: the press lands on (30, 5, 0); the drop pixel's world point, less
    // the press pixel's, is how far the cube must go.
    editor->SelectTool(ToolMove, 0);
    const Point3 grip{30, 5, 0};
    const auto [pressX, pressY] = OnScreen(grip);
    Drag(grip, 80, -40);
    const Point3 travel = UnderPixel(pressX + 80, pressY - 40, grip) - UnderPixel(pressX, pressY, grip);
    ASSERT_GT(travel.x, 5.0f);
    const float pixel = theGraphicsWindow->currentPane->PixelWorldLength(grip);
    EXPECT_NEAR(right->base.origin.x, start.origin.x + travel.x, 0.5f * pixel);
    EXPECT_NEAR(right->base.origin.y, start.origin.y + travel.y, 0.5f * pixel);
    EXPECT_NEAR(right->base.origin.z, start.origin.z, 1e-4f);
    const Placement moved = right->base;

    editor->SelectTool(ToolRotate, 0);
    Drag(moved.origin, 60, 0);
    ASSERT_GT(std::fabs(right->base.orientation.w - 1.0f), 1e-3) << "turned";
    const Placement turned = right->base;

    editor->SelectTool(ToolScale, 0);
    Drag(moved.origin, 40, -40);
    ASSERT_GT(right->size[0], size * 1.2f);
    const float grown = right->size[0];
    Screenshot("save-1-edited");

    // Ctrl+Z three times takes scale, turn and move back in that order;
    // Ctrl+Y three times brings them back.
    Key("ctrl+z");
    EXPECT_NEAR(right->size[0], size, 1e-3);
    EXPECT_NEAR(right->base.orientation.w, turned.orientation.w, 1e-5);
    Key("ctrl+z");
    EXPECT_NEAR(right->base.orientation.w, 1.0f, 1e-5);
    EXPECT_NEAR(right->base.origin.x, moved.origin.x, 1e-4);
    Key("ctrl+z");
    EXPECT_NEAR(right->base.origin.x, start.origin.x, 1e-4);
    EXPECT_NEAR(right->base.origin.y, start.origin.y, 1e-4);
    Key("ctrl+y");
    EXPECT_NEAR(right->base.origin.x, moved.origin.x, 1e-4);
    EXPECT_NEAR(right->base.orientation.w, 1.0f, 1e-5);
    Key("ctrl+y");
    EXPECT_NEAR(right->base.orientation.w, turned.orientation.w, 1e-5);
    EXPECT_NEAR(right->size[0], size, 1e-3);
    Key("ctrl+y");
    EXPECT_NEAR(right->size[0], grown, 1e-3);
    Screenshot("save-2-redone");

    // File > Save As, the file typed into the picker (the toolkit's own),
    // which opens in the project's folder. A picker that shows its window
    // before its field takes keys loses what is typed: the user then cancels
    // and tries again, more slowly.
    setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
    const std::string saved = folder + "/saved.vqm";
    const std::string picker = "--onlyvisible --name '^Pick a File:$'";
    for (const char* settle : {"0.5", "1.5", "3"}) {
        ScriptedUser user(300, "timeout 20 xdotool search --sync --onlyvisible --name '^Pick a File:$' >/dev/null; "
                               "sleep " + std::string(settle) + "; " +
                               PointInto(picker, 40, 12) + "; xdotool key End type --delay 20 'saved.vqm'; sleep 0.3; " + ScreenshotCommand("save-3-picker") +
                               "; xdotool key Return; "
                               "for i in $(seq 20); do xdotool search --onlyvisible --name '^Pick a File:$' "
                               ">/dev/null || exit 0; sleep 0.5; done; " +
                               PointInto(picker, 40, 12) + "; xdotool key Escape Escape");
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_FILE_SAVE_AS, 0);
        user.Finish();
        if (CurrentProject->path == saved) break;
    }
    unsetenv("KESTRIX_TOOLKIT_CHOOSER");
    PumpFor(300);
    ASSERT_EQ(CurrentProject->path, saved);

    // The file read back holds the cube where the screen put it.
    Project* read = ReadProjectFile(saved.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    auto* readObject = static_cast<Object*>(read->objects.Find("two"));
    ASSERT_NE(readObject, nullptr);
    auto* readRight = dynamic_cast<CubeCom*>(static_cast<ComRec*>(readObject->container.components.Find("right")));
    ASSERT_NE(readRight, nullptr);
    EXPECT_NEAR(readRight->base.origin.x, start.origin.x + travel.x, 0.5f * pixel);
    EXPECT_NEAR(readRight->base.origin.y, start.origin.y + travel.y, 0.5f * pixel);
    EXPECT_NEAR(readRight->base.origin.z, start.origin.z, 1e-3f);
    EXPECT_NEAR(readRight->base.orientation.x, right->base.orientation.x, 1e-4);
    EXPECT_NEAR(readRight->base.orientation.y, right->base.orientation.y, 1e-4);
    EXPECT_NEAR(readRight->base.orientation.z, right->base.orientation.z, 1e-4);
    EXPECT_NEAR(readRight->base.orientation.w, right->base.orientation.w, 1e-4);
    EXPECT_NEAR(readRight->size[0], grown, 1e-3);
    // And the pixel where that origin shows is the one the press point was
    // dropped on, less the grip's height above the origin.
    const auto [shownX, shownY] = OnScreen(readRight->base.origin + (grip - start.origin));
    EXPECT_NEAR(shownX, pressX + 80, 1);
    EXPECT_NEAR(shownY, pressY - 40, 1);
    CloseProject(read);
}
