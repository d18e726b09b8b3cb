// Tracers turn a ray into a colour: the world's nearest hit shaded by its
// material, or the background's colour where nothing is hit. QelWhitted uses
// the material's ordinary shading, QelAreaLighting its area-light shading.
// Rays deeper than the world's maxDepth are black (depths 0 .. maxDepth are
// traced). A hit without a material is black.
//
// Backgrounds give the colour of a ray that hit nothing: a plain colour, an
// image seen through a field of view, or a directional texture (cube map or
// panorama). They only read, and run on every render thread at once.
#pragma once

#include "qel/QelCore.h"

class QelDirectionalTexture;
class QelImageTexture;
class QelTexture;

class QelTracer {
public:
    explicit QelTracer(QelWorld* world = nullptr) : world(world) {}
    virtual ~QelTracer();

    // A primary ray: its colour, the distance of its hit (kQelNoHit for
    // none) and the trace record (normal (0, 0, −1) and no material for a
    // ray that hit nothing). The record's threadIndex is an input. The base
    // gives black, resets the record and leaves the distance.
    virtual void TraceRayRecord(QelRGB& colour, QelRay ray, float& distance, int depth, QelTraceRecord& record);
    // A secondary ray at a recursion depth; black in the base.
    virtual void TraceRayDepth(QelRGB& colour, QelRay ray, int depth, int threadIndex);
    // A ray without a depth limit (depth 0); black in the base.
    virtual void TraceRay(QelRGB& colour, const QelRay& ray, int threadIndex);

    QelWorld* world;  // not owned: the world owns the tracer

protected:
    // The record back to "nothing hit", its threadIndex kept.
    static void ResetRecord(QelTraceRecord& record);
};

class QelWhitted : public QelTracer {
public:
    using QelTracer::QelTracer;
    void TraceRayRecord(QelRGB& colour, QelRay ray, float& distance, int depth, QelTraceRecord& record) override;
    void TraceRayDepth(QelRGB& colour, QelRay ray, int depth, int threadIndex) override;
    void TraceRay(QelRGB& colour, const QelRay& ray, int threadIndex) override;

protected:
    // The material's shading of a hit: Shade here, AreaLightShade in the
    // area-lighting tracer.
    virtual QelRGB ShadeHit(QelShadeRecord& sr) const;

private:
    // One ray at a depth: the shade record of the world's search, shaded or
    // given the background's colour.
    QelShadeRecord Trace(QelRGB& colour, const QelRay& ray, int depth, int threadIndex);
};

class QelAreaLighting : public QelWhitted {
public:
    using QelWhitted::QelWhitted;

protected:
    QelRGB ShadeHit(QelShadeRecord& sr) const override;
};

class QelBackground {
public:
    explicit QelBackground(const QelTexture* texture = nullptr) : texture(texture) {}
    virtual ~QelBackground();
    // The colour of a ray that hit nothing; the depth is not used.
    virtual void GetColour(QelRGB& colour, const QelRay& ray, int depth) const;

    Float4x4 transform;          // applied to view directions by the image background
    QelRGB colour;               // black by default
    const QelTexture* texture;   // not owned
};

// An image seen in the directions within its field of view about
// viewDirection; the plain colour elsewhere.
class QelImageBackground : public QelBackground {
public:
    explicit QelImageBackground(const QelImageTexture* image);
    // The image at the direction's place in the field of view when that
    // place lies in [0, 1] × [0, 1] (ends included), else the plain colour.
    void GetColour(QelRGB& colour, const QelRay& ray, int depth) const override;
    // The full opening angle (radians) and the values made from it.
    void SetFieldOfView(float radians);

    float fieldOfView = 1.0471976f;
    float halfAngle = 0.5235988f;
    float tanHalf = 0.57735026f;
    float cotHalf = 1.7320508f;
    Point3 viewDirection{0.0f, 0.0f, 1.0f};
    float aspect = 1.0f;  // image height / width
};

// A directional texture's colour for the ray's direction; the plain colour
// without a texture.
class QelDirectionalBackground : public QelBackground {
public:
    explicit QelDirectionalBackground(const QelDirectionalTexture* directional);
    void GetColour(QelRGB& colour, const QelRay& ray, int depth) const override;
};
