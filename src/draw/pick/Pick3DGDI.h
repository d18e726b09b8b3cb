// Pick3DGDI: the drawer of role 1. It draws nothing: every primitive is
// transformed to the window as the screen would show it, tested against the
// pick rectangle (the clip rectangle during a pass) and, when it touches it,
// recorded as a hit of the current picking record. Hit points are eye-space
// points, so a larger depth is nearer the eye.
#pragma once

#include "draw/Draw3DSoft.h"

#include <vector>

class Pick3DGDI : public Draw3DSoft {
public:
    static constexpr int kMaxPolygonVertices = 100;
    static constexpr int kNoPrimitive = 0x100;

    explicit Pick3DGDI(void* value = nullptr);

    void MoveTo(float x, float y, float z) override;
    void LineTo(float x, float y, float z) override;
    void Begin(int kind) override;
    void Vertex(float x, float y, float z) override;
    void VertexV(const Point3* p) override;
    void End() override;
    void DrawMarker3D(float x, float y, float z) override;
    void DrawMarker3DAlt(float x, float y, float z) override;
    void MoveTo2D(int x, int y) override;
    void LineTo2D(int x, int y) override;
    void FrameRect2D(int x0, int y0, int x1, int y1) override;
    void Line2DPoints(int x, int y) override;
    void SetColourAlt(uint32_t) override {}
    void SetColourBytes(int, int, int) override {}
    void PickSegment(const SoftPoint& a, const SoftPoint& b) override;

    int GetPrimitiveKind() const { return kind; }

private:
    SoftPoint Transform(float x, float y, float z) const;
    // Records a hit on the segment at the point nearest the pick point.
    void HitOnSegment(const SoftPoint& a, const SoftPoint& b);
    void PickPoint(float x, float y, float z);
    // Cuts the buffered polygon at the near limit (eye space); false when
    // fewer than three vertices remain.
    bool ClipPolygonNear(std::vector<SoftPoint>& polygon);

    std::vector<SoftPoint> vertices;  // the buffered polygon, at most 100 stored
    std::vector<SoftPoint> work;      // the other buffer of the clipping
    int32_t andCode = 63;
    int32_t orCode = 0;
    int32_t kind = kNoPrimitive;
};
