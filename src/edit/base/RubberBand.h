// The rubber band every editor selects with: a rectangle dragged in a pane,
// shown through the pane's rubberBand while the button is held and handed
// back with its corners ordered. What lies inside is the caller's business.
#pragma once

#include "app/MouseDrag.h"

class ViewPane;

// Keeps only the current point: started stays false, so the loop's threshold
// goes on applying to every move and a click leaves the band a point.
class SelectRectangleCB : public TrackMouseDownCB {
public:
    explicit SelectRectangleCB(ViewPane* pane) : pane(pane) {}

    // Shows the band in the pane as the point (x, y, x, y).
    void Press(int x, int y) override;
    // The band follows the pointer; the views are redrawn at once.
    void Drag(int x, int y) override;
    void Release(int x, int y) override;
    // Hides the band and orders the corners: x0 <= currentX, y0 <= currentY.
    void Finish() override;

    ViewPane* pane;
};
