#include "app/Settings.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "edit/base/GraphicsWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/NameDialogs.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/base/EditKx.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ViewParams.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "model/UserViewpoint.h"
#include "platform/Constants.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The object editor over a frame and a graphics window of 401 x 301 pixels,
// with a project whose object is the edited document.
class EditorViews : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* main = plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true);
        frame = std::make_unique<FrameWindow>(main);
        theFrame = frame.get();
        plat::Window* views = plat::CreateWindow("Kestrix-OpenGL", "", main, plat::Rect{0, 0, 401, 301}, true);
        graphics = std::make_unique<GraphicsWindow>(views, nullptr);
        object = new Object("object01");
        ASSERT_TRUE(project.AddObject(object));
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        editor = graphics->currentEditor;
        ASSERT_NE(editor, nullptr);
        graphics->SetRect(0, 0, 401, 301);
    }
    void TearDown() override
    {
        graphics->SetProject(nullptr);
        graphics.reset();
        theFrame = nullptr;
        frame.reset();
        theKeyState = KeyStateFlags{};
        HeadlessTest::TearDown();
    }

    // Four panes (Front, Right, Top, Perspective) with the Top pane current.
    void FourPanesTopCurrent()
    {
        ASSERT_TRUE(editor->HandleViewCommand(CMD_VIEW_ALL, 0, nullptr));
        editor->currentPane = 2;
        graphics->SetRect(0, 0, 401, 301);
        ASSERT_EQ(graphics->paneCount, 4);
        ASSERT_EQ(graphics->currentPane, graphics->panes[2].get());
        ASSERT_EQ(graphics->panes[2]->view.viewType, VIEW_TOP);
    }

    bool Command(int32_t id) { return editor->HandleViewCommand(id, 0, graphics->currentPane); }

    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<GraphicsWindow> graphics;
    Project project;
    Object* object = nullptr;
    EditKx* editor = nullptr;
};

} // namespace

TEST_F(EditorViews, KeypadChangesThePaneAndTheMenuSwitchesToOnePane)
{
    FourPanesTopCurrent();
    ASSERT_TRUE(Command(CMD_POPUP_FRONT));  // keypad 5
    EXPECT_EQ(graphics->paneCount, 4);
    EXPECT_EQ(editor->viewLayout, LAYOUT_FOUR);
    EXPECT_EQ(editor->paneViewType[2], VIEW_FRONT);
    EXPECT_EQ(graphics->panes[2]->view.viewType, VIEW_FRONT);
    EXPECT_EQ(editor->previousViewLayout, LAYOUT_FOUR);

    // "&Front" from the first state: one pane, the one already showing Front current.
    editor->paneViewType[2] = VIEW_TOP;
    FourPanesTopCurrent();
    ASSERT_TRUE(Command(CMD_VIEW_FRONT));
    EXPECT_EQ(graphics->paneCount, 1);
    EXPECT_EQ(editor->viewLayout, VIEW_FRONT);
    EXPECT_EQ(editor->currentPane, 0);
    EXPECT_EQ(graphics->panes[0]->view.viewType, VIEW_FRONT);

    // Keypad 0 goes back to the four panes; "&Perspective" then keypad 0 again.
    ASSERT_TRUE(Command(CMD_VIEW_PREVIOUS_LAYOUT));
    EXPECT_EQ(graphics->paneCount, 4);
    ASSERT_TRUE(Command(CMD_VIEW_PERSPECTIVE));
    EXPECT_EQ(graphics->paneCount, 1);
    EXPECT_EQ(graphics->panes[0]->view.viewType, VIEW_PERSPECTIVE);
    EXPECT_EQ(editor->currentPane, 3);
    ASSERT_TRUE(Command(CMD_VIEW_ALL));
    ASSERT_TRUE(Command(CMD_VIEW_PREVIOUS_LAYOUT));
    EXPECT_EQ(editor->viewLayout, VIEW_PERSPECTIVE);
    EXPECT_EQ(graphics->paneCount, 1);
}

