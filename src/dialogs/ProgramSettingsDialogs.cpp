/*
 * Runs the modal dialogs that edit program-wide settings. The usual path is a Run function that
 * copies globals into a dialog object, launches it, and copies the held values back only when the
 * result is DIALOG_OK; in between, Fill moves held values to the controls and Read or the OK
 * handler moves them back. The user interface dialog differs: it writes to the program as boxes
 * are clicked and keeps an opening snapshot to restore. The renderer reaches two of the dialogs
 * through an object that InstallRendererDialogs has to register first.
 */
#include "dialogs/ProgramSettingsDialogs.h"

#include "qel/QelSettings.h"
#include "app/AppState.h"
#include "app/AutoSaveLock.h"
#include "app/FilePaths.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/ToolbarIcons.h"
#include "app/ToolbarStates.h"
#include "dialogs/DialogLauncher.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Changes the bits of one mask and leaves the others alone. With guiSettings 0101, switching 0010
// on gives 0111, and switching 0100 off gives 0001.
void SetGuiBit(uint32_t bit, bool on)
{
    theSettings.guiSettings = on ? theSettings.guiSettings | bit : theSettings.guiSettings & ~bit;
}

} // namespace

// ---- Configuration ----

namespace {

// The array order defines what a folder index means. It has to match the order of the dialog's
// folder fields and of the messages in ConfigurationDialog::Read. The index is not checked, so
// callers must stay within 0 to kFolderCount - 1.
SettingsFolder* FolderSetting(int folder)
{
    SettingsFolder* const settings[ConfigurationDialog::kFolderCount] = {
        &theSettings.working, &theSettings.texture,  &theSettings.import, &theSettings.image,
        &theSettings.script,  &theSettings.autoSave, &theSettings.sound};
    return settings[folder];
}

// Ids are computed by adding an index to these bases: folder 2 has its field at 1002 and its
// button at 1090. More than nine folders would run into the undo field at 1009.
constexpr int kFirstFolderField = 1000;
constexpr int kFirstFolderButton = 1088;
constexpr int kFirstOptionBox = 1031;
constexpr int kUndoBufferField = 1009;
constexpr int kIntervalField = 1010;

} // namespace

ConfigurationDialog::ConfigurationDialog() : BaseDialog("Configuration")
{
    SetPositionGroup(theDialogPositions.general);
}

void ConfigurationDialog::Fill() const
{
    for (int i = 0; i < kFolderCount; i++) SetControlText(kFirstFolderField + i, folders[i].c_str());
    for (int i = 0; i < kOptionCount; i++) SetCheck(kFirstOptionBox + i, options[i]);
    SetIntText(kUndoBufferField, undoBufferSize);
    SetIntText(kIntervalField, autosaveInterval);
}

bool ConfigurationDialog::Read()
{
    // Out-of-range numbers are brought into range and written back; the
    // held values change only once every field has passed.
    int32_t undo = undoBufferSize, interval = autosaveInterval;
    // The first failing field ends the test, so the interval is not read after a bad undo size. A
    // typed undo size of 250 is brought down to 100, which is not a refusal.
    if (ReadIntegerInRange(kUndoBufferField, &undo, 1, 100) < 0 ||
        ReadIntegerInRange(kIntervalField, &interval, 1, 30) < 0) {
        ShowMessage("Bad number");
        return false;
    }
    static const char* const messages[kFolderCount] = {
        "Bad working directory", "Bad texture directory", "Bad import directory",   "Bad image directory",
        "Bad script directory",  "Bad auto save directory", "Bad sound directory"};
    std::string read[kFolderCount];
    for (int i = 0; i < kFolderCount; i++) {
        // Tested without changing the process's current folder.
        std::optional<std::string> folder = GetDialogFolderText(this, kFirstFolderField + i);
        if (!folder) {
            ShowMessage(messages[i]);
            FocusControl(kFirstFolderField + i);
            return false;
        }
        // Kept in a local array until every folder has passed, so a bad third folder does not
        // leave the first two already replaced.
        read[i] = std::move(*folder);
    }
    for (int i = 0; i < kOptionCount; i++) options[i] = IsChecked(kFirstOptionBox + i);
    undoBufferSize = undo;
    autosaveInterval = interval;
    for (int i = 0; i < kFolderCount; i++) folders[i] = std::move(read[i]);
    return true;
}

