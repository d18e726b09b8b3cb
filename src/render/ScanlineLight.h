// ScanlineLight: one light of a software-rendered frame, in eye space. Each
// carries a shading operation that adds its ambient, diffuse and specular
// light to one pixel's ShadeSample, and a shadow operation that says how
// visible it is from that pixel: none, the rasteriser's shadow volumes, or
// shadow rays against the frame's occluder sets, hard (one ray) or soft
// (several rays towards points of an area or directions of a cone, more of
// them only near a penumbra).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class ScanlineBase;
class MaterialShader;
struct LightParameters;
struct ShadeSample;

class ScanlineLight {
public:
    using ShadeOperation = void (*)(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
    // (visibility, lit fraction): visibility scales the diffuse term, a lit
    // fraction of 0 removes the specular one.
    using ShadowOperation = std::pair<float, float> (*)(const ScanlineLight& light, const ShadeSample& sample);

    ScanlineLight();

    // Stores the direction at unit length with two unit axes across it.
    void SetDirection(const float d[3]);
    // Readies the light for a frame of the engine before it is rasterised:
    // the shadow operation and its sample tables. The sample counts are
    // brought into range: first at least 1, full at least first, both at
    // most 16 with the fixed pattern (and at most kMostRandomSamples with
    // random sampling).
    void PrepareFrame(const ScanlineBase& engine);
    // At every output row: every fourth row, column blocks that found a
    // penumbra count down, and their pattern offsets start again.
    void AdvanceRow(const ScanlineBase& engine, int row);

    static constexpr int kMostRandomSamples = 256;

    ShadeOperation shade;
    ShadowOperation shadow;
    ScanlineLight* next = nullptr;
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    // Towards the light for infinite lights; the light's axis for spots.
    float direction[3] = {1.0f, 1.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float upAxis[3] = {0.0f, 1.0f, 0.0f};
    float sideAxis[3] = {1.0f, 0.0f, 0.0f};
    float intensity = 0.8f;
    int kind = 0;  // 0 infinite, 1 point, 2 spot
    float falloffStart = 0.0f, falloffEnd = 0.0f;
    float falloffStart2 = 0.0f, falloffEnd2 = 0.0f;
    // Spot factor s = cos(angle) * spotScale + spotOffset.
    float spotScale = 0.0f, spotOffset = 0.0f;
    float shadowLevel = 0.3f;  // share of the diffuse light reaching a shadowed point
    float softRadius = 0.0f;
    int firstSamples = 3, fullSamples = 12;
    float firstWeight = 1.0f / 3.0f, fullWeight = 1.0f / 12.0f;
    int lightId = 0;
    bool castsShadows = false;
    bool rayTraced = false;
    bool soft = false;
    bool randomSampling = false;
    bool localViewer = false;
    // 256 placed sample points (point, spot) or cone directions (infinite).
    std::unique_ptr<float[]> samplePattern;
    std::unique_ptr<float[]> randomDirections;  // 256 cone directions
    // Per block of four columns: where the next penumbra samples start in
    // the pattern, and the rows-left counter of penumbra sampling.
    std::unique_ptr<int32_t[]> columnOffsets;
    std::unique_ptr<int32_t[]> columnCounters;
    int32_t columnCount = 0;
    // The light it was made from (shadow-volume faces name it), or null.
    const LightParameters* source = nullptr;
    // Nonzero: the current point is in this light's shadow volume.
    int32_t shadowVolumeCount = 0;
};

// The program-wide sample tables, built once (on the first call from any
// thread) and read-only afterwards: 13,377 points inside the unit ball, and
// 256 Halton points inside the disk (z 0) and the ball of radius 0.5; three
// floats a point.
constexpr int kRandomBallCount = 13377;
constexpr int kHaltonCount = 256;
const float* RandomBallTable();
const float* HaltonDiskTable();
const float* HaltonBallTable();

void ShadeInfiniteLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
void ShadePointLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
void ShadeSpotLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
std::pair<float, float> ShadowNone(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> ShadowFromVolumes(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> ShadowRayToPoint(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> ShadowRayAlongDirection(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> SoftShadowToArea(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> SoftShadowAlongCone(const ScanlineLight& light, const ShadeSample& sample);
std::pair<float, float> SoftShadowRandom(const ScanlineLight& light, const ShadeSample& sample);

// Frees a chain of lights linked by next.
void FreeLightList(ScanlineLight* head);
