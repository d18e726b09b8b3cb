#include "render/Scanline.h"

#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "render/MaterialShader.h"
#include "render/OccluderSet.h"
#include "render/ScanlineLight.h"
#include "render/SpanShading.h"

#include <algorithm>
#include <cmath>
#include <new>

void Scanline::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
    triangles.clear();
    primitive.clear();
    FreeOccluderSets(occluders);
    occluders = new OccluderSet;
    objectNumber = 0;
}

void Scanline::BeginObject(void*)
{
    objectNumber++;
}

void Scanline::Begin(int primitiveKind)
{
    kind = primitiveKind;
    primitive.clear();
}

void Scanline::Vertex4V(const float* p)
{
    if (p) AddVertex(p[0], p[1], p[2], p[3]);
}

void Scanline::Vertex(float x, float y, float z)
{
    AddVertex(x, y, z, 1.0f);
}

void Scanline::VertexV(const Point3* p)
{
    if (p) AddVertex(p->x, p->y, p->z, 1.0f);
}

void Scanline::AddVertex(float x, float y, float z, float w)
{
    // Object to eye with the model-view, eye to clip with the projection.
    float e[4], c[4];
    for (int r = 0; r < 4; r++)
        e[r] = modelView[r] * x + modelView[4 + r] * y + modelView[8 + r] * z + modelView[12 + r] * w;
    for (int r = 0; r < 4; r++)
        c[r] = projection[r] * e[0] + projection[4 + r] * e[1] + projection[8 + r] * e[2] + projection[12 + r] * e[3];
    primitive.push_back({c[0], c[1], c[2], c[3], {texCoord[0], texCoord[1], texCoord[2]}, {e[0], e[1], e[2]},
                         {normal[0], normal[1], normal[2]}, {tangent[0], tangent[1], tangent[2]}});
    const size_t n = primitive.size();
    if (kind == DRAW_TRIANGLES && n == 3) {
        AddTriangle(primitive[0], primitive[1], primitive[2]);
        primitive.clear();
    } else if (kind == DRAW_TRIANGLE_STRIP && n >= 3) {
        AddTriangle(primitive[n - 3], primitive[n - 2], primitive[n - 1]);
    } else if (kind == DRAW_QUADS && n == 4) {
        AddTriangle(primitive[0], primitive[1], primitive[2]);
        AddTriangle(primitive[0], primitive[2], primitive[3]);
        primitive.clear();
    }
}

void Scanline::End()
{
    if (kind == DRAW_POLYGON)
        for (size_t i = 2; i < primitive.size(); i++) AddTriangle(primitive[0], primitive[i - 1], primitive[i]);
    primitive.clear();
    kind = 0;
}

void Scanline::AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    // Triangles reaching behind the eye are left out rather than clipped.
    if (!(a.w > 0.0f && b.w > 0.0f && c.w > 0.0f)) return;
    // Casters of ray-traced shadows: shadow-volume faces cast none.
    if (hasRayShadows && shadows && primitiveFlags[1] && !primitiveFlags[3] && occluders) {
        if (void* memory = FrameAllocAligned(int32_t(sizeof(ShadowTriangle)), int32_t(alignof(ShadowTriangle)))) {
            auto* caster = new (memory) ShadowTriangle;
            caster->Setup(a.eye, b.eye, c.eye, depthEpsilon, objectNumber, perspective);
            occluders->Add(caster);
        }
    }
    // Only a see-through material blends; a colour set by bytes has no alpha.
    const uint8_t alpha = frontMaterial && frontMaterial->transparent ? frontMaterial->diffuseColor.a : 255;
    Triangle t{{a, b, c}, frontColour & 0xFFFFFF, alpha, frontShader, backShader ? backShader : frontShader,
               primitiveFlags[0] ? 0x400 : 0, primitiveFlags[4], alpha < 255};
    // Background layers take no light; only a textured one is shaded (its
    // picture through the material's channels), others are filled flat.
    if (t.unlit && !(t.front && t.front->channelMask != 0)) t.front = t.back = nullptr;
    // A texture's alpha or a transparency map makes the surface see-through.
    for (const MaterialShader* shader : {t.front, t.back}) {
        if (!shader) continue;
        const TextureChannel& diffuse = shader->channels[CHANNEL_DIFFUSE];
        if (shader->Uses(CHANNEL_TRANSPARENCY) || (shader->Uses(CHANNEL_DIFFUSE) && diffuse.alphaMode != ALPHA_NONE))
            t.seeThrough = true;
    }
    triangles.push_back(t);
}

