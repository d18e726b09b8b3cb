// The object editor's plug-in shape tool: a press adds a shape built by the
// mesh plug-in of the chosen toolbar button at the press point, and the drag
// sizes it, each "scale" parameter following the distance from the press
// point to the pointer. A release inside the view after a drag keeps it as
// one undo step; a click or a release outside removes it.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

class ParametericPlugInCom;

class AddMeshPlugin3DCB : public Edit3DCB {
public:
    AddMeshPlugin3DCB() = default;
    ~AddMeshPlugin3DCB() override;

    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override {}

    Point3 centre;                          // the shape's origin, object space
    ParametericPlugInCom* plugIn = nullptr; // the new shape
    float scale = 1.0f;
    // The largest extent of the shape's box right after it was added, at
    // least 1: a drag of that many units keeps the initial values.
    float baseSize = 1.0f;
};
