/*
 * Reduces a material record to plain floats once, then shades each pixel through the one function
 * that was picked for it. The constructor settles inherited values, copies the texture channels
 * and sets the shade pointer from the channels in use. An operation gathers ambient, diffuse,
 * specular and emissive colours, textured or not, and hands them to Finish, which scales them and
 * starts the sample's colour sum. Work that needs that sum or the final normal, such as the
 * environment reflection, has to come after Finish.
 */
#include "render/MaterialShader.h"

#include "model/Project.h"
#include "model/TextureObject.h"
#include "render/ScanlineBase.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps 0..255 to 0..1, so 255 gives exactly 1. Alpha is left out because the constructor reads it
// separately under its own inherit flag.
void FromBytes(const ColorRGBA& c, float out[3])
{
    out[0] = float(c.r) / 255.0f;
    out[1] = float(c.g) / 255.0f;
    out[2] = float(c.b) / 255.0f;
}

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// ln 512: below exp(-6.2383 / p) the power p would add less than 1/512.
constexpr float kCutoffExponent = -6.2383f;

// The values the lights work with, and the colour sum started with the
// emission and the scene's ambient light.
void Finish(const MaterialShader& m, ShadeSample& s, const float ambient[3], const float diffuse[3],
            const float specular[3], const float emissive[3])
{
    for (int i = 0; i < 3; i++) {
        s.ambient[i] = ambient[i] * m.ambientFactor;
        s.diffuse[i] = diffuse[i] * m.diffuseFactor;
        s.specular[i] = specular[i] * m.specularFactor;
        // The ambient term already holds ambientFactor here: ambient 0.5 with factor 0.6 and level
        // 0.2 adds 0.5 x 0.6 x 0.2 = 0.06.
        s.colour[i] = emissive[i] * m.emissiveFactor + s.ambient[i] * m.ambientLevel;
        s.specularSum[i] = 0.0f;
    }
}

void NormaliseShaded(float* v)
{
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A vector this short keeps its length, which avoids dividing by zero; a NaN length also fails
    // the test.
    if (q > 1e-20f) {
        const float k = FastInverseSqrt(q);
        for (int i = 0; i < 3; i++) v[i] *= k;
    }
}

// result x weight + own x rest, per component.
void Mix(const ShadeColour& result, const float own[3], float weight, float rest, float out[3])
{
    // With weight 0.25 and rest 0.75, a result of 1 over an own value of 0.2 gives 0.25 + 0.15 =
    // 0.4.
    out[0] = result.r * weight + own[0] * rest;
    out[1] = result.g * weight + own[1] * rest;
    out[2] = result.b * weight + own[2] * rest;
}

void Rgb(const ShadeColour& c, float out[3])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

ShadeColour FromTexture(const TextureColour& t) { return {t.red, t.green, t.blue, t.alpha}; }

// The diffuse colour of ShadeDiffuseTexture and its blend: the texture's
// result (mixed by the channel's weight when blend is set); the alpha is
// the texture's, never mixed.
void TexturedDiffuse(const MaterialShader& m, ShadeSample& s, bool blend, float diffuse[3])
{
    const ShadeColour c = ApplyDiffuseTextureChannel(m.channels[CHANNEL_DIFFUSE], m.diffuseColour, s.u, s.v, m.alpha);
    if (blend)
        Mix(c, m.diffuseColour, m.channelWeights[CHANNEL_DIFFUSE], m.channelRests[CHANNEL_DIFFUSE], diffuse);
    else
        Rgb(c, diffuse);
    // This is still the material's alpha for ALPHA_NONE and ALPHA_LAYER, since m.alpha was passed
    // in as the starting value.
    s.alpha = c.a;
}

