/*
 * Replays mesh edits in three ways: by trading whole meshes, by rewriting only the moved points,
 * or by trading a control mesh along with its subdivision levels. In each case the geometry is put
 * back first and the common component restore follows, so its UpdateBounds call runs with the
 * returned geometry in place. For traded meshes the record owns whichever one the component is not
 * using, and each trade fills the slot that the opposite direction will draw from.
 */
#include "model/UndoEditMesh.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/SubDivisionCom.h"

namespace {

std::vector<uint32_t> BitsOf(int count, auto isSelected)
{
    // Rounds up to whole 32-bit words: 33 elements need (33 + 31) / 32 = 2 words, and element 32
    // lands in word 1, bit 0.
    std::vector<uint32_t> bits(size_t((count + 31) / 32), 0u);
    for (int i = 0; i < count; i++)
        if (isSelected(i)) bits[size_t(i / 32)] |= 1u << (i % 32);
    return bits;
}

bool BitSet(const std::vector<uint32_t>& bits, int i) { return bits[size_t(i / 32)] & (1u << (i % 32)); }

}  // namespace

MeshSelectionBits::MeshSelectionBits(const SimpleSolid& mesh)
    : pointCount(mesh.pointCount), edgeCount(mesh.edgeCount), faceCount(mesh.faceCount)
{
    points = BitsOf(pointCount, [&](int i) { return mesh.IsPointSelected(i); });
    // Edge 0 is never queried and its bit stays clear, which keeps edge indices equal to bit
    // positions. Apply starts at 1 to match.
    edges = BitsOf(edgeCount, [&](int i) { return i > 0 && mesh.IsEdgeSelected(i); });
    faces = BitsOf(faceCount, [&](int i) { return mesh.IsFaceSelected(i); });
}

void MeshSelectionBits::Apply(SimpleSolid& mesh) const
{
    mesh.DeselectAllPoints();
    // Bounded by both counts, so neither the recorded bits nor the mesh is indexed past its end if
    // the two differ.
    for (int i = 0; i < pointCount && i < mesh.pointCount; i++)
        if (BitSet(points, i)) mesh.SelectPoint(i);
    mesh.DeselectAllEdges();
    for (int i = 1; i < edgeCount && i < mesh.edgeCount; i++)
        if (BitSet(edges, i)) mesh.SelectEdge(i, false);
    mesh.DeselectAllFaces();
    for (int i = 0; i < faceCount && i < mesh.faceCount; i++)
        if (BitSet(faces, i)) mesh.SelectFace(i);
}

// Delegates with no copy to record the scalar state, then clones the mesh itself. A component
// without a mesh keeps the delegated size of 176, and its Swap will do nothing.
UndoEditMesh::UndoEditMesh(MeshCom* component) : UndoEditMesh(component, nullptr)
{
    if (!component->mesh) return;
    meshBefore = component->mesh->Clone();
    // The bits must be read before the deselection below clears the flags in the copy.
    selectionBefore = std::make_unique<MeshSelectionBits>(*meshBefore);
    meshBefore->DeselectAllPoints();
    meshBefore->DeselectAllEdges();
    meshBefore->DeselectAllFaces();
    size = 176 + EstimateMeshBytes(meshBefore.get());
}

// selectionBefore stays null here, so Swap applies no bits and the copy returns with the selection
// it already carries. The rebuild flag is read now, as the state belonging to the mesh before the
// change.
UndoEditMesh::UndoEditMesh(MeshCom* component, std::unique_ptr<SimpleSolid> copy)
    : UndoEditComRec(component),
      smoothAngleBefore(component->smoothAngle),
      smoothAngleAfter(component->smoothAngle),
      meshBefore(std::move(copy)),
      mirrorBefore(component->mirrored),
      mirrorAfter(component->mirrored),
      rebuildBefore(component->rebuild != 0)
{
    size = 176 + EstimateMeshBytes(meshBefore.get());
}

UndoEditMesh::~UndoEditMesh() = default;

void UndoEditMesh::CaptureAfter(ComRec* changed)
{
    UndoEditComRec::CaptureAfter(changed);
    auto* meshCom = static_cast<MeshCom*>(changed);
    smoothAngleAfter = meshCom->smoothAngle;
    mirrorAfter = meshCom->mirrored;
    // Only the selection is captured; it is applied to the mesh when Redo brings it back. Without
    // a mesh any earlier bits are dropped.
    selectionAfter = meshCom->mesh ? std::make_unique<MeshSelectionBits>(*meshCom->mesh) : nullptr;
}

