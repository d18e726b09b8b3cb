// The figure editor: its tool toolbar, modes and tools with their hover
// filters, activation and the figure list, the key map and the command table.
#include "edit/figure/FigureEditorFixture.h"

#include "app/GuiColors.h"
#include "app/ToolbarWindow.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/FigureDialogs.h"
#include "model/Object.h"

#include <map>
#include <string>
#include <vector>

namespace {

// One button or caption of a toolbar list in a form that can be compared. The tables below fill it
// by position, so the order of these fields has to match them. The last field is the width of a
// button but the height of a caption.
struct ButtonRow {
    int32_t kind, command, icon, x, y, side;
};

// The list in the order the buttons were added, captions by their text's
// command 0 and icon -1.
std::vector<ButtonRow> Rows(ToolButton* list)
{
    // The list links the newest button first, so putting every button in at the front of the
    // vector turns it round into the order of adding.
    std::vector<ButtonRow> rows;
    for (ToolButton* b = list; b; b = b->next)
        rows.insert(rows.begin(), {b->kind, b->downCommand, b->kind == TB_CAPTION ? -1 : b->icon, b->x, b->y,
                                   b->kind == TB_CAPTION ? b->y2 - b->y : b->x2 - b->x});
    return rows;
}

// Captions first by their y, then the buttons, as the flow lays them out.
const std::vector<ButtonRow> kEditSmallGap = {
    {160, 0, -1, 0, 0, 18},          {9, CMD_MODE_EDIT, 1, 0, 19, 30},      {9, CMD_MODE_VIEWPOINT, 2, 31, 19, 30},
    {160, 0, -1, 0, 50, 18}, {3, CMD_COORDINATES_WORLD, 14, 0, 69, 20}, {3, CMD_COORDINATES_OBJECT, 15, 21, 69, 20},
    {3, CMD_COORDINATES_SCREEN, 16, 42, 69, 20},      {160, 0, -1, 0, 90, 18},       {3, CMD_AXIS_X, 11, 0, 109, 20},
    {3, CMD_AXIS_Y, 12, 21, 109, 20},     {3, CMD_AXIS_Z, 13, 42, 109, 20},   {160, 0, -1, 0, 130, 18},
    {9, CMD_TOOL_SELECT, 1, 0, 149, 30}, {9, CMD_TOOL_DRAG_SELECT, 21, 31, 149, 30}, {9, CMD_TOOL_MOVE, 4, 0, 180, 30},
    {9, CMD_TOOL_ROTATE, 5, 31, 180, 30},      {9, CMD_TOOL_SCALE, 7, 0, 211, 30},     {160, 0, -1, 0, 242, 18},
    {9, CMD_TOOL_EDIT_BONE, 59, 0, 261, 30}, {9, CMD_TOOL_ROTATE_BONE, 61, 31, 261, 30},
    {9, CMD_TOOL_BONE_LENGTH, 60, 0, 292, 30},
    {9, CMD_TOOL_ADD_BONES, 63, 31, 292, 30}, {9, CMD_TOOL_ROTATE_JOINTS, 62, 0, 323, 30},
    {9, CMD_TOOL_MULTI_BONE_SKIN, 74, 31, 323, 30},
    {160, 0, -1, 0, 354, 18},        {3, CMD_SHOW_AXIS, 3, 0, 373, 30},     {3, CMD_SHOW_BONES, 26, 31, 373, 30},
    {3, CMD_SHOW_OBJECTS, 27, 0, 404, 30},      {3, CMD_SHOW_IK_CONTROLS, 44, 31, 404, 30},
};
// With no gap and large buttons the positions are plain sums: the caption is 18 high, so the mode
// buttons start at 18, the next caption at 18 + 45 = 63 and its buttons at 81. Two buttons of 45
// and three of 30 both fill the width of 90. The tool rows end at 222 + 45 = 267, and the two
// frame buttons stand 10 below that, at 277.
const std::vector<ButtonRow> kViewpointLargeFlat = {
    {160, 0, -1, 0, 0, 18},      {9, CMD_MODE_EDIT, 1, 0, 18, 45},    {9, CMD_MODE_VIEWPOINT, 2, 45, 18, 45},
    {160, 0, -1, 0, 63, 18}, {3, CMD_COORDINATES_WORLD, 14, 0, 81, 30}, {3, CMD_COORDINATES_OBJECT, 15, 30, 81, 30},
    {3, CMD_COORDINATES_SCREEN, 16, 60, 81, 30},  {160, 0, -1, 0, 111, 18},    {3, CMD_AXIS_X, 11, 0, 129, 30},
    {3, CMD_AXIS_Y, 12, 30, 129, 30}, {3, CMD_AXIS_Z, 13, 60, 129, 30}, {160, 0, -1, 0, 159, 18},
    {9, CMD_TOOL_MOVE, 4, 0, 177, 45}, {9, CMD_TOOL_ROTATE, 5, 45, 177, 45},
    {9, CMD_TOOL_NON_UNIFORM_SCALE, 6, 0, 222, 45},
    {5, CMD_VIEW_FRAME, 47, 0, 277, 45},  {5, CMD_VIEW_FRAME_ALL, 48, 45, 277, 45},
};

// Compares two lists row by row. The label and row number go into the failure text, since a bare
// mismatch of numbers would not tell which table it came from.
void ExpectRows(const std::vector<ButtonRow>& got, const std::vector<ButtonRow>& want, const char* label)
{
    // Lists of different length end the helper here, which keeps the loop from indexing past the
    // end of the shorter one. The assertion returns from this helper alone; the calling test goes
    // on.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); i++) {
        const ButtonRow &g = got[i], &w = want[i];
        EXPECT_EQ(g.kind, w.kind) << label << " row " << i;
        EXPECT_EQ(g.command, w.command) << label << " row " << i;
        EXPECT_EQ(g.icon, w.icon) << label << " row " << i;
        EXPECT_EQ(g.x, w.x) << label << " row " << i;
        EXPECT_EQ(g.y, w.y) << label << " row " << i;
        EXPECT_EQ(g.side, w.side) << label << " row " << i;
    }
}

}  // namespace

