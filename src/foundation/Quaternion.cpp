/*
 * Builds, combines, interpolates and reads back rotations held as quaternions. The 3x3 part of a
 * matrix is the meeting point: Euler angles and look directions are written as a matrix and passed
 * to FromMatrix, while axes, rotated vectors and angles are read from what ToMatrix gives. In
 * ToMatrix's layout, row 0 is where the x axis goes, row 1 the y axis and row 2 the z axis.
 * Interpolation goes through SlerpArc, which settles the kind of arc once and can then be asked
 * for many values of t.
 */
#include "foundation/Math3D.h"
#include "foundation/SlerpArc.h"

#include <algorithm>

// Bounds of the Euler pole tests, compared with asin rounded to single precision
// so that an argument of exactly ±1 always takes the pole branch.
static constexpr double kPoleAngle = 1.5707963267949;

// Returns a copy, so a call chained onto the result changes that copy and not this quaternion.
Quaternion Quaternion::Set(float nx, float ny, float nz, float nw)
{
    x = nx;
    y = ny;
    z = nz;
    w = nw;
    return *this;
}

// The product this * r turns by r first and then by this; FromVectorPairs depends on that order.
// The copy of this and the by-value r let out be either operand.
Quaternion& Quaternion::Multiply(Quaternion& out, Quaternion r) const
{
    const Quaternion a = *this;
    out.w = a.w * r.w - (a.x * r.x + a.y * r.y + a.z * r.z);
    out.x = a.w * r.x + r.w * a.x + (a.y * r.z - a.z * r.y);
    out.y = a.w * r.y + r.w * a.y + (a.z * r.x - a.x * r.z);
    out.z = a.w * r.z + r.w * a.z + (a.x * r.y - a.y * r.x);
    return out;
}

void Quaternion::ToMatrix(Float4x4& out) const
{
    out.SetIdentity();
    // Dividing by the length makes a quaternion of another length give a pure rotation too. One
    // shorter than 1e-6 has no usable direction and leaves the identity.
    const double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (n < 1e-6) return;
    const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    out.m[0] = float(1.0 - 2.0 * (qy * qy + qz * qz));
    out.m[1] = float(2.0 * (qx * qy + qz * qw));
    out.m[2] = float(2.0 * (qx * qz - qy * qw));
    out.m[4] = float(2.0 * (qx * qy - qz * qw));
    out.m[5] = float(1.0 - 2.0 * (qx * qx + qz * qz));
    out.m[6] = float(2.0 * (qy * qz + qx * qw));
    out.m[8] = float(2.0 * (qx * qz + qy * qw));
    out.m[9] = float(2.0 * (qy * qz - qx * qw));
    out.m[10] = float(1.0 - 2.0 * (qx * qx + qy * qy));
}

// Expects a pure rotation in ToMatrix's layout. For such a matrix the trace is 4w*w - 1, so s is
// 4w in the first branch. Otherwise the largest diagonal element picks the largest of x, y and z,
// which keeps the divisor s well away from 0. A half turn about x has the diagonal 1, -1, -1: the
// trace is -1, s is 4 and x comes out as 1.
bool Quaternion::FromMatrix(const Float4x4& mat)
{
    auto M = [&](int r, int c) { return double(mat.m[4 * r + c]); };
    const double t = M(0, 0) + M(1, 1) + M(2, 2);
    double qx, qy, qz, qw;
    if (t > 1e-6) {
        const double s = 2.0 * std::sqrt(t + 1.0);
        qw = s / 4.0;
        qx = (M(1, 2) - M(2, 1)) / s;
        qy = (M(2, 0) - M(0, 2)) / s;
        qz = (M(0, 1) - M(1, 0)) / s;
    } else if (M(0, 0) > M(1, 1) && M(0, 0) > M(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + M(0, 0) - M(1, 1) - M(2, 2));
        qx = s / 4.0;
        qy = (M(1, 0) + M(0, 1)) / s;
        qz = (M(2, 0) + M(0, 2)) / s;
        qw = (M(1, 2) - M(2, 1)) / s;
    } else if (M(1, 1) > M(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + M(1, 1) - M(0, 0) - M(2, 2));
        qx = (M(1, 0) + M(0, 1)) / s;
        qy = s / 4.0;
        qz = (M(2, 1) + M(1, 2)) / s;
        qw = (M(2, 0) - M(0, 2)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + M(2, 2) - M(0, 0) - M(1, 1));
        qx = (M(2, 0) + M(0, 2)) / s;
        qy = (M(2, 1) + M(1, 2)) / s;
        qz = s / 4.0;
        qw = (M(0, 1) - M(1, 0)) / s;
    }
    Set(float(qx), float(qy), float(qz), float(qw));
    return true;
}

