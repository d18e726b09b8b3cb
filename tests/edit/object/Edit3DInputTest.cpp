// The object editor's input: the key maps, the arrow-key nudges, the hover
// item across Undo, picking of mesh components, the Select tool's sweep and
// the axis guide.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
#include "model/Bitmap.h"
#include "edit/script/ScriptEdit.h"
#include "app/ToolbarIcons.h"
#include "app/GuiColors.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "dialogs/MeshElementDialogs.h"
#include "anim/curves/Bezier.h"
#include "model/UndoList.h"
#include "edit/object/Edit3D.h"
#include "model/UndoComList.h"
#include "draw/EditKxDisplay.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The name of the newest undo step, "" when the newest record is not one.
std::string NewestStepName(const UndoList* undo)
{
    UndoObj* current = undo ? undo->current : nullptr;
    if (!current || !current->IsCheckpoint()) return "";
    return static_cast<UndoCheckpoint*>(current)->name;
}

// The object editor in a frame whose commands are recorded, on a graphics
// window of one Front pane, with a picking drawer.
class Edit3DInputTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FrameCommands().clear();
        plat::RegisterClass("Kestrix", RecordingFrameProc);
        frame = std::make_unique<FrameWindow>(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
        theFrame = frame.get();
        saved = theDrawers;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        SetDrawerRole(ROLE_SCREEN);
        CadAnnotations = GridSnap = false;
        GridSpacing = 1.0f;
        AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* window = plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, 401, 301}, true);
        graphics = std::make_unique<GraphicsWindow>(window, nullptr);
        object = new Object("object01");
        ASSERT_TRUE(project.AddObject(object));
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 401, 301);
        editor = graphics->objectEditor.get();
        ASSERT_EQ(editor->state.object, object);
        pane = graphics->panes[0].get();
        pane->shading = 0;
    }
    void TearDown() override
    {
        CadAnnotations = GridSnap = false;
        GridSpacing = 1.0f;
        graphics->SetProject(nullptr);
        graphics.reset();
        theDrawers = saved;
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    MeshCom* AddCube()
    {
        auto* cube = new MeshCom();
        cube->SetMeshPointer(MakeCube().release());
        // A material that asks the screen's drawer for a later pass, as a
        // two-sided one does.
        material.passMaskA = 6;
        if (cube->mesh->materialCount == 0) cube->mesh->SetMaterialCount(1, &material);
        object->AddComponent(cube);
        return cube;
    }
    // The pixel the world point shows at in the pane.
    std::pair<int, int> PixelOf(const Point3& p)
    {
        float out[3];
        EXPECT_TRUE(pane->WorldToScreen(p, out));
        return {int(std::lround(out[0])), int(std::lround(out[1]))};
    }

    std::unique_ptr<FrameWindow> frame;
    DrawerGlobals saved;
    RecordingDrawer screen;
    Pick3DGDI picker;
    Material material;
    std::unique_ptr<GraphicsWindow> graphics;
    Project project;
    Object* object = nullptr;
    Edit3D* editor = nullptr;
    ViewPane* pane = nullptr;
};

} // namespace

TEST_F(Edit3DInputTest, AMeshCubeIsPickedUnderThePointerWithTheDrawingCachesOn)
{
    // As the running program draws: meshes through their drawing caches.
    const MeshCacheDrawing savedCaches = theMeshCacheDrawing;
    const bool savedDrawCaches = Diagnostics.drawCaches;
    InstallMeshArrayDrawing();
    Diagnostics.drawCaches = true;
    MeshCom* cube = AddCube();
    const auto [x, y] = PixelOf({0, 0, 0});
    for (int shading : {0, 1, 2}) {
        pane->shading = shading;
        EXPECT_EQ(object->PickComponent(pane, x, y, 0), cube) << "shading " << shading;
        void* item = nullptr;
        EXPECT_TRUE(editor->PickItemAt(pane, x, y, kPickComponents, &item, nullptr, nullptr, nullptr))
            << "shading " << shading;
        EXPECT_EQ(item, cube) << "shading " << shading;
    }
    // Hovering names it in the status line.
    FastSelect = false;
    editor->SelectTool(ToolSelect, 1);
    editor->MouseMove(pane, x, y, 0);
    EXPECT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.component, cube);
    theMeshCacheDrawing = savedCaches;
    Diagnostics.drawCaches = savedDrawCaches;
}

