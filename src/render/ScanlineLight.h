// ScanlineLight: one light of a software-rendered frame, in eye space. Each
// carries a shading operation that adds its ambient, diffuse and specular
// light to one pixel's ShadeSample, and a shadow operation that says how
// visible it is from that pixel. Shadow rays and volumes are not rendered
// yet: every light is fully visible.
#pragma once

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
    // Readies the light for a frame of the engine before it is rasterised.
    void PrepareFrame(const ScanlineBase& engine);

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
    int lightId = 0;
    bool castsShadows = false;
    bool rayTraced = false;
    bool soft = false;
    bool randomSampling = false;
    bool localViewer = false;
};

void ShadeInfiniteLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
void ShadePointLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
void ShadeSpotLight(const ScanlineLight& light, ShadeSample& sample, const MaterialShader& shader);
std::pair<float, float> ShadowNone(const ScanlineLight& light, const ShadeSample& sample);

// Frees a chain of lights linked by next.
void FreeLightList(ScanlineLight* head);
