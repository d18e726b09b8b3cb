// The per-frame world: the nearest-hit search, the frame build (view plane,
// samplers and their seeds, ambient light, tracer), the row buffers, the
// shape-tree print, the developer test scenes and the ray count.
#include "qel/QelCamera.h"
#include "qel/QelGrid.h"
#include "qel/QelLight.h"
#include "qel/QelMesh.h"
#include "qel/QelSampler.h"
#include "qel/QelShape.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include "foundation/ProgramSwitches.h"
#include "foundation/Trace.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makes a plane at height z facing up, for rays fired along the z axis. The plane keeps a bare
// pointer to the material, so the tests hold their materials as locals that live as long as they
// trace.
QelPlane* ZPlane(float z, QelMaterial* material)
{
    auto* plane = new QelPlane;
    plane->point = {0, 0, z};
    plane->normal = {0, 0, 1};
    plane->material = material;
    return plane;
}

// Runs print with tracing sent to the console and returns what it wrote to the error stream.
// Tracing is switched on before the call and left at 0 afterwards. Calls must not be nested,
// because googletest allows one capture of that stream at a time.
std::string Traced(const std::function<void()>& print)
{
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    print();
    const std::string traced = testing::internal::GetCapturedStderr();
    TraceFlags = 0;
    return traced;
}

// The frame line of the shape-tree print. With its newline it takes 64 characters, which is the
// length cut from the end of the trace below.
const std::string kAsterisks(63, '*');

// Restores the developer counters a test changed.
struct CountersKept {
    DebugCounters saved = theDebugCounters;
    ~CountersKept() { theDebugCounters = saved; }
};

}  // namespace

TEST(QelWorld, EmptyWorldMissesAndTiesGoToTheEarlierObject)
{
    QelWorld empty;
    empty.background->colour = {0.1f, 0.2f, 0.3f};
    // The tracer is made by the build, so TraceRay needs this call first. HitObjects on the second
    // world below works from its object list without it.
    empty.BuildForFrame();
    for (const Point3& d : {Point3{0, 0, 1}, Point3{1, 0, 0}, Point3{0, -1, 0}}) {
        EXPECT_FALSE(empty.HitObjects({{0, 0, 0}, d}, 0).hit);
        QelRGB colour;
        empty.tracer->TraceRay(colour, {{0, 0, 0}, d}, 0);
        ExpectRGB(colour, 0.1f, 0.2f, 0.3f);
    }

    QelWorld world;
    ConstantMaterial first({1, 0, 0}), second({0, 1, 0});
    // Both planes lie at z = 0, so the ray from z = 5 meets each at t = 5. The first in the list
    // must win, which means a later object replaces a hit only when it is strictly nearer.
    world.objects = {ZPlane(0, &first), ZPlane(0, &second)};
    const QelShadeRecord sr = world.HitObjects({{0, 0, 5}, {0, 0, -1}}, 3);
    ASSERT_TRUE(sr.hit);
    EXPECT_EQ(sr.material, &first);
    EXPECT_FLOAT_EQ(sr.t, 5.0f);
    // The index passed to the search must reach the record, because shading goes on from there
    // with the same thread's data.
    EXPECT_EQ(sr.threadIndex, 3);
    ExpectPoint(sr.hitPoint, {0, 0, 0});
}

// Checks what the build makes of settings that conflict or lie out of range. Without
// anti-aliasing, or with one sample, the requested kind is ignored and the base sampler with one
// sample is used. The unknown kinds 0 and 7 fall back to the multi-jittered one.
TEST(QelWorld, BuildChoosesThePixelSamplerAndTheViewPlane)
{
    struct Case {
        bool antiAlias;
        int samples, kind;
        int expectKind, expectSamples;
    } cases[] = {
        {false, 16, 2, QEL_SAMPLER_BASE, 1},
        {true, 1, 2, QEL_SAMPLER_BASE, 1},
        {true, 16, 0, QEL_SAMPLER_MULTI_JITTERED, 16},
        {true, 16, 7, QEL_SAMPLER_MULTI_JITTERED, 16},
        {true, 16, 1, QEL_SAMPLER_REGULAR, 16},
        {true, 16, 2, QEL_SAMPLER_JITTERED, 16},
        {true, 16, 4, QEL_SAMPLER_RANDOM, 16},
    };
    for (const Case& c : cases) {
        QelWorld world;
        world.antiAlias = c.antiAlias;
        world.samplesPerPixel = c.samples;
        world.samplerKind = c.kind;
        world.BuildForFrame();
        ASSERT_TRUE(world.pixelSampler);
        EXPECT_EQ(world.pixelSampler->GetKind(), c.expectKind) << c.kind;
        EXPECT_EQ(world.numSamples, c.expectSamples) << c.kind;
        if (c.expectSamples == 1) {
            // The single sample must sit in the centre of the pixel, so that an image without
            // anti-aliasing is not shifted.
            for (const Point2& p : world.pixelSampler->SquareSamples()) {
                EXPECT_EQ(p.x, 0.5f);
                EXPECT_EQ(p.y, 0.5f);
            }
        }
    }
    // s is the view scale over the image width: 400 / 200 = 2. A scale of 0 or below gives 1
    // instead, so s stays positive.
    struct View {
        float viewScale;
        int width;
        float s;
    } views[] = {{400, 200, 2.0f}, {0, 200, 1.0f}, {-50, 200, 1.0f}};
    for (const View& v : views) {
        QelWorld world;
        world.viewScale = v.viewScale;
        world.imageWidth = v.width;
        // The height differs from the width, so dividing by the wrong one would give about 2.67
        // and fail.
        world.imageHeight = 150;
        world.BuildForFrame();
        EXPECT_FLOAT_EQ(world.s, v.s) << v.viewScale;
        EXPECT_EQ(world.hres, v.width);
        EXPECT_EQ(world.vres, 150);
    }
}

