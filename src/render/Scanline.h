// Scanline: the software engine behind the GDI drawer, in its simple form:
// the frame's polygons are gathered as triangles (polygons and quads as
// fans, strips in turn), projected with the frame's matrices and filled with
// a depth buffer into a target image when the frame is rendered. A triangle
// drawn in a material is shaded run by run through the span writers
// (ShadeSpanLit: its material shader with every texture channel, and the
// frame's lights, the two default ones when the frame added none); one drawn
// before any material is filled flat in its colour; background layers with
// a textured material are shaded unlit. While a light casts ray-traced
// shadows and the shadow option is on, the triangles of casting objects go
// to the frame's occluder set.
#pragma once

#include "render/ScanlineBase.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class Scanline : public ScanlineBase {
public:
    bool IsRenderEngine() override { return true; }
    void Environment(const float* modelView, const float* projection, int x0, int y0, int x1, int y1) override;
    void Begin(int kind) override;
    void Vertex4V(const float* p) override;
    void Vertex(float x, float y, float z) override;
    void VertexV(const Point3* p) override;
    void End() override;
    void RenderFrame() override;
    void EndFrame() override;
    void BeginObject(void* object) override;

    // The target image's columns and rows are pixel window coordinates, row
    // 0 at the bottom; without a target nothing is rendered.
    // Triangles gathered in this frame.
    size_t TriangleCount() const { return triangles.size(); }

    // Called now and then while a frame is filled, with the share done in
    // percent; false stops the frame where it is.
    using PollFunction = bool (*)(void* context, int32_t percent);
    void SetPoll(PollFunction function, void* context)
    {
        poll = function;
        pollContext = context;
    }
    // Whether the last frame was stopped by the poll.
    bool Stopped() const { return stopped; }

private:
    struct ClipVertex {
        float x, y, z, w;
        float tex[3];      // texture coordinate
        float eye[3];      // eye-space position
        float normal[3];   // eye-space unit normal
        float tangent[3];  // eye-space unit tangent
    };
    struct Triangle {
        ClipVertex v[3];
        uint32_t colour;  // 0x00BBGGRR
        uint8_t alpha;    // 255 opaque; less blends over what is behind
        // The shaders of front and back faces; null: filled flat in colour.
        const MaterialShader* front;
        const MaterialShader* back;
        int32_t flags;    // 0x400: receives shadows
        bool unlit;       // a background layer: shaded without lights
        bool seeThrough;  // drawn after the opaque ones, leaving the depth
    };

    void AddVertex(float x, float y, float z, float w);
    void AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    // False when the poll stopped the frame in the middle of the triangle.
    bool Fill(const Triangle& t, std::vector<float>& depth);
    // The depth image from the nearest greys the depth spans wrote.
    void WriteDepthImage() const;
    // The image rows the triangle spans.
    int64_t RowCount(const Triangle& t) const;
    int32_t Percent() const { return rowsTotal > 0 ? int32_t(std::min<int64_t>(rowsDone * 100 / rowsTotal, 100)) : 0; }

    PollFunction poll = nullptr;
    void* pollContext = nullptr;
    bool stopped = false;
    int64_t rowsDone = 0, rowsTotal = 0;
    int kind = 0;
    std::vector<ClipVertex> primitive;
    std::vector<Triangle> triangles;
    // The grey of the nearest surface drawn at each pixel (255 where none),
    // kept while a frame with a depth image is filled.
    std::vector<uint8_t> depthGreys;
    // One row of 32-bit pixels the span writers work in.
    std::vector<uint32_t> spanRow, depthRow;
    int32_t objectNumber = 0;  // objects begun in this frame
};
