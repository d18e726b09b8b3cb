// The inspection drawing of a 2D triangulation, shown while the debug menu's
// "Show Tessellation" switch is on: the triangles, the half-edges and the
// points of the pool, in the plane of the outline.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class Draw3D;
struct TriangulationPool;

// Colours of the drawing (0x00BBGGRR).
constexpr uint32_t kTessellationBackground = 0x00000000;
constexpr uint32_t kTessellationOutside = 0x00604040;
constexpr uint32_t kTessellationInside = 0x0030A030;
constexpr uint32_t kTessellationConstraint = 0x000000FF;
constexpr uint32_t kTessellationCrossed = 0x0000FFFF;
constexpr uint32_t kTessellationEdge = 0x00FFFFFF;
constexpr uint32_t kTessellationConstrainedPoint = 0x000080FF;
constexpr uint32_t kTessellationPoint = 0x00FF8000;

// Draws the pool at z = 1 of its (u, v) plane, placed by the orientation and
// then the position (the outline's own placement): the visited triangles
// filled (outside and inside apart), every half-edge as a line over them
// (constraint, crossed, other) and every point as a marker (constrained or
// not). Lighting is off meanwhile; depth testing is on afterwards.
void DrawTessellation(Draw3D* drawer, const TriangulationPool& pool, const Quaternion& orientation,
                      const Point3& position);

// The drawing as a frame of its own on the screen drawer, over the view that
// drawer showed last: begun, cleared, drawn, ended and swapped, so that it
// stays up while the caller waits. Nothing without a screen drawer that has
// shown a view.
void ShowTessellationOnScreen(const TriangulationPool& pool, const Quaternion& orientation, const Point3& position);

// Makes ShowTessellationOnScreen the triangulation's viewer (theTessellationViewer).
void InstallTessellationViewer();
