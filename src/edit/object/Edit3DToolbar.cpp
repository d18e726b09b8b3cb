// The object editor's tool toolbars: one button list per mode (Edit, Axis,
// Viewpoint, Point Edit), built once and kept while the colour scheme and the
// button size stay as they were, and the buttons' states kept in step with
// the editor's mode and tool.
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
#include "foundation/CommandIds.h"
#include "model/Bitmap.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// A button that carries one command. The method that lays it out decides its behaviour: Radios
// makes it one choice of several, Toggles passes the command for both down and up, and Pushes
// makes it a momentary button.
struct ToolEntry {
    const char* hint;
    int32_t command;
    int32_t icon;
};

// Groups every mode's toolbar starts with.
const ToolEntry kModes[] = {{"Object/Edit  <A>", CMD_MODE_EDIT, 1},
                            {"Object/Viewpoint  <V>", CMD_MODE_VIEWPOINT, 2},
                            {"Object/Axis  <O>", CMD_MODE_AXIS, 3},
                            {"Object/Point Edit  <P>", CMD_MODE_POINT_EDIT, 22}};
// These go through Toggles, not Radios, so their pressed state comes from the shared record in
// RefreshToolbarStates and no SetRadio call there covers them.
const ToolEntry kCoordinates[] = {{"World Coordinates  <w>", CMD_COORDINATES_WORLD, 14},
                                  {"Object Coordinates  <o>", CMD_COORDINATES_OBJECT, 15},
                                  {"Screen Coordinates  <j>", CMD_COORDINATES_SCREEN, 16}};
// A toggle with separate commands for down and up. RefreshToolbarStates looks the button up by
// downCommand alone, so that is the id its state must be recorded under.
struct AxisEntry {
    const char* hint;
    int32_t downCommand, upCommand, icon;
};
// The X button, for example, is built with CMD_AXIS_X as its down command and CMD_AXIS_FLIP_X as
// its up command.
const AxisEntry kAxes[] = {{"Enable X axis  <x>", CMD_AXIS_X, CMD_AXIS_FLIP_X, 11},
                           {"Enable Y axis  <y>", CMD_AXIS_Y, CMD_AXIS_FLIP_Y, 12},
                           {"Enable Z axis  <z>", CMD_AXIS_Z, CMD_AXIS_FLIP_Z, 13}};

const ToolEntry kEditTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                {"Drag Select  <d>", CMD_TOOL_DRAG_SELECT, 21},
                                {"Move  <m>", CMD_TOOL_MOVE, 4},
                                {"Rotate  <r>", CMD_TOOL_ROTATE, 5},
                                {"Non-Uniform Scale  <n>", CMD_TOOL_NON_UNIFORM_SCALE, 6},
                                {"Scale  <s>", CMD_TOOL_SCALE, 7},
                                {"Straight Path  <l>", CMD_TOOL_STRAIGHT_PATH, 8},
                                {"Curved Path  <p>", CMD_TOOL_CURVED_PATH, 9},
                                {"Texture UV  <U>", CMD_TOOL_TEXTURE_UV, 73}};
// The plug-in shapes are added straight after these with no caption between them, so they carry on
// from the x and y this table ends at.
const ToolEntry kShapes[] = {
    {"Add Sphere  <S>", CMD_TOOL_ADD_SPHERE, 24},      {"Add Cube  <C>", CMD_TOOL_ADD_CUBE, 56},
    {"Add Cylinder  <Y>", CMD_TOOL_ADD_CYLINDER, 25},  {"Add Primitive Mesh  <M>", CMD_TOOL_ADD_PRIMITIVE_MESH, 42},
    {"Add N-gon  <G>", CMD_TOOL_ADD_NGON, 43},         {"Text  <T>", CMD_TOOL_TEXT, 45},
    {"Warp Modifier  <W>", CMD_TOOL_WARP_MODIFIER, 46}};
// Tool commands are shared between modes: CMD_TOOL_MOVE is Move in Edit mode, Move Pivot here and
// Move View in Viewpoint mode. Code that handles such a command has to look at the mode too.
const ToolEntry kAxisTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                {"Drag Select  <d>", CMD_TOOL_DRAG_SELECT, 21},
                                {"Move Pivot  <m>", CMD_TOOL_MOVE, 4},
                                {"Rotate Pivot  <r>", CMD_TOOL_ROTATE, 5}};
