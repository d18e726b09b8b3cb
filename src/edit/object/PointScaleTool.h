// The Point Edit mode's Scale (uniform) and Non-Uniform Scale tools: every
// edge-connected piece of the selected mesh points (with Shift at the press,
// each mesh's whole selection) is scaled about its own centre by factors that
// grow exponentially with the pointer's travel, 0.05 to 20; one "scale
// points" step.
#pragma once

#include "edit/base/DragCallback.h"
#include "edit/object/PointEditHelpers.h"

#include <memory>

// The factor for an exponent: exp clamped to -3..3, then to 0.05..20, then,
// while grid snapping, on the grid of a tenth of the spacing and never below
// one step.
float PointScaleFactor(float exponent);

class PointScale3DCB : public Edit3DCB {
public:
    PointScale3DCB() = default;
    ~PointScale3DCB() override;

    bool Setup(Edit3D* owner, ViewPane* pane, Object* document, int32_t pressed, PickIdentity* picked,
               bool isUniform);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Puts the points back where the drag found them.
    void Finish() override;
    void ReleaseBuffers() override;

    std::unique_ptr<PointEditSelection> selection;
    PickIdentity* pick = nullptr;  // the starter's
    float pixelScale = 0.01f;      // 4 / the view's width
    bool scaleHorizontal = false, scaleVertical = false, scaleDepth = false;
    bool uniform = false;
    float factors[3] = {1, 1, 1};  // of the latest drag step
};
