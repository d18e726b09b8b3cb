// Scanline: the software engine behind the GDI drawer. So far the least of
// it: the frame's polygons are gathered as triangles (polygons and quads as
// fans, strips in turn), projected with the frame's matrices and filled with
// a depth buffer into a target image when the frame is rendered. A triangle
// drawn in a material is shaded per pixel by its material shader and the
// frame's lights (the two default ones when the frame added none), with its
// normals interpolated; one drawn before any material is filled flat in its
// colour. A diffuse texture's picture gives the diffuse colour.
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

    // The target image's columns and rows are pixel window coordinates, row
    // 0 at the bottom; without a target nothing is rendered.
    // Triangles gathered in this frame.
    size_t TriangleCount() const { return triangles.size(); }

    // Whether the last frame was stopped through the progress record.
    bool Stopped() const { return stopped; }

private:
    struct ClipVertex {
        float x, y, z, w;
        float u, v;  // texture coordinates
        float eye[3];     // eye-space position
        float normal[3];  // eye-space unit normal
    };
    struct Triangle {
        ClipVertex v[3];
        uint32_t colour;  // 0x00BBGGRR
        uint8_t alpha;    // 255 opaque; less blends over what is behind
        // The shaders of front and back faces; null: filled flat in colour.
        const MaterialShader* front;
        const MaterialShader* back;
        const TBBitmap24* texture;  // the diffuse texture's picture, if any
        bool invertRows;
    };

    void AddVertex(float x, float y, float z, float w);
    void AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    // The pixel's colour from the triangle's shader and the frame's lights,
    // written over the old bytes p (blue, green, red, alpha).
    void ShadePixel(const Triangle& t, bool backFacing, const float weights[3], const float iw[3], int x, int y,
                    uint8_t* p, int step) const;
    // False when the render was stopped in the middle of the triangle.
    bool Fill(const Triangle& t, std::vector<float>& depth);
    // The finished rows through the output's writers: colour, alpha, and
    // the depth from the nearest eye distances drawn.
    void WriteRows() const;
    // The share of the rows filled so far, as pixels of the frame, to the
    // progress record; false when the render is to stop.
    bool ReportFill();
    // The image rows the triangle spans.
    int64_t RowCount(const Triangle& t) const;

    bool stopped = false;
    int64_t rowsDone = 0, rowsTotal = 0;
    int64_t pixelsReported = 0;
    int kind = 0;
    std::vector<ClipVertex> primitive;
    std::vector<Triangle> triangles;
    // The eye distance of the nearest surface drawn at each pixel, kept
    // while a frame with a depth image is filled.
    std::vector<float> distances;
};
