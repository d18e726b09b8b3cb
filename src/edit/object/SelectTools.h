// The drag callback of the Select tool's Ctrl sweep.
#pragma once

#include "edit/base/DragCallback.h"

class ArrowArrow3DCB : public SweepSelectCB {
public:
    ArrowArrow3DCB(Edit3D* editor, ViewPane* view, PickIdentity* pick);
    // The component pressed on stays selected (alone after a middle press).
    void StartDrag(int x, int y) override;

protected:
    void PickAt(int x, int y) override;

private:
    Edit3D* editor;
    ViewPane* view;
};
