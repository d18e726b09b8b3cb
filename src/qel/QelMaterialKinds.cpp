/*
 * Turns a hit into a colour. The lit kinds start from an ambient term and add one term for each
 * lit light through a shared loop; mirror-like and see-through kinds then trace further rays from
 * the hit point and add what those bring back, weighted by their lobes. Where a kind bends the
 * normal, it does so first, because the light loop, the lobes and the cosines all read the normal
 * from the same shade record. Traced rays go through the world's tracer one depth level further,
 * and no depth is tested here, so ending the recursion is left to the tracer.
 */
#include "qel/QelMaterialKinds.h"

#include "qel/QelLight.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include <cmath>

namespace {

Point3 OutgoingOf(const QelShadeRecord& sr) { return -sr.ray.direction; }

QelRGB AmbientTerm(const QelLambertian& ambient, QelShadeRecord& sr, const Point3& wo)
{
    QelLight* la = sr.world ? sr.world->ambientLight.get() : nullptr;
    // With an occluder as the ambient light, this call draws a direction about the record's
    // current normal and casts a shadow ray of its own.
    return la ? ambient.Rho(sr, wo) * la->L(sr) : kQelBlack;
}

// The light loop from the ambient term L, with the record's mask cleared
// and the material's flags copied into it; term(light, wi, c) gives each lit
// light's addition.
template <class Term>
QelRGB KindsLightLoop(const QelMaterial& material, QelShadeRecord& sr, QelRGB L, Term term)
{
    // The ambient term arrives as a finished argument, so it was computed before this reset.
    // Clearing the mask keeps marks of earlier shading with the same record out of this loop.
    sr.lightMask = 0;
    sr.reflective = material.reflective;
    sr.transparent = material.transparent;
    QelForEachLitLight(sr, [&](QelLight& light, const Point3& wi, float c) { L += term(light, wi, c); });
    return L;
}

// QelTraceOnward with the distance to what the ray hit (kQelNoHit for
// nothing).
QelRGB TraceOnwardDistance(const QelShadeRecord& sr, const Point3& direction, float& distance)
{
    QelRGB seen;
    // Set before the test, so the caller gets a defined distance even when there is no world or
    // tracer to trace with.
    distance = kQelNoHit;
    if (sr.world && sr.world->tracer) {
        QelTraceRecord record;
        record.threadIndex = sr.threadIndex;
        sr.world->tracer->TraceRayRecord(seen, QelSurfaceRay(sr.hitPoint, direction), distance, sr.depth + 1, record);
    }
    return seen;
}

// c raised componentwise to the power x.
QelRGB FilterPower(const QelRGB& c, float x)
{
    // An exponent of 0 gives 1, which means no loss, and an exponent of 1 gives the filter colour
    // itself.
    return {std::pow(c.r, x), std::pow(c.g, x), std::pow(c.b, x)};
}

// Each call makes a separate lobe, so the ambient and diffuse coefficients of a material can
// differ.
std::unique_ptr<QelLambertian> BlackLambertian() { return std::make_unique<QelLambertian>(); }

}  // namespace

// The thread index travels with the ray, so that shading further along the path keeps using this
// thread's light slots and samplers.
QelRGB QelTraceOnward(const QelShadeRecord& sr, const Point3& direction)
{
    QelRGB seen;
    if (sr.world && sr.world->tracer)
        sr.world->tracer->TraceRayDepth(seen, QelSurfaceRay(sr.hitPoint, direction), sr.depth + 1, sr.threadIndex);
    return seen;
}

// --- Emissive ------------------------------------------------------------------------

QelRGB QelEmissive::GetEmittedRadiance(const QelShadeRecord&) const { return ce * ls; }

QelRGB QelEmissive::Shade(QelShadeRecord& sr) const
{
    // Only the side the normal points to glows when seen directly. GetEmittedRadiance has no such
    // test, because the area light checks the facing of its sample itself.
    return -Dot(sr.normal, sr.ray.direction) > 0.0f ? ce * ls : kQelBlack;
}

QelRGB QelEmissive::AreaLightShade(QelShadeRecord& sr) const { return Shade(sr); }

