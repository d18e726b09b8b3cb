// The scanline engine's frame: set-up, the row loop, the fog functions and
// the hand-over of finished rows.
#include "render/Scanline.h"

#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "model/Bitmap.h"
#include "platform/MessageQueue.h"
#include "render/OccluderSet.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "render/ScanlineLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Clears the mark of a whole occluder tree: the loop walks the sets linked at one level and the
// call goes down into each set's subsets, so recursion is only as deep as the nesting. A null set
// ends either path. RenderFrame runs it before resolving each row, so marks last for one row only.
void ClearVisitWords(OccluderSet* set)
{
    for (; set; set = set->next) {
        set->visitWord = 0;
        ClearVisitWords(set->subSets);
    }
}

} // namespace

Scanline::Scanline() = default;

Scanline::~Scanline()
{
    FreeOccluderSets(occluders);
    occluders = nullptr;
}

// Starts a frame: the base takes the matrices and window first, then whatever the previous frame
// left is dropped. It has to run before any vertex, since SetUpTriangle needs the mapping and
// files shadow casters in the root occluder set made here. The old triangles are only unlinked, as
// they come from the frame allocator.
void Scanline::Environment(const float* mv, const float* proj, int x0, int y0, int x1, int y1)
{
    ScanlineBase::Environment(mv, proj, x0, y0, x1, y1);
    frameStartTicks = plat::GetTickCount();
    // SetAntialias rebuilds the mapping from this copy, so it works from the window as given here
    // whichever way the mode changes.
    plainWindow[0] = x0, plainWindow[1] = y0, plainWindow[2] = x1, plainWindow[3] = y1;
    ComputeMapping(x0, y0, x1, y1, false);
    sceneList = backgroundList = nullptr;
    FreeOccluderSets(occluders);
    occluders = new OccluderSet;
    currentOccluders = occluders;
    sequence = 0;
    fogFunction = PlanarFog;
    primitiveState = 0;
    primitiveKind = 0;
    currentSlot = 0;
    occluderTriangles = 0;
    // Assembly sets this when an allocation fails and RenderFrame then refuses the frame, so it
    // has to be cleared before the first triangle.
    outOfMemory = false;
}

// Switches the mapping between pixels and 4 x 4 samples. For a window 0..99 the half width goes
// from 50 to 200 and the x offset from 49.5 to 203.5. Triangles already stored keep their old
// screen positions, so the switch belongs between Environment and the first vertex.
void Scanline::SetAntialias(bool on)
{
    const bool wasOn = antialias;
    ScanlineBase::SetAntialias(on);
    if (on && !wasOn)
        ComputeMapping(plainWindow[0], plainWindow[1], plainWindow[2], plainWindow[3], true);
    else if (!on)
        ComputeMapping(plainWindow[0], plainWindow[1], plainWindow[2], plainWindow[3], false);
}

void Scanline::BeginObject(void*)
{
    // SetUpTriangle hands this number to each shadow caster, which ties the occluder triangles to
    // the object they came from.
    objectNumber++;
}

void Scanline::EndFrame()
{
    ScanlineBase::EndFrame();
    sceneList = backgroundList = nullptr;
    FreeOccluderSets(occluders);
    occluders = currentOccluders = nullptr;
    // State 0 makes Assemble ignore vertices until the next Begin.
    primitiveState = 0;
    for (auto* list : {&sceneActive, &backgroundActive, &cover, &layers}) list->clear();
}

// Moves a shaded colour toward the fog colour by how far the point lies
// into the fog (at most the density); fully fogged, it is the fog colour
// and carries no highlight.
static void BlendFog(const ScanlineBase& e, float colour[3], float specularSum[3], float d)
{
    // With start 10, end 30 and density 0.8, a point at 18 gets 8 / 20 = 0.4, while one at 30
    // would get 1 and is held at 0.8. Both callers return unless d is beyond the start, so the
    // numerator is positive.
    const float f = std::min((d - e.fogStart) / (e.fogEnd - e.fogStart), e.fogDensity);
    if (f < 1.0f) {
        for (int i = 0; i < 3; i++) {
            colour[i] = e.fogColour[i] * f + colour[i] * (1.0f - f);
            specularSum[i] *= 1.0f - f;
        }
    } else {
        for (int i = 0; i < 3; i++) {
            colour[i] = e.fogColour[i];
            specularSum[i] = 0.0f;
        }
    }
}