TEST_F(EditorViews, LayoutCommandsAndTheSceneOnlyOnes)
{
    struct Case {
        int32_t command, layout, panes;
    } cases[] = {{CMD_VIEW_TWO, LAYOUT_TWO, 2},
                 {CMD_VIEW_THREE, LAYOUT_THREE, 3},
                 {CMD_VIEW_ONE_PLUS_THREE, LAYOUT_ONE_AND_THREE, 4},
                 {CMD_VIEW_FOUR, LAYOUT_FOUR, 4}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Command(c.command));
        EXPECT_EQ(editor->viewLayout, c.layout) << c.command;
        EXPECT_EQ(graphics->paneCount, c.panes) << c.command;
    }
    // Stereo and Camera belong to the scene editor: here they change nothing.
    EXPECT_TRUE(Command(CMD_VIEW_STEREO));
    EXPECT_TRUE(Command(CMD_POPUP_CAMERA));
    EXPECT_EQ(editor->viewLayout, LAYOUT_FOUR);
    EXPECT_EQ(editor->paneViewType[editor->currentPane], editor->GetPaneViewType(editor->currentPane));
    EXPECT_NE(editor->paneViewType[editor->currentPane], VIEW_CAMERA);
    EXPECT_FALSE(Command(700));

    // "Default &Visuals": the default visual settings and every pane smooth.
    // They reach program-wide records the later tests read: those are put back.
    const AppSettings savedSettings = theSettings;
    const GUISettings savedOptions = theGuiOptions;
    const ViewOptionSets savedViewOptions = theViewOptions;
    const DrawerGlobals savedDrawers = theDrawers;
    const bool savedBackSides = DrawBackSides, savedOutline = OutlineSubdivisionMeshes;
    theSettings.guiSettings = 0;
    for (int32_t i = 0; i < 4; i++) graphics->panes[i]->shading = 0;
    ASSERT_TRUE(Command(CMD_VIEW_DEFAULT_VISUALS));
    EXPECT_EQ(theSettings.guiSettings, static_cast<uint32_t>(GUI_SETTINGS_DEFAULT));
    for (int32_t i = 0; i < 4; i++) EXPECT_EQ(graphics->panes[i]->shading, 2) << i;
    theSettings = savedSettings;
    theGuiOptions = savedOptions;
    theViewOptions = savedViewOptions;
    theDrawers = savedDrawers;
    DrawBackSides = savedBackSides, OutlineSubdivisionMeshes = savedOutline;
}

