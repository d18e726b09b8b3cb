/*
 * Evaluates the segments of position, held-value and rotation curves, samples them into per-frame
 * tables and measures their arc length. A knot owns the segment that starts at it, so its shape
 * also depends on the next knot, which the caller passes in. BuildFrameTable fills the table and,
 * for a PKnot, caches the segment's end for DerivativeAt; GetArcLength stores the length that
 * ParameterAtArcFraction relies on. After a change to a knot or its successor, both must therefore
 * run again before those readers are used. Step knots have two values: segments arrive at
 * stepValue and leave from value.
 */
#include "anim/curves/Knots.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/BezierBase.h"
#include "foundation/SlerpArc.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kArcSteps = 32; // chords per segment when measuring arc length

// The table of a segment: count entries, or a fresh one when the length changed.
template <typename T>
void SizeTable(std::vector<T>& table, int32_t& segmentLength, int32_t count)
{
    // The empty test matters after SetSegmentLength, which stores the new length and frees the
    // table: the lengths then agree although there is nothing to write into. With an unchanged
    // length the old entries stay until the caller overwrites them.
    if (segmentLength != count || table.empty()) {
        table.assign(static_cast<size_t>(count), T{});
        segmentLength = count;
    }
}

template <typename T>
void FreeTable(std::vector<T>& table)
{
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<T>().swap(table);
}

// Copies a table only when the source has one for a real segment.
template <typename T>
void CopyTable(std::vector<T>& target, const std::vector<T>& source, int32_t sourceLength)
{
    if (!source.empty() && sourceLength > 0)
        target.assign(source.begin(), source.begin() + std::min<size_t>(source.size(), size_t(sourceLength)));
    else
        FreeTable(target);
}

// Control points of the segment from k to n as the arc measure sees them: the
// next knot's own value, no step value and no angle wrap.
void ArcControls(const PKnot& k, const PKnot& n, Point3 p[4])
{
    p[0] = k.value;
    p[1] = k.value + k.outTangent;
    p[3] = n.value;
    p[2] = n.value + n.inTangent;
}

// Length of chord i, for i from 1 to kArcSteps; chord 1 runs from t = 0 to t = 1/32.
float ChordLength(const Point3 p[4], int i)
{
    return Distance(BezierPoint(p, float(i) / kArcSteps), BezierPoint(p, float(i - 1) / kArcSteps));
}

// The cumulative chord lengths of a segment, arc[0] = 0 and arc[i] the length
// to sample i, each sample evaluated once: the same sums ChordLength gives.
// Every point curve of a read measures all its segments: the samples and
// the chords are computed apart, so that they can go several at a time, and
// only the sums one after another.
void ChordSums(const Point3 p[4], float arc[kArcSteps + 1])
{
    float x[kArcSteps + 1], y[kArcSteps + 1], z[kArcSteps + 1];
    for (int i = 0; i <= kArcSteps; i++) {
        const Point3 at = BezierPoint(p, float(i) / kArcSteps);
        x[i] = at.x;
        y[i] = at.y;
        z[i] = at.z;
    }
    // Chord i runs from sample i to sample i + 1; its length as Distance gives it.
    float chord[kArcSteps];
    for (int i = 0; i < kArcSteps; i++) {
        const float dx = x[i + 1] - x[i], dy = y[i + 1] - y[i], dz = z[i + 1] - z[i];
        // Still the square of the length; the roots are taken together below.
        chord[i] = dx * dx + dy * dy + dz * dz;
    }
    // The vector loop takes four chords at a time, so any other count would make it run past the
    // end of the array.
    static_assert(kArcSteps % 4 == 0);
#ifdef __SSE2__
    // The root of each lane is rounded as the single root is.
    for (int i = 0; i < kArcSteps; i += 4) _mm_storeu_ps(chord + i, _mm_sqrt_ps(_mm_loadu_ps(chord + i)));
#else
    for (float& c : chord) c = std::sqrt(c);
#endif
    arc[0] = 0.0f;
    for (int i = 1; i <= kArcSteps; i++) arc[i] = arc[i - 1] + chord[i - 1];
}

} // namespace

Point3 BezierPoint(const Point3 p[4], float t)
{
    // The four weights add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const float s = 1.0f - t;
    const float b0 = s * s * s, b1 = 3.0f * t * s * s, b2 = 3.0f * t * t * s, b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
            b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y,
            b0 * p[0].z + b1 * p[1].z + b2 * p[2].z + b3 * p[3].z};
}

