/*
 * Prepares and runs mouse drags in a view pane. Attach ties a callback to its editor, pane and
 * component, and RunPaneDrag tracks the mouse with a callback inside the pane's rectangle. The two
 * pick helpers stand apart: one brings the selection in line with the pressed component, the other
 * recognises the mirrored half of a mesh.
 */
#include "edit/DragCallback.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsWindow.h"
#include "edit/Edit3D.h"
#include "edit/EditingSettings.h"
#include "edit/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/Object.h"

Edit3DCB::~Edit3DCB() { Edit3DCB::ReleaseBuffers(); }

void Edit3DCB::ReleaseBuffers()
{
    components.clear();
    // clear() alone keeps the capacity; this asks for the memory back as well.
    components.shrink_to_fit();
    componentCount = 0;
}

void Edit3DCB::Attach(Edit3D* owner, ViewPane* pane, ComRec* about)
{
    editor = owner;
    view = pane;
    object = owner ? owner->state.object : nullptr;
    if (CadAnnotations && owner) {
        // These point into the editor's own state, so they must not be used after the editor is
        // gone.
        annotationItem = &owner->state.currentItem;
        alignTool = &owner->state.alignTool;
    } else {
        annotationItem = nullptr;
        alignTool = nullptr;
    }
    target = about;
    shiftAtPress = KeyState.shift;
}

bool SelectPickForDrag(Edit3D* editor, PickIdentity& pick)
{
    bool changed = false;
    // A component that is already selected keeps the whole selection, so several can be dragged
    // together.
    if (pick.kind != PICK_NOTHING && !pick.IsSelected()) {
        if (EditableScreen* document = editor ? editor->GetScreen() : nullptr) changed = document->DeselectAll() > 0;
        // Select stands first because || would skip it once the deselection had set changed.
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
        // One end must be a twin: twin to axis counts, axis to axis does not.
        return (mesh->IsMirrorTwin(p) && twinOrAxis(q)) || (mesh->IsMirrorTwin(q) && twinOrAxis(p));
    }
    case PICK_FACE: {
        if (pick.index < 0 || pick.index >= mesh->faceCount) return false;
        const int corners = mesh->GetFaceEdgeCount(pick.index);
        bool anyTwin = false;
        for (int c = 0; c < corners; c++) {
            const int n = mesh->GetFacePoint(pick.index, c);
            if (!twinOrAxis(n)) return false;
            anyTwin = anyTwin || mesh->IsMirrorTwin(n);
        }
        // A face lying wholly on the axis has no twin and belongs to neither half.
        return anyTwin;
    }
    default: return false;
    }
}

bool RunPaneDrag(TrackMouseDownCB* callback, ViewPane* pane, int x, int y, int button)
{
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