// Zoom View borrows the non-uniform scale command, so this mode needs no tool id of its own for
// zooming.
const ToolEntry kViewTools[] = {{"Move View  <m>", CMD_TOOL_MOVE, 4},
                                {"Rotate View  <r>", CMD_TOOL_ROTATE, 5},
                                {"Zoom View  <s>", CMD_TOOL_NON_UNIFORM_SCALE, 6}};
const ToolEntry kViewPushes[] = {{"Frame View  <F>", CMD_VIEW_FRAME, 47},
                                 {"Frame All Views  <Ctrl+Sh+F>", CMD_VIEW_FRAME_ALL, 48}};
// The first three rows pair a select command with a filter command. The two facing rows repeat one
// command, so down and up send the same thing.
const AxisEntry kComponents[] = {{"Vertex Select  <v>", CMD_SELECT_VERTICES, CMD_FILTER_POINTS, 17},
                                 {"Edge Select  <e>", CMD_SELECT_EDGES, CMD_FILTER_EDGES, 18},
                                 {"Face Select  <g>", CMD_SELECT_FACES, CMD_FILTER_FACES, 19},
                                 {"Front Face Select  <[>", CMD_SELECT_FRONT_FACING, CMD_SELECT_FRONT_FACING, 78},
                                 {"Back Face Select  <]>", CMD_SELECT_BACK_FACING, CMD_SELECT_BACK_FACING, 79}};
const ToolEntry kPointTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                 {"Drag Select  <d>", CMD_TOOL_DRAG_SELECT, 21},
                                 {"Move  <m>", CMD_TOOL_MOVE, 4},
                                 {"Rotate  <r>", CMD_TOOL_ROTATE, 5},
                                 {"Non-Uniform Scale <n>", CMD_TOOL_NON_UNIFORM_SCALE, 6},
                                 {"Scale  <s>", CMD_TOOL_SCALE, 7},
                                 {"Add Edge", CMD_TOOL_ADD_EDGE, 72},
                                 {"Texture UV", CMD_TOOL_TEXTURE_UV, 73},
                                 {"Extrude Faces  <X>", CMD_TOOL_EXTRUDE_FACES, 49},
                                 {"Extrude Faces Connected  <Y>", CMD_TOOL_EXTRUDE_FACES_CONNECTED, 50},
                                 {"Peak Faces  <P>", CMD_TOOL_PEAK_FACES, 53},
                                 {"Bevel  <b>", CMD_TOOL_BEVEL, 54},
                                 {"Inset  <I>", CMD_TOOL_INSET, 76},
                                 {"Shell  <u>", CMD_TOOL_SHELL, 83},
                                 {"Bump  <B>", CMD_TOOL_BUMP, 82},
                                 {"Cut Faces  <C>", CMD_TOOL_CUT_FACES, 77},
                                 {"Topographical Knife  <k>", CMD_TOOL_TOPO_KNIFE, 106},
                                 {"Slide  <S>", CMD_TOOL_SLIDE, 84},
                                 {"Extrude Edges  <E>", CMD_TOOL_EXTRUDE_EDGES, 85}};

constexpr int32_t kCaptionHeight = 18;
// The icon of a plug-in button whose script has no picture of its own.
constexpr int32_t kPlugInIcon = 86;

// The "#button" picture of the installed mesh plug-in whose script this is,
// recoloured for the current scheme in the button's three states.
void GiveScriptPicture(ToolButton* button, void* script)
{
    ScriptEditService* service = GetScriptEditService();
    if (!button || !script) return;
    // Plug-ins are matched by script pointer, as the caller knows the script but not its index in
    // the service's list.
    for (int32_t index = 0; index < service->MeshPlugInCount(); index++) {
        if (service->MeshPlugIn(index).script != script) continue;
        std::vector<uint32_t> record;
        TBBitmap picture;
        // Without a usable picture the button is left as it was built, showing kPlugInIcon.
        if (!service->MeshPlugInButton(index, &record) || !picture.InitFromIconData(record.data(), false)) return;
        TBBitmap *normal = nullptr, *pressed = nullptr, *disabled = nullptr;
        MakeScriptButtonBitmaps(picture, &normal, &pressed, &disabled);
        button->SetBitmaps(normal, pressed, disabled);
        return;
    }
}