TEST_F(EditorViews, UserViewNamesThatStoreNothing)
{
    EXPECT_FALSE(editor->AddUserViewNamed("Top"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("View \"Top\" is a reserved name."), std::string::npos) << Boxes()[0].text;
    EXPECT_FALSE(editor->AddUserViewNamed("  v "));
    EXPECT_EQ(project.CountUserViewpoints(), 0);
    EXPECT_TRUE(editor->AddUserViewNamed("Special"));
    EXPECT_EQ(editor->ProposeUserViewName(), "view01");
    EXPECT_TRUE(editor->AddUserViewNamed(" view01 "));
    EXPECT_EQ(editor->ProposeUserViewName(), "view02");
    // A refused replacement stores nothing.
    Answer(plat::IDNO);
    graphics->currentPane->SetEye({1, 2, 3});
    EXPECT_FALSE(editor->AddUserViewNamed("view01"));
    EXPECT_EQ(project.CountUserViewpoints(), 2);
}

TEST_F(EditorViews, AnUndoneUserViewLeavesThePaneAValidView)
{
    ASSERT_TRUE(editor->AddUserViewNamed("closeup"));
    const int32_t index = editor->currentPane;
    EXPECT_EQ(editor->paneViewType[index], VIEW_USER1 + index);
    EXPECT_STREQ(editor->GetUserViewName(index), "closeup");
    ASSERT_TRUE(object->undoList->Undo(&project));
    EXPECT_EQ(project.CountUserViewpoints(), 0);
    editor->UpdateUserView(graphics->currentPane);
    graphics->SetRect(0, 0, 401, 301);
    EXPECT_EQ(editor->GetUserViewName(index), nullptr);
    const int32_t type = graphics->currentPane->view.viewType;
    EXPECT_GE(type, VIEW_FRONT);
    EXPECT_LE(type, VIEW_CAMERA);
    EXPECT_STREQ(graphics->currentPane->GetName(), ViewTypeName(type));
    ASSERT_TRUE(object->undoList->Redo(&project));
    EXPECT_EQ(project.CountUserViewpoints(), 1);
}

// A pane still bound to a user view that has gone (an undone addition that
// nothing rebound yet) keeps its stored view and does not reach for the view.
TEST_F(EditorViews, UpdateUserViewSkipsANameThatIsGone)
{
    ASSERT_TRUE(editor->AddUserViewNamed("closeup"));
    const int32_t index = editor->currentPane;
    ASSERT_TRUE(project.DeleteUserViewpoint("closeup"));
    ASSERT_TRUE(editor->userView[index].bound);
    ViewParams* stored = nullptr;
    ASSERT_TRUE(project.GetViewpoint(&stored, EDIT_OBJECT, VIEW_USER1 + index));
    const Point3 eye = stored->eyepoint;
    editor->UpdateUserView(editor->GetViewPane(index));
    EXPECT_EQ(stored->eyepoint.x, eye.x);
    EXPECT_EQ(stored->eyepoint.z, eye.z);
}

TEST_F(EditorViews, UndoingAReplacementRestoresTheOldView)
{
    ViewPane* pane = graphics->currentPane;
    pane->SetEye({10, 20, 30});
    pane->UpdateMatrices();
    ASSERT_TRUE(editor->AddUserViewNamed("closeup"));
    pane->SetEye({-5, 6, 70});
    pane->UpdateMatrices();
    Answer(plat::IDYES);
    ASSERT_TRUE(editor->AddUserViewNamed("closeup"));
    auto* view = static_cast<UserViewpoint*>(project.userViewpoints.Find("closeup"));
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->view.eyepoint.z, 70.0f);
    ASSERT_TRUE(object->undoList->Undo(&project));
    view = static_cast<UserViewpoint*>(project.userViewpoints.Find("closeup"));
    ASSERT_NE(view, nullptr) << "undoing the replacement lost the view";
    EXPECT_FLOAT_EQ(view->view.eyepoint.x, 10.0f);
    EXPECT_FLOAT_EQ(view->view.eyepoint.z, 30.0f);
    ASSERT_TRUE(object->undoList->Redo(&project));
    EXPECT_FLOAT_EQ(static_cast<UserViewpoint*>(project.userViewpoints.Find("closeup"))->view.eyepoint.z, 70.0f);
}

TEST_F(EditorViews, DeletingABoundUserViewTurnsThePaneFront)
{
    ASSERT_TRUE(Command(CMD_VIEW_ALL));
    editor->currentPane = 1;
    graphics->SetRect(0, 0, 401, 301);
    ASSERT_TRUE(editor->AddUserViewNamed("side"));
    EXPECT_EQ(editor->paneViewType[1], VIEW_USER1 + 1);
    ASSERT_TRUE(editor->DeleteUserViewNamed("side"));
    EXPECT_EQ(editor->paneViewType[1], VIEW_FRONT);
    EXPECT_FALSE(editor->userView[1].bound);
    EXPECT_FALSE(editor->DeleteUserViewNamed("side"));
    ASSERT_TRUE(object->undoList->Undo(&project));
    EXPECT_EQ(project.CountUserViewpoints(), 1);
}

