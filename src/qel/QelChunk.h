// The tile queue of a ray-traced frame and the plain tile renderer: tiles
// go out row by row from the top-left corner of the queue (row 0 is the
// image's bottom row), each thread takes the next one under the queue's
// lock, renders every pixel of it with N samples and hands each finished
// tile row to the world's engine.
#pragma once

#include "qel/QelCore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QelCamera;
class QelThreadSamplers;

// What a camera copies of the world when it starts a frame, handed to every
// tile renderer.
struct QelViewPlane {
    int numSamples = 1;                    // samples per pixel N
    QelThreadSamplers* samplers = nullptr; // the pixel sampler's thread copies
    int hres = 0, vres = 0;                // image size in pixels
    float s = 1.0f;                        // pixel size, already divided by zoom
    float farDepth = 1000.0f;              // the depth of a sample that hits nothing
};

// Pixel counts of the adaptive anti-aliasing, added up over the threads of
// a frame.
struct QelFastAAStatistics {
    std::atomic<int64_t> fast{0}, fast2{0}, slow{0};
    void Reset() { fast = fast2 = slow = 0; }
    int64_t Total() const { return fast + fast2 + slow; }
};

// The tile queue and the plain tile renderer.
class QelChunk {
public:
    QelChunk(int hres, int vres, int chunkSize);
    virtual ~QelChunk();
    QelChunk(const QelChunk&) = delete;
    QelChunk& operator=(const QelChunk&) = delete;

    // The next tile, columns x0 .. x1 − 1 and rows y0 .. y1 − 1; false (all
    // four 0) when none is left. Under the lock when there is one.
    bool NextChunk(int& x0, int& x1, int& y0, int& y1);
    // Renders tiles until none is left or the engine asks to stop; true
    // when it stopped on request.
    virtual bool RenderChunks(QelWorld& world, const QelViewPlane& plane, QelCamera& camera, int threadIndex);

    int hres, vres;
    int chunkSize;
    int nextX = 0, nextY = 0;
    std::unique_ptr<std::mutex> lock;  // multi-threaded frames only
    int running = 0;                   // workers that have not finished, under lock
};

// Sets the debug trace flags of the world for pixel (x, y).
void QelSetTracePixel(QelWorld& world, int x, int y);
// Restarts the thread's sampler copies for the tile at (x0, y0).
void QelStartTileStream(int threadIndex, int x0, int y0);
// Hands a finished row of the thread's row buffers to the world's engine;
// true when the frame is to stop.
bool QelWriteTileRow(QelWorld& world, int x0, int x1, int y, int threadIndex);
