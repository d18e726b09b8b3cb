// A picking drawer for tests: it records every call like the recording drawer
// and turns the points, lines and marks that fall in the pick rectangle into
// hits, with the eye-space depth (larger is nearer).
#pragma once

#include "support/RecordingDrawer.h"

#include <cmath>

class PickingTestDrawer : public RecordingDrawer {
public:
    void MoveToV(const Point3* p) override
    {
        RecordingDrawer::MoveToV(p);
        pen = *p;
    }
    void LineToV(const Point3* p) override
    {
        RecordingDrawer::LineToV(p);
        // The first sample of the line inside the rectangle is the hit.
        for (int i = 0; i <= kSamples; i++) {
            const float t = float(i) / kSamples;
            if (TryHit(pen + (*p - pen) * t)) break;
        }
        pen = *p;
    }
    void DrawMarker3D(float x, float y, float z) override
    {
        RecordingDrawer::DrawMarker3D(x, y, z);
        TryHit({x, y, z});
    }
    void DrawMarker3DAlt(float x, float y, float z) override
    {
        RecordingDrawer::DrawMarker3DAlt(x, y, z);
        TryHit({x, y, z});
    }

private:
    static constexpr int kSamples = 200;

    bool TryHit(const Point3& p)
    {
        float s[3];
        if (!ProjectPoint(p, s)) return false;
        const int px = int(std::lround(s[0])), py = int(std::lround(s[1]));
        const DrawRect& r = GetClipRect();
        if (px < r.left || px > r.right || py < r.bottom || py > r.top) return false;
        const float* m = GetState().modelView.m;
        const float eyeZ = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        AddPickHit({s[0], s[1], eyeZ}, px, py);
        return true;
    }

    Point3 pen;
};
