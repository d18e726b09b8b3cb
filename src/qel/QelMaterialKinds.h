// The ray tracer's material kinds: the emitter of area-light geometry, the
// matte, textured matte and Phong surfaces, the mirror, the glossy
// reflector, the transparent surface and the dielectric with its filter
// colours, and the variants of the last two that carry a bump map.
//
// Shading conventions: wo is the negated direction of the shade record's
// ray, n its normal and p its hit point. The light loop starts from the
// ambient term ρa × La, clears the record's light mask, copies the
// material's reflective and transparent flags into the record, and for each
// light j that faces the point (n·wi > 0) and is not in shadow adds the
// kind's term and sets bit j mod 32 of the mask. Secondary rays are traced
// from p one level deeper through the world's tracer, on the record's thread.
//
// A material owns its BRDFs, BTDFs and bump holder; the textures they point
// at belong to the world. Materials are only read while a frame renders; the
// one state sampling advances is a glossy lobe's sampler, of which each
// render thread draws its own copy.
#pragma once

#include "qel/QelBRDF.h"
#include "qel/QelLight.h"
#include "qel/QelMaterial.h"
#include "qel/QelWorld.h"

#include <memory>

// Light of an area light's geometry: ls × ce towards the front of the
// surface, black behind it (both tracers).
class QelEmissive : public QelMaterial {
public:
    QelRGB GetEmittedRadiance(const QelShadeRecord& sr) const override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    QelRGB AreaLightShade(QelShadeRecord& sr) const override;

    float ls = 1.0f;
    QelRGB ce = kQelWhite;
};

// Lambertian: ρa × La + Σ fd × Li × (n·wi). Under the area-lighting tracer
// each light's term is weighted by its G / pdf.
class QelMatte : public QelMaterial {
public:
    QelMatte();
    ~QelMatte() override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    QelRGB AreaLightShade(QelShadeRecord& sr) const override;
    // The colour of the ambient and the diffuse BRDF.
    void SetColour(float r, float g, float b);

    std::unique_ptr<QelLambertian> ambientBRDF;
    std::unique_ptr<QelLambertian> diffuseBRDF;
};

// A matte surface whose diffuse colour is blended with a texture:
// ((1 − w) × fd + w × ft) per light. No area-light shading (black).
class QelMatteTex : public QelMaterial {
public:
    QelMatteTex();
    ~QelMatteTex() override;
    QelRGB Shade(QelShadeRecord& sr) const override;

    std::unique_ptr<QelLambertian> ambientBRDF;
    std::unique_ptr<QelLambertian> diffuseBRDF;
    std::unique_ptr<QelLambertianTex> ambientTextureBRDF;  // kept, not shaded with
    std::unique_ptr<QelLambertianTex> diffuseTextureBRDF;
    float textureWeight = 0.7f;
};

// Lambertian plus a glossy highlight: Σ (fd + fs) × Li × (n·wi). No
// area-light shading (black), nor in the kinds derived from it unless they
// say otherwise.
class QelPhong : public QelMaterial {
public:
    QelPhong();
    ~QelPhong() override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    void SetKa(float k) { ambientBRDF->kd = k; }
    void SetKd(float k) { diffuseBRDF->kd = k; }
    void SetKs(float k) { highlightBRDF->ks = k; }
    void SetColour(float r, float g, float b);

    std::unique_ptr<QelLambertian> ambientBRDF;
    std::unique_ptr<QelLambertian> diffuseBRDF;  // any of the Lambertian family
    std::unique_ptr<QelGlossySpecular> highlightBRDF;

protected:
    // The Phong light loop with the normal as the record holds it.
    QelRGB PhongShade(QelShadeRecord& sr, const Point3& wo) const;
};

// Phong plus a perfect mirror: fr × Trace(wi) × (n·wi).
class QelReflective : public QelPhong {
public:
    QelReflective();
    ~QelReflective() override;
    QelRGB Shade(QelShadeRecord& sr) const override;

    std::unique_ptr<QelPerfectSpecular> mirrorBRDF;
};

// Phong scaled by 1 − kr plus a glossy reflection lobe; an optional bump map.
// Under the area-lighting tracer the lobe's sample is divided by its density.
class QelGlossyReflector : public QelPhong {
public:
    QelGlossyReflector();
    ~QelGlossyReflector() override;
    void PerturbNormal(QelShadeRecord& sr, const Point3& wo) const override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    QelRGB AreaLightShade(QelShadeRecord& sr) const override;
    // The reflection amount, held to 0 .. 1 so the Phong weight 1 − kr never
    // turns negative.
    void SetReflectionAmount(float amount);

