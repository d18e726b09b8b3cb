// Flags the component drawing code sets around each component it draws, and
// that knot drawing reads.
#pragma once

class ComRec;

struct ComponentDrawContext {
    // Set while the component whose points are being edited is drawn.
    bool pointEdit = false;
    // Set by subdivision and text drawing to hide knot symbols.
    bool suppressKnots = false;

    // ---- Paths ----
    // The views' knot display: knots of the edited path drawn as points
    // (white when selected, black otherwise).
    bool knotPointStyle = false;
    // While a knot, segment or handle picking pass draws a path's knots: that
    // path, whose splines the hits name.
    ComRec* pickComponent = nullptr;
};
extern ComponentDrawContext theComponentDrawContext;
