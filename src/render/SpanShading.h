// Span shading: the writers the engine calls for a run of pixels of one row
// over which one triangle is visible. ShadeSpanLit shades each pixel with
// the triangle's material shader and every light of the frame (normals
// interpolated across the screen and normalised per pixel), applies fog and
// writes the colour, blending by alpha; ShadeSpanUnlit does the same without
// lights (background layers); WriteDepthSpan writes the depth image's row.
// Rows hold 32-bit pixels with the bytes blue, green, red, alpha.
#pragma once

#include <cstdint>

class MaterialShader;
class ScanlineBase;

// a + b x in the pixel column x.
struct LinearForm {
    float a = 0, b = 0;
    float At(float x) const { return a + b * x; }
};

// What the engine gives the writers for one triangle on one row.
struct ShadeSpan {
    // Interpolation flags: kSpanPosition (or kSpanPositionForFog) for the
    // eye position, kSpanTexture for the texture coordinate.
    static constexpr int32_t kSpanPosition = 0x01;
    static constexpr int32_t kSpanTexture = 0x04;
    static constexpr int32_t kSpanPositionForFog = 0x10;

    const MaterialShader* shader = nullptr;
    int32_t flags = 0;          // the triangle's (0x400: receives shadows)
    int32_t interpolation = 0;  // which groups the writers compute
    LinearForm inverseW;        // 1 / clip w
    LinearForm position[3];     // eye position times 1 / w
    LinearForm texture[3];      // texture coordinate times 1 / w
    LinearForm depth;           // eye z times 1 / w
    // Normal and tangent in eye space at column referenceX, and their steps
    // per pixel.
    int32_t referenceX = 0;
    float normal[3] = {0, 0, 1}, normalStep[3] = {};
    float tangent[3] = {1, 0, 0}, tangentStep[3] = {};
};

// Pixels x0 to x1 (inclusive) of row y; row points at the row's pixel 0.
// Nothing is written when x0 > x1.
void ShadeSpanLit(const ShadeSpan& span, ScanlineBase& engine, uint32_t* row, int x0, int y, int x1);
void ShadeSpanUnlit(const ShadeSpan& span, ScanlineBase& engine, uint32_t* row, int x0, int y, int x1);
// The grey (-z - depthNear) x depthScale, clamped to 0..255, in all four
// bytes of each pixel.
void WriteDepthSpan(const ShadeSpan& span, const ScanlineBase& engine, uint32_t* row, int x0, int y, int x1);
