// The topographical knife's state and cut steps, and the editor's click
// handling for the Topographical Knife tool.
#include "edit/object/KnifeTools.h"

#include "mesh/MeshDraw.h"

#include "app/AppState.h"
#include "foundation/Messages.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "model/UndoEditMesh.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include <algorithm>
#include <memory>

namespace {

// Narrows a component to the two kinds whose mesh can be recorded for Undo. On null, Begin and
// CutTo still run their cut but build no undo record.
MeshCom* CutComponent(ComRec* component)
{
    if (!component || (component->kind != SHAPE_MESH && component->kind != SHAPE_SUBDIVISION)) return nullptr;
    return static_cast<MeshCom*>(component);
}

// Where the ray through the pointer starts and runs, taken at the depth of
// the given point.
void PointerRay(const ViewPane* view, int x, int y, const Point3& near, Point3& origin, Point3& direction)
{
    // If the point cannot be projected, the origin stays at the given point and just the direction
    // is worked out. Otherwise it is shifted by the pixel offset between the point's projection
    // and the pointer, which keeps it at that depth.
    origin = near;
    float screen[3];
    if (view->WorldToScreen(near, screen))
        view->MovePointByScreenDelta(origin, float(x) - screen[0], float(y) - screen[1], 0.0f);
    // In perspective the rays fan out from the eye, so the direction depends on the shifted
    // origin. In a parallel view every pointer position shares the one view direction.
    direction = view->perspective ? origin - view->view.eyepoint : view->view.center - view->view.eyepoint;
    // The test is on the squared length, so a direction shorter than about 1e-10 is left unscaled
    // rather than divided by almost nothing.
    if (direction.LengthSquared() > 1e-20f) direction.Normalize();
}

// A point on the mirror axis is neither plain nor twin by these two tests, so CanCutTo has to ask
// about the axis separately.
bool IsPlainPoint(const SimpleSolid& mesh, int p) { return !mesh.IsMirrorTwin(p) && !mesh.IsOnMirrorAxis(p); }
bool IsTwinPoint(const SimpleSolid& mesh, int p) { return mesh.IsMirrorTwin(p) && !mesh.IsOnMirrorAxis(p); }

} // namespace

void ProjectCursorOntoEdge(const ViewPane* view, int x, int y, const Point3& a, const Point3& b, Point3& position,
                           float* fraction)
{
    const Point3 d = b - a;
    const float length = d.Length();
    // Here s is a distance from a, not a fraction. It starts at half the length so that lines
    // without a closest point, such as parallel ones, fall back to the middle.
    float s = length * 0.5f;
    if (view && length > 0.0f) {
        LineSegment edge;
        edge.start = a;
        edge.end = b;
        // The direction has unit length, so t1 comes out as a distance and can be divided by the
        // length below: t1 = 2 on an edge of length 8 gives the fraction 0.25.
        edge.direction = d * (1.0f / length);
        LineSegment ray;
        PointerRay(view, x, y, (a + b) * 0.5f, ray.start, ray.direction);
        ray.end = ray.start + ray.direction;
        float t1, t2, distance;
        // t1 is not clamped to the edge, so a pointer past an end gives a fraction below 0 or
        // above 1.
        if (edge.ClosestPointsOfTwoLines(ray, t1, t2, distance)) s = t1;
        position = a + edge.direction * s;
    } else {
        position = a + d * 0.5f;
    }
    // An edge of zero length has no usable ratio, so it reports the middle instead of dividing by
    // zero.
    if (fraction) *fraction = length > 0.0f ? s / length : 0.5f;
}

void KnifeState::Reset()
{
    mesh = nullptr;
    component = nullptr;
    startKind = 0;
    startPoint = -1;
    startEdge = 0;
    startEdgeFaces[0] = startEdgeFaces[1] = -1;
    active = false;
    targetValid = false;
    target.SetNothing();
    startPosition = {};
    rubberEnd = {};
    targetAnyFace = false;
    lastNewEdge = 0;
    targetFace = -1;
    // Counts up where the other fields go back to their defaults. The constructor sets it to zero
    // after its own Reset, so a new knife starts at 0.
    resets++;
}

