/*
 * Renders tiles with adaptive sampling: each pixel first gets a few probe rays, and more are spent
 * only where the probes or the four neighbours hint at an edge. RenderChunks keeps three rows of
 * pixel records, one pixel wider than the tile on each side, and rotates them upwards so that the
 * rows below and above are probed before a row is judged. Classify sets the flags of a Verdict and
 * adds the extra samples itself; Finalize then averages whatever the record holds. The older
 * scheme replaces Classify and DisplayColour but runs in the same loop, refining in stages. With
 * showFastAA on, the verdict is painted instead of the traced colour.
 */
#include "qel/QelChunkFastAA.h"

#include "qel/QelCamera.h"
#include "qel/QelSampler.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include "foundation/ProgramSwitches.h"
#include "foundation/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr char kStatisticsRule[] = "==============================================================================\n";
constexpr float kDepthThreshold = 0.025f;
constexpr float kOldDepthThreshold = 0.05f;
// Compared with the sum of the three channel ranges, so 0.1 in each channel (0.3) already exceeds
// it.
constexpr float kColourThreshold = 0.25f;
const Point3 kNoNormal{0.0f, 0.0f, -1.0f};

// The absolute values make a falling channel count as much as a rising one when differences are
// passed in.
float Luminance(const QelRGB& c) { return 0.299f * std::fabs(c.r) + 0.587f * std::fabs(c.g) + 0.114f * std::fabs(c.b); }

// (dmax − dmin) / dmax above the threshold; never for dmax 0.
bool DepthsSpread(float dmin, float dmax, float threshold) { return dmax > 0.0f && (dmax - dmin) / dmax > threshold; }

void OwnDepthRange(const QelPixelRecord& p, float& dmin, float& dmax)
{
    // A record without samples keeps 0 and 0, which DepthsSpread answers with false.
    dmin = dmax = 0.0f;
    for (int i = 0; i < p.count; i++) {
        const float d = p.GetSampleDepth(i);
        if (i == 0) dmin = dmax = d;
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
}

// The neighbour samples every test compares with: L's 1, D's 0, R's 2, U's 3.
struct NeighbourSample {
    const QelPixelRecord* record;
    int index;
};

// Called once at the end of each RenderChunks, so the line holds one thread's counts, not the
// frame's.
void WriteStatistics(int64_t fast, int64_t fast2, int64_t slow)
{
    char line[200];
    std::snprintf(line, sizeof line, "Total Pixels = %d, Fast Pixels = %d, Fast2 Pixels = %d, Slow Pixels = %2d\n",
                  int(fast + fast2 + slow), int(fast), int(fast2), int(slow));
    DebugPrint("%s", kStatisticsRule);
    DebugPrint("%s", line);
    // With "-traceinit" the line also reaches the console, whatever the
    // trace settings choose.
    if (theTraceInit) std::fputs(line, stdout);
}

}  // namespace

// --- Pixel records ------------------------------------------------------------------

QelPixelRecord::QelPixelRecord(int cap) { Reset(0, 0, cap); }

// The sample arrays are refilled only when the capacity changes; otherwise old entries stay behind
// and count keeps the getters away from them. farDepth is not touched, so a renderer sets it once
// and reuses the record for many pixels.
void QelPixelRecord::Reset(int px, int py, int cap)
{
    x = px;
    y = py;
    cap = std::max(cap, 1);
    if (cap != capacity) {
        capacity = cap;
        sampleColours.assign(size_t(cap), QelRGB{});
        sampleDepths.assign(size_t(cap), 0.0f);
        sampleNormals.assign(size_t(cap), Point3{});
    }
    colour = colourSum = QelRGB{};
    coverage = depth = hitCount = depthSum = 0.0f;
    normal = kNoNormal;
    normalSum = Point3{};
    firstMaterial = nullptr;
    count = 0;
    firstLightMask = 0;
    finalised = colourFixed = lightMasksDiffer = materialsDiffer = anyReflective = anyTransparent = false;
}

