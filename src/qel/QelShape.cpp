/*
 * Intersects rays with the analytic shapes, draws sample points on them and picks the nearest hit
 * from a list. The sphere, disk and plane each solve their equation in a private Intersect shared
 * by Hit and ShadowHit, so shadow rays and other rays agree on where the surface lies; Hit then
 * fills the shade record. Sampling needs SetSampler first, otherwise SamplePoint falls back to a
 * fixed answer. QelNearestHit lets each shape write into the caller's record and sorts out
 * afterwards whose values stay there.
 */
#include "qel/QelShape.h"

#include "foundation/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Has to stay below kQelNoHit, or QelNearestHit, which takes only t < tmin, could not pick the
// disk. Being huge, it loses to ordinary geometry in front of it.
constexpr float kInfiniteDiskDistance = 5e19f;
constexpr float kPlaneBound = 1000.0f;

void PrintLine(int indent, const char* text)
{
    // A negative indent is clamped before the cast, which would otherwise turn it into an enormous
    // count. Indent 2 gives 8 spaces.
    const std::string spaces(static_cast<size_t>(indent > 0 ? indent : 0) * 4, ' ');
    DebugPrint("%s%s\n", spaces.c_str(), text);
}

}  // namespace

// --- Base -----------------------------------------------------------------------

QelShape::QelShape() = default;

QelShape::~QelShape() = default;

void QelShape::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    minimum = {};
    maximum = {};
}

void QelShape::AddObject(QelShape*) { QelReportAssertion("base function called", __FILE__, __LINE__); }

void QelShape::SetSampler(std::unique_ptr<QelSampler> prepared) { sampler.Set(std::move(prepared)); }

Point3 QelShape::SamplePoint(const QelShadeRecord&) const { return {}; }

float QelShape::Pdf(const QelShadeRecord&) const { return 1.0f; }

Point3 QelShape::GetNormal(const Point3&) const { return {0.0f, 1.0f, 0.0f}; }

void QelShape::PrintShapeTree(int indent, int) const
{
    PrintLine(indent, "*** QelShape::PrintShapeTree() - base function called ***");
}

// --- Sphere -------------------------------------------------------------------------

bool QelSphere::Intersect(const QelRay& ray, float& t) const
{
    // Solves |q + t·d|² = r² as a·t² + b·t + k = 0, so the direction need not have unit length.
    // From (0, 0, 5) along (0, 0, −1) at a unit sphere round the origin: a = 1, b = −10, k = 24,
    // discriminant 4, roots 4 and 6; t becomes 4 if tmin is below that.
    const Point3 q = ray.origin - centre;
    const Point3& d = ray.direction;
    const float a = Dot(d, d);
    // No direction, or no sphere: nothing to divide by.
    if (!(a > kQelTinySquared) || radius == 0.0f) return false;
    const float b = 2.0f * Dot(q, d);
    const float k = Dot(q, q) - radius * radius;
    const float discriminant = b * b - 4.0f * a * k;
    // Written as a negated test so that a NaN discriminant counts as a miss too.
    if (!(discriminant >= 0.0f)) return false;
    const float e = std::sqrt(discriminant);
    const float denominator = 2.0f * a;
    float root = (-b - e) / denominator;
    if (root > ray.tmin) {
        t = root;
        return true;
    }
    // The far root serves rays that start inside the sphere, whose near root is negative, and rays
    // leaving the surface, whose near root falls within tmin.
    root = (-b + e) / denominator;
    if (root > ray.tmin) {
        t = root;
        return true;
    }
    return false;
}

bool QelSphere::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    float root;
    if (!Intersect(ray, root)) return false;
    t = root;
    // Dividing the offset from the centre by the radius gives an outward unit normal without a
    // square root. Intersect has already turned away a zero radius.
    const Point3 n = (ray.origin - centre + ray.direction * root) / radius;
    sr.material = material;
    sr.normal = n;
    sr.localHitPoint = ray.At(root);
    // Around the equator u is 0 towards +z, 0.25 towards +x and −0.25 towards −x; v is 0.5 there.
    sr.u = static_cast<float>(std::atan2(double(n.x), double(n.z)) / kQelTwoPi);
    // Rounding can push n.y slightly past 1, where acos would give NaN; hence the clamp.
    sr.v = static_cast<float>(1.0 - std::acos(std::clamp(double(n.y), -1.0, 1.0)) / kQelPi);
    return true;
}

bool QelSphere::ShadowHit(const QelRay& ray, float& t) const { return Intersect(ray, t); }

