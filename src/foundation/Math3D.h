// Value types of 2D and 3D geometry shared by the whole program.
//
// Conventions every caller relies on:
// - Points are row vectors multiplied on the left: p' = p·M. A Float4x4 is 16
//   floats row-major, element (r, c) at index 4r + c, translation in elements
//   12, 13, 14. That is also the memory order OpenGL's matrix calls expect.
// - Float4x4::Multiply(A, B) = A·B, which applies A first.
// - Quaternions are stored x, y, z, w (identity 0, 0, 0, 1); Multiply is the
//   Hamilton product a·b, which applies b first.
// - Rotations follow the right-hand rule. Euler angles are in degrees (XZY for
//   bone joints, ZXY for dialogs and scripts); axis-angle operations take radians.
#pragma once

#include <cmath>
#include <cstdint>

struct Float4x4;
struct Plane;
struct Quaternion;

constexpr double kDegreesToRadians = 0.017453292519943278;
constexpr double kRadiansToDegrees = 57.29577951308238;

struct Point2 {
    float x = 0.0f, y = 0.0f;

    bool operator==(const Point2&) const = default;
    Point2 operator+(const Point2& o) const { return {x + o.x, y + o.y}; }
    Point2 operator-(const Point2& o) const { return {x - o.x, y - o.y}; }
    Point2 operator-() const { return {-x, -y}; }
    Point2 operator*(float s) const { return {x * s, y * s}; }
    Point2 operator/(float s) const { return {x / s, y / s}; }
    Point2& operator+=(const Point2& o) { x += o.x; y += o.y; return *this; }
    Point2& operator-=(const Point2& o) { x -= o.x; y -= o.y; return *this; }
    Point2& operator*=(float s) { x *= s; y *= s; return *this; }
    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return std::sqrt(LengthSquared()); }
};

inline float Dot(const Point2& a, const Point2& b) { return a.x * b.x + a.y * b.y; }
// z of the 3D cross product: positive when b turns counterclockwise from a.
inline float Cross(const Point2& a, const Point2& b) { return a.x * b.y - a.y * b.x; }

struct IntPoint2 {
    int32_t x = 0, y = 0;

    bool operator==(const IntPoint2&) const = default;
    IntPoint2 operator+(const IntPoint2& o) const { return {x + o.x, y + o.y}; }
    IntPoint2 operator-(const IntPoint2& o) const { return {x - o.x, y - o.y}; }
};

