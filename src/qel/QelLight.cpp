/*
 * Works out, for a point being shaded, where each light lies, how much of its light arrives and
 * whether an object is in the way. A caller asks for the direction first, builds the shadow ray
 * from it and then asks for the light. The area lights keep the sample of that first call in
 * arrays indexed by thread, so later calls must come from the same thread, before it asks for
 * another direction. The tests that look for blockers share one loop over the world's objects and
 * differ in the distance limit they pass.
 */
#include "qel/QelLight.h"

#include "qel/QelMaterial.h"
#include "qel/QelShape.h"
#include "qel/QelWorld.h"

#include <cmath>
#include <limits>

namespace {

// The basis vector crossed with the normal; off the axes, so that no normal
// is parallel to it.
constexpr Point3 kOccluderUp{0.0072f, 1.0f, 0.0034f};

// Normalize reports failure through its result; the vector is then replaced by (0, 0, 0), so the
// caller never sees one that is not of unit length or zero.
Point3 UnitOrZero(const Point3& v)
{
    Point3 unit = v;
    return unit.Normalize() ? unit : Point3{};
}

// The geometric factor −(n · ω) / distance², 0 where that is not a finite
// non-zero number.
float GeometricFactor(const Point3& n, const Point3& w, const Point3& from, const Point3& to)
{
    const float d2 = (from - to).LengthSquared();
    // The negated comparison also catches a NaN distance, which a plain "less or equal" would let
    // through.
    if (!(d2 > kQelTinySquared)) return 0.0f;
    // A light normal (0, −1, 0) with direction (0, 1, 0) at distance 2 gives 1 / 4 = 0.25. A
    // normal turned away from the point gives a negative factor, which is passed on.
    const float g = -Dot(n, w) / d2;
    return std::isfinite(g) ? g : 0.0f;
}

}  // namespace

// --- Base -----------------------------------------------------------------------------

QelLight::~QelLight() = default;

bool QelLight::InShadow(const QelRay&, const QelShadeRecord&) const { return false; }

float QelLight::G(const QelShadeRecord&) const { return 1.0f; }

// With G and Pdf both 1, the area-lighting weight G · c / Pdf shrinks to c, so unsampled lights
// work in that tracer unchanged.
float QelLight::Pdf(const QelShadeRecord&) const { return 1.0f; }

bool QelLight::Blocked(const QelRay& ray, const QelShadeRecord& sr, float limit)
{
    if (!sr.world) return false;
    for (const QelShape* shape : sr.world->objects) {
        float t;
        // t has no value until ShadowHit returns true, so the order of the two tests matters. A
        // hit exactly at the limit does not block.
        if (shape->ShadowHit(ray, t) && t < limit) return true;
    }
    return false;
}

int QelLight::Slot(const QelShadeRecord& sr)
{
    const int i = sr.threadIndex;
    QEL_ASSERT(i >= 0 && i < kQelMaxThreads);
    // The mask keeps the index inside the per-thread arrays even if the assertion lets the program
    // go on: with 16 slots, 17 becomes 1. It needs a power of two as the slot count.
    return i & (kQelMaxThreads - 1);
}

float QelFalloffFactor(float d2, float nearDistance, float nearDistanceSquared, float farDistance,
                       float farDistanceSquared)
{
    if (d2 > farDistanceSquared) return 0.0f;
    if (d2 < nearDistanceSquared) return 1.0f;
    // The square root is taken only between the two distances. With near 500 and far 5000, a
    // distance of 2750 gives 2250 / 4500 = 0.5.
    return (farDistance - std::sqrt(d2)) / (farDistance - nearDistance);
}

// --- Ambient ----------------------------------------------------------------------------

QelRGB QelAmbientLight::L(QelShadeRecord&) { return colour * ls; }

Point3 QelAmbientOccluder::GetDirection(QelShadeRecord& sr)
{
    const Point3 w = sr.normal;
    Point3 v = Cross(w, kOccluderUp);
    v.Normalize();
    const Point3 u = Cross(v, w);
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    // Without a sampler the fixed sample (0, 0, 1) maps onto the normal itself, so the occlusion
    // test looks straight up from the surface.
    const Point3 s = draws ? draws->SampleHemisphere() : Point3{0.0f, 0.0f, 1.0f};
    return u * s.x + v * s.y + w * s.z;
}

