/*
 * Implements the state and services that the editors inherit: pane shading and view types, the
 * working tool, captions, toolbar states and the shared clipboards. EnterMode and LeaveMode form a
 * pair around an editor's time in use: leaving stores the tool, shading and coordinate command,
 * and entering puts them back, with the undo history cleared both times. Most operations change
 * state and raise a flag such as redrawViews or redrawStatus instead of drawing at once. The
 * clipboards and script file types belong to all editors together and live as long as
 * instanceCount is above zero.
 */
#include "edit/base/EditKx.h"

#include "app/AppState.h"
#include "app/FileTypeList.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "edit/base/ViewPane.h"
#include "foundation/Animatable.h"
#include "foundation/OSLayer.h"
#include "anim/scene/Clipboards.h"
#include "anim/scene/Element.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "render/Renderer.h"

int32_t CurrentCoordinateCommand = CMD_COORDINATES_SCREEN;

int32_t EditKx::instanceCount = 0;
FileTypeList* EditKx::scriptFileTypes = nullptr;

namespace {

// The shared clipboard is made and deleted under the program-wide lock.
template <typename F>
void UnderProgramLock(F&& f)
{
    // Without an OS layer or a lock the function still runs, just unguarded.
    OScriticalSection* lock = OS() ? OS()->lock.get() : nullptr;
    if (lock) lock->Enter();
    f();
    if (lock) lock->Leave();
}

FileTypeList* MakeScriptFileTypes()
{
    auto* list = new FileTypeList;
    list->Add(std::make_unique<FileTypeEntry>("Kestrix script", ".vqs", nullptr));
    auto text = std::make_unique<FileTypeEntry>("Text or Kestrix script", ".txt", nullptr);
    text->AddExtension(".vqs");
    // Add's answer is stored as filterIndex, so the text entry stays the preset one even if
    // entries are inserted before it.
    list->filterIndex = list->Add(std::move(text));
    list->Add(std::make_unique<FileTypeEntry>("Any", ".*", nullptr));
    return list;
}

// The document whose undo history an editor switch clears.
EditableScreen* EditedDocument(EditKx* editor)
{
    // The project's edited screen takes precedence over the editor's own. The result can be null,
    // since the base GetScreen answers null.
    if (editor->project && editor->project->editedScreen) return editor->project->editedScreen;
    return editor->GetScreen();
}

} // namespace

EditKx::EditKx() : hover(std::make_unique<HoverItem>())
{
    // savedShading has no initializer in the class, so it must be filled before EnterMode copies
    // it into the panes.
    for (int32_t& s : savedShading) s = theDefaultPaneShading;
    UnderProgramLock([] {
        // The test sits inside the lock together with the creation, so two editors built at once
        // cannot both make a clipboard.
        if (!theKeyframeClipboard) theKeyframeClipboard = new KeyframeClipboard;
        if (!theElementClipboard) theElementClipboard = new ElementClipboard;
    });
    if (!scriptFileTypes) scriptFileTypes = MakeScriptFileTypes();
    instanceCount++;
}

EditKx::~EditKx()
{
    if (--instanceCount > 0) return;
    delete scriptFileTypes;
    // Reset to null so that an editor built later finds nothing here and makes a new list; the
    // clipboards below follow the same rule.
    scriptFileTypes = nullptr;
    // Only the last editor takes the shared clipboard: the others still paste from it.
    UnderProgramLock([] {
        delete theKeyframeClipboard;
        theKeyframeClipboard = nullptr;
        delete theElementClipboard;
        theElementClipboard = nullptr;
    });
}

// ---- Shared virtual operations ----

