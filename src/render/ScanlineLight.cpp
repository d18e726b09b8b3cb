/*
 * Computes how much light each lamp adds to a pixel and how much of it shadows let through.
 * PrepareFrame must run once the light's settings are final, because it picks the shade and shadow
 * functions and builds the tables they read. For each pixel, shade finds the direction and
 * falloff, then DiffuseAndSpecular calls back through light.shadow for the visibility. The soft
 * shadow functions draw their rays from program-wide point tables or from copies turned into the
 * light's frame. They also keep sampling positions between pixels, so a result can depend on which
 * pixels were shaded before.
 */
#include "render/ScanlineLight.h"

#include "render/MaterialShader.h"
#include "render/OccluderSet.h"
#include "render/ScanlineBase.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

struct SampleTables {
    float randomBall[kRandomBallCount * 3];
    float haltonDisk[kHaltonCount * 3];
    float haltonBall[kHaltonCount * 3];
};

// The base-b digits of i mirrored about the radix point.
double RadicalInverse(uint32_t i, uint32_t base)
{
    // For i = 6 in base 2 the digits 0, 1, 1 add 0, 0.25 and 0.125, giving 0.375.
    double result = 0.0, digit = 1.0 / base;
    for (; i; i /= base, digit /= base) result += double(i % base) * digit;
    return result;
}

// An integer noise in (-1, 1], wrapping 32-bit arithmetic.
double Noise(uint32_t k)
{
    const uint32_t m = (k << 13) ^ k;
    const uint32_t h = m * (m * m * 15731u + 789221u) - 771171059u;
    return 1.0 - double(h & 0x7FFFFFFFu) / 1073741824.0;
}

