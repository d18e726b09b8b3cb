#include "render/ScanlineBase.h"

#include "model/LightParameters.h"
#include "model/Material.h"

#include <cstring>

namespace {

void Ortho(float* m, double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = float(2.0 / (r - l));
    m[5] = float(2.0 / (t - b));
    m[10] = float(-2.0 / (f - n));
    m[12] = float(-(r + l) / (r - l));
    m[13] = float(-(t + b) / (t - b));
    m[14] = float(-(f + n) / (f - n));
    m[15] = 1.0f;
}

void Frustum(float* m, double l, double r, double b, double t, double n, double f)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = float(2.0 * n / (r - l));
    m[5] = float(2.0 * n / (t - b));
    m[8] = float((r + l) / (r - l));
    m[9] = float((t + b) / (t - b));
    m[10] = float(-(f + n) / (f - n));
    m[11] = -1.0f;
    m[14] = float(-2.0 * f * n / (f - n));
}

uint32_t DiffuseWord(const MaterialProperties* m)
{
    const ColorRGBA& c = m->diffuseColor;
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

} // namespace

void ScanlineBase::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    if (mv) std::memcpy(modelView, mv, sizeof modelView);
    if (proj) std::memcpy(frameProjection, proj, sizeof frameProjection);
    windowX0 = x0;
    windowX1 = x1;
    windowY0 = y0;
    windowY1 = y1;
    width = x1 - x0 + 1;
    height = y1 - y0 + 1;
    ambientLevel = 0.2f;
    lightLevel = 1.0f;
    frontColour = 0xFFFFFFFF;
    fogDensity = 1.0f;
    drawBackFaces = drawFrontFaces = true;
    perspective = antialias = fog = shadows = textures = extraOption = localViewer = radialFog = false;
    frontMaterial = backMaterial = nullptr;
    currentLight = nullptr;
    lightFlags = 0;
    lightCount = 0;
    lightingSetup = 1;
    primitiveFlags[0] = primitiveFlags[1] = false;
}

void ScanlineBase::SetOrtho(float l, float r, float b, float t, float n, float f)
{
    Ortho(projection, l, r, b, t, n, f);
    perspective = false;
}

void ScanlineBase::SetFrustum(float l, float r, float b, float t, float n, float f)
{
    Frustum(projection, l, r, b, t, n, f);
    perspective = true;
}

void ScanlineBase::SetFogColour(float r, float g, float b, float a)
{
    fogColour[0] = r;
    fogColour[1] = g;
    fogColour[2] = b;
    fogColour[3] = a;
}

void ScanlineBase::AddLight(float, float, float, const LightParameters* light)
{
    if (!light) return;
    lightCount++;
    if (light->kind != 0) lightFlags |= 1;
}

void ScanlineBase::SetFrontMaterial(const MaterialProperties* material)
{
    backMaterial = nullptr;
    frontMaterial = material;
    if (!material) return;
    frontColour = DiffuseWord(material);
    if (!twoSidedColour) {
        backMaterial = material;
        backColour = frontColour;
    }
}

void ScanlineBase::SetBackMaterial(const MaterialProperties* material)
{
    if (material) {
        backMaterial = material;
        backColour = DiffuseWord(material);
    } else {
        backMaterial = frontMaterial;
    }
}
