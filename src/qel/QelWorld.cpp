/*
 * Keeps one frame's scene in arrays of raw pointers that it owns, and readies it for tracing.
 * AddGrid comes before the meshes are added and BuildForFrame after them, because the grid's cells
 * are set up there. BuildForFrame also picks the pixel sampler, ambient light and tracer from the
 * options as they stand at that call; later changes do not reach them. HitObjects then searches
 * the objects for each ray and counts it under the caller's thread index.
 */
#include "qel/QelWorld.h"

#include "qel/QelCamera.h"
#include "qel/QelGrid.h"
#include "qel/QelLight.h"
#include "qel/QelMaterial.h"
#include "qel/QelSampler.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"

#include "foundation/ProgramSwitches.h"
#include "foundation/Trace.h"

#include <algorithm>

namespace {

constexpr char kAsterisks[] = "***************************************************************\n";

template <class T>
void DeleteFromEnd(std::vector<T*>& items)
{
    // Leaves the array empty, so the destructor may follow an explicit Clear call without deleting
    // anything twice.
    while (!items.empty()) {
        delete items.back();
        items.pop_back();
    }
}

}  // namespace

QelWorld::QelWorld(QelScanline* owner)
    : background(std::make_unique<QelBackground>()), ambientLight(std::make_unique<QelAmbientLight>()), owner(owner)
{
}

QelWorld::~QelWorld()
{
    // The arrays hold raw pointers, so their own destruction would free no element. Textures go
    // after the materials, which may still point to them.
    ClearLights();
    ClearMaterials();
    ClearObjects();
    ClearLightShapes();
    ClearTextures();
    tracer.reset();
    background.reset();
    for (int i = 0; i < kQelMaxThreads; i++) {
        rowColours[i].reset();
        rowCoverage[i].reset();
        rowDepths[i].reset();
    }
    ambientLight.reset();
    camera.reset();
    pixelSampler.reset();
}

void QelWorld::ClearLights() { DeleteFromEnd(lights); }

void QelWorld::ClearMaterials() { DeleteFromEnd(materials); }

void QelWorld::ClearObjects()
{
    // The grid is also an element of objects and dies in the loop; its second pointer must not
    // outlive it.
    grid = nullptr;
    DeleteFromEnd(objects);
}

void QelWorld::ClearLightShapes() { DeleteFromEnd(lightShapes); }

void QelWorld::ClearTextures() { DeleteFromEnd(textures); }

void QelWorld::AddGrid()
{
    if (theDebugCounters.a != 0) return;
    grid = new QelGrid;
    objects.push_back(grid);
}

void QelWorld::SetBackground(QelBackground* newBackground)
{
    background.reset(newBackground ? newBackground : new QelBackground);
}

QelShadeRecord QelWorld::HitObjects(const QelRay& ray, int threadIndex)
{
    QelShadeRecord sr(this, threadIndex);
    // The mask wraps an index into the 16 slots: 17 counts in slot 1. Relaxed order is enough
    // because the count guards no other data.
    rayCounts[threadIndex & (kQelMaxThreads - 1)].count.fetch_add(1, std::memory_order_relaxed);
    QelHitShapes(objects.data(), objects.size(), ray, sr);
    return sr;
}

int64_t QelWorld::RayCount() const
{
    int64_t total = 0;
    for (const RayCounter& counter : rayCounts) total += counter.count.load(std::memory_order_relaxed);
    return total;
}