void UndoEditMesh::Swap(std::unique_ptr<SimpleSolid>& incoming, std::unique_ptr<SimpleSolid>& outgoing,
                        const MeshSelectionBits* selection, float angle, uint8_t mirror, bool incomingRebuild,
                        bool& outgoingRebuild)
{
    auto* meshCom = static_cast<MeshCom*>(component);
    // With nothing to install, the angle and mirrored flag are left alone too.
    if (!incoming) return;
    if (selection) selection->Apply(*incoming);
    // Read before the exchange because it describes the outgoing mesh; the opposite direction gets
    // it back as incomingRebuild.
    outgoingRebuild = meshCom->rebuild != 0;
    // Releasing first moves ownership to the record, leaving the component's pointer empty when
    // the incoming mesh is installed.
    outgoing.reset(meshCom->mesh.release());
    meshCom->SetMeshPointer(incoming.release());
    const float angleWas = meshCom->smoothAngle;
    meshCom->SetSmoothAngle(angle);
    // The mesh comes back with the normals it left with: remade only when
    // they were pending then or the smoothing angle differs.
    if (meshCom->kind == SHAPE_MESH && !incomingRebuild && meshCom->smoothAngle == angleWas) meshCom->rebuild = 0;
    meshCom->mirrored = mirror;
}

// The mesh changes hands first, so that the common restore (bounds, material
// names) works on the mesh coming back and leaves the one put aside as it was.
int32_t UndoEditMesh::Undo(Project* project)
{
    Swap(meshBefore, meshAfter, selectionBefore.get(), smoothAngleBefore, mirrorBefore, rebuildBefore, rebuildAfter);
    UndoEditComRec::Undo(project);
    return 1;
}

int32_t UndoEditMesh::Redo(Project* project)
{
    Swap(meshAfter, meshBefore, selectionAfter.get(), smoothAngleAfter, mirrorAfter, rebuildAfter, rebuildBefore);
    UndoEditComRec::Redo(project);
    return 1;
}

// Stores point indices, not geometry, so replaying requires a mesh whose points are still numbered
// as they were here. The after positions start as a copy of the before ones.
UndoMovePoints::UndoMovePoints(MeshCom* component, std::vector<int32_t> movedPoints)
    : UndoEditComRec(component), points(std::move(movedPoints))
{
    before.resize(points.size());
    if (component->mesh)
        for (size_t i = 0; i < points.size(); i++) component->mesh->GetPoint(points[i], before[i]);
    after = before;
    // Each moved point counts as its index plus two positions, however large the mesh is.
    size = 176 + int32_t(points.size() * (sizeof(int32_t) + 2 * sizeof(Point3)));
}

void UndoMovePoints::CaptureAfter(ComRec* changed)
{
    UndoEditComRec::CaptureAfter(changed);
    if (changed->mesh)
        for (size_t i = 0; i < points.size(); i++) changed->mesh->GetPoint(points[i], after[i]);
}

void UndoMovePoints::Write(const std::vector<Point3>& positions)
{
    SimpleSolid* mesh = component->mesh.get();
    if (!mesh) return;
    // All positions are written before any normal is updated, so the update around one point sees
    // its moved neighbours in their final places.
    for (size_t i = 0; i < points.size(); i++) mesh->SetPoint(points[i], positions[i]);
    // Normals that are up to date are patched around the points; pending
    // ones are made whole by the rebuild already asked for.
    if (component->kind == SHAPE_MESH && !component->rebuild)
        mesh->UpdateNormalsAroundPoints(points.data(), int(points.size()));
    else
        component->rebuild = 1;
    mesh->InvalidateGeometry();
}

int32_t UndoMovePoints::Undo(Project* project)
{
    // Points go back ahead of the common restore, which updates the bounds.
    Write(before);
    UndoEditComRec::Undo(project);
    return 1;
}

int32_t UndoMovePoints::Redo(Project* project)
{
    Write(after);
    UndoEditComRec::Redo(project);
    return 1;
}

UndoEditSubDivision::UndoEditSubDivision(SubDivisionCom* sub)
    : UndoEditComRec(sub),
      smoothAngleBefore(sub->smoothAngle),
      smoothAngleAfter(sub->smoothAngle),
      workingLevelBefore(sub->workingLevel),
      workingLevelAfter(sub->workingLevel),
      renderLevelBefore(sub->renderLevel),
      renderLevelAfter(sub->renderLevel)
{
    if (sub->mesh) meshBefore = sub->mesh->Clone();
    size = 180 + EstimateMeshBytes(meshBefore.get());
}

UndoEditSubDivision::~UndoEditSubDivision() = default;

void UndoEditSubDivision::Swap(std::unique_ptr<SimpleSolid>& incoming, std::unique_ptr<SimpleSolid>& outgoing,
                               float angle, int32_t working, int32_t render)
{
    auto* sub = static_cast<SubDivisionCom*>(component);
    // Unlike the mesh record, a missing incoming mesh skips only the exchange; the angle and both
    // levels are still set.
    if (incoming) {
        outgoing.reset(sub->mesh.release());
        sub->SetMeshPointer(incoming.release());
    }
    sub->SetSmoothAngle(angle);
    sub->SetWorkingLevel(working);
    sub->SetRenderLevel(render);
}

int32_t UndoEditSubDivision::Undo(Project* project)
{
    Swap(meshBefore, meshAfter, smoothAngleBefore, workingLevelBefore, renderLevelBefore);
    UndoEditComRec::Undo(project);
    return 1;
}

int32_t UndoEditSubDivision::Redo(Project* project)
{
    Swap(meshAfter, meshBefore, smoothAngleAfter, workingLevelAfter, renderLevelAfter);
    UndoEditComRec::Redo(project);
    return 1;
}