// Builds the lists directly for chosen settings and compares them with the tables, so it checks
// the layout without going through the toolbar window.
TEST_F(FigureEditorTest, ToolbarListsFollowTheButtonSizeAndTheSchemesGap)
{
    // The gap comes from a flag in the current colour scheme, so the schemes must exist before the
    // flag can be reached. They are freed again at the end of the test.
    CreateGuiColorSchemes(true);
    ASSERT_NE(theGuiColors.current, nullptr);
    // This is a reference into the scheme itself: writing to it changes the layout of the next
    // list built. It dangles once the schemes are freed, so the saved value has to be put back
    // before that.
    uint32_t& flat = theGuiColors.current->entries[GC_FLAG_FLAT];
    const uint32_t savedFlat = flat;
    struct Case {
        bool large;
        uint32_t flat;
        int32_t mode;
        const std::vector<ButtonRow>* rows;
        int32_t width;
    } cases[] = {{false, 0, 0, &kEditSmallGap, 61}, {true, 1, 2, &kViewpointLargeFlat, 90}};
    // Both settings are written before the build because the list takes its sizes and gap from
    // them at that moment. The list built here belongs to the test, which frees it after copying
    // the rows.
    for (const Case& c : cases) {
        theSettings.largeToolbarButtons = c.large;
        flat = c.flat;
        ToolButton* list = editor->BuildToolbarButtons(c.mode);
        ExpectRows(Rows(list), *c.rows, c.large ? "large" : "small");
        EXPECT_EQ(editor->ToolbarWidth(), c.width);
        FreeToolButtonList(list);
    }
    // The other two combinations keep the same order: sizes and gap only.
    theSettings.largeToolbarButtons = true;
    flat = 0;
    ToolButton* list = editor->BuildToolbarButtons(0);
    const std::vector<ButtonRow> rows = Rows(list);
    ASSERT_EQ(rows.size(), kEditSmallGap.size());
    // Row 2 is the Viewpoint button, to the right of Edit: a gap of 1 and a large button of 45
    // give 46.
    EXPECT_EQ(rows[2].x, 46);   // g + B
    // Row 14 is Move, the third tool and so the first of the second line. The 184 adds up from the
    // top: 0 + 19 for the caption, + 46 for the modes, + 19 + 31 for the coordinates, + 19 + 31
    // for the axes and + 19 for the Tools caption.
    EXPECT_EQ(rows[14].y, 184 + 46);  // the Tools flow starts at 184 and wraps by B + g
    FreeToolButtonList(list);
    flat = savedFlat;
    FreeGuiColorSchemes();
}

// Leaving and re-entering the figure editor is what makes it look at the settings again. The first
// round trip changes nothing and must hand back the same list; the second follows a change of
// button size.
TEST_F(FigureEditorTest, ASchemeOrSizeChangeRebuildsBothListsAtTheNextActivation)
{
    ToolButton* editList = editor->EditButtons();
    ToolButton* viewList = editor->ViewpointButtons();
    ASSERT_NE(editList, nullptr);
    ASSERT_NE(viewList, nullptr);
    frame->SetEditMode(EDIT_OBJECT, true);
    frame->SetEditMode(EDIT_FIGURE, true);
    EXPECT_EQ(editor->EditButtons(), editList);  // reused as they are
    frame->SetEditMode(EDIT_OBJECT, true);
    // The setting is flipped rather than set, so the test works from either starting size. The
    // change is made while the object editor is active, so that the return to the figure editor is
    // the next activation. The old list pointers are not used after this.
    theSettings.largeToolbarButtons = !theSettings.largeToolbarButtons;
    frame->SetEditMode(EDIT_FIGURE, true);
    ASSERT_NE(editor->EditButtons(), nullptr);
    const int32_t side = theSettings.largeToolbarButtons ? 45 : 30;
    // Select is a button of the Edit list and is missing from the Viewpoint list, so it stands for
    // the first list here, and Zoom View's button stands for the second one below. Checking both
    // shows that neither list was left at the old size.
    for (ToolButton* b = editor->EditButtons(); b; b = b->next)
        if (b->downCommand == CMD_TOOL_SELECT) {
            EXPECT_EQ(b->x2 - b->x, side);
        }
    for (ToolButton* b = editor->ViewpointButtons(); b; b = b->next)
        if (b->downCommand == CMD_TOOL_NON_UNIFORM_SCALE) {
            EXPECT_EQ(b->x2 - b->x, side);
        }
}