// Measures fog along the view axis: the eye looks down negative z, so the distance is -z and
// sideways offset does not count.
void Scanline::PlanarFog(const ScanlineBase& e, float colour[3], float specularSum[3], const float position[3])
{
    const float d = -position[2];
    if (!(d > e.fogStart)) return;
    BlendFog(e, colour, specularSum, d);
}

// Measures fog by the true distance from the eye. With a start of 10, the point (6, 0, -9) is
// fogged here, at about 10.8, but not by PlanarFog, which sees 9. Comparing squares spares
// unfogged points the root and agrees with comparing distances as long as fogStart is not
// negative.
void Scanline::RadialFog(const ScanlineBase& e, float colour[3], float specularSum[3], const float position[3])
{
    const float q = position[0] * position[0] + position[1] * position[1] + position[2] * position[2];
    if (!(q > e.fogStart * e.fogStart)) return;
    const float d = std::sqrt(q);
    BlendFog(e, colour, specularSum, d);
}

// Loads the drawer's pixels over a row already filled with the background. Rows and columns
// outside the image return or are skipped, so they keep that fill. The caller must have checked
// that there is a target image.
void Scanline::StartTargetRow(uint32_t* row, int32_t y) const
{
    // Without an output record the rows start from what the drawer painted.
    const TBBitmap24* image = targetImage;
    const int32_t step = image->bitsPerPixel / 8;
    const int32_t last = std::min(windowX1, image->width - 1);
    if (y < 0 || y >= image->height) return;
    const uint8_t* p = image->Row(y);
    for (int32_t x = std::max(windowX0, 0); x <= last; x++) {
        const uint8_t* q = p + size_t(x) * step;
        // The first byte goes lowest, the reverse of what DeliverRow writes. Bytes 10, 20, 30 of a
        // 24-bit image become 0xFF1E140A, with full alpha filled in.
        row[x] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(step == 4 ? q[3] : 255) << 24;
    }
}

// Hands over columns first to last, both included. An output record gets the row through whichever
// callbacks it has set, and offset is passed on only there; the image path clips to the image and
// ignores offset.
void Scanline::DeliverRow(uint32_t* colour, uint32_t* depth, int32_t first, int32_t last, int32_t row,
                          int32_t offset)
{
    const auto* pixels = reinterpret_cast<const uint8_t*>(colour);
    if (output) {
        if (output->WriteColourRow) output->WriteColourRow(output, pixels, first, last, row, offset);
        if (output->WriteAlphaRow) output->WriteAlphaRow(output, pixels, first, last, row, offset);
        if (depth && output->WriteDepthRow)
            output->WriteDepthRow(output, reinterpret_cast<const uint8_t*>(depth), first, last, row, offset);
        return;
    }
    // The drawer's image, and the depth image of its size.
    TBBitmap24* image = targetImage;
    if (!image || row < 0 || row >= image->height) return;
    const int32_t step = image->bitsPerPixel / 8;
    const int32_t from = std::max(first, 0), to = std::min(last, image->width - 1);
    uint8_t* p = image->Row(row);
    for (int32_t x = from; x <= to; x++) {
        uint8_t* q = p + size_t(x) * step;
        const uint32_t c = colour[x];
        q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16);
        if (step == 4) q[3] = uint8_t(c >> 24);
    }
    // RenderFrame passes depth on this path only when the depth image matches the target's size,
    // so the row and column limits found above hold for it too.
    if (depth && depthImage) {
        const int32_t dstep = depthImage->bitsPerPixel / 8;
        uint8_t* d = depthImage->Row(row);
        for (int32_t x = from; x <= to; x++)
            for (int32_t i = 0; i < dstep; i++) d[size_t(x) * dstep + i] = uint8_t(depth[x]);
    }
}

