// ScanlineBase: the common base of the software rendering engines. The GDI
// drawer holds one as its rasteriser and hands it what a scene draw does:
// frame set-up, state, lights, materials, objects and primitives, then the
// end of the frame. Operations Begin to RenderFrame belong to each engine.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

// The scanline renderer's anti-alias filter: 0 bicubic 3 x 3, 1 pyramid
// 2 x 2, 2 pyramid 1.5 x 1.5, 3 box. Not saved; every run starts with 1.
extern int32_t theAAFilterIndex;

class AttributeTree;
struct LightParameters;
class MaterialProperties;
class MaterialShader;
class OccluderSet;
class ScanlineBase;
class ScanlineLight;
class TBBitmap24;
struct RenderOutput;
struct RenderProgress;

// One block of an engine's frame arena: records of a frame are carved from
// 32,768-byte buffers and released all at once when the frame ends.
struct FrameBlock {
    static constexpr int32_t kBufferSize = 32768;
    // The largest request: the buffer less the 4-byte size stored before it.
    static constexpr int32_t kLargestRequest = kBufferSize - 4;
    FrameBlock* next = nullptr;
    uint8_t* buffer = nullptr;
    uint8_t* cursor = nullptr;
    int32_t freeBytes = 0;
};

// One pixel's shading as it passes from the material shader to the lights:
// the material fills ambient to specularSum, each light adds to colour and
// specularSum. Vectors are in eye space, colours 0..1.
struct ShadeSample {
    ScanlineBase* engine = nullptr;
    int32_t flags = 0;    // the triangle's; 0x400: the surface receives shadows
    int32_t pattern = 0;  // (x & 3) + 4 * (y & 3)
    int32_t x = 0, y = 0;
    float u = 0, v = 0, w = 0;
    float tangent[3] = {1, 0, 0};
    float normal[3] = {0, 0, 1};
    float position[3] = {};
    float view[3] = {0, 0, 1};  // towards the eye, with a local viewer
    float ambient[3] = {};
    float diffuse[3] = {};
    float specular[3] = {};
    float alpha = 1;
    float colour[3] = {};       // emission, ambient and diffuse light
    float specularSum[3] = {};  // specular light
};

// 1 / sqrt(x) to about single precision: two Newton steps from a guess
// made of the bits.
float FastInverseSqrt(float x);

class ScanlineBase {
public:
    ScanlineBase();
    ScanlineBase(const ScanlineBase&) = delete;
    ScanlineBase& operator=(const ScanlineBase&) = delete;
    virtual ~ScanlineBase();

    // Starts a frame: the matrices, the pixel window (inclusive) and the
    // per-frame defaults.
    virtual void Environment(const float* modelView, const float* projection, int x0, int y0, int x1, int y1);
    virtual bool IsRenderEngine() { return false; }
    // An engine that casts shadow rays of its own ignores shadow volumes.
    virtual bool TracesOwnShadows() const { return false; }
    // An engine that builds its own copy of each mesh in AddMesh ignores the
    // faces drawn after it.
    virtual bool TakesWholeMeshes() const { return false; }
    virtual void SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
    virtual void SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Frees the frame's arena, lights and material shaders.
    virtual void EndFrame();
    // On: the projection's first three rows and the window are scaled to
    // the 4 x 4 supersampling raster (once a frame); off clears the flag
    // and leaves the scaling until the next Environment.
    virtual void SetAntialias(bool on);
    virtual void SetFogColour(float r, float g, float b, float a);
    virtual void ApplyAmbient() {}
    // The drawn document's attributes for this frame (null when it has
    // none); the engines read their options from them.
    virtual void SetAttributes(const AttributeTree* tree) { attributes = tree; }
    // A light of the frame, its direction and position turned into eye
    // space with the current model-view.
    virtual void AddLight(float x, float y, float z, const LightParameters* light);
    virtual void BeginObject(void*) {}
    virtual void EndObject() {}
    virtual bool BeginComponent(void*, int) { return true; }
    virtual void EndComponent() {}
    virtual void AddMesh(const void*) {}
    virtual void EndMesh() {}
    virtual void Begin(int kind) = 0;
    virtual void Vertex4V(const float* p) = 0;
    virtual void Vertex(float x, float y, float z) = 0;
    virtual void VertexV(const Point3* p) = 0;
    virtual void End() = 0;
    virtual void RenderFrame() = 0;

    // The image a frame is rendered into; the engines that render pixels use it.
    virtual void SetTarget(TBBitmap24* image) { targetImage = image; }

    // The current materials; null front selects the default record, null
    // back makes the back material the front one.
    void SetFrontMaterial(const MaterialProperties* material);
    void SetBackMaterial(const MaterialProperties* material);
    // The frame's shader of the material, made on first use.
    MaterialShader* GetMaterialShader(const MaterialProperties* material);
    // The texture-channel mask of the current shaders and the bump and
    // normal mapping flags taken from it.
    void UpdateMaterialFlags();
    // The two infinite lights a frame without lights of its own is lit by.
    void AddDefaultLights();

    // size bytes from this engine's frame arena, valid until EndFrame; the
    // address is 4-byte aligned. A request above FrameBlock::kLargestRequest
    // (or a failed block allocation) gives null.
    void* FrameAlloc(int32_t size);
    // The same for records that need a stricter alignment (a power of two
    // up to 16, such as a record holding pointers): a few bytes more are
    // taken and the address is moved up to the boundary.
    void* FrameAllocAligned(int32_t size, int32_t alignment);
    // The arena's blocks, the newest first (for inspection).
    const FrameBlock* FrameBlocks() const { return frameBlocks; }