bool KnifeState::StillCuts(Object* object) const
{
    // After Reset both pointers are null, so an idle knife answers false here as well.
    return object && mesh && component && object->FindComponentByMesh(mesh) == component;
}

// Describes the start without touching the mesh or the active flag. For an edge, Begin and CutTo
// call it twice: first to find the fraction at which to split, then with the new point as the
// pick, which turns the start into a point.
void KnifeState::SetStart(const PickIdentity& pick, ComRec* owner, const Float4x4& placement, const ViewPane* view,
                          int x, int y)
{
    transform = placement;
    component = owner;
    mesh = pick.mesh;
    if (pick.kind == PICK_EDGE && mesh) {
        startEdge = pick.index;
        mesh->GetEdgeEndPositions(startEdge, startEdgeEnds[0], startEdgeEnds[1]);
        // CanCutTo compares the faces of a later target with these two to find one that both edges
        // border.
        mesh->GetEdgeFaces(startEdge, startEdgeFaces[0], startEdgeFaces[1]);
        for (int i = 0; i < 2; i++) startEdgeEndsWorld[i] = transform.TransformPoint(startEdgeEnds[i]);
        // The pointer ray is in world space, so the projection uses the transformed ends. The
        // fraction also holds in mesh space, because an affine transform keeps ratios along a
        // line.
        ProjectCursorOntoEdge(view, x, y, startEdgeEndsWorld[0], startEdgeEndsWorld[1], startPosition, &edgeFraction);
        int p = -1, q = -1;
        // An edge joining a point to its own image is cut exactly in the middle.
        if (mesh->mirrored && mesh->GetEdgePoints(startEdge, p, q) && mesh->GetMirrorPoint(p) == q) {
            edgeFraction = 0.5f;
            startPosition = (startEdgeEndsWorld[0] + startEdgeEndsWorld[1]) * 0.5f;
        }
        startKind = 2;
    } else {
        startPoint = pick.index;
        Point3 p;
        if (mesh) mesh->GetPoint(startPoint, p);
        startPosition = transform.TransformPoint(p);
        startKind = 1;
    }
    // A cached yes was given for the previous start, so a new start has to drop it.
    targetFace = -1;
    targetValid = false;
}

// A point start changes no mesh and records nothing. An edge start goes through SetStart, CutEdge
// and SetStart again, so that on success the knife stands on a point and pick names that point.
bool KnifeState::Begin(UndoList* undo, PickIdentity& pick, ComRec* owner, const Float4x4& placement,
                       const ViewPane* view, int x, int y)
{
    startPixelX = x;
    startPixelY = y;
    SetStart(pick, owner, placement, view, x, y);
    if (startKind == 2) {
        MeshCom* cut = CutComponent(component);
        std::unique_ptr<UndoEditMesh> record;
        // The record has to be made before CutEdge so that it holds the uncut mesh. CaptureAfter
        // adds the other half once the cut is done.
        if (undo && cut) record = std::make_unique<UndoEditMesh>(cut);
        int newPoint = -1;
        // Edge numbers carry a sign for their direction, and the split takes the positive number:
        // a start edge of -7 cuts edge 7. A new point outside the mesh's range counts as a failure
        // too.
        if (!mesh || !mesh->CutEdge(startEdge < 0 ? -startEdge : startEdge, &newPoint, edgeFraction) ||
            newPoint < 0 || newPoint >= mesh->pointCount) {
            // The split set no point to start from: the cut ends here.
            ShowMessagef("Error: edge cut failed.");
            // Clears the half-set start as well as the active flag. The record was not added to
            // the list and is freed on return.
            Reset();
            return false;
        }
        mesh->DeselectPoint(newPoint);
        if (record) {
            record->CaptureAfter(cut);
            undo->Add(std::move(record));
        }
        if (component) component->rebuild = 1;
        // pick is the caller's variable, so after a split the caller sees the new point instead of
        // the edge that was cut.
        pick.SetMeshElement(PICK_POINT, mesh, newPoint);
        SetStart(pick, owner, placement, view, x, y);
    }
    rubberEnd = startPosition;
    active = true;
    return true;
}

