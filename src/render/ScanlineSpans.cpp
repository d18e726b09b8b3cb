// The back half of the scanline engine: triangles cut into spans, the row
// buckets, and the interval resolver that decides per run of columns which
// span is seen, draws see-through layers back to front and lets
// shadow-volume faces count for their lights.
#include "render/Scanline.h"

#include "render/MaterialShader.h"
#include "render/ScanlineLight.h"
#include "render/SpanShading.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace {

// x in 1/16 units (screen coordinates are multiples of 1/16 or nearly).
int32_t ScanSixteenths(float x) { return int32_t(std::lrint(double(x) * 16.0)); }

// First pixel at or after x, last pixel before x.
int32_t SpanFirstPixel(float leftX) { return (ScanSixteenths(leftX) + 15) >> 4; }
int32_t SpanLastPixel(float rightX) { return (ScanSixteenths(rightX) - 1) >> 4; }

float SpanDepthAt(const ScanSpan& s, int32_t x, int32_t y)
{
    const ScanTriangle& t = *s.triangle;
    return t.depth.at + t.depth.dx * (float(x) - t.refX) + t.depth.dy * (float(y) - t.refY);
}

constexpr int32_t kScanLayered = ScanTriangle::kTransparent | ScanTriangle::kShadowVolume;

} // namespace

void Scanline::MakeSpans(ScanTriangle* t, std::vector<std::vector<ScanSpan*>>& buckets)
{
    // 1. Top, middle and bottom by screen y (a later vertex moves up only
    // when strictly above).
    const ScanVertex* v[3] = {&t->v[0], &t->v[1], &t->v[2]};
    if (v[1]->screenY < v[0]->screenY) std::swap(v[0], v[1]);
    if (v[2]->screenY < v[1]->screenY) {
        std::swap(v[1], v[2]);
        if (v[1]->screenY < v[0]->screenY) std::swap(v[0], v[1]);
    }
    const ScanVertex &T = *v[0], &M = *v[1], &B = *v[2];
    // 2. Rows: the first whole row at or after each y; the last row is the
    // one at or before the bottom.
    const int32_t rT = (ScanSixteenths(T.screenY) + 15) >> 4;
    const int32_t rM = (ScanSixteenths(M.screenY) + 15) >> 4;
    const int32_t rB = (ScanSixteenths(B.screenY) + 15) >> 4;
    const int32_t lastRow = ScanSixteenths(B.screenY) >> 4;
    const double dxM = double(M.screenX) - T.screenX, dyM = double(M.screenY) - T.screenY;
    const double dxB = double(B.screenX) - T.screenX, dyB = double(B.screenY) - T.screenY;
    const double A = dyB * dxM - dyM * dxB;
    if (rT == rB || A == 0.0) return;

    // 3, 4. The attribute planes around the top vertex; normals and tangents
    // turn to face the viewer on back faces.
    t->refX = T.screenX;
    t->refY = T.screenY;
    auto plane = [&](float aT, float aM, float aB) {
        const double gx = ((double(aM) - aT) * dyB - (double(aB) - aT) * dyM) / A;
        const double gy = ((double(aB) - aT) * dxM - (double(aM) - aT) * dxB) / A;
        return ScanPlane{aT, float(gx), float(gy)};
    };
    t->depth = plane(T.depth, M.depth, B.depth);
    t->inverseW = plane(T.inverseW, M.inverseW, B.inverseW);
    const float sign = (t->flags & ScanTriangle::kBackFacing) ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++) {
        t->eye[i] = plane(T.eye[i] * T.inverseW, M.eye[i] * M.inverseW, B.eye[i] * B.inverseW);
        t->tex[i] = plane(T.tex[i] * T.inverseW, M.tex[i] * M.inverseW, B.tex[i] * B.inverseW);
        t->normal[i] = plane(sign * T.normal[i], sign * M.normal[i], sign * B.normal[i]);
        t->tangent[i] = plane(sign * T.tangent[i], sign * M.tangent[i], sign * B.tangent[i]);
    }

    const bool longOnLeft = A > 0.0;
    auto make = [&](const ScanVertex& shortStart, const ScanVertex& shortEnd, int32_t first, int32_t last,
                    bool lower) {
        // 8. Only spans starting inside the window's rows.
        if (first < windowY0 || first < 0 || first > windowY1 || last < first) return;
        auto* s = static_cast<ScanSpan*>(FrameAllocAligned(int32_t(sizeof(ScanSpan)), int32_t(alignof(ScanSpan))));
        if (!s) {
            outOfMemory = true;
            return;
        }
        s->triangle = t;
        const float longSlope = float((double(B.screenX) - T.screenX) / (double(B.screenY) - T.screenY));
        const float shortSlope = float((double(shortEnd.screenX) - shortStart.screenX) /
                                       (double(shortEnd.screenY) - shortStart.screenY));
        float lx = T.screenX, ly = T.screenY, ls = longSlope;
        float rx = shortStart.screenX, ry = shortStart.screenY, rs = shortSlope;
        if (!longOnLeft) {
            std::swap(lx, rx);
            std::swap(ly, ry);
            std::swap(ls, rs);
        }
        s->leftStartX = lx, s->leftStartY = ly, s->leftSlope = ls;
        s->rightStartX = rx, s->rightStartY = ry, s->rightSlope = rs;
        s->firstRow = first;
        s->lastRow = last;
        s->flags = t->flags;
        s->lower = lower;
        s->leftX = lx + ls * (float(first) - ly);
        s->rightX = rx + rs * (float(first) - ry);
        s->first = SpanFirstPixel(s->leftX);
        s->last = SpanLastPixel(s->rightX);
        std::vector<ScanSpan*>& bucket = buckets[size_t(first)];
        bucket.push_back(s);
    };
    // 5. Upper span: rows rT .. rM - 1 between T->B and T->M.
    if (rM > rT) make(T, M, rT, std::min(rM - 1, lastRow), false);
    // 6. Lower span: rows rM .. the last between T->B and M->B.
    if (lastRow >= rM && B.screenY != M.screenY) make(M, B, rM, lastRow, true);
}

