// The box drawn around a selected item's bounds.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class Draw3D;

// The twelve edges of the box from min to max, enlarged by 2 % of its extent
// at both ends of each axis, in the packed colour and the program-wide line
// width. Lighting is restored afterwards and the line width set back to 1.
void DrawSelectionBox(Draw3D* drawer, const Point3& min, const Point3& max, uint32_t colour);