void EditKx::RefreshViews()
{
    for (int i = 0; i < GraphicsWindow::kPaneCount; i++) {
        ViewPane* pane = GetViewPane(i);
        // Only panes within paneCount matter: with a count of 1, flat shading left on pane 2 does
        // not keep the caches alive.
        if (pane && theGraphicsWindow && i < theGraphicsWindow->paneCount && pane->shading == 1) return;
    }
    // No pane keeps flat shading: the flat-shading caches of the current
    // object's components are not needed any more.
    EditableScreen* object = project ? project->currentObject : nullptr;
    if (!object) return;
    for (Animatable* item = object->GetItems(); item; item = item->NextSibling())
        if (auto* component = dynamic_cast<ComRec*>(item)) component->FreeDisplayCache(0, nullptr);
}

// Without a document the caption is empty, which also clears the previous title.
void EditKx::UpdateCaption()
{
    std::string caption;
    if (EditableScreen* document = GetScreen()) {
        caption = std::string(document->GetClassName()) + ": " + document->GetName();
        if (document->modified) caption += "*";
    }
    if (theFrame) {
        theFrame->SetTitleText(caption.c_str());
        if (StatusWindow* status = theFrame->GetStatusWindow()) status->title = caption;
    }
    redrawStatus = true;
}

int32_t EditKx::EffectiveShading(const ViewPane* pane) const { return pane ? pane->shading : 0; }

// An unchanged flag returns early, so the caption is not rebuilt for each edit. autosavePending is
// only ever raised here: clearing the modified flag leaves a pending autosave in place.
void EditKx::SetScreenFlag(bool flag)
{
    if (!project || flag == project->modified) return;
    project->modified = flag;
    project->autosavePending = project->autosavePending || flag;
    if (flag) project->fresh = false;
    UpdateCaption();
}

void EditKx::SelectTool(int32_t newTool, int32_t)
{
    tool = newTool;
}

// Sets only the editor's stored types; unlike SetPaneViewType it does not touch the panes
// themselves.
void EditKx::ResetViewTypes()
{
    paneViewType[0] = 0;
    paneViewType[1] = 2;
    paneViewType[2] = 4;
    paneViewType[3] = 12;
    currentPane = 0;
}

void EditKx::BindUserView(int32_t index, void*, const char* viewName)
{
    if (index < 0 || index > 3) return;
    ViewPane* pane = GetViewPane(index);
    if (viewName) {
        // Compares addresses, not text: a caller may pass back the pointer GetUserViewName gave
        // out, and the string is then not assigned from its own buffer.
        if (userView[index].name.c_str() != viewName) userView[index].name = viewName;
        if (pane) pane->name = viewName;
        if (pane) pane->boundElement = nullptr;
        userView[index].bound = true;
    } else {
        userView[index].name.clear();
        if (pane) pane->name.clear();
        if (pane) pane->boundElement = nullptr;
        userView[index].bound = false;
    }
}

// The pointer refers to the stored string, so it is good only until the view is bound again or
// released.
const char* EditKx::GetUserViewName(int32_t index) const
{
    if (index < 0 || index > 3 || !userView[index].bound) return nullptr;
    return userView[index].name.c_str();
}

int32_t EditKx::DoubleClick(ViewPane*, int32_t, int32_t, int32_t) { return 1; }

// ---- Shared activation ----

void EditKx::EnterMode()
{
    ClearUndo();
    widgetMode = animate = previewPending = toolPushed = false;
    // The mask keeps the index within the four entries of toolPerMode.
    tool = toolPerMode[mode & 3];
    // Each editor keeps its own coordinate command, so it is sent again to bring the program back
    // to this editor's choice.
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, coordinateCommand, 0x4000);
    LaunchRenderDisplayFlag = false;
    RebindUserViews();
    for (int i = 0; i < 4; i++) {
        if (ViewPane* pane = GetViewPane(i)) {
            pane->shading = savedShading[i];
            pane->clay = savedClay[i];
        }
    }
    updateToolbar = true;
    // Must follow the loop above, because it reads the panes' shading to decide whether the flat
    // caches can go.
    RefreshViews();
    ClearHighlight();
}