TEST_F(FigureEditorTest, AToolWithoutAButtonBeepsAndShowsSelect)
{
    ToolbarWindow* tools = frame->toolToolbar();
    // The number is written straight into the field, so UpdateToolbar meets a tool for which it
    // finds no button. The beeps are counted from the value before the call, as the counter may
    // already have run.
    editor->tool = 9;
    const int beeps = plat::Headless().beeps;
    editor->UpdateToolbar();
    EXPECT_EQ(plat::Headless().beeps, beeps + 1);
    bool down = false;
    ASSERT_TRUE(tools->GetButtonDown(CMD_TOOL_SELECT, &down));
    EXPECT_TRUE(down);
}

// Every case puts a starting tool in place, sends a tool command and checks what the editor ends
// up with. The order of the cases matters: the last one leaves Rotate Bone as Edit's tool, which
// the end of the test expects to find again.
TEST_F(FigureEditorTest, ModesAndToolsChooseAsTheModeAllows)
{
    struct Case {
        int32_t before;
        int32_t command;
        int32_t after;
    } cases[] = {
        {FIGURE_TOOL_ROTATE, CMD_TOOL_NON_UNIFORM_SCALE, FIGURE_TOOL_ROTATE},  // Zoom View keeps Rotate in Edit
        {FIGURE_TOOL_ADD_BONES, CMD_TOOL_NON_UNIFORM_SCALE,
         FIGURE_TOOL_SELECT},  // ... and gives Select after a bone tool
        {FIGURE_TOOL_SCALE, CMD_TOOL_NON_UNIFORM_SCALE, FIGURE_TOOL_SCALE},
        {FIGURE_TOOL_SELECT, CMD_TOOL_ROTATE_BONE, FIGURE_TOOL_ROTATE_BONE},
    };
    for (const Case& c : cases) {
        editor->SelectTool(c.before, 1);
        Command(c.command);
        EXPECT_EQ(editor->tool, c.after) << c.command << " after " << c.before;
    }
    // Viewpoint: Select gives Move View when no view tool was current.
    Command(CMD_MODE_VIEWPOINT);
    EXPECT_EQ(editor->mode, 2);
    Command(CMD_TOOL_NON_UNIFORM_SCALE);
    EXPECT_EQ(editor->tool, FIGURE_TOOL_ZOOM_VIEW);
    // A bone tool is forced into Viewpoint mode by writing the field, because the case needs a
    // current tool that is not one of the view tools. Select has no meaning for the view, so Move
    // takes its place.
    editor->tool = FIGURE_TOOL_BONE_LENGTH;
    Command(CMD_TOOL_SELECT);
    EXPECT_EQ(editor->tool, FIGURE_TOOL_MOVE);
    // Each mode keeps its own tool.
    Command(CMD_MODE_EDIT);
    EXPECT_EQ(editor->mode, 0);
    // Neither Zoom View nor Move, chosen in Viewpoint, has replaced the tool that the last case of
    // the table left in Edit.
    EXPECT_EQ(editor->tool, FIGURE_TOOL_ROTATE_BONE);
}

// The hover is set up first because it would show a mode change that was begun and then dropped:
// leaving the mode or tool right but clearing the highlight would still fail the test.
TEST_F(FigureEditorTest, ModesOneAndThreeChangeNothing)
{
    editor->SelectTool(FIGURE_TOOL_SELECT, 1);
    // The middle of the upper bone, which runs from 0 to 10 along Y: 50 pixels from the middle of
    // the pane.
    const auto [x, y] = Pixel({0, 5, 0});
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    ASSERT_TRUE(upper->highlighted);
    for (int32_t command : {CMD_MODE_AXIS, CMD_MODE_POINT_EDIT}) {
        Command(command);
        EXPECT_EQ(editor->mode, 0);
        EXPECT_EQ(editor->tool, FIGURE_TOOL_SELECT);
        EXPECT_TRUE(editor->hover->highlighted);
        EXPECT_TRUE(upper->highlighted);
    }
}

