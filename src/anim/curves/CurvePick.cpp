// Positions along a curve's arc length, the direction of travel at a frame,
// and picking knots, segments and tangent handles in a view.
#include "anim/curves/Bezier.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/ViewProjection.h"

#include <algorithm>

namespace {

// The segment from k to n with n's own value and in tangent.
void SegmentTo(const PKnot& k, const PKnot& n, Point3 p[4])
{
    p[0] = k.value;
    p[1] = k.value + k.outTangent;
    p[3] = n.value;
    p[2] = n.value + n.inTangent;
}

// The control points of the segment holding an arc fraction (clamped to
// 0..1) and the curve parameter there; curves of two or more knots.
float ArcSegment(const Bezier& curve, float fraction, Point3 p[4])
{
    int32_t i, n;
    float s;
    curve.FindArcPosition(std::clamp(fraction, 0.0f, 1.0f), i, n, s);
    SegmentTo(curve.knots[i], curve.knots[n], p);
    return curve.knots[i].ParameterAtArcFraction(&curve.knots[n], s);
}

} // namespace

void Bezier::FindArcPosition(float fraction, int32_t& segment, int32_t& next, float& segmentFraction) const
{
    const int32_t n = knotCount;
    if (n < 2) {
        segment = next = 0;
        segmentFraction = 0.0f;
        return;
    }
    float target = totalArcLength * fraction;
    const int32_t lastSegment = closed ? n - 1 : n - 2;
    for (int32_t i = 0; i <= lastSegment; i++) {
        const float a = knots[i].arcLength;
        if (a >= target) {
            segment = i;
            next = i == n - 1 ? 0 : i + 1;
            // A segment of no length resolves to its middle.
            segmentFraction = a > 0.0f ? target / a : 0.5f;
            return;
        }
        target -= a;
    }
    segment = lastSegment;
    next = closed ? 0 : n - 1;
    segmentFraction = 1.0f;
}

Point3& Bezier::GetPointAtArcFraction(Point3& out, float fraction) const
{
    out = {};
    if (knotCount == 0) return out;
    if (knotCount == 1) return out = knots[0].value;
    Point3 p[4];
    const float u = ArcSegment(*this, fraction, p);
    return out = BezierPoint(p, u);
}

Point3& Bezier::GetTangentAtArcFraction(Point3& out, float fraction) const
{
    out = {};
    if (knotCount == 0) return out;
    if (knotCount == 1) return out = knots[0].outTangent;
    Point3 p[4];
    const float u = ArcSegment(*this, fraction, p);
    return out = BezierDerivative(p, u);
}

Quaternion& Bezier::GetOrientationAtArcFraction(Quaternion& out, float fraction)
{
    UpdateUpVectors();
    if (knotCount < 2) return out;
    int32_t i, n;
    float s;
    FindArcPosition(std::clamp(fraction, 0.0f, 1.0f), i, n, s);
    return knots[i].OrientationAtArcFraction(out, &knots[n], s);
}

Point3& Bezier::GetDirectionAtFrame(Point3& out, int32_t frame) const
{
    out = {};
    if (knotCount == 0) return out;
    if (frame < startFrame) return knots[0].DirectionAt(out, 0.0f);
    int32_t offset = 0;
    const int32_t index = SegmentAtFrame(frame, offset);
    if (index >= 0) {
        const PKnot& k = knots[index];
        out = k.DerivativeAt(float(offset) / float(k.segmentLength - 1));
        out.Normalize();
        return out;
    }
    // Past the end: near the end of the last segment; on an open curve that
    // is the last key's out tangent.
    const PKnot& lastKnot = knots[knotCount - 1];
    const int32_t length = std::max(lastKnot.segmentLength, 1);
    out = lastKnot.DerivativeAt(float(length - 1) / float(length));
    out.Normalize();
    return out;
}

// ---------------------------------------------------------------- picking

