// The Point Edit mode's Move tool: drags the selected mesh points and path
// knots by the pointer's travel along per-component axes (or, with the middle
// button, along the points' normals) and commits one "move points" step.
#pragma once

#include "edit/base/DragCallback.h"
#include "edit/object/PointEditHelpers.h"

#include <memory>
#include <vector>

class PointMove3DCB : public Edit3DCB {
public:
    PointMove3DCB() = default;
    ~PointMove3DCB() override;

    void Begin(int pressed) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Puts the points back where the drag found them.
    void Finish() override;
    void ReleaseBuffers() override;

    std::unique_ptr<PointEditSelection> selection;
    PickIdentity* pick = nullptr;  // the starter's
    std::vector<float> pixelScale; // world length of a pixel at each entry's component
    bool alongNormals = false;

private:
    // The single point's position, or an empty field for several.
    void ShowStatus();
};
