/*
 * Edits and samples a curve of Point3 keys. Edits of values and tangents end in Recompute, which
 * rebuilds the frame tables that GetValueAtFrame and GetValueBounds read. Keys set by frame go
 * through SetKeyWith in the base, which finds the place and calls back into InsertKnot or a plain
 * assignment. UpdateKnotTangents takes tangents from the neighbouring keys and must run before
 * Recompute, or the tables miss them.
 */
#include "anim/curves/Bezier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {


// Angle differences are brought back by one turn (of 720, as angles run
// -360..360).
float WrapAngleDifference(float d)
{
    // From 350 to -350 the plain difference is -700, which becomes 20, the short way round.
    if (d > 360.0f) return d - 720.0f;
    if (d < -360.0f) return d + 720.0f;
    return d;
}

// The ratio by which a mirrored tangent is scaled; equal shares when a span
// is empty.
float MirrorRatio(float numerator, float denominator)
{
    return numerator > 0.0f && denominator > 0.0f ? numerator / denominator : 1.0f;
}

} // namespace

Bezier::Bezier(const Bezier& other) : BezierBase(other), angle(other.angle) { CopyKnots(knots, other.knots); }

PKnot* Bezier::GetKnot(int32_t index) { return KnotAt(knots, index); }

int32_t Bezier::IndexOfKnot(const KnotBase* knot) const { return IndexIn(knots, knot); }

void Bezier::Grow() { GrowKnots(knots); }

int32_t Bezier::AddKnot(const Point3& value)
{
    PKnot& k = AppendKnot(knots, 1);
    k.value = value;
    k.angle = angle;
    k.spatial = spatial;
    UpdateKnotTangents(knotCount - 1);
    Recompute();
    return knotCount - 1;
}

void Bezier::InsertKnot(int32_t index, const Point3& value, int32_t frame)
{
    if (index < 0 || index > knotCount) {
        Recompute();
        return;
    }
    if (!insertSwitch) {
        // Append, then shift: the new knot keeps the displaced knot's fields.
        AddKnot(value);
        ShiftInAppendedKnot(knots, index, value, frame);
        return;
    }

    // Growing comes before the reference below is taken, since it may replace the array.
    if (knotCount >= capacity) Grow();
    if (index == knotCount) knots[index].Reset(); // nothing displaced: start from a default knot
    // Runs from the end down so that no slot is overwritten before it is copied.
    for (int32_t j = knotCount; j > index; j--) knots[j] = knots[j - 1];
    knotCount++;
    PKnot& k = knots[index];
    // After the shift this slot is still a copy of the displaced knot, so its flags, user length
    // and frame table are cleared. The tangents stay as copied until a refresh.
    k.weight = 0.0f;
    k.arcLength = 0.0f;
    k.mode = KnotMode::Smooth;
    k.selected = k.segmentSelected = k.highlighted = k.segmentHighlighted = false;
    k.last = k.spatial = k.generated = k.generatedEnd = false;
    k.frame = 0;
    k.userSegmentLength = 0;
    k.graphSelectionMask = 0;
    k.FreeFrameTable();
    k.value = value;
    k.frame = frame;
    k.angle = angle;
    k.spatial = spatial;
    MarkLastKnot();
    Recompute();
}

void Bezier::DeleteKnot(int32_t index) { RemoveKnot(knots, index, "Bezier"); }

void Bezier::SetKey(int32_t frame, const Point3& value, bool refresh)
{
    SetKeyWith(
        frame, refresh, "Bezier", [&](int32_t index, int32_t at) { InsertKnot(index, value, at); },
        [&](int32_t index) { knots[index].value = value; });
}

