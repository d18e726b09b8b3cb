// Frames rendered by the cameras: the tile queue, the thread-count rule, the
// workers and their stop, the adaptive anti-aliasing and reproducible
// images whatever the threads.
#include "qel/QelChunkFastAA.h"
#include "qel/QelSampler.h"
#include "qel/QelTranslate.h"

#include "draw/Material.h"
#include "foundation/Attribute.h"

#include "model/LightParameters.h"
#include "platform/headless/HeadlessBackend.h"

#include "QelFrameFixture.h"
#include "QelTestMaterials.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>

namespace {

TEST(QelTiles, AnImageIsCutIntoTilesRowByRow)
{
    // The tile size comes out as 128 here, so 320 columns make two full tiles and one 64 wide, and
    // 200 rows make one full row of tiles and one 72 high.
    QelChunk chunk(320, 200, QelTileSize(128, 320, 200));
    std::vector<std::tuple<int, int, int, int>> tiles;
    int x0, x1, y0, y1;
    while (chunk.NextChunk(x0, x1, y0, y1)) tiles.emplace_back(x0, x1, y0, y1);
    // The upper bounds are exclusive: the tile 256..320 ends at column 319. Tiles at the right and
    // bottom are cut to the image, not padded, so neighbours neither overlap nor leave a gap.
    const std::vector<std::tuple<int, int, int, int>> expected = {
        {0, 128, 0, 128}, {128, 256, 0, 128}, {256, 320, 0, 128},
        {0, 128, 128, 200}, {128, 256, 128, 200}, {256, 320, 128, 200}};
    EXPECT_EQ(tiles, expected);
    // The loop has already had one false answer, so this is a second call on an empty queue.
    // Workers keep asking until they are refused, so an exhausted queue has to stay exhausted.
    EXPECT_FALSE(chunk.NextChunk(x0, x1, y0, y1));
    // A refused call also clears its four outputs, so a caller that ignored the result would loop
    // over an empty range instead of repeating the last tile.
    EXPECT_EQ(std::make_tuple(x0, x1, y0, y1), std::make_tuple(0, 0, 0, 0));
}

TEST(QelTiles, TileSizeRule)
{
    // Zero and negative sizes fall back to 100, small ones rise to 32, and the upper limit is the
    // longer side of the image: 100 on a 40 by 20 image gives 40.
    struct Case {
        int chunkSize, hres, vres, expected;
    } cases[] = {
        {0, 320, 200, 100},      {-5, 320, 200, 100}, {20, 320, 200, 32}, {128, 320, 200, 128},
        {1 << 30, 320, 200, 320},  // never larger than the image: no huge tile buffers
        {100, 40, 20, 40},
    };
    for (const Case& c : cases) EXPECT_EQ(QelTileSize(c.chunkSize, c.hres, c.vres), c.expected) << c.chunkSize;
}

TEST(QelTiles, ThreadCountRule)
{
    // Zero asks for every processor, but 32 of them still give 16. A positive limit is capped by
    // the processors, so 9 on 4 gives 4. A negative one leaves that many processors free: 4 with
    // -1 gives 3, while 4 with -3 leaves a single one, which counts as 0 because one worker gains
    // nothing over the calling thread. INT32_MIN is there because its negation does not fit an
    // int.
    struct Case {
        int processors, maxThreads;
        bool multiThreaded;
        int expected;  // 0: the calling thread renders
    } cases[] = {
        {4, 0, true, 4},  {4, 2, true, 2},   {4, 9, true, 4},  {4, -1, true, 3}, {4, -3, true, 0},
        {32, 0, true, 16}, {8, -7, true, 0}, {8, -8, true, 0}, {8, 16, false, 0}, {4, INT32_MIN, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QelThreadCount(c.processors, c.maxThreads, c.multiThreaded), c.expected)
            << c.processors << " " << c.maxThreads << " " << c.multiThreaded;
}

// A grey plane behind a red sphere, one sample per pixel unless set.
void SphereScene(QelFrame& frame)
{
    // One world unit is one pixel and the origin is the image's middle, so the sphere's centre
    // lands at column w / 2 + 3 and row h / 2 - 2, the pixel the tests look at. Its front is at
    // depth 90, well before the plane at 200.
    frame.Plane(-200.0f, frame.Material<ConstantMaterial>(QelRGB{0.5f, 0.5f, 0.5f}));
    frame.Sphere({3.0f, -2.0f, -100.0f}, 10.0f, frame.Material<ConstantMaterial>(QelRGB{1.0f, 0.0f, 0.0f}));
}

TEST(QelFrames, EveryPixelIsWrittenOnceOnTheCallingThreadOrOnWorkers)
{
    // Without the guard's 32 processors, a small machine would give fewer than the four workers
    // expected below.
    QelSettingsGuard guard;
    for (const bool threaded : {false, true}) {
        theQelRenderSettings.multiThreaded = threaded;
        QelFrame frame(40, 30);
        frame.World().chunkSize = 16;
        frame.World().maxThreads = 4;
        SphereScene(frame);
        frame.Render();
        const QelCamera& camera = *frame.World().camera;
        EXPECT_EQ(camera.threadsUsed, threaded ? 4 : 0);
        // A pixel that was missed stays at 0 and one written by two tiles reaches 2, so counting
        // the entries equal to 1 finds both mistakes.
        std::vector<int> written(40 * 30, 0);
        for (const auto& s : frame.output.spans)
            for (int x = s.first; x <= s.last; x++) written[size_t(s.row) * 40 + x]++;
        EXPECT_EQ(std::count(written.begin(), written.end(), 1), 40 * 30) << threaded;
        // The sphere's centre is red and covered, the plane grey.
        const uint8_t* centre = frame.output.At(20 + 3, 15 - 2);
        // Bytes are stored blue, green, red, coverage, so index 2 is red.
        EXPECT_EQ(centre[2], 255);
        EXPECT_EQ(centre[3], 255);
        // Half intensity is 127.5 of 255 and comes out as 128.
        EXPECT_EQ(frame.output.At(1, 1)[2], 128);
        // With the fixture's depth range of 0 to 255 and scale of 1, the depth byte is the
        // distance itself: the centre at 100 less the radius of 10.
        EXPECT_EQ(frame.output.DepthAt(20 + 3, 15 - 2), 90);  // the sphere's front at 90
    }
}

// Refuses every worker without running the function it was given, and counts the requests, which
// imitates a system that can start no more threads.
class FailingStarter : public QelWorkerStarter {
public:
    bool Start(void (*)(void*), void*) override
    {
        attempts++;
        return false;
    }
    int attempts = 0;
};

TEST(QelFrames, AFrameWhoseWorkersAllFailToStartRendersOnTheCallingThread)
{
    QelSettingsGuard guard;
    theQelRenderSettings.multiThreaded = true;
    FailingStarter failing;
    // The starter is a local object, so the previous one is put back right after the render,
    // before this one goes out of scope.
    QelWorkerStarter* previous = QelInstallWorkerStarter(&failing);
    QelFrame frame(24, 16);
    frame.World().maxThreads = 4;
    SphereScene(frame);
    frame.Render();
    QelInstallWorkerStarter(previous);
    // Each of the four workers is tried, although the first attempt already failed.
    EXPECT_EQ(failing.attempts, 4);
    EXPECT_EQ(frame.World().camera->threadsUsed, 0);
    // The image is one tile wide, so each of its 16 rows is a single span. More would mean that
    // rows were rendered twice after the failed starts.
    EXPECT_EQ(frame.output.SpanCount(), 16u);
    EXPECT_EQ(frame.output.At(12 + 3, 8 - 2)[2], 255);
}

TEST(QelFrames, AStopDuringASixteenThreadFrameReturnsAfterEveryWorkerFinishedItsRow)
{
    QelSettingsGuard guard;
    theQelRenderSettings.multiThreaded = true;
    QelFrame frame(160, 120);
    frame.World().maxThreads = 16;
    // Tiles of 32 cut the image into 5 by 4, which is 20 tiles, enough to keep all 16 workers busy
    // when the stop arrives.
    frame.World().chunkSize = 32;
    SphereScene(frame);
    RenderProgress progress;
    progress.total = 160 * 120;
    frame.engine.progress = &progress;
    // A plain int is enough although 16 threads reach it, because the output calls onRow while
    // holding its lock.
    int rowsSeen = 0;
    frame.output.onRow = [&](int) {
        if (++rowsSeen == 40) progress.abortRequested = true;
    };
    frame.Render();
    // The count is taken as soon as the render returns, and again after a pause long enough for a
    // straggling worker to add a row.
    const size_t atReturn = frame.output.SpanCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frame.output.SpanCount(), atReturn);  // no worker was still writing
    EXPECT_EQ(frame.World().camera->threadsUsed, 16);
    EXPECT_TRUE(frame.engine.Stopped());
    EXPECT_TRUE(progress.aborted);
    // Each worker ends at its next row: at most one row each after the stop.
    EXPECT_LE(atReturn, 40u + 16u);
    // A complete frame would write 120 rows of 5 spans, 600 in all, so this shows that the stop
    // really cut the frame short.
    EXPECT_LT(atReturn, size_t(120 * 160 / 32));
}

TEST(QelFrames, ASixteenWorkerFrameEndsWithTheProgressAtOneHundred)
{
    QelSettingsGuard guard;
    theQelRenderSettings.multiThreaded = true;
    QelFrame frame(64, 48);
    frame.World().maxThreads = 16;
    frame.World().chunkSize = 8;
    SphereScene(frame);
    RenderProgress progress;
    progress.total = 64 * 48;
    frame.engine.progress = &progress;
    frame.Render();
    // The workers add to one shared counter, so a lost or doubled update would leave it off 3072.
    EXPECT_EQ(progress.done.load(), 64 * 48);
    EXPECT_EQ(progress.lastPercent.load(), 100);
    EXPECT_FALSE(frame.engine.Stopped());
}

// A program material of a ray-tracer class ("glossyreflector",
// "dielectric"), translated into the frame's world.
QelMaterial* Translated(QelFrame& frame, std::vector<std::unique_ptr<Material>>& keep, const char* kind)
{
    // The caller's list owns the program material, so it outlives this call and is still there
    // while the frame renders. The reference taken below stays valid when the list grows, since
    // only the pointers move.
    keep.push_back(std::make_unique<Material>(kind));
    Material& m = *keep.back();
    auto* a = new Attribute("class");
    a->SetString(kind);
    m.attributes->Add(a);
    return TranslateMaterial(m, frame.World());
}

// Fewer than 4 samples per pixel leave nothing for the adaptive renderer to
// skip: the fast camera renders them as the plain one does, every pixel.
// A soft light and a per-thread sampling material run with 1, 2 and 3
// requested samples (a sampler of one sample per set).
TEST(QelFrames, FastCamerasWithFewerThanFourSamplesRenderEveryPixel)
{
    // Four is included as the first count the adaptive renderer handles itself, next to the three
    // that it passes on.
    for (const int requested : {1, 2, 3, 4}) {
        QelFrame frame(20, 12);
        frame.Sampling(QelSamplesPerPixel(requested), true);
        frame.engine.shadows = true;
        LightParameters soft;
        soft.kind = LIGHT_LOCAL;
        soft.soft = true;
        soft.softSize = 4.0f;
        soft.castShadow = true;
        soft.innerRadius = 0.0f;
        frame.engine.AddLight(0.0f, 0.0f, 50.0f, &soft);
        std::vector<std::unique_ptr<Material>> keep;
        frame.Plane(-100.0f, frame.Material<MaskedMatte>(QelRGB{1.0f, 1.0f, 1.0f}));
        frame.Sphere({0.0f, 0.0f, -50.0f}, 3.0f, frame.Material<JitterMaterial>(1));
        frame.Sphere({5.0f, 0.0f, -50.0f}, 3.0f, Translated(frame, keep, "glossyreflector"));
        frame.Render();
        EXPECT_EQ(frame.output.SpanCount(), 12u) << requested;
        EXPECT_GT(frame.output.At(0, 0)[3], 0) << requested;
        // Confirms that the soft setting produced an area light; with a point light the test would
        // pass without drawing any light samples.
        EXPECT_EQ(dynamic_cast<QelAreaLight*>(frame.World().lights[0]) != nullptr, true);
    }
}

TEST(QelFrames, TheSameFrameGivesTheSameBytesOnAnyNumberOfThreadsAndInTwoRuns)
{
    QelSettingsGuard guard;
    theQelRenderSettings.multiThreaded = true;
    for (const bool fast : {false, true}) {
        std::vector<uint8_t> first;
        // The single-threaded image comes first and is the reference for the rest. Sixteen appears
        // twice so that two runs with equal settings are compared as well.
        for (const int threads : {1, 2, 8, 16, 16}) {
            QelFrame frame(48, 40, true);
            frame.Sampling(16, fast);
            frame.World().maxThreads = threads;
            frame.World().chunkSize = 8;
            frame.engine.shadows = true;
            LightParameters soft;
            soft.kind = LIGHT_LOCAL;
            soft.soft = true;
            soft.softSize = 20.0f;
            soft.castShadow = true;
            soft.innerRadius = 0.0f;
            frame.engine.AddLight(30.0f, 40.0f, 0.0f, &soft);
            std::vector<std::unique_ptr<Material>> keep;
            frame.Plane(-100.0f, frame.Material<MaskedMatte>(QelRGB{0.9f, 0.9f, 0.8f}));
            frame.Sphere({-10.0f, 0.0f, -60.0f}, 8.0f, Translated(frame, keep, "glossyreflector"));
            frame.Sphere({12.0f, 5.0f, -70.0f}, 9.0f, Translated(frame, keep, "dielectric"));
            frame.Sphere({0.0f, -12.0f, -65.0f}, 5.0f, frame.Material<JitterMaterial>(16));
            frame.Render();
            // A limit of one thread renders on the calling thread, which is reported as 0 workers.
            EXPECT_EQ(frame.World().camera->threadsUsed, threads > 1 ? threads : 0);
            // The reference is kept per sampling mode, because the fast and the plain image may
            // differ from each other.
            if (first.empty()) first = frame.output.colourPixels;
            else EXPECT_EQ(frame.output.colourPixels, first) << "fast " << fast << ", threads " << threads;
        }
    }
}

// --- Adaptive anti-aliasing --------------------------------------------------------

TEST(QelFastAA, WithFourSamplesNoPixelGetsMoreThanItsProbes)
{
    QelFrame frame(20, 10);
    frame.Sampling(4, true);
    // Several tiles would each probe their own border, so pixels along the seams would be traced
    // twice and the ray count below would not hold.
    frame.World().chunkSize = 32;  // one tile
    frame.Plane(-200.0f, frame.Material<ConstantMaterial>(QelRGB{0.5f, 0.5f, 0.5f}));
    frame.Sphere({0.0f, 0.0f, -100.0f}, 4.0f, frame.Material<ConstantMaterial>(QelRGB{1.0f, 0.0f, 0.0f}));
    frame.Render();
    // The tile and its border of one pixel, four probes each.
    EXPECT_EQ(frame.World().RayCount(), 22 * 12 * 4);
    // Pixels on the sphere's outline are still classed as slow; with four samples their probes
    // already are all the samples they may have.
    EXPECT_GT(frame.World().camera->statistics.slow, 0);
}

// Which pixels came out slow, in display mode 1 (fast green, slow black).
std::vector<bool> SlowPixels(QelFrame& frame)
{
    std::vector<bool> slow;
    for (int y = 0; y < frame.output.height; y++)
        for (int x = 0; x < frame.output.width; x++) {
            const uint8_t* p = frame.output.At(x, y);
            // Any other colour means the display mode did not take effect, and the slow test below
            // would then misread the image.
            EXPECT_TRUE((p[1] == 255 || p[1] == 0) && p[0] == 0 && p[2] == 0) << x << "," << y;
            slow.push_back(p[1] == 0);
        }
    return slow;
}

TEST(QelFastAA, APixelOnAMaterialBoundaryIsSlowAndSoAreItsNeighbours)
{
    QelFrame frame(16, 8);
    frame.Sampling(16, true);
    frame.World().showFastAA = 1;
    // The boundary at x = 0.5 runs through column 8.
    frame.Rectangle(-20.0f, 0.5f, -20.0f, 20.0f, -100.0f, frame.Material<ConstantMaterial>(QelRGB{1, 1, 1}));
    // Both halves are white and equally deep, so only the two separate material objects can tell
    // them apart. A test by colour or depth would find no edge here.
    frame.Rectangle(0.5f, 20.0f, -20.0f, 20.0f, -100.0f, frame.Material<ConstantMaterial>(QelRGB{1, 1, 1}));
    frame.Render();
    const std::vector<bool> slow = SlowPixels(frame);
    // Column 8 covers x from 0 to 1 and holds the boundary. Columns 7 and 9 see one material each
    // and are slow only as its neighbours.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(slow[size_t(y) * 16 + x], x >= 7 && x <= 9) << x << "," << y;
}

TEST(QelFastAA, AShadowEdgeOnAUniformSurfaceMakesThePixelsWhoseLightsDifferSlow)
{
    QelFrame frame(24, 16);
    frame.Sampling(16, true);
    frame.World().showFastAA = 3;  // yellow where the light test failed
    frame.engine.shadows = true;
    LightParameters sun;
    sun.kind = LIGHT_INFINITE;
    // The direction points from the surface towards the light, rising as much in x as in z. From x
    // = 9.5 on the plane, a shadow ray climbs 50 units to the blocker's depth and arrives at x =
    // 59.5, the blocker's right edge.
    sun.direction = {0.70710678f, 0.0f, 0.70710678f};
    sun.castShadow = true;
    frame.engine.AddLight(0.0f, 0.0f, 0.0f, &sun);
    frame.Plane(-100.0f, frame.Material<MaskedMatte>(QelRGB{1, 1, 1}));
    // A blocker out of view whose shadow edge runs through column 21
    // (x = 9.5 on the plane): shadow to its left, light to its right.
    frame.Rectangle(20.0f, 59.5f, -40.0f, 40.0f, -50.0f, frame.Material<ConstantMaterial>(QelRGB{0, 0, 0}));
    frame.Render();
    int lightFailed = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 24; x++) {
            const uint8_t* p = frame.output.At(x, y);
            const bool yellow = p[2] == 255 && p[1] == 255 && p[0] == 0;
            // Column 21 covers x from 9 to 10, so its probes disagree about the light; the columns
            // on either side are marked along with it.
            EXPECT_EQ(yellow, x >= 20 && x <= 22) << x << "," << y;
            lightFailed += yellow;
        }
    EXPECT_GT(lightFailed, 0);
}

