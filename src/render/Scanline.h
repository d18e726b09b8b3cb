// Scanline: the program's own rasterising engine. Primitives submitted in
// immediate mode are assembled into triangles, clipped in homogeneous clip
// space, projected onto the pixel grid at 1/16-pixel precision and kept in
// two lists (the scene's and the background layers'). RenderFrame cuts the
// triangles into spans, buckets them by their first row and sweeps the rows
// one after another: within a row, visibility is decided per interval of
// columns (no per-pixel depth buffer), see-through surfaces are drawn back
// to front over the nearest opaque one and shadow-volume faces change their
// light's shadow count instead of drawing. With anti-aliasing every pixel is
// 4 x 4 samples, held in a ring of twelve sub-rows and reduced to output
// rows by one of four reconstruction filters.
//
// Points the engine decides for itself:
// - Triangle strips are drawn (each new vertex makes a triangle with the
//   two before it, the winding kept), as the drawer sends them.
// - Without an output record the rows go to the target image the drawer
//   bound (and the depth to a depth image of its size), each row starting
//   from what the drawer painted there; with neither, nothing is rendered.
// - Anti-aliasing is the output settings' "Antialiased": the renderer asks
//   for it (antialiasWanted) and the drawer's frame start switches it on.
// - Pixel centres: column c is sampled at c + 0.5 of the view's pixel
//   grid, as the OpenGL renderer samples, so both agree on edges.
#pragma once

#include "render/ScanlineBase.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ShadeSpan;

// A vertex as assembly and clipping see it.
struct ScanVertex {
    float position[3];  // as submitted
    float eye[3];       // model-view applied
    float clip[4];      // projection applied
    float screenX, screenY;  // pixels, multiples of 1/16
    float depth;             // -(clip z / clip w): larger is nearer
    float inverseW;          // 1 / clip w
    float normal[3], tangent[3], tex[3];
    uint32_t outcode;        // 1 x < -w, 2 x > w, 4 y < -w, 8 y > w, 16 z < -w, 32 z > w
    uint32_t interpolation;  // which attribute groups the spans interpolate
};

// An attribute as an affine function of the screen position, a + dx (x - x0)
// + dy (y - y0) around the triangle's reference point. Attributes divided by
// clip w are affine on the screen, so this is perspective-correct.
struct ScanPlane {
    float at = 0, dx = 0, dy = 0;
};

struct ScanTriangle {
    // Triangle flag bits.
    static constexpr int32_t kTransparent = 32;
    static constexpr int32_t kShadowVolume = 16;
    static constexpr int32_t kBackFacing = 128;
    static constexpr int32_t kCastsShadows = 512;
    static constexpr int32_t kReceivesShadows = 1024;
    static constexpr int32_t kBackground = 4096;
    static constexpr int32_t kReflection = 8192;

    ScanTriangle* next;
    ScanVertex v[3];
    const MaterialShader* shader;  // by facing; null: filled flat in colour
    int32_t flags;
    ScanlineLight* light;  // the light a shadow-volume face counts for
    uint32_t sequence;
    uint32_t colour;  // 0x00BBGGRR, for a triangle without a shader
    uint8_t alpha;
    // Set up with the spans: the reference point (the top vertex) and the
    // planes of the screen depth, 1 / w, the eye position and the texture
    // coordinate over w, the normal and tangent (facing applied).
    float refX, refY;
    ScanPlane depth, inverseW, eye[3], tex[3], normal[3], tangent[3];
};

// A trapezoid of a triangle between two of its edges over a range of rows.
struct ScanSpan {
    const ScanTriangle* triangle;
    // Each edge as x = startX + slope (y - startY); evaluated directly at
    // every row, so a shared edge gives both its triangles the same x.
    float leftStartX, leftStartY, leftSlope;
    float rightStartX, rightStartY, rightSlope;
    float leftX, rightX;  // at the current row
    int32_t first, last;  // pixels of the current row: left x <= c < right x
    int32_t firstRow, lastRow;
    int32_t flags;
    bool lower;  // the triangle's lower span
};

class Scanline : public ScanlineBase {
public:
    Scanline();
    ~Scanline() override;

    bool IsRenderEngine() override { return true; }
    void Environment(const float* modelView, const float* projection, int x0, int y0, int x1, int y1) override;
    void SetAntialias(bool on) override;
    void Begin(int kind) override;
    void Vertex4V(const float* p) override;
    void Vertex(float x, float y, float z) override;
    void VertexV(const Point3* p) override;
    void End() override;
    void RenderFrame() override;
    void EndFrame() override;
    void BeginObject(void* object) override;

