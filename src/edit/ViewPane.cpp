/*
 * Turns a view record, a pane rectangle and a film shape into the matrices that drawing, picking
 * and dragging share. Setters change the pane's view and the project's stored copy, and
 * UpdateMatrices then reads the stored copy back and rebuilds the matrices and the values derived
 * from them. The mapping methods carry points between world and pixels with those results, and the
 * drag helpers build on them to turn mouse counts into moves and rotations. After a change of view
 * or size the matrices are stale until UpdateMatrices runs, and Draw hands them to the drawer as
 * they stand.
 */
#include "edit/ViewPane.h"

#include "edit/GraphicsWindow.h"
#include "draw/ViewOverlays.h"
#include "edit/EditKx.h"

#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "model/EditingSettings.h"
#include "edit/Widget.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>

// StoredView and UpdateMatrices read the editing mode from here, so a pane follows a different
// stored view when the mode changes.
ViewPaneGlobals theViewPanes;

namespace {

Point3 Row(const Float4x4& m, int r)
{
    return {m.At(r, 0), m.At(r, 1), m.At(r, 2)};
}

// A vector shorter than 1e-10 stays as it is, because dividing by its length would blow up
// rounding noise or divide by zero.
void NormalizeIfLong(Point3& v)
{
    if (v.Length() >= 1e-10f) v = v * (1.0f / v.Length());
}

// The output image's aspect that camera panes fit: the project's film size,
// 400 x 300 when it has none.
double OutputAspect(const Project* project)
{
    double w = 400.0, h = 300.0;
    // Both film sizes must be positive. A half-set film size falls back to 400 x 300 as a whole,
    // so the quotient is never a division by zero.
    if (project && project->film.width > 0 && project->film.height > 0) {
        w = project->film.width;
        h = project->film.height;
    }
    return w / h;
}

}  // namespace

// --- Construction --------------------------------------------------------------------

ViewPane::ViewPane(std::unique_ptr<ViewWindowObject> windowObject) : window(std::move(windowObject))
{
    // The pane starts as a front view with the workspace's shading. The matrices are not built
    // here; SetViewType or UpdateMatrices has to run before the pane maps points.
    shading = theViewOptions.workspace.shading;
    view.Reset(1, VIEW_FRONT);
}

// A copy serves for computing with the same view. It takes the matrices as they are and gets
// neither the window object nor the overlay.
ViewPane::ViewPane(const ViewPane& other)
{
    CopyFrom(other);
}

