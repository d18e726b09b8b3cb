// The Point Edit mode in the running program: a click selects a face of a
// mesh, the Move tool drags it with xdotool's pointer on a real X display and
// Edit > Undo puts it back. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <fstream>
#include <string>

namespace {

// Two 20 x 20 quads side by side, facing the front view (clockwise seen
// from the front).
constexpr const char* kPanel = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "quads"
  material { "paint" surface { diffuse { rgb { 60 120 200 } } } }
  mesh { name { "panel" }
    materiallist { materialname { "paint" } }
    points { (-20 -10 0) (0 -10 0) (20 -10 0) (-20 10 0) (0 10 0) (20 10 0) }
    faces {
      4 0 0 -1 ( (0) (3) (4) (1) )
      4 0 0 -1 ( (1) (4) (5) (2) )
    }
  }
}
)";

Point3 PointOf(const MeshCom* panel, int n)
{
    Point3 p;
    panel->mesh->GetPoint(n, p);
    return p;
}

class FltkPointEdit : public FltkShellTest {};

} // namespace

TEST_F(FltkPointEdit, SelectsMovesAndUndoesAFace)
{
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = OpenInObjectEditor(kPanel, "quads.vqm");
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* panel = dynamic_cast<MeshCom*>(static_cast<ComRec*>(object->container.components.Find("panel")));
    ASSERT_NE(panel, nullptr);
    editor->SetMode(MODE_POINT_EDIT, 0);
    editor->SelectTool(ToolSelect, 0);
    PumpFor(500);

    // A click in the right quad selects that face alone.
    Shell("xdotool mousemove " + At({10, 0, 0}) + " click 1");
    PumpFor(2000, [&] { return panel->mesh->IsFaceSelected(1); });
    ASSERT_TRUE(panel->mesh->IsFaceSelected(1));
    EXPECT_FALSE(panel->mesh->IsFaceSelected(0));
    Shell(ScreenshotCommand("point-edit-0-selected"));

    // The Move tool drags its four corners right; the left edge stays.
    editor->SelectTool(ToolMove, 0);
    const auto [x, y] = OnScreen({10, 0, 0});
    std::string script = "xdotool mousemove " + std::to_string(x + 40) + " " + std::to_string(y + 40) +
                         " sleep 0.1 mousemove " + At({10, 0, 0}) + " sleep 0.1 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 4; step++)
        script += " mousemove " + std::to_string(x + 20 * step) + " " + std::to_string(y) + " sleep 0.2";
    script += " mouseup 1";
    ScriptedUser user(0, script);
    PumpFor(6000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(300);
    EXPECT_GT(PointOf(panel, 2).x, 25.0f);
    EXPECT_GT(PointOf(panel, 1).x, 5.0f);
    EXPECT_FLOAT_EQ(PointOf(panel, 0).x, -20.0f);
    Shell(ScreenshotCommand("point-edit-1-moved"));

    // Edit > Undo: the corners and the face selection come back.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
    PumpFor(800);
    EXPECT_FLOAT_EQ(PointOf(panel, 2).x, 20.0f);
    EXPECT_FLOAT_EQ(PointOf(panel, 1).x, 0.0f);
    EXPECT_TRUE(panel->mesh->IsFaceSelected(1));
    Shell(ScreenshotCommand("point-edit-2-undone"));
}