// --- Matte ---------------------------------------------------------------------------

QelMatte::QelMatte() : ambientBRDF(BlackLambertian()), diffuseBRDF(BlackLambertian()) {}

QelMatte::~QelMatte() = default;

void QelMatte::SetColour(float r, float g, float b)
{
    // Sets the colours only; the strengths kd of the two lobes stay as they were.
    ambientBRDF->cd.Set(r, g, b);
    diffuseBRDF->cd.Set(r, g, b);
}

QelRGB QelMatte::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    return KindsLightLoop(*this, sr, AmbientTerm(*ambientBRDF, sr, wo), [&](QelLight& light, const Point3& wi, float c) {
        return diffuseBRDF->F(sr, wo, wi) * light.L(sr) * c;
    });
}

QelRGB QelMatte::AreaLightShade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    return KindsLightLoop(*this, sr, AmbientTerm(*ambientBRDF, sr, wo), [&](QelLight& light, const Point3& wi, float c) {
        // One sample stands for the whole light: G accounts for its tilt and distance, and
        // dividing by the density makes the average over samples come out right. G 0.25, c 0.8 and
        // Pdf 0.5 weigh the sample by 0.4.
        return diffuseBRDF->F(sr, wo, wi) * light.L(sr) * (light.G(sr) * c / light.Pdf(sr));
    });
}

// --- Textured matte ------------------------------------------------------------------

QelMatteTex::QelMatteTex()
    : ambientBRDF(BlackLambertian()),
      diffuseBRDF(BlackLambertian()),
      ambientTextureBRDF(std::make_unique<QelLambertianTex>()),
      diffuseTextureBRDF(std::make_unique<QelLambertianTex>())
{
}

QelMatteTex::~QelMatteTex() = default;

QelRGB QelMatteTex::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    const float w = textureWeight;
    return KindsLightLoop(*this, sr, AmbientTerm(*ambientBRDF, sr, wo), [&](QelLight& light, const Point3& wi, float c) {
        // A linear blend: weight 0 shows the plain colour, 1 the texture, and 0.25 three parts
        // plain to one part texture.
        const QelRGB f = diffuseBRDF->F(sr, wo, wi) * (1.0f - w) + diffuseTextureBRDF->F(sr, wo, wi) * w;
        return f * light.L(sr) * c;
    });
}

// --- Phong ---------------------------------------------------------------------------

QelPhong::QelPhong()
    : ambientBRDF(BlackLambertian()), diffuseBRDF(BlackLambertian()), highlightBRDF(std::make_unique<QelGlossySpecular>())
{
}

QelPhong::~QelPhong() = default;

void QelPhong::SetColour(float r, float g, float b)
{
    ambientBRDF->cd.Set(r, g, b);
    diffuseBRDF->cd.Set(r, g, b);
}

// Takes wo from the caller so that the derived kinds can use it as their base layer. The loop
// copies the flags of the actual object, so a derived kind's reflective or transparent setting
// reaches the record here.
QelRGB QelPhong::PhongShade(QelShadeRecord& sr, const Point3& wo) const
{
    return KindsLightLoop(*this, sr, AmbientTerm(*ambientBRDF, sr, wo), [&](QelLight& light, const Point3& wi, float c) {
        return (diffuseBRDF->F(sr, wo, wi) + highlightBRDF->F(sr, wo, wi)) * light.L(sr) * c;
    });
}

QelRGB QelPhong::Shade(QelShadeRecord& sr) const { return PhongShade(sr, OutgoingOf(sr)); }

// --- Reflective ----------------------------------------------------------------------

QelReflective::QelReflective() : mirrorBRDF(std::make_unique<QelPerfectSpecular>()) { reflective = true; }

QelReflective::~QelReflective() = default;

QelRGB QelReflective::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    QelRGB L = PhongShade(sr, wo);
    Point3 wi;
    // SampleF fills in wi, so it has to run before the ray is traced and the cosine taken.
    const QelRGB fr = mirrorBRDF->SampleF(sr, wo, wi);
    return L + fr * QelTraceOnward(sr, wi) * Dot(sr.normal, wi);
}

