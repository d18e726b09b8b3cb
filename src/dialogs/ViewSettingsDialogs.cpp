/*
 * Runs the dialogs for viewport options, layers, ghosts, the grid, object statistics and the item
 * list. The viewport, ghost and grid dialogs work on a copy: the Run function fills it from the
 * program's settings, Fill shows it, Read checks the controls into it, and only OK copies it back.
 * The layer dialog instead applies each click to the document at once and keeps the opening values
 * to return to. The item list keeps two arrays in step with its sorted rows and passes the
 * selection on after OK.
 */
#include "dialogs/ViewSettingsDialogs.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/ToolbarStates.h"
#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "model/EditingSettings.h"
#include "foundation/Math3D.h"
#include "foundation/OSLayer.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "model/Project.h"
#include "platform/Dialog.h"

#include <algorithm>


namespace {

// Without a current drawer the screen drawer answers; that may be null too, so callers test the
// result before asking for its abilities.
Draw3D* CurrentDrawer() { return theDrawers.current ? theDrawers.current : theDrawers.screenDrawer; }

// A check box of a form and the setting it shows and sets.
template <class Values>
struct CheckBoxField {
    int id;
    // A pointer to member names a bool within the settings type, not in one object, so one table
    // serves both to fill the form and to read it back.
    bool Values::*setting;
};

// The viewport's check boxes for the workspace and for the output.
constexpr CheckBoxField<ViewOptions> kWorkspaceBoxes[] = {
    {1031, &ViewOptions::textures},    {1032, &ViewOptions::mipMaps},
    {1033, &ViewOptions::transparency}, {1034, &ViewOptions::antiAliased},
    {1035, &ViewOptions::shadows},     {1042, &ViewOptions::fog},
    {1044, &ViewOptions::backside},    {1045, &ViewOptions::useShaders},
};
// The output has no boxes for backside and useShaders, so those two keep the values that were
// copied into the dialog.
constexpr CheckBoxField<ViewOptions> kOutputBoxes[] = {
    {1036, &ViewOptions::textures},    {1037, &ViewOptions::mipMaps},
    {1038, &ViewOptions::transparency}, {1039, &ViewOptions::antiAliased},
    {1040, &ViewOptions::shadows},     {1043, &ViewOptions::fog},
};
// The grid dialog's check boxes.
constexpr CheckBoxField<GridDialogValues> kGridBoxes[] = {
    {1031, &GridDialogValues::showGrid},          {1032, &GridDialogValues::blackLines},
    {1033, &GridDialogValues::snapToGrid},        {1034, &GridDialogValues::angleSnap},
    {1035, &GridDialogValues::showWireframeAxis}, {1036, &GridDialogValues::showScale},
    {1037, &GridDialogValues::rightAngles},
};

// The array is taken by reference so that N follows from the table and the loop covers each row.
// ReadCheckBoxes is the exact reverse.
template <class Values, size_t N>
void FillCheckBoxes(const BaseDialog& dialog, const CheckBoxField<Values> (&boxes)[N], const Values& values)
{
    for (const CheckBoxField<Values>& box : boxes) dialog.SetCheck(box.id, values.*box.setting);
}

template <class Values, size_t N>
void ReadCheckBoxes(const BaseDialog& dialog, const CheckBoxField<Values> (&boxes)[N], Values& values)
{
    for (const CheckBoxField<Values>& box : boxes) values.*box.setting = dialog.IsChecked(box.id);
}

} // namespace

// ---- Viewport preferences ----

EditViewportDialog::EditViewportDialog() : BaseDialog("EditViewport")
{
    SetPositionGroup(theDialogPositions.general);
}

