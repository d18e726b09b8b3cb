// Building a skeleton in the running program on a real X display: in an
// empty project's figure, Add Bones drags out a chain of three bones, then
// Rotate Joints drags the middle bone's tip aside while the last bone's tip
// stays, and Edit > Undo takes the drag back. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "edit/figure/EditFigure.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"

#include <cmath>
#include <string>

namespace {

class FltkFigureJointTools : public FltkShellTest {
protected:
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    void Command(int32_t id)
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, id, 0);
        PumpFor(300);
    }
    // A left drag from the world point by (dx, dy) screen pixels (y down) in
    // four steps, with a screenshot while the button is held; the button is
    // let go whatever happens.
    void Drag(const Point3& from, int dx, int dy, const char* during)
    {
        const auto [sx, sy] = OnScreen(from);
        auto at = [&](int ox, int oy) { return std::to_string(sx + ox) + " " + std::to_string(sy + oy); };
        std::string script = "xdotool mousemove " + at(30, 30) + " sleep 0.1 mousemove " + at(0, 0) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++) script += " mousemove " + at(dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += "; " + ScreenshotCommand(during) + "; xdotool mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // A click, sent again (at most twice more) while it changed nothing.
    void Click(const Point3& at, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3 && !done(); attempt++) {
            Shell("xdotool mousemove " + At(at + Point3{3, 3, 0}) + " sleep 0.1 mousemove " + At(at) + " click 1");
            PumpFor(2000, done);
        }
    }
    // A drag, sent again (at most twice more) while nothing at all arrived.
    void DragUntil(const Point3& from, int dx, int dy, const char* during, const std::function<bool()>& arrived)
    {
        for (int attempt = 0; attempt < 3 && !arrived(); attempt++) Drag(from, dx, dy, during);
    }
    Point3 Tip(const Bone* b)
    {
        Point3 p;
        Bone::GetTipPosition(&p, b);
        return p;
    }
};

}  // namespace

TEST_F(FltkFigureJointTools, AddBonesBuildsAChainAndRotateJointsBendsIt)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    GridSnap = false;
    FastSelect = false;
    CoordinateSystem = COORDINATES_WORLD;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_FIGURE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditFigure*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Figure* figure = editor->figure;
    ASSERT_NE(figure, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->SetCenter({0, 15, 0});
    pane->SetEye({0, 15, 500});
    pane->SetViewSize(60.0f);
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    // Pixels a unit at the figure's depth.
    const float perUnit = 1.0f / pane->PixelWorldLength({0, 0, 0});
    ASSERT_GT(perUnit, 4.0f);

    // Select the root, then drag three bones out, each from the last one's
    // middle: a new bone is 1 long, so nine of its lengths up makes it 10.
    Command(CMD_TOOL_SELECT);
    Click({0, 0, 0}, [&] { return figure->root->selected; });
    ASSERT_TRUE(figure->root->selected);
    Command(CMD_TOOL_ADD_BONES);
    ASSERT_EQ(editor->tool, FIGURE_TOOL_ADD_BONES);
    const int up = static_cast<int>(std::lround(9.0f * perUnit));
    Bone* parent = figure->root;
    const char* names[] = {"bone01", "bone02", "bone03"};
    const char* shots[] = {"joint-0-adding", "joint-1-adding", "joint-2-adding"};
    for (int i = 0; i < 3; i++) {
        const Point3 press = i == 0 ? Point3{0, 0, 0} : Point3{0, 10.0f * i - 5.0f, 0};
        const int bones = figure->CountBones();
        DragUntil(press, 0, -up, shots[i], [&] { return figure->CountBones() != bones; });
        Bone* added = figure->FindBone(names[i]);
        ASSERT_NE(added, nullptr) << names[i];
        EXPECT_EQ(added->parent, parent) << names[i];
        EXPECT_NEAR(added->length, 10.0f, 0.5f) << names[i];
        parent = added;
    }
    Bone* middle = figure->FindBone("bone02");
    Bone* last = figure->FindBone("bone03");
    Screenshot("joint-3-chain");

    // Rotate Joints on the middle bone: its tip goes to the cursor, the last
    // bone's tip stays.
    Command(CMD_TOOL_SELECT);
    Click(Tip(middle) - Point3{0, 5, 0}, [&] { return middle->selected && !last->selected; });
    ASSERT_TRUE(middle->selected);
    Command(CMD_TOOL_ROTATE_JOINTS);
    ASSERT_EQ(editor->tool, FIGURE_TOOL_ROTATE_JOINTS);
    const Point3 lastTip = Tip(last), middleTip = Tip(middle);
    const int aside = static_cast<int>(std::lround(8.0f * perUnit));
    DragUntil(middleTip - Point3{0, 3, 0}, aside, 0, "joint-4-dragging",
              [&] { return Tip(middle).NotEqual(middleTip); });
    EXPECT_GT(Tip(middle).x, middleTip.x + 6.0f);
    EXPECT_LT((Tip(last) - lastTip).Length(), 0.01f);
    Screenshot("joint-5-bent");

    Command(CMD_EDIT_UNDO);
    EXPECT_LT((Tip(middle) - middleTip).Length(), 1e-3f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("joint-6-undone");
}
