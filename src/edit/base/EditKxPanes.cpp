// The editor's panes: which view types they show, the layout, the view
// commands of the View menus and the user views bound to panes.
#include "edit/base/EditKx.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/GuiColors.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/NameDialogs.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "model/EditingSettings.h"
#include "edit/base/UndoUserViewpoint.h"
#include "edit/base/ViewPane.h"
#include "model/ViewParams.h"
#include "foundation/Strings.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"
#include "foundation/OSLayer.h"
#include "render/FrameSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Without a graphics window the count is 1, so loops over the shown panes still visit pane 0.
int32_t VisiblePaneCount() { return theGraphicsWindow ? theGraphicsWindow->paneCount : 1; }

// The frame's layout is preferred; the graphics window's own is read only when there is no frame,
// and the result is 0 with neither.
int32_t FrameLayout()
{
    if (theFrame) return theFrame->viewLayout;
    return theGraphicsWindow ? theGraphicsWindow->viewLayout : 0;
}

// This is a range test on the constants, so a layout numbered between these two counts as
// multi-pane as well.
bool IsMultiPaneLayout(int32_t layout) { return layout >= LAYOUT_TWO && layout <= LAYOUT_FOUR; }

// The frame and the graphics window each hold a layout, and FrameLayout may read either, so both
// must be set together.
void SetFrameLayout(int32_t layout)
{
    if (theFrame) theFrame->SetViewLayout(layout);
    if (theGraphicsWindow) theGraphicsWindow->SetViewLayout(layout);
}

// The graphics window lays its panes out again over its own rectangle.
void RelayoutPanes()
{
    // SetRect takes a corner and a size, not two corners: left 10 and right 210 are passed as 10
    // and a width of 200.
    if (GraphicsWindow* g = theGraphicsWindow) g->SetRect(g->left, g->bottom, g->right - g->left, g->top - g->bottom);
}

void InvalidateFrame()
{
    if (theFrame) theFrame->Invalidate(nullptr);
}

ViewPane* CurrentGraphicsPane() { return theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr; }

// Null arguments count as "not found", so callers can pass the editor's project without testing it
// first.
UserViewpoint* FindUserView(Project* project, const char* name)
{
    if (!project || !name) return nullptr;
    return static_cast<UserViewpoint*>(project->userViewpoints.Find(name));
}

// The undo list the editor's steps go to.
UndoList* EditorUndoList(EditKx* editor)
{
    // The project's edited screen comes before the editor's own screen. The returned list still
    // belongs to the document, and it is null when there is no document.
    EditableScreen* document = editor->project && editor->project->editedScreen ? editor->project->editedScreen
                                                                                : editor->GetScreen();
    return document ? document->undoList.get() : nullptr;
}

// Wraps one record in a Begin/End pair, so that it forms a single named step. Without an undo list
// the record is simply destroyed and the edit that was already made stays.
void RecordStep(EditKx* editor, const char* name, std::unique_ptr<UndoObj> record)
{
    UndoList* list = EditorUndoList(editor);
    if (!list) return;
    list->Begin(name);
    list->Add(std::move(record));
    list->End();
}

} // namespace

// Finds the index by comparing pane addresses. Index 0 also means "no window", "no current pane"
// or "not among the panes", so the result can be used as an array index without a check.
int32_t EditKx::GetCurrentPaneIndex() const
{
    if (!theGraphicsWindow || !theGraphicsWindow->currentPane) return 0;
    for (int32_t i = 0; i < GraphicsWindow::kPaneCount; i++)
        if (theGraphicsWindow->panes[i].get() == theGraphicsWindow->currentPane) return i;
    return 0;
}

void EditKx::SetCurrentViewIndex(int32_t index)
{
    // An index outside 0 to 3 or equal to the current one changes nothing, which also spares the
    // toolbar update below.
    if (index < 0 || index > 3 || index == currentPane) return;
    const int32_t previous = currentPane;
    currentPane = index;
    ViewPane* pane = GetViewPane(index);
    if (!pane) return;
    // The toolbar is marked for update only if the shading or the saved clay state differs between
    // the two panes. The previous index was kept above because currentPane has already moved on.
    if (theDefaultPaneShading != pane->shading || savedClay[previous] != savedClay[index]) {
        theDefaultPaneShading = pane->shading;
        updateToolbar = true;
    }
}