// Derivative by t, not normalised. At t = 0 the weights are -3, 3, 0 and 0, which leaves three
// times the out tangent, so a zero tangent gives a zero vector there.
Point3 BezierDerivative(const Point3 p[4], float t)
{
    const float s = 1.0f - t;
    const float d0 = -3.0f * s * s, d1 = 9.0f * t * t - 12.0f * t + 3.0f, d2 = 6.0f * t - 9.0f * t * t, d3 = 3.0f * t * t;
    return p[0] * d0 + p[1] * d1 + p[2] * d2 + p[3] * d3;
}

const char* KnotModeLetter(KnotMode mode)
{
    switch (mode) {
    case KnotMode::Corner: return "C";
    case KnotMode::Smooth: return "S";
    case KnotMode::Step: return "T";
    case KnotMode::Limit: return "L";
    }
    return "?";
}

// ---------------------------------------------------------------- KnotBase

void KnotBase::AssignBase(const KnotBase& o)
{
    // The highlight flags are not copied, which is why the Reset methods clear them separately. A
    // new base field that should survive copying has to be added here.
    weight = o.weight;
    arcLength = o.arcLength;
    mode = o.mode;
    selected = o.selected;
    segmentSelected = o.segmentSelected;
    last = o.last;
    spatial = o.spatial;
    generated = o.generated;
    generatedEnd = o.generatedEnd;
    frame = o.frame;
    segmentLength = o.segmentLength;
    userSegmentLength = o.userSegmentLength;
    graphSelectionMask = o.graphSelectionMask;
    easeOutMode = o.easeOutMode;
    easeOutFrames = o.easeOutFrames;
    easeInMode = o.easeInMode;
    easeInFrames = o.easeInFrames;
}

float KnotBase::GetArcLength(const KnotBase*)
{
    arcLength = 0.0f;
    return 0.0f;
}

void KnotBase::SetMode(BezierBase* curve, KnotMode newMode, bool skipTangents)
{
    if (newMode == mode) return;
    mode = newMode;
    // Without a curve, or when the caller asks for it, only the mode changes and the tangents stay
    // as they are.
    if (!curve || skipTangents) return;
    const int32_t index = curve->IndexOfKnot(this);
    curve->UpdateKnotTangents(index);
    // A change at the last key also updates the key before it and, on a closed curve, key 0. With
    // five keys on a closed curve, changing key 4 updates keys 4, 3 and 0.
    if (index == curve->knotCount - 1 && index > 0) {
        curve->UpdateKnotTangents(index - 1);
        if (curve->closed) curve->UpdateKnotTangents(0);
    }
}

void KnotBase::SetSegmentLength(int32_t length)
{
    // Lengths out of range are ignored without notice. An accepted one frees the table, whose
    // entries were spaced for the old length, so it must be built again before use.
    if (length == segmentLength || length < 1 || length > kMaxSegmentLength) return;
    segmentLength = length;
    FreeFrameTable();
}

void KnotBase::SetUserSegmentLength(BezierBase* curve, int32_t length)
{
    if (length == userSegmentLength || length < 0 || length > kMaxUserSegmentLength) return;
    userSegmentLength = length;
    const int32_t index = curve ? curve->IndexOfKnot(this) : -1;
    // Zero means automatic: the curve chooses the length. Without a curve only the request is
    // stored.
    if (length == 0) {
        if (curve) curve->SetAutoSegmentLength(index);
        return;
    }
    // The last knot of an open curve starts no segment; it keeps the request
    // for when a key is appended after it.
    const bool lastOfOpen = curve && !curve->closed && index == curve->knotCount - 1 && index > 0;
    if (!lastOfOpen) SetSegmentLength(length);
}

// ---------------------------------------------------------------- PKnot

PKnot& PKnot::operator=(const PKnot& o)
{
    // Copying a knot onto itself would make CopyTable assign a vector from its own elements, which
    // std::vector does not allow.
    if (this == &o) return *this;
    AssignBase(o);
    value = o.value;
    CopyTable(frameTable, o.frameTable, o.segmentLength);
    outTangent = o.outTangent;
    inTangent = o.inTangent;
    nextInTangent = o.nextInTangent;
    endPoint = o.endPoint;
    upVector = o.upVector;
    stepValue = o.stepValue;
    angle = o.angle;
    return *this;
}

void PKnot::Reset()
{
    *this = PKnot();
    // Assignment leaves these fields alone, so a fresh knot's values do not reach them.
    highlighted = segmentHighlighted = false;
    direction = {};
}

