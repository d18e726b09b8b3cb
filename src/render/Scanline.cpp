#include "render/Scanline.h"

#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "foundation/OSLayer.h"
#include "platform/MessageQueue.h"
#include "render/MaterialShader.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "render/ScanlineLight.h"

#include <algorithm>
#include <cmath>

void Scanline::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
    frameStartTicks = plat::GetTickCount();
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
    primitive.push_back({c[0], c[1], c[2], c[3], texCoord[0], texCoord[1], {e[0], e[1], e[2]},
                         {normal[0], normal[1], normal[2]}});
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
    // Only a see-through material blends; a colour set by bytes has no alpha.
    const uint8_t alpha = frontMaterial && frontMaterial->transparent ? frontMaterial->diffuseColor.a : 255;
    Triangle t{{a, b, c}, frontColour & 0xFFFFFF, alpha, frontShader, backShader ? backShader : frontShader,
               nullptr, false};
    // Background polygons take no light: they are filled as they come
    // (the scene's picture through the engine's texture channels is not
    // drawn yet).
    if (primitiveFlags[4]) t.front = t.back = nullptr;
    // The diffuse texture paints the face in its picture's colours (a
    // picture component shows its image this way).
    if (frontMaterial) {
        const TextureChannel* channel = frontMaterial->GetTextureChannel(CHANNEL_DIFFUSE);
        if (channel && channel->inUse && channel->texture) {
            const TBBitmap24* picture = channel->texture->GetImage(0);
            if (picture && picture->width > 0 && picture->height > 0 &&
                (picture->bitsPerPixel == 24 || picture->bitsPerPixel == 32) &&
                picture->pixels.size() >= size_t(picture->RowSize()) * size_t(picture->height)) {
                t.texture = picture;
                t.invertRows = channel->texture->invert;
            }
        }
    }
    triangles.push_back(t);
}

namespace {

// The picture's pixel at texture coordinates (u, v), repeated outside 0..1,
// as 0x00BBGGRR; row 0 of the picture is v = 0.
uint32_t Sample(const TBBitmap24& picture, bool invertRows, float u, float v)
{
    const int w = picture.width, h = picture.height;
    int x = int(std::floor(u * float(w))) % w;
    int y = int(std::floor(v * float(h))) % h;
    if (x < 0) x += w;
    if (y < 0) y += h;
    if (invertRows) y = h - 1 - y;
    const uint8_t* p = picture.Row(y) + size_t(x) * size_t(picture.bitsPerPixel / 8);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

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
    for (int y = bottom; y <= top; y++) {
        // A large triangle takes a while: the progress hears of it between rows too.
        if (++rowsDone % 64 == 0 && !ReportFill()) return false;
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
            if (!distances.empty()) {
                // Perspective-correct eye depth; see-through faces in front
                // of an opaque one are the nearest surface drawn.
                const float q = w0 * iw[0] + w1 * iw[1] + w2 * iw[2];
                const float ez = (w0 * t.v[0].eye[2] * iw[0] + w1 * t.v[1].eye[2] * iw[1] +
                                  w2 * t.v[2].eye[2] * iw[2]) / q;
                float& nearest = distances[size_t(y) * w + x];
                nearest = std::min(nearest, -ez);
            }
            if (t.front) {
                const float weights[3] = {w0, w1, w2};
                if (t.alpha == 255) stored = z;
                ShadePixel(t, backFacing, weights, iw, x, y, row + size_t(x) * step, step);
                continue;
            }
            uint32_t colour = t.colour;
            if (t.texture) {
                // Perspective-correct texture coordinates.
                const float q = w0 * iw[0] + w1 * iw[1] + w2 * iw[2];
                const float u = (w0 * t.v[0].u * iw[0] + w1 * t.v[1].u * iw[1] + w2 * t.v[2].u * iw[2]) / q;
                const float v = (w0 * t.v[0].v * iw[0] + w1 * t.v[1].v * iw[1] + w2 * t.v[2].v * iw[2]) / q;
                colour = Sample(*t.texture, t.invertRows, u, v);
            }
            uint8_t* p = row + size_t(x) * step;
            if (t.alpha < 255) {
                // See-through faces blend over what is drawn before them
                // and leave the depth to what is behind.
                const unsigned a = t.alpha;
                auto mix = [a](uint8_t under, uint32_t over) { return uint8_t(((over & 0xFF) * a + under * (255 - a) + 127) / 255); };
                p[0] = mix(p[0], colour >> 16);
                p[1] = mix(p[1], colour >> 8);
                p[2] = mix(p[2], colour);
                continue;
            }
            stored = z;
            p[0] = uint8_t(colour >> 16);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour);
            if (step == 4) p[3] = 255;
        }
    }
    return true;
}

