// MaterialShader: a material as one software-rendered frame shades it: its
// byte colours as floats, its factors, its shininess with a cut-off below
// which the power is not worth taking, copies of its eight texture channels
// with the weights by which each blends into the material colour, and one
// shading operation chosen by the channels in use. The operation fills the
// material half of a pixel's ShadeSample (ambient, diffuse and specular
// colours, alpha, the colour sum started with emission and scene ambient,
// and for bump and normal maps a perturbed normal) before the lights add
// theirs.
#pragma once

#include "draw/Material.h"

#include <cstdint>

class ScanlineBase;
struct ShadeSample;

// A colour with alpha, each 0..1 (texture results).
struct ShadeColour {
    float r = 0, g = 0, b = 0, a = 1;
};

class MaterialShader {
public:
    // The material's values, each inherited one taken from the defaults
    // instead (the material record itself is left alone: the project may be
    // drawn on another thread meanwhile). Texture channels count only when
    // the engine's textures flag is on.
    MaterialShader(const MaterialProperties& material, const MaterialProperties& defaults, const ScanlineBase& engine);

    using ShadeOperation = void (*)(const MaterialShader& shader, ShadeSample& sample);

    bool UsesEnvironment() const { return (channelMask >> CHANNEL_ENVIRONMENT) & 1; }
    bool Uses(int channel) const { return (channelMask >> channel) & 1; }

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
    TextureChannel channels[kTextureChannelCount];
    // How strongly each channel's texture result counts, and the untextured
    // value (1 - weight); the bump channel's weight is its amount / 30.
    float channelWeights[kTextureChannelCount] = {};
    float channelRests[kTextureChannelCount] = {};
    bool needsBlend = false;  // some channel's amount is not its default
    float flipGreen = 0.0f;   // nonzero: the normal map's green is flipped
    int32_t channelMask = 0;  // bit i: channel i in use
    ShadeOperation shade;
};

// Combines the colour c with the channel's texture at (u, v) by the
// channel's blend and alpha modes; the result's alpha starts at startAlpha
// (ApplyTextureChannel: 1).
ShadeColour ApplyTextureChannel(const TextureChannel& channel, const float c[3], float u, float v);
ShadeColour ApplyDiffuseTextureChannel(const TextureChannel& channel, const float c[3], float u, float v,
                                       float startAlpha);

// The six shading operations.
void ShadePlain(const MaterialShader& shader, ShadeSample& sample);
void ShadeDiffuseTexture(const MaterialShader& shader, ShadeSample& sample);
void ShadeDiffuseTextureBlend(const MaterialShader& shader, ShadeSample& sample);
void ShadeTextured(const MaterialShader& shader, ShadeSample& sample);
void ShadeTexturedBlend(const MaterialShader& shader, ShadeSample& sample);
void ShadeTexturedReflection(const MaterialShader& shader, ShadeSample& sample);

// Frees a chain of shaders linked by next.
void FreeShaderList(MaterialShader* head);
