// Flags the component drawing code sets around each component it draws, and
// that knot drawing reads.
#pragma once

struct ComponentDrawContext {
    // Set while the component whose points are being edited is drawn.
    bool pointEdit = false;
    // Set by subdivision and text drawing to hide knot symbols.
    bool suppressKnots = false;
};
extern ComponentDrawContext theComponentDrawContext;
