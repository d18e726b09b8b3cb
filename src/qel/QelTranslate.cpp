/*
 * Turns a project material into one the ray tracer can shade, and does the shading for the Kx
 * kinds. Run reads colours, factors, channels and attributes into the translator's members, and
 * one Make method builds lobes from them. Textures are registered with the world as they are made,
 * while the lobes keep plain pointers to them and they in turn point to the project's texture
 * objects, which therefore have to outlive the rendering. When shading, the base material sums
 * ambient, emitted and lit light; the advanced one first perturbs the normal and later mixes in
 * transparency, environment and reflection, in that order.
 */
#include "qel/QelTranslate.h"

#include "draw/Material.h"
#include "foundation/Attribute.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "qel/QelLight.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A NaN passes through, because both comparisons with it are false; the attribute values and the
// brilliance are therefore tested before they come here.
float TranslateClamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

QelRGB TranslateColour(const ColorRGBA& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

// Strength of a bump percent for a weight divisor: percent / divisor scaled
// by 3.33333, held to -1 .. 1.
float BumpStrength(int32_t percent, float divisor)
{
    // At divisor 100 a percent of 15 gives about 0.5 and 30 about 1; at divisor 30 a percent of 9
    // already gives about 1. A negative percent gives a negative strength.
    return TranslateClamp(percent / divisor * 3.33333f, -1.0f, 1.0f);
}

// One texture channel as the translation reads it.
struct TranslatedChannel {
    // True only with a texture present, so code that has tested it may dereference the pointer.
    bool used = false;
    const TextureObject* texture = nullptr;
    int32_t percent = 100;
    // The percent over 100, not clamped: 150 gives 1.5 and -20 gives -0.2, so the code that uses
    // it sets its own limits.
    float weight = 1.0f;
    int32_t blendMode = BLEND_DECAL;
    int32_t alphaMode = ALPHA_NONE;
};

TranslatedChannel ReadChannel(const TextureChannel& channel)
{
    TranslatedChannel read;
    read.used = channel.inUse && channel.texture != nullptr;
    read.texture = channel.texture;
    read.percent = channel.percent;
    read.weight = channel.percent / 100.0f;
    read.blendMode = channel.blendMode;
    read.alphaMode = channel.alphaMode;
    return read;
}

bool ThirtyTwoBits(const TextureObject* texture)
{
    const TBBitmap24* image = texture ? texture->GetImage(0) : nullptr;
    return image && image->bitsPerPixel == 32;
}

// An attribute with the right name but another type counts as absent, so a "Kr" stored as a string
// leaves the default in force.
const Attribute* AttributeOfType(const Material& material, const char* name, AttributeType type)
{
    if (!material.attributes) return nullptr;
    const Attribute* found = material.attributes->FindAttribute(name);
    return found && found->type == type ? found : nullptr;
}

// Makes the translated materials and their textures, registering each
// texture with the world as it is made.
class Translator {
public:
    Translator(const Material& material, QelWorld& world) : material(material), world(world) {}

    QelMaterial* Run();

private:
    // Makes a new texture on each call, even for an image already in use, because colour and blend
    // mode are held in the texture and can differ between lobes.
    QelImageTexture* Image(const TextureObject* texture, const QelRGB& colour, int32_t blendMode, bool layer)
    {
        QelImageTexture* made = layer ? new QelImageTextureLayer : new QelImageTexture;
        made->image = texture;
        made->colour = colour;
        made->blendMode = blendMode;
        world.textures.push_back(made);
        return made;
    }

    // The Lambertian of a channel: textured (plain at weight 1 or more, else
    // blended with the colour) or the plain colour.
    std::unique_ptr<QelLambertian> Lambertian(const TranslatedChannel& channel, const QelRGB& colour, float kd,
                                              const QelRGB& textureColour, int32_t blendMode, bool layer)
    {
        if (!channel.used) {
            auto plain = std::make_unique<QelLambertian>();
            plain->cd = colour;
            plain->kd = kd;
            return plain;
        }
        std::unique_ptr<QelLambertianTex> textured;
        if (channel.weight >= 1.0f) {
            textured = std::make_unique<QelLambertianTex>();
        } else {
            auto blend = std::make_unique<QelLambertianTexBlend>();
            // A weight of 0.4 gives 0.4 texture and 0.6 colour; a negative weight counts as 0 and
            // leaves the colour alone.
            const float w = std::max(channel.weight, 0.0f);
            blend->textureWeight = w;
            blend->colourWeight = 1.0f - w;
            blend->blendColour = colour;
            textured = std::move(blend);
        }
        textured->kd = kd;
        // textureColour acts inside the texture, through its blend mode or layer alpha, before the
        // lobe mixes the result with blendColour.
        textured->texture = Image(channel.texture, textureColour, blendMode, layer);
        return textured;
    }

    // The glossy lobe of a channel, likewise.
    std::unique_ptr<QelGlossySpecular> Glossy(const TranslatedChannel& channel, const QelRGB& colour, float ks,
                                              float exponent)
    {
        std::unique_ptr<QelGlossySpecular> made;
        if (!channel.used) {
            made = std::make_unique<QelGlossySpecular>();
            made->cs = colour;
        } else {
            std::unique_ptr<QelGlossySpecularTex> textured;
            if (channel.weight >= 1.0f) {
                textured = std::make_unique<QelGlossySpecularTex>();
            } else {
                auto blend = std::make_unique<QelGlossySpecularBlend>();
                const float w = std::max(channel.weight, 0.0f);
                blend->textureWeight = w;
                blend->colourWeight = 1.0f - w;
                blend->cs = colour;
                textured = std::move(blend);
            }
            // Decal returns the image unchanged, so the black passed here has no effect.
            textured->texture = Image(channel.texture, kQelBlack, BLEND_DECAL, false);
            made = std::move(textured);
        }
        made->ks = ks;
        made->exponent = exponent;
        return made;
    }

    // Uses a Lambertian merely as a carrier for the map's texture, for bump and normal maps alike.
    // The channel's percent is not applied here; the caller turns it into a strength.
    void Bump(QelLambertianTex& holder, const TranslatedChannel& channel)
    {
        holder.texture = Image(channel.texture, kQelBlack, BLEND_DECAL, false);
        holder.kd = 1.0f;
    }

    QelMaterial* MakeTransparent();
    QelMaterial* MakeDielectric();
    QelMaterial* MakeGlossyReflector();
    QelMaterial* MakeKx();
    void SetAdvanced(QelKxAdvancedMaterial& m);

    const Material& material;
    QelWorld& world;
    // Run overwrites these before a Make method reads them, so the initial numbers do not reach a
    // material.
    QelRGB Ca, Cd, Cs, Ce;
    float A = 1.0f, Ka = 0.3f, Kd = 0.7f, Ks = 0.2f, Ke = 0.0f, B = 1.0f, P = 32.0f;
    bool flipU = false;
    bool lock = false;
    TranslatedChannel channels[kTextureChannelCount];
    bool layeredDiffuse = false;
    bool alphaFinalDiffuse = false;
    std::string specularKind;
    float Kr = 0.2f;
    float ior = 1.3f;
    const Attribute* unitDistance = nullptr;
    int32_t samples = 1;
};

// Loads the members first and chooses the Make method last, since those methods take their input
// from the members. A "class" attribute that is absent, of another type or not one of the three
// names ends in MakeKx; the comparison is case-sensitive. The pointer returned is the one added to
// the world's list.
QelMaterial* Translator::Run()
{
    static const MaterialProperties kDefaultSurface;
    const MaterialProperties& front = material.front ? *material.front : kDefaultSurface;
    lock = front.lockAmbientToDiffuse;
    // The lock gives ambient the diffuse colour here and the diffuse channel below, but the
    // ambient factor Ka stays its own.
    Ca = TranslateColour(lock ? front.diffuseColor : front.ambientColor);
    Cd = TranslateColour(front.diffuseColor);
    A = front.diffuseColor.a / 255.0f;
    Cs = TranslateColour(front.specularColor);
    Ce = TranslateColour(front.emissiveColor);
    Ka = front.ambientFactor;
    Kd = front.diffuseFactor;
    Ks = front.specularFactor;
    Ke = front.emissiveFactor;
    B = front.brilliance;
    P = front.phongSize;
    flipU = front.flipU;
    for (int k = 0; k < kTextureChannelCount; k++) channels[k] = ReadChannel(front.channels[k]);
    if (lock) channels[CHANNEL_AMBIENT] = channels[CHANNEL_DIFFUSE];
    const TranslatedChannel& diffuse = channels[CHANNEL_DIFFUSE];
    // Both alpha modes count only at 32 bits per pixel; at other depths the diffuse image is
    // treated as an ordinary one.
    layeredDiffuse = diffuse.used && diffuse.alphaMode == ALPHA_LAYER && ThirtyTwoBits(diffuse.texture);
    alphaFinalDiffuse = diffuse.used && diffuse.alphaMode == ALPHA_FINAL && ThirtyTwoBits(diffuse.texture);

    if (const Attribute* a = AttributeOfType(material, "specular", ATTR_STRING)) specularKind = a->GetString();
    const Attribute* kr = AttributeOfType(material, "Kr", ATTR_FLOAT);
    Kr = kr ? kr->floatValue : Ks;
    const Attribute* index = AttributeOfType(material, "IOR", ATTR_FLOAT);
    // A NaN from a file falls to the default rather than through the clamp.
    ior = index && !std::isnan(index->floatValue) ? TranslateClamp(index->floatValue, 1.0f, 3.0f) : 1.3f;
    unitDistance = AttributeOfType(material, "UnitDistance", ATTR_FLOAT);
    samples = QelSampleCount(world.samplesPerPixel);

    std::string kind;
    if (const Attribute* a = AttributeOfType(material, "class", ATTR_STRING)) kind = a->GetString();
    QelMaterial* made = kind == "transparent"       ? MakeTransparent()
                        : kind == "dielectric"      ? MakeDielectric()
                        : kind == "glossyreflector" ? MakeGlossyReflector()
                                                    : MakeKx();
    made->name = material.name;
    world.materials.push_back(made);
    return made;
}

QelMaterial* Translator::MakeTransparent()
{
    const TranslatedChannel& bump = channels[CHANNEL_BUMPMAP];
    QelTransparent* m;
    if (bump.used) {
        auto* bumped = new QelTransparentBTex;
        Bump(*bumped->bumpHolder, bump);
        bumped->hasBump = true;
        // The divisor is 100 here but 30 in the glossy reflector and the Kx material, so an equal
        // percent gives a weaker bump until both reach the limit.
        bumped->bumpStrength = BumpStrength(bump.percent, 100.0f);
        m = bumped;
    } else {
        m = new QelTransparent;
    }
    m->SetKd(Kd);
    m->SetKs(Ks);
    m->highlightBRDF->cs = Cs;
    m->highlightBRDF->exponent = P;
    // Alpha splits the light between mirror and transmission: A = 0.25 gives kr 0.25 and kt 0.75,
    // so the two sum to 1.
    m->mirrorBRDF->kr = A;
    m->transmitter->kt = 1.0f - A;
    m->transmitter->SetIndex(ior);
    m->transparent = true;
    return m;
}

QelMaterial* Translator::MakeDielectric()
{
    const TranslatedChannel& bump = channels[CHANNEL_BUMPMAP];
    QelDielectric* m;
    if (bump.used) {
        auto* bumped = new QelDielectricBTex;
        Bump(*bumped->bumpHolder, bump);
        bumped->hasBump = true;
        bumped->bumpStrength = BumpStrength(bump.percent, 100.0f);
        m = bumped;
    } else {
        m = new QelDielectric;
    }
    m->SetKs(Ks);
    m->highlightBRDF->cs = Cs;
    m->highlightBRDF->exponent = P;
    m->fresnelReflector->innerIndex = ior;
    m->fresnelReflector->outerIndex = 1.0f;
    m->fresnelTransmitter->innerIndex = ior;
    m->fresnelTransmitter->outerIndex = 1.0f;
    m->cfIn = Cd;
    // The flag restates whether the colour above it is white, so a change to the colour needs the
    // flag changed too.
    m->cfInWhite = Cd == kQelWhite;
    m->cfOut = kQelWhite;
    m->cfOutWhite = true;
    m->SetColour(Cd.r, Cd.g, Cd.b);
    if (unitDistance) {
        const float d = unitDistance->floatValue;
        // NaN becomes 10; 0 or a negative distance becomes 0.001.
        m->SetUnitDistance(std::isnan(d) ? 10.0f : TranslateClamp(d, 0.001f, 10000.0f));
    }
    m->transparent = true;
    return m;
}

QelMaterial* Translator::MakeGlossyReflector()
{
    auto* m = new QelGlossyReflector;
    const TranslatedChannel& bump = channels[CHANNEL_BUMPMAP];
    if (bump.used) {
        Bump(*m->bumpHolder, bump);
        m->hasBump = true;
        m->bumpStrength = BumpStrength(bump.percent, 30.0f);
    }
    m->reflectionLobe = Glossy(channels[CHANNEL_SPECULAR], Cs, Ks, P);
    m->diffuseBRDF = Lambertian(channels[CHANNEL_DIFFUSE], Cd, Kd, kQelBlack, BLEND_DECAL, false);
    m->SetKa(Ka);
    m->SetKd(Kd);
    m->SetKs(Ks);
    m->highlightBRDF->exponent = P;
    m->SetColour(Cd.r, Cd.g, Cd.b);
    // The amount and the lobe's strength are held to 0 .. 1, so that a "Kr"
    // above 1 cannot make the Phong weight 1 - kr negative.
    m->SetReflectionAmount(Kr);
    // Overrides the Ks that Glossy stored, using kr after its limits were applied, so this line
    // has to follow SetReflectionAmount.
    m->reflectionLobe->ks = m->kr;
    m->reflectionLobe->SetSamples(samples, P);
    return m;
}

QelMaterial* Translator::MakeKx()
{
    // Has to name each feature that SetAdvanced handles: one missing from this list would be lost
    // whenever it occurs alone, because the base material's Shade knows none of them.
    const bool advanced = A < 1.0f || channels[CHANNEL_TRANSPARENCY].used || B != 1.0f ||
                          channels[CHANNEL_BUMPMAP].used || channels[CHANNEL_NORMALMAP].used ||
                          channels[CHANNEL_ENVIRONMENT].used || alphaFinalDiffuse || specularKind == "reflection" ||
                          specularKind == "glossy";
    QelKxBaseMaterial* m;
    if (advanced) {
        auto* a = new QelKxAdvancedMaterial;
        SetAdvanced(*a);
        m = a;
    } else {
        m = new QelKxBaseMaterial;
    }
    const TranslatedChannel& ambient = channels[CHANNEL_AMBIENT];
    const TranslatedChannel& diffuse = channels[CHANNEL_DIFFUSE];
    m->kxAmbientBRDF = Lambertian(ambient, Ca, Ka, Ca, lock ? diffuse.blendMode : BLEND_DECAL, lock && layeredDiffuse);
    m->kxDiffuseBRDF = Lambertian(diffuse, Cd, Kd, Cd, diffuse.blendMode, layeredDiffuse);
    m->kxSpecularBRDF = Glossy(channels[CHANNEL_SPECULAR], Cs, Ks, P);
    m->kxEmissiveBRDF = Lambertian(channels[CHANNEL_EMISSIVE], Ce, Ke, kQelBlack, BLEND_DECAL, false);
    return m;
}

// Fills in the optional parts one by one and sets the flag that Shade tests for each. A part that
// is not asked for keeps its lobe from the constructor.
void Translator::SetAdvanced(QelKxAdvancedMaterial& m)
{
    const TranslatedChannel& transparency = channels[CHANNEL_TRANSPARENCY];
    if (A < 1.0f || transparency.used || alphaFinalDiffuse) {
        const QelRGB opacity{A, A, A};
        // The final-alpha mode wins over the transparency channel, and that over the plain A. With
        // a texture at full weight, A has no share in the opacity.
        if (alphaFinalDiffuse) {
            auto alpha = std::make_unique<QelLambertianTexAlpha>();
            alpha->texture = Image(channels[CHANNEL_DIFFUSE].texture, kQelBlack, BLEND_DECAL, false);
            m.transparencyBRDF = std::move(alpha);
        } else if (transparency.used) {
            std::unique_ptr<QelLambertianTex> alpha;
            if (transparency.weight >= 1.0f) {
                alpha = std::make_unique<QelLambertianTexAlpha>();
            } else {
                auto blend = std::make_unique<QelLambertianTexBlendAlpha>();
                const float w = std::max(transparency.weight, 0.0f);
                blend->textureWeight = w;
                blend->colourWeight = 1.0f - w;
                blend->blendColour = opacity;
                alpha = std::move(blend);
            }
            alpha->texture = Image(transparency.texture, kQelBlack, BLEND_DECAL, false);
            m.transparencyBRDF = std::move(alpha);
        } else {
            m.transparencyBRDF = std::make_unique<QelLambertian>();
            m.transparencyBRDF->cd = opacity;
        }
        m.transparencyBRDF->kd = 1.0f;
        m.transparent = true;
        m.hasTransparency = true;
    }
    if (B != 1.0f) {
        // A NaN differs from 1 and so gets here, then becomes 1 and leaves the flag off; 50 is
        // held to 32, and 0 is raised to 0.001.
        m.brilliance = std::isnan(B) ? 1.0f : TranslateClamp(B, 0.001f, 32.0f);
        m.hasBrilliance = m.brilliance != 1.0f;
    }
    const TranslatedChannel& bump = channels[CHANNEL_BUMPMAP];
    if (bump.used) {
        Bump(*m.bumpHolder, bump);
        m.hasBump = true;
        m.bumpStrength = BumpStrength(bump.percent, 30.0f);
    }
    const TranslatedChannel& normalMap = channels[CHANNEL_NORMALMAP];
    if (normalMap.used) {
        Bump(*m.normalMapHolder, normalMap);
        m.hasNormalMap = true;
        m.normalMapStrength = TranslateClamp(normalMap.weight, -1.0f, 1.0f);
        m.flipU = flipU;
    }
    const TranslatedChannel& environment = channels[CHANNEL_ENVIRONMENT];
    if (environment.used) {
        auto reflection = std::make_unique<QelEnvironmentReflectionTex>();
        reflection->kr = 1.0f;
        if (environment.texture->cubeMap) {
            auto* cube = new QelCubeMapTexture;
            cube->image = environment.texture;
            world.textures.push_back(cube);
            reflection->texture = cube;
        } else {
            auto* sphere = new QelSphericalTexture;
            sphere->image = environment.texture;
            world.textures.push_back(sphere);
            reflection->texture = sphere;
        }
        m.environmentBRDF = std::move(reflection);
        m.environmentAmount = TranslateClamp(environment.weight, 0.0f, 1.0f);
        // An amount of 0, from a zero or negative percent, leaves the environment off, so Shade
        // spends no lookup on it.
        m.hasEnvironment = m.environmentAmount > 0.0f;
    }
    if (specularKind == "reflection") {
        auto mirror = std::make_unique<QelPerfectSpecular>();
        mirror->cr = Cs;
        m.SetReflectionBRDF(std::move(mirror));
        m.SetReflectionAmount(Kr);
        // Set for the mirror only; the glossy branch leaves this flag alone. It travels through
        // the shade record to the tracer's trace record.
        m.reflective = true;
    } else if (specularKind == "glossy") {
        auto glossy = std::make_unique<QelGlossySpecular>();
        glossy->exponent = P;
        glossy->cs = Cs;
        glossy->SetSamples(samples, P);
        m.SetReflectionBRDF(std::move(glossy));
        m.SetReflectionAmount(Kr);
    }
}

}  // namespace