// Takes either a view type (up to 16) or a layout (above 16). A layout goes straight to
// ApplyViewLayout. A type is first put into a pane and then becomes the layout itself, unless
// keepLayout holds in a multi-pane layout; then only that one pane changes.
void EditKx::SetCurrentViewType(int32_t type, bool keepLayout)
{
    if ((type == VIEW_CAMERA || type == LAYOUT_STEREO) && GetKind() != EDITOR_KIND_SCENE) return;
    // Counted before anything changes, since ApplyViewLayout compares it with the count
    // afterwards.
    const int32_t shownBefore = VisiblePaneCount();
    previousViewLayout = viewLayout;
    if (type <= 16) {
        // Type 16 asks for whatever the current pane shows already. The type is read before
        // SetCurrentViewIndex, because the fallback depends on the old currentPane.
        if (type == 16) {
            ViewPane* pane = CurrentGraphicsPane();
            type = pane ? pane->view.viewType : paneViewType[currentPane];
            SetCurrentViewIndex(GetCurrentPaneIndex());
        } else {
            // The four user types keep the pane's user view binding; every other type gives it up.
            if (type < VIEW_USER1 || type > VIEW_USER1 + 3) BindUserView(currentPane, nullptr, nullptr);
            // Returning here leaves viewLayout alone, so the panes stay arranged as they are.
            if (keepLayout && IsMultiPaneLayout(FrameLayout())) {
                SetPaneViewType(GetCurrentPaneIndex(), type);
                RelayoutPanes();
                InvalidateFrame();
                return;
            }
        }
        ShowTypeInCurrentPane(type);
    }
    ApplyViewLayout(type, shownBefore);
}

// Picks the pane for a type and makes it current. If pane 0 is current with type 0, and type 3 is
// wanted while pane 2 shows it, pane 2 becomes current. If no pane shows type 3, pane 0 takes it.
void EditKx::ShowTypeInCurrentPane(int32_t type)
{
    // Prefer the pane that already shows the type.
    int32_t use = currentPane;
    if (paneViewType[currentPane] != type)
        for (int32_t i = 0; i < 4; i++)
            if (paneViewType[i] == type) {
                use = i;
                break;
            }
    SetCurrentViewIndex(use);
    paneViewType[currentPane] = type;
}

// The layout must be set before the panes are laid out, and the new pane count is read only after
// both. Going from four panes to one therefore calls RefreshViews, while going from one to four
// does not. The caller has to take shownBefore before it changes anything.
void EditKx::ApplyViewLayout(int32_t layout, int32_t shownBefore)
{
    viewLayout = layout;
    SetFrameLayout(layout);
    RelayoutPanes();
    InvalidateFrame();
    if (VisiblePaneCount() < shownBefore) RefreshViews();
}