void EditViewportDialog::Fill() const
{
    // 0 and 1 have buttons of their own; any other value shows as 1064, which Read turns into 2.
    const int shading = workspace.shading == 0 ? 1062 : workspace.shading == 1 ? 1063 : 1064;
    for (int id = 1062; id <= 1064; id++) SetCheck(id, id == shading);
    FillCheckBoxes(*this, kWorkspaceBoxes, workspace);
    EnableControl(1033, true);
    SetCheck(1065, !workspace.preferGLSL);
    SetCheck(1066, workspace.preferGLSL);
    SetIntText(1000, workspace.samplesPerPixel);
    FillCheckBoxes(*this, kOutputBoxes, output);
    Draw3D* drawer = CurrentDrawer();
    // What the drawer cannot do is greyed out but still filled, so the stored setting stays
    // visible.
    const bool multisampling = drawer && drawer->HasMultisample();
    EnableControl(1034, multisampling);
    EnableControl(1086, multisampling);
    EnableControl(1000, multisampling);
    EnableControl(1045, drawer && drawer->HasShaderSupport());
}

bool EditViewportDialog::Read()
{
    Draw3D* drawer = CurrentDrawer();
    const bool multisampling = drawer && drawer->HasMultisample();
    // The maximum is kept at 1 or more, so that the range 1 to maximum is never empty, even
    // without a drawer.
    const int maximum = std::max(1, drawer ? drawer->GetMaxSamples() : 1);
    int32_t samples = workspace.samplesPerPixel;
    if (ReadIntegerInRange(1000, &samples, 1, maximum) < 0) {
        // A bad sample count matters only if anti-aliasing is available and checked. Otherwise 1
        // stands in for it and the form is still accepted. The refusal comes before any setting is
        // written, so the copy stays whole.
        if (multisampling && IsChecked(1034)) {
            ShowMessage("samples: malformed number");
            return false;
        }
        samples = 1;
    }
    // If none of the three buttons is checked, the shading keeps its value.
    if (IsChecked(1062)) workspace.shading = 0;
    else if (IsChecked(1063)) workspace.shading = 1;
    else if (IsChecked(1064)) workspace.shading = 2;
    ReadCheckBoxes(*this, kWorkspaceBoxes, workspace);
    // A drawer without multisampling must not overwrite the count: a stored 4 stays 4 for a drawer
    // that can use it.
    if (multisampling) workspace.samplesPerPixel = samples;
    workspace.preferGLSL = IsChecked(1066);
    ReadCheckBoxes(*this, kOutputBoxes, output);
    return true;
}

int32_t EditViewportDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

int RunEditViewportDialog()
{
    EditViewportDialog dialog;
    dialog.workspace = theViewOptions.workspace;
    dialog.output = theViewOptions.output;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // Both sets are replaced only after OK; any other result returns above and leaves the
    // program's options alone.
    theViewOptions.workspace = dialog.workspace;
    theViewOptions.output = dialog.output;
    // The default pane shading is a separate variable and has to follow the workspace's shading
    // here.
    theDefaultPaneShading = dialog.workspace.shading;
    return result;
}

// ---- Layers ----

EditLayersDialog::EditLayersDialog(Project* project, EditKx* editor, EditableScreen* document)
    : BaseDialog("EditLayers"), project(project), editor(editor), document(document)
{
    SetPositionGroup(theDialogPositions.general);
    table = document ? document->GetLayerTable() : nullptr;
    // Each value is taken twice: the working copy follows the clicks, the opening copy stays
    // unchanged for Restore. Without a table the members keep their initial values.
    if (table) {
        visibleMask = openingVisibleMask = table->visibleMask;
        lockedMask = openingLockedMask = table->lockedMask;
        defaultLayer = openingDefaultLayer = table->defaultLayer;
    }
}

void EditLayersDialog::Fill() const
{
    for (int i = 0; i < 8; i++) {
        // Bit i stands for layer i: a visible mask of 5 (bits 0 and 2) checks 1031 and 1033. The
        // locked mask works the same way from 1039, while the default layer is a plain index and
        // checks one button from 1062 on.
        SetCheck(1031 + i, visibleMask & (1 << i));
        SetCheck(1039 + i, lockedMask & (1 << i));
        SetCheck(1062 + i, i == defaultLayer);
    }
}

