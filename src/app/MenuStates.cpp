/*
 * Turns program state (current project, edited screen, renderer, graphics area) into enables and
 * check marks on the menu handles kept in theMenus. The update functions store nothing themselves:
 * each call recomputes its entries, so they have to run again whenever the state may have changed,
 * normally just before a menu opens. The editor-level functions run the shared edit, render and
 * shading helpers on their own menus. The accelerator functions take the same path by sending
 * WM_INITMENU to the main window and then reading the state back from the installed bar, so a key
 * obeys the same enables as its menu item.
 */
#include "app/MenuStates.h"

#include "qel/QelSettings.h"
#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/MaterialPane.h"
#include "app/MenuBars.h"
#include "app/Settings.h"
#include "model/Clipboard.h"
#include "model/EditableScreen.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "foundation/OSLayer.h"
#include "foundation/OSWindowObject.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "render/Renderer.h"

#include "render/RenderDriver.h"

#include <array>
#include <initializer_list>

namespace {

using plat::MF_BYCOMMAND;
using plat::MF_BYPOSITION;

// A null menu is skipped, so callers can pass handles of menus that are not built yet. Entries
// that open a sub-menu are addressed with MF_BYPOSITION, where item is a zero-based index that
// shifts if entries are inserted before it.
void Enable(plat::Menu* menu, uint32_t item, bool on, uint32_t by = MF_BYCOMMAND)
{
    if (menu) plat::EnableMenuItem(menu, item, by | (on ? plat::MF_ENABLED : plat::MF_GRAYED));
}

void Check(plat::Menu* menu, uint32_t item, bool on)
{
    if (menu) plat::CheckMenuItem(menu, item, MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

void EnableAll(plat::Menu* menu, std::initializer_list<uint32_t> ids, bool on)
{
    for (uint32_t id : ids) Enable(menu, id, on);
}

// The frame's layout wins over the graphics area's. With neither present the result is -1, which
// matches no row of kLayoutEntries.
int32_t CurrentLayout()
{
    if (theFrame) return theFrame->viewLayout;
    return theGraphicsArea ? theGraphicsArea->viewLayout : -1;
}

struct LayoutEntry {
    int32_t layout, entry;
};
// Layout numbers have gaps: 7 to 11, 13, 14 and 16 have no row, so ViewLayoutMenuEntry gives 0 for
// them.
constexpr LayoutEntry kLayoutEntries[] = {
    {0, CMD_VIEW_FRONT},
    {1, CMD_VIEW_LEFT},
    {2, CMD_VIEW_RIGHT},
    {3, CMD_VIEW_BACK},
    {4, CMD_VIEW_TOP},
    {5, CMD_VIEW_BOTTOM},
    {6, CMD_VIEW_ORTHO},
    {12, CMD_VIEW_PERSPECTIVE},
    {15, CMD_VIEW_CAMERA},
    {17, CMD_VIEW_STEREO},
    {18, CMD_VIEW_TWO},
    {19, CMD_VIEW_THREE},
    {20, CMD_VIEW_ONE_PLUS_THREE},
    {21, CMD_VIEW_ALL},
};

// The View menus in bar form that carry the layout entries.
std::array<plat::Menu*, 5> LayoutViewMenus()
{
    return {theMenus.object.view, theMenus.figure.view, theMenus.sequence.view, theMenus.scene.view,
            theMenus.browserView};
}

} // namespace

void CheckModeMenu(int32_t command)
{
    plat::Menu* menu = theMenus.mode;
    if (!menu) return;
    // Relies on the Mode commands being consecutive from CMD_MODE_OBJECT to CMD_MODE_BROWSER. A
    // command outside that range matches no id and so clears every mark.
    for (int32_t id = static_cast<int32_t>(CMD_MODE_OBJECT); id <= static_cast<int32_t>(CMD_MODE_BROWSER); id++)
        plat::CheckMenuItem(menu, static_cast<uint32_t>(id),
                            plat::MF_BYCOMMAND | (id == command ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

int32_t ViewLayoutMenuEntry(int32_t layout)
{
    for (const LayoutEntry& e : kLayoutEntries)
        if (e.layout == layout) return e.entry;
    return 0;
}

void UpdateMenuStates()
{
    plat::Menu* file = theMenus.file;
    Enable(file, CMD_FILE_SAVE, CurrentProject && !CurrentProject->path.empty());
    Enable(file, CMD_FILE_SAVE_AS, true);
    Enable(file, CMD_FILE_SAVE_ALL, true);
    // A layout without an entry gives 0 and skips the call, so the previous check mark stays, and
    // the Delete Viewpoint entry is not refreshed from here either. Layout 12, for example, checks
    // CMD_VIEW_PERSPECTIVE.
    if (const int32_t entry = ViewLayoutMenuEntry(CurrentLayout())) CheckViewLayoutMenu(entry);
    Enable(file, CMD_FILE_PRINT_PREVIEW, true);
    Enable(file, CMD_FILE_PRINT, true);
}

// The selection and hidden counts come from CurrentProject, while paste and undo come from the
// project and clipboard of the graphics area's editor. Each link of both chains may be null, and a
// null greys the entries that depend on it.
void UpdateEditMenu(plat::Menu* edit, int32_t selectionMask)
{
    Enable(theMenus.window, CMD_WINDOW_PROJECT_INFO, CurrentProject != nullptr);
    EditableScreen* document = CurrentProject ? CurrentProject->editedScreen : nullptr;
    const bool selected = document && document->CountSelectable(selectionMask) > 0;
    EnableAll(edit, {CMD_EDIT_COPY, CMD_EDIT_CUT, CMD_EDIT_HIDE}, selected);
    Enable(edit, CMD_EDIT_SHOW_ALL, document && document->CountHidden() != 0);
    Clipboard* clipboard = theGraphicsArea ? theGraphicsArea->EditorClipboard() : nullptr;
    Enable(edit, CMD_EDIT_PASTE, clipboard && clipboard->HasContents());
    Project* project = theGraphicsArea ? theGraphicsArea->EditorProject() : nullptr;
    EditableScreen* edited = project ? project->editedScreen : nullptr;
    const UndoList* undo = edited ? edited->undoList.get() : nullptr;
    // current is the position in the undo list: at head there is nothing to undo, and without a
    // next node nothing to redo. In a list head, A, B with current at A, both entries are enabled;
    // at B only Undo is, at head only Redo.
    Enable(edit, CMD_EDIT_UNDO, undo && undo->current && undo->current != undo->head);
    Enable(edit, CMD_EDIT_REDO, undo && undo->current && undo->current->next);
}

void UpdateRenderMenu(plat::Menu* render)
{
    const bool aa = CurrentRenderer && CurrentRenderer->CanConfigure();
    Enable(render, CMD_RENDER_AA_SETUP, aa);
    Check(render, CMD_RENDER_MULTITHREADED, theQelRenderSettings.multiThreaded);
}

// Modes 0, 1 and 3 are told apart here. Mode 0 opens the Build menu, mode 3 opens the mesh and
// selection entries of the Edit menu, and mode 1 keeps little beyond Pivot. Mode 2 greys Scale,
// Locate and Pivot together.
void UpdateObjectEditorMenus(Project* project, int32_t editMode, int32_t selectionMask, bool morphEdited)
{
    plat::Menu* edit = theMenus.object.edit;
    // Scale, Locate and Pivot are the Edit menu's entries 20, 21 and 22.
    Enable(edit, 20, editMode == 0, MF_BYPOSITION);
    Enable(edit, 21, editMode == 0, MF_BYPOSITION);
    Enable(edit, 22, editMode == 0 || editMode == 1, MF_BYPOSITION);

    const std::initializer_list<uint32_t> morphGreyed = {
        CMD_EDIT_MERGE_POINTS, CMD_EDIT_MOVE_POINTS,   CMD_EDIT_DETACH_FACES,      CMD_EDIT_BRIDGE,
        CMD_EDIT_MERGE_FACES,  CMD_EDIT_CONNECT_EDGES, CMD_EDIT_CUT_EDGES,         CMD_EDIT_SUBDIVIDE_FACES,
        CMD_EDIT_LOOP_CUT,     CMD_EDIT_SPIN_QUADS,    CMD_EDIT_INTERSECT_EDGES_2D};
    const std::initializer_list<uint32_t> selectEntries = {
        CMD_SELECT_GROW_FACES, CMD_SELECT_CONNECTED, CMD_SELECT_BY_MATERIAL,     CMD_SELECT_FACE_EDGES,
        CMD_SELECT_QUAD_LOOP,  CMD_SELECT_QUAD_RING, CMD_SELECT_MALFORMED_EDGES, CMD_SELECT_ORPHANS};
    if (editMode == 3) {
        Enable(edit, CMD_EDIT_FIX_NORMALS, false);
        EnableAll(edit, {CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES, CMD_EDIT_FLATTEN}, true);
        EnableAll(edit, morphGreyed, !morphEdited);
        EnableAll(edit, selectEntries, true);
    } else {
        Enable(edit, CMD_EDIT_FIX_NORMALS, true);
        EnableAll(edit, morphGreyed, false);
        EnableAll(edit, {CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES, CMD_EDIT_FLATTEN}, false);
        EnableAll(edit, selectEntries, false);
    }

    plat::Menu* build = theMenus.objectBuild;
    const std::initializer_list<uint32_t> buildEntries = {
        CMD_BUILD_GROUP,     CMD_BUILD_UNGROUP,      CMD_BUILD_CONVERT_TO_MESH, CMD_BUILD_CONVERT_TO_SPLINE,
        CMD_MIRRORS_CONVERT, CMD_BUILD_JOIN_SPLINES, CMD_BUILD_REFERENCE_IMAGE, CMD_BUILD_LATHE,
        CMD_BUILD_EXTRUDE,   CMD_BUILD_FILL,         CMD_BUILD_MIRROR_IMAGE,    CMD_BUILD_CONVERT_TO_SUBDIVIDED};
    const std::initializer_list<uint32_t> buildMorphGreyed = {CMD_BUILD_JOIN_SOLIDS, CMD_BUILD_SPLIT_SOLIDS,
                                                              CMD_BUILD_SMOOTH_OBJECT};
    // The submenu entries of the Build menu: Modifiers, Primitives, Morph
    // Targets and Mirrors, found by their submenus.
    auto submenuEntry = [build](plat::Menu* sub, bool on) {
        // The null test on sub matters: GetSubMenu gives null for a plain entry, so a null sub
        // would match every plain entry of the Build menu and switch them all.
        if (!build || !sub) return;
        for (int i = 0; i < plat::GetMenuItemCount(build); i++)
            if (plat::GetSubMenu(build, i) == sub) Enable(build, static_cast<uint32_t>(i), on, MF_BYPOSITION);
    };
    if (editMode == 0) {
        EnableAll(build, buildEntries, true);
        EnableAll(build, buildMorphGreyed, !morphEdited);
        for (plat::Menu* sub : {theMenus.modifiers, theMenus.primitives, theMenus.morphTargets, theMenus.mirrors})
            submenuEntry(sub, true);
    } else {
        EnableAll(build, buildEntries, false);
        EnableAll(build, buildMorphGreyed, false);
        for (plat::Menu* sub : {theMenus.modifiers, theMenus.primitives, theMenus.morphTargets, theMenus.mirrors})
            submenuEntry(sub, false);
        // Must follow the greying above, because mode 3 gets back two commands and the Morph
        // Targets sub-menu out of what was just disabled.
        if (editMode == 3) {
            EnableAll(build, {CMD_BUILD_CONVERT_TO_SPLINE, CMD_BUILD_REFERENCE_IMAGE}, true);
            submenuEntry(theMenus.morphTargets, true);
        }
    }

    // Copy needs a material chosen in the pane's shown list (not its "New"
    // row); Paste New needs the pane's project and a copied material.
    MaterialWindow* pane = theFrame ? theFrame->materials() : nullptr;
    Project* paneProject = pane ? pane->GetProject() : nullptr;
    int32_t row = -1;
    if (pane) pane->GetSelection(&row, nullptr);
    // paneProject is non-null only when pane is, so testing it first keeps pane from being
    // dereferenced when there is no frame or pane. The initial row of -1 greys the entry if no
    // selection is reported.
    Enable(edit, CMD_EDIT_COPY_SPECIAL, paneProject && row >= 0 && row < pane->CountMaterials());
    Enable(edit, CMD_EDIT_PASTE_SPECIAL, paneProject && GetClipboardMaterial() != nullptr);

    // Entry 21 is the User sub-menu, which stays grey until user views have been listed and an
    // object is current.
    Enable(theMenus.object.view, 21, project && project->currentObject && theMenus.object.user, MF_BYPOSITION);

    UpdateEditMenu(edit, selectionMask);
    UpdateRenderMenu(theMenus.object.render);
    CheckShadingMenu(theMenus.object.view);
}

void UpdateSequenceMenus(bool playing)
{
    UpdateEditMenu(theMenus.sequence.edit, 0);
    UpdateRenderMenu(theMenus.sequence.render);
    // The Mode menu is shared by the bars, so entries greyed during playback are grey in all of
    // them until a later call enables them again. The editor's own mode stays available.
    EnableAll(theMenus.mode, {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SCENE, CMD_MODE_BROWSER}, !playing);
    Enable(theMenus.mode, CMD_MODE_SEQUENCE, true);
    CheckShadingMenu(theMenus.sequence.view);
}

void UpdateSceneMenus(Project* project, bool playing, bool elementsSelected, bool elementsCopied)
{
    plat::Menu* edit = theMenus.scene.edit;
    UpdateEditMenu(edit, 0);
    UpdateRenderMenu(theMenus.scene.render);
    // Has to come after UpdateEditMenu, which also sets CMD_EDIT_HIDE, from the selectable count.
    // In the scene editor the selected elements decide instead, and the last call wins.
    EnableAll(edit, {CMD_EDIT_COPY_SPECIAL, CMD_EDIT_DELETE_ELEMENTS, CMD_EDIT_HIDE, CMD_EDIT_ATTRIBUTES},
              project && project->currentScene && elementsSelected);
    Enable(edit, CMD_EDIT_PASTE_SPECIAL, elementsCopied);
    // Entry 23 is the Other sub-menu, whose handle is null until the scene's cameras have been
    // listed.
    Enable(theMenus.scene.view, 23, project && project->currentScene && theMenus.sceneOther, MF_BYPOSITION);
    EnableAll(theMenus.mode, {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SEQUENCE, CMD_MODE_BROWSER}, !playing);
    Enable(theMenus.mode, CMD_MODE_SCENE, true);
    CheckShadingMenu(theMenus.scene.view);
}

void DisableTitleMenuItems()
{
    EnableAll(theMenus.file,
              {CMD_FILE_SAVE, CMD_FILE_SAVE_AS, CMD_FILE_SAVE_ALL, CMD_FILE_PRINT_PREVIEW, CMD_FILE_PRINT}, false);
    Enable(theMenus.window, CMD_WINDOW_PROJECT_INFO, false);
}

void EnableTitleModeMenu(bool enable)
{
    Enable(theMenus.titleBar, 2, enable, MF_BYPOSITION);
    // Changing an entry of the bar itself does not repaint it, so the window is told to redraw its
    // menu bar.
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

void CheckShadingMenu(plat::Menu* view)
{
    // Without a graphics area -1 matches none of the three shadings, so all their marks are
    // cleared. Otherwise shading 1 checks CMD_VIEW_WIRE + 1 and unchecks its two neighbours.
    const int32_t shading = theGraphicsArea ? theGraphicsArea->PaneShading() : -1;
    for (int32_t s = 0; s < 3; s++) Check(view, CMD_VIEW_WIRE + s, shading == s);
    Check(view, CMD_VIEW_CLAY, theGraphicsArea && theGraphicsArea->PaneClay());
}

void CheckViewLayoutMenu(int32_t id)
{
    // The popup forms of the View menus are not in this list and keep their marks.
    for (plat::Menu* view : LayoutViewMenus())
        for (int32_t entry = 601; entry <= 625; entry++) Check(view, static_cast<uint32_t>(entry), entry == id);
    UpdateDeleteViewpointItem();
}

// With no document, or one of another kind, the entry keeps its earlier state. A User sub-menu
// that does not exist yet is null and is ignored by Enable.
void UpdateDeleteViewpointItem()
{
    EditableScreen* document = theGraphicsArea ? theGraphicsArea->EditorScreen() : nullptr;
    if (!document) return;
    plat::Menu* user = nullptr;
    switch (document->GetScreenKind()) {
    case SCREEN_OBJECT: user = theMenus.object.user; break;
    case SCREEN_FIGURE: user = theMenus.figure.user; break;
    case SCREEN_SEQUENCE: user = theMenus.sequence.user; break;
    case SCREEN_SCENE: user = theMenus.scene.user; break;
    default: return;
    }
    Enable(user, CMD_VIEWPOINT_DELETE, CurrentProject && CurrentProject->CountUserViewpoints() > 0);
}

// Treats first to last as a radio group across the Options menus: with 10, 12 and 11, item 11 is
// checked and 10 and 12 are cleared. For a single toggle pass the same id as first and last, and a
// checked value different from it to clear the mark.
void CheckOptionsMenus(int32_t first, int32_t last, int32_t checked)
{
    for (plat::Menu* menu : {theMenus.object.options, theMenus.browserOptions, theMenus.figure.options,
                             theMenus.sequence.options, theMenus.scene.options})
        for (int32_t id = first; id <= last; id++) Check(menu, static_cast<uint32_t>(id), id == checked);
}

void CheckDebugMenus(int32_t first, int32_t last, int32_t checked)
{
    for (plat::Menu* menu : {theMenus.object.debug, theMenus.figure.debug, theMenus.sequence.debug,
                             theMenus.scene.debug})
        for (int32_t id = first; id <= last; id++) Check(menu, static_cast<uint32_t>(id), id == checked);
}

// Answers true whenever there is nothing to consult: no main window, no bar, or a command of zero
// or less. Calling it has side effects, since it makes the window refresh its menu states.
bool AcceleratorCommandEnabled(int32_t command)
{
    plat::Window* main = MainWindowHandle();
    plat::Menu* bar = main ? plat::GetMenu(main) : nullptr;
    if (!bar || command <= 0) return true;
    // SendMessage returns only after the window has handled the message, so the states read below
    // are already up to date.
    plat::SendMessage(main, plat::WM_INITMENU, reinterpret_cast<plat::WPARAM>(bar), 0);
    // The states may have removed or replaced the bar (a mode change).
    bar = plat::IsWindow(main) ? plat::GetMenu(main) : nullptr;
    if (!bar) return true;
    const uint32_t state = plat::GetMenuState(bar, static_cast<uint32_t>(command), MF_BYCOMMAND);
    // This value is GetMenuState's answer for an id the bar does not contain. It has to be tested
    // before the flag bits, because all of them are set in it and the command would look greyed.
    if (state == 0xFFFFFFFFu) return true;
    return (state & (plat::MF_GRAYED | plat::MF_DISABLED)) == 0;
}

// False means either that the item is greyed or that the OS layer is not there to deliver the
// command.
bool SendAcceleratorCommand(int32_t command)
{
    if (!AcceleratorCommandEnabled(command)) return false;
    if (!OS() || !OS()->utils) return false;
    // Through the frame, so that a key and its menu item run the same code.
    OS()->utils->SendCommandTo(theFrame, command, 0);
    return true;
}