TEST_F(Edit3DInputTest, EachModeHasItsOwnKeyMap)
{
    struct Case {
        int32_t mode, key, command;
    };
    const Case cases[] = {
        {MODE_EDIT, 'u', CMD_BUILD_UNGROUP},
        {MODE_POINT_EDIT, 'u', CMD_TOOL_SHELL},
        {MODE_EDIT, 'g', CMD_BUILD_GROUP},
        {MODE_POINT_EDIT, 'g', CMD_SELECT_FACES},
        {MODE_EDIT, 'C', CMD_TOOL_ADD_CUBE},
        {MODE_POINT_EDIT, 'C', CMD_TOOL_CUT_FACES},
        {MODE_POINT_EDIT, 'T', CMD_FILTER_STEP},
        {MODE_POINT_EDIT, '/', CMD_EDIT_SPIN_QUADS},
        {MODE_POINT_EDIT, ']', CMD_SELECT_BACK_FACING},
        {MODE_VIEWPOINT, 's', CMD_TOOL_NON_UNIFORM_SCALE},
        {MODE_VIEWPOINT, 'n', kKeySwallowed},
        {MODE_VIEWPOINT, 'u', 0},
        {MODE_AXIS, 'u', 0},
        {MODE_EDIT, 'a', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Edit3DKeyCommand(c.mode, c.key), c.command) << c.mode << " " << char(c.key);
}

TEST_F(Edit3DInputTest, KeysReachTheFrameThroughTheModesMapOrTheBase)
{
    auto sent = [&](int32_t key) {
        FrameCommands().clear();
        const bool handled = editor->KeyPress(pane, key, 0);
        return std::make_pair(handled, FrameCommands().empty() ? 0u : FrameCommands().back());
    };
    editor->SetMode(MODE_EDIT, 1);
    EXPECT_EQ(sent('u'), std::make_pair(true, uintptr_t(CMD_BUILD_UNGROUP)));
    EXPECT_EQ(sent('a'), std::make_pair(true, uintptr_t(CMD_TOOL_SELECT)));  // the base's map
    // While the extrude path is picked, letters skip the mode's map.
    editor->state.pickingExtrudePath = true;
    EXPECT_EQ(sent('C'), std::make_pair(false, uintptr_t(0)));
    EXPECT_EQ(sent(-7).second, 0u);
    EXPECT_FALSE(editor->state.pickingExtrudePath);
    EXPECT_EQ(sent('C'), std::make_pair(true, uintptr_t(CMD_TOOL_ADD_CUBE)));
    editor->SetMode(MODE_POINT_EDIT, 1);
    EXPECT_EQ(sent('u'), std::make_pair(true, uintptr_t(CMD_TOOL_SHELL)));
    // Viewpoint mode swallows "n", which the base would make a tool key.
    editor->SetMode(MODE_VIEWPOINT, 1);
    EXPECT_EQ(sent('n'), std::make_pair(true, uintptr_t(0)));
}

TEST_F(Edit3DInputTest, ArrowKeysNudgeTheSelectionAsOneStepEach)
{
    MeshCom* cube = AddCube();
    cube->Select();
    editor->SetMode(MODE_EDIT, 1);
    editor->SelectTool(ToolMove, 1);
    CoordinateSystem = COORDINATES_WORLD;
    ASSERT_TRUE(editor->KeyPress(pane, -3, 0));
    EXPECT_FLOAT_EQ(cube->base.origin.x, 1.0f);
    GridSnap = true;
    GridSpacing = 5.0f;
    ASSERT_TRUE(editor->KeyPress(pane, -3, 0));
    EXPECT_FLOAT_EQ(cube->base.origin.x, 5.0f);  // a grid step, snapped
    GridSnap = false;
    // A disabled axis leaves the key to the base, which has no use for it.
    AxisEnabledX = false;
    EXPECT_FALSE(editor->KeyPress(pane, -2, 0));
    AxisEnabledX = true;
    UndoList* undo = editor->GetUndoList();
    ASSERT_NE(undo, nullptr);
    editor->UndoRedoCommand(false);
    EXPECT_FLOAT_EQ(cube->base.origin.x, 1.0f);
    CoordinateSystem = COORDINATES_WORLD;
}

TEST_F(Edit3DInputTest, ArrowKeyNudgesShowWhereTheComponentNowIsAndRedrawTheStatusLine)
{
    MeshCom* cube = AddCube();
    cube->base.origin = {30.0f, 0.0f, 0.0f};
    cube->Select();
    CoordinateSystem = COORDINATES_WORLD;
    editor->SetMode(MODE_EDIT, 1);
    auto right = [&] { return frame->GetStatusWindow()->rightText; };
    // Each press shows the position reached, not the step, and asks for the
    // status line to be drawn again.
    editor->SelectTool(ToolMove, 1);
    for (const char* expected : {"Position: (31, 0, 0)", "Position: (32, 0, 0)"}) {
        editor->redrawStatus = false;
        ASSERT_TRUE(editor->KeyPress(pane, -3, 0));
        EXPECT_EQ(right(), expected);
        EXPECT_TRUE(editor->redrawStatus);
    }
    // A turn shows the orientation reached.
    editor->SelectTool(ToolRotate, 1);
    editor->redrawStatus = false;
    ASSERT_TRUE(editor->KeyPress(pane, -3, 0));
    EXPECT_EQ(right().rfind("Orientation: (", 0), 0u) << right();
    EXPECT_TRUE(editor->redrawStatus);
}

TEST_F(Edit3DInputTest, ArrowKeyScalingStaysPositiveOnACoarseGrid)
{
    MeshCom* cube = AddCube();
    cube->Select();
    CoordinateSystem = COORDINATES_WORLD;
    editor->SetMode(MODE_EDIT, 1);
    auto width = [&] {
        float box[6];
        Float4x4 identity;
        EXPECT_TRUE(cube->GetViewBoundingBox(box, identity));
        return box[3] - box[0];
    };
    const float start = width();
    // Uniform: right then left is the size it was.
    editor->SelectTool(ToolScale, 1);
    editor->KeyPress(pane, -3, 0);
    EXPECT_NEAR(width(), start * 1.01f, 1e-4f);
    editor->KeyPress(pane, -2, 0);
    EXPECT_NEAR(width(), start, 1e-4f);
    // Non-uniform with snapping on a grid of 100 and of 250: a left step
    // shrinks a little; it never flattens or mirrors the shape.
    editor->SelectTool(ToolNonUniformScale, 1);
    GridSnap = true;
    for (float spacing : {100.0f, 250.0f}) {
        GridSpacing = spacing;
        const float before = width();
        editor->KeyPress(pane, -2, 0);
        EXPECT_GT(width(), 0.9f * before) << spacing;
        EXPECT_LT(width(), before) << spacing;
    }
}

TEST_F(Edit3DInputTest, UndoAndLeavingTheEditorForgetTheHoveredComponent)
{
    FastSelect = false;
    editor->SetMode(MODE_EDIT, 1);
    editor->SelectTool(ToolSelect, 1);
    // The cube enters inside an open undo step, which records the addition,
    // so Undo takes it out again.
    editor->BeginUndo("add");
    AddCube();
    editor->EndUndo();
    const auto [x, y] = PixelOf({0, 0, 0});
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    WinEvent undo;
    undo.kind = WE_COMMAND;
    undo.code = CMD_EDIT_UNDO;
    editor->HandleCommand(&undo, pane);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.component, nullptr);
    // Leaving clears the history, freeing the cube the record held; the next
    // move must not reach it.
    editor->Deactivate();
    editor->Activate();
    editor->MouseMove(pane, x + 1, y, 0);
    editor->MouseMove(pane, 5, 5, 0);
    EXPECT_FALSE(editor->hover->highlighted);
}