// Writes the working values to the table first, then has the document apply them, and only then
// redraws, so that the windows and buttons show the new state. Without a table just the redraw
// remains.
void EditLayersDialog::Apply()
{
    if (table) {
        table->SetVisibleMask(visibleMask);
        table->SetLockedMask(lockedMask);
        // Only 0 to 7 are layers; any other index leaves the table's default as it is.
        if (defaultLayer >= 0 && defaultLayer < 8) table->defaultLayer = defaultLayer;
        if (document) document->ApplyLayerTable();
    }
    if (theFrame) {
        theFrame->DrawGraphicsWindows(0);
        // The current editor then shows the layer buttons as they now are.
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, CMD_UPDATE_BUTTONS, 0);
        theFrame->DrawGlobalToolbarWindow();
    }
    redrawPending = false;
}

// Resets only the working values. The document and windows follow when the caller runs Apply, and
// the check boxes when it runs Fill.
void EditLayersDialog::Restore()
{
    visibleMask = openingVisibleMask;
    lockedMask = openingLockedMask;
    defaultLayer = openingDefaultLayer;
}

int32_t EditLayersDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        Fill();
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    const int id = event->code;
    if (id >= 1031 && id < 1039) {
        // The box's distance from 1031 is its layer: id 1033 gives 1 << 2 = 4, which is set or
        // cleared without touching the other layers' bits.
        const int bit = 1 << (id - 1031);
        visibleMask = IsChecked(id) ? visibleMask | bit : visibleMask & ~bit;
        Apply();
        return 0;
    }
    if (id >= 1039 && id < 1047) {
        const int bit = 1 << (id - 1039);
        lockedMask = IsChecked(id) ? lockedMask | bit : lockedMask & ~bit;
        Apply();
        return 0;
    }
    if (id >= 1062 && id < 1070) {
        // A message from a button that is not checked must not move the default layer.
        if (IsChecked(id)) defaultLayer = id - 1062;
        Apply();
        return 0;
    }
    switch (id) {
    case kOK:
        // OK builds both masks anew from the boxes, so the result does not depend on each click
        // having arrived as an event. The default layer keeps its value if no button is checked.
        visibleMask = lockedMask = 0;
        for (int i = 0; i < 8; i++) {
            if (IsChecked(1031 + i)) visibleMask |= 1 << i;
            if (IsChecked(1039 + i)) lockedMask |= 1 << i;
            if (IsChecked(1062 + i)) defaultLayer = i;
        }
        EndModalDialog(this, kOK);
        Apply();
        return 1;
    case kCancel:
        // Clicks have already changed the document, so closing is not enough: the opening values
        // must be applied again.
        Restore();
        EndModalDialog(this, kCancel);
        Apply();
        return 1;
    case kReset:
        Restore();
        // The dialog stays open after a reset, so its boxes have to be filled again as well.
        Fill();
        Apply();
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunEditLayersDialog(Project* project, EditKx* editor, EditableScreen* document)
{
    EditLayersDialog dialog(project, editor, document);
    const int result = LaunchDialog(dialog);
    // A responder stands in for the whole run: its answer still takes effect.
    if (HasDialogResponder()) {
        // For an answer other than OK the opening values are put back before Apply, so that the
        // layers end as they began.
        if (result != DIALOG_OK) dialog.Restore();
        dialog.Apply();
    }
    return result;
}

// ---- Ghosts ----

GhostSettingsDialog::GhostSettingsDialog() : BaseDialog("EditGhostSettings")
{
    SetPositionGroup(theDialogPositions.general);
}

void GhostSettingsDialog::Fill() const
{
    SetCheck(1062, values.keyFrames);
    SetCheck(1063, !values.keyFrames);
    // Key frame mode has no step, so the field is blank; values.step still holds the last one and
    // shows again in fixed step mode.
    if (values.keyFrames) SetControlText(1000, "");
    else SetIntText(1000, values.step);
    SetIntText(1001, values.count);
}

bool GhostSettingsDialog::Read()
{
    const bool fixedStep = IsChecked(1063);
    // The numbers are read into locals, and values is written only after every check has passed,
    // so a refusal leaves it unchanged.
    int32_t step = values.step, count = values.count;
    // A refused number keeps the focus on its field, as every other
    // settings check does.
    auto refuse = [this](int control, const char* message) {
        ShowMessage(message);
        FocusControl(control);
        return false;
    };
    // The step counts only in fixed step mode, where 1 to 100 is accepted; in key frame mode its
    // blank field must not be read, as it would be refused.
    if (fixedStep) {
        if (ReadInteger(1000, &step) != 0) return refuse(1000, "step size: malformed number");
        if (step < 1 || step > 100) return refuse(1000, "bad step size");
    }
    if (ReadInteger(1001, &count) != 0) return refuse(1001, "count: malformed number");
    if (count < 1 || count > 10) return refuse(1001, "bad count: valid values are 1 to 10");
    values.keyFrames = IsChecked(1062);
    // Choosing key frames keeps the earlier step for a later return to fixed steps.
    if (!values.keyFrames) values.step = step;
    values.count = count;
    return true;
}

int32_t GhostSettingsDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

int RunGhostSettingsDialog()
{
    GhostSettingsDialog dialog;
    dialog.values = theGhostSettings;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) theGhostSettings = dialog.values;
    return result;
}