// Turns the vector between the neighbours p and n into tangents, shared out by the spans lin and
// lout. It may change segment lengths but builds no tables, so Recompute has to follow.
void Bezier::UpdateKnotTangents(int32_t i)
{
    PKnot* k = GetKnot(i);
    if (!k) return;
    k->angle = angle;
    k->spatial = spatial;
    if (knotCount < 2) return;

    float s = spatial ? 0.25f : kThird;
    const int32_t lastIndex = knotCount - 1;
    // Each span is read after its owner got its automatic length.
    auto span = [this](int32_t j) {
        SetAutoSegmentLength(j);
        return float(knots[j].segmentLength - 1);
    };
    const Point3 v = k->value;
    Point3 p, n;
    float lin, lout;
    if (i == 0) {
        n = knots[1].value;
        lout = span(0);
        if (closed) {
            p = knots[lastIndex].value;
            lin = span(lastIndex);
        } else {
            // With v = 0 and n = 30 on a non-spatial curve, p is -30 and d is 60, so a Smooth key
            // gets an out tangent of 10, a third of the way.
            p = v * 2.0f - n; // the next key mirrored through this one
            lin = lout;
        }
    } else {
        p = knots[i - 1].value;
        lout = span(i);
        lin = span(i - 1);
        if (i == lastIndex) {
            if (closed) {
                n = knots[0].value;
            } else {
                n = v * 2.0f - p;
                // An open curve's last knot has no segment after it, so the incoming span stands
                // for both and r is 0.5.
                lout = lin;
            }
        } else {
            n = knots[i + 1].value;
        }
    }

    // Distance rule: a knot close to one neighbour gets short tangents.
    if (spatial && insertSwitch) {
        // The tangent becomes half as long as the shorter side: with dn = 1, dp = 9 and dpn = 10,
        // s is 0.05 and the length 0.5, where 0.25 would give 2.5 and reach past the near knot. A
        // knot on top of a neighbour keeps 0.25.
        const float dn = (n - v).Length(), dp = (v - p).Length(), dpn = (n - p).Length();
        if (dn != 0.0f && dp != 0.0f) {
            const float m = std::min(dn, dp);
            if (dpn > 2.0f * m) s = (m / dpn) * 0.5f;
        }
    }

    // Other modes get independent tangents, each a third of the way to its neighbour, so the cubic
    // between two such keys is a straight line.
    if (!IsSmoothMode(k->mode)) {
        Point3 back = v - p, ahead = n - v;
        if (angle) {
            back.x = WrapAngleDifference(back.x);
            ahead.x = WrapAngleDifference(ahead.x);
        }
        k->inTangent = -back * kThird;
        k->outTangent = ahead * kThird;
        return;
    }

    Point3 d = n - p;
    if (angle) d.x = WrapAngleDifference(d.x);
    if (k->mode == KnotMode::Limit) {
        if (i == 0 || i == lastIndex) {
            d = {};
        } else {
            // Flat where the key is an extreme of its neighbours.
            for (int c = 0; c < 3; c++)
                if ((v[c] >= p[c] && v[c] >= n[c]) || (v[c] <= p[c] && v[c] <= n[c])) d[c] = 0.0f;
        }
    } else if (flatten) {
        // A component within 0.5 of either neighbour is held flat, so a plateau does not bulge:
        // 10, 10.3, 50 gives the middle key a zero tangent there.
        for (int c = 0; c < 3; c++)
            if (std::fabs(p[c] - v[c]) < 0.5f || std::fabs(n[c] - v[c]) < 0.5f) d[c] = 0.0f;
    }
    const Point3 t = d * s;
    if (spatial) {
        k->inTangent = -t;
        k->outTangent = t;
    } else {
        // A longer incoming segment gets the longer in tangent; keys on one
        // frame share equally.
        const float r = lin + lout > 0.0f ? lin / (lin + lout) : 0.5f;
        // Sharing by span keeps the slope per frame equal on both sides: lin = 9, lout = 3 and t =
        // 12 give -9 and 3, one unit per frame each.
        k->inTangent = -t * r;
        k->outTangent = t * (1.0f - r);
    }
}

bool Bezier::SetOutTangent(int32_t index, const Point3& tangent, bool mirror)
{
    PKnot* k = GetKnot(index);
    if (!k) return false;
    k->outTangent = tangent;
    if (mirror && IsSmoothMode(k->mode)) {
        float lin, lout;
        GetNeighbourSegmentLengths(index, lin, lout);
        // Keeps the slope per frame: lin = 20, lout = 10 and an out tangent of 3 give -6. Spatial
        // curves have both spans at 1, which makes an exact mirror image.
        k->inTangent = -tangent * MirrorRatio(lin, lout);
    }
    Recompute();
    return true;
}

bool Bezier::SetInTangent(int32_t index, const Point3& tangent, bool mirror)
{
    PKnot* k = GetKnot(index);
    if (!k) return false;
    k->inTangent = tangent;
    if (mirror && IsSmoothMode(k->mode)) {
        float lin, lout;
        GetNeighbourSegmentLengths(index, lin, lout);
        k->outTangent = -tangent * MirrorRatio(lout, lin);
    }
    Recompute();
    return true;
}

