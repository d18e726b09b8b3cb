// The Add Primitive Mesh and Add N-gon tools of the object editor's Edit
// mode. The starter makes the shape at the press point before the drag loop
// runs (a built-in polyhedron as a mesh component, or a closed regular
// polygon in the view's plane as a path component, radius 1); dragging
// scales it uniformly by the world distance from the press point to the
// pointer. A release inside the view keeps it as one undo step, a release
// outside removes it.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class MeshCom;
class PathCom;
class SimpleSolid;

// The status line as a drag that adds a shape starts: the shape's kind and
// name on the left, its position shown, redrawn at once.
void ShowAddedShapeStatus(Edit3D* editor, ComRec* target);

class AddPrimitive3DCB : public Edit3DCB {
public:
    AddPrimitive3DCB() = default;
    ~AddPrimitive3DCB() override;

    // Fills the callback for the new component placed at centre (object
    // space): its mesh points, or per knot of the path's first spline its
    // position, out tangent and in tangent, as made. False for a component
    // that is neither a mesh nor a path.
    bool Setup(Edit3D* owner, ViewPane* pane, Object* document, ComRec* component, const Point3& centre,
               SimpleSolid* mesh);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override {}
    void ReleaseBuffers() override;

    Point3 centre;
    float scale = 1.0f;
    int32_t basePositionCount = 0;
    // In the component's own coordinates: one per mesh point, or three per knot.
    std::vector<Point3> basePositions;
    MeshCom* meshComponent = nullptr;
    SimpleSolid* mesh = nullptr;  // meshComponent's
    PathCom* pathComponent = nullptr;
};