// --- Glossy reflector ----------------------------------------------------------------

QelGlossyReflector::QelGlossyReflector()
    : reflectionLobe(std::make_unique<QelGlossySpecular>()), bumpHolder(std::make_unique<QelLambertianTex>())
{
    reflectionLobe->cs = kQelWhite;
    reflective = true;
}

QelGlossyReflector::~QelGlossyReflector() = default;

void QelGlossyReflector::SetReflectionAmount(float amount)
{
    // Keeps kr within 0 .. 1, so that the share 1 − kr left for direct light is never negative; a
    // NaN amount fails both comparisons and becomes 0.
    kr = amount > 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f);
}

void QelGlossyReflector::PerturbNormal(QelShadeRecord& sr, const Point3& wo) const
{
    // Overwrites the record's normal, so a second call on the same record would bend the bent
    // normal again.
    if (hasBump) sr.normal = ApplyBumpMap(sr, wo, *bumpHolder, bumpStrength);
}

QelRGB QelGlossyReflector::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    PerturbNormal(sr, wo);
    // kr dims the direct part only. The strength of the reflection comes from the lobe's own
    // coefficients, so the two have to be set to match.
    QelRGB L = PhongShade(sr, wo) * (1.0f - kr);
    Point3 wi;
    const QelRGB fr = reflectionLobe->SampleF(sr, wo, wi);
    return L + fr * QelTraceOnward(sr, wi) * Dot(sr.normal, wi);
}

QelRGB QelGlossyReflector::AreaLightShade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    PerturbNormal(sr, wo);
    QelRGB L = PhongShade(sr, wo) * (1.0f - kr);
    Point3 wi;
    float pdf = 0.0f;
    const QelRGB fr = reflectionLobe->SampleFPdf(sr, wo, wi, pdf);
    // A direction of zero density brings nothing (rather than 0 / 0).
    if (!(pdf > 0.0f)) return L;
    // Dividing by the density offsets that likely directions are drawn more often, which keeps the
    // average over many samples in proportion.
    return L + fr * QelTraceOnward(sr, wi) * (Dot(sr.normal, wi) / pdf);
}

// --- Transparent ---------------------------------------------------------------------

QelTransparent::QelTransparent()
    : mirrorBRDF(std::make_unique<QelPerfectSpecular>()), transmitter(std::make_unique<QelPerfectTransmitter>())
{
    transparent = true;
}

QelTransparent::~QelTransparent() = default;

QelRGB QelTransparent::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    PerturbNormal(sr, wo);
    QelRGB L = PhongShade(sr, wo);
    Point3 wi;
    const QelRGB fr = mirrorBRDF->SampleF(sr, wo, wi);
    // Under total internal reflection no refracted direction exists, so this must be settled
    // before the transmitter is sampled. The mirrored ray then carries everything, without the
    // lobe's weight or a cosine.
    if (transmitter->Tir(sr)) return L + QelTraceOnward(sr, wi);
    Point3 wt;
    const QelRGB ft = transmitter->SampleF(sr, wo, wt);
    L += fr * QelTraceOnward(sr, wi) * std::fabs(Dot(sr.normal, wi));
    // The refracted ray leaves on the far side of the surface, where its cosine is negative, hence
    // the absolute value. With two rays from each such hit, the ray count can double at every
    // depth level.
    L += ft * QelTraceOnward(sr, wt) * std::fabs(Dot(sr.normal, wt));
    return L;
}

QelTransparentBTex::QelTransparentBTex() : bumpHolder(std::make_unique<QelLambertianTex>()) {}

QelTransparentBTex::~QelTransparentBTex() = default;

void QelTransparentBTex::PerturbNormal(QelShadeRecord& sr, const Point3& wo) const
{
    if (hasBump) sr.normal = ApplyBumpMap(sr, wo, *bumpHolder, bumpStrength);
}

// --- Dielectric ----------------------------------------------------------------------

QelDielectric::QelDielectric()
    : fresnelReflector(std::make_unique<QelFresnelReflector>()),
      fresnelTransmitter(std::make_unique<QelFresnelTransmitter>())
{
    transparent = true;
}