// Browse buttons are handled here before the common form handling, which gets Fill and Read as
// callbacks. A picked folder goes into the text field only; the held folder changes when Read
// accepts it.
int32_t ConfigurationDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_COMMAND && event->code >= kFirstFolderButton &&
        event->code < kFirstFolderButton + kFolderCount) {
        const std::string picked = PickFile(nullptr, nullptr, PICK_FOLDER, nullptr, nullptr, nullptr);
        // The button's offset selects the field: code 1090 gives 1090 - 1088 = 2, so field 1002 is
        // filled. An empty result leaves the field as it was.
        if (!picked.empty()) SetControlText(kFirstFolderField + (event->code - kFirstFolderButton), picked.c_str());
        return 0;
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, kFirstFolderField);
}

int RunConfigurationDialog()
{
    ConfigurationDialog dialog;
    dialog.options[ConfigurationDialog::START_IN_PREVIOUS] = theSettings.guiSettings & GUI_START_IN_PREVIOUS;
    dialog.options[ConfigurationDialog::ASSOCIATE_3DS] = theSettings.associate3ds;
    dialog.options[ConfigurationDialog::PRELOAD_SCRIPTS] = theSettings.scriptsPreload;
    dialog.options[ConfigurationDialog::SCRIPT_CONSOLE] = theSettings.scriptConsole;
    // Without a lock object the box starts unticked, and its state is dropped after OK.
    dialog.options[ConfigurationDialog::AUTOSAVE_ON] = theAutoSaveLock && theAutoSaveLock->enabled;
    dialog.options[ConfigurationDialog::REMEMBER_WINDOW] = theSettings.userWindowLocation;
    dialog.undoBufferSize = theSettings.GetUndoBufferSize();
    dialog.autosaveInterval = ProjectSettings.autosaveInterval;
    for (int i = 0; i < ConfigurationDialog::kFolderCount; i++) dialog.folders[i] = FolderSetting(i)->configured;

    const int result = LaunchDialog(dialog);
    // Nothing has been written to the settings yet, so returning here is all that Cancel or a
    // failed launch needs.
    if (result != DIALOG_OK) return result;
    SetGuiBit(GUI_START_IN_PREVIOUS, dialog.options[ConfigurationDialog::START_IN_PREVIOUS]);
    theSettings.associate3ds = dialog.options[ConfigurationDialog::ASSOCIATE_3DS];
    theSettings.scriptsPreload = dialog.options[ConfigurationDialog::PRELOAD_SCRIPTS];
    theSettings.scriptConsole = dialog.options[ConfigurationDialog::SCRIPT_CONSOLE];
    theSettings.userWindowLocation = dialog.options[ConfigurationDialog::REMEMBER_WINDOW];
    if (theAutoSaveLock) theAutoSaveLock->SetEnabled(dialog.options[ConfigurationDialog::AUTOSAVE_ON]);
    theSettings.undoBufferSize = dialog.undoBufferSize;
    ProjectSettings.autosaveInterval = dialog.autosaveInterval;
    // Both the configured and the current folder take the new value, so a current folder that had
    // moved away is replaced as well. ApplyFolderSettings runs once, after the whole set is
    // stored.
    for (int i = 0; i < ConfigurationDialog::kFolderCount; i++) {
        SettingsFolder* folder = FolderSetting(i);
        folder->configured = dialog.folders[i];
        folder->current = dialog.folders[i];
    }
    ApplyFolderSettings();
    return result;
}