// Seeds go out from 1 again at every build: the pixel sampler 1, the
// occluder's sampler 2. A sampler prepared the same way from the same seed
// makes the same tables and ends with the same generator state.
TEST(QelWorld, SeedsOfAFrameAreHandedOutInOrder)
{
    QelWorld world;
    world.antiAlias = true;
    world.ambientOccluder = true;
    world.samplesPerPixel = 16;
    world.samplerKind = QEL_SAMPLER_JITTERED;
    // The 9 must have no effect. The build starts again from 1, gives 1 to the pixel sampler and 2
    // to the occluder, and leaves the counter at 3.
    world.samplerSeedCounter = 9;  // as the lights of the scene left it
    world.BuildForFrame();
    EXPECT_EQ(world.samplerSeedCounter, 3);

    QelJitteredSampler pixels;
    pixels.numSamples = 16;
    pixels.seed = 1;
    // The order of these calls matters, since each random step moves the generator on. The copy
    // repeats the steps of the build, so a step added, removed or moved there changes the tables
    // or the final seed and fails here.
    pixels.GenerateSamples();
    pixels.SetupShuffledIndices();
    EXPECT_EQ(world.pixelSampler->seed, pixels.seed);
    EXPECT_EQ(world.pixelSampler->SquareSamples(), pixels.SquareSamples());

    auto* occluder = dynamic_cast<QelAmbientOccluder*>(world.ambientLight.get());
    ASSERT_NE(occluder, nullptr);
    QelJitteredSampler hemisphere;
    hemisphere.numSamples = 16;
    hemisphere.seed = 2;
    hemisphere.GenerateSamples();
    hemisphere.SetupShuffledIndices();
    // The occluder's sampler takes two more steps than the pixel sampler: its samples are shuffled
    // and then mapped to the hemisphere. The mapping comes last, as it works from the finished
    // square samples.
    hemisphere.ShuffleSamples();
    hemisphere.MapToHemisphere(1.0f);
    EXPECT_EQ(occluder->GetSampler()->seed, hemisphere.seed);
    EXPECT_EQ(occluder->GetSampler()->HemisphereSamples(), hemisphere.HemisphereSamples());

    // Without anti-aliasing the occluder is not made: the plain ambient light.
    QelWorld plain;
    plain.ambientOccluder = true;
    // The plain ambient light must still take over the scale, here as ls 0.5, although an occluder
    // was asked for.
    plain.ambientScale = 0.5f;
    plain.BuildForFrame();
    auto* ambient = dynamic_cast<QelAmbientLight*>(plain.ambientLight.get());
    ASSERT_NE(ambient, nullptr);
    EXPECT_FLOAT_EQ(ambient->ls, 0.5f);
}

TEST(QelWorld, RayDepthZeroTracesPrimaryRaysOnly)
{
    QelWorld world;
    world.rayDepth = 0;
    // White separates the outcomes: had the reflected ray been traced, it would have missed
    // everything and come back white instead of black.
    world.background->colour = {1, 1, 1};
    MirrorMaterial mirror(1.0f);
    world.objects.push_back(ZPlane(0, &mirror));
    world.BuildForFrame();
    EXPECT_EQ(world.maxDepth, 0);
    QelRGB colour;
    float distance;
    QelTraceRecord record;
    // Straight at the mirror: the reflected ray (depth 1) is black.
    world.tracer->TraceRayRecord(colour, {{0, 0, 5}, {0, 0, -1}}, distance, 0, record);
    ExpectRGB(colour, 0, 0, 0);
    // Past it: the background.
    world.tracer->TraceRayRecord(colour, {{0, 0, 5}, {0, 0, 1}}, distance, 0, record);
    ExpectRGB(colour, 1, 1, 1);
}

TEST(QelWorld, RowBuffersAreBlackAndBounded)
{
    QelWorld world;
    world.AllocateRowBuffers(300);
    for (int i = 0; i < kQelMaxThreads; i++) {
        ASSERT_TRUE(world.rowColours[i] && world.rowCoverage[i] && world.rowDepths[i]);
        // Index 299 is the last element of a row of 300, so this checks the far end of each
        // thread's buffer.
        EXPECT_EQ(world.rowColours[i][299], kQelBlack);
    }
    const int64_t reports = QelAssertionCount();
    // A length far beyond the limit is cut to kQelMaxRowLength and reported once, so the
    // allocation stays bounded.
    world.AllocateRowBuffers(1 << 30);
    EXPECT_EQ(world.rowLength, kQelMaxRowLength);
    EXPECT_EQ(QelAssertionCount(), reports + 1);
}

