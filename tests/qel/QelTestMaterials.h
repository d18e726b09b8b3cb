// Materials of the tests' own for worlds built in code: a constant colour,
// a perfect mirror, a checker lit by the world's lights, and an emitter.
#pragma once

#include "qel/QelLight.h"
#include "qel/QelMaterial.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include <cmath>

// The colour as it is; half of it under the area-lighting tracer, so that a
// test can tell which shading ran.
class ConstantMaterial : public QelMaterial {
public:
    explicit ConstantMaterial(const QelRGB& c) : colour(c) {}
    QelRGB Shade(QelShadeRecord&) const override { return colour; }
    QelRGB AreaLightShade(QelShadeRecord&) const override { return colour * 0.5f; }
    QelRGB colour;
};

// kr × the colour seen along the mirrored ray, one level deeper.
class MirrorMaterial : public QelMaterial {
public:
    explicit MirrorMaterial(float kr) : kr(kr) {}
    QelRGB Shade(QelShadeRecord& sr) const override
    {
        QelRay reflected;
        reflected.origin = sr.hitPoint;
        reflected.direction = QelMirror(-sr.ray.direction, sr.normal);
        QelRGB seen;
        sr.world->tracer->TraceRayDepth(seen, reflected, sr.depth + 1, sr.threadIndex);
        return seen * kr;
    }
    float kr;
};

// A checker of unit squares in x and z (colour a where floor(x) + floor(z)
// is even), lit by ka × the ambient light plus, for each light that faces
// the point and is not blocked, L × n·wi.
class LitCheckerMaterial : public QelMaterial {
public:
    LitCheckerMaterial(const QelRGB& a, const QelRGB& b, float ka) : a(a), b(b), ka(ka) {}
    QelRGB Shade(QelShadeRecord& sr) const override
    {
        const long parity = long(std::floor(sr.hitPoint.x)) + long(std::floor(sr.hitPoint.z));
        const QelRGB c = (parity % 2 == 0) ? a : b;
        QelRGB light = sr.world->ambientLight->L(sr) * ka;
        for (QelLight* l : sr.world->lights) {
            const Point3 wi = l->GetDirection(sr);
            const float cosine = Dot(sr.normal, wi);
            if (!(cosine > 0.0f)) continue;
            QelRay shadow;
            shadow.origin = sr.hitPoint;
            shadow.direction = wi;
            if (l->shadows && l->InShadow(shadow, sr)) continue;
            light += l->L(sr) * (cosine * l->G(sr) / l->Pdf(sr));
        }
        return c * light;
    }
    QelRGB a, b;
    float ka;
};

class EmissiveMaterial : public QelMaterial {
public:
    explicit EmissiveMaterial(const QelRGB& e) : emitted(e) {}
    QelRGB GetEmittedRadiance(const QelShadeRecord&) const override { return emitted; }
    QelRGB emitted;
};
