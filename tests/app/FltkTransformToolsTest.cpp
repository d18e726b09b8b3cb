// The object editor's Move, Rotate and Scale tools in the running program:
// a click selects a cube, each tool drags it with xdotool's pointer on a real
// X display, and Edit > Undo takes each step back. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/ProjectFiles.h"
#include "edit/Edit3D.h"
#include "edit/ViewPane.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "model/Object.h"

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
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 206, 0);
        PumpFor(800);
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
};

} // namespace

TEST_F(FltkTransformTools, MoveRotateScaleAndUndoEach)
{
    ASSERT_TRUE(StartProgram());
    const std::string path = MakeTempFolder() + "/two.vqm";
    std::ofstream(path) << kTwoCubes;
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_OBJECT);
    PumpFor(800);
    auto* editor = dynamic_cast<Edit3D*>(theFrame->graphics()->currentEditor);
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