QelRGB QelAmbientOccluder::L(QelShadeRecord& sr)
{
    // One direction is tested per call, so each answer is either the full or the reduced ambient
    // light; gradual shading comes from averaging many calls.
    const QelRay shadowRay = QelSurfaceRay(sr.hitPoint, GetDirection(sr));
    if (InShadow(shadowRay, sr)) return colour * ls * minAmount;
    return colour * ls;
}

bool QelAmbientOccluder::InShadow(const QelRay& ray, const QelShadeRecord& sr) const
{
    return Blocked(ray, sr, std::numeric_limits<float>::infinity());
}

// --- Point ------------------------------------------------------------------------------

Point3 QelPointLight::GetDirection(QelShadeRecord& sr) { return UnitOrZero(position - sr.hitPoint); }

QelRGB QelPointLight::L(QelShadeRecord& sr)
{
    const float d2 = (position - sr.hitPoint).LengthSquared();
    if (!(d2 > kQelTinySquared)) return kQelBlack;
    if (!falloff) return colour * ls;
    return colour * ls *
           QelFalloffFactor(d2, nearDistance, nearDistanceSquared, farDistance, farDistanceSquared);
}

bool QelPointLight::InShadow(const QelRay& ray, const QelShadeRecord& sr) const
{
    // Measured from the ray's own origin, because a hit's t counts from there too; objects behind
    // the light stay beyond the limit.
    return Blocked(ray, sr, Distance(ray.origin, position));
}

void QelPointLight::SetFalloff(float nearValue, float farValue)
{
    // Switching the falloff off leaves the old distances stored. When they do change, the squares
    // must change with them, since the factor compares squares.
    falloff = nearValue > 0.0f;
    if (!falloff) return;
    nearDistance = nearValue;
    nearDistanceSquared = nearValue * nearValue;
    farDistance = farValue;
    farDistanceSquared = farValue * farValue;
}

// --- Spot -------------------------------------------------------------------------------

Point3 QelSpotLight::GetDirection(QelShadeRecord& sr) { return UnitOrZero(position - sr.hitPoint); }

QelRGB QelSpotLight::L(QelShadeRecord& sr)
{
    // Runs from the light to the point, the opposite of GetDirection, to match the sense of the
    // cone's axis.
    Point3 d = sr.hitPoint - position;
    if (!d.Normalize()) return kQelBlack;
    const float c = Dot(d, direction);
    float x = c * spotFactor1 + spotFactor2;
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    // This quintic has zero slope at 0 and 1, so neither cone edge shows as a crease. For x = 0.5
    // it gives 0.125 · (0.5 · −12 + 10) = 0.5.
    const float f = x * x * x * (x * (6.0f * x - 15.0f) + 10.0f);
    return colour * ls * f;
}

bool QelSpotLight::InShadow(const QelRay& ray, const QelShadeRecord& sr) const
{
    return Blocked(ray, sr, Distance(ray.origin, position));
}

void QelSpotLight::SetAngles(float inner, float outer)
{
    innerAngle = inner;
    outerAngle = outer;
    // Doubles keep the small difference of the cosines accurate. Angles 0.5236 and 0.6981 have
    // cosines of about 0.866 and 0.766, so the factors are about 10 and −7.66, and c = 0.816 lands
    // at x = 0.5.
    const double cosInner = std::cos(double(inner)), cosOuter = std::cos(double(outer));
    const double span = cosInner - cosOuter;
    // Equal cones: a hard edge at the angle.
    spotFactor1 = span > 1e-9 ? float(1.0 / span) : 1e9f;
    spotFactor2 = float(-cosOuter * double(spotFactor1));
}

// --- Infinite ------------------------------------------------------------------------------

QelRGB QelInfiniteLight::L(QelShadeRecord&) { return colour * ls; }

bool QelInfiniteLight::InShadow(const QelRay& ray, const QelShadeRecord& sr) const
{
    return Blocked(ray, sr, kQelNoHit);
}

// --- Area ------------------------------------------------------------------------------------

QelAreaLight::QelAreaLight()
{
    for (int i = 0; i < kQelMaxThreads; i++) lightNormal[i] = wi[i] = {0.0f, 1.0f, 0.0f};
}