void EditKx::LeaveMode()
{
    ClearUndo();
    for (int i = 0; i < 4; i++) {
        if (ViewPane* pane = GetViewPane(i)) {
            // Read back from the panes, so changes made directly on a pane are kept too.
            savedShading[i] = pane->shading;
            savedClay[i] = pane->clay;
        }
    }
    // Takes the program's current command, the value EnterMode sends when this editor returns.
    coordinateCommand = CurrentCoordinateCommand;
    toolPerMode[mode & 3] = tool;
    animate = toolPushed = false;
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = status->rangeStart = status->rangeEnd = 0;
        status->frameShown = status->rangeShown = false;
    }
    theToolbarOptions.graphEditor = false;
    labelsShown = false;
}

// Button states are 0 for normal, 1 for on and 2 for unavailable. base is 2 while scene playback
// runs, which greys the undo, redo, cut and mode buttons that would otherwise be normal.
void EditKx::UpdateToolbarButtons()
{
    GlobalToolbarStates& bar = theGlobalToolbar;
    const int32_t base = ScenePlaybackRunning ? 2 : 0;
    const int32_t editMode = CurrentEditMode();
    EditableScreen* document = GetScreen();
    const UndoList* undo = document ? document->undoList.get() : nullptr;
    // Undo is unavailable when current stands at the head of the list; redo needs an entry after
    // current.
    bar.Set(CMD_EDIT_UNDO, !undo || undo->current == undo->head ? 2 : base);
    bar.Set(CMD_EDIT_REDO, !undo || !undo->current || !undo->current->next ? 2 : base);
    bar.Set(CMD_EDIT_CUT, editMode == EDIT_BROWSER ? 2 : base);
    ViewPane* pane = theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr;
    const int32_t shading = pane ? pane->shading : 0;
    // Relies on the three shading commands being numbered consecutively in the order of the
    // shading values 0, 1 and 2.
    for (int i = 0; i < 3; i++) bar.Set(CMD_VIEW_WIRE + i, shading == i ? 1 : 0);
    bar.Set(CMD_VIEW_CLAY, pane && pane->clay ? 1 : 0);
    const bool materials = editMode == EDIT_OBJECT || editMode == EDIT_FIGURE;
    bar.Set(CMD_OPTIONS_MATERIALS, materials ? (theToolbarOptions.materialPane ? 1 : 0) : 2);
    bar.Set(CMD_ARC_ROTATE, widgetMode ? 1 : 0);
    bar.Set(CMD_GRID_SNAP, theToolbarOptions.snapToGrid ? 1 : 0);
    bar.Set(CMD_FAST_SELECT, theToolbarOptions.fastSelect ? 1 : 0);
    bar.Set(CMD_ITEM_LIST, theToolbarOptions.itemListRunning ? 1 : 0);
    bar.Set(CMD_OPTIONS_GRAPH_EDITOR_WINDOW, HasGraphEditor() ? (theToolbarOptions.graphEditor ? 1 : 0) : 2);
    // With no document these two buttons are not set and keep their earlier states.
    if (document) {
        const bool object = document->GetScreenKind() == SCREEN_OBJECT;
        bar.Set(CMD_OPTIONS_CAD_ANNOTATIONS, object ? (theToolbarOptions.numericLabels ? 1 : 0) : 2);
        const bool scene = document->GetScreenKind() == SCREEN_SCENE && project && project->soundCount > 0;
        bar.Set(CMD_PLAY_SOUND, scene ? (theToolbarOptions.playSound ? 1 : 0) : 2);
    }
    const LayerTable* layers = document ? document->layerTable.get() : nullptr;
    for (int layer = 0; layer < LayerTable::kLayerCount; layer++) {
        if (!layers) {
            bar.Set(CMD_LAYER_FIRST + layer, 2, 88 + layer);
            continue;
        }
        // Visible layers take icons from 96 and hidden ones from 88, so layer 3 shows 99 or 91.
        const int32_t icon = (layers->IsVisible(layer) ? 96 : 88) + layer;
        // An unused layer is greyed even if it is locked, because usedMask is tested first.
        const int32_t state = !(layers->usedMask & (1 << layer)) ? 2 : layers->IsLocked(layer) ? 1 : 0;
        bar.Set(CMD_LAYER_FIRST + layer, state, icon, layer == document->GetNewItemLayer());
    }
    const int32_t modes[4][2] = {{CMD_MODE_OBJECT, EDIT_OBJECT},
                                 {CMD_MODE_FIGURE, EDIT_FIGURE},
                                 {CMD_MODE_SEQUENCE, EDIT_SEQUENCE},
                                 {CMD_MODE_SCENE, EDIT_SCENE}};
    // The current mode's button stays on during playback; only the others take base.
    for (const auto& m : modes) bar.Set(m[0], editMode == m[1] ? 1 : base);
}

