// In the running program, four views: a modifier with nothing bound shows its
// cage in the shaded views, a click on a path knot in Point Edit selects it,
// and the Cut Faces drag shows its line in the view dragged in and its band
// in the others, then cuts the box. Screenshots go to KX_SCREENSHOT_DIR when
// it is set.
#include "FltkShellFixture.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/UndoList.h"

#include <fstream>
#include <string>

namespace {

constexpr const char* kScene = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "overlays"
  material { "paint" surface { diffuse { rgb { 60 120 200 } } } }
  mesh { name { "box" }
    materiallist { materialname { "paint" } }
    points { (-10 -10 -10) (10 -10 -10) (10 10 -10) (-10 10 -10) (-10 -10 10) (10 -10 10) (10 10 10) (-10 10 10) }
    faces {
      4 0 0 -1 ( (4) (5) (6) (7) )
      4 0 0 -1 ( (1) (0) (3) (2) )
      4 0 0 -1 ( (0) (4) (7) (3) )
      4 0 0 -1 ( (5) (1) (2) (6) )
      4 0 0 -1 ( (7) (6) (2) (3) )
      4 0 0 -1 ( (0) (1) (5) (4) )
    }
  }
  pathcom { name { "route" } extendable { }
    bezier {
      knot { (25 -10 0) }
      knot { (35 10 0) }
      knot { (45 -10 0) }
    }
  }
  modifier { name { "cage" } base { origin { (-35 -20 0) } } length { 40 } diameter { 10 } segments { 4 } }
}
)";

class FltkToolOverlays : public FltkShellTest {};

} // namespace

TEST_F(FltkToolOverlays, CageKnotPickAndCutFacesShowInTheViews)
{
    ASSERT_TRUE(StartProgram());
    const std::string path = MakeTempFolder() + "/overlays.vqm";
    std::ofstream(path) << kScene;
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    GraphicsWindow* graphics = theGraphicsWindow;
    auto* editor = dynamic_cast<Edit3D*>(graphics->currentEditor);
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* box = dynamic_cast<MeshCom*>(static_cast<ComRec*>(object->container.components.Find("box")));
    auto* route = dynamic_cast<PathCom*>(static_cast<ComRec*>(object->container.components.Find("route")));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(route, nullptr);

    // Four views, all smooth shaded; the front one is current.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_VIEW_ALL, 0);
    PumpFor(800);
    ASSERT_EQ(graphics->paneCount, 4);
    for (int i = 0; i < graphics->paneCount; i++) {
        ViewPane* pane = graphics->GetPane(i);
        pane->shading = 2;
        if (pane->GetViewType() == VIEW_FRONT) graphics->currentPane = pane;
    }
    ASSERT_EQ(graphics->currentPane->GetViewType(), VIEW_FRONT);
    graphics->currentPane->SetViewSize(120.0f);
    graphics->currentPane->SetCenter({0, 0, 0});
    plat::InvalidateWindow(graphics->GetHwnd());
    PumpFor(800);
    Shell(ScreenshotCommand("overlays-0-modifier-cage-shaded"));

    // Point Edit: a click on the middle knot selects it.
    editor->SetMode(MODE_POINT_EDIT, 0);
    editor->SelectTool(ToolSelect, 0);
    object->DeselectAll();
    route->Select();
    plat::InvalidateWindow(graphics->GetHwnd());
    PumpFor(500);
    Bezier* spline = route->GetSpline(0);
    ASSERT_NE(spline, nullptr);
    Shell("xdotool mousemove " + At({35, 10, 0}) + " click 1");
    PumpFor(2000, [&] { return spline->knots[1].selected; });
    EXPECT_TRUE(spline->knots[1].selected);
    EXPECT_FALSE(spline->knots[0].selected);
    Shell(ScreenshotCommand("overlays-1-knot-selected"));

    // Cut Faces across the box's front. The first drag is photographed with
    // the button still down (the screenshot's server grab may end the drag
    // loop, so it need not cut); the second one cuts.
    // The cut takes the faces of both sides (the facing toggles start off in
    // a fresh program, and then nothing is cut).
    const FacingOptions savedFacing = Facing;
    Facing.selectFrontFacing = Facing.selectBackFacing = Facing.ignoreFacing = 1;
    editor->SelectTool(ToolCutFaces, 0);
    PumpFor(300);
    const int pointsBefore = box->mesh->pointCount;
    const auto [x0, y0] = OnScreen({-20, 4, 0});
    const auto [x1, y1] = OnScreen({20, -3, 0});
    auto drag = [&](const std::string& whileDown) {
        std::string script = "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) +
                             " sleep 0.2 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 5; step++)
            script += " mousemove " + std::to_string(x0 + (x1 - x0) * step / 5) + " " +
                      std::to_string(y0 + (y1 - y0) * step / 5) + " sleep 0.2";
        script += " sleep 0.3; " + whileDown + "; xdotool mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(10000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(500);
    };
    drag(ScreenshotCommand("overlays-2-cut-dragged"));
    EXPECT_EQ(object->customDrawControl, nullptr) << "the control is gone with the drag";
    if (box->mesh->pointCount == pointsBefore) drag("true");
    EXPECT_GT(box->mesh->pointCount, pointsBefore) << "the cut added points";
    EXPECT_EQ(object->customDrawControl, nullptr);
    Facing = savedFacing;
    Shell(ScreenshotCommand("overlays-3-cut-done"));
}
