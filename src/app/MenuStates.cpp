#include "app/MenuStates.h"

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

int32_t CurrentLayout()
{
    if (theFrame) return theFrame->viewLayout;
    return theGraphicsArea ? theGraphicsArea->viewLayout : -1;
}

struct LayoutEntry {
    int32_t layout, entry;
};
constexpr LayoutEntry kLayoutEntries[] = {
    {0, 602}, {1, 604}, {2, 605},  {3, 603},  {4, 606},  {5, 607},  {6, 608},
    {12, 609}, {15, 611}, {17, 610}, {18, 622}, {19, 623}, {20, 625}, {21, 601},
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
    Enable(file, 104, CurrentProject && !CurrentProject->path.empty());
    Enable(file, 105, true);
    Enable(file, 106, true);
    if (const int32_t entry = ViewLayoutMenuEntry(CurrentLayout())) CheckViewLayoutMenu(entry);
    Enable(file, 109, true);
    Enable(file, 110, true);
}

void UpdateEditMenu(plat::Menu* edit, int32_t selectionMask)
{
    Enable(theMenus.window, 1002, CurrentProject != nullptr);
    EditableScreen* document = CurrentProject ? CurrentProject->editedScreen : nullptr;
    const bool selected = document && document->CountSelectable(selectionMask) > 0;
    EnableAll(edit, {202, 201, 208}, selected);
    Enable(edit, 209, document && document->CountHidden() != 0);
    Clipboard* clipboard = theGraphicsArea ? theGraphicsArea->EditorClipboard() : nullptr;
    Enable(edit, 203, clipboard && clipboard->HasContents());
    Project* project = theGraphicsArea ? theGraphicsArea->EditorProject() : nullptr;
    EditableScreen* edited = project ? project->editedScreen : nullptr;
    const UndoList* undo = edited ? edited->undoList.get() : nullptr;
    Enable(edit, 206, undo && undo->current && undo->current != undo->head);
    Enable(edit, 207, undo && undo->current && undo->current->next);
}

void UpdateRenderMenu(plat::Menu* render)
{
    Renderer** entry = RendererListAt(CurrentRendererIndex);
    const bool aa = entry && *entry && (*entry)->HasAASetup();
    Enable(render, 1103, aa);
    Check(render, 1105, theSettings.multiThreaded);
}

void UpdateObjectEditorMenus(Project* project, int32_t editMode, int32_t selectionMask, bool morphEdited)
{
    plat::Menu* edit = theMenus.object.edit;
    // Scale, Locate and Pivot are the Edit menu's entries 20, 21 and 22.
    Enable(edit, 20, editMode == 0, MF_BYPOSITION);
    Enable(edit, 21, editMode == 0, MF_BYPOSITION);
    Enable(edit, 22, editMode == 0 || editMode == 1, MF_BYPOSITION);

    const std::initializer_list<uint32_t> morphGreyed = {233, 259, 236, 237, 239, 250, 251, 252, 253, 260, 265};
    const std::initializer_list<uint32_t> selectEntries = {242, 241, 244, 243, 248, 249, 257, 258};
    if (editMode == 3) {
        Enable(edit, 232, false);
        EnableAll(edit, {234, 235, 238}, true);
        EnableAll(edit, morphGreyed, !morphEdited);
        EnableAll(edit, selectEntries, true);
    } else {
        Enable(edit, 232, true);
        EnableAll(edit, morphGreyed, false);
        EnableAll(edit, {234, 235, 238}, false);
        EnableAll(edit, selectEntries, false);
    }

    plat::Menu* build = theMenus.objectBuild;
    const std::initializer_list<uint32_t> buildEntries = {801, 802, 803, 804, 822, 806, 818, 850, 851, 852, 857, 859};
    const std::initializer_list<uint32_t> buildMorphGreyed = {805, 824, 858};
    // The submenu entries of the Build menu: Modifiers, Primitives, Morph
    // Targets and Mirrors, found by their submenus.
    auto submenuEntry = [build](plat::Menu* sub, bool on) {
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
        if (editMode == 3) {
            EnableAll(build, {804, 818}, true);
            submenuEntry(theMenus.morphTargets, true);
        }
    }

    // Copy needs a material chosen in the pane's shown list (not its "New"
    // row); Paste New needs the pane's project and a copied material.
    MaterialWindow* pane = theFrame ? theFrame->materials() : nullptr;
    Project* paneProject = pane ? pane->GetProject() : nullptr;
    int32_t row = -1;
    if (pane) pane->GetSelection(&row, nullptr);
    Enable(edit, 216, paneProject && row >= 0 && row < pane->CountMaterials());
    Enable(edit, 217, paneProject && GetClipboardMaterial() != nullptr);

    Enable(theMenus.object.view, 21, project && project->currentObject && theMenus.object.user, MF_BYPOSITION);

    UpdateEditMenu(edit, selectionMask);
    UpdateRenderMenu(theMenus.object.render);
    CheckShadingMenu(theMenus.object.view);
}

