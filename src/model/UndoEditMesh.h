// "Edit Mesh": a mesh component's whole mesh with its selection, smoothing
// angle and mirrored flag. The meshes change hands on Undo and Redo without
// copying: the record holds the mesh not in use.
#pragma once

#include "foundation/Math3D.h"
#include "model/UndoComRec.h"

#include <cstdint>
#include <memory>
#include <vector>

class MeshCom;
class SimpleSolid;

// The selected points, edges (from edge 1) and faces of a mesh as bits.
struct MeshSelectionBits {
    explicit MeshSelectionBits(const SimpleSolid& mesh);
    // Deselects everything, then selects what was recorded.
    void Apply(SimpleSolid& mesh) const;

    int32_t pointCount = 0, edgeCount = 0, faceCount = 0;
    std::vector<uint32_t> points, edges, faces;
};

class UndoEditMesh : public UndoEditComRec {
public:
    // Copies the component's mesh; the copy keeps the selection in bits and
    // is left with nothing selected.
    explicit UndoEditMesh(MeshCom* component);
    // Takes over a copy the caller made before the change, selection and all.
    UndoEditMesh(MeshCom* component, std::unique_ptr<SimpleSolid> copy);
    ~UndoEditMesh() override;

    const char* GetName() const override { return "Edit Mesh"; }
    // The after mesh is not copied: it is the component's at Undo time.
    void CaptureAfter(ComRec* component) override;
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    float smoothAngleBefore, smoothAngleAfter;
    std::unique_ptr<SimpleSolid> meshBefore, meshAfter;
    std::unique_ptr<MeshSelectionBits> selectionBefore, selectionAfter;
    uint8_t mirrorBefore, mirrorAfter;
    // Whether each mesh still waited for its normals when it was put aside;
    // one that did not comes back without being rebuilt.
    bool rebuildBefore = true, rebuildAfter = true;

private:
    void Swap(std::unique_ptr<SimpleSolid>& incoming, std::unique_ptr<SimpleSolid>& outgoing,
              const MeshSelectionBits* selection, float angle, uint8_t mirror, bool incomingRebuild,
              bool& outgoingRebuild);
};

// "Edit Mesh" of a point move: only the moved points with their positions
// before and after, not the mesh. Undo and Redo write them back and remake
// the normals around them only.
class UndoMovePoints : public UndoEditComRec {
public:
    // Reads the listed points' positions now, as the positions before.
    UndoMovePoints(MeshCom* component, std::vector<int32_t> movedPoints);

    const char* GetName() const override { return "Edit Mesh"; }
    // Reads the positions after.
    void CaptureAfter(ComRec* component) override;
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    std::vector<int32_t> points;
    std::vector<Point3> before, after;

private:
    void Write(const std::vector<Point3>& positions);
};

// "Edit SubDivision": the control mesh, smoothing angle and both levels.
class SubDivisionCom;
class UndoEditSubDivision : public UndoEditComRec {
public:
    explicit UndoEditSubDivision(SubDivisionCom* component);
    ~UndoEditSubDivision() override;

    const char* GetName() const override { return "Edit SubDivision"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    float smoothAngleBefore, smoothAngleAfter;
    int32_t workingLevelBefore, workingLevelAfter;
    int32_t renderLevelBefore, renderLevelAfter;
    std::unique_ptr<SimpleSolid> meshBefore, meshAfter;

private:
    void Swap(std::unique_ptr<SimpleSolid>& incoming, std::unique_ptr<SimpleSolid>& outgoing, float angle,
              int32_t working, int32_t render);
};