void Scanline::ShadePixel(const Triangle& t, bool backFacing, const float weights[3], const float iw[3], int x, int y,
                          uint8_t* p, int step) const
{
    ShadeSample s;
    s.engine = const_cast<Scanline*>(this);
    s.x = x;
    s.y = y;
    s.pattern = (x & 3) + 4 * (y & 3);
    // Normals are interpolated across the screen, turned to face the viewer
    // on back faces and brought to unit length; positions and texture
    // coordinates are perspective-correct.
    const float sign = backFacing ? -1.0f : 1.0f;
    float q = 0.0f;
    for (int k = 0; k < 3; k++) q += weights[k] * iw[k];
    q = 1.0f / q;
    for (int i = 0; i < 3; i++) {
        s.normal[i] = 0.0f;
        s.position[i] = 0.0f;
        for (int k = 0; k < 3; k++) {
            s.normal[i] += weights[k] * t.v[k].normal[i];
            s.position[i] += weights[k] * t.v[k].eye[i] * iw[k];
        }
        s.normal[i] *= sign;
        s.position[i] *= q;
    }
    const float n2 = s.normal[0] * s.normal[0] + s.normal[1] * s.normal[1] + s.normal[2] * s.normal[2];
    if (n2 > 1e-20f) {
        const float k = FastInverseSqrt(n2);
        for (float& c : s.normal) c *= k;
    }
    if (localViewer) {
        const float v2 = s.position[0] * s.position[0] + s.position[1] * s.position[1] + s.position[2] * s.position[2];
        const float k = v2 > 1e-20f ? -FastInverseSqrt(v2) : 0.0f;
        for (int i = 0; i < 3; i++) s.view[i] = s.position[i] * k;
    }
    const MaterialShader& shader = *(backFacing ? t.back : t.front);
    if (t.texture) {
        s.u = (weights[0] * t.v[0].u * iw[0] + weights[1] * t.v[1].u * iw[1] + weights[2] * t.v[2].u * iw[2]) * q;
        s.v = (weights[0] * t.v[0].v * iw[0] + weights[1] * t.v[1].v * iw[1] + weights[2] * t.v[2].v * iw[2]) * q;
        const uint32_t texel = Sample(*t.texture, t.invertRows, s.u, s.v);
        const float diffuse[3] = {float(texel & 0xFF) / 255.0f, float(texel >> 8 & 0xFF) / 255.0f,
                                  float(texel >> 16 & 0xFF) / 255.0f};
        ShadeWithDiffuse(shader, s, diffuse);
    } else {
        shader.shade(shader, s);
    }
    for (const ScanlineLight* light = lights; light; light = light->next) light->shade(*light, s, shader);

    // Blue, green, red; the specular light is added at full strength even
    // on see-through pixels.
    auto byte = [](float value) { return uint8_t(std::clamp(value * 255.0f, 0.0f, 255.0f)); };
    if (s.alpha >= 1.0f) {
        for (int i = 0; i < 3; i++) p[2 - i] = byte(s.colour[i] + s.specularSum[i]);
        if (step == 4) p[3] = 255;
        return;
    }
    const float a = std::max(s.alpha, 0.0f), k = 1.0f - a;
    for (int i = 0; i < 3; i++)
        p[2 - i] = uint8_t(std::clamp((s.colour[i] * a + s.specularSum[i]) * 255.0f + float(p[2 - i]) * k, 0.0f, 255.0f));
    if (step == 4) p[3] = uint8_t(std::clamp(float(p[3]) * k + a * 255.0f, 0.0f, 255.0f));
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

bool Scanline::ReportFill()
{
    if (!progress) return true;
    if (rowsTotal > 0) {
        const int64_t share = std::min(rowsDone, rowsTotal) * progress->total / rowsTotal;
        if (share > pixelsReported) {
            progress->Update(0, int32_t(share - pixelsReported), -1, -1);
            pixelsReported = share;
        }
    }
    return !progress->abortRequested;
}

void Scanline::RenderFrame()
{
    renderStartTicks = plat::GetTickCount();
    frameCount = int32_t(triangles.size());
    stopped = false;
    pixelsReported = 0;
    if (!targetImage || targetImage->pixels.empty()) {
        endTicks = plat::GetTickCount();
        return;
    }
    // A renderer's frame starts from its clear colour, nothing covered.
    if (output) {
        const int step = targetImage->bitsPerPixel / 8;
        for (int32_t y = 0; y < targetImage->height; y++) {
            uint8_t* p = targetImage->Row(y);
            for (int32_t x = 0; x < targetImage->width; x++, p += step) {
                p[0] = uint8_t(background >> 16);
                p[1] = uint8_t(background >> 8);
                p[2] = uint8_t(background);
                if (step == 4) p[3] = 0;
            }
        }
    }
    // A frame that brought no lights of its own is lit by the default ones.
    if (!lights) AddDefaultLights();
    for (ScanlineLight* light = lights; light; light = light->next) light->PrepareFrame(*this);
    std::vector<float> depth(size_t(targetImage->width) * targetImage->height, 2.0f);
    const bool depthWanted = depthOutput && output && output->WriteDepthRow;
    distances.assign(depthWanted ? depth.size() : 0, HUGE_VALF);
    // The share done counts rows filled: one large face outweighs many small.
    rowsTotal = 0;
    rowsDone = 0;
    if (progress)
        for (const Triangle& t : triangles) rowsTotal += RowCount(t);
    // Opaque faces first, then the see-through ones over them.
    size_t done = 0;
    for (int seeThrough = 0; seeThrough < 2 && !stopped; seeThrough++)
        for (const Triangle& t : triangles) {
            if ((t.alpha < 255) != (seeThrough == 1)) continue;
            // Asking every few triangles is cheap.
            if ((done++ % 64 == 0 && !ReportFill()) || !Fill(t, depth)) {
                stopped = true;
                break;
            }
        }
    // A stopped frame leaves no half-filled picture behind.
    if (!stopped && output) {
        WriteRows();
        if (progress && progress->total > pixelsReported) {
            progress->Update(0, int32_t(progress->total - pixelsReported), -1, -1);
            pixelsReported = progress->total;
        }
    }
    distances.clear();
    endTicks = plat::GetTickCount();
}

void Scanline::WriteRows() const
{
    const int w = targetImage->width, h = targetImage->height;
    const int step = targetImage->bitsPerPixel / 8;
    // The right eye of a side-by-side stereo frame fills the right half.
    const int32_t offset = progress && progress->stereoPass == 2 ? w : 0;
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = 0; y < h; y++) {
        const uint8_t* p = targetImage->Row(y);
        for (int x = 0; x < w; x++, p += step) {
            uint8_t* q = row.data() + size_t(x) * 4;
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
            q[3] = step == 4 ? p[3] : 255;
        }
        if (output->WriteColourRow) output->WriteColourRow(output, row.data(), 0, w - 1, y, offset);
        if (output->WriteAlphaRow) output->WriteAlphaRow(output, row.data(), 0, w - 1, y, offset);
        if (!distances.empty() && output->WriteDepthRow) {
            const float* d = distances.data() + size_t(y) * w;
            for (int x = 0; x < w; x++) {
                uint8_t grey = 255;
                if (std::isfinite(d[x])) grey = uint8_t(std::clamp((d[x] - depthNear) * depthScale, 0.0f, 255.0f));
                std::fill_n(row.data() + size_t(x) * 4, 4, grey);
            }
            output->WriteDepthRow(output, row.data(), 0, w - 1, y, offset);
        }
    }
}

void Scanline::EndFrame()
{
    ScanlineBase::EndFrame();
    triangles.clear();
    primitive.clear();
}
