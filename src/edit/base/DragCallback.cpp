/*
 * Holds what the object editor's mouse tools share while a button is down, from reading the press
 * to reporting where the release fell. A tool's callback is attached to an editor and pane,
 * gathers the selected components into its own array, and is then handed to RunPaneDrag, which
 * tracks the mouse within the pane's rectangle. The Ctrl sweep is a separate callback that selects
 * on the press and again at each new position. The Edit3D methods at the end decide whether a
 * press is a click or the start of a turn, and which component the status line describes.
 */
#include "edit/base/DragCallback.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/Object.h"

// Virtual dispatch stops at this class during destruction, so arrays owned by a derived tool are
// not released from here.
Edit3DCB::~Edit3DCB() { Edit3DCB::ReleaseBuffers(); }

void Edit3DCB::ReleaseBuffers()
{
    components.clear();
    // clear() keeps the capacity; this asks for the memory back as well.
    components.shrink_to_fit();
    componentCount = 0;
}

void Edit3DCB::Attach(Edit3D* owner, ViewPane* pane, ComRec* about)
{
    editor = owner;
    view = pane;
    object = owner ? owner->state.object : nullptr;
    if (CadAnnotations && owner) {
        // These point into the editor's own state, so the editor must outlive the callback.
        annotationItem = &owner->state.currentItem;
        alignTool = &owner->state.alignTool;
    } else {
        annotationItem = nullptr;
        alignTool = nullptr;
    }
    target = about;
    shiftAtPress = theKeyState.shift;
}

// Counts first, then gathers into an array sized from that count. With three selected components
// the array has four entries and componentCount is 3, so loops must run to componentCount and not
// to components.size().
int32_t Edit3DCB::CollectSelection()
{
    components.clear();
    componentCount = 0;
    ComRec* list = object ? object->FirstComponent() : nullptr;
    int32_t count = 0;
    for (ComRec* c = list; c; c = c->NextComponent()) count += c->IsSelectableOfKind(0, 0, false);
    // One spare entry, as the tools' arrays have.
    components.assign(static_cast<size_t>(count) + 1, nullptr);
    const int gathered = count > 0 ? CollectSelectedComRecs(list, components.data(), 0, 0, false) : 0;
    componentCount = gathered < count ? gathered : count;
    return componentCount;
}

float SnapToGridStep(float v, float step)
{
    // Written as a negated test so that a NaN step, like zero or a negative one, also returns v
    // unchanged.
    if (!(step >= 1e-6f)) return v;
    return SnapToStep(v, step);
}

void RedrawStatusNow()
{
    if (theFrame) theFrame->DrawStatusWindow();
}

void RedrawViewsNow()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

SweepSelectCB::SweepSelectCB(EditKx* editor, PickIdentity* picked, bool adds)
    : sweepEditor(editor), pick(picked), pressAdds(adds)
{
}

// The starter must have filled pick already, because the press does not call PickAt. Button 1
// replaces on the press (1) and adds in the sweep (3), or adds in both when pressAdds is set;
// button 2 uses 2 for both.
void SweepSelectCB::Begin(int b)
{
    Reset();
    button = b;
    sweepAction = b == 1 ? 3 : b;
    firstAction = pressAdds ? sweepAction : b;
    if (sweepEditor && pick && sweepEditor->SelectPickedItemWithStatus(firstAction, *pick, 0)) SelectionChanged();
}

void SweepSelectCB::Drag(int x, int y)
{
    // Taken before the base class handles the move, so the test below compares with the previous
    // position and a repeated one is not picked again.
    const int lastX = currentX, lastY = currentY;
    TrackMouseDownCB::Drag(x, y);
    if (!sweepEditor || !pick || (x == lastX && y == lastY)) return;
    PickAt(x, y);
    if (sweepEditor->SelectPickedItemWithStatus(sweepAction, *pick, 0)) SelectionChanged();
}

void SweepSelectCB::SelectionChanged()
{
    RedrawViewsNow();
}

bool SelectPickForDrag(Edit3D* editor, PickIdentity& pick)
{
    bool changed = false;
    if (pick.kind != PICK_NOTHING && !pick.IsSelected()) {
        if (EditableScreen* document = editor ? editor->GetScreen() : nullptr) changed = document->DeselectAll() > 0;
        // Select stands first because || would skip the call once DeselectAll had set changed,
        // leaving nothing selected.
        changed = pick.Select(false) || changed;
    }
    pick.Unhighlight();
    return changed;
}