TEST_F(Edit3DInputTest, LeavingTheEditorUnhighlightsTheHoverFirst)
{
    FastSelect = false;
    editor->SetMode(MODE_EDIT, 1);
    MeshCom* cube = AddCube();
    const auto [x, y] = PixelOf({0, 0, 0});
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    editor->Deactivate();
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(cube->highlight, 0);
    editor->Activate();
}

TEST_F(Edit3DInputTest, StatusTextsAreCutAt4095Characters)
{
    MeshCom* cube = AddCube();
    cube->SetName(std::string(5000, 'n').c_str());
    PickIdentity pick;
    pick.SetComponent(cube);
    editor->SelectPickedItemWithStatus(1, pick, 0);
    EXPECT_EQ(frame->GetStatusWindow()->leftText.size(), 4095u);
}

TEST_F(Edit3DInputTest, EditModeToolbarListsThePlugInShapesAfterTheShapes)
{
    editor->state.plugInNames = {"gear", "spring"};
    ToolButton* list = editor->BuildToolbar(MODE_EDIT);
    // The list runs from the last button added to the first.
    std::vector<ToolButton*> buttons;
    for (ToolButton* b = list; b; b = b->next) buttons.insert(buttons.begin(), b);
    std::vector<std::pair<int32_t, int32_t>> radios;  // command, icon
    for (ToolButton* b : buttons)
        if (b->downCommand) radios.push_back({b->downCommand, b->icon});
    ASSERT_GE(radios.size(), 3u);
    EXPECT_EQ(radios.front(), std::make_pair(int32_t{CMD_MODE_EDIT}, 1));
    EXPECT_EQ(radios[radios.size() - 3], std::make_pair(int32_t{CMD_TOOL_WARP_MODIFIER}, 46));
    EXPECT_EQ(radios[radios.size() - 2], std::make_pair(int32_t{CMD_TOOL_PLUG_IN_FIRST}, 86));
    EXPECT_EQ(radios.back(), std::make_pair(CMD_TOOL_PLUG_IN_FIRST + 1, 86));
    EXPECT_EQ(buttons.back()->hint, "spring");
    FreeToolButtonList(list);
}