// Besides answering, a yes fills targetFace, targetPosition and rubberEnd. With anyFace the search
// for a shared face is skipped, targetFace stays -1, and the mirror tests that depend on it are
// skipped too.
bool KnifeState::CanCutTo(const ViewPane* view, const PickIdentity& pick, int x, int y, bool anyFace)
{
    // Just a yes is remembered; after a refusal targetValid is false and the same target is tested
    // again in full.
    if (targetValid && x == targetX && y == targetY && pick.Equals(target) && anyFace == targetAnyFace) return true;
    // The old target is dropped before any test, so that each early return below leaves no stale
    // face or yes behind.
    targetFace = -1;
    targetX = x;
    targetY = y;
    targetValid = false;
    // A cut stays within one mesh: a point or edge of another component's mesh is refused even
    // with anyFace.
    if (!mesh || pick.mesh != mesh || (pick.kind != PICK_POINT && pick.kind != PICK_EDGE)) return false;
    const SimpleSolid& m = *mesh;
    const int S = startKind == 1 ? startPoint : -1;
    int edgeA = -1, edgeB = -1;
    if (pick.kind == PICK_POINT) {
        const int P = pick.index;
        if (P < 0 || P >= m.pointCount) return false;
        if (startKind == 1) {
            if (P == S) return false;
            if (!anyFace) {
                const int face = m.FindFaceWithPoints(S, P);
                if (face < 0) return false;
                const int i = m.FindCornerOfPoint(face, S), j = m.FindCornerOfPoint(face, P);
                // Corners are neighbours when their numbers differ by one or when they are the
                // first and the last. In a quad 0 and 3 are refused while 0 and 2 pass; in a
                // triangle every pair is refused.
                const int lo = std::min(i, j), hi = std::max(i, j), n = m.GetFaceEdgeCount(face);
                // Neighbouring corners are joined by an edge already.
                if (hi == lo + 1 || (lo == 0 && hi == n - 1)) return false;
                targetFace = face;
            }
        } else if (startKind == 2) {
            int a = -1, b = -1;
            m.GetEdgePoints(startEdge, a, b);
            // The ends of the start edge are already joined to any point on it, so a cut to them
            // would add nothing.
            if (P == a || P == b) return false;
            if (!anyFace) {
                // When both faces of the start edge contain the point, the first one is taken.
                for (int f : startEdgeFaces)
                    if (f >= 0 && m.FindCornerOfPoint(f, P) >= 0) {
                        targetFace = f;
                        break;
                    }
                if (targetFace < 0) return false;
            }
        } else {
            return false;
        }
        Point3 p;
        m.GetPoint(P, p);
        targetPosition = transform.TransformPoint(p);
        if (!anyFace && targetFace >= 0 && m.mirrored && m.GetFaceMirrorSide(targetFace) == 2) {
            if (startKind != 1) return false;
            // On such a face the cut may touch the axis, stay among plain points, stay among
            // twins, or run from a point to its own image. A plain point to the twin of some other
            // point is refused.
            const bool ok = m.IsOnMirrorAxis(S) || m.IsOnMirrorAxis(P) || (IsPlainPoint(m, S) && IsPlainPoint(m, P)) ||
                            (IsTwinPoint(m, S) && IsTwinPoint(m, P)) || m.GetMirrorPoint(S) == P;
            if (!ok) return false;
        }
    } else {
        const int E = pick.index;
        if (!m.GetEdgePoints(E, edgeA, edgeB)) return false;
        int f[2] = {-1, -1};
        m.GetEdgeFaces(E, f[0], f[1]);
        if (startKind == 1) {
            // A split of this edge would put the new point on a line the start point already lies
            // on, so its own edges are no targets.
            if (S == edgeA || S == edgeB) return false;
            if (!anyFace) {
                // The target face must border the picked edge and also have the start point as a
                // corner; the first match is used.
                for (int face : f)
                    if (face >= 0 && m.FindCornerOfPoint(face, S) >= 0) {
                        targetFace = face;
                        break;
                    }
                if (targetFace < 0) return false;
            }
        } else if (startKind == 2) {
            // The signs are removed first, because 7 and -7 are one edge seen in two directions.
            if ((E < 0 ? -E : E) == (startEdge < 0 ? -startEdge : startEdge)) return false;
            if (!anyFace) {
                for (int face : f)
                    if (face >= 0 && (face == startEdgeFaces[0] || face == startEdgeFaces[1])) {
                        targetFace = face;
                        break;
                    }
                if (targetFace < 0) return false;
            }
        } else {
            return false;
        }
        Point3 a, b;
        m.GetEdgeEndPositions(E, a, b);
        // The fraction is not asked for here, since CutTo works it out again through SetStart
        // before it splits the edge.
        ProjectCursorOntoEdge(view, x, y, transform.TransformPoint(a), transform.TransformPoint(b), targetPosition,
                              nullptr);
        if (!anyFace && targetFace >= 0 && m.mirrored && m.GetFaceMirrorSide(targetFace) == 2) {
            if (startKind != 1) return false;
            // The start point must lie strictly on the side in question, while the ends of the
            // edge may also be on the axis. With a plain start, an edge from an axis point to a
            // plain point passes, and one from an axis point to a twin fails.
            const auto sameSide = [&](bool twin) {
                const auto side = [&](int p) { return m.IsOnMirrorAxis(p) || (twin ? IsTwinPoint(m, p) : IsPlainPoint(m, p)); };
                return (twin ? IsTwinPoint(m, S) : IsPlainPoint(m, S)) && side(edgeA) && side(edgeB);
            };
            const bool ok = m.IsOnMirrorAxis(S) || (m.IsOnMirrorAxis(edgeA) && m.IsOnMirrorAxis(edgeB)) ||
                            sameSide(false) || sameSide(true);
            if (!ok) return false;
        }
    }
    // Set after all the tests, so while it is true the face, position, pick and pointer stored
    // here belong to one accepted target.
    targetValid = true;
    target = pick;
    rubberEnd = targetPosition;
    targetAnyFace = anyFace;
    return true;
}