    int32_t maxWidth = 8192, maxHeight = 8192;  // the largest image rendered
    int32_t width = 400, height = 300;
    float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float frameProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float viewScale = 200.0f;
    bool perspective = false;
    bool antialias = false;
    // Whether the drawer's frame start switches anti-aliasing on (the
    // output settings' "Antialiased", handed over by the renderer), and the
    // reconstruction filter: 0 bicubic 3 x 3, 1 pyramid 2 x 2, 2 pyramid
    // 1.5 x 1.5, 3 box; any other value filters as the bicubic.
    bool antialiasWanted = false;
    int32_t aaFilter = 1;
    bool fog = false;
    bool shadows = false;
    bool textures = false;
    bool extraOption = false;
    bool localViewer = false;
    bool radialFog = false;  // the drawer's fog option
    bool blending = false;
    float fogDensity = 1.0f;
    float fogStart = 500.0f, fogEnd = 1000.0f;
    float fogColour[4] = {1, 1, 1, 1};
    float fieldOfView = 60.0f;
    float eye[3] = {0, 0, 200};
    float lookAt[3] = {0, 0, 0};
    float up[3] = {0, 1, 0};
    int32_t windowX0 = 0, windowX1 = 400, windowY0 = 0, windowY1 = 300;
    // Bytes red, green, blue, alpha; every frame starts with 0x66, 0x66,
    // 0x99, 0xFF until the renderer sets its own.
    uint8_t background[4] = {0x66, 0x66, 0x99, 0xFF};
    // The upper-left 3 x 3 of the model-view (column-major) and its
    // transpose, eye to world rotation, set by Environment.
    float viewRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float inverseViewRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t lightingSetup = 1;
    const AttributeTree* attributes = nullptr;  // this frame's, not owned
    float ambientLevel = 1.0f, lightLevel = 1.0f;
    int32_t lightFlags = 0;
    int32_t lightCount = 0;  // lights added this frame
    const LightParameters* currentLight = nullptr;
    // 256 culling off, 257 back faces culled, 1 front faces culled.
    int32_t cullWord = 256;
    bool drawBackFaces = true, drawFrontFaces = true;
    uint32_t frontColour = 0xFFFFFFFF;  // packed 0xAABBGGRR
    uint32_t backColour = 0xFFFFFFFF;
    const MaterialProperties* frontMaterial = nullptr;
    const MaterialProperties* backMaterial = nullptr;
    float depthEpsilon = 0.001f;
    bool twoSidedColour = false;
    // Receives shadows, casts shadows, set by Begin, shadow-volume geometry,
    // background layer.
    bool primitiveFlags[5] = {};
    bool rasterSurface = false;
    bool polygonFlag = false;
    int32_t textureUnitMode = 0;
    float normal[3] = {0, 0, 1};
    float tangent[3] = {1, 0, 0};
    float thirdVector[3] = {0, 1, 0};
    float texCoord[3] = {0, 0, 0};
    // Program-wide render options handed over at frame set-up.
    int32_t renderValue = 0;
    int32_t frameCount = 0;  // what the engine counted in its last frame
    TBBitmap24* targetImage = nullptr;
    // Handed over by the renderer when a frame starts (with the clear colour
    // in background): the depth range and 255 / (far - near), whether the
    // depth rows are written (each pixel the grey (eye distance - depthNear)
    // x depthScale, clamped to 0..255; 255 where no surface is), the output
    // record whose writers take the finished rows and the progress record
    // (null allowed). Millisecond ticks of the frame's start, of the start
    // of its rendering and of its end.
    float depthNear = 50.0f, depthFar = 1000.0f, depthScale = 255.0f / 950.0f;
    bool depthOutput = false;
    RenderOutput* output = nullptr;
    RenderProgress* progress = nullptr;
    uint32_t frameStartTicks = 0, renderStartTicks = 0, endTicks = 0;
    // When the rows started: set-up is rowsStartTicks - frameStartTicks,
    // the rows endTicks - rowsStartTicks.
    uint32_t rowsStartTicks = 0;
    // Without an output record a frame may write a depth image of the
    // target's size, the same greys in all four bytes. Null: none.
    TBBitmap24* depthImage = nullptr;
    // Called per pixel with the colour sum, specular sum and eye position
    // when fog is on; null: no fog applied by the span writers.
    void (*fogFunction)(const ScanlineBase& engine, float colour[3], float specularSum[3], const float position[3]) =
        nullptr;
    // The frame's lights, the newest first, and material shaders.
    ScanlineLight* lights = nullptr;
    MaterialShader* shaders = nullptr;
    // The shaders of the current front and back materials; back faces
    // take the front one while there is no back one.
    MaterialShader* frontShader = nullptr;
    MaterialShader* backShader = nullptr;
    // Every material takes its inherited values from this one.
    std::unique_ptr<MaterialProperties> defaultMaterial;
    bool hasRayShadows = false;  // a light asks for shadow rays
    bool hasReflection = false;  // a current shader has an environment channel
    bool bumpMapping = false, normalMapping = false;
    int32_t textureChannelMask = 0;  // of the current front and back shaders
    // The frame's shadow-ray triangles (with their trees), or null.
    OccluderSet* occluders = nullptr;
    // The soft-shadow random cursor and, per block of four columns, where
    // its next random samples start. Each engine keeps its own, so a render
    // on the render thread and a window drawn meanwhile do not share them.
    int32_t sampleCursor = 0;
    int32_t* columnSampleStarts = nullptr;
    int32_t columnSampleCount = 0;
    // Shadow rays cast in this frame (both occlusion tests count).
    uint64_t shadowRays = 0;

    // Sizes the column sample table for the window: one entry per block of
    // four columns, all 0.
    void PrepareColumnSamples();

private:
    void FreeFrameArena();

    FrameBlock* frameBlocks = nullptr;
    std::unique_ptr<int32_t[]> columnSampleTable;
};
