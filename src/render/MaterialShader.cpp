#include "render/MaterialShader.h"

#include "draw/Material.h"
#include "render/ScanlineBase.h"

#include <cmath>

namespace {

void FromBytes(const ColorRGBA& c, float out[3])
{
    out[0] = float(c.r) / 255.0f;
    out[1] = float(c.g) / 255.0f;
    out[2] = float(c.b) / 255.0f;
}

// The values the lights work with, and the colour sum started with the
// emission and the scene's ambient light.
void Finish(const MaterialShader& m, ShadeSample& s, const float ambient[3], const float diffuse[3])
{
    for (int i = 0; i < 3; i++) {
        s.ambient[i] = ambient[i] * m.ambientFactor;
        s.diffuse[i] = diffuse[i] * m.diffuseFactor;
        s.specular[i] = m.specularColour[i] * m.specularFactor;
        s.colour[i] = m.emissiveColour[i] * m.emissiveFactor + s.ambient[i] * m.ambientLevel;
        s.specularSum[i] = 0.0f;
    }
}

} // namespace

MaterialShader::MaterialShader(const MaterialProperties& m, const MaterialProperties& defaults, const ScanlineBase& engine)
    : material(&m), ambientLevel(engine.ambientLevel), shade(ShadePlain)
{
    auto inherited = [&](int flag, float own, float fallback) { return m.inherit[flag] ? fallback : own; };
    ambientFromDiffuse = m.lockAmbientToDiffuse;
    FromBytes(m.diffuseColor, diffuseColour);
    FromBytes(ambientFromDiffuse ? m.diffuseColor : m.ambientColor, ambientColour);
    FromBytes(m.specularColor, specularColour);
    FromBytes(m.emissiveColor, emissiveColour);
    alpha = float(m.inherit[INHERIT_ALPHA] ? defaults.diffuseColor.a : m.diffuseColor.a) / 255.0f;
    ambientFactor = inherited(INHERIT_AMBIENT_FACTOR, m.ambientFactor, defaults.ambientFactor);
    diffuseFactor = inherited(INHERIT_DIFFUSE_FACTOR, m.diffuseFactor, defaults.diffuseFactor);
    specularFactor = inherited(INHERIT_SPECULAR_FACTOR, m.specularFactor, defaults.specularFactor);
    emissiveFactor = inherited(INHERIT_EMISSIVE_FACTOR, m.emissiveFactor, defaults.emissiveFactor);
    shininess = inherited(INHERIT_PHONG_SIZE, m.phongSize, defaults.phongSize);
    // ln 512: below the cut-off a power would add less than 1/512.
    specularCutoff = std::exp(-6.2383f / shininess);
    if (m.transparent) shaderFlags |= 0x20;
    const float power = inherited(INHERIT_BRILLIANCE, m.brilliance, defaults.brilliance);
    // A power that is not a number counts as not 1.
    if (diffuseFactor > 0.0f && !(power == 1.0f)) {
        shaderFlags |= 0x100;
        diffusePower = power;
        diffuseCutoff = std::exp(-6.2383f / diffusePower);
    }
}

void ShadePlain(const MaterialShader& m, ShadeSample& s)
{
    s.alpha = m.alpha;
    Finish(m, s, m.ambientColour, m.diffuseColour);
}

void ShadeWithDiffuse(const MaterialShader& m, ShadeSample& s, const float diffuse[3])
{
    s.alpha = m.alpha;
    Finish(m, s, m.ambientFromDiffuse ? diffuse : m.ambientColour, diffuse);
}

void FreeShaderList(MaterialShader* head)
{
    while (head) {
        MaterialShader* next = head->next;
        delete head;
        head = next;
    }
}
