/*
 * Does the geometry behind points, planes, lines, boxes and 4x4 matrices. Matrices are stored row
 * by row and points are multiplied from the left as rows, so translation sits in m[12] to m[14]
 * and a product a * b applies a first. Operations that can meet degenerate input report it by a
 * false result, and differ in what they leave behind: the point as it was, a stand-by plane or the
 * identity. Snapping of angles also depends on the shared AngleSnapping settings.
 */
#include "foundation/Math3D.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

AngleSnapSettings AngleSnapping;

// ---------------------------------------------------------------- points

bool Point3::Normalize()
{
    // Squared in double: a component of 1e20 gives 1e40, which a float cannot hold.
    const double len2 = double(x) * x + double(y) * y + double(z) * z;
    // A vector of length 1e-10 or less has no dependable direction and is left unchanged.
    if (len2 <= 1e-20) return false;
    const double inv = std::sqrt(1.0 / len2);
    x = float(x * inv);
    y = float(y * inv);
    z = float(z * inv);
    return true;
}

Point3 UnitOrAsIs(Point3 v)
{
    v.Normalize();
    return v;
}

Point3 Point3::Normalized() const
{
    // The length must not be 0, as 0 times the infinite inverse is NaN; UnitOrAsIs takes vectors
    // that may be zero.
    const float inv = 1.0f / Length();
    return {x * inv, y * inv, z * inv};
}

bool Point3::NotEqual(const Point3& o) const
{
    // Written with == so that a NaN on either side counts as a difference.
    return !(x == o.x) || !(y == o.y) || !(z == o.z);
}

void Point3::RotateAboutAxis(const Point3& axis, float angle)
{
    // The angle is in radians and the axis must have length 1, or the result is scaled as well as
    // turned. A quarter turn about (0, 0, 1) takes (1, 0, 0) to (0, 1, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    const Point3 p = *this;
    *this = p * c + Cross(axis, p) * s + axis * (Dot(axis, p) * (1.0f - c));
}

void Point3::KeepDominantAxis()
{
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // Equal sizes are settled in the order x, y, z: (2, -3, 3) keeps y and becomes (0, -3, 0).
    if (ax >= ay && ax >= az) {
        y = z = 0.0f;
    } else if (ax >= ay) {
        x = y = 0.0f;
    } else if (ay >= az) {
        x = z = 0.0f;
    } else {
        x = y = 0.0f;
    }
}

float SnapToStep(float v, float step)
{
    // Halves go away from zero on both sides, which is why the signs are handled apart: with step
    // 15, 22.5 gives trunc(30 / 15) * 15 = 30 and -22.5 gives -30. The step must not be 0; the
    // callers test it first.
    if (v >= 0.0f) return std::trunc((v + step / 2.0f) / step) * step;
    return -std::trunc((step / 2.0f - v) / step) * step;
}

void Point3::SnapToGrid(float step)
{
    // A zero, negative or tiny step means no grid.
    if (step < 1e-6f) return;
    x = SnapToStep(x, step);
    y = SnapToStep(y, step);
    z = SnapToStep(z, step);
}

float SnapAngle(float angle)
{
    if (!AngleSnapping.angleSnap) return angle;
    // Right angles override the chosen step: 50 goes to 90 and 44 to 0.
    const float step = AngleSnapping.rightAngles ? 90.0f : AngleSnapping.angleStep;
    if (step < 1e-6f) return angle;
    return SnapToStep(angle, step);
}

int ComputeClipOutcode(const float p[4])
{
    const float x = p[0], y = p[1], z = p[2], w = p[3];
    int code = 0;
    // A point exactly on a boundary counts as inside. (2, 0, -3, 1) gives 2 + 16 = 18. With a
    // negative w both bits of a pair can be set, so the pairs are not exclusive.
    if (x < -w) code |= 1;
    if (x > w) code |= 2;
    if (y < -w) code |= 4;
    if (y > w) code |= 8;
    if (z < -w) code |= 16;
    if (z > w) code |= 32;
    return code;
}

// ---------------------------------------------------------------- planes and lines

bool Plane::FromThreePoints(const Point3& p1, const Point3& p2, const Point3& p3)
{
    // Seen from the side the normal points to, the corners run counter-clockwise: (0,0,0),
    // (1,0,0), (0,1,0) give (0, 0, 1). Corners on one line give no normal, and the plane x = 0 is
    // stored with false.
    Point3 n = Cross(p1 - p2, p1 - p3);
    if (!n.Normalize()) {
        *this = {1.0f, 0.0f, 0.0f, 0.0f};
        return false;
    }
    *this = {n.x, n.y, n.z, -Dot(n, p1)};
    return true;
}

