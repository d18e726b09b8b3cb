#include "render/Scanline.h"

#include "draw/Draw3D.h"
#include "model/Bitmap.h"

#include <algorithm>
#include <cmath>

void Scanline::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
    triangles.clear();
    primitive.clear();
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
    primitive.push_back({c[0], c[1], c[2], c[3]});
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
    triangles.push_back({{a, b, c}, frontColour & 0xFFFFFF});
}

void Scanline::Fill(const Triangle& t, std::vector<float>& depth)
{
    TBBitmap24* target = targetImage;
    const int w = target->width, h = target->height;
    float px[3], py[3], pz[3];
    for (int k = 0; k < 3; k++) {
        const ClipVertex& v = t.v[k];
        px[k] = windowX0 + (v.x / v.w + 1.0f) * 0.5f * float(windowX1 - windowX0 + 1);
        py[k] = windowY0 + (v.y / v.w + 1.0f) * 0.5f * float(windowY1 - windowY0 + 1);
        pz[k] = v.z / v.w;
    }
    const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    if (!(std::fabs(area) > 1e-12f)) return;
    if (area > 0 ? !drawFrontFaces : !drawBackFaces) return;
    if (cullWord == 257 && area < 0) return;  // back faces culled
    if (cullWord == 1 && area > 0) return;    // front faces culled
    const int left = std::max({0, windowX0, int(std::floor(std::min({px[0], px[1], px[2]})))});
    const int right = std::min({w - 1, windowX1, int(std::ceil(std::max({px[0], px[1], px[2]})))});
    const int bottom = std::max({0, windowY0, int(std::floor(std::min({py[0], py[1], py[2]})))});
    const int top = std::min({h - 1, windowY1, int(std::ceil(std::max({py[0], py[1], py[2]})))});
    const int step = target->bitsPerPixel / 8;
    for (int y = bottom; y <= top; y++) {
        uint8_t* row = target->Row(y);
        for (int x = left; x <= right; x++) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const float w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
            const float w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
            const float z = w0 * pz[0] + w1 * pz[1] + w2 * pz[2];
            if (z < -1.0f || z > 1.0f) continue;
            float& stored = depth[size_t(y) * w + x];
            if (z >= stored) continue;
            stored = z;
            uint8_t* p = row + size_t(x) * step;
            p[0] = uint8_t(t.colour >> 16);
            p[1] = uint8_t(t.colour >> 8);
            p[2] = uint8_t(t.colour);
            if (step == 4) p[3] = 255;
        }
    }
}

void Scanline::RenderFrame()
{
    frameCount = int32_t(triangles.size());
    stopped = false;
    if (!targetImage || targetImage->pixels.empty()) return;
    std::vector<float> depth(size_t(targetImage->width) * targetImage->height, 2.0f);
    const size_t count = triangles.size();
    for (size_t i = 0; i < count; i++) {
        // The poll paces itself; asking it every few triangles is cheap.
        if (poll && i % 64 == 0 && !poll(pollContext, int32_t(i * 100 / count))) {
            stopped = true;
            return;
        }
        Fill(triangles[i], depth);
    }
}

void Scanline::EndFrame()
{
    triangles.clear();
    primitive.clear();
}
