/*
 * Builds the matrices of a texture-coordinate generator from its directions, centre and scales,
 * and draws the generator as a wire gizmo. UpdateMatrices turns forward and up into frame, adds
 * the scales for placement and inverts that. Rotate changes just the two directions, so
 * UpdateMatrices has to follow before anything reads the matrices. The planar gizmo goes through
 * placement, while the sphere and cylinder use frame and apply the scales themselves.
 */
#include "mesh/TexGen.h"

#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"

#include <algorithm>
#include <cmath>

namespace {

// v times sqrt(1 / squared length), in double precision.
Point3 Unit(const Point3& v)
{
    const double x = v.x, y = v.y, z = v.z;
    // The vector must not be zero: 1 / 0 is infinite, and infinity times zero gives NaN in the
    // result.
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
    // The defaults give an identity frame: w is (0, 0, 1), s is (1, 0, 0) and t is (0, 1, 0).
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
    // Up need not be at right angles to forward, but it must not be parallel to it, or this cross
    // product has no length.
    const Point3 s = Unit(Cross(u, w));
    // w and s are perpendicular unit vectors, so t has length 1 without another Unit.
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
    // Only the first two rows are scaled: depth and the centre in m[12..14] keep their values. A
    // zero scale leaves placement without an inverse, and the result is false.
    for (int c = 0; c < 4; c++) {
        placement.m[c] *= scaleU;
        placement.m[4 + c] *= scaleV;
    }
    return inverse.Invert(placement);
}

void TexGen::Rotate(const Point3& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // The axis-angle rotation matrix, a rotation only for an axis of length 1. A quarter turn
    // about (0, 1, 0) takes forward (0, 0, -1) to (-1, 0, 0).
    const Point3 rows[3] = {
        {x * x * k + c, x * y * k - z * s, x * z * k + y * s},
        {x * y * k + z * s, y * y * k + c, y * z * k - x * s},
        {x * z * k - y * s, y * z * k + x * s, z * z * k + c},
    };
    for (Point3* v : {&forward, &up}) {
        const Point3 old = *v;
        Point3 turned{Dot(rows[0], old), Dot(rows[1], old), Dot(rows[2], old)};
        // Bringing the length back to 1 keeps rounding from building up over many small turns.
        if (turned.LengthSquared() > 1e-20f) turned = turned / turned.Length();
        else turned = old;
        *v = turned;
    }
}

namespace {

// Eight steps round a circle, the ninth point closing it.
constexpr float kCircleCos[9] = {1.0f, 0.707f, 0.0f, -0.707f, -1.0f, -0.707f, 0.0f, 0.707f, 1.0f};
constexpr float kCircleSin[9] = {0.0f, 0.707f, 1.0f, 0.707f, 0.0f, -0.707f, -1.0f, -0.707f, 0.0f};

// The point through the rotation part of the matrix, then moved by offset.
Point3 Turn(const Point3& p, const Float4x4& m, const Point3& offset) { return m.TransformVector(p) + offset; }

// Joins count points, at least one, with lines. The stride is in points, so a two-dimensional
// array can be followed down a column as well as along a row.
void Strip(Draw3D* drawer, const Point3* points, int count, int stride = 1)
{
    drawer->MoveToV(&points[0]);
    for (int i = 1; i < count; i++) drawer->LineToV(&points[i * stride]);
}

void DrawPlanar(Draw3D* drawer, const TexGen& g)
{
    // placement leaves z unscaled, so the half depth is given at full size: scales 50 and 20 make
    // a box 50 by 20 and 50 deep.
    const float d = std::max(std::fabs(g.scaleU), std::fabs(g.scaleV)) * 0.5f;
    Point3 grid[2][5][5];  // [side][i along x][k along y]
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 5; i++)
            for (int k = 0; k < 5; k++)
                grid[side][i][k] = g.placement.TransformPoint(
                    Point3{-0.5f + 0.25f * i, -0.5f + 0.25f * k, side == 0 ? d : -d});
    for (int side = 0; side < 2; side++) {
        for (int i = 0; i < 5; i++) Strip(drawer, grid[side][i], 5);
        for (int k = 0; k < 5; k++) Strip(drawer, &grid[side][0][k], 5, 5);
    }
    // The four corner edges join the front grid to the back one.
    for (int i : {0, 4})
        for (int k : {0, 4}) {
            drawer->MoveToV(&grid[0][i][k]);
            drawer->LineToV(&grid[1][i][k]);
        }
}

void DrawSphere(Draw3D* drawer, const TexGen& g)
{
    // A sphere has one radius, so the two scales are merged into their geometric mean; fabs keeps
    // the root real for a negative scale.
    const float f = std::sqrt(std::fabs(g.scaleU * g.scaleV));
    Point3 rings[7][9];
    for (int i = 0; i < 7; i++) {
        const double theta = 30.0 * i * kDegreesToRadians;
        const float st = static_cast<float>(std::sin(theta)), ct = static_cast<float>(std::cos(theta));
        for (int j = 0; j < 9; j++)
            rings[i][j] = Turn(Point3{0.55f * st * kCircleCos[j], 0.55f * ct, 0.55f * st * kCircleSin[j]} * f,
                               g.frame, g.centre);
    }
    // Rings 0 and 6 shrink to the poles and are not drawn; they serve as the ends of the meridians
    // below.
    for (int i = 1; i < 6; i++) Strip(drawer, rings[i], 9);
    for (int j = 0; j < 8; j++) Strip(drawer, &rings[0][j], 7, 9);
}

void DrawCylinder(Draw3D* drawer, const TexGen& g)
{
    // Depth takes scaleU here, which keeps the cross-section round; placement would leave z
    // unscaled.
    auto place = [&](const Point3& p) {
        return Turn(Point3{p.x * g.scaleU, p.y * g.scaleV, p.z * g.scaleU}, g.frame, g.centre);
    };
    Point3 rings[2][9];
    for (int side = 0; side < 2; side++)
        for (int j = 0; j < 9; j++)
            rings[side][j] = place(Point3{0.5f * kCircleCos[j], side == 0 ? 0.5f : -0.5f, 0.5f * kCircleSin[j]});
    Strip(drawer, rings[0], 9);
    Strip(drawer, rings[1], 9);
    for (int j = 0; j < 8; j++) {
        drawer->MoveToV(&rings[0][j]);
        drawer->LineToV(&rings[1][j]);
    }
    const Point3 origin = place(Point3{});
    // The axis lines reach a full scale from the centre, twice the radius or half height, so they
    // stick out of the cylinder.
    const Point3 tips[3] = {place(Point3{1, 0, 0}), place(Point3{0, 1, 0}), place(Point3{0, 0, 1})};
    const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int a = 0; a < 3; a++) {
        drawer->SetColourAlt(colours[a]);
        drawer->MoveToV(&origin);
        drawer->LineToV(&tips[a]);
    }
}

} // namespace

void TexGen::DrawGizmo(Draw3D* drawer) const
{
    if (!drawer) return;
    drawer->SetLineWidth(theDrawers.lineWidth);
    drawer->SetLighting(false);
    // With lighting and textures off the lines show their plain colour. Both stay off on return.
    drawer->DisableTextureUnits();
    drawer->SetColourAlt(0x00FFFF);
    switch (mode) {
    case TEXGEN_PLANAR: DrawPlanar(drawer, *this); break;
    case TEXGEN_SPHERICAL:
    case TEXGEN_NORMAL_SPHERICAL: DrawSphere(drawer, *this); break;
    default: DrawCylinder(drawer, *this); break;
    }
    drawer->SetLineWidth(1.0f);
}
