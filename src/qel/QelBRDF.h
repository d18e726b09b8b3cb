// BRDFs and BTDFs: how much light a surface reflects (BRDF) or lets through
// (BTDF) from an incoming direction into an outgoing one. The ray tracer's
// materials are assembled from them. Directions are unit vectors pointing away
// from the surface: wo towards the viewer, wi towards the light or the sampled
// direction; n is the shade record's normal.
//
// Sampling operations (SampleF) return f / pdf of the direction they choose,
// so the caller's estimate is SampleF × L × (n·wi).
//
// All render threads read these objects at once. The only state a draw
// changes is the sampler's position, and each thread draws from its own copy
// (QelThreadSamplers, chosen by the shade record's thread index).
#pragma once

#include "qel/QelCore.h"
#include "qel/QelSampler.h"

class QelTexture;

class QelBRDF {
public:
    virtual ~QelBRDF();
    virtual QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const;
    // Black, wi untouched, in the base.
    virtual QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const;
    virtual QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const;

    // Set by the sampling BRDFs' SetSamples; its copies are drawn from.
    mutable QelThreadSamplers sampler;
};

// kd / π × cd; Rho kd × cd.
class QelLambertian : public QelBRDF {
public:
    QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const override;
    // A cosine-distributed wi about n (after SetSamples): returns
    // kd × cd / (n·wi), black without samples.
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const override;
    QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const override;
    // A multi-jittered sampler of count samples on the cosine hemisphere.
    void SetSamples(int32_t count);

    float kd = 0.0f;
    QelRGB cd;

protected:
    // The colour the family scales: cd here, a texture term in the others.
    virtual QelRGB Term(const QelShadeRecord& sr) const;
    // kd / π, formed with 1/π in double precision.
    float Diffuse() const;
};

// The texture's colour in place of cd. A null texture shows the test pattern.
class QelLambertianTex : public QelLambertian {
public:
    const QelTexture* texture = nullptr;  // not owned: the world's textures own it

protected:
    QelRGB Term(const QelShadeRecord& sr) const override;
    QelRGB TextureColour(const QelShadeRecord& sr) const;
    QelRGB TextureAlpha(const QelShadeRecord& sr) const;
};

// The texture's alpha; Rho is the alpha alone (kd is not applied).
class QelLambertianTexAlpha : public QelLambertianTex {
public:
    QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const override;

protected:
    QelRGB Term(const QelShadeRecord& sr) const override;
};

// texture × textureWeight + blendColour × colourWeight.
class QelLambertianTexBlend : public QelLambertianTex {
public:
    QelRGB blendColour;
    float textureWeight = 0.0f;
    float colourWeight = 1.0f;

protected:
    QelRGB Term(const QelShadeRecord& sr) const override;
};

// The texture's alpha × textureWeight + blendColour × colourWeight.
class QelLambertianTexBlendAlpha : public QelLambertianTex {
public:
    QelRGB blendColour;
    float textureWeight = 0.0f;
    float colourWeight = 1.0f;

protected:
    QelRGB Term(const QelShadeRecord& sr) const override;
};

// A perfect mirror.
class QelPerfectSpecular : public QelBRDF {
public:
    // wi = the mirror of wo; returns kr × cr / (n·wi).
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const override;

    float kr = 0.9f;
    QelRGB cr = kQelWhite;
};

// A cosine-power lobe about the mirror direction.
class QelGlossySpecular : public QelBRDF {
public:
    // ks × colour × (r·wi)^e / π, r the mirror of wo; black for r·wi ≤ 0.
    QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const override;
    // wi from the lobe of the SetSamples exponent; a sample below the
    // surface is mirrored about the lobe axis. Returns ks × colour / (n·wi).
    // Without samples: wi the lobe axis, black, an internal assertion.
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const override;
    // Not used by any material: an internal assertion, then red.
    QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const override;
    virtual QelRGB GetColour(const QelShadeRecord& sr) const;

