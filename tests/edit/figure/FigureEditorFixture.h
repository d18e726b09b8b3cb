// The figure editor in a frame built as start-up builds it, on one Front pane
// of 800 x 600 pixels (10 pixels a unit, the origin in the middle), editing a
// figure of two bones under the root: "upper" along +Y from the origin and
// "lower" from its tip, each 10 long. Mouse scripts are queued on the
// graphics window for a tool's drag loop.
#pragma once

#include "app/ShellFixture.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/StatusWindow.h"
#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Input.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

class FigureEditorTest : public ShellTest {
protected:
    struct SavedSettings {
        bool gridSnap = GridSnap;
        float gridSpacing = GridSpacing;
        bool fastSelect = FastSelect;
        int32_t coordinates = CoordinateSystem;
        bool x = AxisEnabledX, y = AxisEnabledY, z = AxisEnabledZ;
        FigureDisplayState display = FigureDisplay;
        bool savedBones = SavedShowBones, savedIK = SavedShowIKControls;
        bool defaultPose = JointResetUsesDefaultAngles;
    };

    void SetUp() override
    {
        ShellTest::SetUp();
        saved = SavedSettings{};
        GridSnap = false;
        GridSpacing = 1.0f;
        FastSelect = false;
        CoordinateSystem = COORDINATES_WORLD;
        AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
        FigureDisplay = FigureDisplayState{};
        SavedShowBones = true;
        SavedShowIKControls = false;
        JointResetUsesDefaultAngles = false;
        if (!theGlobalData) {
            CreateGlobalData();
            madeGlobalData = true;
        }
        Build(1000, 800);
        frame = theFrame;
        graphics = theGraphicsWindow;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        theDrawers.openGLDrawing = true;
        SetDrawerRole(ROLE_SCREEN);
        InstallAnimationDocuments();

        figure = new Figure("figure01");
        figure->undoList = std::make_unique<UndoList>();
        figure->undoEnabled = true;
        ASSERT_TRUE(project.AddFigure(figure));
        upper = AddBone(figure->root, "upper");
        lower = AddBone(upper, "lower");
        graphics->SetProject(&project);
        editor = graphics->figureEditor.get();
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
        frame->SetEditMode(EDIT_FIGURE, true);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->shading = 0;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
        ASSERT_EQ(editor->figure, figure);
    }
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        if (theFrame && theGraphicsWindow) graphics->SetProject(nullptr);
        GridSnap = saved.gridSnap;
        GridSpacing = saved.gridSpacing;
        FastSelect = saved.fastSelect;
        CoordinateSystem = saved.coordinates;
        AxisEnabledX = saved.x, AxisEnabledY = saved.y, AxisEnabledZ = saved.z;
        FigureDisplay = saved.display;
        SavedShowBones = saved.savedBones;
        SavedShowIKControls = saved.savedIK;
        JointResetUsesDefaultAngles = saved.defaultPose;
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
        if (madeGlobalData) FreeGlobalData();
    }

    Bone* AddBone(Bone* parent, const char* name, float length = 10.0f)
    {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(length);
        Bone::UpdateMatrices(figure->root, Float4x4{});
        return b;
    }
    // A named object "skin" of the bone instancing the object, unselected,
    // its instances built.
    NamedObjectCom* PlaceObject(Bone* bone, Object* object)
    {
        auto* named = new NamedObjectCom();
        named->SetName("skin");
        named->objectName = object->GetName();
        named->object = object;
        named->figure = figure;
        named->ownerBone = bone;
        bone->AddComponent(named);
        named->selected = 0;
        Bone::UpdateObjectReferences(figure->root);
        return named;
    }
    // A cylinder of the bone, selected.
    CylinderCom* AddCylinder(Bone* bone, const char* name)
    {
        auto* c = new CylinderCom();
        c->SetName(name);
        bone->AddComponent(c);
        c->selected = 1;
        return c;
    }
    static Quaternion TurnZ(float degrees)
    {
        Quaternion q;
        q.SetAxisAngle({0, 0, 1}, degrees * 3.14159265358979f / 180.0f);
        return q;
    }
    // The graphics-window pixel of a figure point.
    std::pair<int, int> Pixel(const Point3& p) const
    {
        float out[3] = {};
        pane->WorldToScreen(p, out);
        return {static_cast<int>(std::lround(out[0])), static_cast<int>(std::lround(out[1]))};
    }
    Point3 Tip(Bone* b) const
    {
        Point3 p;
        Bone::GetTipPosition(&p, b);
        return p;
    }
    Point3 Base(Bone* b) const
    {
        Point3 p;
        Bone::GetBasePosition(&p, b);
        return p;
    }
    void Post(uint32_t message, int x, int y)
    {
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves in four steps by (dx, dy) from the press, released at the end
    // (or outside the pane).
    void Script(int x, int y, int dx, int dy, bool releaseOutside = false)
    {
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : x + dx, y + (releaseOutside ? 0 : dy));
    }
    // Moves through the points, released at the last.
    void Path(std::initializer_list<std::pair<int, int>> points)
    {
        std::pair<int, int> last;
        for (const auto& p : points) {
            Post(plat::WM_MOUSEMOVE, p.first, p.second);
            last = p;
        }
        Post(plat::WM_LBUTTONUP, last.first, last.second);
    }
    std::string NewestStep() const
    {
        UndoObj* current = figure->undoList ? figure->undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    int StepCount() const
    {
        int n = 0;
        for (UndoObj* u = figure->undoList->head; u; u = u->next)
            if (u->IsCheckpoint() && !static_cast<UndoCheckpoint*>(u)->name.empty()) n++;
        return n;
    }
    // Sends a command to the editor as the frame would.
    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event{};
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return editor->HandleCommand(&event, pane);
    }

    SavedSettings saved;
    bool madeGlobalData = false;
    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    EditFigure* editor = nullptr;
    ViewPane* pane = nullptr;
    Pick3DGDI picker;
    RecordingDrawer screen;
    Project project;
    Figure* figure = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
};
