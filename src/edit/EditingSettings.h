// Program-wide editing settings shared by the editors and read by the drag
// tools and the components' scale operations. The grid settings dialog and
// the grid-snap command set them.
#pragma once

extern bool GridSnap;     // grid snapping on or off; off at start
extern float GridSpacing; // the grid step in world units; 1.0 at start

// A size or diameter just scaled, put on the grid while snapping is on and the
// step is at least 1e-6: the nearest multiple of the step (halves up) above
// one step, else the step itself, so a snapped size never collapses to 0.
float SnapScaledValue(float value);
