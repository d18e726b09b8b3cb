// The editors' display options that drawing reads: program-wide, set by the
// editors' commands and toolbar toggles. The editors own their meaning; this
// record is only where the current values live.
#pragma once

#include <cstdint>

struct EditKxDisplayState {
    // The editors' draw style (0, 1 or 2). A picking pass sets it to 0 for the
    // pass and puts it back afterwards.
    int32_t drawStyle = 0;
    // Option 720: selected segments of unselected paths are drawn green.
    bool showSelectedSegments = false;
    // "Show &Frames" (command 2006): frame ticks on selected segments.
    bool showFrames = false;
    // Command 11037: coordinate labels of selected path knots.
    bool showCoordinateLabels = false;
    // Command 11038: length labels of selected segments and angle labels of corners.
    bool showLengthLabels = false;
    // Command 2063: rotation curves drawn as axis traces; off at start.
    bool showRotationTrace = false;
    // "Show Path  <P>" (command 11014): motion paths of selected scene elements.
    bool showPath = true;
    // The editors' orientation-curve toggle: selected elements draw the axis
    // traces of their "orientation" curve.
    bool showOrientationCurves = false;
    // Set while a selected group, object instance or object element draws its
    // members: they draw as selected.
    bool inheritedSelection = false;

    // ---- Mesh editing: the object editor's point and edge selection
    // switches; they also decide which read-outs a mesh labels.
    bool pointSelection = false;
    bool edgeSelection = false;
};
extern EditKxDisplayState EditKxDisplay;