    // A multi-jittered sampler of count samples on the cosine-power
    // hemisphere of exponent; the lobe's own exponent is set separately.
    void SetSamples(int32_t count, float samplerExponent);
    // The lobe sampling with its density: pdf = (n·wi) × (w·wi)^exponent, and
    // returns ks × colour × (w·wi)^exponent (area-light shading).
    QelRGB SampleFPdf(const QelShadeRecord& sr, const Point3& wo, Point3& wi, float& pdf) const;

    float ks = 1.0f;
    float exponent = 1.0f;
    QelRGB cs;

private:
    // The lobe's axis w (the mirror of wo) and a sampled wi about it.
    bool SampleLobe(const QelShadeRecord& sr, const Point3& wo, Point3& w, Point3& wi, bool doublePrecision) const;
};

// The texture's colour in place of cs. A null texture shows the test pattern.
class QelGlossySpecularTex : public QelGlossySpecular {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;

    const QelTexture* texture = nullptr;  // not owned
};

// texture × textureWeight + cs × colourWeight.
class QelGlossySpecularBlend : public QelGlossySpecularTex {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;

    float textureWeight = 1.0f;
    float colourWeight = 0.0f;
};

// The Fresnel reflectance of a dielectric for the shade record's ray, with
// inner index ηi and outer index ηo: a ray leaving the surface (n·d > 0) sees
// the normal flipped and the ratio ηo / ηi, else ηi / ηo. Total internal
// reflection gives 1.
float QelFresnelReflectance(const QelShadeRecord& sr, float innerIndex, float outerIndex);

// A mirror weighted by the Fresnel reflectance.
class QelFresnelReflector : public QelBRDF {
public:
    // Not used by any material: an internal assertion, then black, or grey
    // kr × (r·wo)^exponent while r·wo > 0, r the mirror of wi.
    QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const override;
    // wi = the mirror of wo; returns Fresnel × cr / (n·wi), black when wi
    // does not leave the surface.
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const override;
    // Not used by any material: an internal assertion, then red.
    QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const override;
    float Fresnel(const QelShadeRecord& sr) const;

    float kr = 0.9f;
    float exponent = 1.0f;
    float innerIndex = 1.5f;
    float outerIndex = 1.0f;
    QelRGB cr = kQelWhite;
};

// An environment texture seen in the mirror direction.
class QelEnvironmentReflectionTex : public QelBRDF {
public:
    // Not used by any material: an internal assertion, then green.
    QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const override;
    // The texture looked up with the mirror of wo as the normal, × kr; black
    // without a texture.
    QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const override;

    float kr = 1.0f;
    const QelTexture* texture = nullptr;  // not owned
};

class QelBTDF {
public:
    virtual ~QelBTDF();
    // Total internal reflection for the shade record's ray.
    virtual bool Tir(const QelShadeRecord& sr) const = 0;
    virtual QelRGB F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const;
    virtual QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wt) const;
    virtual QelRGB Rho(const QelShadeRecord& sr, const Point3& wo) const;

    mutable QelThreadSamplers sampler;  // none of the transmitters sets one
};

// Refraction by one index: entering (n·wo > 0) the ratio is 1 / index,
// leaving it is the index.
class QelPerfectTransmitter : public QelBTDF {
public:
    bool Tir(const QelShadeRecord& sr) const override;
    // wt the refracted direction; returns white × kt ρ² / |n·wt|. The caller
    // has excluded total internal reflection.
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wt) const override;
    // Sets the index and its reciprocal.
    void SetIndex(float index);

    float kt = 1.0f;
    float index = 1.5f;
    float inverseIndex = 1.0f / 1.5f;
};

// Refraction weighted by 1 − the Fresnel reflectance.
class QelFresnelTransmitter : public QelBTDF {
public:
    bool Tir(const QelShadeRecord& sr) const override;
    // wt the refracted direction; returns white × (1 − Fresnel) / η² / |n·wt|.
    QelRGB SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wt) const override;
    float Fresnel(const QelShadeRecord& sr) const;

    float kt = 1.0f;  // kept for the materials; the weight is the Fresnel term
    float innerIndex = 1.5f;
    float outerIndex = 1.0f;
};
