// The pick-from-list dialogs: one item chosen by name from a sorted list.
// OK needs a selected row; the pick is found again by its name in the
// source's own order, so two entries of one name give the first of them.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>

// "GetModifier": a deformation kind of the current modifier registry.
class GetModifierDialog : public BaseDialog {
public:
    GetModifierDialog();
    int32_t HandleEvent(WinEvent* event) override;

    // The caller's kind id on entry; the picked entry's id after OK.
    int32_t kindId = 0;
};

// On OK kindId receives the picked kind's id; otherwise it keeps its value.
// Answers the dialog's result (1 OK, 2 Cancel, 0 refused).
int RunGetModifierDialog(int32_t& kindId);
