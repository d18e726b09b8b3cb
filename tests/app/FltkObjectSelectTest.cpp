// The object editor under the pointer in the running program: a move over a
// component highlights it, a click selects it, and a left drag from empty
// space draws a band that selects what lies inside. The pointer is xdotool's,
// on a real X display; screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/ProjectFiles.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <fstream>
#include <string>

namespace {

// Three cubes 30 units wide along x, 30 units apart, seen from the front.
constexpr const char* kThreeCubes = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "three"
  cube { name { "left" } base { origin { (-60 0 0) } orientation { (0 0 0 1) } } scale { 30 30 30 } }
  cube { name { "middle" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 30 30 30 } }
  cube { name { "right" } base { origin { (60 0 0) } orientation { (0 0 0 1) } } scale { 30 30 30 } }
}
)";

class FltkObjectSelect : public FltkShellTest {
protected:
    ComRec* Component(const char* name)
    {
        return static_cast<ComRec*>(object->container.components.Find(name));
    }
    std::string StatusLeft()
    {
        StatusWindow* status = theFrame->GetStatusWindow();
        return status ? status->leftText : "";
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }

    Object* object = nullptr;
};

} // namespace

TEST_F(FltkObjectSelect, HoverClickAndBandSelectComponents)
{
    ASSERT_TRUE(StartProgram());
    const std::string path = MakeTempFolder() + "/three.vqm";
    std::ofstream(path) << kThreeCubes;
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    GraphicsWindow* graphics = theGraphicsWindow;
    auto* editor = dynamic_cast<Edit3D*>(graphics->currentEditor);
    ASSERT_NE(editor, nullptr);
    object = editor->state.object;
    ASSERT_NE(object, nullptr);
    ASSERT_NE(graphics->currentPane, nullptr);
    ASSERT_EQ(editor->tool, ToolSelect);
    ComRec* left = Component("left");
    ComRec* middle = Component("middle");
    ComRec* right = Component("right");
    ASSERT_TRUE(left && middle && right);
    Screenshot("select-0-start");

    // A move over the middle cube highlights it and names it.
    // The pointer comes in from outside the window straight onto the cube:
    // its first position in the window is a move too.
    Shell("xdotool mousemove 1200 1000");
    PumpFor(300);
    Shell("xdotool mousemove " + At({2, 3, 0}));
    PumpFor(2000, [&] { return editor->hover->highlighted; });
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.component, middle);
    EXPECT_EQ(StatusLeft(), "cube: middle");
    EXPECT_FALSE(middle->IsSelected());
    Screenshot("select-1-hover");

    // A click selects it alone.
    Shell("xdotool click 1");
    PumpFor(2000, [&] { return middle->IsSelected(); });
    EXPECT_TRUE(middle->IsSelected());
    EXPECT_FALSE(left->IsSelected());
    Screenshot("select-2-click");

    // A left drag from empty space above and left of the left cube to below
    // and right of the middle one selects the two, and only them.
    {
        ScriptedUser user(0, "xdotool mousemove " + At({-90, 40, 0}) + " mousedown 1 sleep 0.2 mousemove " +
                                 At({-40, 0, 0}) + " sleep 0.2 mousemove " + At({10, -20, 0}) +
                                 " sleep 0.2 mousemove " + At({25, -25, 0}) + " sleep 0.3 mouseup 1");
        PumpFor(5000, [&] { return user.Ran(); });
        user.Finish();
    }
    PumpFor(2000, [&] { return left->IsSelected(); });
    EXPECT_TRUE(left->IsSelected());
    EXPECT_TRUE(middle->IsSelected());
    EXPECT_FALSE(right->IsSelected());
    EXPECT_FALSE(graphics->currentPane->rubberBandVisible);
    EXPECT_EQ(StatusLeft(), "") << "two components: no single name";
    Screenshot("select-3-band");

    // A click on empty space clears the selection.
    Shell("xdotool mousemove " + At({30, 50, 0}) + " click 1");
    PumpFor(2000, [&] { return !left->IsSelected(); });
    EXPECT_FALSE(left->IsSelected());
    EXPECT_FALSE(middle->IsSelected());
}
