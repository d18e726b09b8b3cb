/*
 * Sets up the camera's frame and renders a picture by handing its tiles to worker threads, or to
 * the calling thread when there are none. RenderScene fills a view plane from the world's
 * settings, prepares the pixel sampler, chooses the plain or adaptive chunk and starts the
 * workers. World, plane, camera and chunk are shared by the workers, and the chunk's mutex guards
 * the count of those still running. RenderScene returns only when that count is 0, because the
 * workers hold pointers into its stack. ComputeUVW must have run before ray directions are asked
 * for.
 */
#include "qel/QelCamera.h"

#include "qel/QelChunkFastAA.h"
#include "qel/QelSampler.h"
#include "qel/QelScanline.h"
#include "qel/QelSettings.h"
#include "qel/QelWorld.h"

#include "foundation/Messages.h"
#include "foundation/OSLayer.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace {

// Null selects the built-in starter. The pointer is not owned, so an installed starter must
// outlive its use.
std::atomic<QelWorkerStarter*> theInstalledStarter{nullptr};

QelWorkerStarter& Starter()
{
    static QelWorkerStarter base;
    QelWorkerStarter* installed = theInstalledStarter.load(std::memory_order_acquire);
    return installed ? *installed : base;
}

int ProcessorCount()
{
    // hardware_concurrency may return 0 when the number is unknown; that counts as one processor.
    if (OScontainer* os = OS(); os && os->info && os->info->processorCount > 0) return os->info->processorCount;
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// What a worker needs; lives on the stack of the frame until every started
// worker has counted itself out.
struct WorkerStart {
    QelWorld* world;
    const QelViewPlane* plane;
    QelCamera* camera;
    QelChunk* chunk;
    std::condition_variable* finished;
    int threadIndex;
};

void RenderChunksThread(void* argument)
{
    auto* start = static_cast<WorkerStart*>(argument);
    // Runs outside the lock, so the workers render side by side; only the count below is
    // serialised.
    start->chunk->RenderChunks(*start->world, *start->plane, *start->camera, start->threadIndex);
    // Notified under the lock: the frame cannot end (and free the records)
    // before this worker has let go of them.
    std::lock_guard<std::mutex> hold(*start->chunk->lock);
    start->chunk->running--;
    start->finished->notify_all();
}

// The world's useOldFastAA matters only for adaptive frames.
std::unique_ptr<QelChunk> MakeChunk(const QelWorld& world, const QelViewPlane& plane, bool adaptive)
{
    const int tile = QelTileSize(world.chunkSize, plane.hres, plane.vres);
    if (!adaptive) return std::make_unique<QelChunk>(plane.hres, plane.vres, tile);
    if (world.useOldFastAA) return std::make_unique<QelChunkFastAAOrigional>(plane.hres, plane.vres, tile);
    return std::make_unique<QelChunkFastAA>(plane.hres, plane.vres, tile);
}

}  // namespace

bool QelWorkerStarter::Start(void (*entry)(void*), void* argument)
{
    try {
        // The thread is detached, so nobody joins it: its end is known only through the chunk's
        // running count. A failed start throws, and the false returned lets RenderScene take the
        // count back.
        std::thread(entry, argument).detach();
        return true;
    } catch (...) {
        return false;
    }
}

QelWorkerStarter* QelInstallWorkerStarter(QelWorkerStarter* starter)
{
    // Returns the previous starter so that a caller can put it back later.
    return theInstalledStarter.exchange(starter, std::memory_order_acq_rel);
}

int QelTileSize(int chunkSize, int hres, int vres)
{
    // A size of 0 gives 100 and 10 gives 32, but the picture's longer side still caps it: 500 on a
    // 320 × 200 picture becomes 320, and a 16 × 16 picture gets 16.
    int c = chunkSize;
    if (c <= 0) c = 100;
    else if (c < 32) c = 32;
    return std::max(1, std::min(c, std::max(hres, vres)));
}

int QelThreadCount(int processors, int maxThreads, bool multiThreaded)
{
    if (!multiThreaded) return 0;
    // A negative maxThreads leaves processors free, a positive one is an upper limit: if 8 are
    // available, -2 gives 6, 4 gives 4 and 12 gives 8. A result of 1 or less becomes 0, meaning no
    // workers.
    int n = std::min(std::max(processors, 1), kQelMaxThreads);
    if (maxThreads < 0) n += std::max(maxThreads, -kQelMaxThreads);
    else if (maxThreads > 0) n = std::min(maxThreads, n);
    return n > 1 ? n : 0;
}

int64_t QelAdaptiveBytesPerThread(int tileWidth, int numSamples)
{
    const int64_t perSample = sizeof(QelRGB) + sizeof(float) + sizeof(Point3) + sizeof(Point2);
    // Widened to 64 bits before multiplying, so large sample counts cannot overflow an int.
    return 3 * int64_t(std::max(tileWidth, 0) + 2) * std::max<int64_t>(numSamples, 1) * perSample;
}

// --- Cameras -----------------------------------------------------------------------

QelCamera::~QelCamera() = default;

