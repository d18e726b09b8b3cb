// Everything a render thread calls, run from 16 threads at once on shared
// objects: each thread gives what it gives alone, and what a thread draws
// depends on its sample stream (the tile), not on which thread it is.
#include "qel/QelBRDF.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"

#include "model/Bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Runs the same mix of shape, texture and BRDF calls on one shared scene from kQelMaxThreads
// threads, then repeats each thread's work alone and demands exactly equal floats. Prepared makes
// a sampler with its samples generated and shuffled; the Scene constructor maps each one to its
// shape's domain and hands it over, all before a thread starts. Work first selects the sample
// stream for its thread index, so the results can be repeated, then appends what every call
// returns to one list. The test joins the threads before it compares anything.
std::unique_ptr<QelSampler> Prepared(uint32_t seed)
{
    auto sampler = std::make_unique<QelMultiJittered>();
    // Count and seed have to be in place before GenerateSamples uses them; 9 is a square, giving a
    // 3 × 3 multi-jittered pattern.
    sampler->numSamples = 9;
    sampler->seed = seed;
    sampler->GenerateSamples();
    sampler->SetupShuffledIndices();
    sampler->ShuffleSamples();
    return sampler;
}

// One frame's shared objects, built on one thread as the world builds them.
struct Scene {
    // Declared first and so destroyed last, since the textures below are given plain pointers to
    // it.
    std::unique_ptr<TextureObject> image;
    QelImageTexture imageTexture;
    QelPanoramaTexture panorama;
    QelCubeMapTexture cube;
    QelLambertianTex lambertian;
    QelGlossySpecularBlend glossy;
    QelFresnelReflector mirror;
    QelFresnelTransmitter glass;
    QelPerfectTransmitter clear;
    QelPerfectSpecular chrome;
    QelSphericalTexture spherical;
    QelImageTextureLayer layer;
    QelEnvironmentReflectionTex environment;
    QelSphere sphere;
    QelDisk disk;
    QelInfiniteDisk sky;
    QelPlane plane;

