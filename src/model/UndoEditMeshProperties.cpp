/*
 * Replays per-element mesh properties from snapshots instead of whole mesh copies. The common
 * state goes back first, then Apply writes the snapshot into the mesh the component currently has
 * and clears the selection.
 */
#include "model/UndoEditMeshProperties.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"

namespace {

int32_t SnapshotWords(const MeshPropertySnapshot* s)
{
    // For 8 points, 12 edges and 6 faces this is 4 * (8 + 12 + 12) = 128; no snapshot counts as 0.
    return s ? 4 * (s->pointCount + s->edgeCount + 2 * s->faceCount) : 0;
}

} // namespace

UndoEditMeshProperties::UndoEditMeshProperties(ComRec* c) : UndoEditComRec(c)
{
    if (c->mesh) propertiesBefore = std::make_unique<MeshPropertySnapshot>(*c->mesh);
    size = 196 + SnapshotWords(propertiesBefore.get());
}

UndoEditMeshProperties::~UndoEditMeshProperties() = default;

void UndoEditMeshProperties::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    propertiesAfter.reset();
    if (c->mesh) propertiesAfter = std::make_unique<MeshPropertySnapshot>(*c->mesh);
    // Adds to the constructor's figure, so capture once per record: the mesh above goes from 324
    // to 492.
    size += 40 + SnapshotWords(propertiesAfter.get());
}

void UndoEditMeshProperties::Apply(const MeshPropertySnapshot* snapshot, Project*)
{
    if (snapshot) {
        if (component->kind == SHAPE_MESH || component->kind == SHAPE_SUBDIVISION)
            static_cast<MeshCom*>(component)->RestoreMeshSnapshot(*snapshot);
        else if (component->mesh)
            snapshot->Restore(*component->mesh);
    }
    // Runs even when there was no snapshot to restore.
    component->DeselectAllPoints();
    component->DeselectAllEdges();
    component->DeselectAllFaces();
}

int32_t UndoEditMeshProperties::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Apply(propertiesBefore.get(), project);
    return 1;
}

int32_t UndoEditMeshProperties::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Apply(propertiesAfter.get(), project);
    return 1;
}