// The wheel: 2^(-steps/16) in perspective panes, 2^(-steps/8) in orthographic ones.
TEST_F(EditorViews, WheelZoomAmounts)
{
    ViewPane* pane = graphics->panes[0].get();
    struct Case {
        const char* name;
        int32_t type, steps;
        bool ctrl, shift;
        double distanceFactor, fovFactor, sizeFactor;
    } cases[] = {
        {"dolly toward the point", VIEW_PERSPECTIVE, 1, false, true, std::pow(2.0, -1.0 / 16), 1, 1},
        {"dolly away", VIEW_PERSPECTIVE, -4, false, true, std::pow(2.0, 4.0 / 16), 1, 1},
        {"field of view", VIEW_PERSPECTIVE, 1, true, true, 1, std::pow(2.0, -1.0 / 16), 1},
        {"orthographic scale", VIEW_FRONT, 8, false, true, 1, 1, 0.5},
        {"orthographic zoom at the middle", VIEW_FRONT, -8, false, false, 1, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->SetPaneViewType(0, c.type);
        pane->SetFOV(40.0f);
        pane->SetViewSize(200.0f);
        pane->UpdateMatrices();
        const double distance = (pane->view.eyepoint - pane->view.center).Length();
        const double fov = pane->view.fov, size = pane->view.size;
        theKeyState.ctrl = c.ctrl;
        theKeyState.shift = c.shift;
        editor->WheelZoom(pane, c.steps, (pane->left + pane->right) / 2, (pane->bottom + pane->top) / 2);
        EXPECT_NEAR((pane->view.eyepoint - pane->view.center).Length(), distance * c.distanceFactor, 1e-3 * distance);
        EXPECT_NEAR(pane->view.fov, fov * c.fovFactor, 0.01);
        EXPECT_NEAR(pane->view.size, size * c.sizeFactor, 1e-3 * size);
        EXPECT_TRUE(editor->redrawViews);
    }
}

// A rotate drag turns the eye about the point of interest by a degree a pixel:
// x about the world Y axis, y about the world X axis.
TEST_F(EditorViews, RotateDragAmounts)
{
    ViewParams view;
    view.center = {0, 0, 0};
    view.eyepoint = {0, 0, 100};
    view.up = {0, 1, 0};
    struct Case {
        int32_t dx, dy;
        Point3 eye;
    } cases[] = {
        {0, 0, {0, 0, 100}},
        {90, 0, {-100, 0, 0}},
        {-90, 0, {100, 0, 0}},
        {180, 0, {0, 0, -100}},
        {0, 90, {0, -100, 0}},
        {90, 90, {-100, 0, 0}},   // the turn about X comes second: the eye already lies on it
    };
    for (const Case& c : cases) {
        const Point3 eye = RotatedViewEye(view, c.dx, c.dy);
        EXPECT_NEAR(eye.x, c.eye.x, 1e-3) << c.dx << "," << c.dy;
        EXPECT_NEAR(eye.y, c.eye.y, 1e-3) << c.dx << "," << c.dy;
        EXPECT_NEAR(eye.z, c.eye.z, 1e-3) << c.dx << "," << c.dy;
    }
}

// Turning a fixed view makes it the pane's user view type, seeded from the
// fixed view; without a turn the fixed type comes back.
TEST_F(EditorViews, RotatingAFixedViewTurnsItIntoTheUserView)
{
    ASSERT_TRUE(Command(CMD_VIEW_ALL));
    editor->currentPane = 0;
    graphics->SetRect(0, 0, 401, 301);
    ViewPane* pane = graphics->panes[0].get();
    const Point3 frontEye = pane->view.eyepoint;
    editor->DragRotateView(pane, 10, 10, 1, false);  // a release without a turn
    EXPECT_EQ(editor->paneViewType[0], VIEW_FRONT);
    EXPECT_EQ(pane->view.viewType, VIEW_FRONT);
    int32_t previous = -1;
    ASSERT_TRUE(editor->ConvertPaneForRotation(pane, &previous));
    EXPECT_EQ(previous, VIEW_FRONT);
    EXPECT_EQ(editor->paneViewType[0], VIEW_USER1);
    EXPECT_EQ(pane->view.viewType, VIEW_USER1);
    EXPECT_FLOAT_EQ(pane->view.eyepoint.z, frontEye.z);

    // A Perspective pane that no other pane shows turns as it is.
    editor->currentPane = 3;
    EXPECT_FALSE(editor->ConvertPaneForRotation(graphics->panes[3].get(), &previous));
}

namespace {

// Draws one component as a horizontal line from x = -1 to x = 1 through the
// pane, recording it as a pick of the component.
class LineEditor : public Edit3D {
public:
    EditableScreen* GetScreen() override { return document; }
    void DrawWireView(Draw3D* drawer, ViewPane*) override { Draw(drawer); }
    void DrawShadedView(Draw3D* drawer, ViewPane*) override { Draw(drawer); }
    void Draw(Draw3D* drawer)
    {
        PickHit& record = drawer->CurrentPick();
        record.Clear();
        record.object = component;
        drawer->SetPickRecording(true);
        drawer->MoveTo(-1.0f, 0.0f, 0.0f);
        drawer->LineTo(1.0f, 0.0f, 0.0f);
        drawer->SetPickRecording(false);
    }
    ComRec* component = nullptr;
    EditableScreen* document = nullptr;
};

} // namespace

// Over the picking drawer: the pointer three pixels off the line still finds
// it on the wider pass; hovering lights it, a click selects it and puts the
// light out.
TEST_F(EditorViews, HoverAndClickOverThePickingDrawer)
{
    DrawerGlobals saved = theDrawers;
    Pick3DGDI picker;
    theDrawers.pickingDrawer = &picker;
    LineEditor line;
    line.SetOwner(&project);
    auto* component = new MeshCom;
    object->AddComponent(component);
    line.component = component;
    line.document = object;
    ViewPane pane;
    // 10 pixels a unit, the world origin at pixel (100, 100).
    pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = 10.0f;
    pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = 100.0f;

    void* item = nullptr;
    int32_t id = -1, part = -1, subPart = -1;
    EXPECT_TRUE(line.PickItemAt(&pane, 100, 103, 2, &item, &id, &part, &subPart));
    EXPECT_EQ(item, component);
    EXPECT_EQ(theDrawers.role, saved.role);
    EXPECT_EQ(theDrawers.pickMode, 0);
    EXPECT_FALSE(line.PickItemAt(&pane, 100, 106, 2, &item, &id, &part, &subPart));
    EXPECT_EQ(item, nullptr);

    ASSERT_TRUE(line.PickItemAt(&pane, 95, 100, 2, &item, &id, &part, &subPart));
    PickIdentity picked;
    picked.SetComponent(static_cast<ComRec*>(item));
    EXPECT_TRUE(line.SetHover(picked));
    EXPECT_EQ(component->highlight, 1);
    EXPECT_FALSE(line.SetHover(picked));  // already lit
    EXPECT_TRUE(line.SelectPickedItem(1, picked));
    EXPECT_TRUE(component->selected);
    EXPECT_EQ(component->highlight, 0);
    // Pick alone on a selected item leaves it; with nothing picked everything goes.
    EXPECT_FALSE(line.SelectPickedItem(4, picked));
    EXPECT_TRUE(component->selected);
    PickIdentity nothing;
    line.SelectPickedItem(4, nothing);
    EXPECT_FALSE(component->selected);
    EXPECT_TRUE(line.SelectPickedItem(3, picked));
    EXPECT_TRUE(line.SelectPickedItem(2, picked));
    EXPECT_FALSE(component->selected);
    theDrawers = saved;
}

// Labels of the overlay: the axis letters of a Left pane (Z pointing left),
// the stereo name of a Left Eye pane, and no letters for a perspective pane.
TEST_F(EditorViews, OverlayLabels)
{
    struct Case {
        int32_t type;
        std::vector<std::string> texts;
    } cases[] = {
        {VIEW_LEFT, {"Z", "Y", "Left"}},
        {VIEW_TOP, {"X", "Z", "Top"}},
        {VIEW_LEFT_EYE, {"L-Stereo"}},
        {VIEW_PERSPECTIVE, {"Perspective"}},
    };
    ViewPane* pane = graphics->panes[0].get();
    const GUISettings savedOptions = theGuiOptions;
    theGuiOptions.ShowGrid = false;  // the grid's own labels are another test's
    for (const Case& c : cases) {
        pane->SetViewType(c.type);
        RecordingDrawer drawer;
        editor->DrawViewOverlay(&drawer, pane);
        std::vector<std::string> texts;
        for (const DrawCall& call : drawer.calls)
            // The shadow pass draws each text twice: keep the first of each.
            if (!call.text.empty() && call.depth == 0 && std::find(texts.begin(), texts.end(), call.text) == texts.end())
                texts.push_back(call.text);
        EXPECT_EQ(texts, c.texts) << c.type;
    }
    theGuiOptions = savedOptions;
    const AxisIndicatorSpec* left = AxisIndicatorFor(VIEW_LEFT);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->horizontalLeft);
    EXPECT_FALSE(left->verticalDown);
    EXPECT_TRUE(AxisIndicatorFor(VIEW_TOP)->verticalDown);
}

