// The object editor's Add Sphere and Add Cube tools in the running program:
// xdotool drags on a real X display make the shapes, sized by the pointer's
// travel, and Edit > Undo takes the last one back. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "edit/object/Edit3D.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/SphereCom.h"

#include <cmath>
#include <string>

namespace {

class FltkShapeTools : public FltkShellTest {
protected:
    // A left drag from the world point by (dx, dy) screen pixels in four steps.
    void Drag(const Point3& from, int dx, int dy)
    {
        const auto [x, y] = OnScreen(from);
        auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
        std::string script = "xdotool mousemove " + at(x + 40, y + 40) + " sleep 0.1 mousemove " + at(x, y) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++) script += " mousemove " + at(x + dx * step / 4, y + dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(6000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // The world point at the pane's depth of the origin under the screen
    // point dx, dy pixels from the world point.
    Point3 WorldBeside(const Point3& p, int dx, int dy)
    {
        GraphicsWindow* g = theGraphicsWindow;
        float out[3] = {0, 0, 0};
        g->currentPane->WorldToScreen(p, out);
        Point3 w;
        g->currentPane->ScreenToWorld(w, out[0] + dx, out[1] - dy);
        return w;
    }
    template <class T>
    T* Newest(Object* object)
    {
        T* found = nullptr;
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (auto* t = dynamic_cast<T*>(c)) found = t;
        return found;
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
};

} // namespace

TEST_F(FltkShapeTools, AddSphereAndCubeByDragging)
{
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = ObjectEditorInFrontView();
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;

    // Add Sphere: 60 pixels to the right makes a sphere of twice that
    // distance across, centred on the press point; the tool goes back to Select.
    const Point3 left{-30, 0, 0};
    editor->SelectTool(ToolAddSphere, 0);
    Drag(left, 60, 0);
    auto* sphere = Newest<SphereCom>(object);
    ASSERT_NE(sphere, nullptr);
    const float pixel = (WorldBeside(left, 1, 0) - WorldBeside(left, 0, 0)).Length();
    EXPECT_LT((sphere->base.origin - left).Length(), 2 * pixel);
    EXPECT_NEAR(sphere->diameter, 2 * (WorldBeside(left, 60, 0) - left).Length(), 4 * pixel);
    EXPECT_EQ(editor->tool, ToolSelect);
    Screenshot("shapes-1-sphere");

    // Add Cube: 40 right and 40 up gives x and z twice the horizontal travel,
    // y twice the vertical.
    const Point3 right{30, 0, 0};
    editor->SelectTool(ToolAddCube, 0);
    Drag(right, 40, -40);
    auto* cube = Newest<CubeCom>(object);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->IsSelected());
    EXPECT_FALSE(sphere->IsSelected());
    EXPECT_NEAR(cube->size[0], 2 * (WorldBeside(right, 40, 0) - right).Length(), 4 * pixel);
    EXPECT_NEAR(cube->size[1], 2 * (WorldBeside(right, 0, -40) - right).Length(), 4 * pixel);
    EXPECT_FLOAT_EQ(cube->size[2], cube->size[0]);
    Screenshot("shapes-2-cube");

    // Edit > Undo takes the cube back, and only the cube.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
    PumpFor(800);
    EXPECT_EQ(Newest<CubeCom>(object), nullptr);
    EXPECT_EQ(Newest<SphereCom>(object), sphere);
    Screenshot("shapes-3-undone");
}
