// The drag callback of the Select tool's Ctrl sweep.
#pragma once

#include "edit/base/DragCallback.h"

class ArrowArrow3DCB : public Edit3DCB {
public:
    // The action at the press is the button's; the left button's sweep adds.
    void Begin(int button) override;
    // The component pressed on stays selected (alone after a middle press).
    void StartDrag(int x, int y) override;
    // Each new position applies the sweep action to the component under it.
    void Drag(int x, int y) override;

    PickIdentity* pick = nullptr;  // the starter's; names what is under the pointer
    int32_t firstAction = 1;
    int32_t sweepAction = 3;
};