// The rest of the overlay: the grid's scale labels while the grid is shown,
// the output image's outline in camera views while Show Camera is on, and the
// GL version while the new GL renderer draws.
TEST_F(EditorViews, OverlayGridLabelsCameraOutlineAndGLVersion)
{
    const GUISettings savedOptions = theGuiOptions;
    const DrawerGlobals savedDrawers = theDrawers;
    ViewPane* pane = graphics->panes[0].get();
    auto texts = [&](RecordingDrawer& drawer) {
        std::vector<std::string> out;
        for (const DrawCall& call : drawer.Calls("DrawText")) out.push_back(call.text);
        return out;
    };
    auto isNumber = [](const std::string& t) { return !t.empty() && t.find_first_not_of("-0123456789.") == std::string::npos; };

    // Grid labels alone: numbers and nothing else, and none without the grid.
    theGuiOptions.showLabels = false;
    theGuiOptions.ShowGrid = true;
    pane->SetViewType(VIEW_FRONT);
    {
        RecordingDrawer drawer;
        editor->DrawViewOverlay(&drawer, pane);
        const std::vector<std::string> shown = texts(drawer);
        ASSERT_FALSE(shown.empty());
        for (const std::string& t : shown) EXPECT_TRUE(isNumber(t)) << t;
        EXPECT_EQ(drawer.Count("Begin2D"), 1);
        EXPECT_EQ(drawer.Count("End2D"), 1);
    }
    theGuiOptions.ShowGrid = false;
    theGuiOptions.showLabels = true;

    // Camera outlines: a user view stored from a camera, a camera pane, and
    // neither without Show Camera or without the camera flag.
    struct Case {
        int32_t type;
        bool cameraFlag, showCamera, outlined;
    } cases[] = {
        {VIEW_USER1, true, true, true},   {VIEW_USER1, false, true, false}, {VIEW_SPECIAL, true, true, true},
        {VIEW_CAMERA, false, true, true}, {VIEW_CAMERA, false, false, false}, {VIEW_FRONT, true, true, false},
    };
    const bool keptShowCamera = ShowCamera;
    for (const Case& c : cases) {
        pane->SetViewType(c.type);
        pane->view.camera = c.cameraFlag;
        pane->view.size = 1.0f;
        ShowCamera = c.showCamera;
        RecordingDrawer drawer;
        editor->DrawViewOverlay(&drawer, pane);
        const std::vector<DrawCall> frames = drawer.Calls("FrameRect2D");
        EXPECT_EQ(frames.size(), c.outlined ? 1u : 0u) << c.type << " " << c.cameraFlag << " " << c.showCamera;
        if (c.outlined && !frames.empty()) {
            // 400 x 300 across the 401-pixel pane at factor 1, two pixels in.
            EXPECT_EQ(frames[0].args[2] - frames[0].args[0], 396) << c.type;
            EXPECT_EQ(frames[0].args[3] - frames[0].args[1], 296) << c.type;
        }
    }
    ShowCamera = keptShowCamera;

    // The GL version, each number one digit, only while GL draws with the
    // new renderer.
    pane->SetViewType(VIEW_FRONT);
    OS()->info->openGLMajor = 4;
    OS()->info->openGLMinor = 5;
    for (const bool gl : {true, false}) {
        theDrawers.openGLDrawing = gl;
        RecordingDrawer drawer;
        editor->DrawViewOverlay(&drawer, pane);
        const std::vector<std::string> shown = texts(drawer);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "OpenGL 4.5") > 0, gl);
    }
    theDrawers = savedDrawers;
    theGuiOptions = savedOptions;
}

