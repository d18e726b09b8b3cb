// The frame's status line as the layers below the shell write to it: a file
// read's progress, the undo list's "Undo ..." and "Redo ...". Each call draws
// the line again. The shell installs the real one at start-up; the base
// shows nothing, as when there is no frame.
#pragma once

#include "foundation/Installed.h"

class StatusLine {
public:
    virtual ~StatusLine() = default;
    // The text on the left, the right side emptied.
    virtual void ShowText(const char* text) { (void)text; }
    // "Reading: name" on the left, and the percentage shown from 0.
    virtual void ShowReading(const char* name) { (void)name; }
    // The percentage (0..100) while it is shown.
    virtual void ShowProgress(int percent) { (void)percent; }
    // The percentage hidden and the left text emptied.
    virtual void ClearProgress() {}
};
extern Installed<StatusLine> theStatusLine;
