// The two dialogs a double click on a path opens: "EditKnot" ("Knot Editor")
// edits one knot's position and kind or deletes it; "EditKnotSegment"
// ("Spline Segment Editor") fixes the number of steps of the segment that
// starts at a knot, or splits it. Nothing changes before OK, "Delete" or
// "Split"; after a result of 1 the caller recomputes the spline.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Math3D.h"

class Bezier;
class PKnot;

class KnotDialog : public BaseDialog {
public:
    KnotDialog(PKnot* knot, Bezier* spline);
    int32_t HandleEvent(WinEvent* event) override;

    PKnot* knot;    // not owned
    Bezier* spline; // not owned; holds the knot
    Point3 value;   // the position as last shown in the fields
};

class KnotSegmentDialog : public BaseDialog {
public:
    KnotSegmentDialog(PKnot* knot, Bezier* spline);
    int32_t HandleEvent(WinEvent* event) override;

    PKnot* knot;    // the segment runs from it to the next knot; not owned
    Bezier* spline; // not owned
};

// 1 after OK or "Delete" ("Split"), 2 after Cancel, 0 refused, -1 when the
// template cannot be shown.
int RunKnotDialog(PKnot* knot, Bezier* spline);
int RunKnotSegmentDialog(PKnot* knot, Bezier* spline);
