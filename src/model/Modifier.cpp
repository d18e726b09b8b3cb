/*
 * Moves single points according to five kinds of deformation and keeps the registry through which
 * the kinds are found and created. A caller sets the length, radius and parameters of a modifier,
 * lets it update its derived values, then passes points in one by one with their normalised
 * position. In all five kinds a point at t = 0 or below stays put, and the effect develops along z
 * up to t = 1. Creation goes from a name to an id to a factory in the current registry, which is
 * set up with the five kinds on first use if there is none.
 */
#include "model/Modifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

ModifierRegistry* theCurrentRegistry = nullptr;
// Indexed by the enum below. The initial values match a fresh registry, and RegisterModifierKinds
// overwrites them with the ids actually given out, which GetKindId then reports.
int32_t theKindIds[6] = {0, 1, 2, 3, 4, 5};
enum { BEND = 1, SWELL, SKEW, TAPER, TWIST };

// Points past the end get the full effect of t = 1 and no more. Callers have already returned for
// t at or below 0.
float Share(float t) { return std::min(t, 1.0f); }

} // namespace

bool Modifier::Deform(Point3&, float, float, float) { return true; }
// Leaves outside points where they are; of the kinds here only bend overrides this.
bool Modifier::DeformOutside(Point3&, float, float, float) { return true; }

// ---- Bend ----

bool BendModifier::SetParameter(int index, float value)
{
    if (index != 1) return false;
    angle = std::clamp(value, -360.0f, 360.0f);
    // The three cached values must always belong together; this is the matching set for angle 0.
    cachedAngle = 0.0f;
    cachedCos = 1.0f;
    cachedSin = 0.0f;
    UpdateDimensions();
    return true;
}

void BendModifier::UpdateDimensions()
{
    // The radius at which an arc of the given angle is as long as the modifier: length 2 and 90
    // degrees give about 1.273. Angle 0 has no such radius and would divide by zero; Deform
    // returns before using the 0 stored for it. A negative angle gives a negative radius and bends
    // the other way.
    bendRadius = angle == 0.0f ? 0.0f : length * 180.0f / (angle * 3.14159265358979f);
}

// Rolls the z axis onto a circle around x = bendRadius, z = 0. With length 2 and 90 degrees the
// axis end (0, 0, 2) lands at about (1.273, 0, 1.273).
bool BendModifier::Deform(Point3& p, float, float, float t)
{
    if (t <= 0.0f || angle == 0.0f) return true;
    float a = (t <= 1.0f ? angle * t : angle) * kDegrees;
    // Points at the same t, and all points past the end, share one angle, so runs of them need the
    // sine and cosine only once.
    if (a != cachedAngle) {
        cachedAngle = a;
        cachedCos = std::cos(a);
        cachedSin = std::sin(a);
    }
    const float r = bendRadius;
    const float dx = p.x - r;
    if (t <= 1.0f) {
        p.x = r + dx * cachedCos;
        p.z = -dx * cachedSin;
    } else {
        // Past the end the shape goes on straight in the direction the arc ends in, by the
        // distance the point lay beyond the length.
        const float beyond = p.z - length;
        p.x = r + dx * cachedCos + beyond * cachedSin;
        p.z = beyond * cachedCos - dx * cachedSin;
    }
    return true;
}

bool BendModifier::DeformOutside(Point3& p, float u, float v, float t)
{
    // Bends what sticks out beyond the end but lies within the cross-section; points to the side
    // of the box are left alone.
    if (std::fabs(u) <= 1.0f && std::fabs(v) <= 1.0f) return Deform(p, u, v, t);
    return true;
}

int32_t BendModifier::GetKindId() const { return theKindIds[BEND]; }

// ---- Swell ----

bool CurvatureModifier::SetParameter(int index, float value)
{
    if (index != 1) return false;
    swell = std::clamp(value, -1.0f, 1.0f);
    return true;
}

bool CurvatureModifier::Deform(Point3& p, float, float, float t)
{
    if (t <= 0.0f || t >= 1.0f) return true;
    // A parabola that is 1 at both ends and 1 + swell at t = 0.5. Swell 1 doubles the middle and
    // -1 shrinks it to the axis.
    const float f = 1.0f + 4.0f * swell * t * (1.0f - t);
    p.x *= f;
    p.y *= f;
    return true;
}

int32_t CurvatureModifier::GetKindId() const { return theKindIds[SWELL]; }

// ---- Skew ----