QelRGB QelPixelRecord::AddSample(QelWorld& world, const QelRay& ray, int threadIndex)
{
    QelTraceRecord record;
    record.threadIndex = threadIndex;
    // The means are stale from here on; the next Finalize computes them again over the larger set.
    finalised = false;
    QelRGB sample;
    float d = kQelNoHit;
    if (world.tracer) world.tracer->TraceRayRecord(sample, ray, d, 0, record);
    // A full record still answers the traced colour but stores nothing, so sums and count stay in
    // step.
    if (count >= capacity) {
        QEL_ASSERT(count < capacity);
        return sample;
    }
    const size_t i = size_t(count);
    sampleColours[i] = sample;
    colourSum += sample;
    // Limiting the distance keeps one miss from swamping the mean depth. The hit test below uses
    // the unlimited d, so 3 hits in 4 samples give coverage 0.75.
    const float limited = std::min(d, farDepth);
    sampleDepths[i] = limited;
    depthSum += limited;
    if (d < kQelHitLimit) hitCount += 1.0f;
    sampleNormals[i] = record.normal;
    normalSum += record.normal;
    anyReflective = anyReflective || record.reflective;
    anyTransparent = anyTransparent || record.transparent;
    // The first sample is the reference: if no later one differs from it, no two samples differ
    // from each other.
    if (count == 0) {
        firstLightMask = record.lightMask;
        firstMaterial = record.material;
    } else {
        lightMasksDiffer = lightMasksDiffer || record.lightMask != firstLightMask;
        materialsDiffer = materialsDiffer || record.material != firstMaterial;
    }
    count++;
    return sample;
}

// Repeated calls cost nothing until AddSample clears the flag. With no samples the values set by
// Reset are returned.
QelRGB QelPixelRecord::Finalize(float* outCoverage, float* outDepth)
{
    if (!finalised && count > 0) {
        const float n = float(count);
        // A display colour fixed by the renderer survives a later averaging.
        if (!colourFixed) colour = colourSum / n;
        coverage = hitCount / n;
        depth = depthSum / n;
        // The mean is not brought back to unit length: two unit normals at right angles average to
        // length 0.71. Disagreeing normals thus lower the dot product in the direction tests and
        // make the pixel slow sooner.
        normal = normalSum * (1.0f / n);
        finalised = true;
    }
    if (outCoverage) *outCoverage = coverage;
    if (outDepth) *outDepth = depth;
    return colour;
}

QelRGB QelPixelRecord::GetSampleColour(int i) const { return i >= 0 && i < count ? sampleColours[size_t(i)] : QelRGB{}; }

float QelPixelRecord::GetSampleDepth(int i) const { return i >= 0 && i < count ? sampleDepths[size_t(i)] : 0.0f; }

Point3 QelPixelRecord::GetSampleNormal(int i) const { return i >= 0 && i < count ? sampleNormals[size_t(i)] : kNoNormal; }

void QelPixelRecord::GetColourRange(QelRGB& minimum, QelRGB& maximum) const
{
    minimum = maximum = QelRGB{};
    for (int i = 0; i < count; i++) {
        const QelRGB& c = sampleColours[size_t(i)];
        // Starting from the first sample keeps the initial black out of the range; only an empty
        // record answers black for both.
        if (i == 0) {
            minimum = maximum = c;
            continue;
        }
        minimum = QelRGB::Min(minimum, c);
        maximum = QelRGB::Max(maximum, c);
    }
}

