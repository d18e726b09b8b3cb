#include "draw/ViewLabels.h"

#include "app/TextLabel.h"
#include "draw/Draw3D.h"
#include "edit/ViewPane.h"

#include <cmath>

namespace {

constexpr int kLabelOffset = 6;  // pixels between a point and its label
constexpr float kAngleReach = 20.0f;

bool ToScreen(ViewPane* view, Draw3D* drawer, const Point3& p, float out[3])
{
    return view ? view->WorldToScreen(p, out) : drawer->Project(p, out);
}

void DrawAt(Draw3D* drawer, float x, float y, const TextLabel& label)
{
    if (!label.enabled || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f)
        return;
    drawer->SetColourRGB(label.color);
    drawer->SetRasterPos2D(int(x), int(y));
    drawer->DrawText(label.text.c_str());
}

} // namespace

void DrawPointLabel(ViewPane* view, Draw3D* drawer, const Point3& point, const TextLabel& label)
{
    float s[3];
    if (!drawer || !ToScreen(view, drawer, point, s)) return;
    DrawAt(drawer, s[0] + kLabelOffset, s[1] + kLabelOffset, label);
}

void DrawLengthLabel(ViewPane* view, Draw3D* drawer, const Point3& first, const Point3& second,
                     const TextLabel& label)
{
    float a[3], b[3];
    if (!drawer || !ToScreen(view, drawer, first, a) || !ToScreen(view, drawer, second, b)) return;
    DrawAt(drawer, (a[0] + b[0]) / 2 + kLabelOffset, (a[1] + b[1]) / 2 + kLabelOffset, label);
}

void DrawAngleLabel(ViewPane* view, Draw3D* drawer, const Point3& corner, const Point3& previous,
                    const Point3& next, const TextLabel& label)
{
    float c[3], p[3], n[3];
    if (!drawer || !ToScreen(view, drawer, corner, c)) return;
    float x = c[0], y = c[1];
    if (ToScreen(view, drawer, previous, p) && ToScreen(view, drawer, next, n)) {
        // Along the bisector of the two screen directions.
        Point2 a{p[0] - c[0], p[1] - c[1]}, b{n[0] - c[0], n[1] - c[1]};
        if (a.Length() > 0.0f) a = a / a.Length();
        if (b.Length() > 0.0f) b = b / b.Length();
        Point2 m = a + b;
        if (m.Length() > 1e-3f) {
            m = m / m.Length();
            x += m.x * kAngleReach;
            y += m.y * kAngleReach;
        }
    }
    DrawAt(drawer, x, y, label);
}
