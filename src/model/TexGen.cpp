// The frame and matrices of a texture-coordinate generator.
#include "model/TexGen.h"

#include <cmath>

namespace {

// v scaled by sqrt(1 / |v|²) in double precision; a zero vector gives
// non-numbers, which make the inverse fail.
Point3 Unit(double x, double y, double z)
{
    const double s = std::sqrt(1.0 / (x * x + y * y + z * z));
    return Point3{float(x * s), float(y * s), float(z * s)};
}

} // namespace

bool TexGen::Reset()
{
    forward = Point3{0.0f, 0.0f, -1.0f};
    up = Point3{0.0f, 1.0f, 0.0f};
    scaleU = scaleV = 1.0f;
    centre = Point3{};
    const bool ok = UpdateMatrices();
    mode = TEXGEN_PLANAR;
    enabled = false;
    return ok;
}

bool TexGen::UpdateMatrices()
{
    const Point3 w = Unit(-forward.x, -forward.y, -forward.z);
    const Point3 u = Unit(up.x, up.y, up.z);
    const Point3 c = Cross(u, w);
    const Point3 s = Unit(c.x, c.y, c.z);
    const Point3 t = Cross(w, s);

    // A world point p goes to (p·s, p·t, p·w): the rows hold the axes' coordinates.
    Float4x4 rotation;
    for (int r = 0; r < 3; r++) {
        rotation.At(r, 0) = s[r];
        rotation.At(r, 1) = t[r];
        rotation.At(r, 2) = w[r];
    }
    Float4x4 translation;
    translation.At(3, 0) = centre.x;
    translation.At(3, 1) = centre.y;
    translation.At(3, 2) = centre.z;
    frame = Float4x4::Multiply(rotation, translation);
    placement = frame;
    for (int i = 0; i < 4; i++) {
        placement.At(0, i) *= scaleU;
        placement.At(1, i) *= scaleV;
    }
    return inverse.Invert(placement);
}
