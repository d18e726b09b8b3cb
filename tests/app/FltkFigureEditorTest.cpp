// The figure editor in the running program on a real X display: Mode >
// Figure, a click selects a bone, the Rotate Bone tool turns it by a ring of
// its track ball, the Move tool moves the cylinder the bone owns, and Edit >
// Undo takes both back. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "edit/figure/EditFigure.h"
#include "foundation/CommandIds.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "draw/TrackBall.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A cube, and a figure of two bones whose first owns a cylinder, the lower
// bone bent by 0.7 radians about z.
constexpr const char* kTwoBones = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "box"
  cube { name { "cube" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 10 10 10 } }
}
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      cylinder { name { "cylinder" } length { 40 } diameter { 8 } topdiameter { 8 } }
      bone { "lower"
        length { 30 }
        orientation { (0 0 -0.34290 0.93937) }
      }
    }
  }
}
)";
class FltkFigureEditor : public FltkShellTest {
protected:
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
};

}  // namespace

TEST_F(FltkFigureEditor, SelectTurnByARingMoveTheCylinderAndUndo)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    CoordinateSystem = COORDINATES_WORLD;
    ASSERT_NE(OpenInObjectEditor(kTwoBones, "arm.vqm"), nullptr);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_FIGURE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditFigure*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Figure* figure = editor->figure;
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->name, "arm");  // the project's figure, read from the file
    EXPECT_EQ(theFrame->title.rfind("Figure: ", 0), 0u);
    Bone* upper = figure->FindBone("upper");
    Bone* lower = figure->FindBone("lower");
    ASSERT_TRUE(upper && lower);
    auto* cylinder = dynamic_cast<CylinderCom*>(upper->components);
    ASSERT_NE(cylinder, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(160.0f);
    pane->SetCenter({0, 30, 0});
    pane->SetEye({0, 30, 500});
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    Screenshot("figure-0-before");

    // A click on the lower bone selects it.
    Point3 lowerBase, lowerTip;
    Bone::GetBasePosition(&lowerBase, lower);
    Bone::GetTipPosition(&lowerTip, lower);
    const Point3 middle = (lowerBase + lowerTip) * 0.5f;
    Shell("xdotool mousemove " + By(middle, 30, 30) + " sleep 0.1 mousemove " + At(middle) + " click 1");
    PumpFor(2000, [&] { return lower->selected != 0; });
    ASSERT_TRUE(lower->selected);

    // Rotate Bone: find a pixel on one of the bone's rings, then drag along it.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_TOOL_ROTATE_BONE, 0);
    PumpFor(500);
    ASSERT_EQ(editor->tool, FIGURE_TOOL_ROTATE_BONE);
    Point3 base;
    Bone::GetBasePosition(&base, lower);
    float centre[3] = {};
    ASSERT_TRUE(pane->WorldToScreen(base, centre));
    int ringX = -1, ringY = -1;
    // The outer circle stands at the ball's size around the base: look there
    // first (each try is a whole pick, slow under the sanitizers), then wider.
    ASSERT_NE(lower->Ball(), nullptr);
    const float perPixel = pane->PixelWorldLength(base);
    const int ring = perPixel > 0.0f ? int(lower->trackBall->size / perPixel + 0.5f) : 0;
    std::vector<int> radii;
    for (int d = 0; d <= 4; d++) {
        if (ring - d >= 8) radii.push_back(ring - d);
        if (d && ring + d < 120) radii.push_back(ring + d);
    }
    for (int r = 8; r < 120; r += 4) radii.push_back(r);
    for (size_t i = 0; i < radii.size() && ringX < 0; i++) {
        const int r = radii[i];
        for (int a = 0; a < 36 && ringX < 0; a++) {
            const int x = int(centre[0] + r * std::cos(a * 0.174533)), y = int(centre[1] + r * std::sin(a * 0.174533));
            void* item = nullptr;
            int32_t id = 0, part = 0, extra = 0;
            if (editor->PickItemAt(pane, x, y, kPickBoneHover, &item, &id, &part, &extra) && item == lower &&
                (part == 4 || part == 5 || part == 6 || part == 10))
                ringX = x, ringY = y;
        }
    }
    ASSERT_GE(ringX, 0) << "no ring of the track ball under any pixel";
    const Quaternion start = lower->orientation;
    DragPixel(ringX, ringY, 30, 30, "figure-1-turning");
    const float turned = std::fabs(lower->orientation.Dot(start));
    EXPECT_LT(turned, 0.9999f) << "the bone turned";
    Screenshot("figure-2-turned");
    const Quaternion afterTurn = lower->orientation;

    // Move: select the cylinder with the Select tool, then drag it.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_TOOL_SELECT, 0);
    PumpFor(300);
    const Point3 grip{3, 20, 0};
    Shell("xdotool mousemove " + By(grip, 30, 30) + " sleep 0.1 mousemove " + At(grip) + " click 1");
    PumpFor(2000, [&] { return cylinder->selected != 0; });
    ASSERT_TRUE(cylinder->selected);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_TOOL_MOVE, 0);
    PumpFor(300);
    const Point3 origin = cylinder->base.origin;
    const auto [gx, gy] = OnScreen(grip);
    int cx = gx, cy = gy;
    plat::ScreenToClient(theGraphicsWindow->GetHwnd(), cx, cy);
    DragPixel(cx, theFrame->graphicsHeight - 1 - cy, 60, 0, "figure-3-moving");
    EXPECT_GT(cylinder->base.origin.x, origin.x + 5.0f);
    Screenshot("figure-4-moved");

    // Undo takes the move back, then the turn.
    Undo();
    EXPECT_NEAR(cylinder->base.origin.x, origin.x, 1e-4f);
    EXPECT_NEAR(lower->orientation.Dot(afterTurn), 1.0f, 1e-5f);
    Undo();
    EXPECT_NEAR(std::fabs(lower->orientation.Dot(start)), 1.0f, 1e-5f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("figure-5-undone");
}
