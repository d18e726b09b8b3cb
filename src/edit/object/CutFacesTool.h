// The Cut Faces tool of the Point Edit mode: a line dragged across the model
// and the viewing direction make a cutting plane; on release the faces it
// crosses between the line's two ends are cut along it, in every visible
// mesh and subdivision component. The ends snap to mesh points and edges.
// All positions are in the object's space ("world").
#pragma once

#include "model/CustomDrawControl.h"
#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

#include <memory>
#include <vector>

class SimpleSolid;
class UndoList;

// What the line is drawn from.
struct CutGeometry {
    Point3 start, end;
    Point3 third;  // the eye in a perspective view, else the line's middle moved by eye - centre
    Point3 eye, centre;
    Point3 startRay, endRay;  // unit
};

// An edge's ends, unit direction and length.
struct CutEdgeRecord {
    Point3 first, second, direction;
    float length = 0.0f;
};

// Shows the cut while it is dragged: a red line from start to end in the view
// being dragged in, and in every other view the cutting plane as a
// translucent orange band along the viewing rays through the two ends.
class CBDrawCutControl : public CustomDrawControl {
public:
    explicit CBDrawCutControl(const CutGeometry* shown) : geometry(shown) {}
    void DrawInView(Draw3D* drawer, ViewProjection* view) override;

    const CutGeometry* geometry;  // the tool's, not owned
};

class PointCutFaces3DCB : public Edit3DCB {
public:
    PointCutFaces3DCB() = default;
    ~PointCutFaces3DCB() override;

    bool Setup(Edit3D* owner, ViewPane* pane, Object* edited, const PickIdentity& pressPick, bool selectedOnly);
    void StartOnPoint(ComRec* component, SimpleSolid* mesh, int32_t point);
    void StartOnEdge(ComRec* component, SimpleSolid* mesh, int32_t edge, int x, int y);
    // True when the point of the edge nearest the pointer's viewing ray lies
    // at least 0.1 from both ends (distance out: from the first end).
    bool HitEdge(ComRec* component, SimpleSolid* mesh, int32_t edge, int x, int y, CutEdgeRecord& local,
                 CutEdgeRecord& world, float& distance) const;
    void UpdateRays(const ViewPane* pane);
    // Drops every highlight and, with doCut, cuts the candidates, recording
    // one "Edit Mesh" per changed component. Releases the buffers.
    void CutAndFinish(UndoList* undo, bool doCut);

    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Takes the draw control off the document.
    void Finish() override;
    void ReleaseBuffers() override;

    PickIdentity pick;
    CutGeometry cutGeometry;
    std::vector<ComRec*> candidates;
    std::vector<SimpleSolid*> meshes;
    bool selectedFacesOnly = false;
    Plane cutPlane, startPlane, endPlane;
    bool startOnPoint = false, startOnEdge = false, endOnPoint = false, endOnEdge = false;
    SimpleSolid* startMesh = nullptr;
    SimpleSolid* endMesh = nullptr;
    float startDistance = 0.0f, endDistance = 0.0f;
    int32_t startIndex = 0, endIndex = 0;
    Point3 startPosition;
    std::vector<int32_t> startEdges;  // the edges at the start point
    Float4x4 startTransform, endTransform;
    ComRec* startComponent = nullptr;
    ComRec* endComponent = nullptr;
    CutEdgeRecord startEdgeLocal, startEdgeWorld, endEdgeLocal, endEdgeWorld;
    bool lineValid = false;
    // Guide points: temporary points added at the snapped start and end on
    // an edge, so that the user sees where the cut will meet it. They are
    // the last points of their meshes and are deleted before the cut.
    bool startGuide = false;
    int32_t startGuideIndex = -1;
    bool endGuide = false;
    int32_t endGuideIndex = -1;
    SimpleSolid* endGuideMesh = nullptr;
    // Installed as the document's custom draw control while the drag runs.
    std::unique_ptr<CBDrawCutControl> control;

private:
    // The document the control is installed on, or null.
    EditableScreen* ControlDocument() const;
    void ClearEndSnap();
    // Adds, moves or deletes the end guide point to match the end snap.
    void UpdateEndGuide();
    // Deletes the guide points, the end's first.
    void DeleteGuides();
    // The point is one of the guide points of the mesh.
    bool IsGuidePoint(const SimpleSolid* mesh, int32_t point) const;
};