bool Bezier::SetKnotValue(int32_t index, const Point3& value) { return SetKnotField(knots, index, &PKnot::value, value); }

bool Bezier::SetKnotStepValue(int32_t index, const Point3& value)
{
    return SetKnotField(knots, index, &PKnot::stepValue, value);
}

bool Bezier::GetKnotValue(Point3& out, int32_t index) const
{
    const PKnot* k = GetKnot(index);
    if (!k) return false;
    out = k->value;
    return true;
}

bool Bezier::GetKnotVector(Point3& out, int32_t index, int32_t which) const
{
    const PKnot* k = GetKnot(index);
    if (!k) return false;
    switch (which) {
    case 1: out = k->outTangent; break;
    case 2: out = k->inTangent; break;
    case 3: out = k->stepValue; break;
    default: out = {}; break;
    }
    return true;
}

void Bezier::SetClosed(bool flag)
{
    if (closed == flag) return;
    // Set before the tangents are updated, because UpdateKnotTangents reads it to decide whether
    // the two ends are neighbours.
    closed = flag;
    if (knotCount == 0) {
        Recompute();
        return;
    }
    const int32_t lastIndex = knotCount - 1;
    PKnot& lastKnot = knots[lastIndex];
    if (flag) {
        int32_t length = lastKnot.userSegmentLength;
        if (length == 0) length = IsSmoothMode(knots[0].mode) || IsSmoothMode(lastKnot.mode) ? 10 : 2;
        lastKnot.SetSegmentLength(length);
        UpdateKnotTangents(0);
        UpdateKnotTangents(lastIndex);
    } else {
        // Length 1 spans no frames, so the curve ends on its last key.
        lastKnot.SetSegmentLength(1);
    }
    Recompute();
}

void Bezier::Transform(const Float4x4& matrix)
{
    for (int32_t i = 0; i < knotCount; i++) {
        PKnot& k = knots[i];
        // Tangents are offsets from the value, so a translation must move the value and leave them
        // alone.
        k.value = matrix.TransformPoint(k.value);
        k.inTangent = matrix.TransformVector(k.inTangent);
        k.outTangent = matrix.TransformVector(k.outTangent);
    }
    Recompute();
}

Point3& Bezier::GetValueAtFrame(Point3& out, int32_t frame) const
{
    out = {};
    int32_t entry = 0;
    const int32_t index = FrameTableEntry(frame, entry);
    // Before the first key the curve holds that key's value, and an empty curve gives (0, 0, 0).
    // Frames past the end arrive as the last knot's final entry.
    if (index < 0) {
        if (knotCount > 0) out = knots[0].value;
        return out;
    }
    const std::vector<Point3>& table = knots[index].frameTable;
    const size_t at = size_t(std::max(entry, 0));
    if (at < table.size()) out = table[at];
    return out;
}

void Bezier::GetValueBounds(Point3& minimum, Point3& maximum) const
{
    minimum = maximum = {};
    if (knotCount == 0) return;
    minimum = maximum = knots[0].value;
    auto widen = [&](const Point3& p) {
        for (int c = 0; c < 3; c++) {
            minimum[c] = std::min(minimum[c], p[c]);
            maximum[c] = std::max(maximum[c], p[c]);
        }
    };
    for (int32_t i = 0; i < knotCount; i++) {
        widen(knots[i].value);
        // A cubic can swing beyond its keys, so the samples between them count as well.
        for (const Point3& p : knots[i].frameTable) widen(p);
    }
}

std::unique_ptr<Bezier> Bezier::CopyKeys(int32_t first, int32_t last) const
{
    return CopyKeysOf(*this, first, last, true);
}

void Bezier::PasteKeys(const Bezier& source, int32_t offset, int32_t last)
{
    PasteKeysInto(*this, source, offset, last);
}

bool Bezier::SelectKnot(int32_t index)
{
    PKnot* k = GetKnot(index);
    if (!k || k->selected) return false;
    k->selected = true;
    return true;
}

bool Bezier::SelectSegment(int32_t index)
{
    PKnot* k = GetKnot(index);
    // The last knot of an open curve starts no segment, so there is nothing to select.
    if (!k || (!closed && index == knotCount - 1) || k->segmentSelected) return false;
    k->segmentSelected = true;
    return true;
}

bool Bezier::DeselectSegment(int32_t index)
{
    PKnot* k = GetKnot(index);
    if (!k || (!closed && index == knotCount - 1) || !k->segmentSelected) return false;
    k->segmentSelected = false;
    return true;
}
