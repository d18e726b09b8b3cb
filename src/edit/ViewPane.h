// ViewPane: one view of the graphics window as drawing and picking see it:
// its matrices and projection. The view layout, presets and user viewpoints
// that set these belong to the editor framework.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class Draw3D;

class ViewPane {
public:
    Float4x4 modelView;    // world to view coordinates
    Float4x4 projection;
    float viewportScale = 1.0f;
    Point2 viewportOffset;
    // View coordinates to pixels and depth, as row vectors (y counts upwards).
    Float4x4 screenMatrix;
    // d: points with z > -d are behind the viewer.
    float nearDistance = 10.0f;
    // k: a perspective pane multiplies x and y by -0.5·k / z.
    float projectionScale = 1.0f;
    bool perspective = false;
    int32_t heightPixels = 0;

    // ---- Rubber-band selection ----
    // Press x, press y, current x, current y in window pixels, and whether the
    // band is drawn. The components' rectangle selections read the band.
    int32_t rubberBand[4] = {0, 0, 0, 0};
    bool rubberBandVisible = false;
    // The band as x0, y0, x1, y1 with x0 <= x1 and y0 <= y1 (half-open).
    void GetRubberBandRect(int32_t out[4]) const;

    // Prepares a drawer for the pane: its view and screen matrices and, in
    // perspective, the limits and scale of the divide.
    static void SetupDrawer(ViewPane* pane, Draw3D* drawer, int32_t viewOptions);
    // A world point as pixels x, y and depth; false for a point behind the
    // viewer in a perspective pane.
    bool WorldToScreen(const Point3& p, float out[3]) const;

    // ---- Mapping back and the pane's shading ----
    // 0 lines, 1 flat, 2 smooth: the shading the pane draws, and picks, with.
    int32_t shading = 0;
    // The point becomes the world point that appears at pixel (sx, sy) at the
    // point's own eye-space depth (at least 0.001 in front of the eye in a
    // perspective pane); the origin when the matrices cannot be inverted.
    void ScreenToWorld(Point3& point, float sx, float sy) const;
};