namespace {

// Joins q and p: through the face they share, else (anyFace) with a free
// edge. The new edge, 0 when none was made.
int JoinPoints(SimpleSolid& mesh, int q, int p, bool anyFace)
{
    // A missing point or a point joined to itself gives 0, which CutTo reads as no edge made.
    if (q < 0 || p < 0 || q == p) return 0;
    const int face = mesh.FindFaceWithPoints(q, p);
    // If the split does not succeed, control goes on to the free edge below, which needs anyFace.
    if (face >= 0 && mesh.SplitFace(face, q, p)) return mesh.FindEdge(q, p);
    // Points that an edge already joins, in either direction, do not get a second one.
    if (!anyFace || mesh.FindSignedEdge(q, p) != 0) return 0;
    return mesh.mirrored ? mesh.AddMirroredEdge(q, p) : mesh.AddEdge(q, p);
}

} // namespace

bool KnifeState::CutTo(UndoList* undo, PickIdentity& pick, ComRec* owner, const Float4x4& placement,
                       const ViewPane* view, int x, int y, bool anyFace)
{
    // Cleared before the test, so a refused step does not report the edge of the step before it.
    lastNewEdge = 0;
    // When the caller has just asked with the same arguments, this is answered from the cache.
    if (!CanCutTo(view, pick, x, y, anyFace)) return false;
    MeshCom* cut = CutComponent(owner);
    std::unique_ptr<UndoEditMesh> record;
    if (undo && cut) record = std::make_unique<UndoEditMesh>(cut);
    // A failed step leaves the knife as it was.
    const KnifeState before = *this;
    // Has to be read before SetStart, which overwrites startPoint when the pick is a point.
    const int q = startPoint;
    startPixelX = x;
    startPixelY = y;
    SetStart(pick, owner, placement, view, x, y);
    rubberEnd = startPosition;
    bool changed = false;
    if (startKind == 1) {
        // With a point as target nothing is split, so the new edge alone decides whether the mesh
        // changed.
        lastNewEdge = JoinPoints(*mesh, q, startPoint, anyFace);
        changed = lastNewEdge != 0;
    } else {
        int p = -1;
        // The target edge is split before the join, because the join needs an existing point at
        // each end.
        if (!mesh->CutEdge(startEdge < 0 ? -startEdge : startEdge, &p, edgeFraction) || p < 0 ||
            p >= mesh->pointCount) {
            ShowMessagef("Error: final edge cut failed.");
            *this = before;
            // The saved copy was taken after CanCutTo had said yes, so restoring it brings that
            // yes back and it has to be withdrawn.
            targetValid = false;
            lastNewEdge = 0;
            return false;
        }
        // The split alone already changed the mesh, so the step is recorded and the component
        // rebuilt even if the join below makes no edge.
        changed = true;
        mesh->DeselectPoint(p);
        lastNewEdge = JoinPoints(*mesh, q, p, anyFace);
        pick.SetMeshElement(PICK_POINT, mesh, p);
        // Makes the new point the start of the next step, with its exact position in place of the
        // projected one.
        SetStart(pick, owner, placement, view, x, y);
        rubberEnd = startPosition;
    }
    // The edge can come back signed; callers are promised a positive number.
    if (lastNewEdge < 0) lastNewEdge = -lastNewEdge;
    if (changed) {
        if (record) {
            record->CaptureAfter(cut);
            // Reached only when the mesh changed; otherwise the unused record is freed on return
            // and Undo gains no empty step.
            undo->Add(std::move(record));
        }
        if (owner) owner->rebuild = 1;
    }
    return changed;
}

