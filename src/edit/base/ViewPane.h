// ViewPane: one 3D pane of the graphics window: a projected view (its pixel
// rectangle, its view record and the matrices derived from them) bound to the
// project's stored views and to a window object, with the helpers of the
// drags that move things under the pointer, zooming and framing, and the aids
// drawn over the scene (frame, name label, axis cross, rotate guide, overlay
// track ball). Code below the editors takes the ViewProjection it derives from.
//
// Spaces are those of ViewProjection: row vectors, `modelView` world to eye,
// `projection` eye to clip, `pixelMatrix` eye to graphics-window pixels.
//
// A pane follows its project's stored view of its type for the current
// editing mode: UpdateMatrices copies it in, and every setter writes through.
#pragma once

#include "app/BaseWindow.h"
#include "draw/Draw3D.h"
#include "model/ProjectedView.h"
#include "model/ViewParams.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <string>

class EditKx;
class EditableScreen;
class Project;
class Widget;
struct OverlayPane;

// The window object of a pane; it keeps its own copy of the pane's title.
class ViewWindowObject : public WindowObject {
public:
    explicit ViewWindowObject(plat::Window* window = nullptr, TopLevelWindow* owner = nullptr)
        : WindowObject(window, owner)
    {
        name = "ViewWindowObject";
    }
    const char* GetClassName() const override { return "ViewWindowObject"; }

    std::string title;
};

// What the panes share with the graphics window: its current editing mode (0
// title, 1 object, 2 2D, 3 browser, 4 figure, 5 sequence, 6 scene, 7 preview),
// which chooses the project's stored view set, and the colour of the view
// labels' shadow (entry 17 of the interface colour scheme). The thick-lines
// setting the views follow is theGuiOptions.thickLines.
struct ViewPaneGlobals {
    int32_t editingMode = 1;
    uint32_t labelShadowColour = 0x000000;
};
extern ViewPaneGlobals theViewPanes;

// The output image's width / height that camera panes fit: the project's
// film size, 400 x 300 when it has none.
double FilmAspect(const Project* project);

// The rotation of a rotate drag: half-angles of 0.3 degrees per pixel about
// each axis (axes used as given), q2 ⊗ q1.
void DragRotationQuaternion(Quaternion& out, const Point3& axis1, const Point3& axis2, float count1, float count2);

class ViewPane : public ProjectedView {
public:
    // The defaults; the view is the Front preset of the object editor. The
    // pane owns the window object (none for a pane drawn off-screen).
    explicit ViewPane(std::unique_ptr<ViewWindowObject> window = nullptr);
    // A copy has the same view, rectangle and matrices but no window object
    // and no overlay of its own yet (the next UpdateMatrices makes one).
    ViewPane(const ViewPane& other);
    ViewPane& operator=(const ViewPane& other);
    ~ViewPane() override;

    // ---- Layout, type and name ----
    // The projection's rectangle; the window object follows.
    void SetPaneSize(int32_t width, int32_t height);
    // Stores the type, sets the perspective and camera flags and the window
    // title ("Front View", "User1", ...), then UpdateMatrices.
    void SetViewType(int32_t type);
    // The pane's own name when it has one, else the view type's name.
    const char* GetName() const;
    int32_t GetViewType() const { return view.viewType; }

    // ---- Setters that write through to the project's stored view ----
    // None updates the matrices: call UpdateMatrices after the changes.
    void SetFOV(float degrees);
    // A non-finite or non-positive size becomes 200.
    void SetViewSize(float size);
    void SetEye(const Point3& point);
    void SetCenter(const Point3& point);
    void SetUp(const Point3& vector);
    ViewParams SetView(const ViewParams& record);
    // The project's stored view of the pane's type in the current editing
    // mode, or null.
    ViewParams* StoredView() const;