Point3 QelAreaLight::GetDirection(QelShadeRecord& sr)
{
    const int i = Slot(sr);
    if (shape) {
        samplePoint[i] = shape->SamplePoint(sr);
        // The normal belongs to the point just sampled; L and G combine it with the direction
        // stored below, so these slots must be written together.
        lightNormal[i] = shape->GetNormal(samplePoint[i]);
    }
    Point3 w = samplePoint[i] - sr.hitPoint;
    w.Normalize();
    wi[i] = w;
    return w;
}

QelRGB QelAreaLight::L(QelShadeRecord& sr)
{
    const int i = Slot(sr);
    if (!ignoreFacing && !(-Dot(lightNormal[i], wi[i]) > 0.0f)) return kQelBlack;
    if (!material) return kQelBlack;
    const QelRGB e = material->GetEmittedRadiance(sr);
    if (!falloff) return e;
    const float d2 = (sr.hitPoint - position).LengthSquared();
    return e * QelFalloffFactor(d2, nearDistance, nearDistanceSquared, farDistance, farDistanceSquared);
}

bool QelAreaLight::InShadow(const QelRay& ray, const QelShadeRecord& sr) const
{
    // The sample's offset projected on the ray gives the parameter at which the ray reaches it,
    // the same scale as a shadow hit's t.
    return Blocked(ray, sr, Dot(samplePoint[Slot(sr)] - ray.origin, ray.direction));
}

float QelAreaLight::G(const QelShadeRecord& sr) const
{
    if (!shape) return 1.0f;
    const int i = Slot(sr);
    return GeometricFactor(lightNormal[i], wi[i], sr.hitPoint, samplePoint[i]);
}

float QelAreaLight::Pdf(const QelShadeRecord& sr) const { return shape ? shape->Pdf(sr) : 1.0f; }

void QelAreaLight::SetFalloff(float nearValue, float farValue)
{
    falloff = nearValue > 0.0f;
    if (!falloff) return;
    nearDistance = nearValue;
    nearDistanceSquared = nearValue * nearValue;
    farDistance = farValue;
    farDistanceSquared = farValue * farValue;
}

// --- Area spot --------------------------------------------------------------------------------

QelAreaSpotLight::QelAreaSpotLight()
{
    for (int i = 0; i < kQelMaxThreads; i++) lightNormal[i] = wi[i] = {0.0f, 1.0f, 0.0f};
}

Point3 QelAreaSpotLight::GetDirection(QelShadeRecord& sr)
{
    const int i = Slot(sr);
    if (shape) samplePoint[i] = shape->SamplePoint(sr);
    Point3 w = samplePoint[i] - sr.hitPoint;
    w.Normalize();
    wi[i] = w;
    return w;
}

float QelAreaSpotLight::G(const QelShadeRecord& sr) const
{
    const int i = Slot(sr);
    return GeometricFactor(lightNormal[i], wi[i], sr.hitPoint, samplePoint[i]);
}

float QelAreaSpotLight::Pdf(const QelShadeRecord& sr) const
{
    const float g = G(sr);
    // Returning G as the density cancels it in G · c / Pdf, which leaves c. Where G is 0, the 1
    // avoids 0 / 0 and the light adds nothing.
    return g != 0.0f ? g : 1.0f;
}

// --- Area infinite ----------------------------------------------------------------------------

QelAreaInfiniteLight::QelAreaInfiniteLight()
{
    for (int i = 0; i < kQelMaxThreads; i++) lightNormal[i] = wi[i] = {0.0f, 1.0f, 0.0f};
}

Point3 QelAreaInfiniteLight::GetDirection(QelShadeRecord& sr)
{
    const int i = Slot(sr);
    // The shape's sample is itself the direction here: the hit point is not subtracted and nothing
    // is normalised.
    if (shape) sampleDirection[i] = shape->SamplePoint(sr);
    wi[i] = sampleDirection[i];
    return sampleDirection[i];
}

float QelAreaInfiniteLight::G(const QelShadeRecord& sr) const
{
    const int i = Slot(sr);
    return GeometricFactor(lightNormal[i], wi[i], sr.hitPoint, sampleDirection[i]);
}

float QelAreaInfiniteLight::Pdf(const QelShadeRecord& sr) const
{
    const float g = G(sr);
    return g != 0.0f ? g : 1.0f;
}