    // The last frame was stopped through the progress record.
    bool aborted = false;
    bool Stopped() const { return aborted; }

    // What assembly made (for inspection): the lists, newest first, the
    // triangles counted (rejected ones too) and the screen mapping (half
    // width, half height, then the offsets added after scaling).
    const ScanTriangle* SceneTriangles() const { return sceneList; }
    const ScanTriangle* BackgroundTriangles() const { return backgroundList; }
    uint32_t SequenceNumber() const { return sequence; }
    size_t TriangleCount() const;
    const float* ScreenMapping() const { return mapping; }
    uint32_t OccluderTriangles() const { return occluderTriangles; }
    // New vertices clipping made at most in one set-up, and the most a
    // clipped polygon held, over the engine's life.
    int32_t MostClipVertices() const { return mostClipVertices; }
    int32_t MostPolygonVertices() const { return mostPolygonVertices; }
    // Rows the bucket arrays hold.
    int32_t BucketCapacity() const { return int32_t(sceneBuckets.size()); }

    // One output row of the anti-aliasing filters: ring holds the twelve
    // sub-row buffers oldest first, each at least l + 1 entries; writes
    // entries 0 .. n - 1 of out with n = (l - f + 1) / 4 - 2 and answers n.
    static int32_t FilterRow(int32_t filter, uint32_t* out, uint32_t* const ring[12], int32_t f, int32_t l);

    // The fog functions the span writers call per pixel.
    static void PlanarFog(const ScanlineBase& engine, float colour[3], float specularSum[3], const float position[3]);
    static void RadialFog(const ScanlineBase& engine, float colour[3], float specularSum[3], const float position[3]);

private:
    // Assembly (ScanlineAssembly.cpp).
    void AddVertex(float x, float y, float z, float w);
    void Assemble();
    void SetUpTriangle(const ScanVertex& a, const ScanVertex& b, const ScanVertex& c);
    void StoreTriangle(const ScanVertex* c0, const ScanVertex* c1, const ScanVertex* c2, int32_t polygonFlags,
                       bool shadowVolume);
    void ComputeMapping(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool supersampled);

    // Spans (ScanlineSpans.cpp).
    void MakeSpans(ScanTriangle* t, std::vector<std::vector<ScanSpan*>>& buckets);
    static void SortBucket(std::vector<ScanSpan*>& list);
    void MergeBucket(std::vector<ScanSpan*>& active, std::vector<ScanSpan*>& bucket);
    void StepToRow(std::vector<ScanSpan*>& active, int32_t y);
    void Resolve(std::vector<ScanSpan*>& list, uint32_t* row, uint32_t* depthRow, int32_t y, int32_t c0, int32_t c1);
    const ScanSpan* Frontmost(ScanSpan* const* set, size_t count, int32_t x, int32_t y) const;
    void Narrow(ScanSpan* const* set, size_t count, const ScanSpan* front, int32_t x, int32_t& next, int32_t y) const;
    void DrawSpan(const ScanSpan& s, uint32_t* row, int32_t x0, int32_t x1, int32_t y);
    void FillShadeSpan(const ScanTriangle& t, int32_t y, ShadeSpan& out) const;

    // Frame (Scanline.cpp).
    void DeliverRow(uint32_t* colour, uint32_t* depth, int32_t first, int32_t last, int32_t row, int32_t offset);
    void StartTargetRow(uint32_t* row, int32_t y) const;

    ScanVertex slots[4] = {};
    int32_t currentSlot = 0;
    int32_t primitiveState = 0;
    int32_t primitiveKind = 0;
    int32_t stripCount = 0;  // vertices of the open strip
    uint32_t objectNumber = 0;
    ScanTriangle* sceneList = nullptr;
    ScanTriangle* backgroundList = nullptr;
    uint32_t sequence = 0;
    OccluderSet* currentOccluders = nullptr;
    float mapping[6] = {};
    int32_t plainWindow[4] = {};  // the window Environment was given
    uint32_t occluderTriangles = 0;
    int32_t mostClipVertices = 0, mostPolygonVertices = 0;
    bool outOfMemory = false;

    std::vector<std::vector<ScanSpan*>> sceneBuckets, backgroundBuckets;
    std::vector<ScanSpan*> sceneActive, backgroundActive;
    std::vector<ScanSpan*> cover, layers;  // grow with the spans over a pixel
    std::vector<ScanSpan*> merged;
};