const SampleTables& Tables()
{
    // Concurrent first callers wait in call_once until the tables are full. The ScanlineLight
    // constructor calls this too, so the building cost falls there and not in the middle of
    // shading.
    static SampleTables tables;
    static std::once_flag built;
    std::call_once(built, [] {
        uint32_t n = 198234;
        // n moves on by three even when a point is rejected, while count grows only on acceptance.
        // The seed and the step together fix the table's contents.
        for (int count = 0; count < kRandomBallCount; n += 3) {
            const double x = Noise(n), y = Noise(n + 1), z = Noise(n + 2);
            if (x * x + y * y + z * z > 1.0) continue;
            float* p = tables.randomBall + 3 * count++;
            p[0] = float(x), p[1] = float(y), p[2] = float(z);
        }
        for (uint32_t i = 1, count = 0; count < kHaltonCount; i++) {
            const double x = RadicalInverse(i, 2) - 0.5, y = RadicalInverse(i, 3) - 0.5;
            // The centred square is cut to the disk of radius 0.5 by rejection. The first point, i
            // = 1, is (0, -0.1667) and is kept.
            if (x * x + y * y > 0.25) continue;
            float* p = tables.haltonDisk + 3 * count++;
            p[0] = float(x), p[1] = float(y), p[2] = 0.0f;
        }
        for (uint32_t i = 1, count = 0; count < kHaltonCount; i++) {
            const double x = RadicalInverse(i, 2) - 0.5, y = RadicalInverse(i, 3) - 0.5, z = RadicalInverse(i, 5) - 0.5;
            if (x * x + y * y + z * z > 0.25) continue;
            float* p = tables.haltonBall + 3 * count++;
            p[0] = float(x), p[1] = float(y), p[2] = float(z);
        }
    });
    return tables;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scaled to unit length unless too short to have a direction.
void Normalise(float* v)
{
    const float q = Dot(v, v);
    // The limit applies to the squared length, so vectors up to 1e-10 long stay as they are and a
    // zero vector causes no division by zero.
    if (q > 1e-20f) {
        const float k = 1.0f / std::sqrt(q);
        for (int i = 0; i < 3; i++) v[i] *= k;
    }
}

ScanlineLight::ShadeOperation ShadeFor(int kind)
{
    // Any kind other than 1 or 2 shades as an infinite light.
    return kind == 1 ? ShadePointLight : kind == 2 ? ShadeSpotLight : ShadeInfiniteLight;
}

// The diffuse and specular terms shared by the three kinds, towards the unit
// vector L with the factor a (distance and spot falloff).
void DiffuseAndSpecular(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m, const float* L, float a)
{
    float d = Dot(L, s.normal);
    // Surfaces turned away from the light leave here, before any shadow ray is spent on them.
    if (d <= 0.0f) return;
    float vis = 1.0f, lit = 1.0f;
    if (s.flags & 0x400) {
        const auto shadowed = light.shadow(light, s);
        vis = shadowed.first;
        lit = shadowed.second;
        // Both are zero only when nothing is lit and shadowLevel lets no diffuse light through; a
        // positive shadowLevel still needs the diffuse term below.
        if (vis == 0.0f && lit == 0.0f) return;
    }
    // A cosine at or below the cutoff removes the diffuse term but not the highlight, which is
    // still worked out below.
    if (m.shaderFlags & 0x100) d = d > m.diffuseCutoff ? std::pow(d, m.diffusePower) : 0.0f;
    const float k = light.intensity * d * a * vis;
    for (int i = 0; i < 3; i++) s.colour[i] += s.diffuse[i] * light.colour[i] * k;
    // The lit fraction only switches the highlight on or off: at 0.25 it is as strong as at 1,
    // since sk contains neither lit nor vis.
    if (!(lit > 0.0f)) return;
    const float* N = s.normal;
    float R[3];
    if (light.localViewer) {
        const float nv = 2.0f * Dot(N, s.view);
        for (int i = 0; i < 3; i++) R[i] = nv * N[i] - s.view[i];
    } else {
        // The reflection of the fixed view direction (0, 0, 1).
        R[0] = 2.0f * N[2] * N[0];
        R[1] = 2.0f * N[2] * N[1];
        R[2] = 2.0f * N[2] * N[2] - 1.0f;
    }
    // Dividing by R's own length keeps r a cosine even when the normal or view vector is not
    // exactly of unit length.
    const float inverse = FastInverseSqrt(Dot(R, R));
    const float r = Dot(R, L) * inverse;
    if (r <= m.specularCutoff) return;
    const float sk = std::pow(r, m.shininess) * light.intensity * a;
    for (int i = 0; i < 3; i++) s.specularSum[i] += s.specular[i] * light.colour[i] * sk;
}

// Towards a point or spot light: the unit vector, with the distance falloff;
// false when the point lies beyond the light's reach.
bool TowardsLight(const ScanlineLight& light, const ShadeSample& s, float* V, float* a)
{
    for (int i = 0; i < 3; i++) V[i] = light.position[i] - s.position[i];
    const float q = Dot(V, V);
    // Squared distances are compared, so falloffStart2 and falloffEnd2 must be kept as the squares
    // of falloffStart and falloffEnd. With a falloff from 10 to 30, a point at distance 15 gets
    // (30 - 15) / 20 = 0.75. On false, the caller's factor is left unset.
    if (q > light.falloffEnd2) return false;
    const float inverse = FastInverseSqrt(q);
    for (int i = 0; i < 3; i++) V[i] *= inverse;
    *a = q < light.falloffStart2 ? 1.0f : (light.falloffEnd - std::sqrt(q)) / (light.falloffEnd - light.falloffStart);
    return true;
}

} // namespace

const float* RandomBallTable() { return Tables().randomBall; }
const float* HaltonDiskTable() { return Tables().haltonDisk; }
const float* HaltonBallTable() { return Tables().haltonBall; }

// These defaults match kind 0 without shadows. Changing kind or the shadow flags later has no
// effect on the two pointers until PrepareFrame runs.
ScanlineLight::ScanlineLight() : shade(ShadeInfiniteLight), shadow(ShadowNone) { Tables(); }

void ScanlineLight::SetDirection(const float d[3])
{
    std::copy(d, d + 3, direction);
    Normalise(direction);
    // Near the vertical the cross product with (0, 1, 0) shrinks towards zero, so fixed axes are
    // used instead. Otherwise, direction (0, 0, 1) gives side (-1, 0, 0) and up (0, 1, 0).
    if (std::fabs(direction[1]) >= 0.999f) {
        upAxis[0] = 1, upAxis[1] = 0, upAxis[2] = 0;
        sideAxis[0] = 0, sideAxis[1] = 0, sideAxis[2] = 1;
        return;
    }
    // side = direction x (0, 1, 0), up = side x direction.
    sideAxis[0] = -direction[2], sideAxis[1] = 0.0f, sideAxis[2] = direction[0];
    Normalise(sideAxis);
    upAxis[0] = sideAxis[1] * direction[2] - sideAxis[2] * direction[1];
    upAxis[1] = sideAxis[2] * direction[0] - sideAxis[0] * direction[2];
    upAxis[2] = sideAxis[0] * direction[1] - sideAxis[1] * direction[0];
}