// A plug-in whose script gives a "#button" picture shows it, recoloured in
// the scheme's button colours for its three states; one without keeps the
// plug-in icon.
TEST_F(Edit3DInputTest, APlugInButtonShowsItsScriptsPicture)
{
    static int gearScript = 0, springScript = 0;
    class Installed : public ScriptEditService {
    public:
        int32_t MeshPlugInCount() override { return 2; }
        PlugIn MeshPlugIn(int32_t index) override
        {
            PlugIn p;
            p.name = index == 0 ? "spring" : "gear";
            p.script = index == 0 ? &springScript : &gearScript;
            return p;
        }
        bool MeshPlugInButton(int32_t index, std::vector<uint32_t>* record) override
        {
            if (index != 1) return false;
            // 4 by 2: the left column and the top-right pixel inked.
            *record = {4, 2, 2, 0x999999, 0x000000, 0x9, 0x8};
            return true;
        }
    } installed;
    SetScriptEditService(&installed);
    // The buttons follow the editor's own list, here in another order.
    editor->state.plugInNames = {"gear", "spring"};
    editor->state.plugInScripts = {&gearScript, &springScript};
    ToolButton* list = editor->BuildToolbar(MODE_EDIT);
    SetScriptEditService(nullptr);
    ToolbarWindow finder(nullptr, nullptr, 0);
    finder.buttons = list;
    const ToolButton* gear = finder.FindButton(CMD_TOOL_PLUG_IN_FIRST);
    const ToolButton* spring = finder.FindButton(CMD_TOOL_PLUG_IN_FIRST + 1);
    ASSERT_TRUE(gear && spring);
    EXPECT_FALSE(spring->HasOwnBitmaps());
    EXPECT_EQ(spring->icon, 86);
    ASSERT_TRUE(gear->HasOwnBitmaps());
    const struct {
        const TBBitmap* bitmap;
        int background, ink;
    } states[] = {{gear->normalBitmap, GC_BUTTON_FACE, GC_TEXT},
                  {gear->pressedBitmap, GC_BUTTON_PRESSED, GC_HIGHLIGHT_TEXT},
                  {gear->disabledBitmap, GC_BUTTON_FACE, GC_DIMMED_TEXT}};
    for (const auto& s : states) {
        ASSERT_NE(s.bitmap, nullptr);
        EXPECT_EQ(s.bitmap->width, 4);
        EXPECT_EQ(s.bitmap->height, 2);
        ASSERT_EQ(s.bitmap->colourTable.size(), 2u);
        EXPECT_EQ(s.bitmap->colourTable[0], SwapRedBlue(GuiColor(s.background)));
        EXPECT_EQ(s.bitmap->colourTable[1], SwapRedBlue(GuiColor(s.ink)));
    }
    // Rows bottom first, the leftmost pixel in the highest bit: the top row
    // 1001, the bottom row 1000.
    EXPECT_EQ(gear->normalBitmap->pixels[0] >> 4, 0x8);
    EXPECT_EQ(gear->normalBitmap->pixels[4] >> 4, 0x9);
    finder.buttons = nullptr;
    FreeToolButtonList(list);
}

