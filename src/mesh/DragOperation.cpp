// The drag frame: records per component, amounts, commit and cancel, and the
// helpers every drag operation builds with.
#include "mesh/DragOperation.h"

#include "foundation/Messages.h"
#include "foundation/OperationProgress.h"
#include "mesh/MeshEditMap.h"
#include "mesh/OffsetDirections.h"
#include "mesh/SSEditorCB.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

MeshDragComponent::~MeshDragComponent() = default;

// progressText and hook are kept as plain pointers, so what they point to must outlive their use
// by the drag.
MeshDrag::MeshDrag(MeshDragOperation operation, uint8_t modeFlag, SSEditorCB* hook, const char* progressText)
    : operation(std::move(operation)), progressText(progressText ? progressText : "Building"), modeFlag(modeFlag),
      hook(hook)
{
}

MeshDrag::~MeshDrag()
{
    // Cancel calls into the components, so they must still exist when an unfinished drag is
    // destroyed.
    if (!finished) Cancel();
}

MeshEditMap* MeshDrag::GetRecord(int i) const
{
    return i >= 0 && i < GetRecordCount() ? entries[i].record.get() : nullptr;
}

MeshDragComponent* MeshDrag::GetComponent(int i) const
{
    return i >= 0 && i < GetRecordCount() ? entries[i].component : nullptr;
}

// Builds one record per component and keeps those whose operation succeeded. It is refused once
// records exist or the drag is finished; a start that yielded no records without being stopped may
// be repeated.
int MeshDrag::Start(const std::vector<MeshDragComponent*>& components)
{
    if (finished || !entries.empty() || !operation) return 0;
    // Over a large mesh the operations report progress and may be stopped:
    // then every clone is dropped and the meshes stay as they were.
    int64_t elements = 0;
    for (MeshDragComponent* component : components)
        if (SimpleSolid* mesh = component ? component->GetDragMesh() : nullptr) elements += mesh->faceCount;
    ProgressScope progress(progressText, elements);
    for (MeshDragComponent* component : components) {
        if (progress.Cancelled()) break;
        SimpleSolid* current = component ? component->GetDragMesh() : nullptr;
        if (!current) continue;

        auto record = std::make_unique<MeshEditMap>();
        record->modeFlag = modeFlag;
        record->hook = hook;
        // The slide hook projects the edges of its own mesh in world space.
        if (auto* slide = dynamic_cast<SSEditorCBSlide*>(hook); slide && slide->mesh == current)
            slide->worldMatrix = component->GetWorldMatrix();

        // A false result drops the record with whatever mesh it holds.
        if (!operation(*current, *record) || !record->mesh || progress.Cancelled()) continue;

        if (component->IsSubdivisionCage()) {
            record->mesh->DeleteFaces(true, false, 0);
            record->mesh->DeleteEdges(true, false, 0);
        }
        // The component gets a plain pointer. Moving the record into entries moves just its
        // unique_ptr, so the mesh stays at the same address even when the vector grows.
        component->ShowDragMesh(record->mesh.get());
        entries.push_back(Entry{component, std::move(record)});
    }
    lastAmount = 0.0f;
    // Components handled before the stop already show their clones; Cancel switches them back and
    // also finishes the drag for good.
    if (progress.Cancelled()) {
        Cancel();
        return 0;
    }
    return GetRecordCount();
}

// amount is measured from the base positions, not added to the previous step. On a fresh drag 0
// does nothing, 2.5 is applied, and a second 2.5 returns false without telling the hook of dx and
// dy.
bool MeshDrag::Step(float amount, int dx, int dy)
{
    if (finished || amount == lastAmount) return false;
    for (Entry& entry : entries) {
        MeshEditMap& record = *entry.record;
        if (record.movedCount <= 0) continue;
        // Called before Apply so that a direction chosen now already counts in this step.
        if (record.hook) record.hook->ChooseDirection(record, dx, dy);
        record.Apply(amount);
        entry.component->SetRebuild();
    }
    lastAmount = amount;
    return true;
}