struct Point3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    bool operator==(const Point3&) const = default;
    Point3 operator+(const Point3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Point3 operator-(const Point3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point3 operator-() const { return {-x, -y, -z}; }
    Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Point3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Point3& operator+=(const Point3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Point3& operator-=(const Point3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Point3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Point3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }

    // Scales to unit length in place. False, and unchanged, when the squared
    // length is at most 1e-20.
    bool Normalize();
    // A unit copy without a length test: callers pass non-zero vectors.
    Point3 Normalized() const;
    // True when any coordinate differs; NaN counts as different.
    bool NotEqual(const Point3& other) const;
    // Turns the point about a unit axis through the origin, angle in radians,
    // counterclockwise seen from the axis tip.
    void RotateAboutAxis(const Point3& axis, float angle);
    // Keeps the coordinate of largest magnitude, zeroing the others; ties prefer
    // x, then z over y when |x| >= |y|, else y.
    void KeepDominantAxis();
    // Each coordinate to the nearest multiple of step, ties away from zero.
    // A step below 1e-6 changes nothing.
    void SnapToGrid(float step);
    // Writes the point where the three planes meet. False, leaving the point
    // unchanged, when they do not meet in a single point (or nearly so).
    bool IntersectThreePlanes(const Plane& p1, const Plane& p2, const Plane& p3);
};

inline Point3 operator*(float s, const Point3& p) { return p * s; }
inline float Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 Cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(const Point3& a, const Point3& b) { return (a - b).Length(); }

// The points with a·x + b·y + c·z + d = 0.
struct Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    bool operator==(const Plane&) const = default;
    // Normal (P2 − P1) × (P3 − P1), made unit: counterclockwise points face the
    // viewer. For (nearly) collinear points the plane is (1, 0, 0, 0) and the
    // result false.
    bool FromThreePoints(const Point3& p1, const Point3& p2, const Point3& p3);
    float Distance(const Point3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

// A segment: only its start and unit direction take part in the line queries.
struct LineSegment {
    Point3 start;
    Point3 end;
    Point3 direction;

    // Parameters of the closest points of the two infinite lines,
    // start + t·direction, and their distance. Parallel lines give false and
    // 1e36 in all three.
    bool ClosestPointsOfTwoLines(const LineSegment& other, float& t1, float& t2, float& distance) const;
};

// The linear function f(p) = g·p + k over the triangle's plane that takes the
// three values at the three corners, returned as (g.x, g.y, g.z, k).
Plane LinearGradientOverTriangle(const Point3& p1, const Point3& p2, const Point3& p3, float value1,
                                 float value2, float value3);

// Clip outcode of a homogeneous point: 1 x < −w, 2 x > w, 4 y < −w, 8 y > w,
// 16 z < −w, 32 z > w.
int ComputeClipOutcode(const float p[4]);
inline int ComputeClipOutcode(float x, float y, float z, float w)
{
    const float p[4] = {x, y, z, w};
    return ComputeClipOutcode(p);
}

// v moved to the nearest multiple of step, ties away from zero (the rule of the
// grid and angle snapping). step must be positive.
float SnapToStep(float v, float step);

// The angle part of the program's grid settings (Grid Settings dialog).
struct AngleSnapSettings {
    bool angleSnap = false;   // snapping of rotations on or off
    bool rightAngles = false; // snap to 90 degrees instead of the step
    float angleStep = 5.0f;   // degrees
};
extern AngleSnapSettings AngleSnapping;

// An angle in degrees moved to the nearest multiple of the snap step (90 with
// right angles on), ties away from zero; unchanged while angle snapping is off.
float SnapAngle(float angle);

// Merges a box (minimum x, y, z, then maximum x, y, z) into box; the first
// box merged, while found is false, replaces it. Sets found.
void MergeBox(float box[6], const float other[6], bool& found);

struct Float4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int r, int c) { return m[4 * r + c]; }
    float At(int r, int c) const { return m[4 * r + c]; }
    // The first three entries of row r: an axis (0 to 2) or the origin (3).
    Point3 Row(int r) const { return {At(r, 0), At(r, 1), At(r, 2)}; }

    void SetIdentity();
    void Copy(const Float4x4& source);
    // out = A·B (A applied first). out may be A or B.
    static void Multiply(Float4x4& out, const Float4x4& a, const Float4x4& b);
    static Float4x4 Multiply(const Float4x4& a, const Float4x4& b);
    // The matrix that moves points by t.
    static Float4x4 Translation(const Point3& t)
    {
        Float4x4 out;
        out.m[12] = t.x;
        out.m[13] = t.y;
        out.m[14] = t.z;
        return out;
    }
    // This = inverse of source (which may be this matrix). A singular source
    // gives false and leaves this matrix the identity.
    bool Invert(const Float4x4& source);
    // The inverse into out, or the identity when there is none; *ok (when given)
    // tells which.
    Float4x4& Inverse(Float4x4& out, bool* ok = nullptr) const;
    Float4x4& Transpose(Float4x4& out) const;
    // Turns the first three columns of two rows; letter X, Y or Z in either
    // case, angle in radians. The Y rotation turns in the opposite sense to X and Z.
    void RotateAboutAxis(char axis, float angle);
    // This = Mq·this: the quaternion's rotation is applied before the matrix.
    void RotateByQuaternion(const Quaternion& q);

    // (p, 1)·M and (d, 0)·M.
    Point3 TransformPoint(const Point3& p) const;
    Point3 TransformVector(const Point3& d) const;
};

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    bool operator==(const Quaternion&) const = default;

    Quaternion Set(float nx, float ny, float nz, float nw);
    // (x, y, z, −w): the inverse rotation of a unit quaternion.
    Quaternion Inverse() const { return {x, y, z, -w}; }
    // out = this ⊗ r: rotating by out applies r first. out may be this or r.
    Quaternion& Multiply(Quaternion& out, Quaternion r) const;
    float Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    // The rotation matrix of the normalised quaternion; the identity when the
    // length is below 1e-6.
    void ToMatrix(Float4x4& out) const;
    // From the upper-left 3x3 block of a rotation matrix.
    bool FromMatrix(const Float4x4& m);
    // The rows of the rotation matrix (images of the unit axes). False, with the
    // unit axes written, when the length is below 1e-6.
    bool ToAxes(Point3& xAxis, Point3& yAxis, Point3& zAxis) const;
    // v = v·Mq.
    void RotateVector(Point3& v) const;
    Point3& RotatedVector(Point3& out, const Point3& v) const;

    // (axis·sin a, cos a) for a unit axis: the rotation by 2a.
    void FromAxisSinCos(const Point3& axis, float a);
    // Replaces the value by the rotation about axis by angle (radians).
    void SetAxisAngle(const Point3& axis, float angle);
    // The shortest rotation taking the unit vector from onto the unit vector to.
    // Opposite vectors give a half turn about fallbackAxis when given, else about
    // some vector perpendicular to to.
    void FromTwoVectors(const Point3& from, const Point3& to, const Point3* fallbackAxis = nullptr);
    // The rotation taking a onto c and then, turning about c, b onto d.
    void FromVectorPairs(const Point3& a, const Point3& b, const Point3& c, const Point3& d);
    // Orientations that map local +Z onto the direction, +Y towards up and +X
    // onto up × direction. False, leaving the value unchanged, for a zero
    // direction or one parallel to up.
    bool SetLookDirection(const Point3& dir, const Point3& up);
    bool SetLookAt(const Point3& from, const Point3& to, const Point3& up);

    // Spherical interpolation without a sign flip and without renormalising.
    // False when q0 and q1 are nearly opposite: out then heads for a quaternion
    // perpendicular to q0 instead of q1.
    static bool Slerp(Quaternion& out, const Quaternion& q0, const Quaternion& q1, float t);
    static bool Squad(Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b,
                      const Quaternion& q2, float t);

    // Euler angles in degrees. XZY: matrix Rx(ax)·Rz(az)·Ry(ay); ZXY:
    // Rz(az)·Rx(ax)·Ry(ay). At the poles (|az| or |ax| = 90) the other
    // angle that can't be told apart is reported as 0 (the Y angle).
    void FromAnglesXZY(float ax, float ay, float az);
    bool ToAnglesXZY(float& ax, float& ay, float& az) const;
    void FromAnglesZXY(float ax, float ay, float az);
    bool ToAnglesZXY(float& ax, float& ay, float& az) const;
    // Rounds each ZXY angle to the angle step, keeping the sign side of the
    // old value. Callers test the angle-snapping switch themselves.
    void SnapAngles();
};

// π in single precision, for angles of the views and the drags.
inline constexpr float kPiF = 3.14159265358979f;

// The vector turned by the rotation (v·Mq).
Point3 Rotated(const Quaternion& q, Point3 v);
// The vector made unit when it has a length; a (near) zero vector stays as it is.
Point3 UnitOrAsIs(Point3 v);

static_assert(sizeof(Point2) == 8 && sizeof(Point3) == 12 && sizeof(IntPoint2) == 8);
static_assert(sizeof(Quaternion) == 16 && sizeof(Float4x4) == 64 && sizeof(Plane) == 16);