// ---- Grid ----

GridDialogValues GridDialogValues::FromProgram()
{
    GridDialogValues v;
    v.showGrid = theGuiOptions.ShowGrid;
    v.blackLines = theGridOptions.blackGrid;
    v.automaticSpacing = ProgramGridSettings.autoSpacing;
    v.objectSpacing = ProgramGridSettings.objectSpacing;
    v.sceneSpacing = ProgramGridSettings.sceneSpacing;
    v.snapToGrid = GridSnap;
    v.snapSpacing = GridSpacing;
    v.angleSnap = AngleSnapping.angleSnap;
    v.snapAngle = AngleSnapping.angleStep;
    // The flag is one bit of a larger word; any nonzero result of the mask becomes true.
    v.showWireframeAxis = theSettings.guiSettings & GUI_SHOW_AXIS;
    v.showScale = theSettings.showScale;
    v.rightAngles = AngleSnapping.rightAngles;
    return v;
}

// Some settings live in more than one place: the shown grid in ShowGrid and a flag bit, automatic
// spacing and snapping in two variables each. They are written together here so that they cannot
// drift apart.
void GridDialogValues::ToProgram() const
{
    theGuiOptions.ShowGrid = showGrid;
    // Sets or clears one flag and leaves the other bits of guiSettings as they are.
    auto bit = [](uint32_t b, bool on) { theSettings.guiSettings = on ? theSettings.guiSettings | b : theSettings.guiSettings & ~b; };
    bit(GUI_SHOW_GRID, showGrid);
    bit(GUI_SHOW_AXIS, showWireframeAxis);
    theGridOptions.blackGrid = blackLines;
    ProgramGridSettings.autoSpacing = theGridOptions.automaticSpacing = automaticSpacing;
    ProgramGridSettings.objectSpacing = objectSpacing;
    ProgramGridSettings.sceneSpacing = sceneSpacing;
    GridSnap = theToolbarOptions.snapToGrid = snapToGrid;
    GridSpacing = snapSpacing;
    AngleSnapping.angleSnap = angleSnap;
    AngleSnapping.angleStep = snapAngle;
    AngleSnapping.rightAngles = rightAngles;
    theSettings.showScale = showScale;
}

GridSettingsDialog::GridSettingsDialog() : BaseDialog("EditGridSettings")
{
    SetPositionGroup(theDialogPositions.general);
}

void GridSettingsDialog::Fill() const
{
    FillCheckBoxes(*this, kGridBoxes, values);
    SetCheck(1062, values.automaticSpacing);
    SetCheck(1063, !values.automaticSpacing);
    SetFloatText(1000, 2, 0, values.objectSpacing);
    SetFloatText(1001, 2, 0, values.sceneSpacing);
    SetFloatText(1002, 2, 0, values.snapSpacing);
    SetFloatText(1003, 2, 0, values.snapAngle);
}