bool PickMeshPointOrEdge(Object* object, ViewPane* pane, int x, int y, SimpleSolid* mesh, PickIdentity& pick,
                         int32_t kinds)
{
    pick.SetNothing();
    if (!object || !pane) return false;
    // While one face side only takes part, the meshes' facing decides what
    // may be hit; a mesh just made or changed has none for this view yet.
    if (FaceSideFilter()) object->TransformMeshesForView(pane);
    SimpleSolid* hitMesh = nullptr;
    int32_t index = -1;
    // The pick drawing draws mesh points only while they are shown, which a
    // shaded view does not do by itself: without this no point is ever hit
    // there, as the point tools' element pick also ensures.
    const bool pointsShown = theMeshDrawFlags.pointsShown;
    // The flag is shared by all mesh drawing, so its old value is put back right after the point
    // pick, before either result returns.
    theMeshDrawFlags.pointsShown = true;
    // A hit on a mesh other than the wanted one does not count, and the search then goes on to
    // edges.
    const bool pointHit = (kinds & 1) && object->PickPoint(pane, x, y, &hitMesh, &index, nullptr, nullptr, 0, -1, -1) &&
                          hitMesh && (!mesh || hitMesh == mesh) && index >= 0 && index < hitMesh->pointCount;
    theMeshDrawFlags.pointsShown = pointsShown;
    if (pointHit) {
        pick.SetMeshElement(PICK_POINT, hitMesh, index);
        return true;
    }
    // Edge number 0 stands for no edge, so a usable hit starts at 1.
    if ((kinds & 2) && object->PickEdge(pane, x, y, &hitMesh, &index, nullptr, nullptr, 0) && hitMesh && (!mesh || hitMesh == mesh) && index > 0) {
        pick.SetMeshElement(PICK_EDGE, hitMesh, index);
        return true;
    }
    return false;
}

// ---- The Topographical Knife tool ----