void QelSphere::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    const float r = radius + kQelHitEpsilon;
    minimum = centre - Point3{r, r, r};
    maximum = centre + Point3{r, r, r};
}

Point3 QelSphere::SamplePoint(const QelShadeRecord& sr) const
{
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    if (!draws) return centre;
    return centre + draws->SampleHemisphere() * radius;
}

Point3 QelSphere::GetNormal(const Point3& point) const
{
    if (radius == 0.0f) return QelShape::GetNormal(point);
    return (point - centre) / radius;
}

// Has to be called again whenever radius changes, since Pdf returns the stored value. Radius 1
// gives about 0.0796; radius 0 gives 0 instead of an infinite density.
void QelSphere::SetInverseArea()
{
    const double area = 4.0 * kQelPi * double(radius) * double(radius);
    inverseArea = area > 0.0 ? static_cast<float>(1.0 / area) : 0.0f;
}

void QelSphere::PrintShapeTree(int indent, int) const
{
    char line[160];
    std::snprintf(line, sizeof line, "QelSphere centre (%g, %g, %g) radius %g", centre.x, centre.y, centre.z, radius);
    PrintLine(indent, line);
}

// --- Disk ---------------------------------------------------------------------------

bool QelDisk::Intersect(const QelRay& ray, float& t, Point3& p) const
{
    const float along = Dot(ray.direction, normal);
    // Parallel to the disk: no crossing.
    if (along == 0.0f) return false;
    // The normal's length cancels between dividend and divisor, so an unnormalised one gives the
    // same distance. With normal (0, 0, 2), centre at the origin and a ray from (0, 0, 5) along
    // (0, 0, −1): −10 / −2 = 5.
    const float root = Dot(centre - ray.origin, normal) / along;
    if (!(root >= ray.tmin)) return false;
    p = ray.At(root);
    // Compares squares to avoid a root. Change the size through SetRadius: writing radius alone
    // would move the bounding box but leave this rim and the density behind.
    if (!((p - centre).LengthSquared() < radiusSquared)) return false;
    t = root;
    return true;
}

bool QelDisk::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    Point3 p;
    if (!Intersect(ray, t, p)) return false;
    sr.material = material;
    sr.normal = normal;
    sr.localHitPoint = p;
    return true;
}

bool QelDisk::ShadowHit(const QelRay& ray, float& t) const
{
    Point3 p;
    return Intersect(ray, t, p);
}

void QelDisk::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    // A cube of this half-size holds the disk whatever way its normal points, because no point of
    // it is farther than radius from the centre.
    const float r = radius + kQelHitEpsilon;
    minimum = centre - Point3{r, r, r};
    maximum = centre + Point3{r, r, r};
}

Point3 QelDisk::SamplePoint(const QelShadeRecord& sr) const
{
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    if (!draws) return centre;
    // Two unit axes across the normal, which may be of any length.
    const Point3 w = QelNormalizedDouble(normal);
    // The helper vector is tilted slightly off the y axis so that a normal straight up still gives
    // a usable cross product: for w = (0, 1, 0) it is (−0.00764, 0, 0.00424) before normalising.
    const Point3 u = QelNormalizedDouble(Cross(Point3{0.00424f, 1.0f, 0.00764f}, w));
    // Needs no normalising: w and u are perpendicular unit vectors.
    const Point3 v = Cross(w, u);
    const Point2 d = draws->SampleUnitDisk();
    return centre + (u * d.x + v * d.y) * radius;
}

void QelDisk::SetRadius(float r)
{
    radius = r;
    radiusSquared = r * r;
    const double area = kQelPi * double(r) * double(r);
    inverseArea = area > 0.0 ? static_cast<float>(1.0 / area) : 0.0f;
}

void QelDisk::PrintShapeTree(int indent, int) const
{
    char line[200];
    std::snprintf(line, sizeof line, "QelDisk centre (%g, %g, %g) normal (%g, %g, %g) radius %g", centre.x, centre.y,
                  centre.z, normal.x, normal.y, normal.z, radius);
    PrintLine(indent, line);
}

// --- Infinite disk ------------------------------------------------------------------

bool QelInfiniteDisk::Hit(const QelRay& ray, float& t, QelShadeRecord&) const
{
    // The ray's origin and tmin play no part, only its direction. The dot product is a cosine only
    // if both vectors have unit length; a cosLimit of 0.5 then accepts rays within 60° of the
    // normal.
    if (!(Dot(normal, ray.direction) >= cosLimit)) return false;
    t = kInfiniteDiskDistance;
    return true;
}