QelMaterial* TranslateMaterial(const Material& material, QelWorld& world) { return Translator(material, world).Run(); }

// --- Kx base -------------------------------------------------------------------------

QelKxBaseMaterial::QelKxBaseMaterial()
    : kxAmbientBRDF(std::make_unique<QelLambertian>()),
      kxDiffuseBRDF(std::make_unique<QelLambertian>()),
      kxSpecularBRDF(std::make_unique<QelGlossySpecular>()),
      kxEmissiveBRDF(std::make_unique<QelLambertian>())
{
}

QelKxBaseMaterial::~QelKxBaseMaterial() = default;

// Without a world or an ambient light only the emitted part remains. Also clears the light mask
// and copies the material's flags into the shade record, from which the tracer fills its trace
// record.
QelRGB QelKxBaseMaterial::AmbientAndEmitted(QelShadeRecord& sr, const Point3& wo) const
{
    QelLight* la = sr.world ? sr.world->ambientLight.get() : nullptr;
    QelRGB L = la ? kxAmbientBRDF->Rho(sr, wo) * la->L(sr) : kQelBlack;
    L += kxEmissiveBRDF->Rho(sr, wo);
    sr.lightMask = 0;
    sr.reflective = reflective;
    sr.transparent = transparent;
    return L;
}

