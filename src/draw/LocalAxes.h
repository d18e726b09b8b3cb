// The pivot axes drawn at a selected component's or bone's frame.
#pragma once

#include <cstdint>

class Draw3D;

// Three arrows from the origin along x, y and z, length long, in the packed
// colours; shafts to the tip, heads from 0.8 of the length, 0.1 wide. Drawn
// with the program-wide line width, which is set back to 1 afterwards.
void DrawLocalAxes(Draw3D* drawer, uint32_t xColour, uint32_t yColour, uint32_t zColour, float length);
