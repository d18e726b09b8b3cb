// The ray tracer's textures: a colour that varies over a surface (at the
// shade record's u, v) or with a direction (the shade record's normal, or a
// ray direction for backgrounds). Images come from project TextureObjects,
// read through their own lookups; a texture never frees its TextureObject.
// A missing image never fails: surface lookups show the uv test pattern.
// Lookups only read, allocate nothing and run on every render thread at once.
#pragma once

#include "qel/QelCore.h"

#include "model/TextureObject.h"

// The pattern shown wherever an image is missing: a black grid line every 16
// of 256 steps, cells shaded by their place, blue 1.
QelRGB UvTestPattern(float u, float v);
QelRGB UvTestPatternAt(const QelShadeRecord& sr);

// How an image texture's colour combines with the image: the values of a
// texture channel's "blendmode".
enum QelBlendMode : int32_t {
    QEL_BLEND_DECAL = 0,
    QEL_BLEND_DARKEN = 1,   // image × colour
    QEL_BLEND_LIGHTEN = 2,  // image + colour
};

class QelTexture {
public:
    virtual ~QelTexture();
    virtual QelRGB GetColour(const QelShadeRecord& sr) const = 0;
    // (1, 1, 0) unless the texture has an alpha of its own.
    virtual QelRGB GetAlpha(const QelShadeRecord& sr) const;
};

// The uv test pattern.
class QelDefaultTexture : public QelTexture {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;
};

class QelImageTexture : public QelTexture {
public:
    // The image at (u, v) combined with colour by the blend mode.
    QelRGB GetColour(const QelShadeRecord& sr) const override;
    // The image's alpha as grey at 32 bits per pixel, else the grey average
    // of its colour.
    QelRGB GetAlpha(const QelShadeRecord& sr) const override;
    // GetColour at explicit coordinates (the image background).
    QelRGB GetColourAt(float u, float v) const;

    const TextureObject* image = nullptr;  // not owned; may be null
    QelRGB colour;
    int32_t blendMode = QEL_BLEND_DECAL;
};

// The blended image colour laid over the texture's colour by the image's
// alpha: alpha 0 shows the colour, alpha 1 the image.
class QelImageTextureLayer : public QelImageTexture {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;
};

// The image at the spherical coordinates of the shade record's normal.
class QelSphericalTexture : public QelTexture {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;

    const TextureObject* image = nullptr;
};

class QelDirectionalTexture : public QelTexture {
public:
    // The colour seen in a direction (a background ray that hit nothing).
    virtual QelRGB GetColourByDirection(const Point3& direction) const = 0;

    const TextureObject* image = nullptr;
    QelRGB fallbackColour;
};

// The cube map in the direction of the normal; without an image the test
// pattern, and red by direction.
class QelCubeMapTexture : public QelDirectionalTexture {
public:
    QelRGB GetColour(const QelShadeRecord& sr) const override;
    QelRGB GetColourByDirection(const Point3& direction) const override;
};

// A panorama image over a span of longitudes (from the −z axis towards +x)
// and latitudes (towards +y), in degrees. Directions outside the spans, and
// every direction while there is no image, give the fallback colour.
class QelPanoramaTexture : public QelDirectionalTexture {
public:
    // The test pattern at (u, v).
    QelRGB GetColour(const QelShadeRecord& sr) const override;
    QelRGB GetColourByDirection(const Point3& direction) const override;
    // The image's bilinear lookup.
    TextureColour SampleImage(float u, float v) const;
    // Stores the spans and the mapping that runs 0 to 1 across them, and the
    // fallback colour. Empty or reversed spans show the fallback everywhere.
    void SetSpans(float longitudeMin, float longitudeMax, float latitudeMin, float latitudeMax,
                  const QelRGB& fallback);

    float longitudeMin = -120.0f, longitudeMax = 120.0f;
    float latitudeMin = -45.0f, latitudeMax = 45.0f;
    float vScale = 1.0f, vOffset = 0.0f, uScale = 1.0f, uOffset = 0.0f;
};