ViewPane& ViewPane::operator=(const ViewPane& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

ViewPane::~ViewPane() = default;

// The field list is written out by hand, so a new field must be added here or copies will miss it.
// Project and editor are copied as plain pointers and shared with the source.
void ViewPane::CopyFrom(const ViewPane& o)
{
    project = o.project;
    editor = o.editor;
    name = o.name;
    // The window object belongs to one pane. Assigning to a pane that has one therefore releases
    // it, and the target ends up without a window.
    window.reset();
    left = o.left, bottom = o.bottom, right = o.right, top = o.top;
    modelView = o.modelView;
    projection = o.projection;
    pixelMatrix = o.pixelMatrix;
    halfWidth = o.halfWidth, halfHeight = o.halfHeight;
    centerX = o.centerX, centerY = o.centerY;
    viewDistance = o.viewDistance;
    shading = o.shading;
    clay = o.clay;
    view = o.view;
    labelWidth = o.labelWidth;
    overlay.reset();
    guideWidth = o.guideWidth, guideHeight = o.guideHeight;
    guideCenterX = o.guideCenterX, guideCenterY = o.guideCenterY;
    guideLeftX = o.guideLeftX, guideBottomY = o.guideBottomY;
    guideRightX = o.guideRightX, guideTopY = o.guideTopY;
    guideRadius = o.guideRadius;
    // Copies 34 consecutive values starting at the first element, running across the rows of the
    // array. The count must follow the array's declared size.
    std::copy(&o.guideQuarter[0][0], &o.guideQuarter[0][0] + 34, &guideQuarter[0][0]);
    viewportScale = o.viewportScale;
    viewportOffset = o.viewportOffset;
    nearDistance = o.nearDistance;
    projectionScale = o.projectionScale;
    perspective = o.perspective;
    heightPixels = o.heightPixels;
    std::copy(o.rubberBand, o.rubberBand + 4, rubberBand);
    rubberBandVisible = o.rubberBandVisible;
}

// --- Layout, type and name -----------------------------------------------------------

void ViewPane::SetPaneSize(int32_t width, int32_t height)
{
    // A layout squeezed below nothing gives an empty pane, never a negative one.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The left and bottom edges stay put and the other two follow. With left 100 and width 400,
    // right becomes 500. The matrices are not rebuilt here, so UpdateMatrices has to follow.
    right = left + width;
    top = bottom + height;
    heightPixels = height;
    if (window) window->SetSize(width, height);
}

// Type ranges decide the flags: 0 to 11 are parallel views, 12 to 15 perspective ones, and among
// those VIEW_CAMERA alone also sets the camera flag. The type is stored first because both GetName
// and the stored-view lookup in UpdateMatrices depend on it.
void ViewPane::SetViewType(int32_t type)
{
    view.viewType = type;
    bool withView = true;
    if (type >= 0 && type <= 6) {
        view.perspective = view.camera = false;
    } else if (type >= 7 && type <= 11) {
        view.perspective = view.camera = false;
        withView = false;
    } else if (type >= 12 && type <= 15) {
        view.perspective = true;
        view.camera = type == VIEW_CAMERA;
    } else {
        // 16 and above name no standard view: the flags stay, the name alone.
        withView = false;
    }
    std::string title = GetName();
    if (withView) title += " View";
    if (window) window->title = title;
    UpdateMatrices();
}

// The pointer may refer to the pane's own string, so it must not be kept past a change of name or
// the pane's end.
const char* ViewPane::GetName() const
{
    return name.empty() ? ViewTypeName(view.viewType) : name.c_str();
}

// --- Setters ---------------------------------------------------------------------------

ViewParams* ViewPane::StoredView() const
{
    // Gives null without a project or when the project has no view for this mode and type. The
    // setters then change the pane's view alone.
    if (!project) return nullptr;
    ViewParams* stored = nullptr;
    return project->GetViewpoint(&stored, theViewPanes.editingMode, view.viewType) ? stored : nullptr;
}

// Like the setters below, writes the pane's view and the stored one. UpdateMatrices assigns the
// stored view over the pane's, so a change made to the pane alone would be lost at the next
// rebuild. None of the setters rebuilds the matrices.
void ViewPane::SetFOV(float degrees)
{
    view.SetFOV(degrees);
    if (ViewParams* s = StoredView()) s->SetFOV(degrees);
}

void ViewPane::SetViewSize(float size)
{
    view.SetSize(size);
    if (ViewParams* s = StoredView()) s->SetSize(size);
}

void ViewPane::SetEye(const Point3& point)
{
    view.eyepoint = point;
    if (ViewParams* s = StoredView()) s->eyepoint = point;
}

void ViewPane::SetCenter(const Point3& point)
{
    view.center = point;
    if (ViewParams* s = StoredView()) s->center = point;
}

void ViewPane::SetUp(const Point3& vector)
{
    view.up = vector;
    if (ViewParams* s = StoredView()) s->up = vector;
}

// Returns a copy of the pane's view as it stands after the assignment, not a reference into the
// pane.
ViewParams ViewPane::SetView(const ViewParams& record)
{
    view.Assign(record);
    if (ViewParams* s = StoredView()) s->Assign(record);
    return view;
}

// --- Matrices --------------------------------------------------------------------------

void ViewPane::UpdateMatrices()
{
    // 1. Follow the project's stored view of this type.
    if (project) {
        // With a project but no stored view, the view goes back to the preset of its type,
        // discarding changes held by the pane alone. Without a project the pane's view is kept.
        if (ViewParams* stored = StoredView()) view.Assign(*stored);
        else view.Reset(theViewPanes.editingMode, view.viewType);
    }
    // Whatever put it there, a size the mappings would divide by is replaced.
    view.SetSize(view.size);

    // 2. The look-at: s, v and d are the eye's x, y and z axes in the world.
    Point3 d = view.eyepoint - view.center;
    // d points from the centre back to the eye, so the viewer looks along negative z. With the eye
    // at (0, 0, 100) and the centre at the origin, the origin lands at eye z = -100.
    d.Normalize();
    Point3 u = view.up;
    u.Normalize();
    Point3 s = Cross(u, d);
    s.Normalize();
    // Rebuilt from d and s instead of taken from the up vector, which need not be perpendicular to
    // the view direction. An up vector parallel to d makes the cross product above vanish and
    // leaves no usable axes.
    const Point3 v = Cross(d, s);
    const Point3& e = view.eyepoint;
    modelView.SetIdentity();
    const Point3 axes[3] = {s, v, d};
    // Points are row vectors, so the axes fill the columns and the translation goes in row 3. The
    // negative dot products bring the eyepoint to the origin.
    for (int c = 0; c < 3; c++) {
        modelView.At(0, c) = axes[c].x;
        modelView.At(1, c) = axes[c].y;
        modelView.At(2, c) = axes[c].z;
        modelView.At(3, c) = -Dot(axes[c], e);
    }

    // 3. The scale k.
    const int32_t width = right - left, height = top - bottom;
    // In a parallel view k is the width in world units that the pane spans. In perspective it
    // widens the image, with 1 as the plain case.
    double k;
    if (view.camera) {
        k = 1.0;
        if (height > 0) {
            const double paneAspect = double(width) / double(height);
            const double outputAspect = OutputAspect(project);
            // A pane wider than the output image shows more at the sides instead of cropping top
            // and bottom. An 800 x 300 pane with a 400 x 300 film gives k = 2, so the film fills
            // the middle half of the width.
            if (paneAspect > outputAspect) k = paneAspect / outputAspect;
        }
        // The factor is kept in the view's size, from which GetFrameView reads it for camera
        // panes. It replaces whatever size the stored view supplied.
        view.size = float(k);
    } else if (view.perspective) {
        view.size = 1.0f;
        k = 1.0;
    } else {
        k = view.size;
    }

    // 4. The aspect.
    double a = 0.75;
    // Height over width, the inverse of the aspects above. The added 1 matches the half sizes in
    // step 7: 399 x 299 gives 300 / 400 = 0.75. An empty pane keeps the default.
    if (width > 0 && height > 0) a = double(height + 1) / double(width + 1);

    // 5. The projection.
    projection.SetIdentity();
    if (!view.perspective) {
        // The half extents map to -1 and 1, so a size of 200 puts x = 100 on the right edge. Depth
        // is scaled so that eye z from -2500 to 2500 covers 1 to -1.
        const double w = k / 2.0, h = w * a;
        projection.At(0, 0) = float(1.0 / w);
        projection.At(1, 1) = float(1.0 / h);
        projection.At(2, 2) = -0.0004f;
    } else {
        // The near plane is at most 50 away. It cancels out of the x and y scales, which come to
        // fovCot / k and fovCot / (k * a), so it affects depth alone.
        const double n = std::min(50.0, double(viewDistance)), f = 10000.0;
        const double r = n * k / view.fovCot, t = r * a;
        projection.At(0, 0) = float(n / r);
        projection.At(1, 1) = float(n / t);
        projection.At(2, 2) = float(-(f + n) / (f - n));
        projection.At(2, 3) = -1.0f;
        projection.At(3, 2) = float(-2.0 * f * n / (f - n));
        projection.At(3, 3) = 0.0f;
    }

    // 6. The pixel matrix: w/k pixels per unit about the point of interest.
    const double w = width != 0 ? width : 1;
    // The point of interest in eye coordinates. The offsets below subtract its scaled position, so
    // it lands in the middle of the pane's rectangle in window coordinates.
    const Point3 p = modelView.TransformPoint(view.center);
    const double scale = w / k;
    pixelMatrix.SetIdentity();
    pixelMatrix.At(0, 0) = pixelMatrix.At(1, 1) = pixelMatrix.At(2, 2) = float(scale);
    pixelMatrix.At(3, 0) = float((0.5 - p.x / k) * w + left);
    pixelMatrix.At(3, 1) = float(height / 2.0 - p.y * scale + bottom);

    // 7. Half sizes and centre.
    halfWidth = centerX = (width + 1) / 2.0f;
    // These leave out left and bottom, unlike the pixel matrix, so results based on them count
    // from the pane's own corner. A width of 399 gives a half width of 200.
    halfHeight = centerY = (height + 1) / 2.0f;

    // What the drawers and pickers read.
    perspective = view.perspective;
    projectionScale = view.fovCot;
    // The sign is turned because the eye looks along negative z: the mappings use this as a
    // positive distance and compare z with its negative.
    nearDistance = -view.znear;
    viewportScale = halfWidth;
    viewportOffset = {centerX, centerY};
    heightPixels = height;

    // 8. The overlay.
    UpdateOverlayTrackBall();
}

// Gives the rotation from eye to world. With the translation removed and the columns made unit
// length, the transpose equals the inverse. The negated length test also catches NaN, and a
// collapsed axis yields the identity.
void ViewPane::GetInverseRotation(Float4x4& out) const
{
    Float4x4 r = modelView;
    r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0.0f;
    r.At(0, 3) = r.At(1, 3) = r.At(2, 3) = 0.0f;
    r.At(3, 3) = 1.0f;
    for (int c = 0; c < 3; c++) {
        Point3 axis{r.At(0, c), r.At(1, c), r.At(2, c)};
        const float length = axis.Length();
        if (!(length > 0.0f)) {
            out.SetIdentity();
            return;
        }
        for (int i = 0; i < 3; i++) r.At(i, c) /= length;
    }
    r.Transpose(out);
}

void ViewPane::GetOrientation(Quaternion& out) const
{
    Float4x4 r;
    GetInverseRotation(r);
    out.FromMatrix(r);
}

// Maps through the projection to pixels relative to the pane's corner and returns the clip
// outcode, computed before the divide. The coordinates are written even for points outside the
// view. In perspective cw is -z, so a point behind the eye comes out mirrored and one at the eye's
// depth divides by zero; check the outcode before using them.
int ViewPane::WorldToScreen(const Point3& point, float& x, float& y, float& depth) const
{
    const Float4x4 m = Float4x4::Multiply(modelView, projection);
    const float* a = m.m;
    // Row vector (point, 1) times the matrix.
    const double cx = point.x * a[0] + point.y * a[4] + point.z * a[8] + a[12];
    const double cy = point.x * a[1] + point.y * a[5] + point.z * a[9] + a[13];
    const double cz = point.x * a[2] + point.y * a[6] + point.z * a[10] + a[14];
    const double cw = point.x * a[3] + point.y * a[7] + point.z * a[11] + a[15];
    x = float(cx / cw * halfWidth + centerX);
    y = float(cy / cw * halfHeight + centerY);
    depth = float(cz / cw);
    return ComputeClipOutcode(float(cx), float(cy), float(cz), float(cw));
}

// Goes through the screen matrix instead of the projection, with the perspective divide done by
// hand. With a projection scale of 2, a point at z = -10 has x and y multiplied by 0.1. On false,
// out is left untouched.
bool ViewPane::WorldToScreen(const Point3& p, float out[3]) const
{
    Point3 v = modelView.TransformPoint(p);
    if (perspective) {
        if (v.z > -nearDistance) return false;
        if (v.z <= -nearDistance / 2.0f) {
            const float f = -0.5f * projectionScale / v.z;
            v.x *= f;
            v.y *= f;
        }
    }
    const Point3 s = screenMatrix.TransformPoint(v);
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
    return true;
}

// The point is input as well as output: its eye depth on entry picks the place along the line
// through the pixel. A matrix that cannot be inverted gives the origin.
void ViewPane::ScreenToWorld(Point3& point, float sx, float sy) const
{
    Float4x4 toWorld;
    bool invertible = false;
    modelView.Inverse(toWorld, &invertible);
    const float* s = screenMatrix.m;
    const double determinant = double(s[0]) * s[5] - double(s[4]) * s[1];
    if (!invertible || determinant == 0.0 || !std::isfinite(determinant)) {
        point = {};
        return;
    }
    float z = modelView.TransformPoint(point).z;
    // The pixel matrix gives pixel x and y from eye x, y and z: solve for eye
    // x and y at this depth.
    const double px = double(sx) - s[8] * z - s[12], py = double(sy) - s[9] * z - s[13];
    // Cramer's rule for the two equations px = x * s[0] + y * s[4] and py = x * s[1] + y * s[5],
    // with the determinant tested above.
    double x = (px * s[5] - py * s[4]) / determinant;
    double y = (py * s[0] - px * s[1]) / determinant;
    if (perspective) {
        // Undo the perspective divide.
        if (std::fabs(z) < 0.001f) z = -0.001f;
        const double f = -0.5 * projectionScale / z;
        if (f == 0.0 || !std::isfinite(f)) {
            point = {};
            return;
        }
        x /= f;
        y /= f;
    }
    point = toWorld.TransformPoint({float(x), float(y), z});
}

// The reciprocal of the perspective factor in WorldToScreen: how much larger a pixel step is at
// this point than the pixel matrix alone says. With fovCot 2 and z = -10 it is 10. A depth near
// zero counts as 0.001 in front of the eye, and a point behind the eye gives a negative scale.
float ViewPane::DepthScale(const Point3& point) const
{
    if (!view.perspective) return 1.0f;
    const float z = modelView.TransformPoint(point).z;
    const float d = std::fabs(z) < 0.001f ? 0.001f : -z;
    return d / (view.fovCot * 0.5f);
}

// Moves the point in undivided pixel space, where a step must first be multiplied by the depth
// scale to look dx pixels long. In a 400-pixel perspective pane with k = 1 and a depth scale of
// 10, one pixel is 10 / 400 = 0.025 units. The scale is taken at the starting depth. On false the
// point is unchanged.
bool ViewPane::MovePointByScreenDelta(Point3& point, float dx, float dy, float dz) const
{
    const float k = DepthScale(point);
    const Float4x4 m = Float4x4::Multiply(modelView, pixelMatrix);
    Float4x4 inverse;
    if (!inverse.Invert(m)) return false;
    const Point3 q = m.TransformPoint(point) + Point3{dx, dy, dz} * k;
    point = inverse.TransformPoint(q);
    return true;
}

// Measured by moving a copy one pixel to the right. A parallel pane 400 pixels wide with size 200
// gives 0.5, and matrices that cannot be inverted give 0.
float ViewPane::PixelWorldLength(const Point3& point) const
{
    Point3 moved = point;
    if (!MovePointByScreenDelta(moved, 1.0f, 0.0f, 0.0f)) return 0.0f;
    return (moved - point).Length();
}

// Button 1 drags across the screen and other buttons in depth, where a positive dy moves a point
// in front of the eye away from it. In world and object coordinates there is no scaling: a dx of 5
// adds 5 units at any zoom.
bool ViewPane::DragPoint(Point3& point, float dx, float dy, int button) const
{
    if (CoordinateSystem == COORDINATES_SCREEN) {
        if (button == 1)
            MovePointByScreenDelta(point, AxisEnabledX ? dx : 0.0f, AxisEnabledY ? dy : 0.0f, 0.0f);
        else
            MovePointByScreenDelta(point, 0.0f, 0.0f, AxisEnabledZ ? -dy : 0.0f);
        return true;
    }
    // World or object coordinates: the pixel counts are world units.
    if (button == 1) {
        if (AxisEnabledX) point.x += dx;
        if (AxisEnabledY) point.z -= dy;
    } else if (AxisEnabledZ) {
        point.y += dy;
    }
    return true;
}

// Builds a world matrix that scales along the screen's axes: into eye space, scale, and back,
// applied left to right to row vectors. The eye-space origin stays fixed, so scaling is about the
// eyepoint.
void ViewPane::GetScreenScaleMatrix(Float4x4& out, float sx, float sy, float sz) const
{
    Float4x4 inverse;
    if (!inverse.Invert(modelView)) {
        out.SetIdentity();
        return;
    }
    Float4x4 scale;
    scale.At(0, 0) = sx;
    scale.At(1, 1) = sy;
    scale.At(2, 2) = sz;
    out = Float4x4::Multiply(Float4x4::Multiply(modelView, scale), inverse);
}

// Rows 1, 2 and 3 of the inverse are the eye's y axis, z axis and position in the world. The
// distance is the eye's position measured along the view direction: -100 for an eye at (0, 0, 100)
// facing the origin. The outputs stay untouched on failure, so callers fill them beforehand.
void ViewPane::GetScreenAxes(float& distance, Point3& viewDirection, Point3& screenUp) const
{
    Float4x4 inverse;
    if (!inverse.Invert(modelView)) return;
    viewDirection = Row(inverse, 2) * -1.0f;
    screenUp = Row(inverse, 1);
    NormalizeIfLong(viewDirection);
    NormalizeIfLong(screenUp);
    distance = Dot(Row(inverse, 3), viewDirection);
}

namespace {

void ObjectAxes(const Quaternion& orientation, Point3 axes[3])
{
    // A quaternion without a vector part is no rotation, so the world axes are returned exactly.
    if (orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f) {
        axes[0] = {1, 0, 0}, axes[1] = {0, 1, 0}, axes[2] = {0, 0, 1};
        return;
    }
    orientation.ToAxes(axes[0], axes[1], axes[2]);
}

// A switched-off axis becomes the zero vector, which contributes nothing when multiplied by a
// mouse count.
void ApplyAxisToggles(Point3 axes[3])
{
    if (!AxisEnabledX) axes[0] = {};
    if (!AxisEnabledY) axes[1] = {};
    if (!AxisEnabledZ) axes[2] = {};
}

}  // namespace

// Button 1 yields two axes for the two mouse directions, other buttons one axis and a zero vector.
// In screen coordinates the first is the screen's up and the third the view direction, and the
// toggles apply by slot after the axes are chosen.
void ViewPane::GetRotateAxes(Point3& axis1, Point3& axis2, int button, bool applyAxisToggles,
                             const Quaternion& orientation) const
{
    Point3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (CoordinateSystem == COORDINATES_SCREEN) {
        float distance = 0;
        Point3 direction{0, 0, -1}, up{0, 1, 0};
        GetScreenAxes(distance, direction, up);
        axes[0] = up;
        axes[1] = Cross(up, direction);
        axes[2] = direction;
    } else if (CoordinateSystem == COORDINATES_OBJECT) {
        ObjectAxes(orientation, axes);
    }
    if (applyAxisToggles) ApplyAxisToggles(axes);
    if (button == 1) {
        axis1 = axes[0];
        axis2 = axes[1];
    } else {
        axis1 = axes[2];
        axis2 = {};
    }
}

void DragRotationQuaternion(Quaternion& out, const Point3& axis1, const Point3& axis2, float count1, float count2)
{
    const double alpha = count1 * 0.0052359835, beta = count2 * 0.0052359835;
    const float sa = float(std::sin(alpha)), sb = float(std::sin(beta));
    const Quaternion q1{axis1.x * sa, axis1.y * sa, axis1.z * sa, float(std::cos(alpha))};
    const Quaternion q2{axis2.x * sb, axis2.y * sb, axis2.z * sb, float(std::cos(beta))};
    q2.Multiply(out, q1);
}

// The axes come back scaled to one pixel at the given point, or a quarter of that when fine, so
// the caller can multiply them by mouse counts. The coordinate system is a parameter here, while
// GetRotateAxes reads the global. Button 3 selects the third axis and others the first two.
void ViewPane::GetMoveAxes(Point3& axis1, Point3& axis2, const Point3& point, int button, int coordinateSystem,
                           bool fine, bool applyAxisToggles, const Quaternion& orientation) const
{
    Point3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (coordinateSystem == COORDINATES_SCREEN) {
        float distance = 0;
        Point3 direction{0, 0, -1}, up{0, 1, 0};
        GetScreenAxes(distance, direction, up);
        axes[0] = Cross(direction, up);
        axes[1] = up;
        axes[2] = direction;
    } else if (coordinateSystem == COORDINATES_OBJECT) {
        ObjectAxes(orientation, axes);
    }
    float length = PixelWorldLength(point);
    if (fine) length /= 4.0f;
    if (applyAxisToggles) ApplyAxisToggles(axes);
    if (button == 3) {
        axis1 = axes[2] * length;
        axis2 = {};
    } else {
        axis1 = axes[0] * length;
        axis2 = axes[1] * length;
    }
}

// --- Drawer set-up ---------------------------------------------------------------------

void ViewPane::SetupDrawer(Draw3D* drawer, const ViewOptions& options)
{
    // Publishes the options in the shared drawing switches and drawer globals, so they hold until
    // another pane or caller sets them.
    if (!drawer) return;
    ViewOptions& switches = theViewOptions.drawing;
    switches.textures = options.textures;
    switches.mipMaps = options.mipMaps;
    switches.transparency = options.transparency;
    switches.shadows = options.shadows;
    switches.antiAliased = options.antiAliased;
    switches.option5 = options.option5;
    switches.fog = options.fog;
    switches.backside = options.backside;
    theDrawers.showTextures = options.textures;
    ShowShadows = options.shadows;
    DrawBackSides = options.backside;
    drawer->SetBlend(options.transparency);
    theDrawers.markSize = GuiOptions.MarkerSize();
    theDrawers.lineWidth = GuiOptions.WireWidth();
    drawer->SetPointSize(theDrawers.markSize);
    drawer->SetLineWidth(theDrawers.lineWidth);
    int x = left, y = bottom, w = right - left, h = top - bottom;
    if (window) {
        x = window->left, y = window->bottom;
        w = window->right - window->left, h = window->top - window->bottom;
    }
    // The far corner is inclusive: 400 pixels from x = 0 run to 399. The window object's rectangle
    // takes precedence over the pane's when there is one.
    drawer->SetViewport(x, y, x + w - 1, y + h - 1);
    SetupDrawer(this, drawer, 0);
}

// Loads the pane's matrices and divide limits, the same bounds WorldToScreen tests: a near
// distance of 10 gives -10 and -5. The field of view inverts the projection scale, so 1 gives 90
// degrees, and a scale of 0 or less leaves it as it was.
void ViewPane::SetupDrawer(ViewPane* pane, Draw3D* drawer, int32_t)
{
    if (!pane || !drawer) return;
    drawer->SetScreenMatrix(pane->screenMatrix);
    drawer->SetViewMatrix(pane->modelView);
    drawer->SetPerspective(pane->perspective);
    const double d = pane->nearDistance;
    drawer->SetPerspectiveLimits(-d, -d / 2.0);
    // The drawer's focal factor is the pane's projection scale.
    if (pane->projectionScale > 0.0f)
        drawer->SetFieldOfView(2.0 * std::atan(1.0 / pane->projectionScale) * kRadiansToDegrees);
}

FrameView ViewPane::GetFrameView() const
{
    FrameView f;
    f.x0 = left, f.y0 = bottom;
    f.x1 = right, f.y1 = top;
    f.scale = view.perspective ? 1.0f : view.size;
    // Overrides the 1 chosen above for perspective, since a camera pane keeps its widening factor
    // in the size. UpdateMatrices must have run to put it there.
    if (view.camera) f.scale = view.size;
    f.nearDistance = std::min(50.0f, viewDistance);
    f.perspective = view.perspective;
    return f;
}

// A band may be dragged in any direction: a press at (10, 50) with the pointer at (30, 20) gives
// 10, 20, 30, 50.
void ViewPane::GetRubberBandRect(int32_t out[4]) const
{
    out[0] = std::min(rubberBand[0], rubberBand[2]);
    out[1] = std::min(rubberBand[1], rubberBand[3]);
    out[2] = std::max(rubberBand[0], rubberBand[2]);
    out[3] = std::max(rubberBand[1], rubberBand[3]);
}

void ViewPane::Draw(EditKx* drawingEditor)
{
    // The drawer of the graphics window's drawing bracket, else the view back end.
    Draw3D* drawer = theGraphicsWindow && theGraphicsWindow->drawContext ? theGraphicsWindow->drawContext : ViewBackEnd();
    if (!drawer || !drawingEditor) return;
    // Comes before SetupDrawer, which hands over the matrices as they are at that moment.
    drawingEditor->UpdateUserView(this);
    SetupDrawer(this, drawer, 0);
    // The title editor draws its view even when there is no project.
    if (project || drawingEditor->GetKind() == EDITOR_KIND_TITLE) {
        if (shading == 0)
            drawingEditor->DrawWireView(drawer, this);
        else
            drawingEditor->DrawShadedView(drawer, this);
        return;
    }
    // No project yet (start-up before its first project): the pane's window
    // object draws its name in a frame, then the world axes.
    if (window) {
        window->SetRect(left, bottom, right - left, top - bottom);
        window->Draw(drawer, 0);
    }
    DrawAxes(drawer);
}