void DrawPixelSamples(std::vector<Point2>& positions, const QelSampler& sampler, int x0, int y, int pixelCount,
                      int samplesPerPixel)
{
    const int n = std::max(samplesPerPixel, 1);
    positions.resize(size_t(std::max(pixelCount, 0)) * size_t(n));
    const std::vector<Point2>& table = sampler.SquareSamples();
    const int setSize = std::max<int>(sampler.numSamples, 1);
    const uint32_t sets = uint32_t(std::max<int>(sampler.numSets, 1));
    // The hash uses the pixel's image position, not its place in the tile, so a border pixel gets
    // the same positions as in the tile that owns it. Column or row -1 simply wraps to a large
    // unsigned value.
    for (int p = 0; p < pixelCount; p++) {
        // A well-mixed hash of the pixel and the seed picks the set.
        uint32_t h = uint32_t(x0 + p) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ sampler.seed * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        // Sets lie one after another in the table: with 16 samples per set, set 3 starts at entry
        // 48.
        const size_t start = size_t(h % sets) * size_t(setSize);
        for (int j = 0; j < n; j++) {
            // Asking for more samples than a set holds starts it again: with 16 per set, samples
            // 16 to 19 repeat 0 to 3.
            const size_t at = start + size_t(j % setSize);
            positions[size_t(p) * size_t(n) + size_t(j)] = at < table.size() ? table[at] : Point2{0.5f, 0.5f};
        }
    }
}

// --- The adaptive tile renderers ------------------------------------------------

void QelChunkFastAA::AddSamples(QelPixelRecord& record, int first, int last, const QelViewPlane& plane,
                                QelWorld& world, QelCamera& camera, const Point2* positions, int threadIndex) const
{
    // The range is half open and indexes the pixel's own positions, so a second call starting at
    // the first one's end continues the set without repeating an entry. An empty range adds
    // nothing, as when N equals the probe count.
    for (int i = first; i < last; i++) {
        const Point2& sp = positions[i];
        const float px = (float(record.x) - 0.5f * float(plane.hres) + sp.x) * plane.s;
        const float py = (float(record.y) - 0.5f * float(plane.vres) + sp.y) * plane.s;
        QelRay ray;
        ray.direction = camera.GetRayDirection(px, py);
        ray.origin = camera.GetRayOrigin(px, py);
        record.AddSample(world, ray, threadIndex);
    }
}

// Runs the tests in a fixed order and skips the later ones once the pixel is slow; a display mode
// runs them all so that each flag can be shown. The left and lower neighbours inside the tile may
// already hold their extra samples, so their difference flags can reflect more than the probes.
QelChunkFastAA::Verdict QelChunkFastAA::Classify(const Neighbours& nb, const QelViewPlane& plane, QelWorld& world,
                                                 QelCamera& camera, const Point2* positions, int threadIndex)
{
    Verdict v;
    QelPixelRecord& p = *nb.p;
    const QelPixelRecord* others[4] = {nb.l, nb.d, nb.r, nb.u};
    const NeighbourSample widen[4] = {{nb.l, 1}, {nb.d, 0}, {nb.r, 2}, {nb.u, 3}};
    const bool all = showFastAA != 0;

    v.material = p.materialsDiffer;
    // A neighbour counts when its own samples mix materials or when its first material is not this
    // pixel's.
    for (const QelPixelRecord* o : others) v.material = v.material || o->materialsDiffer || o->firstMaterial != p.firstMaterial;
    if (all || !v.material) {
        v.light = p.lightMasksDiffer;
        for (const QelPixelRecord* o : others)
            v.light = v.light || o->lightMasksDiffer || o->firstLightMask != p.firstLightMask;
    }
    // Needed before the direction test, which reads p.normal; only Finalize fills it from the
    // samples.
    p.Finalize();
    if (all || !v.Slow()) {
        float dmin, dmax;
        OwnDepthRange(p, dmin, dmax);
        v.depth = DepthsSpread(dmin, dmax, kDepthThreshold);
        // The pixel's own range is tried first, then widened by one sample of each neighbour,
        // which finds an edge running between pixels.
        if (!v.depth) {
            for (const NeighbourSample& s : widen) {
                const float d = s.record->GetSampleDepth(s.index);
                dmin = std::min(dmin, d);
                dmax = std::max(dmax, d);
            }
            v.depth = DepthsSpread(dmin, dmax, kDepthThreshold);
        }
    }
    if (all || !v.Slow()) {
        for (const NeighbourSample& s : widen)
            v.direction = v.direction || Dot(p.normal, s.record->GetSampleNormal(s.index)) < cosAngle;
    }
    // Outside the display modes colour is compared only where a sample met something reflective or
    // transparent; on other surfaces a colour change alone does not make the pixel slow.
    if (all || (!v.Slow() && (p.anyReflective || p.anyTransparent))) {
        QelRGB cmin, cmax;
        p.GetColourRange(cmin, cmax);
        for (const NeighbourSample& s : widen) {
            const QelRGB c = s.record->GetSampleColour(s.index);
            cmin = QelRGB::Min(cmin, c);
            cmax = QelRGB::Max(cmax, c);
        }
        v.colour = (cmax.r - cmin.r) + (cmax.g - cmin.g) + (cmax.b - cmin.b) > kColourThreshold;
    }
    // Display modes trace no extra rays, so their coverage and depth come from the probes.
    if (!all && v.Slow()) AddSamples(p, probes, samplesPerPixel, plane, world, camera, positions, threadIndex);
    return v;
}