void ScanlineLight::PrepareFrame(const ScanlineBase& engine)
{
    for (float& c : ambient) c = 0.3f * intensity;
    // Soft shadows exist only with supersampling.
    if (!engine.antialias) soft = false;
    localViewer = engine.localViewer;
    shade = ShadeFor(kind);
    // Cleared before the early returns, so that no table from an earlier frame's settings survives
    // a change of mode.
    samplePattern.reset();
    randomDirections.reset();
    columnOffsets.reset();
    columnCounters.reset();
    columnCount = 0;
    if (!castsShadows) {
        shadow = ShadowNone;
        return;
    }
    if (!rayTraced) {
        shadow = ShadowFromVolumes;
        return;
    }
    if (!soft) {
        shadow = kind == 0 ? ShadowRayAlongDirection : ShadowRayToPoint;
        return;
    }
    // The counts come from project files unchecked: none would give no
    // visibility at all, fewer full than first samples more than full light.
    const int most = randomSampling ? kMostRandomSamples : 16;
    firstSamples = std::clamp(firstSamples, 1, most);
    // The lower bound is the already clamped firstSamples, so the order of these two lines
    // matters. With the fixed pattern, 20 first and 5 full samples become 16 and 16. The weights
    // must follow the clamping, or the shares would not add up to 1.
    fullSamples = std::clamp(fullSamples, firstSamples, most);
    firstWeight = 1.0f / float(firstSamples);
    fullWeight = 1.0f / float(fullSamples);

    // The light's frame: F away from the light, S and T across it.
    float F[3] = {-direction[0], -direction[1], -direction[2]}, S[3], T[3];
    Normalise(F);
    // S is upAxis x F and T is F x S, so a table point's z runs along F and its x and y run across
    // the light's axis.
    S[0] = upAxis[1] * F[2] - upAxis[2] * F[1];
    S[1] = upAxis[2] * F[0] - upAxis[0] * F[2];
    S[2] = upAxis[0] * F[1] - upAxis[1] * F[0];
    Normalise(S);
    T[0] = F[1] * S[2] - F[2] * S[1];
    T[1] = F[2] * S[0] - F[0] * S[2];
    T[2] = F[0] * S[1] - F[1] * S[0];
    auto place = [&](const float* p, float* out) {
        for (int i = 0; i < 3; i++) out[i] = p[0] * S[i] + p[1] * T[i] + p[2] * F[i];
    };
    // A cone of directions around the light's: about softRadius / 2 degrees
    // wide for the disk's points, softRadius for the unit ball's.
    auto cone = [&](const float* p, float* out) {
        place(p, out);
        // Dividing 2 pi softRadius by 360 turns degrees into radians. For softRadius 10, a unit
        // offset across the axis is 62.8 against 360, which is about 9.9 degrees.
        const float spread = 2.0f * 3.14159265f * softRadius;
        for (int i = 0; i < 3; i++) out[i] = out[i] * spread + direction[i] * 360.0f;
        Normalise(out);
    };
    if (randomSampling) {
        shadow = SoftShadowRandom;
        // Only infinite lights need directions of their own; point and spot lights read the shared
        // ball table and scale it per ray.
        if (kind == 0) {
            randomDirections.reset(new float[kHaltonCount * 3]);
            for (int k = 0; k < kHaltonCount; k++) cone(RandomBallTable() + 3 * k, randomDirections.get() + 3 * k);
        }
        return;
    }
    shadow = kind == 0 ? SoftShadowAlongCone : SoftShadowToArea;
    samplePattern.reset(new float[kHaltonCount * 3]);
    for (int k = 0; k < kHaltonCount; k++) {
        float* out = samplePattern.get() + 3 * k;
        // Point lights sample a ball and spots a flat disk across their axis. Both are stored
        // unscaled, as softRadius is applied for each ray in OccludedTowards.
        if (kind == 1)
            place(HaltonBallTable() + 3 * k, out);
        else if (kind == 2)
            place(HaltonDiskTable() + 3 * k, out);
        else
            cone(HaltonDiskTable() + 3 * k, out);
    }
    // One entry for every block of four columns a sample can fall in.
    columnCount = (engine.windowX1 >> 2) + 1;
    if (columnCount < 1) columnCount = 1;
    // The parentheses zero the arrays. A nonzero counter would make SoftFixed take the full sample
    // count from the first pixel.
    columnOffsets.reset(new int32_t[size_t(columnCount)]());
    columnCounters.reset(new int32_t[size_t(columnCount)]());
}

