// The nested-dialog stack: the dialog runner pushes an entry for each modal
// dialog it shows and pops it when the dialog ends, so that the current window
// and dialog are always those of the innermost dialog.
#pragma once

#include <cstdint>

class BaseDialog;

struct NestedDialogEntry {
    void* window = nullptr;         // the dialog's window handle
    BaseDialog* dialog = nullptr;
    intptr_t spare = 0;
};

struct NestedDialogStack {
    static constexpr int kMaxDepth = 10;

    void* currentWindow = nullptr;
    BaseDialog* currentDialog = nullptr;
    int32_t depth = 0;
    NestedDialogEntry entries[kMaxDepth];
};

// The program-wide stack.
extern NestedDialogStack NestedDialogs;

// Pushes an entry and makes it current; false (nothing changed) when the stack
// already holds kMaxDepth entries.
bool PushNestedDialog(void* window, BaseDialog* dialog);

// Drops the top entry (clearing it) and makes the one below current, or nothing
// when the stack is empty. An empty stack is left alone.
void PopNestedDialog();
