#include "edit/ViewPane.h"

#include "app/GraphicsWindow.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "edit/EditKx.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>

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

void ViewPane::ScreenToWorld(Point3& point, float sx, float sy) const
{
    Float4x4 toWorld;
    bool invertible = false;
    modelView.Inverse(toWorld, &invertible);
    const float* s = screenMatrix.m;
    const double determinant = double(s[0]) * s[5] - double(s[4]) * s[1];
    if (!invertible || determinant == 0.0) {
        point = {};
        return;
    }
    float z = modelView.TransformPoint(point).z;
    // The screen matrix gives pixel x and y from view x, y and z: solve for
    // view x and y at this depth.
    const double px = double(sx) - s[8] * z - s[12], py = double(sy) - s[9] * z - s[13];
    double x = (px * s[5] - py * s[4]) / determinant;
    double y = (py * s[0] - px * s[1]) / determinant;
    if (perspective) {
        // Undo the divide of WorldToScreen.
        if (std::fabs(z) < 0.001f) z = -0.001f;
        const double f = -0.5 * projectionScale / z;
        if (f == 0.0) {
            point = {};
            return;
        }
        x /= f;
        y /= f;
    }
    point = toWorld.TransformPoint({float(x), float(y), z});
}

void ViewPane::GetRubberBandRect(int32_t out[4]) const
{
    out[0] = std::min(rubberBand[0], rubberBand[2]);
    out[1] = std::min(rubberBand[1], rubberBand[3]);
    out[2] = std::max(rubberBand[0], rubberBand[2]);
    out[3] = std::max(rubberBand[1], rubberBand[3]);
}

// ---- Place in the graphics window ----

namespace {

const char* const kViewTypeNames[16] = {"Front", "Left",  "Right", "Back",  "Top",         "Bottom",   "Ortho",     "User1",
                                        "User2", "User3", "User4", "Special", "Perspective", "Left Eye", "Right Eye", "Camera"};

Point3 Normalised(const Point3& p)
{
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return length > 0.0f ? Point3{p.x / length, p.y / length, p.z / length} : p;
}

} // namespace

ViewPane::ViewPane(ViewWindowObject* windowObject) : window(windowObject)
{
    view.Reset(1, VIEW_FRONT);
    if (window) window->SetSize(right - left, top - bottom);
}

void ViewPane::SetPaneSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    right = left + width;
    top = bottom + height;
    heightPixels = height;
    if (window) window->SetSize(width, height);
}

const char* ViewPane::GetName() const
{
    if (!name.empty()) return name.c_str();
    const int32_t type = view.viewType;
    return type >= 0 && type < 16 ? kViewTypeNames[type] : "Unknown";
}

void ViewPane::SetViewType(int32_t type)
{
    view.viewType = type;
    if (type >= VIEW_FRONT && type <= VIEW_CAMERA) {
        view.perspective = type >= VIEW_PERSPECTIVE;
        view.camera = type == VIEW_CAMERA;
    }
    perspective = view.perspective;
    if (window) {
        const bool standard = (type >= VIEW_FRONT && type <= VIEW_ORTHO) || (type >= VIEW_PERSPECTIVE && type <= VIEW_CAMERA);
        window->title = standard ? std::string(GetName()) + " View" : std::string(GetName());
    }
    UpdateMatrices();
}

void ViewPane::UpdateMatrices()
{
    const int32_t type = view.viewType;
    const int32_t mode = std::max(1, CurrentEditMode());
    ViewParams* stored = nullptr;
    if (project && project->GetViewpoint(&stored, mode, type) && stored)
        view.Assign(*stored);
    else if (project || view.size <= 0.0f)
        view.Reset(mode, type);
    view.viewType = type;

    // A look-at: the eye's x, y and z axes s, v, d in the world.
    const Point3 d = Normalised(view.eyepoint - view.center);
    const Point3 s = Normalised(Cross(Normalised(view.up), d));
    const Point3 v = Cross(d, s);
    const Point3& e = view.eyepoint;
    modelView.SetIdentity();
    const Point3 axes[3] = {s, v, d};
    for (int i = 0; i < 3; i++) {
        // Row vectors: column i of the matrix is the eye's axis i.
        modelView.m[0 * 4 + i] = axes[i].x;
        modelView.m[1 * 4 + i] = axes[i].y;
        modelView.m[2 * 4 + i] = axes[i].z;
        modelView.m[3 * 4 + i] = -Dot(axes[i], e);
    }

    perspective = view.perspective;
    const float k = perspective ? 1.0f : (view.size > 0.0f ? view.size : 200.0f);
    if (perspective) view.size = 1.0f;
    const int w = std::max(1, right - left);
    const int h = std::max(1, top - bottom);
    const float aspect = float(h + 1) / float(w + 1);
    projection.SetIdentity();
    if (!perspective) {
        const float halfW = k / 2.0f, halfH = halfW * aspect;
        projection.m[0] = 1.0f / halfW;
        projection.m[5] = 1.0f / halfH;
        projection.m[10] = -0.0004f;
    }
    // Eye space to pane pixels: w / k pixels a unit, the point of interest in
    // the middle of the pane.
    const Point3 p = modelView.TransformPoint(view.center);
    screenMatrix.SetIdentity();
    screenMatrix.m[0] = screenMatrix.m[5] = screenMatrix.m[10] = float(w) / k;
    screenMatrix.m[12] = (0.5f - p.x / k) * float(w) + float(left);
    screenMatrix.m[13] = float(h) / 2.0f - p.y * float(w) / k + float(bottom);
    viewportScale = float(w + 1) / 2.0f;
    viewportOffset = {viewportScale, float(h + 1) / 2.0f};
    projectionScale = view.fovCotangent;
    heightPixels = h;
}

void ViewPane::Draw(EditKx* drawingEditor)
{
    // The drawer of the graphics window's drawing bracket, else the view back end.
    Draw3D* drawer = theGraphicsWindow && theGraphicsWindow->drawContext ? theGraphicsWindow->drawContext : ViewBackEnd();
    if (!drawer || !drawingEditor) return;
    drawingEditor->UpdateUserView(this);
    SetupDrawer(this, drawer, 0);
    if (project || drawingEditor->GetKind() == EDITOR_KIND_TITLE) {
        if (shading == 0)
            drawingEditor->DrawWireView(drawer, this);
        else
            drawingEditor->DrawShadedView(drawer, this);
        return;
    }
    // No project yet: the pane's placeholder and the world axes.
    if (window) {
        window->SetRect(left, bottom, right - left, top - bottom);
        window->Draw(drawer, 0);
    }
    DrawAxes(drawer);
}