void ScanlineLight::AdvanceRow(const ScanlineBase&, int row)
{
    if (shadow != SoftShadowToArea && shadow != SoftShadowAlongCone) return;
    if (row % 4 != 0 || !columnOffsets || !columnCounters) return;
    for (int32_t b = 0; b < columnCount; b++) {
        if (columnCounters[b] > 0) columnCounters[b]--;
        // Offsets restart past the first sixteen groups of firstSamples points, at 48 for three
        // samples. This happens whether or not the block's counter is running.
        columnOffsets[b] = 16 * firstSamples;
    }
}

void ShadeInfiniteLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    // Ambient light is added before the facing and shadow tests, so it reaches shadowed and
    // averted surfaces too.
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i];
    DiffuseAndSpecular(light, s, m, light.direction, 1.0f);
}

void ShadePointLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    float V[3], a = 1.0f;
    // Beyond the light's reach even the ambient part is dropped.
    if (!TowardsLight(light, s, V, &a)) return;
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i] * a;
    DiffuseAndSpecular(light, s, m, V, a);
}

void ShadeSpotLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    float V[3], a = 1.0f;
    if (!TowardsLight(light, s, V, &a)) return;
    // V points to the light, so the cosine is 1 where direction also points from the surface back
    // to the light. With scale 10 and offset -9, a cosine of 0.95 gives 0.5, which the smoothing
    // below leaves at 0.5.
    const float spot = std::clamp(Dot(V, light.direction) * light.spotScale + light.spotOffset, 0.0f, 1.0f);
    // Smootherstep of the spot factor, times the distance falloff.
    const float f = spot * spot * spot * (spot * (6.0f * spot - 15.0f) + 10.0f) * a;
    if (f <= 0.0f) return;
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i] * f;
    DiffuseAndSpecular(light, s, m, V, f);
}

std::pair<float, float> ShadowNone(const ScanlineLight&, const ShadeSample&) { return {1.0f, 1.0f}; }

std::pair<float, float> ShadowFromVolumes(const ScanlineLight& light, const ShadeSample&)
{
    // Scanline::Resolve keeps this count while it draws layers: front faces before the surface
    // count -1 and back faces +1. A surface behind both faces is at 0 and lit; one behind the
    // front face alone is at -1 and shadowed.
    if (light.shadowVolumeCount == 0) return {1.0f, 1.0f};
    return {light.shadowLevel, 0.0f};
}

namespace {

OccluderSet* SetsOf(const ShadeSample& s) { return s.engine ? s.engine->occluders : nullptr; }

bool OccludedTowards(const ScanlineLight& light, const ShadeSample& s, const float* offset, float scale)
{
    // The fixed patterns have radius 0.5 and the random ball radius 1, so for one softRadius the
    // random area is twice as wide.
    const float p[3] = {light.position[0] + offset[0] * scale, light.position[1] + offset[1] * scale,
                        light.position[2] + offset[2] * scale};
    return OccludedToPoint(s, p, SetsOf(s));
}

// The fixed-pattern soft shadow: firstSamples rays from the pixel's place
// in the pattern, up to fullSamples in all when they disagree or the
// column block found a penumbra within the last rows.
std::pair<float, float> SoftFixed(const ScanlineLight& light, const ShadeSample& s, bool cone)
{
    int n = light.firstSamples, lit = 0, occluded = 0;
    float w = light.firstWeight;
    int32_t j = s.pattern * light.firstSamples;
    const int32_t b = std::clamp(s.x >> 2, 0, std::max(light.columnCount - 1, 0));
    const bool columns = light.columnOffsets && light.columnCounters;
    const float* pattern = light.samplePattern.get();
    for (int k = 0; k < n;) {
        // The double remainder keeps the index within 0 to 255 for negative j as well: -1 becomes
        // 255.
        const float* p = pattern + 3 * (((j % kHaltonCount) + kHaltonCount) % kHaltonCount);
        const bool hit = cone ? OccludedAlongDirection(s, p, SetsOf(s)) : OccludedTowards(light, s, p, light.softRadius);
        (hit ? occluded : lit)++;
        k++;
        j++;
        // Checked once, after the first group of rays. Taking the extra rays sets the counter back
        // to 8, so a block keeps full sampling while its pixels go on being tested. A single first
        // sample can never disagree with itself.
        if (k == light.firstSamples && columns && (light.columnCounters[b] != 0 || (lit >= 1 && occluded >= 1))) {
            j = light.columnOffsets[b];
            // The next pixel in this block goes on where these extra rays stop: with 3 first and
            // 12 full samples, an offset of 48 moves to 57.
            light.columnOffsets[b] = (light.columnOffsets[b] + light.fullSamples - light.firstSamples) % kHaltonCount;
            light.columnCounters[b] = 8;
            n = light.fullSamples;
            w = light.fullWeight;
        }
    }
    // With 8 of 12 rays lit and shadowLevel 0.3, visibility is (4 * 0.3 + 8) / 12 = 0.77 and the
    // lit fraction 0.67.
    return {(float(occluded) * light.shadowLevel + float(lit)) * w, float(lit) * w};
}

} // namespace