// --- The axis guide ----------------------------------------------------------------------

TEST(AxisGuide, ModesReadOutsAndSnapCandidates)
{
    AlignTool guide;
    ViewPane pane;
    struct ModeCase {
        int32_t viewType;
        char axis;
        int32_t mode;
    };
    for (const ModeCase& c : {ModeCase{0, 'x', 2}, ModeCase{3, 'y', 1}, ModeCase{0, 'z', 0}, ModeCase{1, 'x', 0},
                              ModeCase{2, 'z', 2}, ModeCase{4, 'y', 0}, ModeCase{5, 'z', 1}, ModeCase{12, 'x', 0},
                              ModeCase{0, '?', 2}}) {
        pane.view.viewType = c.viewType;
        guide.axis = c.axis;
        EXPECT_EQ(guide.GetMode(&pane), c.mode) << c.viewType << " " << c.axis;
    }
    struct TextCase {
        char axis;
        float value;
        const char* text;
    };
    for (const TextCase& c : {TextCase{'x', 0.00004f, "X = 0.0"}, TextCase{'y', 0.25f, "Y = 0.2500"},
                              TextCase{'z', 12.5f, "Z = 12.5"}, TextCase{'x', -1234.25f, "X = -1234"}})
        EXPECT_EQ(AlignReadout(c.axis, c.value), c.text);

    // A box from x = 2 to 6: 3.6 goes to the centre; at 3.0 the low edge and
    // the centre tie and the centre wins; 8 is too far from every candidate.
    guide.axis = 'x';
    guide.boundsMode = 2;
    guide.boundsMin = {2, 0, 0};
    guide.boundsMax = {6, 0, 0};
    GridSpacing = 1.0f;
    for (auto [from, to, snapped] : {std::tuple{3.6f, 4.0f, true}, std::tuple{3.0f, 4.0f, true},
                                     std::tuple{5.5f, 6.0f, true}, std::tuple{8.0f, 8.0f, false}}) {
        guide.position = {from, 0, 0};
        guide.SnapToBounds();
        EXPECT_FLOAT_EQ(guide.position.x, to) << from;
        EXPECT_EQ(guide.snapped, snapped) << from;
    }
}