// ---- User interface ----

// Show Grid, Show Labels, Fast Focus, Fast Select, Show Subdivision Edges,
// Large Toolbar Buttons, Show Creases, Transparent Faces, Show Axis, Thick
// Lines, Bounding Boxes, Flat Outline, Smooth Outline, Flat Points, Smooth
// Points, Show Progress, Extend Point Edge Face Selection.
const int GuiDialogValues::kIds[kFlagCount] = {1031, 1032, 1033, 1043, 1046, 1047, 1034, 1035, 1036,
                                               1044, 1037, 1038, 1039, 1040, 1041, 1042, 1048};

namespace {

// Searches the table because ids and indexes do not run in step: 1033 is at index 2, 1043 at 3 and
// 1034 at 6. Returns -1 for an id that is not in it.
int FlagIndex(int id)
{
    for (int i = 0; i < GuiDialogValues::kFlagCount; i++)
        if (GuiDialogValues::kIds[i] == id) return i;
    return -1;
}

} // namespace

bool& GuiDialogValues::Flag(int id)
{
    const int i = FlagIndex(id);
    // An id of no box gets a cell of its own that nothing reads.
    static bool none = false;
    // The cell is shared between calls, so clearing it here keeps a stray write from showing up as
    // true in the next lookup.
    none = false;
    return i < 0 ? none : flags[i];
}

// Reads without handing out a reference; an unknown id gives false.
bool GuiDialogValues::Flag(int id) const
{
    const int i = FlagIndex(id);
    return i >= 0 && flags[i];
}

// Builds the snapshot from several sources: live GUI options, separate globals, and bits of
// guiSettings. A box added here needs its counterpart in ToProgram, or restoring the opening
// values will not bring it back.
GuiDialogValues GuiDialogValues::FromProgram()
{
    GuiDialogValues v;
    const uint32_t bits = theSettings.guiSettings;
    v.Flag(1031) = theGuiOptions.ShowGrid;
    v.Flag(1032) = theGuiOptions.showLabels;
    v.Flag(1033) = theGuiOptions.fastFocus;
    v.Flag(1043) = FastSelect;
    v.Flag(1046) = OutlineSubdivisionMeshes;
    v.Flag(1047) = theSettings.largeToolbarButtons;
    v.Flag(1034) = theGuiOptions.showCreases;
    v.Flag(1035) = theGuiOptions.transparentFaces;
    v.Flag(1036) = bits & GUI_SHOW_AXIS;
    v.Flag(1044) = theGuiOptions.thickLines;
    v.Flag(1037) = bits & GUI_BOUNDING_BOXES;
    v.Flag(1038) = theGuiOptions.flatOutline;
    v.Flag(1039) = theGuiOptions.smoothOutline;
    v.Flag(1040) = theGuiOptions.flatPoints;
    v.Flag(1041) = theGuiOptions.smoothPoints;
    // The stored bit means hide while the box means show, so it is inverted here and again in
    // ToProgram.
    v.Flag(1042) = !(bits & GUI_HIDE_RENDER_PROGRESS);
    v.Flag(1048) = theSettings.extendPEFSelection;
    v.colorScheme = theSettings.colorScheme;
    return v;
}

