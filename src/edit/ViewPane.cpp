#include "edit/ViewPane.h"

#include "draw/Draw3D.h"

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