void PKnot::FreeFrameTable() { FreeTable(frameTable); }

// Control points of the segment as the frame table sees it, arriving at the next knot's stepValue
// if that is a step. When wrap comes back true, p may run beyond ±360 and the caller must fold the
// sampled x back.
void PKnot::SegmentControls(const PKnot* next, Point3 p[4], bool& wrap) const
{
    const Point3 end = next->mode == KnotMode::Step ? next->stepValue : next->value;
    p[0] = value;
    p[1] = value + outTangent;
    p[3] = end;
    p[2] = end + next->inTangent;
    wrap = false;
    // Angle channels take the shorter way across the ±360 seam.
    if (angle && p[0].x >= -360.01f && p[0].x <= 360.01f) {
        wrap = true;
        // The range from -360 to 360 spans 720, so that is the shift. From 350 to -350 the
        // difference is -700, and the end moves to 370: a travel of 20 instead of 700.
        const float d = end.x - p[0].x;
        float ex = end.x;
        if (p[0].x >= 0.0f && d < -360.0f)
            ex = end.x + 720.0f;
        else if (p[0].x < 0.0f && d > 360.0f)
            ex = end.x - 720.0f;
        p[3].x = ex;
        // The control point moves with the end, otherwise the in tangent would be stretched by the
        // shift.
        p[2].x = ex + next->inTangent.x;
    }
}

void PKnot::BuildFrameTable(int32_t count, const KnotBase* nextBase)
{
    // At least one entry, so that writing entry 0 is valid on every path.
    count = std::max(count, 1);
    SizeTable(frameTable, segmentLength, count);
    const PKnot* next = static_cast<const PKnot*>(nextBase);
    if (count < 2 || !next) {
        frameTable[0] = value;
        return;
    }
    // Kept for DerivativeAt, which has no access to the next knot.
    endPoint = next->mode == KnotMode::Step ? next->stepValue : next->value;
    nextInTangent = next->inTangent;
    Point3 p[4];
    bool wrap = false;
    SegmentControls(next, p, wrap);

    // Cumulative chord lengths, for uniform speed on spatial curves: only
    // they read them, and only for entries between the ends.
    float arc[kArcSteps + 1];
    if (spatial && count > 2) ChordSums(p, arc);
    const float total = spatial && count > 2 ? arc[kArcSteps] : 0.0f;

    frameTable[0] = value;
    for (int32_t i = 1; i <= count - 2; i++) {
        // Frames are spread evenly with both ends included: a count of 5 gives 0.25, 0.5 and 0.75
        // for the inner entries.
        float u = float(i) / float(count - 1);
        if (spatial) {
            // On a spatial curve the even fraction is one of distance, not of the parameter. A
            // segment of no length gives 0 here and puts the inner entries at its start.
            const float s = u * total;
            if (s <= 0.0f) {
                u = 0.0f;
            } else {
                int j = 1;
                while (j < kArcSteps && arc[j] < s) j++;
                // Interpolates inside the chord that reaches s. With arc[7] = 10, arc[8] = 14 and
                // s = 11, j is 8, within is 0.25 and u is 7.25 / 32, about 0.227.
                const float span = arc[j] - arc[j - 1];
                const float within = span > 0.0f ? (s - arc[j - 1]) / span : 1.0f;
                u = (within + float(j - 1)) / kArcSteps;
            }
        }
        Point3 entry = BezierPoint(p, u);
        // Folds the shifted path back into range: on the way from 350 to 370, an x of 365 is
        // stored as -355.
        if (wrap) {
            if (entry.x > 360.0f)
                entry.x -= 720.0f;
            else if (entry.x < -360.0f)
                entry.x += 720.0f;
        }
        frameTable[i] = entry;
    }
    // Stored directly rather than sampled, so the table meets the next knot without rounding and
    // with its unshifted angle.
    frameTable[count - 1] = endPoint;

    Point3 d = (p[1] - p[0]) * 3.0f;
    d.Normalize();
    direction = d;
}

// Adds up 32 straight chords. Without a next knot the length is 0. ArcControls leaves out the step
// value, so this can differ from the path in the frame table.
float PKnot::GetArcLength(const KnotBase* nextBase)
{
    const PKnot* next = static_cast<const PKnot*>(nextBase);
    float sum = 0.0f;
    if (next) {
        Point3 p[4];
        ArcControls(*this, *next, p);
        float arc[kArcSteps + 1];
        ChordSums(p, arc);
        sum = arc[kArcSteps];
    }
    arcLength = sum;
    return sum;
}