TEST(QelWorld, PrintShapeTreeFramesTheObjects)
{
    QelWorld empty;
    const std::string title = "*** PrintShapeTree(\"Tile\", 2) ***";
    // With no objects the closing line follows directly on the title's frame, which gives two
    // lines of asterisks in a row.
    EXPECT_EQ(Traced([&] { empty.PrintShapeTree("Tile", 2); }),
              kAsterisks + "\n" + title + "\n" + kAsterisks + "\n" + kAsterisks + "\n");

    CountersKept kept;
    // AddGrid looks at this counter: at 0 it makes an empty grid, while the values 1 to 14 build a
    // developer scene and leave the grid null.
    theDebugCounters.a = 0;
    QelWorld world;
    world.AddGrid();
    ASSERT_NE(world.grid, nullptr);
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Point3 normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const int32_t indices[] = {0, 1, 2}, slots[] = {0};
    world.grid->AddObject(
        new QelTriangleMesh(1, 3, 0, indices, points, normals, nullptr, nullptr, nullptr, slots, nullptr));
    world.BuildForFrame();
    // The build takes the grid out of this pointer. The print below still starts with it, so it
    // has become part of the world's objects, and nothing more can be added through world.grid.
    EXPECT_EQ(world.grid, nullptr);
    const std::string traced = Traced([&] { world.PrintShapeTree("Tile", 3); });
    // Searching backwards from position 0 can match just at the start, so a result of 0 means that
    // the trace begins with this text.
    EXPECT_EQ(traced.rfind(kAsterisks + "\n" + "*** PrintShapeTree(\"Tile\", 3) ***\n" + kAsterisks + "\nGrid(", 0),
              0u)
        << traced;
    EXPECT_NE(traced.find("    cell( 0,  0,  0)\n"), std::string::npos);
    EXPECT_NE(traced.find("QelTriangle "), std::string::npos);
    EXPECT_EQ(traced.substr(traced.size() - 64), kAsterisks + "\n");
}

// The first counter selects the developer scenes; each builds its light,
// shapes and camera and renders a small image with the ray tracer's own
// materials without an internal error.
TEST(QelWorld, DeveloperTestScenesBuildAndRender)
{
    CountersKept kept;
    for (int k = 1; k <= 14; k++) {
        // The counter must be set before AddGrid, which reads it to choose the scene.
        theDebugCounters.a = k;
        QelWorld world;
        world.AddGrid();
        EXPECT_EQ(world.grid, nullptr);
        world.background->colour = {0.0f, 0.0f, 0.25f};
        world.BuildForFrame();
        ASSERT_EQ(world.lights.size(), 1u) << k;
        auto* camera = dynamic_cast<QelPinholeCamera*>(world.camera.get());
        ASSERT_NE(camera, nullptr) << k;
        ExpectPoint(camera->eye, k == 1 ? Point3{0, 0, 500} : Point3{0, 0, 1000});
        const int64_t reports = QelAssertionCount();
        int hits = 0;
        // A coarse image of 40 × 30 rays spaced 10 units apart, covering x from -200 to 190 and y
        // from -150 to 140.
        for (int y = -15; y < 15; y++) {
            for (int x = -20; x < 20; x++) {
                const QelRay ray{camera->eye, camera->GetDirection({x * 10.0f, y * 10.0f})};
                QelRGB colour;
                float distance;
                QelTraceRecord record;
                world.tracer->TraceRayRecord(colour, ray, distance, 0, record);
                ASSERT_TRUE(std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b)) << k;
                // A miss leaves the distance at or beyond the limit, so this adds 1 for each ray
                // that met a shape. At least one must, or the finite colours would show nothing
                // but background.
                hits += distance < kQelHitLimit;
            }
        }
        EXPECT_GT(hits, 0) << k;
        EXPECT_EQ(QelAssertionCount(), reports) << k;
    }
}

// Every HitObjects call is counted once, from any number of threads.
TEST(QelWorld, RayCountAddsUpTheCallsOfEveryThread)
{
    QelWorld world;
    ConstantMaterial white(kQelWhite);
    world.objects.push_back(ZPlane(0, &white));
    world.BuildForFrame();
    constexpr int kCalls = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kQelMaxThreads; t++) {
        // Each thread takes its own index, captured by value because t changes while the threads
        // start. All of them search the same world at once.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; i++) world.HitObjects({{0, 0, 1}, {0, 0, -1}}, t);
        });
    }
    // The total is read after all threads have finished, so no count can still be on its way. The
    // product is formed in 64 bits, like the counter itself.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(world.RayCount(), int64_t(kQelMaxThreads) * kCalls);
}