// Choosing a tool fills two filters, one for normal picking and one for fast selection. The table
// writes them as digits, so "1011" for Edit Bone reads: bones yes, objects no, track-ball parts
// yes, selected bones only yes.
TEST_F(FigureEditorTest, HoverFiltersOfEachTool)
{
    // bones, objects, track-ball parts, selected only; IK handles follow Show IK Controls.
    struct Case {
        int32_t tool;
        const char* a;  // set A: bones, objects, ball, selected only
        const char* b;  // set B: bones, objects, ball
    } cases[] = {
        {FIGURE_TOOL_SELECT, "1100", "110"},        {FIGURE_TOOL_DRAG_SELECT, "0000", "000"},
        {FIGURE_TOOL_MOVE, "0000", "010"},          {FIGURE_TOOL_ROTATE, "0000", "010"},
        {FIGURE_TOOL_SCALE, "0000", "010"},         {FIGURE_TOOL_ADD_BONES, "1001", "100"},
        {FIGURE_TOOL_ROTATE_BONE_PLAIN, "1001", "100"}, {FIGURE_TOOL_BONE_LENGTH, "1001", "100"},
        {FIGURE_TOOL_EDIT_BONE, "1011", "101"},     {FIGURE_TOOL_ROTATE_BONE, "1011", "101"},
        {FIGURE_TOOL_ROTATE_JOINTS, "1001", "100"}, {FIGURE_TOOL_MULTI_BONE_SKIN, "0000", "010"},
    };
    // Set B is written with three digits, as the table makes no claim about its selected-only
    // flag; the fourth digit is added for set A alone.
    auto flags = [](const FigureHoverFilter& f, bool withSelected) {
        std::string s{f.bones ? '1' : '0', f.objects ? '1' : '0', f.trackBallParts ? '1' : '0'};
        if (withSelected) s += f.selectedBonesOnly ? '1' : '0';
        return s;
    };
    // The saved setting is changed before the tool is chosen, since SelectTool is the call that
    // carries it into both filters. Running the whole table for both values shows that the handles
    // do not depend on the tool.
    for (bool ik : {false, true}) {
        SavedShowIKControls = ik;
        for (const Case& c : cases) {
            editor->SelectTool(c.tool, 1);
            EXPECT_EQ(flags(editor->filterA, true), c.a) << c.tool;
            EXPECT_EQ(flags(editor->filterB, false), c.b) << c.tool;
            EXPECT_EQ(editor->filterA.boneHandles, ik) << c.tool;
            EXPECT_EQ(editor->filterB.boneHandles, ik) << c.tool;
            EXPECT_EQ(FigureDisplay.trackBallTool,
                      c.tool == FIGURE_TOOL_EDIT_BONE || c.tool == FIGURE_TOOL_ROTATE_BONE);
        }
    }
    // FastSelect decides which filter is in use. The addresses are compared, not the contents,
    // because the two filters can hold equal flags.
    FastSelect = false;
    EXPECT_EQ(&editor->ActiveFilter(), &editor->filterA);
    FastSelect = true;
    EXPECT_EQ(&editor->ActiveFilter(), &editor->filterB);
}

TEST_F(FigureEditorTest, ShowIKControlsOffClearsBothHandleFiltersAndShowBonesComesBack)
{
    ToolbarWindow* tools = frame->toolToolbar();
    SavedShowIKControls = true;
    editor->SelectTool(FIGURE_TOOL_SELECT, 1);
    ASSERT_TRUE(editor->filterA.boneHandles && editor->filterB.boneHandles);
    // The button is put up before the command is sent, and the setting is then expected to follow
    // the button. The saved copy must change too, as it is the one that SelectTool reads.
    tools->SetButtonState(CMD_SHOW_IK_CONTROLS, 0);
    Command(CMD_SHOW_IK_CONTROLS);
    EXPECT_FALSE(FigureDisplay.showIKControls);
    EXPECT_FALSE(SavedShowIKControls);
    EXPECT_FALSE(editor->filterA.boneHandles);
    EXPECT_FALSE(editor->filterB.boneHandles);
    // The key flips the button first, so button and setting agree.
    Command(CMD_FLIP_SHOW_IK_CONTROLS);
    bool down = false;
    ASSERT_TRUE(tools->GetButtonDown(CMD_SHOW_IK_CONTROLS, &down));
    EXPECT_TRUE(down);
    EXPECT_TRUE(FigureDisplay.showIKControls);

    // Show Bones is not kept across a change of editor: it is switched off here, and coming back
    // to the figure editor must turn on both the setting and its button.
    Command(CMD_FLIP_SHOW_BONES);  // Show Bones off by its key
    EXPECT_FALSE(FigureDisplay.showBones);
    frame->SetEditMode(EDIT_OBJECT, true);
    frame->SetEditMode(EDIT_FIGURE, true);
    EXPECT_TRUE(FigureDisplay.showBones);
    ASSERT_TRUE(tools->GetButtonDown(CMD_SHOW_BONES, &down));
    EXPECT_TRUE(down);
}

TEST_F(FigureEditorTest, ActivationWithoutFiguresMakesOneAutomatically)
{
    // The project is exchanged while another editor is active, so that the return to the figure
    // editor is a real activation that finds no figure.
    frame->SetEditMode(EDIT_OBJECT, true);
    Project empty;
    graphics->SetProject(&empty);
    frame->SetEditMode(EDIT_FIGURE, true);
    ASSERT_NE(editor->figure, nullptr);
    EXPECT_STREQ(editor->figure->GetName(), "figure01");
    EXPECT_TRUE(editor->figure->untouched);
    EXPECT_EQ(empty.currentFigure, editor->figure);
    EXPECT_EQ(frame->title, "Figure: figure01");
    // The empty project is a local variable. The figure editor is left and the fixture's project
    // put back before it goes out of scope, so the window does not keep a pointer to it.
    frame->SetEditMode(EDIT_OBJECT, true);
    graphics->SetProject(&project);
}

