/*
 * Maps points between world space and pixels, and passes the same mapping on to a drawer. Every
 * conversion goes through modelView first. From eye space, one path uses projection with the half
 * sizes and centre, the other applies the perspective factor by hand and then the screen matrix.
 * Only SetPaneSize changes the record, so the matrices and perspective data must be filled in
 * before a point is converted.
 */
#include "draw/ViewProjection.h"

#include "draw/Draw3D.h"

#include <algorithm>
#include <cmath>

void ViewProjection::SetPaneSize(int32_t width, int32_t height)
{
    // A layout squeezed below nothing gives an empty pane, never a negative one.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The far edges are derived from left and bottom, so set those two first and call this again
    // after moving the pane.
    right = left + width;
    top = bottom + height;
    heightPixels = height;
}

void ViewProjection::GetInverseRotation(Float4x4& out) const
{
    Float4x4 r = modelView;
    r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0.0f;
    r.At(0, 3) = r.At(1, 3) = r.At(2, 3) = 0.0f;
    r.At(3, 3) = 1.0f;
    for (int c = 0; c < 3; c++) {
        Point3 axis{r.At(0, c), r.At(1, c), r.At(2, c)};
        const float length = axis.Length();
        // Written as a negated test so that a NaN length also ends in the identity.
        if (!(length > 0.0f)) {
            out.SetIdentity();
            return;
        }
        for (int i = 0; i < 3; i++) r.At(i, c) /= length;
    }
    // With perpendicular axes of unit length the transpose is the inverse, so no general inversion
    // is needed.
    r.Transpose(out);
}

int ViewProjection::WorldToScreen(const Point3& point, float& x, float& y, float& depth) const
{
    const Float4x4 m = Float4x4::Multiply(modelView, projection);
    const float* a = m.m;
    // Row vector (point, 1) times the matrix.
    const double cx = point.x * a[0] + point.y * a[4] + point.z * a[8] + a[12];
    const double cy = point.x * a[1] + point.y * a[5] + point.z * a[9] + a[13];
    const double cz = point.x * a[2] + point.y * a[6] + point.z * a[10] + a[14];
    const double cw = point.x * a[3] + point.y * a[7] + point.z * a[11] + a[15];
    // A ratio of 0.5 with halfWidth 200 and centerX 200 gives x = 300. The outputs are written
    // whatever the outcode, so test the result before using them.
    x = float(cx / cw * halfWidth + centerX);
    y = float(cy / cw * halfHeight + centerY);
    depth = float(cz / cw);
    return ComputeClipOutcode(float(cx), float(cy), float(cz), float(cw));
}

bool ViewProjection::WorldToScreen(const Point3& p, float out[3]) const
{
    Point3 v = modelView.TransformPoint(p);
    if (perspective) {
        if (v.z > -nearDistance) return false;
        if (v.z <= -nearDistance / 2.0f) {
            // With projectionScale 2 and v.z = -10 the factor is 0.1, so eye x 5 becomes 0.5.
            // ScreenToWorld divides by the same factor.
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

void ViewProjection::ScreenToWorld(Point3& point, float sx, float sy) const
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
    // The point is input as well as output: its old position supplies the depth that a pixel alone
    // cannot give.
    float z = modelView.TransformPoint(point).z;
    // The pixel matrix gives pixel x and y from eye x, y and z: solve for eye
    // x and y at this depth.
    const double px = double(sx) - s[8] * z - s[12], py = double(sy) - s[9] * z - s[13];
    // Cramer's rule on the 2 by 2 part of the pixel matrix, whose determinant was checked above.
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

void ViewProjection::GetRubberBandRect(int32_t out[4]) const
{
    // A drag from (30, 40) to (10, 60) gives 10, 40, 30, 60.
    out[0] = std::min(rubberBand[0], rubberBand[2]);
    out[1] = std::min(rubberBand[1], rubberBand[3]);
    out[2] = std::max(rubberBand[0], rubberBand[2]);
    out[3] = std::max(rubberBand[1], rubberBand[3]);
}

void ViewProjection::SetupDrawer(const ViewProjection* view, Draw3D* drawer, int32_t)
{
    if (!view || !drawer) return;
    drawer->SetScreenMatrix(view->screenMatrix);
    drawer->SetViewMatrix(view->modelView);
    drawer->SetPerspective(view->perspective);
    const double d = view->nearDistance;
    // A nearDistance of 10 gives the limits -10 and -5, the two depths WorldToScreen compares
    // with.
    drawer->SetPerspectiveLimits(-d, -d / 2.0);
    // The drawer's focal factor is the view's projection scale.
    if (view->projectionScale > 0.0f)
        drawer->SetFieldOfView(2.0 * std::atan(1.0 / view->projectionScale) * kRadiansToDegrees);
}

void ViewProjection::GetScreenAxes(float& distance, Point3& viewDirection, Point3& screenUp) const
{
    Float4x4 inverse;
    if (!inverse.Invert(modelView)) return;
    const auto row = [&](int r) { return Point3{inverse.At(r, 0), inverse.At(r, 1), inverse.At(r, 2)}; };
    const auto normalise = [](Point3& v) {
        if (v.Length() >= 1e-10f) v = v * (1.0f / v.Length());
    };
    // Rows 0 to 2 of the inverse are the eye's axes in the world, and row 3 is its position. The
    // eye looks down -z, hence the sign.
    viewDirection = row(2) * -1.0f;
    screenUp = row(1);
    normalise(viewDirection);
    normalise(screenUp);
    // An eye at (0, 0, 100) looking down -z gives -100.
    distance = Dot(row(3), viewDirection);
}