QelDielectric::~QelDielectric() = default;

void QelDielectric::SetUnitDistance(float distance)
{
    unitDistance = distance;
    // The filter colours apply once per unit distance: with a unit of 10, a path of 20 has the
    // exponent 2, and a component of 0.5 lets 0.25 through. The distance must not be 0.
    inverseUnitDistance = static_cast<float>(1.0 / double(distance));
}

QelRGB QelDielectric::Shade(QelShadeRecord& sr) const
{
    const Point3 wo = OutgoingOf(sr);
    PerturbNormal(sr, wo);
    QelRGB L = PhongShade(sr, wo);
    Point3 wi;
    const QelRGB fr = fresnelReflector->SampleF(sr, wo, wi);
    const float cr = Dot(sr.normal, wi);
    // The mirrored ray stays on the side the viewer's ray came from, so a negative cosine with the
    // normal means the hit was reached from within the object.
    const bool inside = cr < 0.0f;
    // What light outside the object suffers over a distance.
    auto outside = [&](const QelRGB& c, float distance) {
        // White raised to any power stays white, so the flag saves three power calls. It is the
        // flag that decides, not the colour, so it must be kept in step with cfOut.
        return cfOutWhite ? c : FilterPower(cfOut, distance * inverseUnitDistance) * c;
    };
    if (fresnelTransmitter->Tir(sr)) {
        float tr;
        const QelRGB Lr = TraceOnwardDistance(sr, wi, tr);
        // All the light is mirrored and stays in the medium it came through, so only that medium's
        // filter applies.
        return L + (inside ? FilterPower(cfIn, tr * inverseUnitDistance) * Lr : outside(Lr, tr));
    }
    Point3 wt;
    const QelRGB ft = fresnelTransmitter->SampleF(sr, wo, wt);
    const float ct = Dot(sr.normal, wt);
    QelRGB R, T;
    float tr = 0.0f, tt = 0.0f;
    // A lobe without weight costs no ray. Its distance then stays 0 and its colour black, so the
    // filtering below adds nothing for it.
    if (fr.r + fr.g + fr.b > 0.0f) R = fr * TraceOnwardDistance(sr, wi, tr) * std::fabs(cr);
    if (ft.r + ft.g + ft.b > 0.0f) T = ft * TraceOnwardDistance(sr, wt, tt) * std::fabs(ct);
    if (inside) {
        // The filter follows the medium each ray crosses: from inside, the mirrored ray stays in
        // the object and the refracted one goes out; from outside it is the other way round.
        L += FilterPower(cfIn, tr * inverseUnitDistance) * R;
        L += outside(T, tt);
    } else {
        L += outside(R, tr);
        L += FilterPower(cfIn, tt * inverseUnitDistance) * T;
    }
    return L;
}

QelDielectricBTex::QelDielectricBTex() : bumpHolder(std::make_unique<QelLambertianTex>()) {}

QelDielectricBTex::~QelDielectricBTex() = default;

void QelDielectricBTex::PerturbNormal(QelShadeRecord& sr, const Point3& wo) const
{
    if (hasBump) sr.normal = ApplyBumpMap(sr, wo, *bumpHolder, bumpStrength);
}

// --- Bump and normal maps ------------------------------------------------------------

Point3 ApplyBumpMap(const QelShadeRecord& sr, const Point3& wo, const QelLambertianTex& holder, float strength)
{
    const QelRGB c = holder.Rho(sr, wo);
    const Point3& n = sr.normal;
    const Point3& t = sr.tangent;
    const Point3 b = QelNormalizedFast(Cross(n, t));
    const float s = strength;
    // Red weighs the old normal, while green and blue map from 0 .. 1 to −1 .. 1 and tilt it along
    // b and t. The texel (1, 0.5, 0.5) leaves a unit normal as it is; green 0.75 at strength 1
    // adds half of b.
    return QelNormalizedFast(n * c.r + b * (s * (2.0f * c.g - 1.0f)) + t * (s * (2.0f * c.b - 1.0f)));
}