// ShadeTextured, and with blend set ShadeTexturedBlend: every channel in
// use, each result mixed with the untextured value by the channel's weight
// when blending.
void Textured(const MaterialShader& m, ShadeSample& s, bool blend)
{
    float diffuse[3], ambient[3], specular[3], emissive[3];
    // Diffuse goes first: a locked ambient copies its result, and the transparency step below
    // starts from the alpha it leaves in the sample.
    if (m.Uses(CHANNEL_DIFFUSE)) {
        TexturedDiffuse(m, s, blend, diffuse);
    } else {
        Copy3(m.diffuseColour, diffuse);
        s.alpha = m.alpha;
    }
    // Gives a channel's colour, or the material's own colour unchanged when the channel is not in
    // use, so each output array is filled either way.
    auto channel = [&](int n, const float own[3], float out[3]) {
        if (!m.Uses(n)) {
            Copy3(own, out);
            return;
        }
        const ShadeColour t = ApplyTextureChannel(m.channels[n], own, s.u, s.v);
        if (blend)
            Mix(t, own, m.channelWeights[n], m.channelRests[n], out);
        else
            Rgb(t, out);
    };
    // A locked ambient follows the textured diffuse colour, and the ambient channel is then not
    // sampled at all.
    if (m.ambientFromDiffuse)
        Copy3(diffuse, ambient);
    else
        channel(CHANNEL_AMBIENT, m.ambientColour, ambient);
    channel(CHANNEL_SPECULAR, m.specularColour, specular);
    const TextureObject* emissiveTexture = m.channels[CHANNEL_EMISSIVE].texture;
    // Here (u, v, w) is a direction into the cube, and the texel replaces the emissive colour
    // without passing through the channel's blend mode.
    if (!blend && m.Uses(CHANNEL_EMISSIVE) && emissiveTexture && emissiveTexture->cubeMap)
        Rgb(FromTexture(SampleTextureCubeNearest(emissiveTexture, s.u, s.v, s.w)), emissive);
    else
        channel(CHANNEL_EMISSIVE, m.emissiveColour, emissive);

    const float a = s.alpha;
    // Alpha as a grey colour lets the channel's blend mode act on it: alpha 0.8 under BLEND_DARKEN
    // with a texel of 0.5 and ALPHA_NONE gives 0.4.
    const float grey[3] = {a, a, a};
    if (m.Uses(CHANNEL_TRANSPARENCY)) {
        const ShadeColour t = ApplyTextureChannel(m.channels[CHANNEL_TRANSPARENCY], grey, s.u, s.v);
        // Three ones average to 1.000002 with this factor, and BLEND_LIGHTEN can add past 1, hence
        // the clamp below.
        float average = (t.r + t.g + t.b) * 0.333334f;
        if (blend) average = m.channelWeights[CHANNEL_TRANSPARENCY] * average + m.channelRests[CHANNEL_TRANSPARENCY] * a;
        s.alpha = std::clamp(average, 0.0f, 1.0f);
    }

    const bool bump = m.Uses(CHANNEL_BUMPMAP), normalMap = m.Uses(CHANNEL_NORMALMAP);
    if (bump || normalMap) {
        // N points into the sample, so each Copy3 to it below is what the next step, and later the
        // reflection, reads as the normal.
        float* N = s.normal;
        const float* T = s.tangent;
        // The third axis, across normal and tangent, from the normal before
        // the bump map moves it.
        float B[3] = {N[1] * T[2] - N[2] * T[1], N[2] * T[0] - N[0] * T[2], N[0] * T[1] - N[1] * T[0]};
        NormaliseShaded(B);
        if (bump) {
            const ShadeColour t = ApplyTextureChannel(m.channels[CHANNEL_BUMPMAP], grey, s.u, s.v);
            const float k = blend ? m.channelWeights[CHANNEL_BUMPMAP] : 1.0f;
            // Green and blue tilt the normal along B and T, with 0.5 meaning no tilt; green 0.75
            // at k = 1 gives 0.5. The strength k scales only the tilt, while red scales the old
            // normal.
            const float across = (2.0f * t.g - 1.0f) * k, along = (2.0f * t.b - 1.0f) * k;
            float n[3];
            for (int i = 0; i < 3; i++) n[i] = across * B[i] + t.r * N[i] + along * T[i];
            NormaliseShaded(n);
            Copy3(n, N);
        }
        if (normalMap) {
            const ShadeColour t = ApplyTextureChannel(m.channels[CHANNEL_NORMALMAP], grey, s.u, s.v);
            // Green 0.75 becomes 0.5, or -0.5 when flipped.
            const float g = m.flipGreen != 0.0f ? 1.0f - 2.0f * t.g : 2.0f * t.g - 1.0f;
            const float r = 2.0f * t.r - 1.0f;
            float n[3];
            // N is the bumped normal if a bump map ran, while B still comes from the normal before
            // it. A texel of (0.5, 0.5, 1) leaves N as it was.
            for (int i = 0; i < 3; i++) n[i] = g * T[i] + t.b * N[i] - r * B[i];
            NormaliseShaded(n);
            if (blend) {
                for (int i = 0; i < 3; i++)
                    n[i] = m.channelWeights[CHANNEL_NORMALMAP] * n[i] + m.channelRests[CHANNEL_NORMALMAP] * N[i];
                // A weighted mean of two unit vectors is shorter than 1 unless they agree, so the
                // length is restored.
                NormaliseShaded(n);
            }
            Copy3(n, N);
        }
    }
    Finish(m, s, ambient, diffuse, specular, emissive);
}

// The current project's textures by name, for channels whose record was
// never resolved against the project (read only).
class CurrentProjectTextures : public TextureLookup {
public:
    TextureObject* FindTexture(const char* name) const override
    {
        // Without a current project the lookup yields null and the channel gets no texture from
        // here.
        return CurrentProject ? CurrentProject->FindTexture(name) : nullptr;
    }
};

} // namespace

