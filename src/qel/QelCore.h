// The ray tracer's small records: the colour QelRGB, the ray QelRay, the
// shade record QelShadeRecord that one intersection query fills and shading
// reads, and the trace record QelTraceRecord a tracer reports a primary ray
// through. Plain values: they own nothing.
//
// Conventions of the whole ray tracer:
// - Single-precision floats; a hit distance of kQelNoHit (1e20) means nothing
//   was hit, and a distance counts as a hit below kQelHitLimit (5e19).
// - Every shade and trace record carries the index (0 to 15) of the rendering
//   thread; objects with per-query state keep one slot per thread index.
// - In shading, directions point away from the surface: wo towards the
//   viewer, wi towards the light or the sampled direction.
#pragma once

#include "foundation/Math3D.h"

#include <cmath>
#include <cstdint>

class QelMaterial;
class QelWorld;

constexpr float kQelNoHit = 1e20f;
constexpr float kQelHitLimit = 5e19f;
// Hits closer than this along a ray are ignored, so a ray leaving a surface
// does not hit it again at its origin.
constexpr float kQelHitEpsilon = 1e-5f;
// Squared lengths at or below this are not normalised.
constexpr float kQelTinySquared = 1e-20f;
constexpr int kQelMaxThreads = 16;
constexpr double kQelPi = 3.14159265358979;
constexpr double kQelTwoPi = 6.28318530717958;

// A linear, unclamped colour.
struct QelRGB {
    float r = 0.0f, g = 0.0f, b = 0.0f;

    QelRGB() = default;
    constexpr QelRGB(float red, float green, float blue) : r(red), g(green), b(blue) {}

    QelRGB& Set(float red, float green, float blue);
    // All three components to one value.
    QelRGB& Set(float all);

    QelRGB& Add(const QelRGB& other);
    QelRGB& Scale(float f);
    QelRGB& Modulate(const QelRGB& other);
    // Multiplies by 1 / f, formed once in double precision: a divisor of 0
    // gives infinite components, not an error.
    QelRGB& Divide(float f);
    // Componentwise; on equal components the value of b is taken.
    static QelRGB Min(const QelRGB& a, const QelRGB& b);
    static QelRGB Max(const QelRGB& a, const QelRGB& b);

    bool operator==(const QelRGB&) const = default;
    QelRGB operator+(const QelRGB& o) const { return {r + o.r, g + o.g, b + o.b}; }
    QelRGB operator*(const QelRGB& o) const { return {r * o.r, g * o.g, b * o.b}; }
    QelRGB operator*(float f) const { return {r * f, g * f, b * f}; }
    QelRGB operator/(float f) const { return QelRGB(*this).Divide(f); }
    QelRGB& operator+=(const QelRGB& o) { return Add(o); }
};

inline QelRGB operator*(float f, const QelRGB& c) { return c * f; }

constexpr QelRGB kQelBlack{};
constexpr QelRGB kQelWhite{1.0f, 1.0f, 1.0f};

struct QelRay {
    Point3 origin;
    Point3 direction{0.0f, 0.0f, 1.0f};
    // The analytic shapes ignore hits at or nearer than this distance.
    float tmin = kQelHitEpsilon;

    Point3 At(float t) const { return origin + direction * t; }
};

// A ray that leaves a surface at origin (a shadow, reflected or refracted
// ray). A hit point's coordinates carry a float error that grows with their
// magnitude (about 1e-5 at 100), so a fixed tolerance lets the ray find its
// own surface again and speckles shadows and mirrors in large scenes: the
// tolerance is kQelHitEpsilon × the largest coordinate, at least 1.
inline QelRay QelSurfaceRay(const Point3& origin, const Point3& direction)
{
    const float largest = std::fmax(std::fmax(std::fabs(origin.x), std::fabs(origin.y)), std::fabs(origin.z));
    return QelRay{origin, direction, kQelHitEpsilon * std::fmax(1.0f, largest)};
}

// One intersection query: built on the tracer's stack with the defaults
// below, filled by the nearest-hit search and read while shading the hit.
struct QelShadeRecord {
    bool hit = false;                  // some shape was hit
    QelMaterial* material = nullptr;   // the nearest shape's material, not owned
    Point3 hitPoint;                   // ray origin + t × direction
    Point3 localHitPoint;              // the hit point as the shape computed it
    Point3 normal{0.0f, 0.0f, 1.0f};
    Point3 tangent{0.0f, 1.0f, 0.0f};
    float u = 0.0f, v = 0.0f;          // texture coordinates
    QelRay ray;                        // the traced ray, copied by the tracer after a hit
    int32_t depth = 0;                 // recursion depth of the traced ray, 0 for primary rays
    QelWorld* world = nullptr;         // not owned
    int32_t threadIndex = 0;           // 0 .. kQelMaxThreads - 1
    uint32_t lightMask = 0;            // bit (i mod 32) for every light i that lit the point
    bool reflective = false, transparent = false;
    float t = 0.0f;                    // distance of the nearest hit
    QelRGB shapeColour;                // the colour stored in the nearest shape

    QelShadeRecord(QelWorld* world, int32_t threadIndex) : world(world), threadIndex(threadIndex) {}

    // Marks light lightIndex (in the world's light order) as one that lit
    // the point; bits wrap after 32 lights.
    void AddLitLight(int lightIndex) { lightMask |= LightBit(lightIndex); }
    static uint32_t LightBit(int lightIndex) { return 1u << (static_cast<uint32_t>(lightIndex) & 31u); }
};

// What a tracer reports of one primary ray besides its colour and distance
// (the shade record's t on a hit, kQelNoHit otherwise).
struct QelTraceRecord {
    Point3 normal{0.0f, 0.0f, -1.0f};  // (0, 0, −1) when nothing was hit
    QelMaterial* material = nullptr;   // null when nothing was hit
    int32_t threadIndex = 0;           // set by the caller, left unchanged
    uint32_t lightMask = 0;
    bool reflective = false, transparent = false;
};

// --- Internal assertions ------------------------------------------------------
// A programming error found while rendering (an operation no material calls,
// a sampler asked for before it was made): one trace line "Assertion failed:
// EXPRESSION, file FILE, line LINE" and the count below goes up. The caller
// then goes on with the value its contract names, in every build.
void QelReportAssertion(const char* expression, const char* file, int line);
// How many reports there have been since the program started.
int64_t QelAssertionCount();

#define QEL_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : QelReportAssertion(#expression, __FILE__, __LINE__))

// --- Vector helpers shared by the shapes, samplers and BRDFs -------------------
// The mirror of v about the unit normal n: −v + 2 (n·v) n.
inline Point3 QelMirror(const Point3& v, const Point3& n) { return -v + n * (2.0f * Dot(n, v)); }
// All three coordinates finite (no infinity, no NaN).
inline bool QelIsFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
// v at unit length, scaled by √(1 / |v|²) in double precision; unchanged when
// its squared length is at most kQelTinySquared.
Point3 QelNormalizedDouble(const Point3& v);
// v at unit length through FastInverseSqrt; unchanged when its squared length
// is at most kQelTinySquared.
Point3 QelNormalizedFast(const Point3& v);
