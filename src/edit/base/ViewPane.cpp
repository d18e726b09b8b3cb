/*
 * Keeps a pane's view in step with the project and turns it into matrices, axes and drawing. The
 * setters write both the pane's own view and the project's stored view for the current editing
 * mode and type. UpdateMatrices then reads the stored view back, so a value written to the pane
 * alone is lost there. The screen and axis functions work from the matrices, which must therefore
 * be updated after a change of view and before they are used.
 */
#include "edit/base/ViewPane.h"

#include "edit/base/GraphicsWindow.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKx.h"

#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "model/EditingSettings.h"
#include "draw/Widget.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>

ViewPaneGlobals theViewPanes;

// Without a project, or when either film dimension is not positive, the ratio is that of 400 by
// 300, about 1.33.
double FilmAspect(const Project* project)
{
    double w = 400.0, h = 300.0;
    if (project && project->film.width > 0 && project->film.height > 0) {
        w = project->film.width;
        h = project->film.height;
    }
    return w / h;
}

// --- Construction --------------------------------------------------------------------

ViewPane::ViewPane(std::unique_ptr<ViewWindowObject> windowObject) : window(std::move(windowObject))
{
    shading = theViewOptions.workspace.shading;
}

ViewPane::ViewPane(const ViewPane& other) : ProjectedView(other)
{
    CopyFrom(other);
}

ViewPane& ViewPane::operator=(const ViewPane& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

ViewPane::~ViewPane() = default;

// The window object and the overlay belong to one pane and are not copied: the target drops its
// own and is left without them. The guide's layout is copied, so it stays usable for hit tests.
void ViewPane::CopyFrom(const ViewPane& o)
{
    ProjectedView::operator=(o);
    project = o.project;
    editor = o.editor;
    name = o.name;
    window.reset();
    clay = o.clay;
    labelWidth = o.labelWidth;
    overlay.reset();
    guideWidth = o.guideWidth, guideHeight = o.guideHeight;
    guideCenterX = o.guideCenterX, guideCenterY = o.guideCenterY;
    guideLeftX = o.guideLeftX, guideBottomY = o.guideBottomY;
    guideRightX = o.guideRightX, guideTopY = o.guideTopY;
    guideRadius = o.guideRadius;
    // Copies the table's 34 values as one run, so the count must change with the table's
    // dimensions.
    std::copy(&o.guideQuarter[0][0], &o.guideQuarter[0][0] + 34, &guideQuarter[0][0]);
}

// --- Layout, type and name -----------------------------------------------------------

void ViewPane::SetPaneSize(int32_t width, int32_t height)
{
    ProjectedView::SetPaneSize(width, height);
    if (window) window->SetSize(Width(), Height());
}

// Types 0 to 6 are parallel views and 12 to 15 perspective ones, both titled with " View"; 7 to 11
// are parallel with the bare name. The closing UpdateMatrices loads the new type's view from the
// project, so the old type's eye and center are not carried over.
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

const char* ViewPane::GetName() const
{
    return name.empty() ? ViewTypeName(view.viewType) : name.c_str();
}

// --- Setters ---------------------------------------------------------------------------

ViewParams* ViewPane::StoredView() const
{
    // Looked up afresh on each call, so a change of type or editing mode redirects the setters at
    // once.
    if (!project) return nullptr;
    ViewParams* stored = nullptr;
    return project->GetViewpoint(&stored, theViewPanes.editingMode, view.viewType) ? stored : nullptr;
}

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
        if (ViewParams* stored = StoredView()) view.Assign(*stored);
        else view.Reset(theViewPanes.editingMode, view.viewType);
    }
    // 2. The matrices, camera panes fitting the project's output image.
    ComputeMatrices(FilmAspect(project));

    // 3. The overlay.
    UpdateOverlayTrackBall();
}

void ViewPane::GetOrientation(Quaternion& out) const
{
    Float4x4 r;
    GetInverseRotation(r);
    out.FromMatrix(r);
}