std::pair<float, float> ShadowRayToPoint(const ScanlineLight& light, const ShadeSample& s)
{
    if (OccludedToPoint(s, light.position, SetsOf(s))) return {light.shadowLevel, 0.0f};
    return {1.0f, 1.0f};
}

std::pair<float, float> ShadowRayAlongDirection(const ScanlineLight& light, const ShadeSample& s)
{
    if (OccludedAlongDirection(s, light.direction, SetsOf(s))) return {light.shadowLevel, 0.0f};
    return {1.0f, 1.0f};
}

std::pair<float, float> SoftShadowToArea(const ScanlineLight& light, const ShadeSample& s)
{
    // Without a pattern, one hard ray stands in for the area.
    if (!light.samplePattern) return ShadowRayToPoint(light, s);
    return SoftFixed(light, s, false);
}

std::pair<float, float> SoftShadowAlongCone(const ScanlineLight& light, const ShadeSample& s)
{
    if (!light.samplePattern) return ShadowRayAlongDirection(light, s);
    return SoftFixed(light, s, true);
}

std::pair<float, float> SoftShadowRandom(const ScanlineLight& light, const ShadeSample& s)
{
    ScanlineBase* engine = s.engine;
    const bool infinite = light.kind == 0;
    if (infinite && !light.randomDirections) return ShadowRayAlongDirection(light, s);
    const int period = infinite ? kHaltonCount : kRandomBallCount;
    int32_t* start = nullptr;
    if (engine && engine->columnSampleStarts && engine->columnSampleCount > 0)
        start = engine->columnSampleStarts + std::clamp(s.x >> 2, 0, engine->columnSampleCount - 1);
    int32_t cursor = start ? *start : engine ? engine->sampleCursor : 0;
    // The stored cursor may come from a light with the other period, so it is wrapped before use:
    // 5000 becomes 136 for a period of 256.
    cursor = ((cursor % period) + period) % period;
    int n = light.firstSamples, lit = 0, occluded = 0;
    float w = light.firstWeight;
    for (int k = 0; k < n; k++) {
        const bool hit = infinite ? OccludedAlongDirection(s, light.randomDirections.get() + 3 * cursor, SetsOf(s))
                                  : OccludedTowards(light, s, RandomBallTable() + 3 * cursor, light.softRadius);
        (hit ? occluded : lit)++;
        cursor = cursor + 1 == period ? 0 : cursor + 1;
        // Only disagreement among the first rays asks for more here; unlike the fixed pattern, no
        // column block remembers a penumbra.
        if (k == light.firstSamples - 1 && lit >= 1 && occluded >= 1) {
            n = light.fullSamples;
            w = light.fullWeight;
        }
    }
    // Saving the cursor makes the next pixel continue through the table instead of repeating the
    // same rays.
    if (start) *start = cursor;
    if (engine) engine->sampleCursor = cursor;
    return {(float(occluded) * light.shadowLevel + float(lit)) * w, float(lit) * w};
}

void FreeLightList(ScanlineLight* head)
{
    while (head) {
        // next must be read before its light is deleted. A null head frees nothing.
        ScanlineLight* next = head->next;
        delete head;
        head = next;
    }
}
