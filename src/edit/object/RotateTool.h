// The object editor's Rotate tool: turns each selected component about its
// own pivot point by an angle proportional to the pointer's travel. One press
// makes at most one "rotate" undo step.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

#include <vector>

class UndoList;

// The pixels of pointer travel that make one full turn in a pane of the size:
// half the smaller side, at least 300; four times as many for fine turning.
int32_t PixelsPerTurn(int32_t width, int32_t height, bool fine);

// The turn about the direction of a by |a|·radiansPerPixel; the identity for
// a zero vector.
Quaternion TurnAboutTravel(const Point3& a, float radiansPerPixel);

class ArrowRotate3DCB : public Edit3DCB {
public:
    ArrowRotate3DCB() = default;
    ~ArrowRotate3DCB() override;

    bool Setup(Edit3D* owner, ViewPane* pane, Object* edited, ComRec* about, PickIdentity* picked);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void ReleaseBuffers() override;
    // Puts every component back; when committing, turns them again as the
    // drag left them, recording each into the undo list when one is given.
    // Frees the arrays.
    void Apply(UndoList* undo, bool commit);

    std::vector<Quaternion> startOrientations, orientations;
    std::vector<Point3> startPositions, positions;
    std::vector<Point3> rotateAxes1, rotateAxes2;
    PickIdentity* pick = nullptr;
};