    // ---- Matrices and mappings ----
    // Follows the project's stored view (or the preset of the type without
    // one), computes the matrices for the project's output aspect and places
    // the overlay track ball.
    void UpdateMatrices();
    // GetInverseRotation as a quaternion.
    void GetOrientation(Quaternion& out) const;
    // Moves the point by a pixel delta so that it follows the pointer exactly
    // (dz along the view axis at the same scale). False, point unchanged, when
    // the mapping has no inverse.
    bool MovePointByScreenDelta(Point3& point, float dx, float dy, float dz) const;
    // The world length one pixel of screen x covers at the point.
    float PixelWorldLength(const Point3& point) const;
    // Moves a point by a pointer delta as the editing settings say (the
    // coordinate system and the three axis toggles); always true.
    bool DragPoint(Point3& point, float dx, float dy, int button) const;
    // modelView · diag(sx, sy, sz, 1) · modelView⁻¹: a world matrix scaling
    // along screen right, screen up and depth; the identity without inverse.
    void GetScreenScaleMatrix(Float4x4& out, float sx, float sy, float sz) const;
    // The axes of a rotate drag by the coordinate system (button 1: first and
    // second, other buttons: third and zero).
    void GetRotateAxes(Point3& axis1, Point3& axis2, int button, bool applyAxisToggles,
                       const Quaternion& orientation) const;
    // The axes of a move drag, each one pixel of screen x long at the point (a
    // quarter when fine); button 3 gives the third axis alone.
    void GetMoveAxes(Point3& axis1, Point3& axis2, const Point3& point, int button, int coordinateSystem, bool fine,
                     bool applyAxisToggles, const Quaternion& orientation) const;

    // ---- Zoom and framing ----
    // Orthographic: size × factor. Perspective: fov × factor (a result within
    // 0.01 of a whole number is rounded to it), clamped. Then UpdateMatrices.
    void Zoom(float factor);
    // The eye moves toward the centre: eye = centre + (eye - centre) × factor.
    void Dolly(float factor);
    // Zooms about the point under the pointer (graphics-window pixels).
    void ZoomAt(int x, int y, bool dolly, float factor);
    // Frames the document's contents as the pane sees them.
    void FrameBox(EditableScreen* document, int flag1, int flag2);

    // ---- Drawing ----
    // SetupDrawer's viewport: the window object's rectangle, or the pane's
    // without one. The window binding is the graphics window's (BeginDrawing).
    DrawRect DrawerViewport() const override;
    // The pane as the grid and the dimension overlays want it.
    void GetOverlayPane(OverlayPane& out) const;

    // ---- Aids over the scene ----
    void LayOutArcRotateGuide();
    void DrawArcRotateCircle(Draw3D* drawer, uint32_t colour);
    // 0 inside the circle, 1 on a side handle, 2 on a top or bottom handle,
    // 3 outside.
    int HitArcRotateGuide(int x, int y) const;
    bool HitViewLabel(int x, int y) const;
    void DrawPaneFrame(Draw3D* drawer) const;
    void DrawPOIMarker(Draw3D* drawer) const;
    void DrawOverlayObject(Draw3D* drawer);
    void DrawViewNameLabel(Draw3D* drawer, const char* text, uint32_t colour);
    void DrawRightLabel(Draw3D* drawer, const char* text, uint32_t colour) const;
    void DrawAxisIndicator(Draw3D* drawer, const char* horizontalName, const char* verticalName,
                           uint32_t horizontalColour, uint32_t verticalColour, bool flipHorizontal,
                           bool flipVertical) const;
    // The boxes (pane pixels, edges inclusive) that the name label and the
    // axis cross above take, so the grid labels can keep off them.
    DrawRect ViewNameLabelBox(Draw3D* drawer, const char* text) const;
    DrawRect AxisIndicatorBox(Draw3D* drawer, const char* horizontalName, const char* verticalName,
                              bool flipHorizontal, bool flipVertical) const;
    // The outline of an output image of that size as a camera pane frames it.
    void DrawCameraFrame(Draw3D* drawer, int outputWidth, int outputHeight, uint32_t colour = 0x00C000) const;
    void UpdateOverlayTrackBall();
    // Everything a view shows besides its scene, in one call after the scene
    // is drawn inside the pane's frame: the grid (when `grid` is set) and the
    // world axes in 3D, then between Begin2D and End2D on the pane's rectangle
    // the grid labels, the pane's frame, its name label and, in the six axis
    // views, the axis cross.
    void DrawAnnotations(Draw3D* drawer, bool grid);
    // The whole pane in one call: matrices updated, the drawer set up with
    // the workspace options, a frame begun on the pane's rectangle, the
    // document drawn through its passes with the pane's shading, the
    // annotations, and the frame ended. The caller clears the window first.
    void DrawDocument(Draw3D* drawer, EditableScreen* document, bool grid);
    // Has the editor draw the pane through the drawer of the graphics window's
    // drawing bracket (its wire or shaded view by the pane's shading).
    void Draw(EditKx* editor);

