// ViewPane: one view of the graphics window as drawing and picking see it:
// its matrices and projection. The view layout, presets and user viewpoints
// that set these belong to the editor framework.
#pragma once

#include "app/BaseWindow.h"
#include "foundation/Math3D.h"
#include "model/UserViewpoint.h"

#include <cstdint>
#include <memory>
#include <string>

class Draw3D;
class EditKx;
class Project;

// The window object of a pane: it carries the pane's rectangle and title on
// the graphics window's handle.
class ViewWindowObject : public WindowObject {
public:
    using WindowObject::WindowObject;
    const char* GetClassName() const override { return "ViewWindowObject"; }

    std::string title;
};

// Owns a pane's window object. A copy of a pane (its view, taken for a
// computation) gets no window object.
class OwnedViewWindow : public std::unique_ptr<ViewWindowObject> {
public:
    using std::unique_ptr<ViewWindowObject>::unique_ptr;
    OwnedViewWindow(const OwnedViewWindow&) : std::unique_ptr<ViewWindowObject>() {}
    OwnedViewWindow(OwnedViewWindow&&) = default;
    OwnedViewWindow& operator=(const OwnedViewWindow& other)
    {
        if (this != &other) reset();
        return *this;
    }
    OwnedViewWindow& operator=(OwnedViewWindow&&) = default;
};

class ViewPane {
public:
    ViewPane() = default;
    // The pane owns its window object.
    explicit ViewPane(ViewWindowObject* window);

    // ---- Place in the graphics window ----
    Project* project = nullptr;  // the project whose stored views the pane follows
    EditKx* editor = nullptr;    // the editor that draws it
    std::string name;            // its own name (a bound user view); empty: the type's name
    OwnedViewWindow window;
    // Pixel rectangle in graphics-window coordinates, y up.
    int32_t left = 0, bottom = 0, right = 400, top = 300;
    bool clay = false;           // drawn in the modelling-clay material
    ViewParams view;

    // right = left + width, top = bottom + height; the window object follows.
    // A size below 1 counts as 1, so a pane never has an empty aspect.
    void SetPaneSize(int width, int height);
    // Stores the type, sets the perspective and camera flags, titles the
    // window object and rebuilds the matrices.
    void SetViewType(int32_t type);
    int32_t GetViewType() const { return view.viewType; }
    // The pane's own name when set, else its view type's name.
    const char* GetName() const;
    // The matrices from the project's stored view of the pane's type (or the
    // type's preset) and the pane's size.
    void UpdateMatrices();
    // Brings the pane's track ball up to date with the pane.
    void UpdateTrackBall() {}
    // Has the editor draw the pane through the current drawer.
    void Draw(EditKx* editor);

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