bool LineSegment::ClosestPointsOfTwoLines(const LineSegment& other, float& t1, float& t2, float& distance) const
{
    const Point3& o1 = start;
    const Point3& d1 = direction;
    const Point3& o2 = other.start;
    const Point3& d2 = other.direction;
    const Point3 r = o1 - o2;
    const float a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2);
    const float d = Dot(d1, r), e = Dot(d2, r);
    // This is the squared length of the cross product of the directions, 0 when they are parallel
    // or one is zero. The parameters count in lengths of the directions and are not held to 0..1,
    // so the points may lie beyond the segments' ends.
    const float den = a * c - b * b;
    if (den == 0.0f) {
        t1 = t2 = distance = 1e36f;
        return false;
    }
    t1 = (b * e - c * d) / den;
    t2 = (a * e - b * d) / den;
    distance = Distance(o1 + d1 * t1, o2 + d2 * t2);
    return true;
}

Plane LinearGradientOverTriangle(const Point3& p1, const Point3& p2, const Point3& p3, float value1,
                                 float value2, float value3)
{
    struct Corner {
        Point3 p;
        float v;
    } c[3] = {{p1, value1}, {p2, value2}, {p3, value3}};
    std::stable_sort(c, c + 3, [](const Corner& l, const Corner& r) { return l.v < r.v; });
    const Corner& lo = c[0];
    const Corner& mid = c[1];
    const Corner& hi = c[2];
    // Past this test hi.v - lo.v is above 0, so the divisions by it below hold.
    if (lo.v == hi.v) return {0.0f, 0.0f, 0.0f, lo.v};

    // The point on the edge from high to low that has the middle value: the line
    // from the middle corner to it is a line of constant value.
    const Point3 p = hi.p + (lo.p - hi.p) * ((hi.v - mid.v) / (hi.v - lo.v));
    Point3 u = p - mid.p;
    u.Normalize();
    const Point3 toHigh = hi.p - p, fromLow = p - lo.p;
    // When the middle value equals the high or the low one, p falls on that corner and one piece
    // has no length; the longer piece still spans the triangle's plane together with u.
    const Point3 e = toHigh.LengthSquared() >= fromLow.LengthSquared() ? toHigh : fromLow;
    Point3 nrm = Cross(u, e);
    nrm.Normalize();
    Point3 g = Cross(nrm, u);
    // g lies in the triangle and across the lines of constant value; this gives it the right slope
    // and, through the sign of the dot product, the right way up. Values 0, 0, 10 at (0,0,0),
    // (1,0,0), (0,1,0) give the plane (0, 10, 0, 0), that is 10 * y.
    g *= (hi.v - lo.v) / Dot(g, hi.p - lo.p);
    return {g.x, g.y, g.z, lo.v - Dot(g, lo.p)};
}

bool Point3::IntersectThreePlanes(const Plane& p1, const Plane& p2, const Plane& p3)
{
    // Rows of a·x + b·y + c·z = −d, eliminated in double precision.
    double row[3][4] = {{p1.a, p1.b, p1.c, -double(p1.d)},
                        {p2.a, p2.b, p2.c, -double(p2.d)},
                        {p3.a, p3.b, p3.c, -double(p3.d)}};
    // The determinant grows with the lengths of the normals, so the limit below is scaled by them
    // and planes need not be normalized.
    const double normScale = std::sqrt(double(p1.a) * p1.a + double(p1.b) * p1.b + double(p1.c) * p1.c) *
                             std::sqrt(double(p2.a) * p2.a + double(p2.b) * p2.b + double(p2.c) * p2.c) *
                             std::sqrt(double(p3.a) * p3.a + double(p3.b) * p3.b + double(p3.c) * p3.c);

    // First pivot: the largest x coefficient; second: the larger y coefficient
    // of the other two after x is eliminated.
    int order[3] = {0, 1, 2};
    for (int i = 1; i < 3; i++)
        if (std::fabs(row[i][0]) > std::fabs(row[order[0]][0])) std::swap(order[0], order[i]);
    double* r0 = row[order[0]];
    double* r1 = row[order[1]];
    double* r2 = row[order[2]];
    if (r0[0] == 0.0) return false;
    for (double* r : {r1, r2}) {
        const double f = r[0] / r0[0];
        for (int k = 0; k < 4; k++) r[k] -= f * r0[k];
    }
    // Swaps the pointers, not the rows; column 0 is finished, so the remaining steps start at
    // column 1.
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r1, r2);
    if (r1[1] == 0.0) return false;
    {
        const double f = r2[1] / r1[1];
        for (int k = 1; k < 4; k++) r2[k] -= f * r1[k];
    }
    // The product of the pivots is the determinant; measured against the normals'
    // lengths it says how far the planes are from sharing a direction.
    const double det = r0[0] * r1[1] * r2[2];
    // Written as a negated > so that NaN fails too. Passing it also means that r2[2] is not 0 for
    // the division that follows.
    if (!(std::fabs(det) > 1e-6 * normScale)) return false;

    const double pz = r2[3] / r2[2];
    const double py = (r1[3] - r1[2] * pz) / r1[1];
    const double px = (r0[3] - r0[1] * py - r0[2] * pz) / r0[0];
    const float fx = float(px), fy = float(py), fz = float(pz);
    // A double result may be too large for float; the point is written after this test, so a
    // failure leaves it unchanged.
    if (!std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz)) return false;
    x = fx;
    y = fy;
    z = fz;
    return true;
}