// Slow pixels start black and others dark grey; modes 2 to 8 paint over that where their one
// property holds. Mode 42 puts depth, light and material into red, green and blue, so depth with
// material shows as magenta. Other modes show pixels that are not slow in green.
QelRGB QelChunkFastAA::DisplayColour(const Verdict& v, const QelPixelRecord& p) const
{
    QelRGB c = v.Slow() ? QelRGB{0.0f, 0.0f, 0.0f} : QelRGB{0.2f, 0.2f, 0.2f};
    switch (showFastAA) {
    case 2: if (v.depth) c = {1.0f, 0.0f, 0.0f}; break;
    case 3: if (v.light) c = {1.0f, 1.0f, 0.0f}; break;
    case 4: if (v.direction) c = {0.0f, 1.0f, 1.0f}; break;
    case 5: if (v.material) c = {1.0f, 0.0f, 1.0f}; break;
    case 6: if (p.anyReflective) c = {1.0f, 0.5f, 0.0f}; break;
    case 7: if (p.anyTransparent) c = {0.5f, 1.0f, 0.0f}; break;
    case 8: if (v.colour) c = {0.3f, 0.3f, 1.0f}; break;
    case 42:
        if (v.depth || v.light || v.material)
            c = {v.depth ? 1.0f : 0.0f, v.light ? 1.0f : 0.0f, v.material ? 1.0f : 0.0f};
        break;
    default: if (!v.Slow()) c = {0.0f, 1.0f, 0.0f}; break;
    }
    return c;
}

