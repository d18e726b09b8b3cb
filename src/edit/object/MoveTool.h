// The object editor's Move tool: drags the selected components by the
// pointer's travel along per-component axes, with grid snapping and, while
// CAD annotations are on, snapping of the dragged component's box to the
// axis guide. One press makes at most one "move" undo step.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

#include <vector>

class UndoList;

// Which screen axis of the view type the guide's axis runs along: 1 screen y,
// 2 screen x, 0 none (the guide is seen end on, or the view is not one of
// the six orthographic ones).
int32_t AlignGuideMode(int32_t viewType, char axis);

// The nearest of a view-frame box's low edge, centre and high edge to the
// guide, along the screen axis the mode names: the amount to add to the box's
// coordinate of the guide's axis (0 x, 1 y, 2 z in *axisIndex) so that it
// lies on the guide. False when the nearest is farther than the limit or the
// mode is 0.
bool AlignBoxToGuide(const float box[6], int32_t viewType, char axis, const Point3& guidePosition, int32_t mode,
                     float limit, int* axisIndex, float* delta);

class ArrowMove3DCB : public Edit3DCB {
public:
    ArrowMove3DCB() = default;
    ~ArrowMove3DCB() override;

    void Begin(int pressed) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void ReleaseBuffers() override;
    // Puts every component back where it started; when committing, moves
    // them again to where the drag left them, recording each move into the
    // undo list when one is given. Frees the arrays.
    void Apply(UndoList* undo, bool commit);

    PickIdentity* pick = nullptr;  // the starter's; null without FastSelect
    std::vector<Point3> startPositions, positions;
    std::vector<Point3> moveAxes1, moveAxes2;  // world travel per pixel of x and y
    Point3 targetStart;  // the target's place in the object at the press
    Point3 offset;       // of the latest drag step
};