bool GridSettingsDialog::Read()
{
    // The boxes go straight into values, even if a number below is refused. That copy reaches the
    // program only through ToProgram after OK.
    ReadCheckBoxes(*this, kGridBoxes, values);
    values.automaticSpacing = IsChecked(1062);
    const bool fixed = IsChecked(1063);
    struct Field {
        int id;
        float* value;
        // Tells whether the field is in use: the two grid sizes only with fixed spacing, snap size
        // and angle only while their boxes are checked.
        bool check;
        const char* label;
        float minimum, maximum;
    } fields[] = {
        {1000, &values.objectSpacing, fixed, "object grid size", 0.001f, 1000000.0f},
        {1001, &values.sceneSpacing, fixed, "scene grid size", 0.001f, 1000000.0f},
        {1002, &values.snapSpacing, IsChecked(1033), "grid snap size", 0.001f, 1000000.0f},
        {1003, &values.snapAngle, IsChecked(1034), "grid snap angle", 0.0f, 90.0f},
    };
    for (const Field& f : fields) {
        double number = *f.value;
        const int result = ReadFloatChecked(f.id, &number, f.check, f.label, f.minimum, f.maximum);
        // A field not in use is still taken when it reads, but only inside
        // its range: a spacing of 0 would stall the grid once it is used.
        // Otherwise it keeps its value silently.
        if (result == 0) {
            // For a field in use the limits were handed to ReadFloatChecked; for the others they
            // are tested here. With snapping off, a snap size of 0 is below 0.001 and the old size
            // stays, while an angle of 0 is within 0 to 90 and is taken.
            if (f.check || (number >= f.minimum && number <= f.maximum)) *f.value = static_cast<float>(number);
        } else if (f.check) {
            // Only a field in use can hold the dialog open; fields earlier in the table may
            // already have been stored in values by then.
            return false;
        }
    }
    return true;
}