// Setting finished first keeps a second Commit, a Cancel or the destructor from handling the
// records again.
void MeshDrag::Commit(bool withUndo)
{
    if (finished) return;
    finished = true;
    // Every record that started hands its mesh over, even one without moved
    // points: its component shows that mesh and must not be left on it.
    for (Entry& entry : entries) {
        MeshEditMap& record = *entry.record;
        // The hook is told while the record still holds its mesh; the next line takes it out.
        if (record.hook) record.hook->Finish(record, true);
        std::unique_ptr<SimpleSolid> mesh = std::move(record.mesh);
        // A record left without a mesh has nothing to hand over, so the component returns to its
        // own.
        if (!mesh) {
            entry.component->ShowDragMesh(nullptr);
            continue;
        }
        FinishDragMesh(*mesh, record);
        // The component gives back its old mesh. Without undo, previous frees it at the end of
        // this round.
        std::unique_ptr<SimpleSolid> previous = entry.component->ReplaceMesh(std::move(mesh));
        if (withUndo) entry.component->AppendMeshUndo(std::move(previous));
    }
    entries.clear();
}

void MeshDrag::Cancel()
{
    if (finished) return;
    finished = true;
    for (Entry& entry : entries) {
        // The component must let go of the drag mesh before entries.clear() frees it.
        entry.component->ShowDragMesh(nullptr);
        if (entry.record->hook) entry.record->hook->Finish(*entry.record, false);
    }
    entries.clear();
}

// ---- Helpers of the operations ----

SimpleSolid& StoreDragClone(const SimpleSolid& current, MeshEditMap& record)
{
    // Freed before cloning, so that the old clone and the new one are never held together.
    record.mesh.reset();
    record.mesh = current.Clone();
    // Marks left in the source by an earlier command are no deletion requests.
    record.mesh->ClearMarks();
    // These counts are the border between old and new: a point or face numbered at or above them
    // was added by the operation. FinishDragMesh relies on this.
    record.clonedPointCount = current.pointCount;
    record.clonedFaceCount = current.faceCount;
    // A clone has no lookup lists: without them every face the operation
    // closes scans all edges for each of its own.
    record.mesh->BuildEdgeLookup();
    return *record.mesh;
}

bool DropDragClone(MeshEditMap& record)
{
    record.mesh.reset();
    record.Reset();
    return false;
}

// The point starts at the offset, but its base is recorded without it. With base x 2, direction x
// 1 and offset 10 it starts at 12, and an amount of 3 then puts it at 5.
int AddDragPoint(SimpleSolid& mesh, MeshEditMap& record, const Point3& base, const Point3& direction, float offset)
{
    const int point = mesh.AddPoint(base + direction * offset);
    record.AddMovedPoint(point, base, direction);
    return point;
}

int AddDragTwin(SimpleSolid& mesh, MeshEditMap& record, int modelled, const Point3& base, const Point3& direction,
                float offset)
{
    // Base and direction are both mirrored, so the pair stays symmetric at every amount: base x 2
    // and direction x 1 at amount 3 give 5 and -5.
    const int twin = AddDragPoint(mesh, record, MirrorImage(base), MirrorImage(direction), offset);
    mesh.SetMirrorPair(modelled, twin);
    return twin;
}

int MirrorCornerClass(const SimpleSolid& mesh, int point)
{
    const uint8_t flags = mesh.GetPointFlags(point);
    // Tested first, so a point carrying both flags counts as a twin.
    if (flags & SP_MIRROR_TWIN) return -1;
    if (flags & SP_MIRROR_AXIS) return 0;
    return 1;
}

bool IsDragFaceSelected(const SimpleSolid& mesh, int face)
{
    if (mesh.IsFaceSelected(face)) return true;
    const int mirror = mesh.GetMirrorFace(face);
    return mirror >= 0 && mesh.IsFaceSelected(mirror);
}

Point3 MiterOffsetDirection(Point3 a, Point3 b) { return MiterDirection(a, b); }

