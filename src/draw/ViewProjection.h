// ViewProjection: where a view puts the world on its pixels, as the drawing,
// picking and selecting code read it: the pane's pixel rectangle, the matrices
// and perspective data that set up a drawer, the mappings between world and
// pixels, the rubber band of a rectangle selection and the shading the view
// draws with. The editors' panes and the renderer's off-screen views build
// it; code below the editors takes this record, never the pane.
//
// Spaces: points are row vectors (p' = p · M, translation in the last row).
// `modelView` maps world to eye space (the eye looks down -z), `projection`
// eye to clip space, `pixelMatrix` eye space to graphics-window pixels at the
// pane's scale (y counts up from the bottom). In perspective views eye x and y
// are first multiplied by -(projectionScale / 2) / z, as the drawers do.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class Draw3D;

class ViewProjection {
public:
    // Written out: the matrix union keeps the compiler from making one.
    ViewProjection() {}

    int32_t Width() const { return right - left; }
    int32_t Height() const { return top - bottom; }
    // right = left + width, top = bottom + height; a negative size gives an
    // empty rectangle.
    void SetPaneSize(int32_t width, int32_t height);

    // The eye's orientation in the world: modelView's rotation inverted, each
    // axis normalised (the identity when an axis has length 0).
    void GetInverseRotation(Float4x4& out) const;
    // World unit vectors into the screen and screen up, and the eye's distance
    // along the view direction; nothing written without an inverse.
    void GetScreenAxes(float& distance, Point3& viewDirection, Point3& screenUp) const;
    // Pixels relative to the pane's own lower-left corner and the clip depth,
    // through modelView and projection; answers the clip outcode (0 inside).
    int WorldToScreen(const Point3& point, float& x, float& y, float& depth) const;
    // Graphics-window pixels x, y and the depth through the pixel matrix, as
    // the drawers project; false for a point behind the viewer in a
    // perspective view. ScreenToWorld is its inverse.
    bool WorldToScreen(const Point3& p, float out[3]) const;
    // The point becomes the world point that appears at the graphics-window
    // pixel (sx, sy) at the point's own eye-space depth (at least 0.001 in
    // front of the eye in a perspective view); the origin when the matrices
    // cannot be inverted.
    void ScreenToWorld(Point3& point, float sx, float sy) const;
    // The band as x0, y0, x1, y1 with x0 <= x1 and y0 <= y1 (half-open).
    void GetRubberBandRect(int32_t out[4]) const;

    // Only the matrices and the perspective data, as the picking passes want
    // them; the options word is not read. Nothing happens without a view or
    // a drawer.
    static void SetupDrawer(const ViewProjection* view, Draw3D* drawer, int32_t viewOptions);

    int32_t left = 0, bottom = 0, right = 400, top = 300;
    Float4x4 modelView;   // world to eye
    Float4x4 projection;  // eye to clip
    // Eye space to graphics-window pixels (and depth) at the pane's scale; the
    // drawing and picking code call it the screen matrix.
    union {
        Float4x4 pixelMatrix{};
        Float4x4 screenMatrix;
    };
    float halfWidth = 1.0f, halfHeight = 1.0f;
    float centerX = 1.0f, centerY = 1.0f;
    int32_t shading = 0;  // 0 lines, 1 flat, 2 smooth

    // ---- What the drawers and pickers read (set with the matrices) ----
    // Normalised device coordinates to pixels, for the overlays.
    float viewportScale = 1.0f;
    Point2 viewportOffset;
    // d: points with eye z > -d are behind the viewer (-znear).
    float nearDistance = 10.0f;
    // k: a perspective view multiplies x and y by -0.5·k / z (fovCot).
    float projectionScale = 1.0f;
    bool perspective = false;
    int32_t heightPixels = 0;

    // Press x, press y, current x, current y in window pixels, and whether the
    // band is drawn. The components' rectangle selections read the band.
    int32_t rubberBand[4] = {0, 0, 0, 0};
    bool rubberBandVisible = false;
};
