// The triangles a polygon face is drawn and rendered with.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

// Writes the n - 2 triangles of a face of n >= 3 corners at the positions
// given in corner order, as triples of corner numbers 0 .. n - 1 that keep
// the corners' winding. A convex face gives the fan from its first corner,
// (0, 1, 2), (0, 2, 3), ...; a concave one is cut into ears in its plane, so
// that no triangle covers the notches its corners leave open. A face with no
// area (or one the cutting cannot finish) keeps the fan.
void FaceTriangleCorners(const Point3* corners, int n, int32_t* out);