namespace {

constexpr int32_t kPickHitRoom = 64;

// Puts back what a picking pass borrows: the screen drawer current, the pick
// mode 0 and the editors' draw style.
class PickPassScope {
public:
    PickPassScope() : savedStyle(EditKxDisplay.drawStyle)
    {
        SetDrawerRole(ROLE_PICKING);
        EditKxDisplay.drawStyle = 0;
    }
    ~PickPassScope()
    {
        theDrawers.pickMode = 0;
        SetDrawerRole(ROLE_SCREEN);
        EditKxDisplay.drawStyle = savedStyle;
    }

private:
    int32_t savedStyle;
};

} // namespace

Draw3D* Bezier::RunPickPass(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t mode,
                            int32_t margin)
{
    Draw3D* drawer = theDrawers.current;
    if (!drawer) return nullptr;
    ViewProjection::SetupDrawer(pane, drawer, 0);
    BeginPick(mode, x, y, kPickHitRoom, DrawRect{x - margin, y - margin, x + margin, y + margin});
    drawer->MultMatrixArray(transform);
    for (int32_t i = 0; i < knotCount; i++) knots[i].Draw(drawer, true, true, false, false, false, this);
    drawer->SetPickRecording(false);
    theDrawers.pickMode = 0;
    return drawer;
}

// The index of the best hit of one picking pass (3 knots, 4 segments).
bool Bezier::PickIndex(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t mode, int32_t& index)
{
    PickPassScope scope;
    if (!RunPickPass(pane, transform, x, y, mode, 4)) return false;
    const PickHit* hit = ChooseBestPickHit(1, 0.0f);
    if (!hit) return false;
    index = hit->indexWord;
    return true;
}

bool Bezier::PickKnot(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index)
{
    return PickIndex(pane, transform, x, y, 3, index);
}

bool Bezier::PickSegment(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index)
{
    return PickIndex(pane, transform, x, y, 4, index);
}

bool Bezier::PickTangentHandle(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index)
{
    PickPassScope scope;
    index = 0;
    Draw3D* drawer = RunPickPass(pane, transform, x, y, 5, 6);
    if (!drawer) return false;
    // The first hit, unless a later handle lies nearer (a larger depth).
    const PickHit* taken = nullptr;
    const PickHit* hits = drawer->GetPickHits();
    for (int32_t i = 0; i < drawer->GetPickHitCount(); i++) {
        const PickHit& h = hits[i];
        if (!taken || (taken->indexWord >= 1 && h.indexWord >= 1 && h.hitDepth > taken->hitDepth)) taken = &h;
    }
    if (taken) index = taken->indexWord;
    return index != 0;
}

int32_t Bezier::SelectKnotsInRect(const ViewProjection* pane, const float transform[16], const int32_t rect[4],
                                  bool deselect)
{
    if (!pane) return 0;
    Float4x4 m;
    std::copy(transform, transform + 16, m.m);
    int32_t changedCount = 0;
    for (int32_t i = 0; i < knotCount; i++) {
        PKnot& k = knots[i];
        if (!deselect && k.selected) continue;
        Point3 p = m.TransformPoint(k.value);
        if (pane->perspective) {
            const float d = pane->nearDistance;
            if (p.z <= -d / 2.0f) {
                const float f = (-0.5f * pane->projectionScale) / p.z;
                p.x *= f;
                p.y *= f;
            }
            if (p.z > -d) continue;  // behind the viewer
        }
        const Point3 s = pane->screenMatrix.TransformPoint(p);
        const int32_t px = int32_t(s.x), py = int32_t(s.y);
        if (px < rect[0] || px >= rect[2] || py < rect[1] || py >= rect[3]) continue;
        if (!deselect) {
            k.selected = true;
            changedCount++;
        } else if (k.selected) {
            k.selected = false;
            k.segmentSelected = false;
            changedCount++;
        }
    }
    return changedCount;
}