Point3 PointOffsetDirection(Point3 sum, const Point3* normals, int count)
{
    return ExtrusionDirection(sum, count, normals);
}

bool AbandonDrag(MeshEditMap& record, const char* notice)
{
    ShowMessage(notice);
    record.mesh.reset();
    record.Reset();
    return false;
}

void FinishDragMesh(SimpleSolid& mesh)
{
    mesh.DeleteFaces(true, false, 0);
    mesh.DeleteEdges(true, false, 0);
    mesh.DeletePoints(true, false, 0);
    // Normals and bounds follow the deletions so that removed faces and points have no part in
    // them.
    mesh.ComputeNormals(false);
    mesh.ComputeBounds();
}

static int EdgeOf(const SimpleSolid& mesh, int signedEdge)
{
    // The sign of an edge number is dropped here. Slot 0 holds no edge, which lets 0 stand for an
    // invalid number.
    const int e = std::abs(signedEdge);
    return e >= 1 && e < mesh.edgeCount ? e : 0;
}

// Collects the points whose normals may have changed, deletes what is marked, then updates the
// normals around those points. The collecting has to come first because it reads the marks, the
// moved points and the numbering that the deletions change.
void FinishDragMesh(SimpleSolid& mesh, MeshEditMap& record)
{
    // Without usable counts from the clone, new faces cannot be told from old ones, so the whole
    // mesh is recomputed.
    if (record.clonedPointCount < 0 || record.clonedFaceCount < 0 || record.clonedFaceCount > mesh.faceCount) {
        FinishDragMesh(mesh);
        return;
    }
    // The points whose faces changed: the moved ones, and the corners of new
    // faces, of faces at new points, and of faces that go.
    std::vector<uint8_t> touched(size_t(std::max(mesh.pointCount, 0)), 0);
    for (int i = 0; i < record.movedCount; i++) {
        const int p = record.movedPoints[i];
        if (p >= 0 && p < mesh.pointCount) touched[size_t(p)] = 1;
    }
    for (int p = std::max(record.clonedPointCount, 0); p < mesh.pointCount; p++) touched[size_t(p)] = 1;
    for (int f = 0; f < mesh.faceCount; f++) {
        const SSFace& face = mesh.faces[f];
        if (face.faceBase < 0 || face.faceBase + face.edgeCount > mesh.indexCount) continue;
        bool changed = f >= record.clonedFaceCount || (face.flags & FACE_MARK);
        for (int k = 0; k < face.edgeCount && !changed; k++) {
            const int e = EdgeOf(mesh, mesh.indexPool[face.faceBase + k]);
            // With clonedPointCount 8, an edge from 3 to 9 makes its face changed because 9 is a
            // new point.
            changed = e && ((mesh.edges[e].flags & EDGE_MARK) || mesh.edges[e].p >= record.clonedPointCount ||
                            mesh.edges[e].q >= record.clonedPointCount);
        }
        if (!changed) continue;
        // Both ends of every edge are flagged, so unchanged neighbours that share a corner with a
        // changed face get new normals there too.
        for (int k = 0; k < face.edgeCount; k++) {
            const int e = EdgeOf(mesh, mesh.indexPool[face.faceBase + k]);
            if (e) touched[size_t(mesh.edges[e].p)] = touched[size_t(mesh.edges[e].q)] = 1;
        }
    }
    record.Reset();
    mesh.DeleteFaces(true, false, 0);
    mesh.DeleteEdges(true, false, 0);
    const int pointsBefore = mesh.pointCount;
    mesh.DeletePoints(true, false, 0);
    // Once points are deleted, the numbers in touched may no longer fit, so all normals are made
    // again.
    if (mesh.pointCount != pointsBefore) {
        mesh.ComputeNormals(false);
    } else {
        std::vector<int32_t> points;
        for (int p = 0; p < mesh.pointCount; p++)
            if (touched[size_t(p)]) points.push_back(p);
        if (!points.empty()) mesh.UpdateNormalsAroundPoints(points.data(), int(points.size()));
    }
    mesh.ComputeBounds();
}
