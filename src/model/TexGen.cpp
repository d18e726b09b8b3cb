#include "model/TexGen.h"

#include <cmath>

namespace {

// v times sqrt(1 / squared length), in double precision.
Point3 Unit(const Point3& v)
{
    const double x = v.x, y = v.y, z = v.z;
    const double s = std::sqrt(1.0 / (x * x + y * y + z * z));
    return {static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s)};
}

} // namespace

bool TexGen::Reset()
{
    forward = {0.0f, 0.0f, -1.0f};
    up = {0.0f, 1.0f, 0.0f};
    scaleU = scaleV = 1.0f;
    centre = {};
    const bool ok = UpdateMatrices();
    mode = TEXGEN_PLANAR;
    enabled = false;
    return ok;
}

bool TexGen::UpdateMatrices()
{
    // The look-at frame of an eye at the origin looking along forward.
    const Point3 w = Unit(-forward);
    const Point3 u = Unit(up);
    const Point3 s = Unit(Cross(u, w));
    const Point3 t = Cross(w, s);
    Float4x4 r;
    r.m[0] = s.x, r.m[1] = t.x, r.m[2] = w.x, r.m[3] = 0.0f;
    r.m[4] = s.y, r.m[5] = t.y, r.m[6] = w.y, r.m[7] = 0.0f;
    r.m[8] = s.z, r.m[9] = t.z, r.m[10] = w.z, r.m[11] = 0.0f;
    r.m[12] = 0.0f, r.m[13] = 0.0f, r.m[14] = 0.0f, r.m[15] = 1.0f;
    Float4x4 move;
    move.m[12] = centre.x;
    move.m[13] = centre.y;
    move.m[14] = centre.z;
    frame = Float4x4::Multiply(r, move);
    placement = frame;
    for (int c = 0; c < 4; c++) {
        placement.m[c] *= scaleU;
        placement.m[4 + c] *= scaleV;
    }
    return inverse.Invert(placement);
}

void TexGen::DrawGizmo(Draw3D*) const {}