// The current pane index is the graphics window's current pane, whatever the
// editor last chose; 0 when the window has none.
TEST_F(EditorViews, CurrentPaneIndexFollowsTheGraphicsWindow)
{
    FourPanesTopCurrent();
    EXPECT_EQ(editor->GetCurrentPaneIndex(), 2);
    graphics->currentPane = graphics->panes[3].get();
    EXPECT_EQ(editor->GetCurrentPaneIndex(), 3);
    EXPECT_EQ(editor->currentPane, 2);
    // Keypad 5 (Front, keeping the layout) changes the window's current pane.
    editor->SetCurrentViewType(VIEW_FRONT, true);
    EXPECT_EQ(editor->GetPaneViewType(3), VIEW_FRONT);
    EXPECT_EQ(editor->GetPaneViewType(2), VIEW_TOP);
    graphics->currentPane = nullptr;
    EXPECT_EQ(editor->GetCurrentPaneIndex(), 0);
}

// The two commands ask through their dialogs: the name proposed, then the
// list in name order offered for deletion.
TEST_F(EditorViews, AddAndDeleteViewpointCommandsAskThroughTheirDialogs)
{
    std::vector<std::string> asked;
    DialogResponder previous = SetDialogResponder([&](const char* name, void* subject) {
        asked.push_back(name);
        if (std::string(name) == "NameDialog") {
            auto* request = static_cast<NameDialogRequest*>(subject);
            EXPECT_EQ(request->prompt, "Name of new view:");
            if (request->name == "view01") request->name = "zoom";
            return int(DIALOG_OK);
        }
        auto* request = static_cast<SelectStringRequest*>(subject);
        EXPECT_EQ(request->prompt, "Which user view do you want to delete?");
        EXPECT_EQ(request->strings, (std::vector<std::string>{"alpha", "zoom"}));
        request->chosen = 1;
        return int(DIALOG_OK);
    });
    ASSERT_TRUE(Command(CMD_VIEWPOINT_ADD));
    ASSERT_TRUE(editor->AddUserViewNamed("alpha"));
    ASSERT_NE(project.userViewpoints.Find("zoom"), nullptr);
    ASSERT_TRUE(Command(CMD_VIEWPOINT_DELETE));
    EXPECT_EQ(project.userViewpoints.Find("zoom"), nullptr);
    EXPECT_NE(project.userViewpoints.Find("alpha"), nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"NameDialog", "SelectStringDialog"}));
    // Cancelled, nothing happens.
    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    ASSERT_TRUE(Command(CMD_VIEWPOINT_ADD));
    ASSERT_TRUE(Command(CMD_VIEWPOINT_DELETE));
    EXPECT_EQ(project.CountUserViewpoints(), 1);
    SetDialogResponder(previous);
}

// Key 1 in four panes with pane 3 current: one pane of pane 3's type, in pane
// 3's saved shading.
TEST_F(EditorViews, KeyOneShowsTheCurrentPaneAlone)
{
    ASSERT_TRUE(Command(CMD_VIEW_ALL));
    editor->currentPane = 3;
    editor->savedShading[3] = 0;
    graphics->panes[0]->shading = 2;
    graphics->SetRect(0, 0, 401, 301);
    ASSERT_EQ(graphics->currentPane, graphics->panes[3].get());
    ASSERT_TRUE(Command(CMD_VIEW_ONE));
    EXPECT_EQ(graphics->paneCount, 1);
    EXPECT_EQ(editor->viewLayout, VIEW_PERSPECTIVE);
    EXPECT_EQ(graphics->panes[0]->view.viewType, VIEW_PERSPECTIVE);
    EXPECT_EQ(graphics->panes[0]->shading, 0);
    // Keypad point from one pane goes back to four.
    ASSERT_TRUE(Command(CMD_VIEW_ONE_OR_ALL));
    EXPECT_EQ(graphics->paneCount, 4);
}