TEST(QelFastAA, APixelWhoseProbesAllMissHasNoCoverageAndTheFarDepth)
{
    QelWorld world;
    world.BuildForFrame();
    QelPixelRecord record(16);
    // This is the value that a pixel without any hit must report as its depth.
    record.farDepth = 800.0f;
    record.Reset(3, 4, 16);
    for (int i = 0; i < 4; i++) record.AddSample(world, QelRay{{0, 0, 0}, {0, 0, -1}}, 0);
    // Both start at a value Finalize cannot give here, so an output it left alone would show.
    float coverage = -1.0f, depth = -1.0f;
    record.Finalize(&coverage, &depth);
    EXPECT_EQ(coverage, 0.0f);
    EXPECT_EQ(depth, 800.0f);
    ExpectRGB(record.GetSampleColour(7), 0, 0, 0);  // beyond the samples added
    // A sample beyond the capacity is refused, not written past the arrays.
    record.Reset(0, 0, 2);
    // The limit is the 2 given to the last Reset, not the 16 the record was built for, so the
    // third sample is dropped.
    for (int i = 0; i < 3; i++) record.AddSample(world, QelRay{{0, 0, 0}, {0, 0, -1}}, 0);
    EXPECT_EQ(record.count, 2);
}

TEST(QelFastAA, DepthDisplayShowsDiscontinuitiesInRedOnDarkGrey)
{
    QelFrame frame(32, 24);
    frame.Sampling(16, true);
    frame.World().showFastAA = 2;
    SphereScene(frame);
    frame.Render();
    int red = 0, grey = 0;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) {
            const uint8_t* p = frame.output.At(x, y);
            const bool isRed = p[2] == 255 && p[1] == 0 && p[0] == 0;
            // The dark grey is a fifth of full intensity: 0.2 of 255 is 51.
            const bool isGrey = p[0] == 51 && p[1] == 51 && p[2] == 51;
            const bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
            EXPECT_TRUE(isRed || isGrey || isBlack) << x << "," << y;
            red += isRed;
            grey += isGrey;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(grey, 24 * 32 / 2);
    // Inside the sphere and on the far plane, nothing is discontinuous.
    EXPECT_EQ(frame.output.At(16 + 3, 12 - 2)[0], 51);
    EXPECT_EQ(frame.output.At(1, 1)[0], 51);
}