// Returns true when the command belongs to the views, even if this kind of editor ignores it, and
// false for a command it does not know.
bool EditKx::HandleViewCommand(int32_t command, intptr_t, ViewPane* pane)
{
    // Copies the saved shading back into panes 0 to last, so last is one less than the number of
    // panes: 1 for two panes, 3 for four.
    auto restoreShading = [&](int32_t last) {
        for (int32_t i = 0; i <= last; i++)
            if (ViewPane* p = GetViewPane(i)) p->shading = savedShading[i];
    };
    // Keeps the layout being left, which CMD_VIEW_PREVIOUS_LAYOUT returns to.
    auto setLayout = [&](int32_t layout) {
        const int32_t shownBefore = VisiblePaneCount();
        previousViewLayout = viewLayout;
        ApplyViewLayout(layout, shownBefore);
    };
    // Shows a type in the current pane and keeps a multi-pane layout; in any other layout the type
    // becomes the layout. It does not check the editor kind, so callers must do that before
    // passing VIEW_CAMERA.
    auto paneTypeCommand = [&](int32_t type) {
        previousViewLayout = viewLayout;
        BindUserView(currentPane, nullptr, nullptr);
        if (IsMultiPaneLayout(FrameLayout())) {
            SetPaneViewType(GetCurrentPaneIndex(), type);
            RelayoutPanes();
            InvalidateFrame();
            return;
        }
        const int32_t shownBefore = VisiblePaneCount();
        ShowTypeInCurrentPane(type);
        ApplyViewLayout(type, shownBefore);
    };
    // Indexed by the distance from CMD_VIEW_FRONT, so the entries must follow the order of the
    // commands: the second command has index 1 and gives type 3.
    static const int32_t kSingleTypes[] = {0, 3, 1, 2, 4, 5, 6, 12};          // 602-609
    // Indexed the same way from CMD_POPUP_FRONT. The -1 only fills a place in the numbering;
    // CMD_POPUP_UNUSED is turned away before the lookup.
    static const int32_t kPaneTypes[] = {0, 3, 1, 2, 4, 5, 6, 12, -1, 15};  // 626-635

    switch (command) {
    case CMD_VIEW_ALL:
    case CMD_VIEW_FOUR:
    case CMD_VIEW_ONE_PLUS_THREE:
        restoreShading(3);
        setLayout(command == CMD_VIEW_ONE_PLUS_THREE ? LAYOUT_ONE_AND_THREE : LAYOUT_FOUR);
        return true;
    case CMD_VIEW_TWO: restoreShading(1); setLayout(LAYOUT_TWO); return true;
    case CMD_VIEW_THREE: restoreShading(2); setLayout(LAYOUT_THREE); return true;
    // Works as a toggle: any layout but LAYOUT_FOUR becomes LAYOUT_FOUR, and LAYOUT_FOUR falls
    // through to the single view.
    case CMD_VIEW_ONE_OR_ALL:
        if (viewLayout != LAYOUT_FOUR) {
            restoreShading(3);
            setLayout(LAYOUT_FOUR);
            return true;
        }
        [[fallthrough]];
    case CMD_VIEW_ONE: {
        // Pane 0 takes over the saved shading of the pane being singled out: with pane 2 current
        // it gets savedShading[2]. The index has to be read while the old layout still stands.
        if (FrameLayout() >= LAYOUT_STEREO) {
            const int32_t index = GetCurrentPaneIndex();
            if (ViewPane* first = GetViewPane(0)) first->shading = savedShading[index];
            SetCurrentViewIndex(index);
        }
        // A pane passed with the command goes before the current one; the stored type of
        // currentPane is used when there is neither.
        ViewPane* commandPane = pane ? pane : CurrentGraphicsPane();
        viewLayout = commandPane ? commandPane->view.viewType : paneViewType[currentPane];
        SetCurrentViewType(viewLayout, false);
        SetFrameLayout(viewLayout);
        return true;
    }
    // The argument is passed by value before SetCurrentViewType overwrites previousViewLayout with
    // the present layout, so repeating the command can swap between the two.
    case CMD_VIEW_PREVIOUS_LAYOUT: SetCurrentViewType(previousViewLayout, false); return true;
    // Outside the scene editor the stereo and camera commands are consumed without any effect.
    case CMD_VIEW_STEREO:
        if (GetKind() == EDITOR_KIND_SCENE) setLayout(LAYOUT_STEREO);
        return true;
    case CMD_VIEW_CAMERA:
        if (GetKind() == EDITOR_KIND_SCENE) paneTypeCommand(VIEW_CAMERA);
        return true;
    case CMD_VIEW_RESET:
        // The fresh parameters are built for the type the pane has now, so the reset changes the
        // view and not which type is shown.
        if (ViewPane* p = CurrentGraphicsPane()) {
            ViewParams fresh;
            fresh.Reset(CurrentEditMode(), p->view.viewType);
            p->SetView(fresh);
            p->UpdateMatrices();
        }
        RelayoutPanes();
        redrawViews = true;
        return true;
    case CMD_VIEW_FRAME:
    case CMD_VIEW_FRAME_SELECTED:
    case CMD_VIEW_FRAME_ALL: {
        const bool selectedOnly = command == CMD_VIEW_FRAME_SELECTED;
        // Frames one pane. If the pane's name is that of a user view in the project, the new
        // framing is written into that user view too; otherwise only the pane changes.
        auto frame = [&](ViewPane* p) {
            if (!p) return;
            p->FrameBox(GetScreen(), 1, selectedOnly ? 1 : 0);
            if (project)
                if (auto* view = static_cast<UserViewpoint*>(project->userViewpoints.Find(p->GetName())))
                    view->SetFromPane(p);
        };
        // Goes over the shown panes only, while the other two commands frame the pane passed in or
        // the current one.
        if (command == CMD_VIEW_FRAME_ALL)
            for (int32_t i = 0; i < VisiblePaneCount(); i++) frame(GetViewPane(i));
        else frame(pane ? pane : CurrentGraphicsPane());
        redrawViews = true;
        return true;
    }
    case CMD_VIEW_DEFAULT_VISUALS:
        // "Default &Visuals": the visual settings back to their defaults, every
        // pane smooth.
        ResetGUISettings();
        // Runs over all four indexes rather than VisiblePaneCount, so it does not depend on the
        // present layout.
        for (int32_t i = 0; i < 4; i++)
            if (ViewPane* p = GetViewPane(i)) SetPaneShading(p, 2);
        redrawViews = true;
        return true;
    case CMD_VIEWPOINT_ADD: AddUserView(); return true;
    case CMD_VIEWPOINT_DELETE: DeleteUserView(); return true;
    case CMD_VIEW_RESET_ALL:
        ResetViewTypes();
        viewLayout = LAYOUT_FOUR;
        // The stored views of the current edit mode are reset before RelayoutPanes runs.
        if (project) project->ResetViewSet(CurrentEditMode());
        SetFrameLayout(LAYOUT_FOUR);
        RelayoutPanes();
        redrawViews = true;
        return true;
    default: break;
    }
    // With keepLayout false these commands leave a multi-pane layout for a single view; the popup
    // commands below keep it.
    if (command >= CMD_VIEW_FRONT && command <= CMD_VIEW_PERSPECTIVE) {
        SetCurrentViewType(kSingleTypes[command - CMD_VIEW_FRONT], false);
        return true;
    }
    if (command >= CMD_POPUP_FRONT && command <= CMD_POPUP_CAMERA && command != CMD_POPUP_UNUSED) {
        const int32_t type = kPaneTypes[command - CMD_POPUP_FRONT];
        if (type != VIEW_CAMERA || GetKind() == EDITOR_KIND_SCENE) paneTypeCommand(type);
        return true;
    }
    return false;
}