void QelWorld::BuildForFrame()
{
    // Restarting at 1 gives the pixel sampler seed 1 and the occluder's hemisphere seed 2 in each
    // build, so the seeds repeat.
    samplerSeedCounter = 1;
    // The view plane.
    if (imageWidth > 0) hres = imageWidth;
    if (imageHeight > 0) vres = imageHeight;
    s = 1.0f;
    viewPlaneFactors[0] = viewPlaneFactors[1] = 1.0f;
    maxDepth = rayDepth;
    // A viewScale of 400 over 200 pixels gives s = 2; a zero or negative scale keeps 1.
    if (imageWidth > 0 && viewScale / float(imageWidth) > 0.0f) s = viewScale / float(imageWidth);
    // The pixel sampler and the ambient light.
    std::unique_ptr<QelSampler> sampler;
    std::unique_ptr<QelLight> ambient;
    // One sample per pixel also means the plain ambient light, even when ambientOccluder is set.
    if (!antiAlias || samplesPerPixel < 2) {
        sampler = std::make_unique<QelSampler>();
        sampler->numSamples = 1;
        sampler->seed = uint32_t(samplerSeedCounter++);
        ambient = std::make_unique<QelAmbientLight>();
    } else {
        switch (samplerKind) {
        case QEL_SAMPLER_REGULAR: sampler = std::make_unique<QelRegularSampler>(); break;
        case QEL_SAMPLER_JITTERED: sampler = std::make_unique<QelJitteredSampler>(); break;
        case QEL_SAMPLER_RANDOM: sampler = std::make_unique<QelRandomSampler>(); break;
        default: sampler = std::make_unique<QelMultiJittered>(); break;
        }
        sampler->numSamples = samplesPerPixel;
        sampler->seed = uint32_t(samplerSeedCounter++);
        if (ambientOccluder) {
            auto occluder = std::make_unique<QelAmbientOccluder>();
            auto hemisphere = std::make_unique<QelJitteredSampler>();
            hemisphere->numSamples = samplesPerPixel;
            hemisphere->seed = uint32_t(samplerSeedCounter++);
            // The count and seed must be set before this, and the samples must exist before they
            // are mapped to the hemisphere.
            hemisphere->GenerateSamples();
            hemisphere->SetupShuffledIndices();
            hemisphere->ShuffleSamples();
            hemisphere->MapToHemisphere(1.0f);
            occluder->SetSampler(std::move(hemisphere));
            ambient = std::move(occluder);
        } else {
            ambient = std::make_unique<QelAmbientLight>();
        }
    }
    if (auto* plain = dynamic_cast<QelAmbientLight*>(ambient.get())) plain->ls = ambientScale;
    if (auto* occluder = dynamic_cast<QelAmbientOccluder*>(ambient.get())) occluder->ls = ambientScale;
    ambientLight = std::move(ambient);
    sampler->GenerateSamples();
    sampler->SetupShuffledIndices();
    // Taken from the sampler rather than samplesPerPixel, which may be 16 while anti-aliasing is
    // off and the count is 1.
    numSamples = sampler->numSamples;
    pixelSampler = std::move(sampler);
    // The tracer.
    if (theDebugCounters.c & 1) tracer = std::make_unique<QelAreaLighting>(this);
    else tracer = std::make_unique<QelWhitted>(this);
    // AddGrid tests the same counter, so it must not change between the two calls.
    if (theDebugCounters.a != 0) {
        BuildTestWorld();
        return;
    }
    if (grid) grid->SetupCells();
    // Only the shortcut is dropped; objects still owns the grid and rays still reach it.
    grid = nullptr;
}

void QelWorld::AllocateRowBuffers(int n)
{
    // A request for 40000 is cut to 32768 and a negative one to 0; rowLength keeps the length
    // really allocated.
    const int length = std::clamp(n, 0, kQelMaxRowLength);
    QEL_ASSERT(length == n);
    rowLength = length;
    for (int i = 0; i < kQelMaxThreads; i++) {
        rowColours[i] = std::make_unique<QelRGB[]>(size_t(length));
        // Left uninitialised to save clearing, so an entry must be written before it is read.
        rowCoverage[i] = std::make_unique_for_overwrite<float[]>(size_t(length));
        rowDepths[i] = std::make_unique_for_overwrite<float[]>(size_t(length));
    }
}

void QelWorld::PrintShapeTree(const char* callerName, int level) const
{
    DebugPrint("%s", kAsterisks);
    // Passing null to %s is undefined, hence the empty string.
    DebugPrint("*** PrintShapeTree(\"%s\", %d) ***\n", callerName ? callerName : "", level);
    DebugPrint("%s", kAsterisks);
    if (objects.empty()) {
        DebugPrint("%s", kAsterisks);
        return;
    }
    for (const QelShape* object : objects) object->PrintShapeTree(0, level);
    DebugPrint("%s", kAsterisks);
}
