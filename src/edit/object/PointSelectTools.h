// The Point Edit mode's Select tool's Ctrl sweep: while the button is down
// every point, edge or face the pointer passes over is selected (or, after a
// middle press, deselected).
#pragma once

#include "edit/base/DragCallback.h"

class PointArrow3DCB : public Edit3DCB {
public:
    PointArrow3DCB() = default;

    // ReleaseBuffers, Reset and the button, as the point move tool begins.
    void Begin(int pressed) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override {}

    // Fills the base from the editor; the object stays null.
    void Init(Edit3D* owner, ViewPane* pane, bool deselecting);

    bool deselect = false;

private:
    // Picks at (x, y) and applies the sweep; redraws when the selection changed.
    void SweepAt(int x, int y);
};