Point3 ApplyNormalMap(const QelShadeRecord& sr, const Point3& wo, const QelLambertianTex& holder, float strength,
                      bool flipU)
{
    const QelRGB c = holder.Rho(sr, wo);
    const Point3& n = sr.normal;
    const Point3& t = sr.tangent;
    const Point3 b = QelNormalizedFast(Cross(n, t));
    const float x = 2.0f * c.r - 1.0f;
    float y = 2.0f * c.g - 1.0f;
    if (flipU) y = -y;
    // Here blue carries the normal, green the tangent and red the negated b, so the texel (0.5,
    // 0.5, 1) leaves the normal unchanged.
    const Point3 m = n * c.b + t * y - b * x;
    if (strength == 1.0f) return QelNormalizedFast(m);
    // Mixes the old normal with the mapped one before normalising: strength 0 keeps the old
    // direction. At strength 1 the mix would equal m, which the line above returns without the
    // extra work.
    return QelNormalizedFast(n * (1.0f - strength) + m * strength);
}

// --- The developer test scenes' materials ----------------------------------------------

QelMaterial* QelMakeTestMaterial(QelTestMaterialKind kind, const QelRGB& colour, QelTexture* texture)
{
    // Shared by the lit kinds: a little ambient, mostly diffuse.
    auto phongLike = [&](QelPhong* m) {
        m->SetKa(0.25f);
        m->SetKd(0.65f);
        m->SetKs(0.2f);
        m->SetColour(colour.r, colour.g, colour.b);
        m->highlightBRDF->cs = kQelWhite;
        m->highlightBRDF->exponent = 32.0f;
        return m;
    };
    switch (kind) {
    case QEL_TEST_MATTE: {
        auto* m = new QelMatte;
        m->ambientBRDF->kd = 0.25f;
        m->diffuseBRDF->kd = 0.65f;
        m->SetColour(colour.r, colour.g, colour.b);
        return m;
    }
    case QEL_TEST_PHONG:
        return phongLike(new QelPhong);
    case QEL_TEST_REFLECTIVE: {
        auto* m = new QelReflective;
        // The result is ignored because it is typed as the base class, while the lines below need
        // the fields of the derived one.
        phongLike(m);
        m->mirrorBRDF->kr = 0.75f;
        return m;
    }
    case QEL_TEST_GLOSSY: {
        auto* m = new QelGlossyReflector;
        phongLike(m);
        m->reflectionLobe->exponent = 100.0f;
        m->reflectionLobe->cs = colour;
        m->reflectionLobe->ks = 0.6f;
        // Matches the lobe's ks of 0.6: direct light keeps a share of 0.4 and the reflection takes
        // the rest.
        m->SetReflectionAmount(0.6f);
        m->reflectionLobe->SetSamples(16, 100.0f);
        return m;
    }
    case QEL_TEST_TRANSPARENT: {
        auto* m = new QelTransparent;
        phongLike(m);
        // Must follow phongLike, which sets 0.25 and 0.65. With both at 0 the surface shows its
        // highlight and what the traced rays bring, with no body colour.
        m->SetKa(0.0f);
        m->SetKd(0.0f);
        m->mirrorBRDF->kr = 0.1f;
        m->transmitter->kt = 0.9f;
        m->transmitter->SetIndex(1.5f);
        return m;
    }
    case QEL_TEST_DIELECTRIC: {
        auto* m = new QelDielectric;
        phongLike(m);
        m->SetKa(0.0f);
        m->SetKd(0.0f);
        m->cfIn = colour;
        m->cfInWhite = colour == kQelWhite;
        return m;
    }
    case QEL_TEST_TEXTURED: {
        auto* m = new QelMatteTex;
        m->ambientBRDF->kd = 0.25f;
        m->diffuseBRDF->kd = 0.65f;
        m->ambientBRDF->cd = colour;
        m->diffuseBRDF->cd = colour;
        m->diffuseTextureBRDF->kd = 0.65f;
        m->diffuseTextureBRDF->texture = texture;
        return m;
    }
    }
    // Reached only by a value outside the cases above; the caller then still gets a usable
    // material rather than null.
    return new QelMatte;
}