// Builds one list on a toolbar made only for building.
class ListBuilder {
public:
    explicit ListBuilder(bool large) : large(large)
    {
        // Flat colour schemes draw buttons edge to edge; the others leave one pixel between them.
        // The value is read once here, so a scheme change needs new lists, which ShowToolbar sees
        // to.
        gap = GuiColor(GC_FLAG_FLAT) == 0 ? 1 : 0;
        bigSide = large ? 45 : 30;
        // Wide enough for two big buttons and the gap between them: 2 * 30 + 1 = 61 pixels for the
        // small size, 2 * 45 + 1 = 91 for the large one, and one less in a flat scheme.
        builder.wrapWidth = 2 * bigSide + gap;
    }
    int32_t Width() const { return builder.wrapWidth; }

    // A caption spans the whole width and carries command -1, so it stands for no command. It is
    // placed by hand, and y then moves on by the caption's height and the gap, 19 pixels in a
    // scheme that is not flat.
    void Caption(const char* text)
    {
        NewRow();
        auto* b = new ToolButton(TB_CAPTION, builder.wrapWidth, kCaptionHeight, text, -1);
        b->MoveTo(0, y);
        builder.AddButton(b);
        y += kCaptionHeight + gap;
    }
    void Radios(std::initializer_list<ToolEntry> entries, bool big)
    {
        for (const ToolEntry& e : entries) builder.AddRadioButton(&x, &y, e.command, e.icon, e.hint, SizeClass(big));
    }
    // The table's length is deduced from the array type, so a row added to a table needs no count
    // changed elsewhere. The builder gets x and y by address and moves them on from button to
    // button.
    template <size_t N> void Radios(const ToolEntry (&entries)[N], bool big)
    {
        for (const ToolEntry& e : entries) builder.AddRadioButton(&x, &y, e.command, e.icon, e.hint, SizeClass(big));
    }
    // Returns the button, unlike Radios, so that BuildToolbar can replace a plug-in's icon after
    // the button has its place.
    ToolButton* Radio(const ToolEntry& e, bool big)
    {
        return builder.AddRadioButton(&x, &y, e.command, e.icon, e.hint, SizeClass(big));
    }
    template <size_t N> void Toggles(const AxisEntry (&entries)[N])
    {
        for (const AxisEntry& e : entries)
            builder.AddPushButton(&x, &y, e.downCommand, e.upCommand, e.icon, e.hint, SizeClass(false));
    }
    template <size_t N> void Toggles(const ToolEntry (&entries)[N])
    {
        for (const ToolEntry& e : entries)
            builder.AddPushButton(&x, &y, e.command, e.command, e.icon, e.hint, SizeClass(false));
    }
    // Laid out by the radio path to get big buttons in the same grid as the tools, then turned
    // into push buttons by changing the kind.
    template <size_t N> void Pushes(const ToolEntry (&entries)[N])
    {
        for (const ToolEntry& e : entries) {
            ToolButton* b = builder.AddRadioButton(&x, &y, e.command, e.icon, e.hint, SizeClass(true));
            b->kind = TB_PUSH;
        }
    }
    // Ends a half-filled row.
    void NewRow()
    {
        // At the start of a row there is nothing to end, so calling this twice in a row, as Space
        // followed by Caption does, adds no empty line.
        if (x == 0) return;
        x = 0;
        y = lastBottom();
    }
    void Space(int32_t pixels)
    {
        NewRow();
        y += pixels;
    }
    // Hands the finished list to the caller. It ends up in Edit3D's toolbars array, and
    // FreeToolbars frees it from there.
    ToolButton* Take() { return builder.TakeButtons(); }

private:
    // Small toolbars use classes 1 and 2, large ones 2 and 3. Class 2 is therefore the big button
    // of a small toolbar and also the small button of a large one.
    int32_t SizeClass(bool big) const { return big ? (large ? 3 : 2) : (large ? 2 : 1); }
    // The lowest edge of all buttons so far plus the gap. Starting from y means a new row can
    // never begin above the current one.
    int32_t lastBottom() const
    {
        int32_t bottom = y;
        for (const ToolButton* b = builder.buttons; b; b = b->next) bottom = std::max(bottom, b->y2 + gap);
        return bottom;
    }