// Keeps a pointer to the material record, which therefore has to outlive any use of that pointer.
// The shade pointer starts as ShadePlain, so leaving early below still gives a usable shader.
MaterialShader::MaterialShader(const MaterialProperties& m, const MaterialProperties& defaults, const ScanlineBase& engine)
    : material(&m), ambientLevel(engine.ambientLevel), shade(ShadePlain)
{
    auto inherited = [&](int flag, float own, float fallback) { return m.inherit[flag] ? fallback : own; };
    ambientFromDiffuse = m.lockAmbientToDiffuse;
    // The colours always come from the material itself; only alpha and the factors and powers
    // below can fall back to the defaults.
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
    // The cosine whose power just reaches 1/512: shininess 30 gives exp(-0.208), about 0.812.
    specularCutoff = std::exp(kCutoffExponent / shininess);
    for (int i = 0; i < kTextureChannelCount; i++) {
        channels[i] = m.channels[i];
        // A named texture the record has not been resolved to yet is still
        // the project's: the copy looks it up.
        if (channels[i].inUse && !channels[i].texture) channels[i].ResolveTexture(CurrentProjectTextures());
    }
    if (m.transparent) shaderFlags |= 0x20;
    const float power = inherited(INHERIT_BRILLIANCE, m.brilliance, defaults.brilliance);
    // A power that is not a number counts as not 1.
    if (diffuseFactor > 0.0f && !(power == 1.0f)) {
        // Otherwise the power stays 1 and its cut-off 0. A power of 2 gives a cut-off of about
        // 0.044.
        shaderFlags |= 0x100;
        diffusePower = power;
        diffuseCutoff = std::exp(kCutoffExponent / diffusePower);
    }
    flipGreen = m.flipU ? 1.0f : 0.0f;
    // With textures off the mask stays 0, so Uses is false for every channel and ShadePlain
    // remains the operation.
    if (!engine.textures) return;

    for (int i = 0; i < kTextureChannelCount; i++) {
        const TextureChannel& c = channels[i];
        if (c.inUse) channelMask |= 1 << i;
        const float amount = float(c.percent);
        if (i == CHANNEL_BUMPMAP) {
            // The bump channel's default strength is 30.
            channelRests[i] = 0.0f;
            // This weight may pass 1: an amount of 60 doubles the tilt. It is a strength and not a
            // share, which is why its rest is 0.
            channelWeights[i] = c.percent == 30 ? 1.0f : amount / 30.0f;
            if (c.percent != 30) needsBlend = true;
        } else if (c.percent >= 100) {
            // Amounts above 100 count as 100. Weight 1 with rest 0 makes Mix return the texture
            // result unchanged.
            channelWeights[i] = 1.0f;
            channelRests[i] = 0.0f;
        } else {
            // An amount of 40 gives weight 0.4 and rest 0.6.
            channelWeights[i] = amount / 100.0f;
            channelRests[i] = 1.0f - amount / 100.0f;
            needsBlend = true;
        }
    }
    if (Uses(CHANNEL_DIFFUSE))
        shade = channels[CHANNEL_DIFFUSE].percent < 100 ? ShadeDiffuseTextureBlend : ShadeDiffuseTexture;
    // The choices run from the simplest operation to the most general and a later one overrides an
    // earlier one, so their order matters. The diffuse-only operations survive only when no other
    // channel is in use.
    if (channelMask & ~(1 << CHANNEL_DIFFUSE)) shade = needsBlend ? ShadeTexturedBlend : ShadeTextured;
    if (Uses(CHANNEL_ENVIRONMENT)) shade = ShadeTexturedReflection;
}

ShadeColour ApplyDiffuseTextureChannel(const TextureChannel& channel, const float c[3], float u, float v,
                                       float startAlpha)
{
    const TextureColour t = SampleTextureUV(channel.texture, u, v);
    const float tc[3] = {t.red, t.green, t.blue};
    ShadeColour out;
    out.a = startAlpha;
    float* o[3] = {&out.r, &out.g, &out.b};
    // Here the texture's alpha is coverage: at 0 the colour c comes through untouched, and the
    // result keeps startAlpha.
    if (channel.alphaMode == ALPHA_LAYER) {
        for (int i = 0; i < 3; i++) {
            switch (channel.blendMode) {
            // With c = 0.8, texel 0.5 and alpha 0.5 this is 0.8 x (0.5 + 0.25) = 0.6, halfway
            // between c and the full product 0.4.
            case BLEND_DARKEN: *o[i] = c[i] * (1.0f - t.alpha + tc[i] * t.alpha); break;
            case BLEND_LIGHTEN: *o[i] = c[i] + tc[i] * t.alpha; break;
            default: *o[i] = c[i] + (tc[i] - c[i]) * t.alpha; break;
            }
        }
        return out;
    }
    // In the remaining modes the texture's alpha does not weight the colour; it is passed on as
    // the result's alpha, except under ALPHA_NONE.
    if (channel.alphaMode != ALPHA_NONE) out.a = t.alpha;
    for (int i = 0; i < 3; i++) {
        switch (channel.blendMode) {
        case BLEND_DARKEN: *o[i] = c[i] * tc[i]; break;
        case BLEND_LIGHTEN: *o[i] = c[i] + tc[i]; break;
        default: *o[i] = tc[i]; break;
        }
    }
    return out;
}