// False means the quaternion was too short to hold a rotation; the axes are then those of the
// identity.
bool Quaternion::ToAxes(Point3& xAxis, Point3& yAxis, Point3& zAxis) const
{
    const bool ok = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w) >= 1e-6;
    Float4x4 r;
    ToMatrix(r);
    xAxis = {r.m[0], r.m[1], r.m[2]};
    yAxis = {r.m[4], r.m[5], r.m[6]};
    zAxis = {r.m[8], r.m[9], r.m[10]};
    return ok;
}

void Quaternion::RotateVector(Point3& v) const
{
    Float4x4 r;
    ToMatrix(r);
    v = r.TransformVector(v);
}

Point3 Rotated(const Quaternion& q, Point3 v)
{
    q.RotateVector(v);
    return v;
}

Point3& Quaternion::RotatedVector(Point3& out, const Point3& v) const
{
    out = v;
    RotateVector(out);
    return out;
}

// Here a is half the turn, in radians, and the axis must have unit length: a = pi/2 gives a half
// turn. SetAxisAngle takes the whole angle and normalizes the axis itself.
void Quaternion::FromAxisSinCos(const Point3& axis, float a)
{
    const float s = std::sin(a);
    Set(axis.x * s, axis.y * s, axis.z * s, std::cos(a));
}

