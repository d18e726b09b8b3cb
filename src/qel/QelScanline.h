// The ray tracer's engine: the bridge from the software engine's per-frame
// protocol to a ray-traced world. It rasterises nothing: Environment makes a
// fresh world, SetAttributes copies the document's ray-tracer options into
// it, AddLight turns each program light into ray-tracer lights, AddMesh each
// triangulated mesh into a QelTriangleMesh, RenderFrame picks a camera,
// builds the world and renders it; EndFrame deletes the world. Finished
// pixel rows come back from the tile renderers (on up to 16 threads at once)
// through WriteRow, which turns them into the output images' bytes.
#pragma once

#include "qel/QelCore.h"
#include "render/ScanlineBase.h"

#include <atomic>
#include <memory>

class AttributeTree;
class Material;
class QelBackground;
class SceneBackground;

class QelScanline : public ScanlineBase {
public:
    QelScanline();
    ~QelScanline() override;

    void Environment(const float* modelView, const float* projection, int x0, int y0, int x1, int y1) override;
    bool IsRenderEngine() override { return true; }
    // Shadows are traced; the shadow volumes a scene could draw would be
    // dropped with the other immediate-mode primitives.
    bool TracesOwnShadows() const override { return true; }
    bool TakesWholeMeshes() const override { return true; }
    // Keeps the frustum's width at distance 1, which the pinhole camera's
    // rays then span.
    void SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ) override;
    void EndFrame() override;
    // The world's anti-aliasing switch; the projection is left alone (the
    // ray tracer anti-aliases by sampling).
    void SetAntialias(bool on) override;
    void ApplyAmbient() override;
    // A light in the current model space: (x, y, z) its position there, the
    // record's direction turned by the same matrix.
    void AddLight(float x, float y, float z, const LightParameters* light) override;
    void BeginObject(void* object) override;
    // A SimpleSolid in object space under the current model-view.
    void AddMesh(const void* mesh) override;
    void Begin(int) override {}
    void Vertex4V(const float*) override {}
    void Vertex(float, float, float) override {}
    void VertexV(const Point3*) override {}
    void End() override {}
    void RenderFrame() override;

    // The document's ray-tracer attributes ("RayDepth", "ChunkSize",
    // "MaxThreads", ...): each copied when present with a type it accepts.
    void SetAttributes(const AttributeTree* tree);
    // Pixels x0 .. x1 − 1 of row y to the output's writers, then the progress
    // record; true when the user asked the render to stop. Any thread.
    bool WriteRow(const QelRGB* colours, const float* depths, const float* coverage, int x0, int x1, int y,
                  int threadIndex);

    // Whether the last frame was stopped, or refused before it rendered.
    bool Stopped() const { return stopped.load(); }
    bool Refused() const { return refused; }
    QelWorld* World() const { return world.get(); }

    int objectCount = 0;
    std::unique_ptr<QelWorld> world;
    float cameraView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverseView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Every mesh drawn while it is set takes overrideMaterial for all its
    // materials.
    bool materialOverride = false;
    const Material* overrideMaterial = nullptr;

private:
    std::atomic<bool> stopped{false};
    bool refused = false;
    float frustumWidthAtOne = 0.0f;
};

// The scene background of a frame as the ray tracer shows rays that hit
// nothing (first match): none, a plain colour; a cube map; a panorama over
// its spans (a span of zero width: the plain colour); an image seen through
// the view's field of view (degrees) at the output's aspect; else the plain
// colour. Textures made are appended to the world's.
QelBackground* QelMakeBackground(QelWorld& world, const SceneBackground* scene, const QelRGB& colour,
                                 float fieldOfView, int width, int height);
// Samples per pixel for a requested count: trunc(√n) squared, 1 .. 4096.
int QelSamplesPerPixel(int requested);