// ---- User views ----

std::string EditKx::ProposeUserViewName() const
{
    // Tries numbers from 1 up and returns the first free name: with view01 and view02 taken it
    // gives view03. Two digits are a minimum, so view99 is followed by view100. Without a project
    // nothing is found, and the result is view01.
    char name[32];
    for (int32_t n = 1;; n++) {
        std::snprintf(name, sizeof name, "view%02d", n);
        if (!FindUserView(project, name)) return name;
    }
}

// Stores the current pane's view under the name, shows it and records an undo step. Returns false,
// with nothing stored or recorded, for a short or reserved name, a declined replacement or a
// failed store.
bool EditKx::AddUserViewNamed(const char* answer)
{
    if (!project || !answer) return false;
    const std::string name = TrimString(answer);
    // The length is tested after trimming, so " a " becomes "a" and is refused.
    if (name.size() < 2) return false;
    int32_t reservedType = 0;
    if (ViewTypeFromName(name.c_str(), &reservedType)) {
        ShowMessagef("View \"%s\" is a reserved name.", name.c_str());
        return false;
    }
    UserViewpoint* existing = FindUserView(project, name.c_str());
    if (existing && !AskYesNo("Replace existing view?", name.c_str())) return false;
    ViewPane* pane = CurrentGraphicsPane();
    if (!pane) pane = GetViewPane(currentPane);
    const ViewParams view = pane ? pane->view : ViewParams{};
    // Built before the project is touched, because the view that is about to be replaced can still
    // be read then. If the store fails, the record is dropped with the function.
    auto record = std::make_unique<UndoUserViewpoint>(true, name.c_str(), view);
    // An addition that replaces keeps the old view so that undo restores it.
    if (existing) record->SetReplaced(existing->view);
    UserViewpoint* stored = project->AddUserViewpoint(view, name.c_str());
    if (!stored) return false;
    ShowUserView(pane, stored->index);
    // The record takes the view as the project stored it, rather than the pane's copy it was built
    // with.
    record->view = stored->view;
    RecordStep(this, "Add User View", std::move(record));
    SetScreenFlag(true);
    redrawViews = true;
    return true;
}

void EditKx::AddUserView()
{
    if (!project) return;
    // The string goes in as the proposal and comes back as the user's answer.
    std::string name = ProposeUserViewName();
    if (RunNameDialog("Name of new view:", name) != DIALOG_OK) return;
    AddUserViewNamed(name.c_str());
}

