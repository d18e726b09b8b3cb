// The ray tracer's lights. For a point being shaded (the shade record's
// hitPoint, normal, threadIndex and world) a light answers: the direction
// towards it (GetDirection), the light arriving (L), whether a shadow ray is
// blocked (InShadow), and for sampled area lights the geometric factor G and
// the sampling density Pdf. Materials call GetDirection first for every
// light they evaluate; area lights keep that call's sample in the slot of the
// record's thread, which L, InShadow, G and Pdf of the same thread then read.
//
// A shadow test walks the world's objects in order and stops at the first
// shape whose ShadowHit lies below the light's distance limit. Light shapes
// are not among the objects and never shadow.
//
// A shaded point at a point or spot light's position gets no light (the
// direction (0, 0, 0) and black), and so does a sample of an area light at
// zero distance: G is then 0 and Pdf 1, so that G / Pdf stays a number.
#pragma once

#include "qel/QelCore.h"
#include "qel/QelSampler.h"

#include <memory>

class QelShape;

class QelLight {
public:
    virtual ~QelLight();
    virtual Point3 GetDirection(QelShadeRecord& sr) = 0;
    virtual QelRGB L(QelShadeRecord& sr) = 0;
    virtual bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const;
    virtual float G(const QelShadeRecord& sr) const;
    virtual float Pdf(const QelShadeRecord& sr) const;

    bool shadows = false;

protected:
    // Any of the world's objects with a shadow hit closer than limit.
    static bool Blocked(const QelRay& ray, const QelShadeRecord& sr, float limit);
    // The record's thread slot, 0 .. 15 (an index outside is reported and
    // folded in).
    static int Slot(const QelShadeRecord& sr);
};

class QelAmbientLight : public QelLight {
public:
    Point3 GetDirection(QelShadeRecord&) override { return {}; }
    QelRGB L(QelShadeRecord& sr) override;

    float ls = 1.0f;
    QelRGB colour = kQelWhite;
};

// Ambient light that only reaches a point when a cosine-distributed
// direction about its normal leaves the scene unblocked; else minAmount of it.
// The basis about the normal is made afresh in each call, from the record.
class QelAmbientOccluder : public QelLight {
public:
    // A direction of the hemisphere about the record's normal, drawn from the
    // copy of the sampler of the record's thread; not normalised.
    Point3 GetDirection(QelShadeRecord& sr) override;
    QelRGB L(QelShadeRecord& sr) override;
    // Any shadow hit of the world's objects, at any distance.
    bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const override;
    // Takes the prepared sampler (hemisphere map made) and makes the copies.
    void SetSampler(std::unique_ptr<QelSampler> prepared) { sampler.Set(std::move(prepared)); }
    QelSampler* GetSampler() const { return sampler.Get(); }

    float ls = 1.0f;
    QelRGB colour = kQelWhite;
    QelRGB minAmount{0.2f, 0.2f, 0.2f};

private:
    mutable QelThreadSamplers sampler;
};

class QelPointLight : public QelLight {
public:
    Point3 GetDirection(QelShadeRecord& sr) override;
    // With falloff: full strength up to nearDistance, black beyond
    // farDistance, linear between.
    QelRGB L(QelShadeRecord& sr) override;
    // Blocked before the light's position.
    bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const override;
    // near > 0 switches the falloff on with these distances, else off.
    void SetFalloff(float nearDistance, float farDistance);

    float ls = 1.0f;
    QelRGB colour = kQelWhite;
    Point3 position;
    float nearDistance = 500.0f, nearDistanceSquared = 250000.0f;
    float farDistance = 5000.0f, farDistanceSquared = 25000000.0f;
    bool falloff = false;
};

// The distance factor of a falloff light at squared distance d2: 1 below
// near, 0 beyond far, linear between.
float QelFalloffFactor(float d2, float nearDistance, float nearDistanceSquared, float farDistance,
                       float farDistanceSquared);

class QelSpotLight : public QelLight {
public:
    // The point light's direction.
    Point3 GetDirection(QelShadeRecord& sr) override;
    // colour × ls × a smooth step from the outer cone (0) to the inner (1).
    QelRGB L(QelShadeRecord& sr) override;
    bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const override;
    // Stores the angles (radians) and the factors of the cone's step:
    // x = c · spotFactor1 + spotFactor2 = (c − cos outer) / (cos inner − cos outer).
    void SetAngles(float inner, float outer);

    float ls = 1.0f;
    QelRGB colour = kQelWhite;
    Point3 position;
    Point3 direction{0.0f, -1.0f, 0.0f};
    float innerAngle = 0.5236f, outerAngle = 0.6981f;
    float spotFactor1 = 0.0f, spotFactor2 = 0.0f;
};

class QelInfiniteLight : public QelLight {
public:
    Point3 GetDirection(QelShadeRecord&) override { return direction; }
    QelRGB L(QelShadeRecord& sr) override;
    bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const override;

    float ls = 1.0f;
    QelRGB colour = kQelWhite;
    Point3 direction{0.57735026f, 0.57735026f, 0.57735026f};
};

// A light whose source is an emissive shape of the world's light shapes,
// sampled once per call.
class QelAreaLight : public QelLight {
public:
    QelAreaLight();
    Point3 GetDirection(QelShadeRecord& sr) override;
    // The material's emitted radiance, black where the sample faces away
    // (unless ignoreFacing), times the falloff factor.
    QelRGB L(QelShadeRecord& sr) override;
    bool InShadow(const QelRay& ray, const QelShadeRecord& sr) const override;
    float G(const QelShadeRecord& sr) const override;
    float Pdf(const QelShadeRecord& sr) const override;
    void SetFalloff(float nearDistance, float farDistance);

    const QelShape* shape = nullptr;       // not owned
    const QelMaterial* material = nullptr;  // not owned
    Point3 samplePoint[kQelMaxThreads];
    Point3 lightNormal[kQelMaxThreads];
    Point3 wi[kQelMaxThreads];
    float ls = 1.0f;
    QelRGB colour = kQelWhite;
    Point3 position;
    bool ignoreFacing = false;
    float nearDistance = 500.0f, nearDistanceSquared = 250000.0f;
    float farDistance = 5000.0f, farDistanceSquared = 25000000.0f;
    bool falloff = false;
};

// A spot light whose position is spread over a shape for soft shadows; its
// light and shadow test are the spot light's.
class QelAreaSpotLight : public QelSpotLight {
public:
    QelAreaSpotLight();
    Point3 GetDirection(QelShadeRecord& sr) override;
    // −(n · ω) / |hitPoint − s|², 0 where that is 0 or not a number.
    float G(const QelShadeRecord& sr) const override;
    // G, or 1 where G is 0.
    float Pdf(const QelShadeRecord& sr) const override;

    const QelShape* shape = nullptr;
    const QelMaterial* material = nullptr;
    Point3 samplePoint[kQelMaxThreads];
    Point3 lightNormal[kQelMaxThreads];
    Point3 wi[kQelMaxThreads];
};

// A directional light whose direction is spread over a cone (the shape is
// an infinite disk) for soft shadows.
class QelAreaInfiniteLight : public QelInfiniteLight {
public:
    QelAreaInfiniteLight();
    Point3 GetDirection(QelShadeRecord& sr) override;
    float G(const QelShadeRecord& sr) const override;
    float Pdf(const QelShadeRecord& sr) const override;

    const QelShape* shape = nullptr;
    const QelMaterial* material = nullptr;
    Point3 sampleDirection[kQelMaxThreads];
    Point3 lightNormal[kQelMaxThreads];
    Point3 wi[kQelMaxThreads];
};