// Turns a fraction of the segment's length into a curve parameter by walking the same chords that
// GetArcLength summed. The stored arcLength must belong to the current shape, or the target lands
// in the wrong place.
float PKnot::ParameterAtArcFraction(const PKnot* next, float fraction) const
{
    if (!next) return 1.0f;
    Point3 p[4];
    ArcControls(*this, *next, p);
    const float target = arcLength * fraction;
    float sum = 0.0f;
    for (int i = 1; i <= kArcSteps; i++) {
        const float c = ChordLength(p, i);
        if (sum + c >= target) {
            // A chord of no length cannot be divided by, so its middle is used: if all control
            // points coincide, the result is 0.5 / 32.
            if (c > 0.0f) return (float(i - 1) + (target - sum) / c) / kArcSteps;
            return (float(i) - 0.5f) / kArcSteps;
        }
        sum += c;
    }
    // Reached when rounding leaves the sum just short of the target, or when the fraction is above
    // 1.
    return 1.0f;
}

Quaternion& PKnot::OrientationAtArcFraction(Quaternion& out, const PKnot* next, float fraction) const
{
    // Without a next knot out keeps whatever the caller had in it.
    if (!next) return out;
    const float t = ParameterAtArcFraction(next, fraction);
    Point3 p[4];
    ArcControls(*this, *next, p);
    const Point3 d = BezierDerivative(p, t);
    // The parameter itself is fed back as an arc fraction for the blend.
    const double w = ParameterAtArcFraction(next, t);
    // A weight of 0 gives this knot's up vector, a weight of 1 the next knot's.
    const Point3 up = upVector * float(1.0 - w) + next->upVector * float(w);
    out.SetLookDirection(d, up);
    return out;
}

Point3 PKnot::DerivativeAt(float t) const
{
    // Uses the end cached by BuildFrameTable, so it is valid only once the table has been built
    // with a next knot.
    const Point3 p[4] = {value, value + outTangent, endPoint + nextInTangent, endPoint};
    return BezierDerivative(p, t);
}

Point3& PKnot::DirectionAt(Point3& out, float t) const
{
    out = DerivativeAt(t);
    out.Normalize();
    return out;
}

PKnot* PKnot::SplitSegment(Bezier* curve)
{
    if (!curve) return nullptr;
    const int32_t index = curve->IndexOfKnot(this);
    if (index < 0 || index >= curve->knotCount) return nullptr;
    const bool isLast = index == curve->knotCount - 1;
    // The last knot of an open curve starts no segment.
    if (isLast && !curve->closed) return nullptr;
    const PKnot* next = curve->GetKnot(isLast ? 0 : index + 1);
    // On a closed curve with one knot, the next knot is this one and there is nothing to split.
    if (!next || next == this) return nullptr;
    Point3 p[4];
    ArcControls(*this, *next, p);
    // The Bezier weights at t = 0.5: the middle by parameter, which need not be the middle by
    // length.
    const Point3 middle = p[0] * 0.125f + p[1] * 0.375f + p[2] * 0.375f + p[3] * 0.125f;
    // Inserting may move the array, so this knot is not touched afterwards.
    curve->InsertKnot(index + 1, middle, 0);
    curve->RefreshKnot(index + 1);
    curve->Recompute();
    // Looked up again by index, since the array may have moved.
    return curve->GetKnot(index + 1);
}

// Fills box with the three minima followed by the three maxima. When it returns false, box has not
// been written. The bounds cover the table's entries, not the curve between them.
bool PKnot::GetBounds(float box[6], const Float4x4* matrix, bool selectedOnly) const
{
    if (selectedOnly && !selected && !segmentSelected) return false;
    const Float4x4 identity;
    const Float4x4& m = matrix ? *matrix : identity;
    const Point3 first = m.TransformPoint(frameTable.empty() ? value : frameTable[0]);
    box[0] = box[3] = first.x;
    box[1] = box[4] = first.y;
    box[2] = box[5] = first.z;
    // Only the knot itself is selected, so the box stays a single point.
    if (selectedOnly && !segmentSelected) return true;
    for (size_t i = 1; i < frameTable.size(); i++) {
        const Point3 q = m.TransformPoint(frameTable[i]);
        for (int c = 0; c < 3; c++) {
            box[c] = std::min(box[c], q[c]);
            box[c + 3] = std::max(box[c + 3], q[c]);
        }
    }
    return true;
}

