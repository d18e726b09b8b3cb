/*
 * Feeds a frame's tiles to render threads and traces them with a fixed number of samples per
 * pixel. A thread loops in RenderChunks: it takes a tile from the shared cursor, restarts its
 * sample stream, averages each pixel's rays in one reused record and stores the result in its own
 * row buffers. Each finished tile row goes to the world's owner, whose answer decides whether the
 * loop goes on.
 */
#include "qel/QelChunk.h"

#include "qel/QelCamera.h"
#include "qel/QelChunkFastAA.h"
#include "qel/QelSampler.h"
#include "qel/QelScanline.h"
#include "qel/QelWorld.h"

#include <algorithm>

QelChunk::QelChunk(int width, int height, int tile) : hres(width), vres(height), chunkSize(std::max(tile, 1)) {}

QelChunk::~QelChunk() = default;

bool QelChunk::NextChunk(int& x0, int& x1, int& y0, int& y1)
{
    // Without a mutex the guard stays empty; with one it is released on either return.
    std::unique_lock<std::mutex> hold;
    if (lock) hold = std::unique_lock<std::mutex>(*lock);
    // The cursor wraps before a tile is cut: with hres 250 and tiles of 100 the columns are 0 to
    // 100, 100 to 200 and 200 to 250, then nextX is 300 and the next call moves up a tile row.
    if (nextX >= hres) {
        nextY += chunkSize;
        nextX = 0;
    }
    if (nextY >= vres) {
        x0 = x1 = y0 = y1 = 0;
        return false;
    }
    x0 = nextX;
    nextX += chunkSize;
    x1 = std::min(nextX, hres);
    y0 = nextY;
    y1 = std::min(nextY + chunkSize, vres);
    return true;
}

void QelSetTracePixel(QelWorld& world, int x, int y)
{
    // The flag is the whole frame's: without a trace window nothing writes
    // it, so render threads never share a write.
    if (!world.traceWindowOn) return;
    world.tracePixel = x >= world.traceWindow[0] && x <= world.traceWindow[1] && y >= world.traceWindow[2] &&
                       y <= world.traceWindow[3];
}

void QelStartTileStream(int threadIndex, int x0, int y0)
{
    // Any fixed mixing of the position will do; 0 is kept for the
    // original's own stream.
    QelSetSampleStream(threadIndex, uint32_t(y0) * 65599u + uint32_t(x0) + 1u);
}

bool QelWriteTileRow(QelWorld& world, int x0, int x1, int y, int threadIndex)
{
    // False means "carry on", so a row outside the image is dropped without stopping the frame.
    if (y < 0 || y >= world.vres || x0 < 0 || x0 > world.hres) return false;
    if (!world.owner) return false;
    const int t = threadIndex & (kQelMaxThreads - 1);
    return world.owner->WriteRow(world.rowColours[t].get(), world.rowDepths[t].get(), world.rowCoverage[t].get(), x0,
                                 std::min(x1, world.rowLength), y, threadIndex);
}

bool QelChunk::RenderChunks(QelWorld& world, const QelViewPlane& plane, QelCamera& camera, int threadIndex)
{
    const int n = std::max(plane.numSamples, 1);
    const int t = threadIndex & (kQelMaxThreads - 1);
    QelPixelRecord record(n);
    record.farDepth = plane.farDepth;
    std::vector<Point2> positions;
    int x0, x1, y0, y1;
    while (NextChunk(x0, x1, y0, y1)) {
        QelStartTileStream(threadIndex, x0, y0);
        const QelSampler* sampler = plane.samplers ? plane.samplers->Get() : nullptr;
        for (int y = y0; y < y1; y++) {
            // Without a sampler the N rays all pass through the pixel's centre.
            if (sampler) DrawPixelSamples(positions, *sampler, x0, y, x1 - x0, n);
            else positions.assign(size_t(x1 - x0) * size_t(n), Point2{0.5f, 0.5f});
            for (int x = x0; x < x1; x++) {
                record.Reset(x, y, n);
                QelSetTracePixel(world, x, y);
                for (int i = 0; i < n; i++) {
                    const Point2 sp = positions[size_t(x - x0) * size_t(n) + size_t(i)];
                    // With plane.hres 200, column 0 and sp.x 0.5 give -99.5 pixel sizes, column
                    // 199 gives 99.5.
                    const float px = (float(x) - 0.5f * float(plane.hres) + sp.x) * plane.s;
                    const float py = (float(y) - 0.5f * float(plane.vres) + sp.y) * plane.s;
                    QelRay ray;
                    ray.direction = camera.GetRayDirection(px, py);
                    ray.origin = camera.GetRayOrigin(px, py);
                    record.AddSample(world, ray, threadIndex);
                }
                float coverage = 0.0f, depth = 0.0f;
                // Exposure scales the mean colour only, not coverage or depth.
                const QelRGB colour = record.Finalize(&coverage, &depth) * camera.exposureTime;
                if (x >= 0 && x < plane.hres && x < world.rowLength && y >= 0 && y < plane.vres) {
                    world.rowColours[t][x] = colour;
                    world.rowCoverage[t][x] = coverage;
                    world.rowDepths[t][x] = depth;
                }
            }
            // Stopping leaves the remaining tiles in the queue.
            if (QelWriteTileRow(world, x0, x1, y, threadIndex)) return true;
        }
    }
    return false;
}
