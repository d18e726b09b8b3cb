// The object editor's Axis mode tools: Move Pivot and Rotate Pivot edit the
// pivot of the selected components (the frame they turn and scale about)
// without moving their shapes. One press makes at most one "move pivot" or
// "rotate pivot" undo step.
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <vector>

class ComRec;
class Edit3D;
class Object;
class UndoList;
class ViewPane;

// The matrix that, applied in a pivot's frame, shows the pivot axes moved by
// the offset in the parent frame.
Float4x4 PivotOffsetPreview(const Quaternion& pivotOrientation, const Point3& pivotOrigin,
                            const Quaternion& baseOrientation, const Point3& offset);

// The parts both pivot tools share.
class PivotDragCB : public TrackMouseDownCB {
public:
    PivotDragCB() = default;
    PivotDragCB(const PivotDragCB&) = delete;
    PivotDragCB& operator=(const PivotDragCB&) = delete;

    // Sets PivotDragActive, which lasts until Finish.
    void Begin(int pressed) override;
    // An unselected picked component becomes the whole selection.
    void Press(int x, int y) override;
    virtual void ReleaseBuffers();

    Edit3D* editor = nullptr;  // borrowed
    ViewPane* view = nullptr;  // borrowed
    Object* object = nullptr;  // borrowed
    PickIdentity* pick = nullptr;
    std::vector<ComRec*> components;
    int32_t componentCount = 0;

protected:
    void Collect();
};

class AxisMove3DCB : public PivotDragCB {
public:
    ~AxisMove3DCB() override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void ReleaseBuffers() override;
    // Moves each pivot by its offset, recorded into the undo list when given.
    void Commit(UndoList* undo);

    std::vector<Float4x4> previewMatrices;
    std::vector<Point3> xAxes, yAxes, offsets;
};

class AxisRotate3DCB : public PivotDragCB {
public:
    ~AxisRotate3DCB() override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void ReleaseBuffers() override;
    // Turns each pivot as the drag left it, recorded into the undo list when
    // given.
    void Commit(UndoList* undo);

    std::vector<Quaternion> startOrientations, currentOrientations;
    std::vector<Point3> axes1, axes2;
};