void UpdateSequenceMenus(bool playing)
{
    UpdateEditMenu(theMenus.sequence.edit, 0);
    UpdateRenderMenu(theMenus.sequence.render);
    EnableAll(theMenus.mode, {301, 303, 305, 306}, !playing);
    Enable(theMenus.mode, 304, true);
    CheckShadingMenu(theMenus.sequence.view);
}

void UpdateSceneMenus(Project* project, bool playing, bool elementsSelected, bool elementsCopied)
{
    plat::Menu* edit = theMenus.scene.edit;
    UpdateEditMenu(edit, 0);
    UpdateRenderMenu(theMenus.scene.render);
    EnableAll(edit, {216, 214, 208, 256}, project && project->currentScene && elementsSelected);
    Enable(edit, 217, elementsCopied);
    Enable(theMenus.scene.view, 23, project && project->currentScene && theMenus.sceneOther, MF_BYPOSITION);
    EnableAll(theMenus.mode, {301, 303, 304, 306}, !playing);
    Enable(theMenus.mode, 305, true);
    CheckShadingMenu(theMenus.scene.view);
}

void DisableTitleMenuItems()
{
    EnableAll(theMenus.file, {104, 105, 106, 109, 110}, false);
    Enable(theMenus.window, 1002, false);
}

void EnableTitleModeMenu(bool enable)
{
    Enable(theMenus.titleBar, 2, enable, MF_BYPOSITION);
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

void CheckShadingMenu(plat::Menu* view)
{
    const int32_t shading = theGraphicsArea ? theGraphicsArea->PaneShading() : -1;
    for (int32_t s = 0; s < 3; s++) Check(view, 401 + s, shading == s);
    Check(view, 406, theGraphicsArea && theGraphicsArea->PaneClay());
}

void CheckViewLayoutMenu(int32_t id)
{
    for (plat::Menu* view : LayoutViewMenus())
        for (int32_t entry = 601; entry <= 625; entry++) Check(view, static_cast<uint32_t>(entry), entry == id);
    UpdateDeleteViewpointItem();
}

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

bool AcceleratorCommandEnabled(int32_t command)
{
    plat::Window* main = MainWindowHandle();
    plat::Menu* bar = main ? plat::GetMenu(main) : nullptr;
    if (!bar || command <= 0) return true;
    plat::SendMessage(main, plat::WM_INITMENU, reinterpret_cast<plat::WPARAM>(bar), 0);
    // The states may have removed or replaced the bar (a mode change).
    bar = plat::IsWindow(main) ? plat::GetMenu(main) : nullptr;
    if (!bar) return true;
    const uint32_t state = plat::GetMenuState(bar, static_cast<uint32_t>(command), MF_BYCOMMAND);
    if (state == 0xFFFFFFFFu) return true;
    return (state & (plat::MF_GRAYED | plat::MF_DISABLED)) == 0;
}

bool SendAcceleratorCommand(int32_t command)
{
    if (!AcceleratorCommandEnabled(command)) return false;
    if (!OS() || !OS()->utils) return false;
    // Through the frame, so that a key and its menu item run the same code.
    OS()->utils->SendCommandTo(theFrame, command, 0);
    return true;
}