// Turns the stored triangles into finished rows: lights are prepared, triangles cut into spans and
// bucketed by row, then the rows are swept from top index to bottom. Each early return still sets
// rowsStartTicks and endTicks, so the timings of a skipped frame stay consistent.
void Scanline::RenderFrame()
{
    renderStartTicks = plat::GetTickCount();
    aborted = false;
    // Counts stored triangles: a clipped one may count several times through its fan and a culled
    // one not at all, unlike sequence, which counts the submitted ones.
    frameCount = int32_t(TriangleCount());
    const bool toImage = !output && targetImage && !targetImage->pixels.empty();
    // Nowhere to put the rows: nothing is rendered.
    if ((!output && !toImage) || windowX1 < windowX0 || windowY1 < windowY0 || windowX1 < 0 || windowY1 < 0) {
        rowsStartTicks = endTicks = plat::GetTickCount();
        return;
    }
    if (outOfMemory) {
        // Triangles were lost: a picture missing some would look finished.
        ShowMessage("There was not enough memory to render this frame.");
        aborted = true;
        if (progress) progress->aborted = true;
        rowsStartTicks = endTicks = plat::GetTickCount();
        return;
    }

    // 2. Lights.
    if (!lights || DefaultLightingOption) AddDefaultLights();
    for (ScanlineLight* light = lights; light; light = light->next) light->PrepareFrame(*this);
    // Spreads the depth range over 0..255, so near 2 and far 53 give 5. An empty range gives 0
    // instead of a division by zero.
    depthScale = depthFar > depthNear ? 255.0f / (depthFar - depthNear) : 0.0f;

    // 3. The bucket arrays only grow.
    const size_t rows = size_t(windowY1) + 1;
    // Buckets are indexed by absolute row, from 0 and not from windowY0. Both arrays grow
    // together, so testing one is enough.
    if (sceneBuckets.size() < rows) {
        sceneBuckets.resize(rows);
        backgroundBuckets.resize(rows);
    }
    for (size_t r = 0; r < rows; r++) {
        sceneBuckets[r].clear();
        backgroundBuckets[r].clear();
    }
    sceneActive.clear();
    backgroundActive.clear();

    // 4. Spans.
    for (ScanTriangle* t = sceneList; t; t = t->next) MakeSpans(t, sceneBuckets);
    for (ScanTriangle* t = backgroundList; t; t = t->next) MakeSpans(t, backgroundBuckets);
    for (size_t r = 0; r < rows; r++) {
        SortBucket(sceneBuckets[r]);
        SortBucket(backgroundBuckets[r]);
    }
    // Catches memory that ran out after the first check, while lights and spans were being
    // prepared.
    if (outOfMemory) {
        ShowMessage("There was not enough memory to render this frame.");
        aborted = true;
        if (progress) progress->aborted = true;
        rowsStartTicks = endTicks = plat::GetTickCount();
        return;
    }

    // 5. Row buffers, each its own block so a reach past one is caught.
    const bool depthRows =
        output ? depthOutput && output->WriteDepthRow
               : depthImage && depthImage->width == targetImage->width && depthImage->height == targetImage->height &&
                     (depthImage->bitsPerPixel == 24 || depthImage->bitsPerPixel == 32);
    // Row buffers are indexed by absolute column, so they reach from 0 to windowX1 whatever the
    // left edge is.
    const size_t width = size_t(windowX1) + 1;
    const int ringSize = antialias ? 12 : 1;
    std::unique_ptr<uint32_t[]> colourBlocks[12], depthBlocks[12];
    // The raw pointers are what the ring swaps; the blocks above keep ownership in place and free
    // each buffer on every way out.
    uint32_t* ring[12] = {};
    uint32_t* depthRing[12] = {};
    for (int k = 0; k < ringSize; k++) {
        colourBlocks[k].reset(new uint32_t[width]());
        ring[k] = colourBlocks[k].get();
        if (depthRows) {
            depthBlocks[k].reset(new uint32_t[width]());
            depthRing[k] = depthBlocks[k].get();
        }
    }

    // 6. Column sample table.
    PrepareColumnSamples();

    // 7. The right half of a side-by-side stereo frame.
    int32_t offset = 0;
    // The right half starts one picture width further on. Samples 0..407 give 407 / 4 - 1 = 100,
    // the same 408 / 4 - 2 = 100 pixels that FilterRow delivers.
    if (progress && progress->stereoPass == 2)
        offset = antialias ? (windowX1 - windowX0) / 4 - 1 : windowX1 - windowX0 + 1;

    // 8, 9. Rows start; the background pixel.
    rowsStartTicks = plat::GetTickCount();
    uint8_t rgb[3] = {background[0], background[1], background[2]};
    if (fog) {
        const float m = std::clamp(fogDensity, 0.0f, 1.0f);
        for (int i = 0; i < 3; i++) {
            // The background counts as fogged to the full density. Fog colours run from 0 to 1 and
            // background bytes to 255, so 100 with fog 1.0 at density 0.5 gives 50 + 127.5, cut to
            // 177.
            const float v = float(background[i]) * (1.0f - m) + fogColour[i] * m * 255.0f;
            rgb[i] = uint8_t(std::clamp(int32_t(v), 0, 255));
        }
        fogFunction = radialFog ? RadialFog : PlanarFog;
    }
    const uint32_t backgroundPixel =
        uint32_t(rgb[2]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[0]) << 16 | uint32_t(background[3]) << 24;

    // 10. The rows, one after another.
    const float* ball = RandomBallTable();
    for (int32_t y = std::max(windowY0, 0); y <= windowY1; y++) {
        uint32_t* target = ring[0];
        uint32_t* depth = depthRing[0];
        if (antialias) {
            // New sub-rows fill the last four places of the ring, 8 to 11, in order.
            target = ring[8 + (y & 3)];
            depth = depthRing[8 + (y & 3)];
            if ((y & 3) == 0 && columnSampleStarts) {
                // Every pixel row, the soft-shadow samples of each column
                // block start at a new place of the random ball table.
                const float R = ball[3 * ((y / 4) % kRandomBallCount)];
                int32_t start = std::abs(int32_t(R * 13377.0f)) % kRandomBallCount;
                for (int32_t k = 0; k < columnSampleCount; k++) {
                    columnSampleStarts[k] = start;
                    start += 1733;
                    // One subtraction is enough only while the step of 1733 is no larger than the
                    // table.
                    if (start >= kRandomBallCount) start -= kRandomBallCount;
                }
            }
        }
        for (ScanlineLight* light = lights; light; light = light->next) light->AdvanceRow(*this, y);
        ClearVisitWords(occluders);
        const int32_t c0 = std::max(windowX0, 0);
        std::fill(target + c0, target + windowX1 + 1, backgroundPixel);
        if (toImage && !antialias) StartTargetRow(target, y);
        if (depth) std::fill(depth + c0, depth + windowX1 + 1, 0xFFFFFFFFu);

        // Spans already active move to row y before those starting there join, so a new span is
        // not stepped on its first row.
        StepToRow(backgroundActive, y);
        StepToRow(sceneActive, y);
        MergeBucket(backgroundActive, backgroundBuckets[size_t(y)]);
        MergeBucket(sceneActive, sceneBuckets[size_t(y)]);
        // Background layers go first and without a depth row, so the scene draws over them and
        // they leave the depth untouched.
        Resolve(backgroundActive, target, nullptr, y, c0, windowX1);
        Resolve(sceneActive, target, depth, y, c0, windowX1);

        if (!antialias) {
            DeliverRow(target, depth, c0, windowX1, y, offset);
            if (progress) {
                progress->Update(c0, windowX1 + 1, y, 0);
                if (progress->abortRequested) {
                    aborted = true;
                    progress->aborted = true;
                    break;
                }
            }
            continue;
        }
        if ((y & 3) != 3) continue;
        // Three pixel rows must be in the ring first. For a sweep from row 0 the first filtering
        // comes at y = 11, giving output row 11 / 4 - 2 = 0.
        if (y >= 8) {
            // The result overwrites the oldest sub-row, which the turn below moves to the newest
            // place to be refilled.
            const int32_t n = FilterRow(aaFilter, ring[0], ring, c0, windowX1);
            // The depth of one sample of each pixel, the nearest surface
            // there (an average of depths would be no surface at all).
            if (depthRows)
                for (int32_t k = 0; k < n; k++) depthRing[11][k] = depthRing[6][c0 + 4 * k + 6];
            const int32_t first = c0 / 4, last = windowX1 / 4 - 2, row = y / 4 - 2;
            // Depth row 11 can hold the result because only place 6 is read: the turns carry this
            // buffer to 7 and then to 3.
            DeliverRow(ring[0], depthRows ? depthRing[11] : nullptr, first, last, row, offset);
            if (progress) {
                progress->Update(first, last + 1, row, 0);
                if (progress->abortRequested) {
                    aborted = true;
                    progress->aborted = true;
                    break;
                }
            }
        }
        // The ring turns: oldest <- middle <- newest <- oldest.
        for (int k = 0; k < 4; k++) {
            std::swap(ring[k], ring[4 + k]);
            std::swap(ring[4 + k], ring[8 + k]);
            std::swap(depthRing[k], depthRing[4 + k]);
            std::swap(depthRing[4 + k], depthRing[8 + k]);
        }
    }
    // 11.
    sceneActive.clear();
    backgroundActive.clear();
    // An abort leaves the loop by break and so passes here too, with the active lists emptied and
    // the end time set.
    endTicks = plat::GetTickCount();
}
