// The front half of the scanline engine: vertices to triangles, clipping in
// homogeneous clip space, projection with 1/16-pixel snapping, facing and
// the two triangle lists.
#include "render/Scanline.h"

#include "draw/Draw3D.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "render/MaterialShader.h"
#include "render/OccluderSet.h"
#include "render/ScanlineLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Adding this to a value below 2^18 in single precision leaves its low
// mantissa bits holding the value in 1/16 units.
constexpr float kScanSnapBias = 786432.0f;

uint32_t ScanOutcode(const float* c)
{
    const float w = c[3];
    return (c[0] < -w ? 1u : 0u) | (c[0] > w ? 2u : 0u) | (c[1] < -w ? 4u : 0u) | (c[1] > w ? 8u : 0u) |
           (c[2] < -w ? 16u : 0u) | (c[2] > w ? 32u : 0u);
}

// The signed distance to clipping plane i (inside when not negative).
float ScanPlaneDistance(const ScanVertex& v, int plane)
{
    static const float k[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    return k[plane][0] * v.clip[0] + k[plane][1] * v.clip[1] + k[plane][2] * v.clip[2] + v.clip[3];
}

bool ScanInside(float d) { return !std::signbit(d); }

// from + (to - from) t over the attributes clipping carries; the
// interpolation bits come from the outside end.
void ScanLerp(const ScanVertex& from, const ScanVertex& to, float t, uint32_t bits, ScanVertex& out)
{
    auto mix = [t](const float* a, const float* b, float* o, int n) {
        for (int i = 0; i < n; i++) o[i] = a[i] + (b[i] - a[i]) * t;
    };
    mix(from.position, to.position, out.position, 3);
    mix(from.eye, to.eye, out.eye, 3);
    mix(from.clip, to.clip, out.clip, 4);
    mix(from.normal, to.normal, out.normal, 3);
    mix(from.tangent, to.tangent, out.tangent, 3);
    mix(from.tex, to.tex, out.tex, 3);
    out.outcode = ScanOutcode(out.clip);
    out.interpolation = bits;
}

} // namespace

void Scanline::ComputeMapping(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool supersampled)
{
    // The view spreads over the window's pixels; with supersampling over 4 x
    // 4 samples a pixel, the window's own samples starting one pixel in
    // (the filters reach a pixel beyond each side).
    const float scale = supersampled ? 4.0f : 1.0f;
    const float hw = float(x1 - x0 + 1) * 0.5f * scale, hh = float(y1 - y0 + 1) * 0.5f * scale;
    const float border = supersampled ? 4.0f : 0.0f;
    mapping[0] = hw;
    mapping[1] = hh;
    mapping[2] = hw;
    mapping[3] = hh;
    // Sample c sits at c + 0.5 of the view's grid: the offsets take the half.
    mapping[4] = float(x0) * scale + border + hw - 0.5f;
    mapping[5] = float(y0) * scale + border + hh - 0.5f;
}

void Scanline::Begin(int kind)
{
    primitiveKind = kind;
    switch (kind) {
    case DRAW_POLYGON: primitiveState = 1; break;
    case DRAW_TRIANGLES: primitiveState = 5; break;
    case DRAW_QUADS: primitiveState = 8; break;
    case DRAW_TRIANGLE_STRIP: primitiveState = 12; break;
    default:
        primitiveState = 0;
        primitiveKind = 0;
        break;
    }
    currentSlot = 0;
    stripCount = 0;
    primitiveFlags[3] = false;
}

void Scanline::Vertex4V(const float* p)
{
    if (p) AddVertex(p[0], p[1], p[2], p[3]);
}

void Scanline::Vertex(float x, float y, float z)
{
    const Point3 p{x, y, z};
    VertexV(&p);
}

void Scanline::VertexV(const Point3* p)
{
    if (p) AddVertex(p->x, p->y, p->z, 1.0f);
}

void Scanline::End() {}

