// The object editor on a front pane with a test object, and mouse scripts
// queued on the graphics window for a tool's drag loop.
#pragma once

#include "app/ShellFixture.h"

#include "app/MouseDrag.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"
#include "platform/Input.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

// The object editor on a front pane of 800 x 600 pixels, 10
// pixels a unit, the origin in the middle.
class EditorPaneTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // TearDown ties the same globals in this same order to put them back, so a switch added
        // here must also go into that list and into the tuple's type.
        saved = {GridSnap, GridSpacing, FastSelect, CadAnnotations, CoordinateSystem, CheckStructures};
        GridSnap = false;
        GridSpacing = 1.0f;
        FastSelect = false;
        CadAnnotations = false;
        CoordinateSystem = COORDINATES_WORLD;
        CheckStructures = true;
        // Has to come before theFrame and theGraphicsWindow are read below.
        Build(1000, 800);
        frame = theFrame;
        frame->SetEditMode(EDIT_OBJECT, true);
        graphics = theGraphicsWindow;
        editor = static_cast<Edit3D*>(graphics->currentEditor);
        ASSERT_NE(editor, nullptr);
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        SetDrawerRole(ROLE_SCREEN);
        object.undoEnabled = false;
        editor->object = &object;
        editor->state.object = &object;
        // Post flips y with this height, so it has to match the 600 of the rectangle set next.
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->SetViewType(VIEW_FRONT);
        // 80 units across 800 pixels give the 10 pixels a unit that Pixel counts on.
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
    }
    void TearDown() override
    {
        // The object is a member of the fixture, so the editor lets go of it before the base class
        // tears down.
        editor->object = nullptr;
        editor->state.object = nullptr;
        std::tie(GridSnap, GridSpacing, FastSelect, CadAnnotations, CoordinateSystem, CheckStructures) = saved;
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
    }
    // Takes over the solid and returns the selected component for the test to work on. A solid
    // without materials gets the fixture's plain one.
    MeshCom* AddMesh(std::unique_ptr<SimpleSolid> mesh, bool subdivision = false)
    {
        MeshCom* com = subdivision ? new SubDivisionCom() : new MeshCom();
        com->SetName("mesh");
        com->mesh = std::move(mesh);
        if (com->mesh->materialCount == 0) com->mesh->SetMaterialCount(1, &material);
        com->mesh->ComputeNormals(false);
        com->mesh->ComputeBounds();
        object.AddComponent(com);
        com->Select();
        return com;
    }
    // Screen place of a point in the front view, with y counted upwards and z ignored: (2, -3, 0)
    // gives (420, 270).
    std::pair<int, int> Pixel(const Point3& p) const
    {
        return {static_cast<int>(std::lround(400 + p.x * 10.0f)), static_cast<int>(std::lround(300 + p.y * 10.0f))};
    }
    // Takes y counted from the bottom, as Pixel gives it, and turns it into the message's count
    // from the top: 270 becomes 600 - 1 - 270 = 329.
    void Post(uint32_t message, int x, int y)
    {
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves in four steps by (dx, dy) from the press, released at the end.
    void Script(int x, int y, int dx, int dy, bool releaseOutside = false)
    {
        // Multiplying before dividing makes the last step land exactly on the end: a dx of 10
        // gives 2, 5, 7 and 10.
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : x + dx, y + (releaseOutside ? 0 : dy));
    }
    // Gives "(open)" when there is no undo list or its current entry is not a checkpoint, and
    // "(none)" for a checkpoint without a name.
    std::string NewestStep() const
    {
        UndoObj* current = object.undoList ? object.undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    std::string StatusRight() const { return frame->GetStatusWindow()->rightText; }

    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    Edit3D* editor = nullptr;
    ViewPane* pane = nullptr;
    Pick3DGDI picker;
    RecordingDrawer screen;
    // Declared before the object, so it is destroyed after it; meshes from AddMesh may point to
    // it.
    Material material{"plain"};
    Object object{"parts"};
    std::tuple<bool, float, bool, bool, int32_t, bool> saved;
};