void QelInfiniteDisk::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    minimum = {};
    maximum = {};
}

Point3 QelInfiniteDisk::SamplePoint(const QelShadeRecord& sr) const
{
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    if (!draws) return normal;
    // The cone's axis and width come from how the sampler was prepared, not from normal and
    // cosLimit here, so the owner has to keep the two in agreement.
    return draws->SampleCone();
}

void QelInfiniteDisk::PrintShapeTree(int indent, int) const
{
    char line[160];
    std::snprintf(line, sizeof line, "QelInfiniteDisk normal (%g, %g, %g) cosLimit %g", normal.x, normal.y, normal.z,
                  cosLimit);
    PrintLine(indent, line);
}

// --- Plane --------------------------------------------------------------------------

bool QelPlane::Intersect(const QelRay& ray, float& t) const
{
    const float along = Dot(ray.direction, normal);
    // Parallel to the plane: no distance at all, never a hit.
    if (along == 0.0f) return false;
    const float root = Dot(point - ray.origin, normal) / along;
    // A nearly parallel ray can divide out to infinity, which would pass the tmin test and give a
    // hit point that is not finite.
    if (!(root > ray.tmin) || !std::isfinite(root)) return false;
    t = root;
    return true;
}

bool QelPlane::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    if (!Intersect(ray, t)) return false;
    sr.material = material;
    sr.normal = normal;
    sr.localHitPoint = ray.At(t);
    return true;
}

bool QelPlane::ShadowHit(const QelRay& ray, float& t) const { return Intersect(ray, t); }

void QelPlane::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    minimum = {-kPlaneBound, -kPlaneBound, -kPlaneBound};
    maximum = {kPlaneBound, kPlaneBound, kPlaneBound};
}

void QelPlane::PrintShapeTree(int indent, int) const
{
    char line[160];
    std::snprintf(line, sizeof line, "QelPlane point (%g, %g, %g) normal (%g, %g, %g)", point.x, point.y, point.z,
                  normal.x, normal.y, normal.z);
    PrintLine(indent, line);
}

// --- Nearest hit ------------------------------------------------------------------

namespace {

// What a shape's Hit writes into the record.
struct ShapeWritten {
    // These must cover every field that a shape's Hit writes. One left out would keep the value of
    // the last shape hit, even if that shape lost.
    QelMaterial* material;
    Point3 localHitPoint, normal, tangent;
    float u, v;

    explicit ShapeWritten(const QelShadeRecord& sr)
        : material(sr.material), localHitPoint(sr.localHitPoint), normal(sr.normal), tangent(sr.tangent), u(sr.u),
          v(sr.v)
    {
    }
    void PutBack(QelShadeRecord& sr) const
    {
        sr.material = material;
        sr.localHitPoint = localHitPoint;
        sr.normal = normal;
        sr.tangent = tangent;
        sr.u = u;
        sr.v = v;
    }
};

}  // namespace

const QelShape* QelNearestHit(const QelShape* const* shapes, size_t count, const QelRay& ray, float& tmin,
                              QelShadeRecord& sr)
{
    const ShapeWritten before(sr);
    ShapeWritten best = before;
    const QelShape* winner = nullptr;
    tmin = kQelNoHit;
    // With hits at 7, 4 and 9 in that order, the second wins; the third still overwrites sr, and
    // PutBack restores the second's values at the end.
    for (size_t i = 0; i < count; i++) {
        float t;
        // Null entries are skipped, and t is read only after Hit has answered true, since a miss
        // may leave it unset.
        if (shapes[i] && shapes[i]->Hit(ray, t, sr) && t < tmin) {
            tmin = t;
            winner = shapes[i];
            // Copied at once, because the next shape's Hit may overwrite sr.
            best = ShapeWritten(sr);
        }
    }
    // With no winner, best still equals before, so this also undoes anything a rejected candidate
    // wrote.
    best.PutBack(sr);
    return winner;
}

bool QelHitShapes(const QelShape* const* shapes, size_t count, const QelRay& ray, QelShadeRecord& sr)
{
    float t;
    const QelShape* winner = QelNearestHit(shapes, count, ray, t, sr);
    if (!winner) return false;
    sr.hit = true;
    sr.hitPoint = ray.At(t);
    sr.t = t;
    // Taken from the winner after the search, so it needs no place in ShapeWritten.
    sr.shapeColour = winner->GetShapeColour();
    return true;
}