// Gives the factor that turns pixels into units before the perspective division. Points in front
// have a negative z: at z -10 with a fovCot of 2 the result is 10. Depths near zero count as
// 0.001, so the scale does not vanish.
float ViewPane::DepthScale(const Point3& point) const
{
    if (!view.perspective) return 1.0f;
    const float z = modelView.TransformPoint(point).z;
    const float d = std::fabs(z) < 0.001f ? 0.001f : -z;
    return d / (view.fovCot * 0.5f);
}

// Shifts the point in the pane's pixel space and maps it back, so it appears dx and dy pixels away
// at its own depth. On false the point is unchanged.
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

// Returns 0 when the matrices have no inverse, which makes the axes from GetMoveAxes zero and
// stops the movement.
float ViewPane::PixelWorldLength(const Point3& point) const
{
    Point3 moved = point;
    if (!MovePointByScreenDelta(moved, 1.0f, 0.0f, 0.0f)) return 0.0f;
    return (moved - point).Length();
}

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
        // In these coordinates an upward drag with button 1 goes along negative z, over the
        // ground; height changes only with the other buttons.
        if (AxisEnabledY) point.z -= dy;
    } else if (AxisEnabledZ) {
        point.y += dy;
    }
    return true;
}

// Scales along the screen's axes by going to view space, scaling there and coming back. A view
// that cannot be inverted gives the identity, so nothing is scaled.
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

namespace {

void ObjectAxes(const Quaternion& orientation, Point3 axes[3])
{
    // A quaternion without a vector part holds no rotation, so the world axes are used whatever
    // its w is.
    if (orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f) {
        axes[0] = {1, 0, 0}, axes[1] = {0, 1, 0}, axes[2] = {0, 0, 1};
        return;
    }
    orientation.ToAxes(axes[0], axes[1], axes[2]);
}

// A switched-off axis becomes a zero vector, so a drag count multiplied by it has no effect.
void ApplyAxisToggles(Point3 axes[3])
{
    if (!AxisEnabledX) axes[0] = {};
    if (!AxisEnabledY) axes[1] = {};
    if (!AxisEnabledZ) axes[2] = {};
}

}  // namespace

void ViewPane::GetRotateAxes(Point3& axis1, Point3& axis2, int button, bool applyAxisToggles,
                             const Quaternion& orientation) const
{
    Point3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (CoordinateSystem == COORDINATES_SCREEN) {
        float distance = 0;
        Point3 direction{0, 0, -1}, up{0, 1, 0};
        GetScreenAxes(distance, direction, up);
        // The screen axes are ordered for dragging: the first count turns about the screen's up
        // axis and the second about its left one. The toggles go by this slot, so the X toggle
        // governs the turn about up.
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
    // These are half angles, as a quaternion needs, so one count turns by 0.6 degrees and 300
    // counts by 180.
    const double alpha = count1 * 0.0052359835, beta = count2 * 0.0052359835;
    const float sa = float(std::sin(alpha)), sb = float(std::sin(beta));
    const Quaternion q1{axis1.x * sa, axis1.y * sa, axis1.z * sa, float(std::cos(alpha))};
    const Quaternion q2{axis2.x * sb, axis2.y * sb, axis2.z * sb, float(std::cos(beta))};
    q2.Multiply(out, q1);
}

// The axes are as long as one pixel at the point's depth, so one count moves the point by about a
// pixel. If a pixel covers 0.04 units there, fine movement uses 0.01.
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

DrawRect ViewPane::DrawerViewport() const
{
    if (!window) return ProjectedView::DrawerViewport();
    return DrawRect{window->left, window->bottom, window->right, window->top};
}

void ViewPane::Draw(EditKx* drawingEditor)
{
    // The drawer of the graphics window's drawing bracket, else the view back end.
    Draw3D* drawer = theGraphicsWindow && theGraphicsWindow->drawContext ? theGraphicsWindow->drawContext : ViewBackEnd();
    if (!drawer || !drawingEditor) return;
    // Comes before the drawer is set up, so that a pane showing a user view is drawn with its
    // current state.
    drawingEditor->UpdateUserView(this);
    SetupDrawer(this, drawer, 0);
    // The title editor is drawn even without a project; other editors then show only the pane's
    // frame and axes.
    if (project || drawingEditor->GetKind() == EDITOR_KIND_TITLE) {
        if (drawingEditor->EffectiveShading(this) == 0)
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
