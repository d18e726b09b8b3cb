// The description of one light: kind, direction, colour and intensity, the
// radii of local and spot lights, the spot cone with its two falloff factors,
// and the shadow settings. Angles are in degrees.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class AttributeTree;

enum LightKind : int32_t {
    LIGHT_INFINITE = 0,  // directional
    LIGHT_LOCAL = 1,     // point
    LIGHT_SPOT = 2,
};

struct LightColor {
    float r = 1.0f, g = 1.0f, b = 1.0f;
    bool operator==(const LightColor&) const = default;
};

struct LightParameters {
    // The defaults below with their falloff factors.
    LightParameters();
    // Copies every field but the attributes link (a record keeps its own);
    // the direction is made unit length.
    void Assign(const LightParameters& other);

    // Falloff A and B from the two spot angles: for a direction at angle t
    // from the axis, A·cos t + B is 1 at the inner angle and 0 at the outer
    // one, linear in cos t between. An inner angle not below the outer one
    // counts as the outer angle - 0.01.
    void UpdateSpotFactors();
    // Store the angle (not clamped) and recompute the factors.
    void SetSpotInnerAngle(float degrees);
    void SetSpotOuterAngle(float degrees);

    int32_t firstValue = 0;  // carried for the scene and renderer code
    Point3 direction{0.0f, -1.0f, 0.0f};
    Point3 secondVector{0.0f, 200.0f, 0.0f};  // carried for the scene and renderer code
    LightColor color;
    float intensity = 1.0f;
    int32_t kind = LIGHT_INFINITE;
    float innerRadius = 500.0f;
    float outerRadius = 5000.0f;
    float spotInnerAngle = 30.0f;
    float spotOuterAngle = 40.0f;
    float falloffA = 0.0f;
    float falloffB = 0.0f;
    bool castShadow = false;
    bool rayTracedShadow = false;
    int32_t percentShadow = 70;
    bool soft = false;
    float softSize = 0.0f;
    bool monteCarlo = false;
    int32_t minSamples = 3;
    int32_t maxSamples = 12;
    int32_t lastValue = 0;  // carried for the scene and renderer code
    // The attributes of the light element that owns this record, not owned
    // (the light sets it when it hands the record to a drawer); null for a
    // record of no element. The ray tracer reads a soft light's "sampler".
    const AttributeTree* attributes = nullptr;
};