int32_t GridSettingsDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        Fill();
        return 0;
    }
    if (IsCommand(event, kOK)) {
        // Nothing is applied until every check has passed, so a refused OK
        // leaves the settings as they were and Cancel has nothing to undo.
        if (Read()) EndModalDialog(this, kOK);
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    if (IsCommand(event, kReset)) {
        const GridDialogValues program = GridDialogValues::FromProgram();
        values.snapSpacing = program.snapSpacing;
        values.snapAngle = program.snapAngle;
        values.objectSpacing = program.objectSpacing;
        // Fill writes all the controls from values, so entries typed since the last Read are
        // dropped along with the reset.
        Fill();
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunGridSettingsDialog()
{
    GridSettingsDialog dialog;
    dialog.values = GridDialogValues::FromProgram();
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    dialog.values.ToProgram();
    // The project's copy is taken after ToProgram, so it gets the new spacings. The third spacing
    // has no field in this dialog and is passed on as the program holds it.
    if (Project* project = CurrentProject) {
        project->objectGridSpacing = ProgramGridSettings.objectSpacing;
        project->sceneGridSpacing = ProgramGridSettings.sceneSpacing;
        project->thirdGridSpacing = ProgramGridSettings.thirdSpacing;
        project->gridAuto = ProgramGridSettings.autoSpacing;
    }
    return result;
}

// ---- Object statistics ----

ObjectInfoDialog::ObjectInfoDialog() : BaseDialog("ShowObjectInfo")
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t ObjectInfoDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        SetControlText(1079, (className + ": \"" + name + "\"").c_str());
        SetCountText(1080, counters.points);
        SetCountText(1081, counters.edges);
        SetCountText(1082, counters.faces);
        SetByteCountText(1083, counters.bytes);
        return 0;
    }
    if (IsCommand(event, kOK) || IsCommand(event, kCancel)) {
        // The command's own code becomes the dialog's result, which lets one branch serve both OK
        // and Cancel.
        EndModalDialog(this, event->code);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunObjectInfoDialog(EditableScreen* document)
{
    ObjectInfoDialog dialog;
    // Without a document the dialog still opens, with an empty name and the counters at their
    // initial values.
    if (document) {
        dialog.className = document->GetClassName();
        dialog.name = document->GetName();
        document->AddStatistics(&dialog.counters);
    }
    return LaunchDialog(dialog);
}

// ---- Item list ----

ItemListDialog::ItemListDialog() : BaseDialog("EDITITEMLIST")
{
    SetPositionGroup(theDialogPositions.general);
}

void ItemListDialog::Fill()
{
    plat::Dialog* d = RunningDialog();
    if (!d) return;
    d->Focus(1021);
    // The sorted list tells where each name went; the arrays follow it so
    // that items of the same name keep their own rows. Filled and sorted at
    // once: a scene of thousands of elements opens at once.
    std::vector<std::string> names;
    names.reserve(items.size());
    // Unnamed items get an empty string, so that names has one entry per item and its indices
    // match those of items.
    for (Animatable* item : items) names.emplace_back(item->GetName() ? item->GetName() : "");
    std::vector<size_t> order;
    // order[row] is the index an item had before sorting: names "b", "a" give {1, 0}, so row 0
    // takes items[1]. If the sizes differ, the rows cannot be matched and both arrays stay as they
    // were.
    if (!d->SetRows(1021, names, &order) || order.size() != items.size()) return;
    std::vector<Animatable*> sortedItems(items.size());
    std::vector<uint8_t> sortedSelected(selected.size());
    for (size_t row = 0; row < order.size(); row++) {
        sortedItems[row] = items[order[row]];
        if (order[row] < selected.size() && row < sortedSelected.size()) sortedSelected[row] = selected[order[row]];
    }
    // Both arrays are replaced together, because one row number indexes them both, here and when
    // OK is handled.
    items = std::move(sortedItems);
    selected = std::move(sortedSelected);
    // The list shows a single selection, so only the first selected item in sorted order is
    // marked.
    for (size_t i = 0; i < selected.size(); i++)
        if (selected[i]) {
            d->SetSelection(1021, static_cast<int>(i));
            break;
        }
}

int32_t ItemListDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG || IsCommand(event, kReset)) {
        Fill();
        return event->kind == WE_INIT_DIALOG ? 0 : 1;
    }
    if (IsCommand(event, kOK)) {
        EndModalDialog(this, kOK);
        // All marks are cleared before the chosen row is set, so at most one item ends up
        // selected, and none if the list reports no valid row.
        std::fill(selected.begin(), selected.end(), uint8_t{0});
        if (plat::Dialog* d = RunningDialog()) {
            const int row = d->GetSelection(1021);
            if (row >= 0 && static_cast<size_t>(row) < selected.size()) selected[row] = 1;
        }
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunItemListDialog(EditableScreen* document)
{
    ItemListDialog dialog;
    Animatable* first = document ? document->GetItems() : nullptr;
    const int count = first ? first->CountTree() : 0;
    if (count > 0) {
        // The array is sized from the tree's own count plus one spare null entry, and n is limited
        // to that count before it is used, so the loop stays within the entries collected.
        std::vector<Animatable*> collected(static_cast<size_t>(count) + 1, nullptr);
        int n = 0;
        first->CollectTree(collected.data(), &n);
        n = std::min(n, count);
        for (int i = 0; i < n; i++) {
            if (!collected[i]) continue;
            // An item and its mark are added as a pair, which keeps the two arrays the same
            // length. The pointers still belong to the document.
            dialog.items.push_back(collected[i]);
            dialog.selected.push_back(collected[i]->IsSelected() ? 1 : 0);
        }
    }
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // Each listed item is set, not just the chosen one, so items selected earlier lose their
    // selection: with three selected before, OK leaves the one chosen row.
    for (size_t i = 0; i < dialog.items.size() && i < dialog.selected.size(); i++)
        dialog.items[i]->SetSelected(dialog.selected[i] != 0);
    return result;
}
