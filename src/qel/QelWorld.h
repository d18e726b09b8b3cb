// Everything the ray tracer knows about one frame: the view plane and its
// pixel sampler, the camera, the tracer, the background, the ambient light,
// the lights, materials, shapes, light shapes and textures, the uniform grid
// that holds the scene's meshes, the render options and the per-thread row
// buffers. The bridge makes a world per frame, fills it, has it finish
// itself with BuildForFrame, lets the camera render it and deletes it.
//
// Building runs on one thread. While the frame renders, up to 16 threads call
// HitObjects and read the lights, materials and shapes; nothing changes then
// but the per-thread ray counts, each thread's own row buffers and the
// per-pixel trace flag.
#pragma once

#include "qel/QelCore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QelBackground;
class QelCamera;
class QelGrid;
class QelLight;
class QelSampler;
class QelScanline;
class QelShape;
class QelTexture;
class QelTracer;

// The longest row AllocateRowBuffers makes: the widest output image (16384
// pixels) twice over for a stereo pair.
constexpr int kQelMaxRowLength = 32768;

class QelWorld {
public:
    explicit QelWorld(QelScanline* owner = nullptr);
    ~QelWorld();
    QelWorld(const QelWorld&) = delete;
    QelWorld& operator=(const QelWorld&) = delete;

    // Each deletes the elements of one array, the last first.
    void ClearLights();
    void ClearMaterials();
    void ClearObjects();
    void ClearLightShapes();
    void ClearTextures();

    // With the test-scene counter at 0: a grid for the scene's meshes, kept in
    // grid and appended to objects. Otherwise nothing (meshes then go
    // straight into objects).
    void AddGrid();
    // Takes the background (null keeps a plain black one).
    void SetBackground(QelBackground* newBackground);
    void GetViewRotation(Float4x4& out) const { out = viewRotation; }

    // The nearest hit among objects (of two at one distance the earlier);
    // a record as constructed when nothing is hit.
    QelShadeRecord HitObjects(const QelRay& ray, int threadIndex);
    // Finishes the world before rendering: view plane, pixel sampler, ambient
    // light or occluder, tracer, and the grid's cells (or the test scene).
    void BuildForFrame();
    // For each of the 16 thread slots, new rows of n entries: colours black,
    // coverage and depths not set. n is held to 0 .. kQelMaxRowLength.
    void AllocateRowBuffers(int n);
    // The shape tree through the trace, framed by lines of asterisks.
    void PrintShapeTree(const char* callerName, int level) const;
    // The developer test scenes (the test-scene counter modulo 15): the
    // scene's lights dropped, the scene's shapes, a point light and a camera.
    void BuildTestWorld();
    // HitObjects calls of the frame so far, all threads together.
    int64_t RayCount() const;

    int numSamples = 0;
    std::unique_ptr<QelSampler> pixelSampler;
    int hres = 200, vres = 200;
    float s = 1.0f;
    float viewPlaneFactors[2] = {1.0f, 1.0f};
    int maxDepth = 6;
    std::unique_ptr<QelCamera> camera;
    std::unique_ptr<QelTracer> tracer;
    std::unique_ptr<QelBackground> background;
    std::unique_ptr<QelLight> ambientLight;
    float ambientScale = 1.0f;
    Point3 eye;
    std::vector<QelLight*> lights;          // owned
    std::vector<QelMaterial*> materials;    // owned
    std::vector<QelShape*> objects;         // owned
    std::vector<QelShape*> lightShapes;     // owned; never hit by rays
    std::vector<QelTexture*> textures;      // owned
    QelGrid* grid = nullptr;                // while the scene is added; also one of objects
    int imageWidth = 200, imageHeight = 200;
    float viewScale = 0.0f;
    QelScanline* owner;                     // not owned
    Float4x4 viewRotation;                  // the engine's, set by the bridge
    std::unique_ptr<QelRGB[]> rowColours[kQelMaxThreads];
    std::unique_ptr<float[]> rowCoverage[kQelMaxThreads];
    std::unique_ptr<float[]> rowDepths[kQelMaxThreads];
    int rowLength = 0;
    bool antiAlias = false;
    bool fastAA = false;
    bool useOldFastAA = false;
    int showFastAA = 0;
    int chunkSize = 100;
    int maxThreads = 0;
    float fastAAangle = 30.0f;
    bool ambientOccluder = false;
    int rayDepth = 12;
    int samplerSeedCounter = 1;
    int samplesPerPixel = 16;
    int samplerKind = 0;
    int traceWindow[4] = {-1, -1, -1, -1};
    bool traceWindowOn = false;
    bool tracePixel = false;
    bool tracing = false;
    bool traceBreakpoint = false;
    int printShapeTree = 0;

private:
    // One counter per thread slot on a cache line of its own.
    struct alignas(64) RayCounter {
        std::atomic<int64_t> count{0};
    };
    RayCounter rayCounts[kQelMaxThreads];
};

// The materials of the developer test scenes, made by the maker installed
// here (QelMakeTestMaterial, the ray tracer's own kinds); set to null, the
// scenes get plain (black) materials.
enum QelTestMaterialKind : int {
    QEL_TEST_MATTE,
    QEL_TEST_PHONG,
    QEL_TEST_REFLECTIVE,
    QEL_TEST_GLOSSY,
    QEL_TEST_TRANSPARENT,
    QEL_TEST_DIELECTRIC,
    QEL_TEST_TEXTURED,
};
using QelTestMaterialMaker = QelMaterial* (*)(QelTestMaterialKind kind, const QelRGB& colour, QelTexture* texture);
extern QelTestMaterialMaker theQelTestMaterialMaker;
