// The Point Edit mode's Rotate tool: every edge-connected piece of the
// selected mesh points turns about its own centre (with the middle button,
// about its mean selected-face normal); one "rotate" step. The same callback
// turns the pieces by a fixed angle for the rotate-by-angle commands.
#pragma once

#include "edit/base/DragCallback.h"
#include "edit/object/PointEditHelpers.h"

#include <memory>
#include <vector>

class UndoList;

// The matrix that turns a piece by q about its centre (in the component's
// frame). With object coordinates the turn acts on the local points directly;
// otherwise the centre and the points are carried into object space by the
// component's orientation, turned there and carried back.
Float4x4 PointTurnMatrix(const Quaternion& q, const Point3& centre, const Quaternion& componentOrientation,
                         bool objectCoordinates);

class PointRotate3DCB : public Edit3DCB {
public:
    PointRotate3DCB() = default;
    ~PointRotate3DCB() override;

    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Puts the points back where the drag found them.
    void Finish() override;
    void ReleaseBuffers() override;

    // The selection, its pieces and each piece's two drag axes.
    void PrepareSelection();
    // Turns every piece by angle degrees about the axis in the coordinate
    // system's frame and commits the result into the list (the caller has
    // opened the step).
    void RotateByAngle(UndoList* list, const Point3& axis, float angle);

    std::unique_ptr<PointEditSelection> selection;
    std::vector<Point3> axisA, axisB;
    PickIdentity* pick = nullptr;  // the starter's
    bool turnAboutNormal = false;
    bool mirroredPick = false;
};