// ---------------------------------------------------------------- matrices

void Float4x4::SetIdentity() { *this = Float4x4{}; }

void Float4x4::Copy(const Float4x4& source) { std::memcpy(m, source.m, sizeof m); }

void Float4x4::Multiply(Float4x4& out, const Float4x4& a, const Float4x4& b)
{
    // Collected apart so that out may be a or b, as RotateByQuaternion needs.
    float r[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a.m[4 * i + k] * b.m[4 * k + j];
            r[4 * i + j] = sum;
        }
    }
    std::memcpy(out.m, r, sizeof r);
}

Float4x4 Float4x4::Multiply(const Float4x4& a, const Float4x4& b)
{
    Float4x4 out;
    Multiply(out, a, b);
    return out;
}

bool Float4x4::Invert(const Float4x4& source)
{
    // Gauss-Jordan with partial pivoting; work and result in double so that the
    // source may be this matrix and a failure leaves nothing half done.
    double a[4][4], inv[4][4];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            a[r][c] = source.m[4 * r + c];
            inv[r][c] = r == c ? 1.0 : 0.0;
        }
    bool ok = true;
    for (int k = 0; k < 4 && ok; k++) {
        int pivot = k;
        for (int r = k + 1; r < 4; r++)
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
        // The largest candidate left in the column is 0, so the matrix is singular.
        if (a[pivot][k] == 0.0) {
            ok = false;
            break;
        }
        if (pivot != k) {
            std::swap(a[pivot], a[k]);
            std::swap(inv[pivot], inv[k]);
        }
        // Copied first, since the loop overwrites a[k][k] with 1 on the way.
        const double p = a[k][k];
        for (int c = 0; c < 4; c++) {
            a[k][c] /= p;
            inv[k][c] /= p;
        }
        for (int r = 0; r < 4; r++) {
            if (r == k) continue;
            const double f = a[r][k];
            if (f == 0.0) continue;
            for (int c = 0; c < 4; c++) {
                a[r][c] -= f * a[k][c];
                inv[r][c] -= f * inv[k][c];
            }
        }
    }
    float result[16];
    for (int i = 0; i < 16 && ok; i++) {
        result[i] = float(inv[i / 4][i % 4]);
        if (!std::isfinite(result[i])) ok = false;
    }
    if (!ok) {
        // A failed inversion leaves the identity, not the old contents; this holds for Inverse as
        // well, even when out is the matrix itself.
        SetIdentity();
        return false;
    }
    std::memcpy(m, result, sizeof result);
    return true;
}

Float4x4& Float4x4::Inverse(Float4x4& out, bool* ok) const
{
    const bool inverted = out.Invert(*this);
    if (ok) *ok = inverted;
    return out;
}

Float4x4& Float4x4::Transpose(Float4x4& out) const
{
    float r[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) r[4 * i + j] = m[4 * j + i];
    std::memcpy(out.m, r, sizeof r);
    return out;
}

void Float4x4::RotateAboutAxis(char axis, float angle)
{
    // Y pairs rows 0 and 2 in that order, so it turns the other way round.
    int first, second;
    switch (axis) {
    case 'X': case 'x': first = 1; second = 2; break;
    case 'Y': case 'y': first = 0; second = 2; break;
    case 'Z': case 'z': first = 0; second = 1; break;
    default: return;
    }
    // Mixing rows equals multiplying by the rotation from the left, so the turn comes before what
    // the matrix already did. Row 3 is untouched and the translation stays. Z by a quarter turn on
    // the identity takes (1, 0, 0) to (0, 1, 0).
    const float s = std::sin(angle), c = std::cos(angle);
    float* r1 = &m[4 * first];
    float* r2 = &m[4 * second];
    for (int k = 0; k < 3; k++) {
        const float a = r1[k], b = r2[k];
        r1[k] = c * a + s * b;
        r2[k] = c * b - s * a;
    }
}

void Float4x4::RotateByQuaternion(const Quaternion& q)
{
    Float4x4 mq;
    q.ToMatrix(mq);
    Multiply(*this, mq, *this);
}

Point3 Float4x4::TransformPoint(const Point3& p) const
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

Point3 Float4x4::TransformVector(const Point3& d) const
{
    // Leaves out m[12] to m[14]: a direction is turned and scaled but not moved.
    return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
            d.x * m[2] + d.y * m[6] + d.z * m[10]};
}

void MergeBox(float box[6], const float other[6], bool& found)
{
    for (int i = 0; i < 3; i++) {
        // Entries 0 to 2 are the minima and 3 to 5 the maxima. Until found is true the box is not
        // read, so it may start uninitialized.
        box[i] = found ? std::min(box[i], other[i]) : other[i];
        box[i + 3] = found ? std::max(box[i + 3], other[i + 3]) : other[i + 3];
    }
    found = true;
}