// Only stores values. Rebuilding toolbars and redrawing windows is left to the callers.
void GuiDialogValues::ToProgram() const
{
    const GuiDialogValues& v = *this;
    theGuiOptions.ShowGrid = v.Flag(1031);
    theGuiOptions.showLabels = v.Flag(1032);
    theGuiOptions.fastFocus = v.Flag(1033);
    // Three copies of this option exist and are written together, so they cannot drift apart here;
    // FromProgram reads back FastSelect.
    FastSelect = theSettings.fastSelect = theToolbarOptions.fastSelect = v.Flag(1043);
    OutlineSubdivisionMeshes = theSettings.outlineSubdivisionMeshes = v.Flag(1046);
    theSettings.largeToolbarButtons = v.Flag(1047);
    theGuiOptions.showCreases = v.Flag(1034);
    theGuiOptions.transparentFaces = v.Flag(1035);
    theGuiOptions.thickLines = theSettings.thickLines = v.Flag(1044);
    theGuiOptions.flatOutline = v.Flag(1038);
    theGuiOptions.smoothOutline = v.Flag(1039);
    theGuiOptions.flatPoints = v.Flag(1040);
    theGuiOptions.smoothPoints = v.Flag(1041);
    theSettings.extendPEFSelection = v.Flag(1048);
    theSettings.colorScheme = colorScheme;
    // Copies the boxes into guiSettings. Most of these also have a live option set above, but
    // 1036, 1037 and 1042 are stored by their bit alone.
    SetGuiBit(GUI_SHOW_GRID, v.Flag(1031));
    SetGuiBit(GUI_SHOW_LABELS, v.Flag(1032));
    SetGuiBit(GUI_FAST_FOCUS, v.Flag(1033));
    SetGuiBit(GUI_SHOW_CREASES, v.Flag(1034));
    SetGuiBit(GUI_TRANSPARENT_FACES, v.Flag(1035));
    SetGuiBit(GUI_SHOW_AXIS, v.Flag(1036));
    SetGuiBit(GUI_BOUNDING_BOXES, v.Flag(1037));
    SetGuiBit(GUI_FLAT_OUTLINE, v.Flag(1038));
    SetGuiBit(GUI_SMOOTH_OUTLINE, v.Flag(1039));
    SetGuiBit(GUI_FLAT_POINTS, v.Flag(1040));
    SetGuiBit(GUI_SMOOTH_POINTS, v.Flag(1041));
    SetGuiBit(GUI_HIDE_RENDER_PROGRESS, !v.Flag(1042));
}

ConfigureGUIDialog::ConfigureGUIDialog(EditorToolbar* toolbar) : BaseDialog("ConfigureGUI"), toolbar(toolbar)
{
    SetPositionGroup(theDialogPositions.general);
    // Both start as the same snapshot: values follows the boxes, opening is what Cancel and Reset
    // return to.
    opening = values = GuiDialogValues::FromProgram();
}

void ConfigureGUIDialog::Fill() const
{
    for (int id : GuiDialogValues::kIds) SetCheck(id, values.Flag(id));
    SetCheck(1045, values.colorScheme != 0);
}

// Stores the values, then rebuilds icons and toolbars only if the color scheme or button size
// differs from opening. Index 5 is the position of id 1047 in kIds, so reordering that table would
// break the test.
void ConfigureGUIDialog::Apply()
{
    const bool rebuild = values.colorScheme != opening.colorScheme ||
                         values.flags[5] != opening.flags[5];  // Large Toolbar Buttons
    values.ToProgram();
    if (!rebuild) return;
    SelectGuiColorScheme();
    BuildToolbarIcons();
    // The new look stays whatever the dialog ends with.
    opening.colorScheme = values.colorScheme;
    // Moving opening forward also stops repeated rebuilds. After a switch from scheme 0 to 1,
    // opening holds 1, so ticking another box finds no difference; switching back to 0 rebuilds
    // again.
    opening.flags[5] = values.flags[5];
    if (theFrame) theFrame->RebuildGlobalToolbar();
    if (toolbar) toolbar->ShowToolbar(static_cast<int32_t>(values.colorScheme));
    if (theFrame) {
        // Large buttons change the toolbars' sizes: the panes move.
        theFrame->RefreshLayout();
        theFrame->RedrawAll();
    }
}

void ConfigureGUIDialog::ApplyBoxes(bool withProgress)
{
    // With withProgress false, box 1042 is skipped and its held flag stays as it was. The OK
    // branch is the one that passes true.
    for (int id : GuiDialogValues::kIds)
        if (id != 1042 || withProgress) values.Flag(id) = IsChecked(id);
    values.colorScheme = IsChecked(1045) ? 1 : 0;
    Apply();
}

