// The Select tool's Ctrl sweep, driven through the drag loop by queued mouse
// messages in a whole frame.
#include "app/ShellFixture.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// Sets up a whole shell with one object in an 800 x 600 front view, then checks which components a
// Ctrl drag leaves selected. Cubes are placed in world space, turned into pixels by PixelOf, and
// the pointer's path is queued with Post before the editor is called, because the drag loop takes
// its messages from that queue inside the call. The drawers and key state are global, so TearDown
// puts them back.
class SelectSweep : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Build(1000, 800);
        frame = theFrame;
        graphics = theGraphicsWindow;
        object = new Object("object01");
        ASSERT_TRUE(project.AddObject(object));
        graphics->SetProject(&project);
        frame->SetEditMode(EDIT_OBJECT, true);
        editor = dynamic_cast<Edit3D*>(graphics->currentEditor);
        ASSERT_NE(editor, nullptr);
        // Post flips y with this height, so it has to match the 600 given to SetRect or the queued
        // moves land on other rows.
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        // Kept before the swap, since the picker is a member of the fixture and the global must
        // not point to it after the test.
        saved = theDrawers;
        theDrawers.pickingDrawer = &picker;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(400.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->SetUp({0, 1, 0});
        pane->UpdateMatrices();
        pane->shading = 0;
        ASSERT_EQ(editor->state.object, object);
    }
    void TearDown() override
    {
        theDrawers = saved;
        // The project is a fixture member, so the window lets go of it before it is destroyed.
        if (graphics) graphics->SetProject(nullptr);
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
    }
    MeshCom* Cube(const Point3& at)
    {
        auto* cube = new MeshCom();
        cube->SetMeshPointer(MakeCube().release());
        cube->mesh->SetMaterialCount(1, &material);
        cube->base.origin = at;
        object->AddComponent(cube);
        return cube;
    }
    std::pair<int, int> PixelOf(const Point3& p)
    {
        float out[3];
        EXPECT_TRUE(pane->WorldToScreen(p, out));
        return {int(std::lround(out[0])), int(std::lround(out[1]))};
    }
    void Post(uint32_t message, int x, int y)
    {
        // Pane y counts up from the bottom and message y down from the top: with a height of 600,
        // y = 300 is sent as 299.
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }

    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    Edit3D* editor = nullptr;
    ViewPane* pane = nullptr;
    Project project;
    Object* object = nullptr;
    DrawerGlobals saved;
    Pick3DGDI picker;
    Material material;
};

} // namespace

TEST_F(SelectSweep, CtrlDragAddsEveryComponentThePointerPasses)
{
    MeshCom* p = Cube({-40, 0, 0});
    MeshCom* q = Cube({0, 0, 0});
    MeshCom* r = Cube({40, 0, 0});
    MeshCom* other = Cube({0, 80, 0});
    // Selected beforehand and 80 units above the row the pointer follows, so it shows whether the
    // press drops the earlier selection.
    other->Select();
    editor->SetMode(MODE_EDIT, 1);
    editor->SelectTool(ToolSelect, 1);
    const auto [px, py] = PixelOf(p->base.origin);
    const auto [qx, qy] = PixelOf(q->base.origin);
    const auto [rx, ry] = PixelOf(r->base.origin);
    // Confirms that the computed pixels hit the cubes, so a failed sweep is not just bad aim.
    ASSERT_EQ(object->PickComponent(pane, px, py, 0), p);
    ASSERT_EQ(object->PickComponent(pane, rx, ry, 0), r);
    Post(plat::WM_MOUSEMOVE, px + 6, py);
    Post(plat::WM_MOUSEMOVE, qx, qy);
    Post(plat::WM_MOUSEMOVE, rx, ry);
    Post(plat::WM_LBUTTONUP, rx, ry);
    theKeyState.ctrl = true;
    EXPECT_EQ(editor->ClickSelectComponents(pane, px, py, 1, true), 1);
    theKeyState.ctrl = false;
    // Drops any messages left over, so the last call below starts with an empty queue.
    plat::ResetQueue();
    // The press made P the whole selection; the sweep added Q and R.
    EXPECT_TRUE(p->selected);
    EXPECT_TRUE(q->selected);
    EXPECT_TRUE(r->selected);
    EXPECT_FALSE(other->selected);
    EXPECT_EQ(editor->ClickSelectComponents(pane, px, py, 1, false), 0);
}