    Scene()
    {
        auto pixels = std::make_unique<TBBitmap24>(8, 8, nullptr, 32);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++) {
                // Each channel varies differently over the image and stays within a byte: at most
                // 210, 210 and 196, with alpha running from 255 down to 115.
                uint8_t* p = pixels->Row(y) + 4 * x;
                p[0] = uint8_t(x * 30);
                p[1] = uint8_t(y * 30);
                p[2] = uint8_t(x * y * 4);
                p[3] = uint8_t(255 - x * 20);
            }
        image = std::make_unique<TextureObject>("t", std::move(pixels));
        imageTexture.image = image.get();
        imageTexture.blendMode = QEL_BLEND_DARKEN;
        imageTexture.colour = {0.5f, 0.7f, 0.9f};
        panorama.image = image.get();
        panorama.SetSpans(-150.0f, 150.0f, -60.0f, 60.0f, {0.1f, 0.1f, 0.1f});
        cube.image = image.get();
        spherical.image = image.get();
        layer.image = image.get();
        layer.colour = {0.2f, 0.3f, 0.4f};
        lambertian.kd = 0.8f;
        // This points into the same Scene, as do the textures of glossy and environment, so a
        // Scene has to stay where it was built.
        lambertian.texture = &imageTexture;
        lambertian.SetSamples(9);
        glossy.texture = &imageTexture;
        glossy.cs = {1.0f, 0.9f, 0.8f};
        glossy.textureWeight = 0.3f;
        glossy.colourWeight = 0.7f;
        glossy.exponent = 20.0f;
        glossy.SetSamples(9, 20.0f);
        environment.texture = &cube;
        sphere.centre = {0.0f, 1.0f, 0.0f};
        sphere.SetInverseArea();
        auto sphereSampler = Prepared(1);
        // Mapping comes before SetSampler, because the move leaves this pointer empty.
        sphereSampler->MapToSphere();
        sphere.SetSampler(std::move(sphereSampler));
        disk.centre = {0.0f, 3.0f, 0.0f};
        disk.SetRadius(0.5f);
        auto diskSampler = Prepared(2);
        diskSampler->MapToUnitDisk();
        disk.SetSampler(std::move(diskSampler));
        sky.cosLimit = 0.95f;
        auto skySampler = Prepared(3);
        skySampler->MapToCone({0.0f, 1.0f, 0.0f}, 0.2f);
        sky.SetSampler(std::move(skySampler));
    }

    // What one thread computes for a tile of sample stream `stream`.
    std::vector<float> Work(int threadIndex, uint32_t stream)
    {
        // This has to come before any draw; otherwise the samples would not start from the
        // stream's beginning and a rerun could differ.
        QelSetSampleStream(threadIndex, stream);
        std::vector<float> out;
        auto put = [&](const QelRGB& c) { out.insert(out.end(), {c.r, c.g, c.b}); };
        auto putPoint = [&](const Point3& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
        const QelShape* shapes[] = {&sphere, &disk, &plane};
        // 37 and 41 share no factor, so the 300 pairs (a, b) all differ. They depend on k alone,
        // so every thread and stream traces the same rays.
        for (int k = 0; k < 300; k++) {
            const float a = float(k % 37) / 37.0f, b = float((k * 7) % 41) / 41.0f;
            const QelRay ray{{a - 0.5f, 1.0f + b, -4.0f}, Point3{b - 0.5f, a - 0.5f, 1.0f}.Normalized()};
            QelShadeRecord sr(nullptr, threadIndex);
            sr.ray = ray;
            // A ray that hits nothing adds nothing to the list.
            if (!QelHitShapes(shapes, 3, ray, sr)) continue;
            float t;
            out.push_back(sr.t);
            // t is read only after a hit; -1 marks a miss, so an unset value never enters the
            // comparison.
            out.push_back(sphere.ShadowHit(ray, t) ? t : -1.0f);
            out.push_back(disk.ShadowHit(ray, t) ? t : -1.0f);
            out.push_back(plane.ShadowHit(ray, t) ? t : -1.0f);
            putPoint(sr.normal);
            // These replace the hit's own coordinates, spreading the texture lookups over the unit
            // square.
            sr.u = a;
            sr.v = b;
            const Point3 wo = -ray.direction;
            Point3 wi;
            put(lambertian.F(sr, wo, sr.normal));
            put(lambertian.Rho(sr, wo));
            put(lambertian.SampleF(sr, wo, wi));
            putPoint(wi);
            // Uses the wi that lambertian.SampleF has just drawn, so the order of these calls
            // affects the results.
            put(glossy.F(sr, wo, wi));
            put(glossy.SampleF(sr, wo, wi));
            putPoint(wi);
            float pdf;
            put(glossy.SampleFPdf(sr, wo, wi, pdf));
            out.push_back(pdf);
            put(mirror.SampleF(sr, wo, wi));
            // Under total internal reflection there is no transmitted direction to sample, so the
            // call is left out.
            if (!glass.Tir(sr)) put(glass.SampleF(sr, wo, wi));
            if (!clear.Tir(sr)) put(clear.SampleF(sr, wo, wi));
            put(chrome.SampleF(sr, wo, wi));
            put(cube.GetColourByDirection(ray.direction));
            put(spherical.GetColour(sr));
            put(layer.GetColour(sr));
            put(environment.Rho(sr, wo));
            put(imageTexture.GetAlpha(sr));
            put(panorama.GetColourByDirection(ray.direction));
            putPoint(sphere.SamplePoint(sr));
            putPoint(disk.SamplePoint(sr));
            putPoint(sky.SamplePoint(sr));
            out.push_back(sphere.Pdf(sr));
        }
        return out;
    }
};

TEST(QelThreads, SixteenThreadsDrawWhatEachDrawsAlone)
{
    Scene scene;
    // Sized before the threads start: each writes only its own element, so no lock is needed and
    // no element moves.
    std::vector<std::vector<float>> together(kQelMaxThreads);
    {
        std::vector<std::thread> threads;
        // i is captured by value because the loop changes it while earlier threads are running.
        for (int i = 0; i < kQelMaxThreads; i++)
            threads.emplace_back([&, i] { together[i] = scene.Work(i, 1000u + uint32_t(i)); });
        for (std::thread& thread : threads) thread.join();
    }
    const int64_t assertions = QelAssertionCount();
    for (int i = 0; i < kQelMaxThreads; i++) {
        const std::vector<float> alone = scene.Work(i, 1000u + uint32_t(i));
        // A hit adds at most 72 floats, so this demands at least 42 hits among the 300 rays and
        // keeps two nearly empty lists from passing as equal.
        ASSERT_GT(alone.size(), 3000u);
        // Floats are compared with ==, so even a last-bit difference fails, and so does a NaN.
        ASSERT_EQ(together[i], alone) << "thread " << i;
    }
    // A tile's samples follow its stream (the rays are the same for every
    // stream), whichever thread renders it.
    EXPECT_EQ(scene.Work(9, 1003u), together[3]);
    // Same thread index as together[3] but stream 1004 instead of 1003: the draws have to change
    // with the stream.
    EXPECT_NE(scene.Work(3, 1004u), together[3]);
    EXPECT_EQ(QelAssertionCount(), assertions);
}

}  // namespace
