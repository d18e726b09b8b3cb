// The ray tracer's cameras. A camera holds an eye, the point it looks at and
// the frame (u, v, w) made from them, w pointing back from the view towards
// the eye; it answers the primary ray through a point of the view plane and
// renders a whole frame of a built world (RenderScene).
//
// A frame is cut into square tiles handed out row by row from a queue
// (QelChunk); one or more threads take tiles until none is left, turn every
// pixel into samples (QelPixelRecord) and hand each finished tile row to the
// world's engine (QelScanline::WriteRow), which may ask the frame to stop.
//
// Reproducible images: the pixel sampler is prepared once per frame on the
// calling thread and only read while the frame renders: each pixel takes the
// positions of a set chosen by its own position (DrawPixelSamples). The
// lights' and materials' samplers are drawn from per-thread copies, started
// afresh at each tile with a stream made of the tile's position
// (QelSetSampleStream). What a pixel draws therefore depends neither on the
// thread count nor on which thread took its tile.
#pragma once

#include "qel/QelChunk.h"

class QelCamera {
public:
    virtual ~QelCamera();
    // u, v, w from eye, lookAt and up; looking straight along up takes the
    // frame of the z axis.
    void ComputeUVW();
    // The primary ray through view-plane point (px, py), world units with
    // the origin at the image centre.
    virtual Point3 GetRayDirection(float px, float py) const = 0;
    virtual Point3 GetRayOrigin(float px, float py) const = 0;
    // Renders the built world's frame through its engine's WriteRow. False
    // when the frame was refused (it would need more memory than a thread
    // may take); a frame stopped by the user still answers true.
    virtual bool RenderScene(QelWorld& world);
    // The direction through a view-plane point (the developer test scenes).
    Point3 GetDirection(const Point2& p) const { return GetRayDirection(p.x, p.y); }

    Point3 eye{0.0f, 0.0f, 0.0f};
    Point3 lookAt{0.0f, 0.0f, -1.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
    Point3 u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, w{0.0f, 0.0f, 1.0f};
    float exposureTime = 1.0f;
    float viewPlaneDistance = 1.0f;  // pinhole only
    float zoom = 1.0f;
    float fieldOfView = 60.0f;       // pinhole only; kept, not used by rendering
    // Of the last frame rendered with adaptive anti-aliasing.
    QelFastAAStatistics statistics;
    // Threads the last frame was rendered on: 0 for the calling thread.
    int threadsUsed = 0;

protected:
    // The adaptive tile renderers; the plain cameras use the plain one.
    virtual bool Adaptive() const { return false; }
};

class QelPinholeCamera : public QelCamera {
public:
    QelPinholeCamera();
    // px·u + py·v − viewPlaneDistance·w, at unit length.
    Point3 GetRayDirection(float px, float py) const override;
    Point3 GetRayOrigin(float, float) const override { return eye; }
};

class QelOrthoCamera : public QelCamera {
public:
    Point3 GetRayDirection(float, float) const override { return -w; }
    Point3 GetRayOrigin(float px, float py) const override { return eye + u * px + v * py; }
};

// The adaptive anti-aliasing variants: with 4 or more samples per pixel
// their tiles are rendered by QelChunkFastAA (or QelChunkFastAAOrigional
// when the world's useOldFastAA is on); with fewer, as the plain cameras do.
class QelPinholeCameraFastAA : public QelPinholeCamera {
protected:
    bool Adaptive() const override { return true; }
};

class QelOrthoCameraFastAA : public QelOrthoCamera {
protected:
    bool Adaptive() const override { return true; }
};

// --- Frame rules ---------------------------------------------------------------

// The tile edge for the world's chunkSize: 100 for 0 or less, 32 below 32,
// else the value; never more than the image's larger side (at least 1).
int QelTileSize(int chunkSize, int hres, int vres);
// The worker threads of a frame: none (the calling thread renders) unless
// multiThreaded; else n = min(processors, 16), reduced by a negative
// maxThreads or limited by a positive one. An answer below 2 means the
// calling thread renders.
int QelThreadCount(int processors, int maxThreads, bool multiThreaded);
// The bytes one thread's adaptive tile renderer holds for a tile width and N
// samples per pixel, and the most it may hold; a frame that would need more
// is refused with a message naming the sample count.
int64_t QelAdaptiveBytesPerThread(int tileWidth, int numSamples);
constexpr int64_t kQelAdaptiveBudgetBytes = int64_t(256) << 20;

// Starts the workers of a multi-threaded frame; tests install one that
// fails. The base starts a detached thread; false when it cannot.
class QelWorkerStarter {
public:
    virtual ~QelWorkerStarter() = default;
    virtual bool Start(void (*entry)(void*), void* argument);
};
QelWorkerStarter* QelInstallWorkerStarter(QelWorkerStarter* starter);