float SkewModifier::GetParameter(int index) const { return index == 1 ? skew : index == 2 ? angle : 0.0f; }
float SkewModifier::GetParameterMin(int index) const { return index == 2 ? -360.0f : 0.0f; }
float SkewModifier::GetParameterMax(int index) const { return index == 1 ? 1.0f : index == 2 ? 360.0f : 0.0f; }
const char* SkewModifier::GetParameterName(int index) const
{
    return index == 1 ? "skew" : index == 2 ? "angle" : "oops";
}

bool SkewModifier::SetParameter(int index, float value)
{
    if (index == 1) {
        skew = std::clamp(value, 0.0f, 1.0f);
        return true;
    }
    if (index == 2) {
        angle = std::clamp(value, -360.0f, 360.0f);
        // Kept with the angle so that Deform need not compute them for each point; setting angle
        // directly would leave them out of step.
        cosine = std::cos(angle * kDegrees);
        sine = std::sin(angle * kDegrees);
        return true;
    }
    return false;
}

bool SkewModifier::Deform(Point3& p, float, float, float t)
{
    if (t <= 0.0f) return true;
    // The shift grows evenly along the length: skew 0.5, radius 2 and t = 0.5 move a point by 0.5
    // in the direction of angle.
    const float d = skew * Share(t) * radius;
    p.x += cosine * d;
    p.y += sine * d;
    return true;
}

int32_t SkewModifier::GetKindId() const { return theKindIds[SKEW]; }

// ---- Taper ----

bool TaperModifier::SetParameter(int index, float value)
{
    if (index != 1) return false;
    taper = std::clamp(value, -1.0f, 1.0f);
    return true;
}

bool TaperModifier::Deform(Point3& p, float, float, float t)
{
    if (t <= 0.0f) return true;
    // Taper 1 draws the far end to a point, 0 changes nothing and -1 doubles the far end.
    const float f = 1.0f - taper * Share(t);
    p.x *= f;
    p.y *= f;
    return true;
}

int32_t TaperModifier::GetKindId() const { return theKindIds[TAPER]; }

// ---- Twist ----

bool TwistModifier::SetParameter(int index, float value)
{
    if (index != 1) return false;
    twist = std::clamp(value, -360.0f, 360.0f);
    return true;
}

bool TwistModifier::Deform(Point3& p, float, float, float t)
{
    if (t <= 0.0f) return true;
    const float b = twist * Share(t) * kDegrees;
    const float c = std::cos(b), s = std::sin(b);
    // Held in a local because the next line still needs the old p.x. A twist of 90 degrees takes
    // (1, 0) at the far end to (0, 1).
    const float x = p.x * c - p.y * s;
    p.y = p.x * s + p.y * c;
    p.x = x;
    return true;
}

int32_t TwistModifier::GetKindId() const { return theKindIds[TWIST]; }

// ---- Registry ----

ModifierRegistry::ModifierRegistry() : previous(theCurrentRegistry) { theCurrentRegistry = this; }

ModifierRegistry::~ModifierRegistry()
{
    // Registries nest, so they should go in the reverse order of their making; one that is not
    // current leaves the current one in place.
    if (theCurrentRegistry == this) theCurrentRegistry = previous;
}

ModifierRegistry& CurrentModifierRegistry()
{
    if (!theCurrentRegistry) {
        static ModifierRegistry fallback;
        // The constructor of fallback has already made it current, so the registrations, which
        // call this function again, find it and do not come back to this branch.
        if (fallback.entries.empty()) RegisterModifierKinds();
    }
    return *theCurrentRegistry;
}

// Names are not checked for duplicates, and a null name is stored as an empty one.
int32_t RegisterModifierKind(const char* name, ModifierFactory factory)
{
    ModifierRegistry& r = CurrentModifierRegistry();
    const int32_t id = r.nextId++;
    r.entries.push_back({name ? name : "", id, factory});
    return id;
}

void RegisterModifierKinds()
{
    theKindIds[BEND] = RegisterModifierKind("bend", BendModifier::Create);
    theKindIds[SWELL] = RegisterModifierKind("swell", CurvatureModifier::Create);
    theKindIds[SKEW] = RegisterModifierKind("skew", SkewModifier::Create);
    theKindIds[TAPER] = RegisterModifierKind("taper", TaperModifier::Create);
    theKindIds[TWIST] = RegisterModifierKind("twist", TwistModifier::Create);
}

int32_t FindModifierKind(const char* name)
{
    if (!name) return 0;
    for (const auto& e : CurrentModifierRegistry().entries)
        if (e.name == name) return e.id;
    return 0;
}

// The caller owns the new object.
Modifier* CreateModifier(int32_t id)
{
    for (const auto& e : CurrentModifierRegistry().entries)
        if (e.id == id && e.factory) return e.factory();
    return nullptr;
}
