// The object editor's state: activation on a project, the caption, modes,
// tools and the hover and display flags they set.
#include "edit/object/Edit3DState.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "draw/EditKxDisplay.h"
#include "model/EditingSettings.h"
#include "model/CubeCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Records what the state asks of the window framework.
class RecordingHost : public Edit3DHost {
public:
    void RebuildMorphTargetMenu(Object*) override { menuRebuilds++; }
    void CheckMorphTargetMenu(int32_t number) override { checked = number; }
    void SetCaption(const std::string& text) override { caption = text; }
    void InstallToolbar(int32_t mode) override { toolbars.push_back(mode); }
    void Beep(int frequency, int) override { beeps.push_back(frequency); }
    void ReportScriptFailure(const char* name) override { failures.push_back(name); }
    // Answers from the field below, so a test can switch the editing mode between two calls on the
    // state.
    int32_t EditingMode() override { return editingMode; }

    int menuRebuilds = 0;
    // Starts at -1 because 0 is a number the tests expect, so a recorded 0 proves that the state
    // made the call.
    int32_t checked = -1;
    std::string caption;
    std::vector<int32_t> toolbars;
    std::vector<int> beeps;
    std::vector<std::string> failures;
    int32_t editingMode = 1;
};

// The state writes to globals as well as to its own fields, so each test has to hand those globals
// back in their default form. A test that sets a further global needs a reset for it in TearDown,
// or its value leaks into the tests that run after it.
class Edit3DStateTest : public ProjectTest {
protected:
    void TearDown() override
    {
        ElementKinds = ElementKindSwitches{};
        MeshEditing = MeshEditingMode{};
        theObjectEditorDisplay = ObjectEditorDisplay{};
        EditKxDisplay = EditKxDisplayState{};
        ProjectTest::TearDown();
    }

    // Declared before the state, which keeps its address: members are built in this order and
    // destroyed in reverse, so the host outlives the state.
    RecordingHost host;
    Edit3DState state{&host};
};

}  // namespace

TEST_F(Edit3DStateTest, ActivationMakesAnObjectWhenThereIsNone)
{
    Project* project = NewProject("p");
    // Without this precondition the test would not show that Activate made the object, since a
    // project that already had one would pass too.
    ASSERT_EQ(project->currentObject, nullptr);
    state.Activate(project, false);
    ASSERT_NE(state.object, nullptr);
    EXPECT_EQ(project->currentObject, state.object);
    EXPECT_EQ(state.currentItem.object, state.object);
    EXPECT_EQ(state.currentItem.valid, 1);
    EXPECT_EQ(state.mode, MODE_EDIT);
    EXPECT_EQ(state.tool, ToolSelect);
    EXPECT_TRUE(state.hoverComponentNormal && state.hoverComponentFast);
    EXPECT_TRUE(theObjectEditorDisplay.objectEditorActive);
    EXPECT_GE(host.menuRebuilds, 1);
    EXPECT_EQ(host.checked, 0);
    EXPECT_EQ(host.caption, std::string("Object: ") + state.object->GetName());

    // A second activation edits the same object.
    Object* first = state.object;
    // The object has to survive Deactivate as the project's current one, because the second
    // Activate finds it there instead of making another.
    state.Deactivate(false);
    state.Activate(project, false);
    EXPECT_EQ(state.object, first);
}

TEST_F(Edit3DStateTest, CaptionNamesTheObjectItsMorphTargetAndChanges)
{
    EXPECT_EQ(Edit3DState::Caption(nullptr), "Object:");
    Project* project = NewProject("p");
    state.Activate(project, false);
    Object* object = state.object;
    const std::string name = object->GetName();
    auto target = object->NewMorphTarget();
    // The plain pointer is taken before release() empties the smart pointer, as the test still
    // needs the target afterwards.
    MorphTarget* smile = target.get();
    smile->SetName("smile");
    ASSERT_TRUE(object->AddMorphTarget(target.release()));
    object->SetCurrentMorphTarget(smile);
    state.SetScreenFlag(true);
    EXPECT_EQ(host.caption, "Object: " + name + ", Morph Target: smile*");
    state.RebuildDynamicMenu(false);
    EXPECT_EQ(host.checked, smile->number);

    // Outside the object mode the caption is left alone; without an object
    // it reads "Object:".
    host.editingMode = 6;
    // The object is gone, yet the recorded caption keeps the old text, because the host reports
    // mode 6. Only the explicit UpdateCaption under mode 1 replaces it.
    state.SetObject(nullptr);
    EXPECT_EQ(host.caption, "Object: " + name + ", Morph Target: smile*");
    host.editingMode = 1;
    state.UpdateCaption();
    EXPECT_EQ(host.caption, "Object:");
    EXPECT_EQ(state.currentItem.object, nullptr);
    // The item stays valid with a null object, so the valid flag alone does not promise that there
    // is an object to use.
    EXPECT_EQ(state.currentItem.valid, 1);
}