// Only one level deep: a second push is refused, which keeps it from overwriting the remembered
// tool with the Select tool. A caller should pop only when its own push answered true.
bool EditKx::PushSelectTool()
{
    if (toolPushed) return false;
    // Saved first, since SelectTool overwrites tool.
    pushedTool = tool;
    SelectTool(0, 0);
    toolPushed = true;
    return true;
}

bool EditKx::PopTool()
{
    if (!toolPushed) return false;
    SelectTool(pushedTool, 0);
    toolPushed = false;
    return true;
}

// The answer lets a caller switch the mode for a while and then pass the old value back. The
// button and the views are touched only on a real change.
bool EditKx::SetAnimateMode(bool flag)
{
    const bool previous = animate;
    if (flag != animate) {
        animate = flag;
        theGlobalToolbar.Set(CMD_ANIMATE, flag ? 1 : 0);
        redrawViews = true;
    }
    return previous;
}

// ---- Panes ----

ViewPane* EditKx::GetViewPane(int32_t index) const
{
    return theGraphicsWindow ? theGraphicsWindow->GetPane(index) : nullptr;
}

int32_t EditKx::GetPaneViewType(int32_t index) const
{
    // An index out of range gives 0, which is also the Front type, so the two cannot be told
    // apart.
    return index >= 0 && index < 4 ? paneViewType[index] : 0;
}

void EditKx::SetPaneViewType(int32_t index, int32_t type)
{
    if (index < 0 || index > 3) return;
    // Stored even when there is no such pane at the moment.
    paneViewType[index] = type;
    if (ViewPane* pane = GetViewPane(index)) pane->SetViewType(type);
}

void EditKx::SetPaneShading(ViewPane* pane, int32_t shading)
{
    if (!pane) return;
    // The shading new panes get and the shading buttons show follow the pane.
    theDefaultPaneShading = shading;
    if (currentPane >= 0 && currentPane <= 3) savedShading[currentPane] = shading;
    pane->shading = shading;
    PaneShadingChosen(pane);
    // The buttons belong to the editor in use, which need not be this one.
    if (EditKx* current = theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr)
        current->UpdateToolbarButtons();
    // Comes after pane->shading is set: leaving flat shading in the last pane that had it is what
    // frees the caches.
    RefreshViews();
    redrawViews = true;
}

// ---- Undo and status ----

void EditKx::ClearUndo()
{
    EditableScreen* document = EditedDocument(this);
    // A document may have no undo list, in which case there is nothing to clear.
    if (document && document->undoList) document->undoList->Clear();
}

// With points and faces on, the answer is 1 + 4 = 5, and passing 5 back later restores that
// choice. Higher bits of the mask are ignored, and 0 turns all three filters off.
int32_t SetSelectFilterMask(int32_t mask)
{
    const int32_t previous = (ElementKinds.ComponentSelectPoints ? 1 : 0) | (ElementKinds.ComponentSelectEdges ? 2 : 0) | (ElementKinds.ComponentSelectFaces ? 4 : 0);
    ElementKinds.ComponentSelectPoints = mask & 1;
    ElementKinds.ComponentSelectEdges = mask & 2;
    ElementKinds.ComponentSelectFaces = mask & 4;
    return previous;
}
