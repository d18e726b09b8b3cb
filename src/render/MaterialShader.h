// MaterialShader: a material as one software-rendered frame shades it: its
// byte colours as floats, its factors, its shininess with a cut-off below
// which the power is not worth taking. Its operation fills the material half
// of a pixel's ShadeSample before the lights add theirs.
#pragma once

#include <cstdint>

class MaterialProperties;
class ScanlineBase;
struct ShadeSample;

class MaterialShader {
public:
    // The material's values, each inherited one taken from the defaults
    // instead (the material record itself is left alone: the project may be
    // drawn on another thread meanwhile).
    MaterialShader(const MaterialProperties& material, const MaterialProperties& defaults, const ScanlineBase& engine);

    using ShadeOperation = void (*)(const MaterialShader& shader, ShadeSample& sample);

    MaterialShader* next = nullptr;
    const MaterialProperties* material = nullptr;
    float ambientColour[3] = {};
    float diffuseColour[3] = {};
    float specularColour[3] = {};
    float emissiveColour[3] = {};
    float ambientLevel = 0.2f;
    float alpha = 1.0f;
    float ambientFactor = 0.0f, diffuseFactor = 0.0f, specularFactor = 0.0f, emissiveFactor = 0.0f;
    float shininess = 30.0f;
    float diffusePower = 1.0f;
    float diffuseCutoff = 0.0f;
    float specularCutoff = 0.0f;
    int32_t shaderFlags = 0;  // 0x20 transparent, 0x100 diffuse power
    bool ambientFromDiffuse = false;
    ShadeOperation shade;
};

// The shader's own colours.
void ShadePlain(const MaterialShader& shader, ShadeSample& sample);
// The given diffuse colour (a texture's sample, 0..1) in place of the
// shader's; the ambient colour follows it when the material locks them.
void ShadeWithDiffuse(const MaterialShader& shader, ShadeSample& sample, const float diffuse[3]);

// Frees a chain of shaders linked by next.
void FreeShaderList(MaterialShader* head);