void QelCamera::ComputeUVW()
{
    // w points from the target back to the eye, so the camera looks along -w. Equal points leave
    // no direction, and the z axis stands in.
    w = eye - lookAt;
    if (!w.Normalize()) w = {0.0f, 0.0f, 1.0f};
    u = Cross(up, w);
    if (!u.Normalize()) {
        // The view runs along up: any frame about w will do.
        u = Cross(Point3{0.0f, 0.0f, 1.0f}, w);
        // Reached when w itself runs along z; the x axis is then perpendicular to it.
        if (!u.Normalize()) u = {1.0f, 0.0f, 0.0f};
    }
    v = Cross(w, u);
}

QelPinholeCamera::QelPinholeCamera() = default;

Point3 QelPinholeCamera::GetRayDirection(float px, float py) const
{
    // px and py are offsets on a plane viewPlaneDistance in front of the eye.
    Point3 dir = u * px + v * py - w * viewPlaneDistance;
    if (Dot(dir, dir) > kQelTinySquared) dir = QelNormalizedDouble(dir);
    return dir;
}

bool QelCamera::RenderScene(QelWorld& world)
{
    statistics.Reset();
    threadsUsed = 0;
    QelViewPlane plane;
    plane.numSamples = std::max(world.numSamples, 1);
    plane.hres = std::max(world.hres, 0);
    plane.vres = std::max(world.vres, 0);
    // A larger zoom shrinks the pixels: s = 1 with zoom 2 gives 0.5. Zoom 0 would divide by zero
    // and counts as no zoom.
    plane.s = zoom != 0.0f ? world.s / zoom : world.s;
    if (world.owner) plane.farDepth = world.owner->depthFar;
    // An empty picture is a success, with nothing allocated or started.
    if (plane.hres == 0 || plane.vres == 0) return true;
    world.AllocateRowBuffers(plane.hres);

    // Fewer than 4 samples leave the adaptive renderers nothing to leave
    // out: such frames render every sample like the plain cameras.
    const bool adaptive = Adaptive() && plane.numSamples >= 4;
    std::unique_ptr<QelSampler> prepared;
    if (world.pixelSampler) {
        // A clone, because the sorting and ordering below change the sampler and the world's own
        // must stay as it was.
        prepared = world.pixelSampler->Clone();
        if (adaptive) {
            if (prepared->GetKind() == QEL_SAMPLER_MULTI_JITTERED) prepared->SortSetsIntoRows();
            prepared->SetupSampleOrder();
        }
    } else {
        prepared = std::make_unique<QelSampler>();
        prepared->numSamples = 1;
        prepared->GenerateSamples();
        prepared->SetupShuffledIndices();
        plane.numSamples = 1;
    }
    QelThreadSamplers samplers;
    samplers.Set(std::move(prepared));
    plane.samplers = &samplers;

    // Made before the memory check, which needs the final tile size.
    std::unique_ptr<QelChunk> chunk = MakeChunk(world, plane, adaptive);
    if (adaptive) {
        const int64_t need = QelAdaptiveBytesPerThread(std::min(chunk->chunkSize, plane.hres), plane.numSamples);
        if (need > kQelAdaptiveBudgetBytes) {
            // The need is rounded up to whole megabytes, so a need just over the limit does not
            // read as equal to it.
            ShowMessagef("The ray tracer would need %lld MB a thread for %d samples per pixel (the limit is %lld MB): "
                         "the frame was not rendered. Take fewer samples or a smaller \"ChunkSize\".",
                         static_cast<long long>((need + (1 << 20) - 1) >> 20), plane.numSamples,
                         static_cast<long long>(kQelAdaptiveBudgetBytes >> 20));
            return false;
        }
    }
    const int n = QelThreadCount(ProcessorCount(), world.maxThreads, theQelRenderSettings.multiThreaded);
    const char* name = n > 1 ? (adaptive ? "lRenderSceneFastAAMT" : "lRenderSceneMT")
                             : (adaptive ? "lRenderSceneFastAA" : "lRenderScene");
    if (world.printShapeTree != 0) world.PrintShapeTree(name, world.printShapeTree);

    int started = 0;
    if (n > 1) {
        chunk->lock = std::make_unique<std::mutex>();
        std::condition_variable finished;
        // QelThreadCount never exceeds kQelMaxThreads, so n fits. The records stay in place, as
        // each worker keeps a pointer to its own.
        WorkerStart starts[kQelMaxThreads];
        for (int i = 0; i < n; i++) {
            starts[i] = {&world, &plane, this, chunk.get(), &finished, i};
            // Counted before the start so that a quick worker cannot count
            // itself out first; a worker that did not start is taken back.
            {
                std::lock_guard<std::mutex> hold(*chunk->lock);
                chunk->running++;
            }
            if (Starter().Start(RenderChunksThread, &starts[i])) {
                started++;
            } else {
                std::lock_guard<std::mutex> hold(*chunk->lock);
                chunk->running--;
            }
        }
        std::unique_lock<std::mutex> wait(*chunk->lock);
        // The condition is tested before sleeping, so workers that have already finished, or a
        // frame where none started, cannot leave it waiting.
        finished.wait(wait, [&] { return chunk->running == 0; });
    }
    threadsUsed = started;
    // Without a worker (none wanted, or none could start) the calling thread
    // renders the frame, so that no frame ends with its pixels unrendered.
    if (started == 0) chunk->RenderChunks(world, plane, *this, 0);
    return true;
}
