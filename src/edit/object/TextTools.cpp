// The Text tool's placement of a new text component, the keys typed into a
// selected text, and the pick of the path an extrusion follows.
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "model/EditingSettings.h"
#include "model/UndoComList.h"
#include "model/UndoEditTextCom.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "model/ComRec.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/TextCom.h"

#include <algorithm>
#include <memory>

namespace {

// The first top-level component that is selected (and editable), or null.
ComRec* FirstSelectedComponent(Object* object)
{
    // A null object makes the loop empty, so callers pass state.object unchecked; a non-null
    // result also proves that the object exists.
    for (ComRec* c = object ? object->FirstComponent() : nullptr; c; c = c->NextComponent())
        if (ComRec* hit = c->GetIfSelectedOfKind(SHAPE_ANY)) return hit;
    return nullptr;
}

void Beep250()
{
    if (OS() && OS()->utils) OS()->utils->Beep(250, 250);
}

} // namespace

// The project changed: modified, no longer saved, due for autosave; the
// caption is left as it is.
static void MarkProjectModified(Project* project)
{
    if (!project) return;
    project->modified = true;
    project->autosavePending = true;
    project->fresh = false;
}

// Only the first selected component counts: a text that comes after a selected mesh in the list
// gets no keys. False means the key was not typed, and then nothing is marked modified or
// recorded.
bool Edit3D::CharToText(ViewPane*, int32_t key, int32_t keyFlags)
{
    Object* obj = state.object;
    ComRec* first = FirstSelectedComponent(obj);
    if (!first || first->kind != SHAPE_TEXT) return false;
    auto* text = dynamic_cast<TextCom*>(first);
    if (!text) return false;
    // Made before TypeChar runs, so that it is built from the text as it stood before the key;
    // cursorAfter is filled in once the key is in. If the key is refused, the unique_ptr discards
    // the record.
    auto record = std::make_unique<UndoCharToTextCom>(text, key);
    // Alt held: the key is a menu shortcut, not a character.
    if (keyFlags != 0 || !text->TypeChar(key)) return false;
    MarkProjectModified(project);
    redrawViews = true;
    obj->modified = true;
    UpdateCaption();  // the star after the object's name
    BeginUndo("char to text");
    record->cursorAfter = text->TextCursor;
    AddUndoRecord(std::move(record));
    EndUndo();
    return true;
}

// Returns 0 for a release, the middle button or a press on a component that is not a text, else 1.
// A press on empty space with something selected just clears the selection, so a new text then
// takes a second press.
int32_t Edit3D::PlaceText(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    Object* obj = state.object;
    if (!down || (button != 1 && button != 3) || !obj || !pane) return 0;
    if (ComRec* hit = obj->PickComponent(pane, x, y, SHAPE_ANY)) {
        if (hit->kind != SHAPE_TEXT) return 0;
        if (hit->IsSelected()) return 1;
        // The right button adds the text to the selection; the left one replaces the selection.
        if (button != 3) obj->DeselectAll();
        hit->Select();
        redrawViews = true;
        return 1;
    }
    if (obj->FirstSelected()) {
        obj->DeselectAll();
        redrawViews = true;
        return 1;
    }
    Point3 p{0, 0, 0};
    pane->ScreenToWorld(p, static_cast<float>(x), static_cast<float>(y));
    if (GridSnap) p.SnapToGrid(GridSpacing);
    auto* text = new TextCom();
    text->base.origin = p;
    text->rebuild = 1;
    text->layer = (obj ? obj->GetNewItemLayer() : 0);
    pane->GetOrientation(text->base.orientation);  // faces the viewer
    if (button != 3) obj->DeselectAll();
    text->Select();
    obj->AddComponent(text);
    obj->untouched = false;
    obj->modified = true;
    if (project) project->SetModified(true);
    UpdateCaption();  // the star after the object's name
    redrawViews = true;
    BeginUndo("add text object");
    AddUndoRecord(std::make_unique<UndoAddCom>(obj, text));
    EndUndo();
    return 1;
}

// Returns false only when no pane is given or the first selected component is not a path. A miss
// or a press on that same path returns true and leaves pickingExtrudePath set, so the next press
// can try again.
bool Edit3D::PickExtrudePath(ViewPane* pane, int32_t x, int32_t y)
{
    Object* obj = state.object;
    ComRec* first = FirstSelectedComponent(obj);
    if (!first || first->kind != SHAPE_PATH || !pane) return false;
    ComRec* picked = obj->PickComponent(pane, x, y, SHAPE_ANY);
    if (!picked || picked->kind != SHAPE_PATH) {
        Beep250();
        SetStatusRight("%s", "You missed.  (ESC to cancel)");
        if (theFrame) theFrame->DrawStatusWindow();
        redrawStatus = false;
        return true;
    }
    if (picked == first) {
        Beep250();
        ShowMessage("Not THAT one!");
        return true;
    }

    // The current morph target is set aside while the new mesh is made and added, and put back
    // below; the pointer and editingMorphTarget change together.
    MorphTarget* morph = obj->GetCurrentMorphTarget();
    obj->SetCurrentMorphTarget(nullptr);
    state.editingMorphTarget = false;
    // The kind tests above justify both static_casts. A null result adds nothing, yet the pick
    // still ends.
    if (MeshCom* extruded = static_cast<PathCom*>(first)->ExtrudeAlongPath(static_cast<PathCom*>(picked))) {
        obj->modified = true;
        BeginUndo("add path");
        obj->AddComponent(extruded);
        obj->DeselectAll();
        extruded->Select();
        MarkProjectModified(project);
        EndUndo();
    }
    state.pickingExtrudePath = false;
    SetStatusLeft("%s", "");
    SetStatusRight("%s", "");
    if (theFrame) theFrame->InvalidateTrackWindow();
    redrawViews = true;
    if (morph) {
        obj->SetCurrentMorphTarget(morph);
        state.editingMorphTarget = true;
    }
    state.RebuildDynamicMenu(true);
    return true;
}
