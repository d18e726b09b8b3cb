/*
 * Mirrors the top entry of a fixed array in the current window and dialog, so a push or pop has to
 * update both together.
 */
#include "foundation/NestedDialog.h"

NestedDialogStack NestedDialogs;

bool PushNestedDialog(void* window, BaseDialog* dialog)
{
    NestedDialogStack& stack = NestedDialogs;
    if (stack.depth < 0 || stack.depth >= NestedDialogStack::kMaxDepth) return false;
    stack.entries[stack.depth] = NestedDialogEntry{window, dialog, 0};
    stack.depth++;
    stack.currentWindow = window;
    stack.currentDialog = dialog;
    return true;
}

void PopNestedDialog()
{
    NestedDialogStack& stack = NestedDialogs;
    if (stack.depth <= 0) return;
    // From here depth indexes the entry being dropped: going from 2 to 1 clears slot 1 and makes
    // slot 0 current.
    stack.depth--;
    stack.entries[stack.depth] = NestedDialogEntry{};
    if (stack.depth > 0) {
        stack.currentWindow = stack.entries[stack.depth - 1].window;
        stack.currentDialog = stack.entries[stack.depth - 1].dialog;
    } else {
        stack.currentWindow = nullptr;
        stack.currentDialog = nullptr;
    }
}
