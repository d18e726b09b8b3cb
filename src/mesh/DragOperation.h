// The frame shared by the interactive mesh tools (extrude, inset, peak, bevel,
// bump, shell, slide, extrude edges).
//
// A drag operation is a SimpleSolid member taking a MeshEditMap. It runs once,
// when the drag starts, on the component's current mesh: it stores a clone in
// the record, builds the new topology in the clone and lists the points the
// drag moves (base + amount * direction). The current mesh is only read (the
// operations are const members): its flags and selection stay as they were,
// so that Cancel and Undo give it back bit for bit. Marks in the clone are
// deletion requests for the commit: SP_MARK points, EDGE_MARK edges and
// FACE_MARK faces. It returns false, leaving the record without a mesh, when
// there is nothing to do or after a notice.
//
// MeshDrag is what the editor's mesh-tool callback does with such operations:
// one record per edited component, amounts applied while the pointer moves,
// then commit or cancel.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MeshEditMap;
class SimpleSolid;
class SSEditorCB;

// A member such as &SimpleSolid::ExtrudeFaces, or any callable of that form.
using MeshDragOperation = std::function<bool(SimpleSolid&, MeshEditMap&)>;

// The initial offsets of the new points, in units of their directions.
constexpr float kExtrudeStartOffset = 10.0f; // extrude faces, extrude connected, peak
constexpr float kInsetStartOffset = 0.1f;

// What a drag needs of a component it edits. Mesh and subdivision components
// implement it; the drag never owns a component.
class MeshDragComponent {
public:
    virtual ~MeshDragComponent();
    // The mesh the drag starts from; null when the component yields none to
    // edit (hidden, locked, or of a kind without an editable mesh).
    virtual SimpleSolid* GetDragMesh() = 0;
    // A subdivision cage drops the marked faces and edges of the new mesh as
    // soon as it shows it; marked points wait for the commit.
    virtual bool IsSubdivisionCage() const { return false; }
    // Object space to world space, rows as in Float4x4; copied into a slide
    // hook that belongs to this component's mesh.
    virtual Float4x4 GetWorldMatrix() const { return Float4x4{}; }
    // From now on the component shows mesh, which the drag owns, and keeps its
    // own mesh aside untouched; null shows its own mesh again.
    virtual void ShowDragMesh(SimpleSolid* mesh) = 0;
    // The component takes mesh as its own (ending any ShowDragMesh) and hands
    // back the mesh it had.
    virtual std::unique_ptr<SimpleSolid> ReplaceMesh(std::unique_ptr<SimpleSolid> mesh) = 0;
    // Points of the shown mesh moved.
    virtual void SetRebuild() = 0;
    // Appends to the open undo step a record of this component holding the mesh
    // it had before the drag.
    virtual void AppendMeshUndo(std::unique_ptr<SimpleSolid> previous) = 0;
};

// One drag over the components of an object.
class MeshDrag {
public:
    // modeFlag and hook are copied into every record before the operation runs;
    // progressText names the operation in the status line while it builds a
    // large mesh.
    explicit MeshDrag(MeshDragOperation operation, uint8_t modeFlag = 0, SSEditorCB* hook = nullptr,
                      const char* progressText = "Building");
    // A drag neither committed nor cancelled is cancelled.
    ~MeshDrag();
    MeshDrag(const MeshDrag&) = delete;
    MeshDrag& operator=(const MeshDrag&) = delete;

    // Runs the operation on the mesh of each component; every component whose
    // operation returns true shows the record's mesh from then on. Returns the
    // number of records started.
    int Start(const std::vector<MeshDragComponent*>& components);
    // One pointer step: unless amount equals the last one (0 before the first
    // step), every record with moved points gets the hook's pointer movement
    // and the amount, and its component a rebuild. True when applied.
    bool Step(float amount, int dx = 0, int dy = 0);
    // Every started record, moved points or not: the hook is told, the new mesh
    // is cleaned of its marks (FinishDragMesh) and given to the component, and
    // the previous mesh goes to the undo step, or is freed without undo.
    void Commit(bool withUndo = true);
    // Every started record: the component shows its own mesh again, the hook is
    // told, and the new meshes are freed.
    void Cancel();

    int GetRecordCount() const { return static_cast<int>(entries.size()); }
    MeshEditMap* GetRecord(int i) const;
    MeshDragComponent* GetComponent(int i) const;
    float GetLastAmount() const { return lastAmount; }
    bool IsFinished() const { return finished; }

private:
    struct Entry {
        MeshDragComponent* component = nullptr;
        std::unique_ptr<MeshEditMap> record;
    };

    MeshDragOperation operation;
    const char* progressText;
    uint8_t modeFlag = 0;
    SSEditorCB* hook = nullptr;
    std::vector<Entry> entries;
    float lastAmount = 0.0f;
    bool finished = false;
};

// ---- Helpers of the operations ----

// Common start, once work was found: frees the record's mesh, stores a clone
// of current there with no scratch marks and returns the clone, with its edge
// lookup lists built so that the edges the operation adds are found in
// constant time.
SimpleSolid& StoreDragClone(const SimpleSolid& current, MeshEditMap& record);

// An operation that stored its clone and then found nothing to do: frees the
// clone and the moved points, and returns false.
bool DropDragClone(MeshEditMap& record);

// A new point of mesh at base + offset * direction, listed as a moved point.
int AddDragPoint(SimpleSolid& mesh, MeshEditMap& record, const Point3& base, const Point3& direction, float offset);

// The twin of the new modelled point `modelled`: a new point at the mirror
// image of its position, moving with the mirrored base and direction, linked
// as its twin. Returns the twin.
int AddDragTwin(SimpleSolid& mesh, MeshEditMap& record, int modelled, const Point3& base, const Point3& direction,
                float offset);

// The mirror image across x = 0 of a position or direction.
inline Point3 MirrorImage(const Point3& p) { return Point3{-p.x, p.y, p.z}; }

// -1 for a mirror twin, 0 for an axis point, 1 for any other point.
int MirrorCornerClass(const SimpleSolid& mesh, int point);

// In a mirrored mesh an operation works on the selection closed under
// mirroring: a face counts as selected when it or its mirror face is, so
// both sides of the mesh always change together.
bool IsDragFaceSelected(const SimpleSolid& mesh, int face);

// The offset directions of OffsetDirections.h in the argument order of the
// drag operations. The miter of a and b: their unit sum scaled by
// 1 / cos(half their angle), at most 6.826; opposite directions give zero.
Point3 MiterOffsetDirection(Point3 a, Point3 b);
// Where a point shared by faces with the given unit normals moves to stay
// equally far from all their planes; sum is the sum of the normals.
Point3 PointOffsetDirection(Point3 sum, const Point3* normals, int count);

// A case the operation cannot build: shows the notice, frees the record's mesh
// and moved points, and returns false.
bool AbandonDrag(MeshEditMap& record, const char* notice);

// What the commit does to a new mesh: deletes its marked faces, then marked
// edges, then marked points, recomputes normals and bounds.
void FinishDragMesh(SimpleSolid& mesh);
// The same for the record's mesh, whose normals outside what the operation
// added, moved or marked are those of the mesh it was cloned from: they are
// made again only around those points (all of them when points go). The
// drag is over: the record's moved points and texture maps are freed once
// read, before the normals take room of their own.
void FinishDragMesh(SimpleSolid& mesh, MeshEditMap& record);
