// A ray-traced frame driven as the drawing back end drives it: an engine
// (QelScanline) over an output that keeps every row it is given, an
// orthographic view of one world unit a pixel looking down −z from the
// origin (or a perspective one), and helpers for shapes and lit materials.
#pragma once

#include "qel/QelCamera.h"
#include "qel/QelGrid.h"
#include "qel/QelLight.h"
#include "qel/QelMaterial.h"
#include "qel/QelMesh.h"
#include "qel/QelScanline.h"
#include "qel/QelSettings.h"
#include "qel/QelShape.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"
#include "QelTestMaterials.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"
#include "foundation/OSLayer.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

// Every row span written, the colour and depth pixels kept by row and column.
struct CaptureOutput : RenderOutput {
    CaptureOutput(int w, int h) : width(w), height(h), colourPixels(size_t(w) * h * 4), depthPixels(size_t(w) * h * 4) {}

    static void Keep(std::vector<uint8_t>& target, int w, int h, const uint8_t* px, int first, int last, int row,
                     int offset)
    {
        if (row < 0 || row >= h) return;
        for (int x = first; x <= last; x++) {
            const int at = x + offset;
            if (at >= 0 && at < w) std::memcpy(&target[(size_t(row) * w + at) * 4], px + size_t(x) * 4, 4);
        }
    }
    static void Colour(RenderOutput* o, const uint8_t* px, int32_t first, int32_t last, int32_t row, int32_t offset)
    {
        auto* self = static_cast<CaptureOutput*>(o);
        std::lock_guard<std::mutex> hold(self->lock);
        Keep(self->colourPixels, self->width, self->height, px, first, last, row, offset);
        self->spans.push_back({first, last, row, offset});
        if (self->onRow) self->onRow(row);
    }
    static void Depth(RenderOutput* o, const uint8_t* px, int32_t first, int32_t last, int32_t row, int32_t offset)
    {
        auto* self = static_cast<CaptureOutput*>(o);
        std::lock_guard<std::mutex> hold(self->lock);
        Keep(self->depthPixels, self->width, self->height, px, first, last, row, offset);
    }
    // Blue, green, red, coverage of pixel (x, y).
    const uint8_t* At(int x, int y) const { return &colourPixels[(size_t(y) * width + x) * 4]; }
    uint8_t DepthAt(int x, int y) const { return depthPixels[(size_t(y) * width + x) * 4]; }
    size_t SpanCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return spans.size();
    }

    struct Span {
        int first, last, row, offset;
    };
    int width, height;
    std::vector<uint8_t> colourPixels, depthPixels;
    std::vector<Span> spans;
    std::function<void(int row)> onRow;  // under the lock
    std::mutex lock;
};