int32_t ConfigureGUIDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        Fill();
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    switch (event->code) {
    case kOK:
        // The boxes are read after this call, so it must leave the controls in place. The same
        // order is used by the filter and renderer dialogs below.
        EndModalDialog(this, kOK);
        ApplyBoxes(true);
        return 1;
    case kCancel:
    // Both return to opening, which by now carries any new scheme or button size. Cancel closes
    // the dialog; Reset keeps it open and therefore has to refill the boxes.
    case kReset:
        if (event->code == kCancel) EndModalDialog(this, kCancel);
        values = opening;
        values.ToProgram();
        if (event->code == kReset) Fill();
        if (theFrame) theFrame->DrawGraphicsWindows(0);
        return 1;
    case 1042: return 0;  // Show Progress takes effect with the next change
    default: break;
    }
    const int id = event->code;
    if (id == 1045 || (id >= 1031 && id <= 1048)) {
        // Remembered before ApplyBoxes overwrites them, because opening has already caught up by
        // the time the comparison below is made.
        const uint32_t scheme = values.colorScheme;
        const bool large = values.flags[5];
        ApplyBoxes(false);
        // A new look has redrawn everything already.
        if (scheme == values.colorScheme && large == values.flags[5]) {
            if (theFrame) theFrame->DrawGraphicsWindows(0);
            // ToProgram has also changed theToolbarOptions.fastSelect, so a click on 1043 needs
            // the toolbar buttons brought up to date.
            if ((id == 1043 || id == 1047) && toolbar) toolbar->UpdateToolbarButtons();
        }
        return 0;
    }
    return DefaultDialogEvent(event);
}

int RunConfigureGUIDialog(EditorToolbar* toolbar)
{
    ConfigureGUIDialog dialog(toolbar);
    const int result = LaunchDialog(dialog);
    // A responder stands in for the whole run: its OK applies the values it
    // left, anything else puts the opening ones back.
    if (HasDialogResponder()) {
        // With values equal to opening, Apply finds no change of look and merely stores the
        // opening values.
        if (result != DIALOG_OK) dialog.values = dialog.opening;
        dialog.Apply();
    }
    return result;
}

// ---- Trace log ----

TraceLogDialog::TraceLogDialog() : BaseDialog("EditTraceLog")
{
    SetPositionGroup(theDialogPositions.general);
}

void TraceLogDialog::Fill() const
{
    SetCheck(1031, destinations & 1);
    SetCheck(1032, destinations & 2);
    SetIntText(1000, values.level);
    // Category bit i belongs to box 1033 + i, so categories 5 (bits 0 and 2) ticks 1033 and 1035.
    // Read uses the same mapping in reverse.
    for (int i = 0; i < 6; i++) SetCheck(1033 + i, values.categories & (1 << i));
    SetCheck(1039, values.rangeOn);
    SetIntText(1001, values.xMin);
    SetIntText(1002, values.xMax);
    SetIntText(1003, values.yMin);
    SetIntText(1004, values.yMax);
    SetCheck(1040, values.breakpoint);
}

bool TraceLogDialog::Read()
{
    struct Field {
        int id;
        int32_t* value;
        const char* message;
    };
    // The numbers are parsed into a copy, which the field table points into. A malformed one
    // returns early with values and destinations untouched.
    TraceSettings read = values;
    const Field fields[] = {
        {1000, &read.level, "Trace Level: malformed number"}, {1001, &read.xMin, "X-Min: malformed number"},
        {1002, &read.xMax, "X-Max: malformed number"},         {1003, &read.yMin, "Y-Min: malformed number"},
        {1004, &read.yMax, "Y-Max: malformed number"},
    };
    for (const Field& f : fields) {
        if (ReadInteger(f.id, f.value) != 0) {
            ShowMessage(f.message);
            FocusControl(f.id);
            return false;
        }
    }
    destinations = (IsChecked(1031) ? 1 : 0) | (IsChecked(1032) ? 2 : 0);
    // Starts from zero because the loop only adds bits; otherwise a category that was unticked
    // would survive from the copy.
    read.categories = 0;
    for (int i = 0; i < 6; i++)
        if (IsChecked(1033 + i)) read.categories |= 1 << i;
    read.rangeOn = IsChecked(1039);
    read.breakpoint = IsChecked(1040);
    values = read;
    return true;
}

