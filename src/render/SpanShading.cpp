/*
 * Turns the linear forms of one triangle into finished pixels of a row. The lit and unlit entries
 * share ShadePixels, which fills one ShadeSample per column, passes it through the material
 * shader, then the lights, then fog, and lastly blends it over the old pixel. That order matters,
 * since each stage works on the sample the one before left behind. WriteDepthSpan uses only the
 * depth and inverse w forms and runs no shader.
 */
#include "render/SpanShading.h"

#include "render/MaterialShader.h"
#include "render/ScanlineBase.h"
#include "render/ScanlineLight.h"

#include <algorithm>
#include <cstring>

namespace {

// Clamped to 0..255 and truncated.
uint32_t SpanByte(float value) { return value > 0.0f ? uint32_t(std::min(value, 255.0f)) : 0u; }

// The shaded sample over the old pixel: opaque overwrites with alpha 255;
// see-through blends by alpha, the specular sum added at full strength.
uint32_t WriteSpanPixel(const ShadeSample& s, uint32_t old)
{
    const float* c = s.colour;
    const float* sp = s.specularSum;
    // Colour (1, 0.5, 0) without specular gives blue 0, green 127 and red 255, so the pixel is
    // 0xFFFF7F00.
    if (s.alpha >= 1.0f)
        return SpanByte((c[2] + sp[2]) * 255.0f) | SpanByte((c[1] + sp[1]) * 255.0f) << 8 |
               SpanByte((c[0] + sp[0]) * 255.0f) << 16 | 0xFFu << 24;
    const float a = std::max(s.alpha, 0.0f), k = 1.0f - a;
    const float B = float(old & 0xFF), G = float(old >> 8 & 0xFF), R = float(old >> 16 & 0xFF),
                A = float(old >> 24);
    // With alpha 0.25, a blue of 1.0 over an old 200 gives 63.75 + 150, stored as 213.
    return SpanByte((c[2] * a + sp[2]) * 255.0f + B * k) | SpanByte((c[1] * a + sp[1]) * 255.0f + G * k) << 8 |
           SpanByte((c[0] * a + sp[0]) * 255.0f + R * k) << 16 | SpanByte(A * k + a * 255.0f) << 24;
}

void UnitSpan(const float* v, float* out)
{
    // A zero vector stays zero instead of reaching the inverse root.
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float k = q > 0.0f ? FastInverseSqrt(q) : 0.0f;
    for (int i = 0; i < 3; i++) out[i] = v[i] * k;
}

void ShadePixels(const ShadeSpan& span, ScanlineBase& engine, uint32_t* row, int x0, int y, int x1, bool lit)
{
    if (x0 > x1 || !span.shader || !row) return;
    const MaterialShader& shader = *span.shader;
    const bool position = span.interpolation & (ShadeSpan::kSpanPosition | ShadeSpan::kSpanPositionForFog);
    const bool texture = span.interpolation & ShadeSpan::kSpanTexture;
    float normal[3], tangent[3];
    // The normal and tangent are known at referenceX, so they are first moved to x0.
    const float offset = float(x0 - span.referenceX);
    for (int i = 0; i < 3; i++) {
        normal[i] = span.normal[i] + span.normalStep[i] * offset;
        tangent[i] = span.tangent[i] + span.tangentStep[i] * offset;
    }
    ShadeSample s;
    s.engine = &engine;
    s.flags = span.flags;
    s.y = y;
    for (int x = x0; x <= x1; x++) {
        const float fx = float(x);
        // Values divided by w are linear on the screen, the values themselves are not. With
        // inverseW 0.5 and a texture form of 0.25, q is 2 and u is 0.5.
        const float q = 1.0f / span.inverseW.At(fx);
        if (lit) {
            UnitSpan(normal, s.normal);
            UnitSpan(tangent, s.tangent);
            if (position) {
                for (int i = 0; i < 3; i++) s.position[i] = span.position[i].At(fx) * q;
                if (engine.localViewer) {
                    // The eye is the origin of eye space, so the negated position points to it.
                    const float minus[3] = {-s.position[0], -s.position[1], -s.position[2]};
                    UnitSpan(minus, s.view);
                }
            }
        }
        if (texture) {
            s.u = span.texture[0].At(fx) * q;
            s.v = span.texture[1].At(fx) * q;
            s.w = span.texture[2].At(fx) * q;
        }
        s.x = x;
        // Index 0..15 in a repeating 4 by 4 tile: x 5, y 2 gives 1 + 8 = 9.
        s.pattern = (x & 3) + 4 * (y & 3);
        shader.shade(shader, s);
        if (lit) {
            for (const ScanlineLight* light = engine.lights; light; light = light->next) light->shade(*light, s, shader);
            if (engine.fog && engine.fogFunction) engine.fogFunction(engine, s.colour, s.specularSum, s.position);
        } else if (engine.fog && engine.fogFunction) {
            // The unlit path computes no position, so fog gets a point very far down the negative
            // z axis.
            static const float kFarAway[3] = {0.0f, 0.0f, -100000000.0f};
            engine.fogFunction(engine, s.colour, s.specularSum, kFarAway);
        }
        row[x] = WriteSpanPixel(s, row[x]);
        for (int i = 0; i < 3; i++) {
            // The unnormalised vectors are stepped, which keeps them linear along the row.
            normal[i] += span.normalStep[i];
            tangent[i] += span.tangentStep[i];
        }
    }
}

} // namespace

void ShadeSpanLit(const ShadeSpan& span, ScanlineBase& engine, uint32_t* row, int x0, int y, int x1)
{
    ShadePixels(span, engine, row, x0, y, x1, true);
}

void ShadeSpanUnlit(const ShadeSpan& span, ScanlineBase& engine, uint32_t* row, int x0, int y, int x1)
{
    ShadePixels(span, engine, row, x0, y, x1, false);
}

void WriteDepthSpan(const ShadeSpan& span, const ScanlineBase& engine, uint32_t* row, int x0, int, int x1)
{
    if (!row) return;
    for (int x = x0; x <= x1; x++) {
        const float z = span.depth.At(float(x)) / span.inverseW.At(float(x));
        const uint32_t grey = SpanByte((-z - engine.depthNear) * engine.depthScale);
        // The multiplication repeats the byte: 0x28 becomes 0x28282828.
        row[x] = grey * 0x01010101u;
    }
}