    ToolbarWindow builder{nullptr, nullptr, 0};
    bool large;
    int32_t gap = 1, bigSide = 30;
    // Where the next button goes. All the layout methods share this position, so the order of
    // their calls is the order on screen.
    int32_t x = 0, y = 0;
};

} // namespace

Edit3D::~Edit3D()
{
    FreeToolbars();
    // Only this editor's own notices are taken out; if another object has installed its notices
    // since, they stay.
    if (theMorphTargetNotices.Get() == &morphNotices) theMorphTargetNotices.Install(nullptr);
}

void Edit3D::SetMode(int32_t newMode, int32_t flag)
{
    // Read before state.SetMode changes it, because the test after the switch still needs the old
    // mode.
    const int32_t oldMode = state.mode;
    // A highlight of the old mode's element must not outlive it.
    if ((newMode != oldMode || flag) && ClearHighlight()) redrawViews = true;
    state.lastHoverX = state.lastHoverY = -1;
    state.SetMode(newMode, flag != 0);
    // Copied back from the state, not from newMode, so the editor's own fields match what the
    // state settled on. The tool is read again as well, since a mode switch can bring another
    // tool.
    mode = state.mode;
    tool = state.tool;
    // The mode decides what the views show of the meshes (the editing
    // display, a subdivision surface's cage): draw them again whole, not
    // only their overlays.
    if (state.mode != oldMode || flag) {
        redrawViews = true;
        // A new mode starts from its own style again.
        for (bool& chosen : styleChosenInMode) chosen = false;
    }
}

// Picking the tool already in use changes no highlight unless flag forces it. Unlike SetMode, this
// asks for a redraw of the views only when a highlight was really removed.
void Edit3D::SelectTool(int32_t newTool, int32_t flag)
{
    // The new tool hovers over other things, if at all: the old highlight goes.
    if ((newTool != state.tool || flag) && ClearHighlight()) redrawViews = true;
    state.lastHoverX = state.lastHoverY = -1;
    state.SelectTool(newTool, flag != 0);
    tool = state.tool;
}

void Edit3D::FreeToolbars()
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    for (ToolButton*& list : toolbars) {
        // The frame's toolbar only borrows the list. It must let go before the list is freed, or
        // it would go on drawing and hit-testing freed buttons.
        if (tools && tools->buttons == list) tools->buttons = nullptr;
        FreeToolButtonList(list);
        // ShowToolbar takes a null first entry as the sign that all four lists have to be built
        // again.
        list = nullptr;
    }
}

// Every list starts with the mode, coordinate and axis groups, then adds what its mode needs; an
// unknown mode gets just the common groups. The caller owns the returned list.
ToolButton* Edit3D::BuildToolbar(int32_t forMode)
{
    ListBuilder b(theSettings.largeToolbarButtons);
    // One width serves all four lists, since ShowToolbar builds them together with the same button
    // size and scheme. InstallToolbar passes it on.
    toolbarWidth = b.Width();
    b.Caption("Mode");
    b.Radios(kModes, true);
    b.Caption("Coord");
    b.Toggles(kCoordinates);
    b.Caption("Axis");
    b.Toggles(kAxes);
    switch (forMode) {
    case MODE_EDIT:
        b.Caption("Tools");
        b.Radios(kEditTools, true);
        b.Caption("Shapes");
        b.Radios(kShapes, true);
        // One button per installed plug-in shape script, in the list's order,
        // showing the script's own picture when it has one.
        for (size_t i = 0; i < state.plugInNames.size() && i <= size_t(CMD_TOOL_PLUG_IN_LAST - CMD_TOOL_PLUG_IN_FIRST); i++) {
            // The position in the name list fixes the command: the third name, i = 2, gets
            // CMD_TOOL_PLUG_IN_FIRST + 2. The loop's bound stops before the ids run past
            // CMD_TOOL_PLUG_IN_LAST, so further plug-ins get no button.
            ToolButton* button =
                b.Radio({state.plugInNames[i].c_str(), CMD_TOOL_PLUG_IN_FIRST + int32_t(i), kPlugInIcon}, true);
            // The script list may be shorter than the name list. A missing script is passed as
            // null, and the button then keeps the general plug-in icon.
            GiveScriptPicture(button, i < state.plugInScripts.size() ? state.plugInScripts[i] : nullptr);
        }
        break;
    case MODE_AXIS:
        b.Caption("Tools");
        b.Radios(kAxisTools, true);
        break;
    case MODE_VIEWPOINT:
        b.Caption("Tools");
        b.Radios(kViewTools, true);
        b.Space(10);
        b.Pushes(kViewPushes);
        break;
    case MODE_POINT_EDIT:
        b.Caption("Component");
        b.Toggles(kComponents);
        b.Caption("Tools");
        b.Radios(kPointTools, true);
        break;
    default:
        break;
    }
    return b.Take();
}