QelRGB QelKxBaseMaterial::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = -sr.ray.direction;
    QelRGB L = AmbientAndEmitted(sr, wo);
    QelForEachLitLight(sr, [&](QelLight& light, const Point3& wi, float c) {
        L += (kxDiffuseBRDF->F(sr, wo, wi) + kxSpecularBRDF->F(sr, wo, wi)) * light.L(sr) * c;
    });
    return L;
}

// --- Kx advanced ---------------------------------------------------------------------

QelKxAdvancedMaterial::QelKxAdvancedMaterial()
    : bumpHolder(std::make_unique<QelLambertianTex>()),
      normalMapHolder(std::make_unique<QelLambertianTex>()),
      transparencyBRDF(std::make_unique<QelLambertian>()),
      environmentBRDF(std::make_unique<QelLambertian>()),
      reflectionBRDF(std::make_unique<QelLambertian>())
{
}

QelKxAdvancedMaterial::~QelKxAdvancedMaterial() = default;

// Takes ownership. This method and SetReflectionAmount both recompute hasReflection, so they may
// be called in either order, and a null lobe keeps Shade from using it.
void QelKxAdvancedMaterial::SetReflectionBRDF(std::unique_ptr<QelBRDF> brdf)
{
    reflectionBRDF = std::move(brdf);
    hasReflection = reflectionBRDF && kr > 0.0f;
}