TEST_F(Edit3DStateTest, ToolsAModeDoesNotOfferKeepTheCurrentOrTheDefault)
{
    state.Activate(NewProject("p"), false);
    // Each row starts from a current tool and asks for another one. In MODE_EDIT, asking for
    // ToolAddEdge leaves ToolMove in place, but drops ToolAddCube to ToolSelect. In
    // MODE_POINT_EDIT, ToolRotate is kept in the same way while ToolScale falls back to
    // ToolSelect.
    const struct {
        int32_t mode, current, chosen, result;
    } cases[] = {
        {MODE_EDIT, ToolMove, ToolAddEdge, ToolMove},
        {MODE_EDIT, ToolAddCube, ToolAddEdge, ToolSelect},
        {MODE_AXIS, ToolRotate, ToolScale, ToolRotate},
        {MODE_VIEWPOINT, ToolNonUniformScale, ToolSelect, ToolNonUniformScale},
        {MODE_VIEWPOINT, ToolMove, ToolAddCube, ToolMove},
        {MODE_POINT_EDIT, ToolScale, ToolAddCube, ToolSelect},
        {MODE_POINT_EDIT, ToolRotate, ToolAddCube, ToolRotate},
    };
    for (const auto& c : cases) {
        state.SetMode(c.mode, true);
        state.SelectTool(c.current, true);
        // Checks the starting point, since a row whose current tool was not taken up would prove
        // nothing about the refusal.
        ASSERT_EQ(state.tool, c.current) << c.mode;
        state.SelectTool(c.chosen, false);
        EXPECT_EQ(state.tool, c.result) << "mode " << c.mode << " tool " << c.chosen;
        // Where the refused choice leaves the current tool in place, all four hover flags end up
        // off. Rows that fall back to ToolSelect are not checked for this.
        if (c.result == c.current && c.chosen != c.current) {
            EXPECT_FALSE(state.hoverComponentNormal || state.hoverComponentFast || state.hoverMeshNormal ||
                         state.hoverMeshFast);
        }
    }
    // Each mode keeps its own last tool.
    state.SetMode(MODE_EDIT, false);
    state.SelectTool(ToolScale, false);
    state.SetMode(MODE_AXIS, false);
    state.SetMode(MODE_EDIT, false);
    EXPECT_EQ(state.tool, ToolScale);
}

TEST_F(Edit3DStateTest, CuttingToolsSelectPointsAndEdgesUntilLeft)
{
    state.Activate(NewProject("p"), false);
    state.SetMode(MODE_POINT_EDIT, false);
    // A mask that shares no bit with the 3 of the cutting tools, so both the replacement and the
    // later return can be told apart.
    SetComponentSelectMask(4);
    state.SelectTool(ToolCutFaces, false);
    EXPECT_EQ(ComponentSelectMask(), 3);
    EXPECT_TRUE(ElementKinds.effectivePoints && ElementKinds.effectiveEdges && !ElementKinds.ComponentSelectFaces);
    EXPECT_EQ(state.hoverElementMask, 3);
    // The change between cutting tools must not save the mask again: that would store 3 over the
    // saved 4, and ToolMove would then bring back 3.
    state.SelectTool(ToolTopoKnife, false);  // from one cutting tool to the other
    EXPECT_EQ(ComponentSelectMask(), 3);
    state.SelectTool(ToolMove, false);
    EXPECT_EQ(ComponentSelectMask(), 4);
    // Zero means that no mask is waiting to be restored.
    EXPECT_EQ(state.componentSelectSaved, 0);
    EXPECT_EQ(state.hoverElementMask, 7);
    EXPECT_TRUE(state.hoverMeshFast);
}