TEST_F(Edit3DInputTest, AxisGuideIsPlacedFromTheRulerBands)
{
    CadAnnotations = true;
    AlignTool& guide = editor->state.alignTool;
    const auto [ox, oy] = PixelOf({0, 0, 0});
    // The lower-left corner lies in both bands: the bottom one takes it.
    EXPECT_TRUE(guide.PlaceFromRuler(editor, pane, pane->left + 3, pane->bottom + 3, 1));
    EXPECT_EQ(guide.axis, 'x');
    EXPECT_TRUE(guide.visible);
    EXPECT_TRUE(guide.PlaceFromRuler(editor, pane, pane->left + 3, oy, 3));
    EXPECT_EQ(guide.axis, 'y');
    EXPECT_NEAR(guide.position.y, 0.0f, 1.0f);
    EXPECT_FALSE(guide.PlaceFromRuler(editor, pane, pane->left + 3, oy, 2));  // middle button
    EXPECT_FALSE(guide.PlaceFromRuler(editor, pane, ox, oy, 1));              // not in a band
    pane->SetViewType(1);  // Left
    EXPECT_TRUE(guide.PlaceFromRuler(editor, pane, ox, pane->bottom + 3, 1));
    EXPECT_EQ(guide.axis, 'z');
}

TEST_F(Edit3DInputTest, AxisGuideMovedToAnotherAxisSnapsToTheBoxAlongThatAxis)
{
    CadAnnotations = true;
    GridSnap = false;
    GridSpacing = 1.0f;
    MeshCom* cube = AddCube();
    cube->base.origin = {4, 10, 0};
    cube->Select();
    AlignTool& guide = editor->state.alignTool;
    guide.axis = 'x';
    ASSERT_TRUE(guide.UpdateBounds(pane, &editor->state.currentItem));
    ASSERT_EQ(guide.boundsMode, 2);
    // Recorded on x; a double click in the left band puts the guide on y just
    // above the box's bottom, which it must snap to.
    float box[6];
    ASSERT_TRUE(cube->GetViewBoundingBox(box, pane->modelView));
    const float yLow = box[1];
    const auto [x, y] = PixelOf({0, yLow + 0.3f, 0});
    ASSERT_TRUE(guide.PlaceFromRuler(editor, pane, pane->left + 3, y, 1));
    ASSERT_EQ(guide.axis, 'y');
    EXPECT_TRUE(guide.snapped);
    EXPECT_NEAR(guide.position.y, yLow, 1e-3f);
    // With nothing selected any more the box is dropped, and the guide
    // stays where it was put.
    cube->Deselect();
    ASSERT_TRUE(guide.PlaceFromRuler(editor, pane, pane->left + 40, pane->bottom + 3, 1));
    EXPECT_FALSE(guide.hasBounds);
    EXPECT_FALSE(guide.snapped);
}

TEST_F(Edit3DInputTest, AxisGuideBoxInTheBackViewIsInWorldTerms)
{
    CadAnnotations = true;
    MeshCom* cube = AddCube();
    cube->base.origin = {4, 0, 0};
    cube->Select();
    pane->SetViewType(3);  // Back
    AlignTool& guide = editor->state.alignTool;
    guide.axis = 'x';
    ASSERT_TRUE(guide.UpdateBounds(pane, &editor->state.currentItem));
    EXPECT_NEAR((guide.boundsMin.x + guide.boundsMax.x) * 0.5f, 4.0f, 1e-3f);
    EXPECT_LT(guide.boundsMin.x, guide.boundsMax.x);
}

TEST_F(Edit3DInputTest, TheCadAnnotationsCommandSwitchesTheGuidesOnAndOff)
{
    CadAnnotations = false;
    const bool labels = theToolbarOptions.numericLabels;
    theToolbarOptions.numericLabels = false;
    ASSERT_TRUE(editor->HandleBaseCommand(CMD_OPTIONS_CAD_ANNOTATIONS, 0, pane));
    EXPECT_TRUE(CadAnnotations);
    ASSERT_TRUE(editor->HandleBaseCommand(CMD_OPTIONS_CAD_ANNOTATIONS, 0, pane));
    EXPECT_FALSE(CadAnnotations);
    theToolbarOptions.numericLabels = labels;
}