TEST_F(FigureEditorTest, ShiftUpAndDownWalkTheFiguresWithWrapAround)
{
    auto* second = new Figure("figure02");
    auto* third = new Figure("figure03");
    ASSERT_TRUE(project.AddFigure(second));
    ASSERT_TRUE(project.AddFigure(third));
    Command(CMD_ITEM_NEXT);
    EXPECT_EQ(editor->figure, second);
    Command(CMD_ITEM_NEXT);
    // From the second figure these two steps go to the third and then wrap round to the first. The
    // step back from the first wraps the other way, to the third.
    Command(CMD_ITEM_NEXT);
    EXPECT_EQ(editor->figure, figure);
    Command(CMD_ITEM_PREVIOUS);
    EXPECT_EQ(editor->figure, third);
    EXPECT_EQ(project.currentFigure, third);
}

// Runs the delete on a figure with a live hover and one undo step, the two things that could still
// refer to it afterwards. The replacement figure must start with neither.
TEST_F(FigureEditorTest, DeletingTheLastFigureLeavesANewEmptyOneAndNoHistory)
{
    // Hover a bone first: the delete must not leave the hover naming it.
    editor->SelectTool(FIGURE_TOOL_SELECT, 1);
    const auto [x, y] = Pixel({0, 5, 0});
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    upper->selected = 1;
    Command(CMD_EDIT_DELETE);
    ASSERT_EQ(StepCount(), 1);
    Command(CMD_FIGURE_DELETE);
    bool asked = false;
    // All boxes shown so far are searched, so the test does not depend on the question being the
    // last one.
    for (const auto& box : Boxes()) asked = asked || box.text == "Are you sure you want to delete:\n\n\"figure01\"";
    EXPECT_TRUE(asked);
    ASSERT_NE(editor->figure, nullptr);
    EXPECT_NE(std::string(editor->figure->GetName()), "");
    EXPECT_EQ(editor->figure->root->firstChild, nullptr);
    EXPECT_TRUE(editor->figure->untouched);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.kind, PICK_NOTHING);
    // A new figure may have no undo list yet or an empty one, whose current position is still its
    // head. Both count as no history.
    EXPECT_TRUE(!editor->figure->undoList || editor->figure->undoList->current == editor->figure->undoList->head);
    // The fixture's pointer still names the deleted figure, and its helpers go through that
    // pointer, so it is moved to the new one.
    figure = editor->figure;
    // The mouse moves on over the new figure.
    editor->MouseMove(pane, x + 1, y, 0);
}

// A name of 5000 characters must come through whole, so the text cannot be built in a buffer of
// fixed size. With no references the question stands alone; with 3 the count is put in front of
// it.
TEST_F(FigureEditorTest, TheDeleteQuestionQuotesNamesOfAnyLength)
{
    const std::string name(5000, 'n');
    const std::string plain = EditFigure::DeleteFigureQuestion(name.c_str(), 0);
    EXPECT_EQ(plain, "Are you sure you want to delete:\n\n\"" + name + "\"");
    EXPECT_EQ(EditFigure::DeleteFigureQuestion("f", 3),
              "There are 3 references to this Figure.\n\nAre you sure you want to delete:\n\n\"f\"");
}