bool Scanline::Fill(const Triangle& t, std::vector<float>& depth)
{
    TBBitmap24* target = targetImage;
    const int w = target->width, h = target->height;
    float px[3], py[3], pz[3], iw[3];
    for (int k = 0; k < 3; k++) {
        const ClipVertex& v = t.v[k];
        px[k] = windowX0 + (v.x / v.w + 1.0f) * 0.5f * float(windowX1 - windowX0 + 1);
        py[k] = windowY0 + (v.y / v.w + 1.0f) * 0.5f * float(windowY1 - windowY0 + 1);
        pz[k] = v.z / v.w;
        iw[k] = 1.0f / v.w;
    }
    const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (!(std::fabs(area) > 1e-12f)) return true;
    // Faces wind clockwise seen from their front: on the pixel grid, rows
    // upwards, a front face's signed area is negative.
    const bool backFacing = area > 0;
    if (backFacing ? !drawBackFaces : !drawFrontFaces) return true;
    if (cullWord == 257 && backFacing) return true;  // back faces culled
    if (cullWord == 1 && !backFacing) return true;   // front faces culled
    const int left = std::max({0, windowX0, int(std::floor(std::min({px[0], px[1], px[2]})))});
    const int right = std::min({w - 1, windowX1, int(std::ceil(std::max({px[0], px[1], px[2]})))});
    const int bottom = std::max({0, windowY0, int(std::floor(std::min({py[0], py[1], py[2]})))});
    const int top = std::min({h - 1, windowY1, int(std::ceil(std::max({py[0], py[1], py[2]})))});
    const int step = target->bitsPerPixel / 8;
    const MaterialShader* shader = backFacing ? t.back : t.front;
    // Normals and tangents turn to face the viewer on back faces.
    const float sign = backFacing ? -1.0f : 1.0f;
    ShadeSpan span;
    span.shader = shader;
    span.flags = t.flags;
    span.interpolation = ShadeSpan::kSpanPosition | ShadeSpan::kSpanTexture;
    if (spanRow.size() < size_t(w)) spanRow.resize(size_t(w));
    if (depthRow.size() < size_t(w)) depthRow.resize(size_t(w));
    // The barycentric weight of corner k at the point (cx, cy); pixel
    // centres lie at (x + 0.5, y + 0.5).
    auto weight = [&](int k, float cx, float cy) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        return ((px[i] - cx) * (py[j] - cy) - (px[j] - cx) * (py[i] - cy)) / area;
    };
    for (int y = bottom; y <= top; y++) {
        // A large triangle takes a while: the poll is asked between rows too.
        if (poll && ++rowsDone % 64 == 0 && !poll(pollContext, Percent())) return false;
        const float cy = y + 0.5f;
        // Every attribute times 1 / w is linear along the row, and so are
        // the screen-interpolated normal and tangent.
        float wa[3], wb[3];
        for (int k = 0; k < 3; k++) {
            wa[k] = weight(k, 0.5f, cy);
            wb[k] = weight(k, 1.5f, cy) - wa[k];
        }
        auto form = [&](auto value) {
            LinearForm f;
            for (int k = 0; k < 3; k++) {
                f.a += wa[k] * value(k);
                f.b += wb[k] * value(k);
            }
            return f;
        };
        span.inverseW = form([&](int k) { return iw[k]; });
        span.depth = form([&](int k) { return t.v[k].eye[2] * iw[k]; });
        for (int i = 0; i < 3; i++) {
            span.position[i] = form([&](int k) { return t.v[k].eye[i] * iw[k]; });
            span.texture[i] = form([&](int k) { return t.v[k].tex[i] * iw[k]; });
            const LinearForm n = form([&](int k) { return t.v[k].normal[i] * sign; });
            const LinearForm g = form([&](int k) { return t.v[k].tangent[i] * sign; });
            span.normal[i] = n.a;
            span.normalStep[i] = n.b;
            span.tangent[i] = g.a;
            span.tangentStep[i] = g.b;
        }
        span.referenceX = 0;
        uint8_t* row = target->Row(y);
        // Runs of covered pixels nearer than what is drawn there.
        int x = left;
        while (x <= right) {
            const int x0 = x;
            for (; x <= right; x++) {
                const float cx = x + 0.5f;
                const float w0 = weight(0, cx, cy), w1 = weight(1, cx, cy), w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) break;
                const float z = w0 * pz[0] + w1 * pz[1] + w2 * pz[2];
                if (z < -1.0f || z > 1.0f) break;
                float& stored = depth[size_t(y) * w + x];
                if (!(z < stored)) break;
                // See-through faces leave the depth to what is behind.
                if (!t.seeThrough) stored = z;
            }
            const int x1 = x - 1;
            x++;
            if (x1 < x0) continue;
            if (!depthGreys.empty()) {
                // See-through faces in front of an opaque one are the
                // nearest surface drawn.
                WriteDepthSpan(span, *this, depthRow.data(), x0, y, x1);
                uint8_t* greys = depthGreys.data() + size_t(y) * w;
                for (int i = x0; i <= x1; i++) greys[i] = std::min(greys[i], uint8_t(depthRow[i]));
            }
            if (shader) {
                for (int i = x0; i <= x1; i++) {
                    const uint8_t* p = row + size_t(i) * step;
                    spanRow[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                 uint32_t(step == 4 ? p[3] : 255) << 24;
                }
                if (t.unlit)
                    ShadeSpanUnlit(span, *this, spanRow.data(), x0, y, x1);
                else
                    ShadeSpanLit(span, *this, spanRow.data(), x0, y, x1);
                for (int i = x0; i <= x1; i++) {
                    uint8_t* p = row + size_t(i) * step;
                    const uint32_t word = spanRow[i];
                    p[0] = uint8_t(word);
                    p[1] = uint8_t(word >> 8);
                    p[2] = uint8_t(word >> 16);
                    if (step == 4) p[3] = uint8_t(word >> 24);
                }
                continue;
            }
            const uint32_t colour = t.colour;
            for (int i = x0; i <= x1; i++) {
                uint8_t* p = row + size_t(i) * step;
                if (t.alpha < 255) {
                    // See-through faces blend over what is drawn before them.
                    const unsigned a = t.alpha;
                    auto mix = [a](uint8_t under, uint32_t over) {
                        return uint8_t(((over & 0xFF) * a + under * (255 - a) + 127) / 255);
                    };
                    p[0] = mix(p[0], colour >> 16);
                    p[1] = mix(p[1], colour >> 8);
                    p[2] = mix(p[2], colour);
                    continue;
                }
                p[0] = uint8_t(colour >> 16);
                p[1] = uint8_t(colour >> 8);
                p[2] = uint8_t(colour);
                if (step == 4) p[3] = 255;
            }
        }
    }
    return true;
}