void Scanline::AddVertex(float x, float y, float z, float w)
{
    ScanVertex& v = slots[currentSlot];
    std::memcpy(v.normal, normal, sizeof v.normal);
    std::memcpy(v.tangent, tangent, sizeof v.tangent);
    std::memcpy(v.tex, texCoord, sizeof v.tex);
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    const float* m = modelView;
    float e[4];
    for (int r = 0; r < 4; r++) e[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    if (w == 1.0f) e[3] = 1.0f;
    std::memcpy(v.eye, e, sizeof v.eye);
    const float* P = projection;
    for (int r = 0; r < 4; r++) v.clip[r] = P[r] * e[0] + P[4 + r] * e[1] + P[8 + r] * e[2] + P[12 + r] * e[3];
    Assemble();
}

void Scanline::Assemble()
{
    ScanVertex& v = slots[currentSlot];
    v.outcode = ScanOutcode(v.clip);
    uint32_t bits = uint32_t(lightFlags) | 8u;
    if (textures && textureChannelMask != 0) bits |= 4u;
    if (bumpMapping || normalMapping) bits |= 32u;
    if (fog || depthOutput) bits |= 16u;
    v.interpolation = bits;
    switch (primitiveState) {
    case 1: primitiveState = 2, currentSlot = 1; break;
    case 2: primitiveState = 3, currentSlot = 2; break;
    case 3:
        SetUpTriangle(slots[0], slots[1], slots[2]);
        primitiveState = 4, currentSlot = 1;
        break;
    case 4:
        SetUpTriangle(slots[0], slots[2], slots[1]);
        primitiveState = 3, currentSlot = 2;
        break;
    case 5: primitiveState = 6, currentSlot = 1; break;
    case 6: primitiveState = 7, currentSlot = 2; break;
    case 7:
        SetUpTriangle(slots[0], slots[1], slots[2]);
        primitiveState = 5, currentSlot = 0;
        break;
    case 8: primitiveState = 9, currentSlot = 1; break;
    case 9: primitiveState = 10, currentSlot = 2; break;
    case 10: primitiveState = 11, currentSlot = 3; break;
    case 11:
        SetUpTriangle(slots[0], slots[1], slots[2]);
        SetUpTriangle(slots[0], slots[2], slots[3]);
        primitiveState = 8, currentSlot = 0;
        break;
    case 12: {
        // A strip: slots 0..2 in turn; vertex k >= 2 makes a triangle with
        // the two before it, every second one turned to keep the winding.
        const int32_t k = stripCount++;
        if (k >= 2) {
            const ScanVertex& a = slots[(k - 2) % 3];
            const ScanVertex& b = slots[(k - 1) % 3];
            const ScanVertex& c = slots[k % 3];
            if (k % 2 == 0)
                SetUpTriangle(a, b, c);
            else
                SetUpTriangle(b, a, c);
        }
        currentSlot = (k + 1) % 3;
        break;
    }
    default: break;
    }
}

void Scanline::SetUpTriangle(const ScanVertex& a, const ScanVertex& b, const ScanVertex& c)
{
    const bool shadowVolume = primitiveFlags[3];
    // 1. Shadow casters go to the occluder set whatever the view sees.
    if (!shadowVolume && hasRayShadows && shadows && primitiveFlags[1] && currentOccluders) {
        if (void* memory = FrameAllocAligned(int32_t(sizeof(ShadowTriangle)), int32_t(alignof(ShadowTriangle)))) {
            auto* caster = new (memory) ShadowTriangle;
            caster->Setup(a.eye, b.eye, c.eye, depthEpsilon, int32_t(objectNumber), perspective);
            currentOccluders->Add(caster);
            occluderTriangles++;
        } else {
            outOfMemory = true;
        }
    }
    // 2. Every assembled triangle counts, a rejected one too.
    const uint32_t all = a.outcode & b.outcode & c.outcode;
    const uint32_t any = a.outcode | b.outcode | c.outcode;
    sequence++;
    if (all != 0) return;

    // 3. Clipping against the planes up to the highest one crossed. A
    // triangle gains at most one vertex a plane (9) and makes at most two
    // new ones a plane (12).
    constexpr int kMostVertices = 9, kPool = 20;
    ScanVertex pool[kPool];
    int32_t used = 0;
    const ScanVertex* lists[2][kMostVertices];
    const ScanVertex** polygon = lists[0];
    int32_t count = 3;
    polygon[0] = &a, polygon[1] = &b, polygon[2] = &c;
    if (any != 0) {
        const int highest = 31 - __builtin_clz(any);
        for (int plane = 0; plane <= highest; plane++) {
            if (count < 3) return;
            const ScanVertex** out = polygon == lists[0] ? lists[1] : lists[0];
            int32_t n = 0;
            const ScanVertex* p = polygon[count - 1];
            float dp = ScanPlaneDistance(*p, plane);
            for (int32_t i = 0; i < count; i++) {
                const ScanVertex* q = polygon[i];
                const float dq = ScanPlaneDistance(*q, plane);
                const bool pin = ScanInside(dp), qin = ScanInside(dq);
                if (pin != qin) {
                    if (used >= kPool || n >= kMostVertices) return;  // cannot happen: the bounds above
                    ScanVertex& made = pool[used++];
                    if (pin)
                        ScanLerp(*p, *q, dp / (dp - dq), q->interpolation, made);
                    else
                        ScanLerp(*q, *p, dq / (dq - dp), p->interpolation, made);
                    out[n++] = &made;
                }
                if (qin) {
                    if (n >= kMostVertices) return;
                    out[n++] = q;
                }
                p = q;
                dp = dq;
            }
            polygon = out;
            count = n;
            mostPolygonVertices = std::max(mostPolygonVertices, count);
        }
        mostClipVertices = std::max(mostClipVertices, used);
        if (count < 3) return;
    }

    // 4. Projection onto the pixel grid; copies, so the slots stay as given.
    ScanVertex projected[kMostVertices];
    for (int32_t i = 0; i < count; i++) {
        ScanVertex& v = projected[i];
        v = *polygon[i];
        // A vertex at the eye itself has no place on the screen.
        if (v.clip[3] == 0.0f || !std::isfinite(v.clip[3])) return;
        const float r = 1.0f / v.clip[3];
        const float sx = v.clip[0] * r * mapping[0] + (mapping[4] + kScanSnapBias);
        const float sy = v.clip[1] * r * mapping[1] + (mapping[5] + kScanSnapBias);
        v.screenX = sx - kScanSnapBias;
        v.screenY = sy - kScanSnapBias;
        v.depth = -(v.clip[2] * r);
        v.inverseW = r;
        if (shadowVolume) v.depth -= depthEpsilon;
    }

    // 5. The polygon's flags.
    int32_t flags = 0;
    if (shadowVolume) flags |= ScanTriangle::kShadowVolume;
    if (primitiveFlags[1]) flags |= ScanTriangle::kCastsShadows;
    if (primitiveFlags[0]) flags |= ScanTriangle::kReceivesShadows;
    if (primitiveFlags[4]) flags |= ScanTriangle::kBackground;
    if (hasReflection) flags |= ScanTriangle::kReflection;

    // 6. The fan of the clipped polygon.
    for (int32_t i = 2; i < count; i++)
        StoreTriangle(&projected[0], &projected[i - 1], &projected[i], flags, shadowVolume);
}

void Scanline::StoreTriangle(const ScanVertex* c0, const ScanVertex* c1, const ScanVertex* c2, int32_t flags,
                             bool shadowVolume)
{
    float S = (c1->screenX - c0->screenX) * (c2->screenY - c1->screenY) -
              (c2->screenX - c1->screenX) * (c1->screenY - c0->screenY);
    if ((std::signbit(c0->inverseW) != std::signbit(c1->inverseW)) != std::signbit(c2->inverseW)) S = -S;
    if (S == 0.0f || !std::isfinite(S)) return;
    const bool back = S > 0.0f;
    if (!shadowVolume) {
        if (back ? !drawBackFaces : !drawFrontFaces) return;
        // The drawer's one-sided culling.
        if (back && cullWord == 257) return;
        if (!back && cullWord == 1) return;
    }
    const MaterialShader* shader = back ? (backShader ? backShader : frontShader) : frontShader;
    void* memory = FrameAllocAligned(int32_t(sizeof(ScanTriangle)), int32_t(alignof(ScanTriangle)));
    if (!memory) {
        outOfMemory = true;
        return;
    }
    auto* t = new (memory) ScanTriangle;
    t->v[0] = *c0;
    t->v[1] = *c1;
    t->v[2] = *c2;
    t->flags = flags | (back ? ScanTriangle::kBackFacing : 0);
    t->light = nullptr;
    if (currentLight)
        for (ScanlineLight* l = lights; l; l = l->next)
            if (l->source == currentLight) t->light = l;
    t->sequence = sequence;
    t->colour = frontColour & 0xFFFFFF;
    // Only a see-through material blends; a colour set by bytes has no alpha.
    t->alpha = frontMaterial && frontMaterial->transparent ? frontMaterial->diffuseColor.a : 255;
    // Background layers take no light; only a textured one is shaded (its
    // picture through the material's channels), others are filled flat.
    if ((flags & ScanTriangle::kBackground) && !(shader && shader->channelMask != 0)) shader = nullptr;
    t->shader = shader;
    if (shader) {
        t->flags |= shader->shaderFlags & ScanTriangle::kTransparent;
        // A texture's alpha or a transparency map makes the surface see-through.
        const TextureChannel& diffuse = shader->channels[CHANNEL_DIFFUSE];
        if (shader->Uses(CHANNEL_TRANSPARENCY) || (shader->Uses(CHANNEL_DIFFUSE) && diffuse.alphaMode != ALPHA_NONE))
            t->flags |= ScanTriangle::kTransparent;
    } else if (t->alpha < 255) {
        t->flags |= ScanTriangle::kTransparent;
    }
    if (flags & ScanTriangle::kBackground) {
        t->next = backgroundList;
        backgroundList = t;
    } else {
        t->next = sceneList;
        sceneList = t;
    }
}

size_t Scanline::TriangleCount() const
{
    size_t n = 0;
    for (const ScanTriangle* t = sceneList; t; t = t->next) n++;
    for (const ScanTriangle* t = backgroundList; t; t = t->next) n++;
    return n;
}