void EditKx::DeleteUserView()
{
    if (!project) return;
    std::vector<std::string> names;
    // Indexes are asked for from 0 until one gives null, so a position in names is also the index
    // of the view.
    for (int32_t i = 0;; i++) {
        UserViewpoint* viewpoint = project->FindUserViewpointByIndex(i);
        if (!viewpoint) break;
        names.push_back(viewpoint->GetName());
    }
    // Starting at -1 lets an OK without a choice be told apart from choosing the first name.
    int chosen = -1;
    if (RunSelectStringDialog("Which user view do you want to delete?", names, chosen) != DIALOG_OK || chosen < 0) return;
    DeleteUserViewNamed(names[size_t(chosen)].c_str());
}

bool EditKx::DeleteUserViewNamed(const char* name)
{
    UserViewpoint* viewpoint = FindUserView(project, name);
    if (!viewpoint) return false;
    // Name and view are copied into the record before the deletion, since the viewpoint must not
    // be read after it. The step is recorded only once the deletion has succeeded.
    auto record = std::make_unique<UndoUserViewpoint>(false, viewpoint->GetName(), viewpoint->view);
    if (!project->DeleteUserViewpoint(name)) return false;
    RecordStep(this, "Delete User View", std::move(record));
    UpdateToolbarButtons();
    // Panes bound to the deleted name no longer find it here and fall back to the front view.
    RebindUserViews();
    SetScreenFlag(true);
    redrawViews = true;
    return true;
}

// Binds the user view to the slot of currentPane. With a null pane the binding and the type are
// still stored, and an index that finds no view changes nothing.
void EditKx::ShowUserView(ViewPane* pane, int32_t userViewIndex)
{
    UserViewpoint* viewpoint = project ? project->FindUserViewpointByIndex(userViewIndex) : nullptr;
    if (!viewpoint) return;
    ViewParams copy = viewpoint->view;
    // The user type follows the pane slot and not the view: slot 2 gets VIEW_USER1 + 2. Only the
    // copy is changed, so the stored view keeps its own type.
    copy.viewType = VIEW_USER1 + currentPane;
    if (userView[currentPane].name != viewpoint->GetName()) userView[currentPane].name = viewpoint->GetName();
    userView[currentPane].bound = true;
    paneViewType[currentPane] = copy.viewType;
    if (pane) {
        pane->SetViewType(copy.viewType);
        pane->SetView(copy);
        pane->UpdateMatrices();
    }
    RebindUserViews();
}

// Brings the bound slots in line with the project's user views, looking each up by name. Call it
// after views are added or removed.
void EditKx::RebindUserViews()
{
    if (!project) return;
    for (int32_t i = 0; i < 4; i++) {
        if (!userView[i].bound || userView[i].name.empty()) continue;
        if (UserViewpoint* viewpoint = FindUserView(project, userView[i].name.c_str())) {
            paneViewType[i] = VIEW_USER1 + i;
            if (ViewPane* pane = GetViewPane(i)) {
                ViewParams copy = viewpoint->view;
                copy.viewType = VIEW_USER1 + i;
                pane->name = userView[i].name;
                pane->SetViewType(copy.viewType);
                pane->SetView(copy);
            }
        } else {
            // The view is gone, so the slot drops name and binding together and shows the front
            // view.
            userView[i].name.clear();
            userView[i].bound = false;
            paneViewType[i] = VIEW_FRONT;
        }
        RelayoutPanes();
    }
}

// Copies the bound user view into the project's stored view for the pane's user type, in the
// current edit mode. A pane without a binding copies nothing, but the matrices of the shown panes
// are updated in either case.
void EditKx::UpdateUserView(ViewPane* pane)
{
    for (int32_t i = 0; i < 4; i++) {
        if (GetViewPane(i) != pane || !userView[i].bound) continue;
        // An undone addition takes the view away while the pane stays bound:
        // the pane then shows its user type's stored view.
        UserViewpoint* viewpoint = FindUserView(project, userView[i].name.c_str());
        // A view that was found also proves that project is not null, which the next call relies
        // on.
        if (!viewpoint) continue;
        ViewParams* stored = nullptr;
        if (!project->GetViewpoint(&stored, CurrentEditMode(), VIEW_USER1 + i) || !stored) continue;
        // Copied field by field, so the stored view's type and the fields not named here stay as
        // they are.
        stored->eyepoint = viewpoint->view.eyepoint;
        stored->center = viewpoint->view.center;
        stored->SetFOV(viewpoint->view.fov);
        stored->up = viewpoint->view.up;
        stored->perspective = viewpoint->view.perspective;
        stored->camera = false;
        stored->displayFlag = false;
    }
    for (int32_t i = 0; i < VisiblePaneCount(); i++)
        if (ViewPane* p = GetViewPane(i)) p->UpdateMatrices();
}