int64_t Scanline::RowCount(const Triangle& t) const
{
    float low = 0.0f, high = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float y = windowY0 + (t.v[k].y / t.v[k].w + 1.0f) * 0.5f * float(windowY1 - windowY0 + 1);
        low = k == 0 ? y : std::min(low, y);
        high = k == 0 ? y : std::max(high, y);
    }
    const int h = targetImage ? targetImage->height : 0;
    const int bottom = std::max({0, windowY0, int(std::floor(low))});
    const int top = std::min({h - 1, windowY1, int(std::ceil(high))});
    return top >= bottom ? int64_t(top) - bottom + 1 : 0;
}

void Scanline::RenderFrame()
{
    frameCount = int32_t(triangles.size());
    stopped = false;
    if (!targetImage || targetImage->pixels.empty()) return;
    // A frame that brought no lights of its own is lit by the default ones.
    if (!lights) AddDefaultLights();
    sampleCursor = 0;
    for (ScanlineLight* light = lights; light; light = light->next) light->PrepareFrame(*this);
    PrepareColumnSamples();
    depthScale = depthFar > depthNear ? 255.0f / (depthFar - depthNear) : 0.0f;
    std::vector<float> depth(size_t(targetImage->width) * targetImage->height, 2.0f);
    const bool depthWanted = depthImage && depthImage->width == targetImage->width &&
                             depthImage->height == targetImage->height &&
                             (depthImage->bitsPerPixel == 24 || depthImage->bitsPerPixel == 32);
    depthGreys.assign(depthWanted ? depth.size() : 0, 255);
    // The share done counts rows filled: one large face outweighs many small.
    rowsTotal = 0;
    rowsDone = 0;
    if (poll)
        for (const Triangle& t : triangles) rowsTotal += RowCount(t);
    // Opaque faces first, then the see-through ones over them.
    size_t done = 0;
    for (int seeThrough = 0; seeThrough < 2; seeThrough++)
        for (const Triangle& t : triangles) {
            if (t.seeThrough != (seeThrough == 1)) continue;
            // The poll paces itself; asking it every few triangles is cheap.
            if (poll && done++ % 64 == 0 && !poll(pollContext, Percent())) {
                stopped = true;
                return;
            }
            if (!Fill(t, depth)) {
                stopped = true;
                return;
            }
        }
    if (depthWanted) WriteDepthImage();
    depthGreys.clear();
}

void Scanline::WriteDepthImage() const
{
    const int w = depthImage->width, h = depthImage->height;
    const int step = depthImage->bitsPerPixel / 8;
    for (int y = 0; y < h; y++) {
        uint8_t* p = depthImage->Row(y);
        const uint8_t* grey = depthGreys.data() + size_t(y) * w;
        for (int x = 0; x < w; x++, p += step)
            for (int i = 0; i < step; i++) p[i] = grey[x];
    }
}

void Scanline::EndFrame()
{
    FreeOccluderSets(occluders);
    occluders = nullptr;
    ScanlineBase::EndFrame();
    triangles.clear();
    primitive.clear();
}