TEST(QelFastAA, StatisticsOfAFrameAddUpToItsPixels)
{
    for (const bool old : {false, true}) {
        QelFrame frame(120, 80);
        frame.Sampling(16, true);
        frame.World().useOldFastAA = old;
        SphereScene(frame);
        frame.Render();
        const QelFastAAStatistics& s = frame.World().camera->statistics;
        // The total is 120 by 80. Border pixels that a tile probes only to compare with its own
        // must stay out of the counts, or the sum would exceed 9600.
        EXPECT_EQ(s.Total(), 9600) << old;
        EXPECT_GT(s.slow, 0) << old;
        // Only the sphere's outline needs all its samples, and it is a small part of the image.
        EXPECT_GT(s.fast, s.slow) << old;
    }
}

// Peak signal to noise of two colour images, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Both images must have the same size and not be empty, since the second is indexed by the
    // length of the first and the sum is divided by the count. Coverage, the fourth byte, is left
    // out. A mean squared error of about 10.3 gives 38 dB.
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; c++, n++) sum += std::pow(double(a[i + c]) - double(b[i + c]), 2.0);
    const double mse = sum / double(n);
    // Identical images have no error to divide by, so they get a fixed high value.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(QelFastAA, FastAntiAliasingTracesHalfTheSamplesAtLeastThirtyEightDecibels)
{
    // The frame ends with each call, so the pixels are returned as a copy and the ray count goes
    // out through the reference.
    auto render = [](bool fast, int64_t& rays) {
        QelFrame frame(160, 120, true);
        frame.Sampling(16, fast);
        frame.engine.shadows = true;
        LightParameters light;
        light.kind = LIGHT_LOCAL;
        light.castShadow = true;
        light.innerRadius = 0.0f;
        frame.engine.AddLight(60.0f, 80.0f, 0.0f, &light);
        frame.Plane(-150.0f, frame.Material<MaskedMatte>(QelRGB{0.8f, 0.8f, 0.7f}));
        // The spheres stand at x = -40 to 40 in steps of 20. The odd ones are mirrors raised by
        // 10, the even ones matte, so the image mixes reflections, shadows and outlines.
        for (int i = 0; i < 5; i++)
            frame.Sphere({-40.0f + 20.0f * i, float(i % 2) * 10.0f, -90.0f}, 7.0f,
                         i % 2 ? static_cast<QelMaterial*>(frame.Material<FlaggedMirror>(0.7f))
                               : frame.Material<MaskedMatte>(QelRGB{0.2f, 0.4f, 0.9f}));
        frame.Render();
        rays = frame.World().RayCount();
        return frame.output.colourPixels;
    };
    int64_t fullRays = 0, fastRays = 0;
    const std::vector<uint8_t> full = render(false, fullRays);
    const std::vector<uint8_t> fast = render(true, fastRays);
    // Rays are compared rather than times, which keeps the result independent of the machine.
    EXPECT_LE(fastRays * 2, fullRays);
    EXPECT_GE(Psnr(full, fast), 38.0);
}