void Quaternion::SetAxisAngle(const Point3& axis, float angle)
{
    Point3 a = axis;
    a.Normalize();
    const double s = std::sin(angle / 2.0), c = std::cos(angle / 2.0);
    double q[4] = {a.x * s, a.y * s, a.z * s, c};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0)
        for (double& e : q) e /= n;
    Set(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

// The shortest turn that takes from onto to. Both must have unit length, because their dot product
// is used as the cosine of the angle.
void Quaternion::FromTwoVectors(const Point3& from, const Point3& to, const Point3* fallbackAxis)
{
    const float c = ::Dot(from, to);
    if (c < -0.99999f) {
        // Opposite vectors: a half turn about any axis perpendicular to them.
        Point3 axis;
        // The fallback axis must be perpendicular to both vectors. Without one, a component of to
        // above 0.1 is used as the divisor, which keeps the quotient small; a unit vector has at
        // least one such component.
        if (fallbackAxis)
            axis = *fallbackAxis;
        else if (std::fabs(to.x) > 0.1f)
            axis = {-to.y / to.x, 1.0f, 0.0f};
        else if (std::fabs(to.y) > 0.1f)
            axis = {1.0f, -to.x / to.y, 0.0f};
        else if (std::fabs(to.z) > 0.1f)
            axis = {1.0f, 0.0f, -to.x / to.z};
        else
            axis = {0.0f, 0.0f, 1.0f};
        axis.Normalize();
        Set(axis.x, axis.y, axis.z, 0.0f);
        return;
    }
    // Half-angle formula: for perpendicular vectors c is 0, and cw and s are both 0.7071. When cw
    // is close to 1, s is set to 0, so the direction of the tiny cross product has no weight and
    // the root never sees a negative number.
    const float cw = std::sqrt((c + 1.0f) / 2.0f);
    const float s = cw > 0.99999f ? 0.0f : std::sqrt(1.0f - cw * cw);
    Point3 v = Cross(from, to);
    v.Normalize();
    Set(v.x * s, v.y * s, v.z * s, cw);
}

// Takes a onto c, then turns the moved b onto d. When b is perpendicular to a, and d to c, the
// second turn is about c and leaves a in place. Passing c as the fallback keeps that true when b1
// and d are opposite, where other perpendicular axes would carry a away from c.
void Quaternion::FromVectorPairs(const Point3& a, const Point3& b, const Point3& c, const Point3& d)
{
    Quaternion q1, q2;
    q1.FromTwoVectors(a, c);
    Point3 b1;
    q1.RotatedVector(b1, b);
    q2.FromTwoVectors(b1, d, &c);
    q2.Multiply(*this, q1);
}

// Turns the z axis to dir and the y axis as near to up as dir allows. If either vector cannot be
// normalized, or the two are parallel, it returns false with the quaternion unchanged.
bool Quaternion::SetLookDirection(const Point3& dir, const Point3& up)
{
    Point3 f = dir, u = up;
    if (!f.Normalize() || !u.Normalize()) return false;
    Point3 s = Cross(u, f);
    if (!s.Normalize()) return false;
    const Point3 u1 = Cross(f, s);
    Float4x4 m;
    // The three axes go in as columns, while FromMatrix reads them as rows, so it yields the
    // inverse rotation. Negating w below inverts it back. With dir along z and up along y the
    // result is (0, 0, 0, -1), which is no turn.
    m.m[0] = s.x, m.m[1] = u1.x, m.m[2] = f.x;
    m.m[4] = s.y, m.m[5] = u1.y, m.m[6] = f.y;
    m.m[8] = s.z, m.m[9] = u1.z, m.m[10] = f.z;
    FromMatrix(m);
    w = -w;
    return true;
}

bool Quaternion::SetLookAt(const Point3& from, const Point3& to, const Point3& up)
{
    return SetLookDirection(to - from, up);
}

SlerpArc::SlerpArc(const Quaternion& q0, const Quaternion& q1) : q0_(q0), q1_(q1)
{
    // The cosine of the angle between the two as 4D vectors; both should have unit length. The
    // sign of q1 is kept, so a negative c takes the longer way round. Near c = 1 the sine would be
    // a divisor close to 0, and rounding could push c past the range of acos, hence the straight
    // blend.
    const double c = double(q0.x) * q1.x + double(q0.y) * q1.y + double(q0.z) * q1.z + double(q0.w) * q1.w;
    if (c + 1.0 <= 1e-5) {
        opposite_ = true;
    } else if (1.0 - c > 1e-5) {
        omega_ = std::acos(c);
        sinOmega_ = std::sin(omega_);
    } else {
        linear_ = true;
    }
}

bool SlerpArc::At(Quaternion& out, float t) const
{
    const Quaternion& q0 = q0_;
    if (opposite_) {
        // Nearly opposite: no unique arc, so head for a quaternion perpendicular to q0.
        const double pi = 3.14159265358979323846;
        const Quaternion p = {-q0.y, q0.x, -q0.w, q0.z};
        // The weights go from 1 and 0 at t = 0 to 0 and 1 at t = 1, a quarter circle from q0 to p.
        const double w0 = std::sin((1.0 - t) * pi / 2.0), w1 = std::sin(t * pi / 2.0);
        out = {float(q0.x * w0 + p.x * w1), float(q0.y * w0 + p.y * w1), float(q0.z * w0 + p.z * w1),
               float(q0.w * w0 + p.w * w1)};
        return false;
    }
    double w0, w1;
    if (!linear_) {
        w0 = std::sin((1.0 - t) * omega_) / sinOmega_;
        w1 = std::sin(t * omega_) / sinOmega_;
    } else {
        w0 = 1.0 - t;
        w1 = t;
    }
    const Quaternion& q1 = q1_;
    out = {float(q0.x * w0 + q1.x * w1), float(q0.y * w0 + q1.y * w1), float(q0.z * w0 + q1.z * w1),
           float(q0.w * w0 + q1.w * w1)};
    return true;
}

bool Quaternion::Slerp(Quaternion& out, const Quaternion& q0, const Quaternion& q1, float t)
{
    return SlerpArc(q0, q1).At(out, t);
}

// Blends the arc between the keys q1 and q2 with the arc between the controls a and b. The weight
// 2t(1 - t) is 0 at both ends, so the curve passes through the keys, and peaks at 0.5 in the
// middle.
bool Quaternion::Squad(Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b,
                       const Quaternion& q2, float t)
{
    Quaternion s1, s2;
    const bool ok1 = Slerp(s1, q1, q2, t);
    const bool ok2 = Slerp(s2, a, b, t);
    const bool ok3 = Slerp(out, s1, s2, 2.0f * t * (1.0f - t));
    return ok3 && ok1 && ok2;
}

// ---------------------------------------------------------------- Euler angles

void Quaternion::FromAnglesXZY(float ax, float ay, float az)
{
    // The matrix is the product X * Z * Y in column-vector form, the transpose of ToMatrix's
    // layout. A positive angle therefore turns opposite to SetAxisAngle: az = 90 gives z =
    // -0.7071. ToAnglesXZY reads the same layout, so the two must change together.
    const double rx = ax * kDegreesToRadians, ry = ay * kDegreesToRadians, rz = az * kDegreesToRadians;
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    Float4x4 m;
    m.m[0] = float(cz * cy), m.m[1] = float(-sz), m.m[2] = float(cz * sy);
    m.m[4] = float(cx * cy * sz + sx * sy), m.m[5] = float(cx * cz), m.m[6] = float(cx * sy * sz - sx * cy);
    m.m[8] = float(sx * cy * sz - cx * sy), m.m[9] = float(sx * cz), m.m[10] = float(sx * sy * sz + cx * cy);
    FromMatrix(m);
}

bool Quaternion::ToAnglesXZY(float& ax, float& ay, float& az) const
{
    Float4x4 r;
    ToMatrix(r);
    auto M = [&](int row, int col) { return double(r.m[4 * row + col]); };
    // Rounding can carry the element just past 1, where asin gives NaN.
    const double s = std::clamp(-M(0, 1), -1.0, 1.0);
    const float z = float(std::asin(s));
    double x, y;
    if (z > -kPoleAngle && z < kPoleAngle) {
        x = std::atan2(M(2, 1), M(1, 1));
        y = std::atan2(M(0, 2), M(0, 0));
    } else if (z >= kPoleAngle) {
        // Row 2 is (sin(ax − ay), 0, cos(ax − ay)): X carries the combined turn.
        x = std::atan2(M(2, 0), M(2, 2));
        y = 0.0;
    } else {
        // Row 2 is (−sin(ax + ay), 0, cos(ax + ay)).
        x = std::atan2(-M(2, 0), M(2, 2));
        y = 0.0;
    }
    ax = float(x * kRadiansToDegrees);
    ay = float(y * kRadiansToDegrees);
    az = float(z * kRadiansToDegrees);
    return true;
}

void Quaternion::FromAnglesZXY(float ax, float ay, float az)
{
    const double rx = ax * kDegreesToRadians, ry = ay * kDegreesToRadians, rz = az * kDegreesToRadians;
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    Float4x4 m;
    m.m[0] = float(cz * cy - sz * sx * sy), m.m[1] = float(-sz * cx), m.m[2] = float(cy * sx * sz + cz * sy);
    m.m[4] = float(cz * sx * sy + sz * cy), m.m[5] = float(cz * cx), m.m[6] = float(sz * sy - cz * cy * sx);
    m.m[8] = float(-sy * cx), m.m[9] = float(sx), m.m[10] = float(cy * cx);
    FromMatrix(m);
}

bool Quaternion::ToAnglesZXY(float& ax, float& ay, float& az) const
{
    Float4x4 r;
    ToMatrix(r);
    auto M = [&](int row, int col) { return double(r.m[4 * row + col]); };
    const double s = std::clamp(M(2, 1), -1.0, 1.0);
    const float x = float(std::asin(s));
    double y, z;
    if (x > -kPoleAngle && x < kPoleAngle) {
        y = std::atan2(-M(2, 0), M(2, 2));
        z = std::atan2(-M(0, 1), M(1, 1));
    } else if (x >= kPoleAngle) {
        // With ax at 90, row 0 holds the sine and cosine of ay + az; at -90 it holds those of ay -
        // az, hence the minus sign below. Angles 90, 10, 30 read back as 90, 0, 40.
        y = 0.0;
        z = std::atan2(M(0, 2), M(0, 0));
    } else {
        y = 0.0;
        z = -std::atan2(M(0, 2), M(0, 0));
    }
    ax = float(x * kRadiansToDegrees);
    ay = float(y * kRadiansToDegrees);
    az = float(z * kRadiansToDegrees);
    return true;
}

void Quaternion::SnapAngles()
{
    const float step = AngleSnapping.angleStep;
    if (step < 1e-6f) return;
    float ax, ay, az;
    ToAnglesZXY(ax, ay, az);
    const Quaternion old = *this;
    FromAnglesZXY(SnapToStep(ax, step), SnapToStep(ay, step), SnapToStep(az, step));
    // A quaternion and its negative are the same rotation. Keeping the sign nearer the old value
    // stops a later Slerp from going the long way round.
    if (Dot(old) < 0.0f) Set(-x, -y, -z, -w);
}
