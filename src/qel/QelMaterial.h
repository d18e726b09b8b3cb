// The base of the ray tracer's materials: what a tracer asks of the material
// of a hit. The world owns every material of a frame; shapes and meshes only
// point at them. Shading runs on every render thread at once, so a material
// is read only while the frame renders; what one query computes lives in its
// shade record.
#pragma once

#include "qel/QelCore.h"

#include <string>

class QelMaterial {
public:
    QelMaterial();
    virtual ~QelMaterial();
    QelMaterial(const QelMaterial&) = delete;
    QelMaterial& operator=(const QelMaterial&) = delete;

    // Bends the record's normal (bump and normal maps); nothing here.
    virtual void PerturbNormal(QelShadeRecord& sr, const Point3& wo) const;
    // The light the surface gives off; black here.
    virtual QelRGB GetEmittedRadiance(const QelShadeRecord& sr) const;
    // The colour of the hit as the Whitted tracer shades it; black here.
    virtual QelRGB Shade(QelShadeRecord& sr) const;
    // The colour of the hit as the area-lighting tracer shades it; black here.
    virtual QelRGB AreaLightShade(QelShadeRecord& sr) const;

    std::string name = "noname";
    // Copied into the shade record by the shading that runs a light loop.
    bool reflective = false;
    bool transparent = false;
};