void Scanline::SortBucket(std::vector<ScanSpan*>& list)
{
    if (list.size() < 2) return;
    std::stable_sort(list.begin(), list.end(), [](const ScanSpan* a, const ScanSpan* b) { return a->leftX < b->leftX; });
}

void Scanline::MergeBucket(std::vector<ScanSpan*>& active, std::vector<ScanSpan*>& bucket)
{
    if (bucket.empty()) return;
    merged.clear();
    merged.reserve(active.size() + bucket.size());
    // On equal x a span already in the list stays first.
    std::merge(active.begin(), active.end(), bucket.begin(), bucket.end(), std::back_inserter(merged),
               [](const ScanSpan* a, const ScanSpan* b) { return a->leftX < b->leftX; });
    active.swap(merged);
    bucket.clear();
}

void Scanline::StepToRow(std::vector<ScanSpan*>& active, int32_t y)
{
    // Drop the spans that ended, place the rest on row y, and restore the
    // order by left x (spans move little from row to row).
    size_t n = 0;
    for (ScanSpan* s : active) {
        if (s->lastRow < y) continue;
        s->leftX = s->leftStartX + s->leftSlope * (float(y) - s->leftStartY);
        s->rightX = s->rightStartX + s->rightSlope * (float(y) - s->rightStartY);
        s->first = SpanFirstPixel(s->leftX);
        s->last = SpanLastPixel(s->rightX);
        size_t k = n++;
        while (k > 0 && s->leftX < active[k - 1]->leftX) {
            active[k] = active[k - 1];
            k--;
        }
        active[k] = s;
    }
    active.resize(n);
}

const ScanSpan* Scanline::Frontmost(ScanSpan* const* set, size_t count, int32_t x, int32_t y) const
{
    if (count == 1) return set[0];
    const ScanSpan* best = nullptr;
    float nearest = -1e20f;
    // From the last member to the first, the first strict maximum.
    for (size_t i = count; i-- > 0;) {
        const float d = SpanDepthAt(*set[i], x, y);
        if (d > nearest) {
            nearest = d;
            best = set[i];
        }
    }
    return best ? best : set[count - 1];
}

void Scanline::Narrow(ScanSpan* const* set, size_t count, const ScanSpan* front, int32_t x, int32_t& next,
                      int32_t y) const
{
    // The depth order changes at most once inside an interval, or at one
    // of the crossings found here.
    int32_t lo = x;
    while (lo < next - 1) {
        const int32_t mid = int32_t((int64_t(lo) + next) >> 1);
        if (Frontmost(set, count, mid, y) == front)
            lo = mid;
        else
            next = mid;
    }
}

void Scanline::FillShadeSpan(const ScanTriangle& t, int32_t y, ShadeSpan& s) const
{
    // Each plane as a + b x along row y.
    const float dy = float(y) - t.refY;
    auto row = [&](const ScanPlane& p) { return LinearForm{p.at + p.dy * dy - p.dx * t.refX, p.dx}; };
    s.shader = t.shader;
    s.flags = t.flags;
    s.interpolation = ShadeSpan::kSpanPosition;
    if (t.shader && t.shader->channelMask != 0) s.interpolation |= ShadeSpan::kSpanTexture;
    s.inverseW = row(t.inverseW);
    // The depth form is eye z over w, the depth writer's grey.
    s.depth = row(t.eye[2]);
    for (int i = 0; i < 3; i++) {
        s.position[i] = row(t.eye[i]);
        s.texture[i] = row(t.tex[i]);
        const LinearForm n = row(t.normal[i]), g = row(t.tangent[i]);
        s.normal[i] = n.a;
        s.normalStep[i] = n.b;
        s.tangent[i] = g.a;
        s.tangentStep[i] = g.b;
    }
    s.referenceX = 0;
}