bool IsPickMirrorTwin(const PickIdentity& pick)
{
    const SimpleSolid* mesh = pick.mesh;
    if (!mesh || !mesh->mirrored) return false;
    // A twin, or a point on the mirror axis: anything but an ordinary point.
    auto twinOrAxis = [mesh](int n) { return n >= 0 && n < mesh->pointCount && !mesh->IsUnmirroredPoint(n); };
    switch (pick.kind) {
    case PICK_POINT: return mesh->IsMirrorTwin(pick.index);
    case PICK_EDGE: {
        int p = -1, q = -1;
        if (!mesh->GetEdgePoints(pick.index, p, q)) return false;
        // At least one end must be a real twin; an edge with both ends on the axis is not
        // generated.
        return (mesh->IsMirrorTwin(p) && twinOrAxis(q)) || (mesh->IsMirrorTwin(q) && twinOrAxis(p));
    }
    case PICK_FACE: {
        if (pick.index < 0 || pick.index >= mesh->faceCount) return false;
        const int corners = mesh->GetFaceEdgeCount(pick.index);
        bool anyTwin = false;
        for (int c = 0; c < corners; c++) {
            const int n = mesh->GetFacePoint(pick.index, c);
            // One ordinary corner settles it. A quad with two twins and two axis points passes,
            // while one with four axis points ends with anyTwin false.
            if (!twinOrAxis(n)) return false;
            anyTwin = anyTwin || mesh->IsMirrorTwin(n);
        }
        return anyTwin;
    }
    default: return false;
    }
}

bool RunPaneDrag(TrackMouseDownCB* callback, ViewPane* pane, int x, int y, int button)
{
    // False is also the answer for a release outside, so OutcomeOf reads a missing callback or
    // pane as Cancelled.
    if (!callback || !pane) return false;
    if (theFrame) theFrame->BeginInteractiveDrag();
    theMouseDrag.activeCallback = callback;
    theMouseDrag.activeHook = nullptr;
    const TrackRect rect{pane->left, pane->bottom, pane->right, pane->top};
    int px = x, py = y;
    const bool inside = TrackMouseDown(theGraphicsWindow, &px, &py, button, rect);
    if (theFrame) theFrame->EndInteractiveDrag();
    return inside;
}

namespace {

// Null when nothing qualifies and also when several do; the walk stops at the second one.
ComRec* OnlySelected(Object* document)
{
    ComRec* only = nullptr;
    for (ComRec* c = document ? document->FirstComponent() : nullptr; c; c = c->NextComponent()) {
        if (!c->IsSelectedAndEditable()) continue;
        if (only) return nullptr;
        only = c;
    }
    return only;
}

} // namespace

// True means the press is finished and *answer holds the result. False means the caller goes on
// with the drag, and *answer is left unset.
bool Edit3D::TakeTurningPress(ViewPane* pane, int32_t x, int32_t y, int32_t button, PickIdentity& pick,
                              ComRec*& target, int32_t* answer)
{
    if (theKeyState.ctrl && !theKeyState.shift) {
        *answer = ClickSelectComponents(pane, x, y, button, true);
        return true;
    }
    // Here only pick is filled; target keeps whatever the caller put in it.
    if (FastSelect) {
        PickComponentIdentity(pane, x, y, pick);
        return false;
    }
    if (button != 1 && button != 3) {
        *answer = 0;
        return true;
    }
    target = FindDragTarget(pane, x, y, true);
    if (target) {
        SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        ShowSelectedOrientation(target);
    }
    return false;
}

ComRec* Edit3D::FindDragTarget(ViewPane* pane, int32_t x, int32_t y, bool anySelected)
{
    Object* document = state.object;
    if (!document) return nullptr;
    ComRec* hit = pane ? document->PickComponent(pane, x, y, 0) : nullptr;
    // A hit on an unselected component is ignored, and the choice falls back to the selection.
    if (hit && hit->IsSelected()) return hit;
    return anySelected ? document->FirstSelected() : OnlySelected(document);
}

void Edit3D::ShowSelectedPosition(ComRec* component)
{
    if (!component) component = OnlySelected(state.object);
    if (!component) SetStatusRightText("%s", "");
    else ShowStatusPoint("Position", component->base.origin.x, component->base.origin.y, component->base.origin.z);
    redrawStatus = true;
}

void Edit3D::ShowSelectedOrientation(ComRec* component)
{
    if (!component) component = OnlySelected(state.object);
    if (!component) SetStatusRightText("%s", "");
    else ShowStatusOrientation(component->base.orientation);
    redrawStatus = true;
}