void Edit3D::ShowToolbar(int32_t scheme)
{
    StandInEditor::ShowToolbar(scheme);
    // The lists follow the colour scheme, the button size and the installed
    // mesh plug-ins.
    const bool large = theSettings.largeToolbarButtons;
    // The built scheme and size mean something only once lists exist, hence the toolbarsBuilt test
    // first.
    if (toolbarsBuilt && (builtScheme != theGuiColors.current || builtLarge != large)) FreeToolbars();
    // TakeInstalledPlugIns must stay on the left of the &&. It also fills the state's plug-in
    // list, which the very first build needs while toolbarsBuilt is still false.
    if (TakeInstalledPlugIns() && toolbarsBuilt) FreeToolbars();
    if (!toolbars[0]) {
        // All four are built at once, indexed by mode number, so a later mode switch only swaps a
        // pointer.
        for (int32_t m = 0; m < 4; m++) toolbars[m] = BuildToolbar(m);
        builtScheme = theGuiColors.current;
        builtLarge = large;
        toolbarsBuilt = true;
    }
    InstallToolbar(state.mode);
}

// Returns true when the state's plug-in list was rebuilt, which makes existing toolbars out of
// date.
bool Edit3D::TakeInstalledPlugIns()
{
    ScriptEditService* service = GetScriptEditService();
    const int32_t count = service->MeshPlugInCount();
    // Only a count above the one last built triggers a rebuild; an equal or smaller count leaves
    // the list alone.
    if (count <= state.plugInListBuilt) return false;
    std::vector<PlugInEntry> installed;
    // The whole list is read again from index 0, not just the newcomers, because BuildPlugInList
    // is given the full set.
    for (int32_t i = 0; i < count; ++i) {
        const ScriptEditService::PlugIn p = service->MeshPlugIn(i);
        installed.push_back({p.name, p.script});
    }
    state.BuildPlugInList(installed);
    return true;
}

void Edit3D::InstallToolbar(int32_t forMode)
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    // Does nothing without a frame, for a mode outside 0 to 3, or before the lists are built.
    if (!tools || forMode < 0 || forMode > 3 || !toolbars[forMode]) return;
    tools->buttons = toolbars[forMode];
    tools->wrapWidth = toolbarWidth;
    tools->rightClicksAllowed = false;
    // The lists differ in length, so a scroll offset left from a longer one could push a shorter
    // one out of sight.
    tools->scroll = 0;
    // The frame gives the column its width at its next layout (a mode switch
    // lays it out after the editor is active).
    tools->Layout();
    // Comes after the list is in place, because it works on whatever list the frame's toolbar
    // holds.
    RefreshToolbarStates();
}

void Edit3D::RefreshToolbarStates()
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    if (!tools || !tools->buttons) return;
    bool ours = false;
    // The frame has one tool toolbar for all editors. If it shows a list that isn't one of these
    // four, its states are left alone.
    for (ToolButton* list : toolbars) ours = ours || list == tools->buttons;
    if (!ours) return;
    // What the editors set through the shared record (coordinates, axes, components).
    for (ToolButton* b = tools->buttons; b; b = b->next)
        if (const ToolButtonState* known = theGlobalToolbar.Find(b->downCommand)) b->state = known->state;
    // Mode and tool are set after the copy from the shared record, so the editor's own state wins
    // for these two groups.
    tools->SetRadio(CMD_MODE_EDIT, CMD_MODE_VIEWPOINT, ModeCommand(state.mode), 0);
    // The range runs up to the last plug-in command, so choosing a plug-in shape also releases the
    // built-in tool that was down, and the other way round.
    tools->SetRadio(CMD_TOOL_MOVE, CMD_TOOL_PLUG_IN_LAST, state.CurrentToolCommand(), 0);
}

void Edit3D::RedrawToolbar()
{
    if (theFrame) theFrame->DrawToolbarWindow();
}