void Scanline::DrawSpan(const ScanSpan& span, uint32_t* row, int32_t x0, int32_t x1, int32_t y)
{
    const ScanTriangle& t = *span.triangle;
    if (!t.shader) {
        // Drawn before any material: the colour, blended by its alpha.
        const uint32_t c = t.colour;
        const uint32_t pixel = (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16;
        const unsigned a = t.alpha;
        for (int32_t x = x0; x <= x1; x++) {
            if (a == 255) {
                row[x] = pixel | 0xFF000000u;
                continue;
            }
            const uint32_t old = row[x];
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned over = pixel >> shift & 0xFF, under = old >> shift & 0xFF;
                out |= ((over * a + under * (255 - a) + 127) / 255) << shift;
            }
            const unsigned oldAlpha = old >> 24;
            out |= ((255 * a + oldAlpha * (255 - a) + 127) / 255) << 24;
            row[x] = out;
        }
        return;
    }
    ShadeSpan s;
    FillShadeSpan(t, y, s);
    if (t.flags & ScanTriangle::kBackground)
        ShadeSpanUnlit(s, *this, row, x0, y, x1);
    else
        ShadeSpanLit(s, *this, row, x0, y, x1);
}

void Scanline::Resolve(std::vector<ScanSpan*>& list, uint32_t* row, uint32_t* depthRow, int32_t y, int32_t c0,
                       int32_t c1)
{
    const size_t n = list.size();
    size_t i = 0;
    // 1. Spans ending before the window's first column.
    while (i < n && list[i]->last < c0) i++;
    if (i == n) return;
    int32_t x = std::max(list[i]->first, c0);
    const int32_t end = c1 + 1;
    int32_t next = end;
    cover.clear();
    while (x <= c1) {
        // 2.1 The spans starting here join the cover set (which grows as
        // it must: a pixel under many layers keeps its nearest one).
        while (i < n && list[i]->first <= x) {
            ScanSpan* s = list[i++];
            if (x <= s->last) {
                next = std::min(next, s->last + 1);
                cover.push_back(s);
            }
        }
        // 2.2 Nothing here: on to the next span.
        if (cover.empty()) {
            next = end;
            x = i < n ? std::max(list[i]->first, c0) : end;
            continue;
        }
        // 2.3 The interval ends where the next span comes in.
        if (i < n && list[i]->first < next) next = list[i]->first;
        // 2.4 The nearest span over x .. next - 1.
        const ScanSpan* front = Frontmost(cover.data(), cover.size(), x, y);
        if (cover.size() > 1) Narrow(cover.data(), cover.size(), front, x, next, y);
        // 2.5 Shadow counts start from nothing for every interval.
        for (ScanlineLight* l = lights; l; l = l->next) l->shadowVolumeCount = 0;
        const ScanSpan* drawn = nullptr;
        if (!(front->flags & kScanLayered)) {
            // 2.6 An opaque surface in front.
            if (row) DrawSpan(*front, row, x, next - 1, y);
            drawn = front;
        } else {
            // 2.7 Layers: sort back to front down to the nearest opaque one.
            layers.assign(cover.begin(), cover.end());
            const size_t count = layers.size();
            size_t bottom = 0;
            if (count >= 2) {
                const size_t f = size_t(std::find(layers.begin(), layers.end(), front) - layers.begin());
                std::swap(layers[f], layers[count - 1]);
                for (size_t k = count - 2; k >= 1; k--) {
                    const ScanSpan* nearest = Frontmost(layers.data(), k + 1, x, y);
                    Narrow(layers.data(), k + 1, nearest, x, next, y);
                    const size_t at = size_t(std::find(layers.begin(), layers.begin() + k + 1, nearest) -
                                             layers.begin());
                    std::swap(layers[at], layers[k]);
                    if (!(nearest->flags & kScanLayered)) {
                        bottom = k;
                        break;
                    }
                }
            }
            // Every face of a shadow volume in front of the bottom layer counts...
            for (size_t p = count; p-- > bottom;) {
                const ScanSpan* s = layers[p];
                if ((s->flags & ScanTriangle::kShadowVolume) && s->triangle->light)
                    s->triangle->light->shadowVolumeCount += (s->flags & ScanTriangle::kBackFacing) ? 1 : -1;
            }
            // ...and is taken back once the layers behind it are drawn, so
            // every surface sees exactly the faces in front of it.
            for (size_t p = bottom; p < count; p++) {
                const ScanSpan* s = layers[p];
                if (!(s->flags & ScanTriangle::kShadowVolume)) {
                    if (row) DrawSpan(*s, row, x, next - 1, y);
                    drawn = s;
                } else if (s->triangle->light) {
                    s->triangle->light->shadowVolumeCount -= (s->flags & ScanTriangle::kBackFacing) ? 1 : -1;
                }
            }
        }
        // 2.8 The depth of the nearest surface drawn.
        if (depthRow && drawn) {
            ShadeSpan s;
            FillShadeSpan(*drawn->triangle, y, s);
            WriteDepthSpan(s, *this, depthRow, x, y, next - 1);
        }
        // 2.9 On past the interval.
        x = next;
        size_t kept = 0;
        next = end;
        for (ScanSpan* s : cover)
            if (s->last >= x) {
                cover[kept++] = s;
                next = std::min(next, s->last + 1);
            }
        cover.resize(kept);
    }
}