void QelKxAdvancedMaterial::SetReflectionAmount(float amount)
{
    // NaN fails both comparisons and becomes 0, which turns reflection off; 1.5 becomes 1.
    kr = amount > 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f);
    hasReflection = reflectionBRDF && kr > 0.0f;
}

// The normal map starts from the normal that the bump map left in the record, so swapping the two
// lines can change the result when both are on.
void QelKxAdvancedMaterial::PerturbNormal(QelShadeRecord& sr, const Point3& wo) const
{
    if (hasBump) sr.normal = ApplyBumpMap(sr, wo, *bumpHolder, bumpStrength);
    if (hasNormalMap) sr.normal = ApplyNormalMap(sr, wo, *normalMapHolder, normalMapStrength, flipU);
}

QelRGB QelKxAdvancedMaterial::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = -sr.ray.direction;
    // Comes before the lobes and lights are evaluated, so that they are handed the perturbed
    // normal in the record; the trace record reports it too.
    PerturbNormal(sr, wo);
    QelRGB L = AmbientAndEmitted(sr, wo);
    QelRGB D, S;
    QelForEachLitLight(sr, [&](QelLight& light, const Point3& wi, float c) {
        const QelRGB Li = light.L(sr);
        // Brilliance bends the diffuse falloff alone: at 2, a cosine of 0.5 counts as 0.25, while
        // the highlight keeps 0.5.
        const float diffuseCosine = hasBrilliance ? std::pow(c, brilliance) : c;
        D += kxDiffuseBRDF->F(sr, wo, wi) * Li * diffuseCosine;
        S += kxSpecularBRDF->F(sr, wo, wi) * Li * c;
    });
    // The highlight S stays out of L, so that transparency can fade it while the environment mix
    // leaves it alone.
    L += D;
    if (hasTransparency) {
        const QelRGB behind = QelTraceOnward(sr, sr.ray.direction);
        const QelRGB rho = transparencyBRDF->Rho(sr, wo);
        // The mean opacity over the three channels: 0.5 in each gives about half the surface and
        // half of what lies straight behind it.
        const float t = (rho.r + rho.g + rho.b) * 0.333333f;
        L = L * t + behind * (1.0f - t);
        S = S * t;
    }
    if (hasEnvironment) {
        const QelRGB E = environmentBRDF->Rho(sr, wo);
        L = L * (1.0f - environmentAmount) + E * environmentAmount;
    }
    if (hasReflection) {
        Point3 wi;
        const QelRGB fr = reflectionBRDF->SampleF(sr, wo, wi);
        const QelRGB R = fr * QelTraceOnward(sr, wi) * Dot(sr.normal, wi);
        // The highlight is weighted with the reflection: kr = 0.25 gives 0.75 L + 0.25 (R + S).
        // Without reflection it is added whole.
        L = L * (1.0f - kr) + (R + S) * kr;
    } else {
        L += S;
    }
    return L;
}