TEST(QelFastAA, AFrameOverTheMemoryBudgetIsRefusedWithAMessageNamingTheSamples)
{
    EXPECT_GT(QelAdaptiveBytesPerThread(16384, 4096), kQelAdaptiveBudgetBytes);
    EXPECT_LT(QelAdaptiveBytesPerThread(100, 4096), kQelAdaptiveBudgetBytes);
    // Earlier tests may have shown boxes too, so only the increase counts.
    const size_t boxes = plat::Headless().shownBoxes.size();
    QelFrame frame(16384, 1);
    frame.Sampling(4096, true);
    // The request is cut to the image's longer side, 16384, which gives the tile width that the
    // first check puts over the budget. A single row keeps the output itself small.
    frame.World().chunkSize = 1 << 30;
    frame.Render();
    EXPECT_TRUE(frame.engine.Refused());
    // The refusal comes before any row is written, so no partial image is left.
    EXPECT_EQ(frame.output.SpanCount(), 0u);
    // This has to be an assertion that ends the test, because the next line reads the last box and
    // there might be none.
    ASSERT_EQ(plat::Headless().shownBoxes.size(), boxes + 1);
    EXPECT_NE(plat::Headless().shownBoxes.back().text.find("4096 samples per pixel"), std::string::npos);
}

}  // namespace