TEST_F(Edit3DInputTest, DoubleClicksOpenTheElementDialogs)
{
    std::vector<std::string> opened;
    Point3 moveTo{0.5f, 0.5f, 0.5f};
    int32_t moved = -1, editedKnot = -1;
    const DialogResponder saved = SetDialogResponder([&](const char* name, void* subject) {
        opened.push_back(name);
        // The user types a new position for the point and presses OK.
        if (std::string(name) == "EditPointProperties") {
            auto* dialog = static_cast<EditPointPropertiesDialog*>(subject);
            moved = dialog->point;
            dialog->mesh->SetPoint(dialog->point, moveTo);
            dialog->changed = true;
        }
        // The user makes the edge creased, the knot a corner 5 units higher, the
        // segment 20 steps long.
        if (std::string(name) == "EditEdgeProperties") {
            auto* dialog = static_cast<EditEdgePropertiesDialog*>(subject);
            dialog->mesh->SetEdgePropertyCode(dialog->edge, 1);
            dialog->changed = true;
        }
        if (std::string(name) == "EditKnot") {
            auto* dialog = static_cast<KnotDialog*>(subject);
            editedKnot = dialog->spline->IndexOfKnot(dialog->knot);
            dialog->knot->value.y = -25.0f;
            dialog->knot->SetMode(dialog->spline, KnotMode::Corner, false);
        }
        if (std::string(name) == "EditKnotSegment") {
            auto* dialog = static_cast<KnotSegmentDialog*>(subject);
            dialog->knot->SetUserSegmentLength(dialog->spline, 21);
        }
        return int(DIALOG_OK);
    });
    MeshCom* cube = AddCube();
    // Big enough in the pane for its elements to be told apart.
    for (int n = 0; n < cube->mesh->pointCount; n++) {
        Point3 q;
        cube->mesh->GetPoint(n, q);
        cube->mesh->SetPoint(n, q * 40.0f);
    }
    cube->mesh->ComputeBounds();
    cube->Select();
    // Every element pickable whichever way it faces, points drawn.
    const FacingOptions savedFacing = Facing;
    const MeshDrawFlags savedFlags = theMeshDrawFlags;
    Facing.selectBackFacing = Facing.selectFrontFacing = 1;
    theMeshDrawFlags.pointsShown = true;
    editor->SetMode(MODE_POINT_EDIT, 1);
    editor->SelectTool(ToolSelect, 1);

    // A point: its dialog on the corner under the pointer (in front or
    // behind), and one "edit point" step that Undo takes back.
    SetComponentSelectMask(1);
    Point3 corner;
    ASSERT_TRUE(cube->mesh->GetPoint(0, corner));
    const auto [px, py] = PixelOf(corner);
    editor->DoubleClick(pane, px, py, 1);
    ASSERT_EQ(opened, std::vector<std::string>{"EditPointProperties"});
    ASSERT_GE(moved, 0);
    ASSERT_TRUE(cube->mesh->GetPoint(moved, corner));
    EXPECT_FALSE(corner.NotEqual(moveTo));
    Point3 p;
    UndoList* undo = editor->GetUndoList();
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(undo->current, undo->head);
    editor->UndoRedoCommand(false);
    cube->mesh->GetPoint(moved, p);
    EXPECT_NEAR(std::fabs(p.x), 40.0f, 1e-4f) << "Undo put the point back";
    EXPECT_NEAR(std::fabs(p.y), 40.0f, 1e-4f);

    // An edge: one "edit edge" step.
    SetComponentSelectMask(2);
    opened.clear();
    Point3 end;
    ASSERT_TRUE(cube->mesh->GetPoint(cube->mesh->edges[1].q, end));
    ASSERT_TRUE(cube->mesh->GetPoint(cube->mesh->edges[1].p, corner));
    const auto [ex, ey] = PixelOf((corner + end) * 0.5f);
    editor->DoubleClick(pane, ex, ey, 1);
    ASSERT_EQ(opened, std::vector<std::string>{"EditEdgeProperties"});
    EXPECT_EQ(NewestStepName(undo), "edit edge");
    int code = -1;
    editor->UndoRedoCommand(false);
    for (int e = 1; e < cube->mesh->edgeCount; e++) {
        ASSERT_TRUE(cube->mesh->GetEdgePropertyCode(e, code));
        EXPECT_EQ(code, 0) << "Undo made edge " << e << " smooth again";
    }

    // A face: the face dialog, nothing recorded.
    SetComponentSelectMask(4);
    opened.clear();
    UndoObj* const newest = undo->current;
    const auto [fx, fy] = PixelOf({0.0f, 0.0f, 0.0f});
    editor->DoubleClick(pane, fx, fy, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"EditFaceProperties"});
    EXPECT_EQ(undo->current, newest);

    // A knot of a selected path in Edit mode with a path tool.
    editor->SetMode(MODE_EDIT, 1);
    auto* path = new PathCom();
    // Below the cube, long enough for its segment to be told from its knots.
    path->AddKnot(0, {-30.0f, -30.0f, 0.0f});
    path->AddKnot(0, {30.0f, -30.0f, 0.0f});
    path->RecomputeSplines(-1);
    object->AddComponent(path);
    object->DeselectAll();
    path->Select();
    editor->SelectTool(ToolStraightPath, 1);
    opened.clear();
    const auto [kx, ky] = PixelOf({30.0f, -30.0f, 0.0f});
    editor->DoubleClick(pane, kx, ky, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"EditKnot"});
    // The knot edit is one step that Undo takes back and Redo repeats.
    EXPECT_EQ(NewestStepName(undo), "edit knot");
    auto knotAt = [&](int k) { return path->GetSpline(0)->GetKnot(k); };
    ASSERT_GE(editedKnot, 0);
    EXPECT_EQ(knotAt(editedKnot)->value.y, -25.0f);
    editor->UndoRedoCommand(false);
    EXPECT_EQ(knotAt(editedKnot)->value.y, -30.0f);
    EXPECT_EQ(knotAt(editedKnot)->mode, KnotMode::Smooth);
    editor->UndoRedoCommand(true);
    EXPECT_EQ(knotAt(editedKnot)->value.y, -25.0f);
    EXPECT_EQ(knotAt(editedKnot)->mode, KnotMode::Corner);

    // The segment between the knots: one "edit segment" step.
    opened.clear();
    const auto [sx, sy] = PixelOf((knotAt(0)->value + knotAt(1)->value) * 0.5f);
    editor->DoubleClick(pane, sx, sy, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"EditKnotSegment"});
    EXPECT_EQ(NewestStepName(undo), "edit segment");
    EXPECT_EQ(knotAt(0)->userSegmentLength, 21);
    editor->UndoRedoCommand(false);
    EXPECT_EQ(knotAt(0)->userSegmentLength, 0);
    editor->UndoRedoCommand(true);
    EXPECT_EQ(knotAt(0)->userSegmentLength, 21);
    SetComponentSelectMask(7);
    Facing = savedFacing;
    theMeshDrawFlags = savedFlags;
    SetDialogResponder(saved);
}

// A mode changes what the views show of the meshes (the editing display, a
// subdivision surface's cage): the mode commands ask for the views to be
// drawn again whole, not only their overlays.
TEST_F(Edit3DInputTest, AModeChangeRedrawsTheViews)
{
    for (int32_t mode : {MODE_POINT_EDIT, MODE_EDIT, MODE_AXIS, MODE_VIEWPOINT}) {
        editor->redrawViews = false;
        editor->SetMode(mode, 0);
        EXPECT_EQ(editor->state.mode, mode);
        EXPECT_TRUE(editor->redrawViews) << mode;
    }
    editor->redrawViews = false;
    editor->SetMode(MODE_VIEWPOINT, 0);  // already there: nothing changes
    EXPECT_FALSE(editor->redrawViews);
}