bool QelChunkFastAA::RenderChunks(QelWorld& world, const QelViewPlane& plane, QelCamera& camera, int threadIndex)
{
    samplesPerPixel = std::max(plane.numSamples, 1);
    // N = 16 gives 4 probes, N = 100 gives 10, N = 2 gives 2. From N = 4 up there are at least 4,
    // so the neighbour samples 0 to 3 that Classify reads exist.
    probes = std::min(std::max(4, int(std::sqrt(float(samplesPerPixel)))), samplesPerPixel);
    showFastAA = world.showFastAA;
    // Turns degrees into the cosine the dot products are compared with: 60 gives 0.5, and a larger
    // angle marks fewer pixels.
    cosAngle = std::cos(world.fastAAangle * 0.017453292f);
    const int n = samplesPerPixel;
    const int t = threadIndex & (kQelMaxThreads - 1);
    const int span = std::min(chunkSize, hres) + 2;  // the widest tile and its border
    std::vector<QelPixelRecord> rows[3];
    std::vector<Point2> positions[3];
    for (auto& row : rows) {
        row.resize(size_t(span), QelPixelRecord(n));
        for (QelPixelRecord& r : row) r.farDepth = plane.farDepth;
    }
    int64_t fast = 0, fast2 = 0, slow = 0;
    bool stop = false;
    int x0, x1, y0, y1;
    while (!stop && NextChunk(x0, x1, y0, y1)) {
        QelStartTileStream(threadIndex, x0, y0);
        const QelSampler* sampler = plane.samplers ? plane.samplers->Get() : nullptr;
        const int width = x1 - x0 + 2;  // columns x0 − 1 .. x1
        // Fills one slot with the probes of a row, including a column on either side. At the
        // image's edge these lie outside the picture, but their rays are traced as usual so that
        // edge pixels have neighbours too.
        auto probe = [&](int slot, int row) {
            if (sampler) DrawPixelSamples(positions[slot], *sampler, x0 - 1, row, width, n);
            else positions[slot].assign(size_t(width) * size_t(n), Point2{0.5f, 0.5f});
            for (int i = 0; i < width; i++) {
                QelPixelRecord& r = rows[slot][size_t(i)];
                r.Reset(x0 - 1 + i, row, n);
                AddSamples(r, 0, probes, plane, world, camera, &positions[slot][size_t(i) * size_t(n)], threadIndex);
            }
        };
        // Slots: previous, current, next, rotated by index.
        int previous = 0, current = 1, next = 2;
        // The slots start one step behind: the first pass of the loop turns these two into
        // previous and current and probes y0 + 1 into the free slot.
        probe(current, y0 - 1);
        probe(next, y0);
        for (int y = y0; y < y1 && !stop; y++) {
            // Only the indices move. Records and positions share a slot number, so extra samples
            // continue the very set the probes were taken from.
            const int oldPrevious = previous;
            previous = current;
            current = next;
            next = oldPrevious;
            // Must precede the pixel loop, which reads this row as the upper neighbours.
            probe(next, y + 1);
            for (int x = x0; x < x1; x++) {
                const size_t i = size_t(x - x0 + 1);
                Neighbours nb{&rows[current][i], &rows[current][i - 1], &rows[current][i + 1], &rows[next][i],
                              &rows[previous][i]};
                QelSetTracePixel(world, x, y);
                const Verdict v = Classify(nb, plane, world, camera, &positions[current][i * size_t(n)], threadIndex);
                if (v.Slow()) slow++;
                else if (v.fast2) fast2++;
                else fast++;
                QelPixelRecord& p = *nb.p;
                float coverage = 0.0f, depth = 0.0f;
                // Classify may have added samples, so this averages again over everything the
                // record now holds.
                QelRGB colour = p.Finalize(&coverage, &depth) * camera.exposureTime;
                if (showFastAA != 0) {
                    colour = DisplayColour(v, p);
                    p.colour = colour;
                    p.colourFixed = true;
                }
                if (x >= 0 && x < plane.hres && x < world.rowLength && y >= 0 && y < plane.vres) {
                    world.rowColours[t][x] = colour;
                    world.rowCoverage[t][x] = coverage;
                    world.rowDepths[t][x] = depth;
                }
            }
            stop = QelWriteTileRow(world, x0, x1, y, threadIndex);
        }
    }
    // Local counts are added once per thread, which keeps the shared atomics out of the pixel
    // loop; a stopped frame adds what it had done.
    camera.statistics.fast += fast;
    camera.statistics.fast2 += fast2;
    camera.statistics.slow += slow;
    WriteStatistics(fast, fast2, slow);
    return stop;
}

// --- The older scheme -------------------------------------------------------------