int32_t TraceLogDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

int RunTraceLogDialog()
{
    TraceLogDialog dialog;
    // Fill and Read test the plain bits 1 and 2, so these two constants have to occupy those bits.
    dialog.destinations = TraceFlags & (TRACE_CONSOLE | TRACE_FILE);
    dialog.values = theTraceSettings;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // Replaces the two destination bits and keeps the other trace flags.
    TraceFlags = (TraceFlags & ~(TRACE_CONSOLE | TRACE_FILE)) | (dialog.destinations & (TRACE_CONSOLE | TRACE_FILE));
    theTraceSettings = dialog.values;
    // Tracing is derived, not edited: it needs a category, a level of at least 1 and a
    // destination. Categories 4 with level 0 therefore leaves it off.
    theTraceSettings.tracing = theTraceSettings.categories != 0 && theTraceSettings.level >= 1 && dialog.destinations != 0;
    return result;
}

// ---- Anti-alias filter ----

AAFilterDialog::AAFilterDialog() : BaseDialog("EDITAAFILTER")
{
    SetPositionGroup(theDialogPositions.general);
}

// Filter i belongs to button 1062 + i. On OK the first ticked button wins, and filter 0 is the
// fallback when none is ticked.
int32_t AAFilterDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        for (int i = 0; i < 4; i++) SetCheck(1062 + i, i == filter);
        return 0;
    }
    if (IsCommand(event, kOK)) {
        EndModalDialog(this, kOK);
        filter = 0;
        for (int i = 0; i < 4; i++)
            if (IsChecked(1062 + i)) {
                filter = i;
                break;
            }
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunAAFilterDialog()
{
    AAFilterDialog dialog;
    dialog.filter = theAAFilterIndex;
    const int result = LaunchDialog(dialog);
    // An index outside 0 to 3 is dropped and the current filter stays, although the caller still
    // gets DIALOG_OK.
    if (result == DIALOG_OK && dialog.filter >= 0 && dialog.filter <= 3) theAAFilterIndex = dialog.filter;
    return result;
}

namespace {

// Adapts the dialogs to the renderer's interface by reducing their results to 1 or 0, so Cancel
// and failure both become 0.
class ProgramRendererDialogs : public RendererDialogs {
public:
    int RunAAFilter() override { return RunAAFilterDialog() == DIALOG_OK ? 1 : 0; }
    int RunQelAA(int32_t* samples, int32_t* samplerKind) override
    {
        return RunConfigureQelAADialog(samples, samplerKind) == DIALOG_OK ? 1 : 0;
    }
};

} // namespace

void InstallRendererDialogs()
{
    // Static because the registry is handed its address: the object must live on after this
    // function returns. A second call installs the same object.
    static ProgramRendererDialogs dialogs;
    theRendererDialogs.Install(&dialogs);
}

// ---- Ray tracer anti-aliasing ----

ConfigureQelAADialog::ConfigureQelAADialog() : BaseDialog("CONFIGUREQELAA")
{
    SetPositionGroup(theDialogPositions.general);
}

void ConfigureQelAADialog::Fill() const
{
    SetIntText(1000, samples);
    // Methods count from 1, so 1 to 4 belong to buttons 1062 to 1065.
    for (int i = 1; i <= 4; i++) SetCheck(1061 + i, i == method);
    SetCheck(1031, fastAA);
}

bool ConfigureQelAADialog::Read()
{
    int32_t number = samples;
    const int read = ReadInteger(1000, &number);
    bool square = false;
    if (read != 0) {
        ShowMessage("Samples per pixel: malformed number");
    } else {
        // The root is cut to a whole number and squared again: 9 gives 3 and 9, which matches,
        // while 10 also gives 3 and 9 and is refused. The value 1 passes too.
        const int root = static_cast<int>(std::sqrt(static_cast<float>(number)));
        square = number > 0 && static_cast<int64_t>(root) * root == number;
        if (!square) ShowMessage("Samples per pixel: must be square of an integer: 4, 9, 16, 25, ...");
    }
    if (!square) FocusControl(1000);
    // Whatever the check said, the dialog keeps what was typed, so Reset
    // after a refusal shows the refused number.
    if (read == 0) samples = number;
    // Runs after a refusal as well, so the method and the fast box are kept along with the number.
    // With no button ticked, method stays unchanged.
    for (int i = 1; i <= 4; i++)
        if (IsChecked(1061 + i)) method = i;
    fastAA = IsChecked(1031);
    return square;
}

int32_t ConfigureQelAADialog::HandleEvent(WinEvent* event)
{
    // Done before Fill runs, so that one of the four buttons matches: 0 becomes 1 and 7 becomes 4.
    if (event && event->kind == WE_INIT_DIALOG) method = std::clamp<int32_t>(method, 1, 4);
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

// Both pointers are read before the launch, so neither may be null. They and the global fastAA are
// written on OK alone.
int RunConfigureQelAADialog(int32_t* samples, int32_t* method)
{
    ConfigureQelAADialog dialog;
    dialog.samples = *samples;
    dialog.method = *method;
    dialog.fastAA = theQelRenderSettings.fastAA;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    *samples = dialog.samples;
    *method = dialog.method;
    theQelRenderSettings.fastAA = dialog.fastAA;
    return result;
}

// ---- Renderer choice ----

PickRendererDialog::PickRendererDialog() : BaseDialog("EDITRENDERER")
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t PickRendererDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // The dialog has six buttons, so names past the sixth are not offered. With three names, 1062
    // to 1064 are shown and the rest hidden.
    const int count = static_cast<int>(names.size() < 6 ? names.size() : 6);
    if (event->kind == WE_INIT_DIALOG) {
        for (int i = 0; i < 6; i++) {
            if (i < count) SetControlText(1062 + i, names[i].c_str());
            ShowControl(1062 + i, i < count);
            SetCheck(1062 + i, i == current);
        }
        return 0;
    }
    if (IsCommand(event, kOK)) {
        EndModalDialog(this, kOK);
        // Falls back to the first renderer when no visible button is ticked, as can happen if
        // current started outside the shown range.
        current = 0;
        for (int i = 0; i < count; i++)
            if (IsChecked(1062 + i)) {
                current = i;
                break;
            }
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunPickRendererDialog()
{
    PickRendererDialog dialog;
    // Null or unnamed entries still get a row, which keeps the button index equal to the position
    // in RendererList.
    for (Renderer* r : RendererList) dialog.names.push_back(r && !r->name.empty() ? r->name : "N/A");
    dialog.current = CurrentRendererIndex;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    const int count = static_cast<int>(RendererList.size());
    // The count is taken after the dialog has closed, so the index is checked against the list as
    // it is now.
    if (dialog.current >= 0 && dialog.current < count && dialog.current < 6) {
        Renderer** entry = RendererListAt(dialog.current);
        // Choosing the row of a null entry changes nothing. Otherwise the pointer, the index and
        // the stored name are updated together so that they describe the same renderer.
        if (entry && *entry) {
            CurrentRenderer = *entry;
            CurrentRendererIndex = dialog.current;
            theSettings.rendererName = CurrentRenderer->name;
        }
    }
    return result;
}