    std::unique_ptr<QelGlossySpecular> reflectionLobe;  // any of the glossy family
    std::unique_ptr<QelLambertianTex> bumpHolder;
    float kr = 1.0f;
    float bumpStrength = 0.0f;
    bool hasBump = false;
};

// Phong plus a mirror and a refracting transmitter. At total internal
// reflection the reflected radiance is added whole.
class QelTransparent : public QelPhong {
public:
    QelTransparent();
    ~QelTransparent() override;
    QelRGB Shade(QelShadeRecord& sr) const override;

    std::unique_ptr<QelPerfectSpecular> mirrorBRDF;
    std::unique_ptr<QelPerfectTransmitter> transmitter;
};

class QelTransparentBTex : public QelTransparent {
public:
    QelTransparentBTex();
    ~QelTransparentBTex() override;
    void PerturbNormal(QelShadeRecord& sr, const Point3& wo) const override;

    std::unique_ptr<QelLambertianTex> bumpHolder;
    float bumpStrength = 0.0f;
    bool hasBump = false;
};

// Phong plus Fresnel reflection and refraction, with light inside the object
// filtered by cfIn and light outside by cfOut, each raised to the power of
// the distance travelled in unit distances (Beer's law).
class QelDielectric : public QelPhong {
public:
    QelDielectric();
    ~QelDielectric() override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    // Sets the unit distance and its reciprocal.
    void SetUnitDistance(float distance);

    QelRGB cfIn = kQelWhite;
    QelRGB cfOut = kQelWhite;
    bool cfInWhite = true;
    bool cfOutWhite = true;
    float unitDistance = 10.0f;
    float inverseUnitDistance = 0.1f;
    std::unique_ptr<QelFresnelReflector> fresnelReflector;
    std::unique_ptr<QelFresnelTransmitter> fresnelTransmitter;
};

class QelDielectricBTex : public QelDielectric {
public:
    QelDielectricBTex();
    ~QelDielectricBTex() override;
    void PerturbNormal(QelShadeRecord& sr, const Point3& wo) const override;

    std::unique_ptr<QelLambertianTex> bumpHolder;
    float bumpStrength = 1.0f;
    bool hasBump = false;
};

// The normal tilted by a bump texture read through holder (kd 1): with c its
// colour, n the normal, t the tangent and b = n × t normalised,
// normalise(c.r n + s (2 c.g − 1) b + s (2 c.b − 1) t) for strength s.
Point3 ApplyBumpMap(const QelShadeRecord& sr, const Point3& wo, const QelLambertianTex& holder, float strength);
// The normal from a tangent-space normal map read through holder: with
// x = 2 c.r − 1, y = 2 c.g − 1 (negated with flipU), z = c.b,
// m = z n + y t − x b; normalise(m) at strength 1, else
// normalise((1 − s) n + s m).
Point3 ApplyNormalMap(const QelShadeRecord& sr, const Point3& wo, const QelLambertianTex& holder, float strength,
                      bool flipU);

// The light loop every lit kind shares: for each of the world's lights in
// order whose direction faces the point (n·wi > 0) and, when it casts
// shadows, whose shadow ray from the hit point is not blocked, calls
// term(light, wi, n·wi) and sets the light's bit (index mod 32) in the
// record's mask. The caller clears the mask first.
template <class Term>
void QelForEachLitLight(QelShadeRecord& sr, Term term)
{
    if (!sr.world) return;
    const auto& lights = sr.world->lights;
    for (size_t j = 0; j < lights.size(); j++) {
        QelLight* light = lights[j];
        const Point3 wi = light->GetDirection(sr);
        const float c = Dot(sr.normal, wi);
        if (!(c > 0.0f)) continue;
        if (light->shadows && light->InShadow(QelSurfaceRay(sr.hitPoint, wi), sr)) continue;
        term(*light, wi, c);
        sr.AddLitLight(static_cast<int>(j));
    }
}

// The colour seen from the record's hit point along direction, traced one
// level deeper through the world's tracer on the record's thread.
QelRGB QelTraceOnward(const QelShadeRecord& sr, const Point3& direction);

// A sampler's sample count as the glossy lobes and soft lights are made with:
// a request below 1 (from a setting or a file) is one sample.
inline int32_t QelSampleCount(int32_t requested) { return requested < 1 ? 1 : requested; }

// The materials of the developer test scenes (theQelTestMaterialMaker):
// matte, Phong, mirror, glossy reflector, transparent, dielectric and
// textured matte surfaces of the colour given.
QelMaterial* QelMakeTestMaterial(QelTestMaterialKind kind, const QelRGB& colour, QelTexture* texture);
