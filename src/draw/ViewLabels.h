// Read-out labels drawn in the views next to projected points: a point's
// coordinates, a span's length and a corner's angle. Points are in world
// coordinates; the pane projects them (the drawer's own projection when there
// is no pane). The label's colour is the drawer's colour for its text.
#pragma once

#include "foundation/Math3D.h"

class Draw3D;
class TextLabel;
class ViewPane;

void DrawPointLabel(ViewPane* view, Draw3D* drawer, const Point3& point, const TextLabel& label);
// At the middle of the span from first to second.
void DrawLengthLabel(ViewPane* view, Draw3D* drawer, const Point3& first, const Point3& second,
                     const TextLabel& label);
// Inside the corner at corner, between the directions to its two neighbours.
void DrawAngleLabel(ViewPane* view, Draw3D* drawer, const Point3& corner, const Point3& previous,
                    const Point3& next, const TextLabel& label);