class QelFrame {
public:
    explicit QelFrame(int w, int h, bool perspective = false) : output(w, h)
    {
        output.WriteColourRow = CaptureOutput::Colour;
        output.WriteDepthRow = CaptureOutput::Depth;
        engine.output = &output;
        engine.depthNear = 0.0f;
        engine.depthFar = 255.0f;
        engine.depthScale = 1.0f;
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        engine.Environment(kIdentity, kIdentity, 0, 0, w - 1, h - 1);
        engine.viewScale = float(w);
        if (perspective) engine.SetFrustum(-0.5f, 0.5f, -0.5f * h / w, 0.5f * h / w, 1.0f, 1000.0f);
        else engine.SetOrtho(-0.5f * w, 0.5f * w, -0.5f * h, 0.5f * h, 1.0f, 1000.0f);
    }
    QelWorld& World() { return *engine.World(); }
    // Anti-aliasing with n samples per pixel of a kind, fast or not.
    void Sampling(int n, bool fast, int kind = 3)
    {
        engine.SetAntialias(true);
        World().samplesPerPixel = n;
        World().fastAA = fast;
        World().samplerKind = kind;
    }
    template <class M, class... A>
    M* Material(A&&... args)
    {
        auto* m = new M(std::forward<A>(args)...);
        World().materials.push_back(m);
        return m;
    }
    QelPlane* Plane(float z, QelMaterial* material)
    {
        auto* plane = new QelPlane;
        plane->point = {0.0f, 0.0f, z};
        plane->normal = {0.0f, 0.0f, 1.0f};
        plane->material = material;
        World().objects.push_back(plane);
        return plane;
    }
    QelSphere* Sphere(const Point3& centre, float radius, QelMaterial* material)
    {
        auto* sphere = new QelSphere;
        sphere->centre = centre;
        sphere->radius = radius;
        sphere->material = material;
        World().objects.push_back(sphere);
        return sphere;
    }
    // The rectangle x0..x1 by y0..y1 at depth z, facing +z, into the grid.
    void Rectangle(float x0, float x1, float y0, float y1, float z, QelMaterial* material)
    {
        const Point3 points[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        const Point3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const Point2 uvs[4] = {};
        const int32_t corners[6] = {0, 1, 2, 0, 2, 3};
        const int32_t materials[2] = {0, 0};
        QelMaterial* const slots[1] = {material};
        World().grid->AddObject(
            new QelTriangleMesh(2, 4, 1, corners, points, normals, nullptr, nullptr, uvs, materials, slots));
    }
    void Render() { engine.RenderFrame(); }

    CaptureOutput output;
    QelScanline engine;
};

// Lambert with the ambient light: ka × La + Σ kd × L × n·wi over the lights
// that face the point and are not blocked, each of which sets its bit in
// the light mask.
class MaskedMatte : public QelMaterial {
public:
    MaskedMatte(const QelRGB& c, float ka = 0.1f, float kd = 0.9f) : colour(c), ka(ka), kd(kd) {}
    QelRGB Shade(QelShadeRecord& sr) const override
    {
        QelRGB light = sr.world->ambientLight->L(sr) * ka;
        for (size_t i = 0; i < sr.world->lights.size(); i++) {
            QelLight* l = sr.world->lights[i];
            const Point3 wi = l->GetDirection(sr);
            const float cosine = Dot(sr.normal, wi);
            if (!(cosine > 0.0f)) continue;
            // Off the surface, so that it does not shadow itself.
            QelRay shadow{sr.hitPoint + sr.normal * 0.01f, wi};
            if (l->shadows && l->InShadow(shadow, sr)) continue;
            sr.AddLitLight(int(i));
            light += l->L(sr) * (kd * cosine * l->G(sr) / l->Pdf(sr));
        }
        return colour * light;
    }
    QelRGB colour;
    float ka, kd;
};

// Draws a direction from its own per-thread sampler copies for every hit,
// as a glossy lobe does: its colour is the drawn point, so any draw that
// depends on thread scheduling shows in the image.
class JitterMaterial : public QelMaterial {
public:
    explicit JitterMaterial(int samples)
    {
        auto prepared = std::make_unique<QelMultiJittered>();
        prepared->numSamples = samples;
        prepared->seed = 77;
        prepared->GenerateSamples();
        prepared->SetupShuffledIndices();
        sampler.Set(std::move(prepared));
    }
    QelRGB Shade(QelShadeRecord& sr) const override
    {
        const Point2 p = sampler.ForThread(sr.threadIndex)->SampleUnitSquare();
        return {p.x, p.y, 0.5f};
    }
    mutable QelThreadSamplers sampler;
};

// The tests' mirror, flagged as the reflective materials flag their hits.
class FlaggedMirror : public MirrorMaterial {
public:
    using MirrorMaterial::MirrorMaterial;
    QelRGB Shade(QelShadeRecord& sr) const override
    {
        sr.reflective = true;
        return MirrorMaterial::Shade(sr);
    }
};

// The settings a test changes, put back afterwards; the machine is made to
// have 32 processors, so that frames get the threads they ask for.
struct QelSettingsGuard {
    QelSettingsGuard()
    {
        if (!OS()) CreateOSContainer();
        savedProcessors = OS()->info->processorCount;
        OS()->info->processorCount = 32;
    }
    ~QelSettingsGuard()
    {
        theQelRenderSettings = saved;
        if (OS()) OS()->info->processorCount = savedProcessors;
    }
    QelRenderSettings saved = theQelRenderSettings;
    int32_t savedProcessors = 0;
};