ShadeColour ApplyTextureChannel(const TextureChannel& channel, const float c[3], float u, float v)
{
    return ApplyDiffuseTextureChannel(channel, c, u, v, 1.0f);
}

void ShadePlain(const MaterialShader& m, ShadeSample& s)
{
    s.alpha = m.alpha;
    Finish(m, s, m.ambientColour, m.diffuseColour, m.specularColour, m.emissiveColour);
}

void ShadeDiffuseTexture(const MaterialShader& m, ShadeSample& s)
{
    float diffuse[3];
    TexturedDiffuse(m, s, false, diffuse);
    // A locked ambient has to take the textured diffuse, since m.ambientColour holds only the
    // untextured one.
    Finish(m, s, m.ambientFromDiffuse ? diffuse : m.ambientColour, diffuse, m.specularColour, m.emissiveColour);
}

void ShadeDiffuseTextureBlend(const MaterialShader& m, ShadeSample& s)
{
    float diffuse[3];
    TexturedDiffuse(m, s, true, diffuse);
    Finish(m, s, m.ambientFromDiffuse ? diffuse : m.ambientColour, diffuse, m.specularColour, m.emissiveColour);
}

void ShadeTextured(const MaterialShader& m, ShadeSample& s) { Textured(m, s, false); }

void ShadeTexturedBlend(const MaterialShader& m, ShadeSample& s) { Textured(m, s, true); }

void ShadeTexturedReflection(const MaterialShader& m, ShadeSample& s)
{
    // This has to run first: it leaves the bumped normal the reflection needs and, through Finish,
    // sets the colour sum that the reflection is added to.
    Textured(m, s, true);
    if (!m.Uses(CHANNEL_ENVIRONMENT)) return;
    // The view reflected about the normal, turned from eye into world space.
    const float* N = s.normal;
    // The eye is the origin of eye space, so the way back to it is the negated position. Its
    // length does not matter, as R is normalised afterwards.
    const float V[3] = {-s.position[0], -s.position[1], -s.position[2]};
    const float nv = 2.0f * (N[0] * V[0] + N[1] * V[1] + N[2] * V[2]);
    // R = 2(N.V)N - V: for N = (0, 0, 1) and V = (-1, 0, 1) it is (1, 0, 1), the sideways part
    // reversed.
    float R[3] = {nv * N[0] - V[0], nv * N[1] - V[1], nv * N[2] - V[2]};
    NormaliseShaded(R);
    float W[3] = {0, 0, 0};
    if (s.engine) {
        const float* inverse = s.engine->inverseViewRotation;
        // Each world component is R against one column of the nine values, with three entries to a
        // row.
        for (int r = 0; r < 3; r++) W[r] = inverse[r] * R[0] + inverse[3 + r] * R[1] + inverse[6 + r] * R[2];
    } else {
        Copy3(R, W);
    }
    const TextureObject* texture = m.channels[CHANNEL_ENVIRONMENT].texture;
    TextureColour e;
    if (texture && texture->cubeMap) {
        e = SampleTextureCubeBilinear(texture, W[0], W[1], W[2]);
    } else {
        // A latitude-longitude picture.
        float d[3] = {W[0], W[1], -W[2]};
        NormaliseShaded(d);
        const float pi = 3.14159265358979f;
        // World direction (0, 0, -1) lands in the middle of the picture at u = 0.5, and (1, 0, 0)
        // at u = 0.75.
        const float u = std::atan2(d[0], d[2]) / (2.0f * pi) + 0.5f;
        // Rounding may leave d[1] slightly beyond 1, where asin would return NaN. Straight up
        // gives v = 1.
        const float v = std::asin(std::clamp(d[1], -1.0f, 1.0f)) / pi + 0.5f;
        e = SampleTextureUV(texture, u, v);
    }
    // The reflection is added on top and takes nothing away from the colour beneath, so
    // channelRests plays no part here.
    const float k = m.channelWeights[CHANNEL_ENVIRONMENT];
    s.colour[0] += e.red * k;
    s.colour[1] += e.green * k;
    s.colour[2] += e.blue * k;
}

void FreeShaderList(MaterialShader* head)
{
    while (head) {
        // The link is read before the delete, because it lives inside the object being freed.
        MaterialShader* next = head->next;
        delete head;
        head = next;
    }
}