namespace {

enum class KnifeAction { None, Begin, Step, StepToAnything, Cancel, Dissolve, Move, MoveFine };

// What a click does, from whether the hover lies on a mesh, whether a cut is
// in progress, the button (1 left, 2 middle, 3 right) and the held keys.
KnifeAction ChooseKnifeAction(bool onMesh, bool active, int button, bool shift, bool ctrl)
{
    // Over a mesh, plain left begins or continues a cut, and right cancels one in progress or,
    // without a cut, drags the element. Shift with left dissolves in both states, while shift and
    // ctrl together with left do nothing.
    if (onMesh) {
        if (button == 2) return KnifeAction::None;
        if (active) {
            if (button == 3) return KnifeAction::Cancel;
            if (button != 1) return KnifeAction::None;
            if (shift && ctrl) return KnifeAction::None;
            if (shift) return KnifeAction::Dissolve;
            return ctrl ? KnifeAction::StepToAnything : KnifeAction::Step;
        }
        if (button == 1) {
            if (shift && ctrl) return KnifeAction::None;
            return shift ? KnifeAction::Dissolve : KnifeAction::Begin;
        }
        if (button == 3 && !ctrl) return shift ? KnifeAction::MoveFine : KnifeAction::Move;
        return KnifeAction::None;
    }
    // Away from the mesh an idle knife does nothing. During a cut a plain left click is ignored,
    // so a near miss does not end it; ctrl with left places a point there.
    if (!active) return KnifeAction::None;
    if (button == 3) return KnifeAction::Cancel;
    if (button == 1 && ctrl && !shift) return KnifeAction::StepToAnything;
    return KnifeAction::None;
}

} // namespace

