/*
 * Looks up colours by surface coordinates or by direction, and falls back to a procedural pattern
 * or a fixed colour when there is no image. The surface lookups sample the image and, for the
 * image textures, pass the sample through Blend. The direction lookups turn a vector into
 * longitude and latitude, or hand it to the cube sampler. The panorama also needs SetSpans to have
 * run, since its lookup relies on the offsets and scales worked out there.
 */
#include "qel/QelTexture.h"

#include "model/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace {


// The low 8 bits of floor(256 w), as the two's-complement integer would have
// them; any float, NaN and huge values included, gives 0 .. 255.
int32_t PatternStep(float w)
{
    // Double precision keeps 256 w finite for the largest float. Flooring rather than truncating
    // wraps negatives evenly: -0.25 gives -64, then -64 + 256 = 192.
    const double s = std::floor(256.0 * double(w));
    if (!std::isfinite(s)) return 0;
    return static_cast<int32_t>(s - 256.0 * std::floor(s / 256.0)) & 255;
}

float PatternShade(int32_t step)
{
    if ((step & 240) == 0) return 0.125f;
    if ((step & 240) == 240) return 0.875f;
    // Runs from 288 / 1023, about 0.28, at step 16 to 734 / 1023, about 0.72, at step 239, between
    // the two fixed end shades.
    return static_cast<float>((step & 255) * 2 + 256) / 1023.0f;
}

QelRGB ToRGB(const TextureColour& c) { return {c.red, c.green, c.blue}; }

QelRGB Blend(const QelRGB& image, const QelRGB& colour, int32_t mode)
{
    switch (mode) {
    case QEL_BLEND_DARKEN:
        return image * colour;
    case QEL_BLEND_LIGHTEN:
        return image + colour;
    // Decal, and a mode value outside the enum, shows the image unchanged.
    default:
        return image;
    }
}

// Rounding can leave a unit vector's component just beyond 1, where asin would give NaN.
double ClampedAsin(double x) { return std::asin(std::clamp(x, -1.0, 1.0)); }

}  // namespace

QelRGB UvTestPattern(float u, float v)
{
    const int32_t iu = PatternStep(u), iv = PatternStep(v);
    if ((iu & 15) == 0 || (iv & 15) == 0) return kQelBlack;
    return {PatternShade(iu), PatternShade(iv), 1.0f};
}

QelRGB UvTestPatternAt(const QelShadeRecord& sr) { return UvTestPattern(sr.u, sr.v); }

QelTexture::~QelTexture() = default;

QelRGB QelTexture::GetAlpha(const QelShadeRecord&) const { return {1.0f, 1.0f, 0.0f}; }

QelRGB QelDefaultTexture::GetColour(const QelShadeRecord& sr) const { return UvTestPatternAt(sr); }

QelRGB QelImageTexture::GetColourAt(float u, float v) const
{
    if (!image) return UvTestPattern(u, v);
    return Blend(ToRGB(image->SampleBilinear(u, v)), colour, blendMode);
}

QelRGB QelImageTexture::GetColour(const QelShadeRecord& sr) const { return GetColourAt(sr.u, sr.v); }

QelRGB QelImageTexture::GetAlpha(const QelShadeRecord& sr) const
{
    if (!image) return UvTestPatternAt(sr);
    const TextureColour s = image->SampleBilinear(sr.u, sr.v);
    const TBBitmap24* first = image->GetImage(0);
    if (first && first->bitsPerPixel == 32) return QelRGB().Set(s.alpha);
    return QelRGB().Set((s.red + s.green + s.blue) * 0.33333334f);
}

QelRGB QelImageTextureLayer::GetColour(const QelShadeRecord& sr) const
{
    if (!image) return UvTestPatternAt(sr);
    const TextureColour s = image->SampleBilinear(sr.u, sr.v);
    const QelRGB c = Blend(ToRGB(s), colour, blendMode);
    // With darken, image 0.5, colour 0.8 and alpha 0.25, c is 0.4 and the result is 0.4 * 0.25 +
    // 0.8 * 0.75 = 0.7.
    return c * s.alpha + colour * (1.0f - s.alpha);
}

QelRGB QelSphericalTexture::GetColour(const QelShadeRecord& sr) const
{
    if (!image) return UvTestPatternAt(sr);
    // A normal of (0, 0, -1) lands at the image centre (0.5, 0.5), and one along +x at u = 0.75.
    const Point3 r = QelNormalizedFast({sr.normal.x, sr.normal.y, -sr.normal.z});
    const float u = static_cast<float>(std::atan2(double(r.x), double(r.z)) / kQelTwoPi + 0.5);
    const float v = static_cast<float>(ClampedAsin(r.y) / kQelPi + 0.5);
    return ToRGB(image->SampleBilinear(u, v));
}

QelRGB QelCubeMapTexture::GetColour(const QelShadeRecord& sr) const
{
    if (!image) return UvTestPatternAt(sr);
    return ToRGB(image->SampleCubeBilinear(sr.normal.x, sr.normal.y, sr.normal.z));
}

QelRGB QelCubeMapTexture::GetColourByDirection(const Point3& d) const
{
    if (!image) return {1.0f, 0.0f, 0.0f};
    return ToRGB(image->SampleCubeBilinear(d.x, d.y, d.z));
}

QelRGB QelPanoramaTexture::GetColour(const QelShadeRecord& sr) const { return UvTestPatternAt(sr); }

TextureColour QelPanoramaTexture::SampleImage(float u, float v) const
{
    return SampleTextureUV(image, u, v);
}

QelRGB QelPanoramaTexture::GetColourByDirection(const Point3& d) const
{
    // Written as negated comparisons so that a NaN span also takes the fallback.
    if (!image || !(longitudeMax > longitudeMin) || !(latitudeMax > latitudeMin)) return fallbackColour;
    const float u = static_cast<float>(std::atan2(double(d.x), -double(d.z)) / kQelTwoPi + 0.5);
    const float v = static_cast<float>(ClampedAsin(d.y) / kQelPi + 0.5);
    // With longitudes -120 to 120, uOffset is 60 / 360 and uScale 1.5, so u = 0.75 (+x) maps to
    // 0.875.
    const float mappedU = (u - uOffset) * uScale;
    const float mappedV = (v - vOffset) * vScale;
    if (mappedU >= 0.0f && mappedU <= 1.0f && mappedV >= 0.0f && mappedV <= 1.0f)
        return ToRGB(SampleImage(mappedU, mappedV));
    return fallbackColour;
}

void QelPanoramaTexture::SetSpans(float lonMin, float lonMax, float latMin, float latMax, const QelRGB& fallback)
{
    longitudeMin = lonMin;
    longitudeMax = lonMax;
    latitudeMin = latMin;
    latitudeMax = latMax;
    fallbackColour = fallback;
    uOffset = (lonMin + 180.0f) / 360.0f;
    vOffset = (latMin + 90.0f) / 180.0f;
    // Scales only for spans that have a width: the others show the fallback.
    uScale = lonMax > lonMin ? 360.0f / (lonMax - lonMin) : 0.0f;
    vScale = latMax > latMin ? 180.0f / (latMax - latMin) : 0.0f;
}
