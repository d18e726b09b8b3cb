#include "qel/QelCamera.h"

QelCamera::~QelCamera() = default;

void QelCamera::ComputeUVW()
{
    w = eye - lookAt;
    if (!w.Normalize()) w = {0.0f, 0.0f, 1.0f};
    u = Cross(up, w);
    if (!u.Normalize()) {
        // The view runs along up: any frame about w will do.
        u = Cross(Point3{0.0f, 0.0f, 1.0f}, w);
        if (!u.Normalize()) u = {1.0f, 0.0f, 0.0f};
    }
    v = Cross(w, u);
}

Point3 QelPinholeCamera::GetDirection(const Point2& p) const
{
    const float scale = zoom != 0.0f ? 1.0f / zoom : 1.0f;
    Point3 dir = u * (p.x * scale) + v * (p.y * scale) - w * d;
    dir.Normalize();
    return dir;
}