// Handles presses and leaves releases to others. A knife whose mesh was swapped out is reset
// before the action is chosen, so an active knife past that check has an object, a component and a
// current mesh.
bool Edit3D::KnifeClick(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool press)
{
    if (!press) return false;
    KnifeState& knife = state.knife;
    Object* edited = state.object;
    // Undo and Redo swap meshes out of the object: a knife on a mesh that is
    // no longer its component's would cut a mesh that may be freed.
    if (knife.active && !knife.StillCuts(edited)) knife.Reset();

    ComRec* hovered = nullptr;
    // A non-null hovered implies that hover and edited are set and the component is of a mesh
    // kind. The actions chosen with it rely on this and do not check again.
    if (hover && hover->highlighted && edited &&
        (hover->identity.kind == PICK_POINT || hover->identity.kind == PICK_EDGE)) {
        ComRec* owner = edited->FindComponentByMesh(hover->identity.mesh);
        if (owner && (owner->kind == SHAPE_MESH || owner->kind == SHAPE_SUBDIVISION)) hovered = owner;
    }
    const KnifeAction action =
        ChooseKnifeAction(hovered != nullptr, knife.active, button, theKeyState.shift, theKeyState.ctrl);
    EditableScreen* document = GetScreen();
    // Without a document this gives null, and the cut steps then change the mesh without
    // recording.
    auto undoList = [&] { return document ? document->GetActiveUndoList() : nullptr; };
    const auto finish = [&] {
        SetScreenFlag(true);
        redrawViews = true;
    };

    switch (action) {
    case KnifeAction::None: break;
    case KnifeAction::Cancel:
        knife.Reset();
        redrawViews = true;
        break;
    case KnifeAction::Begin: {
        // A copy, because Begin may turn the pick from an edge into the new point.
        PickIdentity pick = hover->identity;
        ClearHighlight();
        Float4x4 placement;
        hovered->GetGlobalTransform(placement);
        BeginUndo("topo cut");
        knife.Begin(undoList(), pick, hovered, placement, pane, x, y);
        EndUndo();
        finish();
        break;
    }
    case KnifeAction::Step: {
        PickIdentity pick = hover->identity;
        // Tested before the undo group is opened, so a refused target leaves no group and keeps
        // its highlight.
        if (!knife.CanCutTo(pane, pick, x, y, false)) break;
        ClearHighlight();
        Float4x4 placement;
        hovered->GetGlobalTransform(placement);
        BeginUndo("topo cut");
        knife.CutTo(undoList(), pick, hovered, placement, pane, x, y, false);
        EndUndo();
        finish();
        break;
    }
    case KnifeAction::Dissolve: {
        PickIdentity pick = hover->identity;
        ClearHighlight();
        edited->DeselectAllEdges();
        edited->DeselectAllPoints();
        edited->DeselectAllFaces();
        // The dissolved element may be the very one the cut starts from, so a cut in progress ends
        // here.
        knife.Reset();
        auto* owner = static_cast<MeshCom*>(hovered);
        if (pick.kind == PICK_POINT) {
            BeginUndo("dissolve point");
            owner->DissolvePointWithUndo(undoList(), pick.index);
        } else {
            BeginUndo("dissolve edge");
            owner->DissolveEdgeWithUndo(undoList(), pick.index);
        }
        EndUndo();
        finish();
        break;
    }
    case KnifeAction::StepToAnything: {
        // This action can be chosen with nothing hovered, so it works from the knife's component
        // and makes its own pick instead of reading hover.
        ClearHighlight();
        if (!knife.active || !knife.component) break;
        Float4x4 placement;
        knife.component->GetGlobalTransform(placement);
        PickIdentity pick;
        if (PickMeshPointOrEdge(edited, pane, x, y, knife.mesh, pick)) {
            BeginUndo("topo cut");
            // The step is recorded with the face that closes a loop.
            auto* owner = static_cast<MeshCom*>(knife.component);
            std::unique_ptr<UndoEditMesh> record;
            if (undoList()) record = std::make_unique<UndoEditMesh>(owner);
            // CutTo gets no undo list here, as its own record would end before the loop is closed.
            // The record made above spans both changes.
            if (knife.CutTo(nullptr, pick, owner, placement, pane, x, y, true)) {
                knife.mesh->CloseLoopAtEdge(knife.lastNewEdge, 0);
                if (record) {
                    record->CaptureAfter(owner);
                    AddUndoRecord(std::move(record));
                }
            }
            EndUndo();
            finish();
            break;
        }
        // Empty space: a new point at the start's depth, joined by a free edge.
        Point3 p = knife.startPosition;
        // The start position is moved by the pixels between the start click and this one: a start
        // at x = 100 and a click at x = 130 move it 30 pixels across the screen.
        if (pane)
            pane->MovePointByScreenDelta(p, float(x - knife.startPixelX), float(y - knife.startPixelY), 0.0f);
        Float4x4 inverse;
        placement.Inverse(inverse);
        // The mesh stores its points in the component's space, so the world position goes back
        // through the inverse placement.
        p = inverse.TransformPoint(p);
        MeshCom* owner = static_cast<MeshCom*>(knife.component);
        SimpleSolid* mesh = knife.mesh;
        std::unique_ptr<UndoEditMesh> record;
        if (undoList()) record = std::make_unique<UndoEditMesh>(owner);
        BeginUndo("topo cut");
        const int added = mesh->mirrored ? mesh->AddMirroredPoint(p) : mesh->AddPoint(p);
        // The added point has a record of its own and CutTo adds another for the edge; the
        // surrounding undo group holds the two together.
        if (record) {
            record->CaptureAfter(owner);
            AddUndoRecord(std::move(record));
        }
        owner->rebuild = 1;
        pick.SetMeshElement(PICK_POINT, mesh, added);
        // anyFace is needed because the new point belongs to no face yet, so no shared face could
        // be found.
        knife.CutTo(undoList(), pick, owner, placement, pane, x, y, true);
        EndUndo();
        finish();
        break;
    }
    case KnifeAction::Move:
    case KnifeAction::MoveFine: {
        // The hovered point or edge alone is dragged by the point move tool,
        // then the knife comes back with nothing left selected.
        const PickIdentity kept = hover->identity;
        edited->DeselectAllEdges();
        edited->DeselectAllPoints();
        edited->DeselectAllFaces();
        if (kept.kind == PICK_POINT) kept.mesh->SelectPoint(kept.index);
        else if (kept.kind == PICK_EDGE) kept.mesh->SelectEdge(kept.index, true);
        SelectTool(ToolMove, true);
        StartMovePoints(pane, x, y, action == KnifeAction::MoveFine ? 2 : 1, true);
        // The move's undo record may have put another mesh in its place.
        edited->DeselectAllEdges();
        edited->DeselectAllPoints();
        edited->DeselectAllFaces();
        if (hover->highlighted) hover->identity.Unhighlight();
        hover->Clear();
        // Looks the mesh up by pointer before it is used. If the drag left another mesh in its
        // place, the hover stays empty.
        if (edited->FindComponentByMesh(kept.mesh)) {
            hover->identity = kept;
            hover->highlighted = hover->identity.Highlight();
        }
        SelectTool(ToolTopoKnife, true);
        finish();
        break;
    }
    }
    // Every press counts as handled, including one that led to no action.
    return true;
}