QelChunkFastAA::Verdict QelChunkFastAAOrigional::Classify(const Neighbours& nb, const QelViewPlane& plane,
                                                          QelWorld& world, QelCamera& camera,
                                                          const Point2* positions, int threadIndex)
{
    Verdict v;
    QelPixelRecord& p = *nb.p;
    const NeighbourSample widen[4] = {{nb.l, 1}, {nb.d, 0}, {nb.r, 2}, {nb.u, 3}};
    const bool display = showFastAA != 0;
    const int s = int(std::sqrt(float(samplesPerPixel)));
    // The middle stage: N = 16 goes 4, 8, 16 and N = 100 goes 10, 20, 100. The clamp is valid
    // because probes never exceeds N.
    const int twice = std::clamp(2 * s, probes, samplesPerPixel);

    // Mean and contrast of the probes alone, taken before more samples change the record; the
    // second stage is measured against them.
    const QelRGB a1 = p.Finalize();
    QelRGB cmin, cmax;
    p.GetColourRange(cmin, cmax);
    const QelRGB delta{cmax.r - cmin.r, cmax.g - cmin.g, cmax.b - cmin.b};
    const float c1 = Luminance(delta);

    for (const NeighbourSample& n : widen)
        v.direction = v.direction || Dot(p.normal, n.record->GetSampleNormal(n.index)) < cosAngle;
    bool slowEarly = v.direction;
    // Three ways on: a bent normal goes straight to the last stage, an even colour is checked for
    // depth only, and anything else gets the middle stage first.
    if (!slowEarly && delta.r < 0.01f && delta.g < 0.01f && delta.b < 0.01f) {
        float dmin, dmax;
        OwnDepthRange(p, dmin, dmax);
        v.depth = DepthsSpread(dmin, dmax, kOldDepthThreshold);
        if (!v.depth) {
            for (const NeighbourSample& n : widen) {
                const float d = n.record->GetSampleDepth(n.index);
                dmin = std::min(dmin, d);
                dmax = std::max(dmax, d);
            }
            // Kept apart from v.depth so that the display can tell an edge towards a neighbour
            // from one inside the pixel.
            v.depthWidened = DepthsSpread(dmin, dmax, kOldDepthThreshold);
        }
        slowEarly = v.depth || v.depthWidened;
        if (!slowEarly) return v;  // fast: the probes only
    } else if (!slowEarly) {
        // Added in the display modes as well, since the verdict depends on these samples.
        AddSamples(p, probes, twice, plane, world, camera, positions, threadIndex);
        const QelRGB a2 = p.Finalize();
        p.GetColourRange(cmin, cmax);
        const float c2 = Luminance({cmax.r - cmin.r, cmax.g - cmin.g, cmax.b - cmin.b});
        // More samples can only widen the range, so this holds when the contrast grew by less than
        // a tenth: c1 = 0.20 passes with c2 below 0.22.
        v.contrastFalls = c1 * 1.1f > c2;
        // The weights sum to 1, so a grey shift of 0.04 in the mean still counts as steady.
        v.meanSteady = Luminance({a2.r - a1.r, a2.g - a1.g, a2.b - a1.b}) < 0.05f;
        if (v.contrastFalls || v.meanSteady) {
            float dmin, dmax;
            OwnDepthRange(p, dmin, dmax);
            v.depth = DepthsSpread(dmin, dmax, kOldDepthThreshold);
            if (!v.depth) {
                // Settled at the middle stage: the pixel keeps its samples up to twice and gets no
                // more.
                v.fast2 = true;
                return v;
            }
        } else {
            // Neither the contrast nor the mean settled: the pixel is slow.
            v.colour = true;
        }
        if (!display) AddSamples(p, twice, samplesPerPixel, plane, world, camera, positions, threadIndex);
        return v;
    }
    if (!display) AddSamples(p, std::max(twice, probes), samplesPerPixel, plane, world, camera, positions, threadIndex);
    return v;
}

// The first match wins, so a pixel with several flags shows only one of them. In mode 42 a fast2
// pixel is red for settled contrast, green for a steady mean and yellow for both. White remains
// for pixels where neither settled.
QelRGB QelChunkFastAAOrigional::DisplayColour(const Verdict& v, const QelPixelRecord&) const
{
    const bool fastPixel = !v.Slow() && !v.fast2;
    if (showFastAA == 42) {
        if (v.depthWidened) return {1.0f, 0.0f, 1.0f};
        if (fastPixel) return {0.0f, 0.0f, 0.0f};
        if (v.fast2) return {v.contrastFalls ? 1.0f : 0.0f, v.meanSteady ? 1.0f : 0.0f, 0.0f};
        if (v.depth) return {0.0f, 0.1f, 1.0f};
        if (v.direction) return {0.5f, 0.0f, 1.0f};
        return {1.0f, 1.0f, 1.0f};
    }
    if (fastPixel) return {0.0f, 0.0f, 0.0f};
    if (v.fast2) return {1.0f, 0.5f, 0.0f};
    if (v.direction) return {0.5f, 0.0f, 1.0f};
    if (v.depth || v.depthWidened) return {0.0f, 1.0f, 1.0f};
    return {1.0f, 1.0f, 1.0f};
}