    // ---- Rubber-band selection ----
    // Runs one rubber-band drag from the press at (x, y): true and the
    // ordered rectangle (x0, y0, x1, y1) when the button was released inside
    // the pane; false, out untouched, otherwise. The band is hidden after.
    bool TrackSelectRectangle(int x, int y, int button, int32_t out[4]);
    // The band's end: its steps' overlays stop, and the band is hidden.
    void EndSelectRectangle();

    // ---- View drags (graphics-window pixels) ----
    // Each runs the drag loop over the pane's rectangle and leaves the pane as
    // it was before the press: the caller applies the result. An outer hook
    // (code 0 start, 1 step, 2 end) may take the change over, for example to
    // move a camera; a 0 answer at codes 1 and 2 leaves the pane alone.
    using ViewDragOuterHook = int (*)(int code, const Point3& eye, const Point3& center, void* data);
    using ZoomDragOuterHook = int (*)(int code, float value, void* data);
    // Buttons 1 and 3 only. True when released inside; *move is then how far
    // the point of interest moved (the scene follows the pointer).
    bool TrackPanView(int x, int y, int button, ViewDragOuterHook hook, void* data, Point3* move);
    // 300 pixels to the right double a perspective pane's fov (10..170) and
    // halve an orthographic pane's size. True when released inside, with the
    // final fov or size.
    bool TrackZoomView(int x, int y, ZoomDragOuterHook hook, void* data, float* value);
    // One degree a pixel: x about the world Y axis, y about the world X axis.
    // True only when released inside after the pointer's x changed.
    bool TrackRotateView(int x, int y, ViewDragOuterHook hook, void* data, Point3* eye, Point3* center);
    // The press of the view tools while the editor navigates (Arc Rotate):
    // button 1 turns, 2 zooms, 3 pans, by where the press lies against the
    // rotate guide; or, with UseOriginalArcRotate, a drag on a part of the
    // overlay track ball. Sends 671 after a release inside the pane.
    void TrackViewDrag(int x, int y, int button, bool press);

    Project* project = nullptr;
    EditKx* editor = nullptr;
    std::string name;  // a bound user view's name, shown instead of the type's
    // The element a user view binds the pane to (a scene camera); the base
    // editor binds none.
    void* boundElement = nullptr;
    std::unique_ptr<ViewWindowObject> window;
    bool clay = false;
    int32_t labelWidth = 0;
    std::unique_ptr<Widget> overlay;
    // The rotate guide's layout; the -1 lays it out on the first drawing.
    int32_t guideWidth = -1, guideHeight = -1;
    int32_t guideCenterX = 0, guideCenterY = 0;
    int32_t guideLeftX = 0, guideBottomY = 0, guideRightX = 0, guideTopY = 0;
    int32_t guideRadius = 0;
    int32_t guideQuarter[17][2] = {};

private:
    void CopyFrom(const ViewPane& other);
    // The depth factor of a pixel move at a point: 1 in orthographic panes,
    // 2·depth/fovCot in perspective ones.
    float DepthScale(const Point3& point) const;
};