TEST_F(Edit3DStateTest, PointEditDeselectsAndDrawsWireframes)
{
    Project* project = NewProject("p");
    state.Activate(project, false);
    auto* cube = new CubeCom();
    state.object->AddComponent(cube);
    cube->Select();
    ASSERT_TRUE(cube->IsSelected());
    // Any style but 0 would do here; it lets the forced 0 in point edit and the return to 2
    // afterwards both show.
    EditKxDisplay.drawStyle = 2;
    state.SetMode(MODE_POINT_EDIT, false);
    EXPECT_FALSE(cube->IsSelected());
    EXPECT_EQ(theObjectEditorDisplay.effectiveDrawStyle, 0);
    EXPECT_TRUE(theObjectEditorDisplay.pointEdit && theObjectEditorDisplay.subdivisionCage);
    EXPECT_TRUE(MeshEditing.on && MeshEditing.pointEditing);  // what the mesh drawing reads
    EXPECT_EQ(host.toolbars.back(), MODE_POINT_EDIT);
    state.SetMode(MODE_EDIT, false);
    EXPECT_EQ(theObjectEditorDisplay.effectiveDrawStyle, 2);
    EXPECT_FALSE(theObjectEditorDisplay.pointEdit);
    EXPECT_FALSE(MeshEditing.on);
}

TEST_F(Edit3DStateTest, CommandsOfModesAndTools)
{
    // The modes are written as plain numbers, so renumbering the mode constants fails here.
    const struct {
        int32_t mode, command;
    } modes[] = {{0, CMD_MODE_EDIT}, {1, CMD_MODE_AXIS}, {2, CMD_MODE_VIEWPOINT}, {3, CMD_MODE_POINT_EDIT}};
    for (const auto& m : modes) {
        EXPECT_EQ(ModeCommand(m.mode), m.command);
        EXPECT_EQ(ModeOfCommand(m.command), m.mode);
    }
    const struct {
        int32_t tool, command;
    } tools[] = {{ToolSelect, CMD_TOOL_SELECT},
                 {ToolMove, CMD_TOOL_MOVE},
                 {ToolAddPrimitiveMesh, CMD_TOOL_ADD_PRIMITIVE_MESH},
                 {ToolAddCylinder, CMD_TOOL_ADD_CYLINDER},
                 {ToolPeakFaces, CMD_TOOL_PEAK_FACES},
                 {ToolExtrudeEdges, CMD_TOOL_EXTRUDE_EDGES},
                 {ToolFrameAllViews, CMD_VIEW_FRAME_ALL}};
    for (const auto& t : tools) {
        EXPECT_EQ(ToolCommand(t.tool, 0), t.command);
        // A null index pointer is accepted for tools that are not plug-ins.
        EXPECT_EQ(ToolOfCommand(t.command, nullptr), t.tool);
    }
    // Starts outside the valid range, so the 3 read back must have been written by ToolOfCommand.
    int32_t index = -1;
    // Plug-in tools share one tool number and differ by index, which is added to the first plug-in
    // command: index 3 gives CMD_TOOL_PLUG_IN_FIRST + 3, and the way back splits it again.
    EXPECT_EQ(ToolCommand(ToolAddPlugInShape, 3), CMD_TOOL_PLUG_IN_FIRST + 3);
    EXPECT_EQ(ToolOfCommand(CMD_TOOL_PLUG_IN_FIRST + 3, &index), ToolAddPlugInShape);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(ToolCommand(14, 0), 0);  // a figure-editor tool

    // Plug-in scripts without a name or body are reported and left out.
    int script = 0;
    // The script's address serves only as a body that is not null. Of the three entries "gear"
    // stays; the one without a name is reported under a placeholder, the one without a body under
    // its own name, in list order.
    state.BuildPlugInList({{"gear", &script}, {nullptr, &script}, {"empty", nullptr}});
    EXPECT_EQ(state.plugInCount, 1);
    EXPECT_EQ(state.plugInNames, std::vector<std::string>{"gear"});
    EXPECT_EQ(host.failures, (std::vector<std::string>{"<<unknown>>", "empty"}));
}
