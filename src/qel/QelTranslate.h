// The program's materials as the ray tracer shades them. TranslateMaterial
// builds one QelMaterial for a program Material: a textbook material when
// the material's string attribute "class" is "transparent", "dielectric" or
// "glossyreflector" (exact case), otherwise a QelKxBaseMaterial, or a
// QelKxAdvancedMaterial when the material needs transparency, brilliance,
// bump or normal maps, environment or a mirror or glossy reflection.
//
// Contract: call it on the thread that builds the frame's world, once per
// material slot of each mesh, after world.samplesPerPixel is set (glossy
// lobes prepare their samplers from it) and before any tile is rendered. It
// reads the material's front MaterialProperties and its attributes; texture
// channels must already be resolved (TextureChannel::texture), a channel in
// use without a resolved texture counts as unused. The material made is
// appended to world.materials and every texture it makes to world.textures:
// the world owns them and the caller only keeps the pointer. Light masks are
// filled at shading time from the world's light order, so the translation
// needs nothing of the lights. Never fails and never returns null; a material
// without a front record is translated as the default surface.
#pragma once

#include "qel/QelMaterialKinds.h"

#include <memory>

class Material;
class QelWorld;

// The program's material model: ambient, diffuse, specular and emissive
// terms, each a BRDF that may read a texture. Its own matte part stays black
// (kd 0), so under the area-lighting tracer the surface is black.
//
// Shading: ρa × La + ρe, then for each light facing the point and not in
// shadow (fd + fs) × Li × (n·wi), setting the light's mask bit.
class QelKxBaseMaterial : public QelMatte {
public:
    QelKxBaseMaterial();
    ~QelKxBaseMaterial() override;
    QelRGB Shade(QelShadeRecord& sr) const override;

    std::unique_ptr<QelLambertian> kxAmbientBRDF;   // any of the Lambertian family
    std::unique_ptr<QelLambertian> kxDiffuseBRDF;
    std::unique_ptr<QelGlossySpecular> kxSpecularBRDF;  // any of the glossy family
    std::unique_ptr<QelLambertian> kxEmissiveBRDF;   // its reflectance is added as light

protected:
    // ρa × La + ρe.
    QelRGB AmbientAndEmitted(QelShadeRecord& sr, const Point3& wo) const;
};

// The Kx material with transparency, brilliance, bump and normal maps, an
// environment and a mirror or glossy reflection. Shading, on the perturbed
// normal: L = ρa × La + ρe + D with D the diffuse sum (n·wi raised to the
// brilliance when it differs from 1) and S the highlights; transparency t
// blends L × t + (what lies behind) × (1 − t) and scales S by t; the
// environment E blends L × (1 − amount) + E × amount; a reflection R blends
// L × (1 − kr) + (R + S) × kr, else S is added.
class QelKxAdvancedMaterial : public QelKxBaseMaterial {
public:
    QelKxAdvancedMaterial();
    ~QelKxAdvancedMaterial() override;
    // Bump, then the normal map on the bumped normal.
    void PerturbNormal(QelShadeRecord& sr, const Point3& wo) const override;
    QelRGB Shade(QelShadeRecord& sr) const override;
    // Takes the reflection BRDF (null removes it).
    void SetReflectionBRDF(std::unique_ptr<QelBRDF> brdf);
    // kr held to 0 .. 1.
    void SetReflectionAmount(float amount);

    std::unique_ptr<QelLambertianTex> bumpHolder;
    std::unique_ptr<QelLambertianTex> normalMapHolder;
    std::unique_ptr<QelLambertian> transparencyBRDF;  // its mean reflectance is the opacity
    std::unique_ptr<QelBRDF> environmentBRDF;
    std::unique_ptr<QelBRDF> reflectionBRDF;
    float environmentAmount = 0.0f;
    float kr = 0.0f;
    float brilliance = 1.0f;
    float bumpStrength = 0.0f;
    float normalMapStrength = 0.0f;
    bool hasTransparency = false;
    bool hasBrilliance = false;
    bool hasBump = false;
    bool hasNormalMap = false;
    bool hasEnvironment = false;
    bool hasReflection = false;
    bool flipU = false;
};

QelMaterial* TranslateMaterial(const Material& material, QelWorld& world);
