// The object editor's Scale (uniform) and Non-Uniform Scale tools: resize the
// selected components by factors that grow exponentially with the pointer's
// travel, along the view's screen axes. During the drag only previews and
// values rewritten from saved start values show the result; the loop's end
// puts everything back and a committed drag then scales through the
// components' own operations, inside one "scale" or "non-uniform scale" step.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"
#include "model/ComRec.h"

#include <string>
#include <vector>

// The exponential factor of a drag's exponent, the exponent clamped to -3..3;
// on the grid of GridSpacing / 10 (never below one step) while snapping.
float ScaleFactorOf(float exponent, bool gridSnap, float gridSpacing);
// The uniform factor as the status line shows it.
std::string FormatScaleFactor(float factor);

class ArrowScale3DCB : public Edit3DCB {
public:
    ArrowScale3DCB() = default;
    ~ArrowScale3DCB() override;

    bool Setup(Edit3D* owner, ViewPane* pane, Object* edited, ComRec* about, PickIdentity* picked);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Every component back to its start state, previews detached.
    void Finish() override;
    void ReleaseBuffers() override;
    // Scales the selection by the last drag step's matrix through the
    // components' own operations (which record into the document's active
    // undo list); frees the arrays.
    void Apply();

    PickIdentity* pick = nullptr;
    Float4x4 scaleMatrix;
    std::vector<Float4x4> previewMatrices;  // a modifier's holds its start diameter and length
    float scaleFactors[3] = {1.0f, 1.0f, 1.0f};
    std::vector<float> startWidths, startHeights;
    std::vector<Placement> startBases, startPivots;  // images and plug-in shapes
    std::vector<int32_t> parameterCounts;
    std::vector<std::vector<float>> startParameters;
    bool scaleX = false, scaleY = false, scaleZ = false;
    bool uniform = false;

private:
    void RestoreStart(int i, bool detachPreview);
};