void PKnot::Transform(const Float4x4& m)
{
    // Positions take the whole matrix; tangents and directions are offsets and must not pick up
    // its translation. The table is converted in place and needs no rebuild, but arcLength is not
    // updated, so a matrix that scales calls for GetArcLength afterwards.
    value = m.TransformPoint(value);
    stepValue = m.TransformPoint(stepValue);
    for (Point3& entry : frameTable) entry = m.TransformPoint(entry);
    endPoint = m.TransformPoint(endPoint);
    outTangent = m.TransformVector(outTangent);
    inTangent = m.TransformVector(inTangent);
    direction = m.TransformVector(direction);
    nextInTangent = m.TransformVector(nextInTangent);
    upVector = m.TransformVector(upVector);
}

// ---------------------------------------------------------------- BKnot

BKnot& BKnot::operator=(const BKnot& o)
{
    if (this == &o) return *this;
    AssignBase(o);
    value = o.value;
    CopyTable(frameTable, o.frameTable, o.segmentLength);
    return *this;
}

void BKnot::Reset()
{
    *this = BKnot();
    highlighted = segmentHighlighted = false;
}

void BKnot::FreeFrameTable() { FreeTable(frameTable); }

void BKnot::BuildFrameTable(int32_t count, const KnotBase* nextBase)
{
    count = std::max(count, 1);
    SizeTable(frameTable, segmentLength, count);
    const BKnot* next = static_cast<const BKnot*>(nextBase);
    if (count < 2 || !next) {
        frameTable[0] = value;
        return;
    }
    // The value is held until the next key, with no blending: a count of 4 gives this value three
    // times and then the next knot's.
    std::fill(frameTable.begin(), frameTable.end() - 1, value);
    frameTable[count - 1] = next->value;
}

// ---------------------------------------------------------------- QKnot

QKnot& QKnot::operator=(const QKnot& o)
{
    if (this == &o) return *this;
    AssignBase(o);
    value = o.value;
    CopyTable(frameTable, o.frameTable, o.segmentLength);
    outControl = o.outControl;
    inControl = o.inControl;
    stepValue = o.stepValue;
    return *this;
}

void QKnot::Reset()
{
    *this = QKnot();
    highlighted = segmentHighlighted = false;
}

void QKnot::FreeFrameTable() { FreeTable(frameTable); }

Quaternion QKnot::GetFrameValue(int32_t index) const
{
    // An index outside the table gives a default quaternion. The table size is tested as well,
    // since the table is empty after SetSegmentLength even though the length is set.
    if (index < 0 || index >= segmentLength || size_t(index) >= frameTable.size()) return Quaternion{};
    return frameTable[size_t(index)];
}

void QKnot::BuildFrameTable(int32_t count, const KnotBase* nextBase)
{
    // Sizing and filling are separate steps; filling reads the next knot's value and controls but
    // not its table.
    SizeFrameTable(count);
    FillFrameTable(static_cast<const QKnot*>(nextBase));
}

void QKnot::SizeFrameTable(int32_t count) { SizeTable(frameTable, segmentLength, std::max(count, 1)); }

void QKnot::FillFrameTable(const QKnot* next)
{
    // Limits the loop to entries that exist, should the stored length and the table disagree.
    const int32_t count = std::min(segmentLength, int32_t(frameTable.size()));
    if (frameTable.empty()) return;
    if (count < 2 || !next) {
        frameTable[0] = value;
        return;
    }
    const Quaternion q0 = value, a = outControl, b = next->inControl;
    const Quaternion q1 = next->mode == KnotMode::Step ? next->stepValue : next->value;
    // Spherical cubic Bezier by repeated slerp. The three arcs between the
    // controls are the same at every frame; the last entry is q1 itself.
    const SlerpArc toA(q0, a), toB(a, b), toQ1(b, q1);
    for (int32_t i = 0; i < count - 1; i++) {
        // The same u drives all three levels: three slerps along the control arcs, two between
        // their results and one last. Frames are thus even in the parameter, with no correction
        // for speed as spatial PKnots have.
        const float u = float(i) / float(count - 1);
        Quaternion r1, r2, r3, s1, s2;
        toA.At(r1, u);
        toB.At(r2, u);
        toQ1.At(r3, u);
        Quaternion::Slerp(s1, r1, r2, u);
        Quaternion::Slerp(s2, r2, r3, u);
        Quaternion::Slerp(frameTable[i], s1, s2, u);
    }
    frameTable[count - 1] = q1;
}