// ---- Overlay ----

const AxisIndicatorSpec* AxisIndicatorFor(int32_t viewType)
{
    // Indexed directly by view type, so the rows must keep the order of the type constants. Type
    // 3, for instance, gives X and Y with the horizontal axis pointing left.
    static const AxisIndicatorSpec kAxes[] = {
        {"X", "Y", false, false},  // Front
        {"Z", "Y", true, false},   // Left
        {"Z", "Y", false, false},  // Right
        {"X", "Y", true, false},   // Back
        {"X", "Z", false, true},   // Top
        {"X", "Z", false, false},  // Bottom
    };
    // Other types, such as the perspective or camera view, get null, and callers then draw no axis
    // cross.
    return viewType >= VIEW_FRONT && viewType <= VIEW_BOTTOM ? &kAxes[viewType] : nullptr;
}

// The grid spacing the editor's grid settings give its views.
static float EditorGridSpacing(int32_t kind)
{
    if (kind == EDITOR_KIND_SCENE) return ProgramGridSettings.sceneSpacing;
    if (kind == EDITOR_KIND_OBJECT) return ProgramGridSettings.objectSpacing;
    return ProgramGridSettings.thirdSpacing;
}

// Draws the 2D layer of a pane between Begin2D and End2D. The null check comes before Begin2D, so
// the pair is never left open.
void EditKx::DrawViewOverlay(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    const uint32_t colour = theGuiColors.current ? (*theGuiColors.current)[16] : 0xFFFFFF;
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    const int32_t type = pane->view.viewType;
    const char* name = type == VIEW_LEFT_EYE ? "L-Stereo" : type == VIEW_RIGHT_EYE ? "R-Stereo" : pane->GetName();
    if (theGuiOptions.ShowGrid) {
        OverlayPane overlay;
        pane->GetOverlayPane(overlay);
        // The grid labels keep off the pane's name and its axis cross.
        if (theGuiOptions.showLabels) {
            // The boxes must be in the overlay before DrawGridLabels receives it.
            overlay.keepClear.push_back(pane->ViewNameLabelBox(drawer, name));
            if (const AxisIndicatorSpec* axes = AxisIndicatorFor(type))
                overlay.keepClear.push_back(pane->AxisIndicatorBox(drawer, axes->horizontal, axes->vertical,
                                                                   axes->horizontalLeft, axes->verticalDown));
        }
        GridSpec grid;
        ComputeGridSpec(&grid, overlay, EditorGridSpacing(GetKind()));
        DrawGridLabels(grid, drawer, overlay);
    }
    if (theGuiOptions.showLabels) {
        if (const AxisIndicatorSpec* axes = AxisIndicatorFor(type))
            pane->DrawAxisIndicator(drawer, axes->horizontal, axes->vertical, colour, colour, axes->horizontalLeft,
                                    axes->verticalDown);
        // A user view stored from a camera shows the output image as the camera does.
        const bool userType = (type >= VIEW_USER1 && type <= VIEW_USER4) || type == VIEW_SPECIAL;
        if (ShowCamera && (type == VIEW_CAMERA || (userType && pane->view.camera)))
            pane->DrawCameraFrame(drawer, OutputImageSpec.width, OutputImageSpec.height, colour);
        pane->DrawViewNameLabel(drawer, name, colour);
    }
    if (Diagnostics.drawCaches && theDrawers.openGLDrawing && OS() && OS()->info) {
        const OSinfo& info = *OS()->info;
        // The digits are written over positions 7 and 9 of the text, so each must be one
        // character: 4 and 6 give "OpenGL 4.6", and a 12 is held at 9.
        char label[] = "OpenGL 1.0";
        label[7] = char('0' + std::clamp(info.openGLMajor, 0, 9));
        label[9] = char('0' + std::clamp(info.openGLMinor, 0, 9));
        pane->DrawRightLabel(drawer, label, colour);
    }
    // The frame marks the current pane, and only in layouts from LAYOUT_STEREO up.
    if (theGraphicsWindow && pane == theGraphicsWindow->currentPane && FrameLayout() >= LAYOUT_STEREO)
        pane->DrawPaneFrame(drawer);
    drawer->End2D();
}