// Case matters in this map: in Edit, S chooses Multi Bone Skin while s gives 0 and is left to the
// base's map. In Viewpoint s is taken here for Zoom View, and the bone keys B and R give 0.
TEST_F(FigureEditorTest, TheKeyMapOfBothModes)
{
    struct Case {
        int32_t mode, key, command;
    } cases[] = {
        {0, 17, 721}, {0, 'B', CMD_FLIP_SHOW_BONES}, {0, 'E', CMD_TOOL_EDIT_BONE}, {0, 'I', CMD_FLIP_SHOW_IK_CONTROLS},
        {0, 'J', CMD_TOOL_ROTATE_JOINTS},
        {0, 'L', CMD_TOOL_BONE_LENGTH}, {0, 'N', CMD_TOOL_ADD_BONES}, {0, 'O', CMD_FLIP_SHOW_OBJECTS},
        {0, 'R', CMD_TOOL_ROTATE_BONE}, {0, 'S', CMD_TOOL_MULTI_BONE_SKIN},
        {0, 'X', CMD_FLIP_SHOW_AXIS}, {0, 's', 0}, {0, 'n', 0}, {2, 'n', -1}, {2, 's', CMD_TOOL_NON_UNIFORM_SCALE},
        {2, 'B', 0},     {2, 'R', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FigureKeyCommand(c.mode, c.key), c.command) << c.mode << " " << c.key;
    // The base's map gives the rest: s is Scale in Figure/Edit.
    EXPECT_EQ(KeyCommand('s', false), CMD_TOOL_SCALE);
}

TEST_F(FigureEditorTest, DeleteIsOneStepAndUndoBringsBonesAndObjectBack)
{
    Bone* third = AddBone(upper, "third");
    CylinderCom* cylinder = AddCylinder(upper, "tube");
    third->SetSelected(true, false, false);
    lower->SetSelected(true, false, false);
    // The cylinder is selected but the bone that owns it is not, so it has to be deleted for its
    // own selection and not along with its bone.
    cylinder->selected = 1;
    upper->selected = 0;
    const uint8_t colour = lower->color[0];
    Command(CMD_EDIT_DELETE);
    EXPECT_EQ(NewestStep(), "delete bones/objects");
    EXPECT_EQ(StepCount(), 1);
    EXPECT_EQ(figure->FindBone("lower"), nullptr);
    EXPECT_EQ(figure->FindBone("third"), nullptr);
    EXPECT_EQ(figure->FindComponent("tube"), nullptr);
    Command(CMD_EDIT_UNDO);
    // The pointers are compared, so undo must link the same bones and cylinder back in and not
    // make copies. Other pointers to them then stay good after an undo.
    EXPECT_EQ(figure->FindBone("lower"), lower);
    EXPECT_EQ(figure->FindBone("third"), third);
    EXPECT_EQ(figure->FindComponent("tube"), cylinder);
    EXPECT_EQ(lower->color[0], colour);
}

TEST_F(FigureEditorTest, AddCylinderTakesTheBonesLength)
{
    // The responder answers 1, for OK, to the one dialog the command is expected to open and 2,
    // for Cancel, to any other, so an unexpected dialog is not accepted by accident.
    SetDialogResponder([](const char* name, void*) { return std::string(name) == "EditCylinder" ? 1 : 2; });
    upper->SetLength(7.0f);
    // A bone of length 0 would give a cylinder of no length. That case keeps the cylinder's
    // default instead, which is read below from a freshly made CylinderCom and not written as a
    // number.
    lower->SetLength(0.0f);
    upper->SetSelected(true, false, false);
    lower->SetSelected(true, false, false);
    Command(CMD_BUILD_ADD_CYLINDER);
    EXPECT_EQ(NewestStep(), "add cylinder");
    auto* onUpper = dynamic_cast<CylinderCom*>(upper->components);
    auto* onLower = dynamic_cast<CylinderCom*>(lower->components);
    ASSERT_NE(onUpper, nullptr);
    ASSERT_NE(onLower, nullptr);
    EXPECT_FLOAT_EQ(onUpper->length, 7.0f);
    EXPECT_FLOAT_EQ(onLower->length, CylinderCom().length);
}

TEST_F(FigureEditorTest, CommandsThatNeedASelectedBoneSaySoAndChangeNothing)
{
    figure->DeselectAll();
    const struct {
        int32_t command;
        const char* message;
    } cases[] = {{CMD_BUILD_ADD_OBJECT, "You first must select the bone which will own the the Object."},
                 {CMD_BUILD_ADD_CYLINDER, "You first must select the bone which will own the the Cylinder."},
                 {CMD_BUILD_ADD_SPHERE, "You first must select the bone which will own the the Sphere."},
                 {CMD_BUILD_MIRROR_BONES, "No bones selected."}};
    for (const auto& c : cases) {
        // Counting the boxes before every command shows that each one gives exactly one message
        // and does not run on into a second.
        const size_t shown = Boxes().size();
        Command(c.command);
        ASSERT_EQ(Boxes().size(), shown + 1) << c.command;
        EXPECT_EQ(Boxes().back().text, c.message);
        EXPECT_EQ(Boxes().back().caption, "Just so you'd know...");
    }
    EXPECT_EQ(StepCount(), 0);
    EXPECT_EQ(upper->components, nullptr);
}

TEST_F(FigureEditorTest, AddIKChainRunsFromTheFirstToTheSecondSelectedBone)
{
    SetDialogResponder([](const char* name, void*) { return std::string(name) == "EditIKChain" ? 1 : 2; });
    upper->SetSelected(true, false, false);
    lower->SetSelected(true, false, false);
    Command(CMD_BUILD_ADD_IK_CHAIN);
    ASSERT_NE(figure->ikChains, nullptr);
    EXPECT_EQ(figure->ikChains->startBone, upper);
    EXPECT_EQ(figure->ikChains->endBone, lower);
    EXPECT_EQ(NewestStep(), "add IK chain");
    // The undo empties the chain list, so the second half starts clean and the first entry of the
    // list is the chain it adds.
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(figure->ikChains, nullptr);

    figure->DeselectAll();
    lower->SetSelected(true, false, false);
    Command(CMD_BUILD_ADD_IK_CHAIN);
    ASSERT_NE(figure->ikChains, nullptr);
    EXPECT_EQ(figure->ikChains->startBone, lower);
    // With one bone selected the chain is still made, but its end stays null. Code that reads
    // endBone has to allow for that.
    EXPECT_EQ(figure->ikChains->endBone, nullptr);
}

TEST_F(FigureEditorTest, InsertBoneMirrorDefaultPoseNewPropertiesAndAttributes)
{
    // One responder serves the whole test. The subject is an untyped pointer, so the dialog's name
    // has to be checked before the cast.
    SetDialogResponder([](const char* name, void* subject) {
        const std::string n = name;
        if (n == "EditInsertBone") {
            auto* s = static_cast<InsertBoneDialog*>(subject);
            s->name = "middle";
            s->length = 4.0f;
            // As parent, the new bone goes above the selected one: upper, lower becomes upper,
            // middle, lower.
            s->asParent = true;
            return 1;
        }
        return n == "EDITUSERATTRIBUTE" || n == "EditFigure" ? 1 : 2;
    });
    // Insert Bone: between the first selected bone and its parent.
    lower->SetSelected(true, false, false);
    Command(CMD_BUILD_INSERT_BONE);
    Bone* middle = figure->FindBone("middle");
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(lower->parent, middle);
    EXPECT_EQ(middle->parent, upper);
    EXPECT_FLOAT_EQ(middle->length, 4.0f);
    EXPECT_EQ(NewestStep(), "insert bone");

    // Mirror Bones: one step that adds the mirrored copy.
    figure->DeselectAll();
    lower->SetSelected(true, false, false);
    const int bones = figure->CountBones();
    Command(CMD_BUILD_MIRROR_BONES);
    EXPECT_GT(figure->CountBones(), bones);
    EXPECT_EQ(NewestStep(), "mirror bones");

    // Show Default Pose: joints take their default angles.
    JointDOF dof;
    dof.enabled = true;
    dof.minAngle = -90;
    dof.maxAngle = 90;
    dof.defaultAngle = 30;
    upper->SetJointDOFZ(dof);
    // The angle is set to 0, away from the default of 30, so that both changes can be seen: the
    // first command takes the joint to 30 and the second brings it back to 0.
    upper->SetJointAngle('Z', 0);
    Command(CMD_OPTIONS_SHOW_DEFAULT_POSE);
    EXPECT_TRUE(JointResetUsesDefaultAngles);
    EXPECT_FLOAT_EQ(upper->dofZ.angle, 30.0f);
    Command(CMD_OPTIONS_SHOW_DEFAULT_POSE);
    EXPECT_FLOAT_EQ(upper->dofZ.angle, 0.0f);

    // Attributes: OK sets modified.
    project.modified = false;
    Command(CMD_FIGURE_ATTRIBUTES);
    EXPECT_TRUE(figure->modified || project.modified);

    // Figure New: a new figure becomes the edited one.
    const size_t figures = [&] {
        // The figures are counted along their linked list before and after, which shows that the
        // new figure is added beside the old one and does not replace it.
        size_t n = 0;
        for (NamedItem* i = project.figures.first; i; i = i->next) n++;
        return n;
    }();
    Command(CMD_FIGURE_NEW);
    EXPECT_NE(editor->figure, figure);
    size_t after = 0;
    for (NamedItem* i = project.figures.first; i; i = i->next) after++;
    EXPECT_EQ(after, figures + 1);
    EXPECT_EQ(project.currentFigure, editor->figure);
}

// The editor holds a plain pointer to the weight bone, so every delete, undo and redo that takes
// the bone out or brings it back has to leave that pointer either valid or null.
TEST_F(FigureEditorTest, UndoKeepsTheWeightBoneOnlyWhileItIsInTheFigure)
{
    lower->SetSelected(true, false, false);
    editor->SetWeightBone(lower);
    Command(CMD_EDIT_DELETE);  // the bone is deleted (kept by the step)
    Command(CMD_EDIT_UNDO);  // and comes back
    EXPECT_EQ(editor->weightBone, nullptr);  // no weight object: forgotten
    EXPECT_FALSE(lower->highlighted);
    Command(CMD_EDIT_REDO);  // deleted again: the editor keeps nothing of it
    EXPECT_EQ(editor->weightBone, nullptr);
    EXPECT_EQ(editor->hover->identity.kind, PICK_NOTHING);
}

TEST_F(FigureEditorTest, ADoubleClickOnAnIKHandleEditsOrDeletesTheChain)
{
    auto* chain = new IKChain("arm");
    // The chain gets its bones before it joins the figure, and the figure is prepared and
    // recomputed before the handle's pixel is worked out, since that pixel depends on the tip of
    // the lower bone and the handle's offset.
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    figure->PrepareIKChains();
    editor->RecomputeFigure();
    // The views draw in wire: the handle's cube is picked on its outline.
    const auto [cx, cy] = Pixel(Tip(lower) + chain->handleOffset);
    // 12 pixels to the left of the handle's centre, which is 1.2 units at 10 pixels a unit.
    const int x = cx - 12, y = cy;
    bool deleteIt = false;
    // deleteIt is captured by reference, so setting it later changes the answer of the same
    // responder from edit to delete.
    SetDialogResponder([&](const char* name, void* subject) {
        if (std::string(name) != "EditIKChain") return 2;
        auto* s = static_cast<EditIKChainDialog*>(subject);
        s->rotateChildren = true;
        s->deleteRequested = deleteIt;
        return 1;
    });
    // Without Show IK Controls the handle is not there to edit.
    FigureDisplay.showIKControls = false;
    editor->DoubleClick(pane, x, y, 1);
    EXPECT_EQ(StepCount(), 0);

    FigureDisplay.showIKControls = true;
    editor->DoubleClick(pane, x, y, 1);
    EXPECT_EQ(NewestStep(), "edit IK chain");
    EXPECT_TRUE(chain->rotateChildren);

    deleteIt = true;
    editor->DoubleClick(pane, x, y, 1);
    EXPECT_EQ(NewestStep(), "delete IK chain");
    EXPECT_EQ(figure->FindIKChain("arm"), nullptr);
    Command(CMD_EDIT_UNDO);
    EXPECT_NE(figure->FindIKChain("arm"), nullptr);
}

TEST_F(FigureEditorTest, HoverHighlightsNamesTheItemAndSkipsAnUnmovedPointer)
{
    editor->SelectTool(FIGURE_TOOL_SELECT, 1);
    const auto [x, y] = Pixel({0, 5, 0});
    // The flag is cleared before the move so that a true value afterwards can come from that move
    // alone. The same is done again for the second move.
    editor->redrawViews = false;
    editor->MouseMove(pane, x, y, 0);
    EXPECT_TRUE(upper->highlighted);
    EXPECT_TRUE(editor->redrawViews);
    EXPECT_EQ(frame->GetStatusWindow()->leftText, std::string(upper->GetKindName()) + ": upper");
    // The same pixel again picks nothing anew.
    editor->redrawViews = false;
    editor->MouseMove(pane, x, y, 0);
    EXPECT_FALSE(editor->redrawViews);
    // Off the bone the highlight goes.
    editor->MouseMove(pane, x + 200, y, 0);
    // 200 pixels are 20 units to the side, well clear of both bones.
    EXPECT_FALSE(upper->highlighted);
    EXPECT_TRUE(editor->redrawViews);
    // Drag Select hovers over nothing: the base's readout runs instead.
    editor->SelectTool(FIGURE_TOOL_DRAG_SELECT, 1);
    editor->MouseMove(pane, x, y, 0);
    EXPECT_FALSE(upper->highlighted);
}

// A left click on empty space takes the selection away with every tool that
// selects bones by clicking. (Edit Bone and Rotate Bone are left out: the
// track ball of a selected bone takes the clicks around it, at the size the
// views give it when they draw.)
TEST_F(FigureEditorTest, AClickOnEmptySpaceDeselectsTheBones)
{
    // A point near the corner of the pane: 350 pixels left of the middle and 270 below it, which
    // leaves 50 and 30 pixels to the edges and keeps it far from the bones.
    const auto [x, y] = Pixel({-35.0f, -27.0f, 0.0f});
    for (int32_t tool : {FIGURE_TOOL_SELECT, FIGURE_TOOL_ADD_BONES, FIGURE_TOOL_BONE_LENGTH,
                         FIGURE_TOOL_ROTATE_BONE_PLAIN, FIGURE_TOOL_ROTATE_JOINTS}) {
        SCOPED_TRACE(tool);
        editor->SelectTool(tool, 1);
        // Both bones are selected again for every tool, because the click of the pass before has
        // just deselected them.
        upper->SetSelected(true, false, false);
        lower->SetSelected(true, false, false);
        // A release waits in the queue, so a tool that picked something
        // after all sees a click rather than waiting for one.
        Post(plat::WM_LBUTTONUP, x, y);
        editor->MouseDown(pane, x, y, 1, true);
        // A tool that picked nothing may leave the release in the queue. It is taken out here so
        // that the next tool does not receive it.
        DrainQueue();
        EXPECT_FALSE(upper->selected);
        EXPECT_FALSE(lower->selected);
    }
    // Changing the selection is not recorded as an undo step, whichever of these tools does it.
    EXPECT_EQ(StepCount(), 0);
}

TEST_F(FigureEditorTest, PropertiesRenameTheFigureUnlessTheNameIsTaken)
{
    auto* other = new Figure("other");
    ASSERT_TRUE(project.AddFigure(other));
    std::string wanted = "walker";
    // The responder reads the wanted name by reference, so the second run of the command offers
    // "other" without a new responder.
    SetDialogResponder([&](const char* name, void* subject) {
        if (std::string(name) != "EditFigure") return 2;
        static_cast<DocumentDialogSubject*>(subject)->name = wanted;
        return 1;
    });
    Command(CMD_FIGURE_PROPERTIES);
    EXPECT_STREQ(figure->GetName(), "walker");
    // rfind with position 0 tests for a prefix, so the title may carry more text after the name.
    EXPECT_EQ(frame->title.rfind("Figure: walker", 0), 0u);
    wanted = "other";  // taken: the name stays, silently
    const size_t boxes = Boxes().size();
    Command(CMD_FIGURE_PROPERTIES);
    EXPECT_STREQ(figure->GetName(), "walker");
    EXPECT_EQ(Boxes().size(), boxes);
}
