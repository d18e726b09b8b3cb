// Read-out labels drawn in the views next to projected points: a point's
// coordinates, a span's length and a corner's angle. Points are in world
// coordinates; the pane projects them (the drawer's own projection when there
// is no pane). The label's colour is the drawer's colour for its text.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <string>

class Draw3D;
class TextLabel;
class ViewProjection;

void DrawPointLabel(ViewProjection* view, Draw3D* drawer, const Point3& point, const TextLabel& label);
// At the middle of the span from first to second.
void DrawLengthLabel(ViewProjection* view, Draw3D* drawer, const Point3& first, const Point3& second,
                     const TextLabel& label);
// Inside the corner at corner, between the directions to its two neighbours.
void DrawAngleLabel(ViewProjection* view, Draw3D* drawer, const Point3& corner, const Point3& previous,
                    const Point3& next, const TextLabel& label);

// ---- Dimension lines and attached labels --------------------------------------
//
// Positions are pixels of the pane (y from the bottom); the pane projects
// world points through its model-view and projection, the perspective divide,
// its viewport scale and offset and its left and bottom edges.

struct OverlayPane;

// A value as the dimension display shows it: "0.0" at a magnitude of 0.00005
// or less, "%6.4f" below 1, "%10.0f" above 1000, else "%6.4g"; leading blanks
// removed, at most 63 characters.
std::string FormatDimensionValue(double value);

// Where the text (w pixels wide) of a dimension from a to b (a <= b) goes
// inside the pane edges L..R; answers the side: 0 left outside, 1 inside
// against the far edge, 2 centred, 3 inside against the near edge, 4 right
// outside.
int PlaceDimensionLabel(int left, int right, int a, int b, int width, int* position);
// A filled arrowhead at the tip pointing away from the tail, and the line
// from the tip to the tail (horizontal or vertical lines).
void DrawDimensionArrow(Draw3D* drawer, int tailX, int tailY, int tipX, int tipY);
// The text in the shadow colour one pixel down-left, then in its colour.
void DrawShadowedText(Draw3D* drawer, const char* text, uint32_t colour, uint32_t shadow, int x, int y,
                      bool vertical);
void DrawSegmentLabel(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const Point3& q,
                      const TextLabel& label);
void DrawPointLabel(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const TextLabel& label);
void DrawPointLabelLeft(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const TextLabel& label);

// The size of a box, with its edges' coordinates by the view type, in an
// orthographic pane (nothing in a perspective one). The box is x0, y0, z0,
// x1, y1, z1 in the pane's eye space; colourCounter modulo 5 picks the colour.
void DrawBoxDimensions(Draw3D* drawer, const OverlayPane& pane, const float box[6], int32_t colourCounter);
