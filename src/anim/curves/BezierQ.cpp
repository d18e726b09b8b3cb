/*
 * Builds rotation curves from keys and answers reads from per-frame tables of quaternions. An edit
 * changes the knot array, UpdateKnotTangents derives a knot's two inner controls from its
 * neighbours, and Recompute then reaches BuildKnotTable, which either fills the table or only
 * sizes it and raises tablesPending. GetValueAtFrame fills waiting tables before its lookup, so a
 * const read may do the work an edit put off. Controls have to be current before tables are
 * filled, since the segments are shaped by them.
 */
#include "anim/curves/BezierQ.h"

#include "foundation/SlerpArc.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>

namespace {

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float u)
{
    Quaternion out;
    Quaternion::Slerp(out, a, b, u);
    return out;
}

// The share of the first span; equal shares when both are empty.
float SpanShare(float first, float second)
{
    return first + second > 0.0f ? first / (first + second) : 0.5f;
}

} // namespace

// For unit inputs the result is unit too and has the same dot product with q as a has, so a key 30
// degrees before q gives one 30 degrees past it.
Quaternion ReflectQuaternion(const Quaternion& a, const Quaternion& q)
{
    const float d = 2.0f * q.Dot(a);
    return {d * q.x - a.x, d * q.y - a.y, d * q.z - a.z, d * q.w - a.w};
}

Quaternion BezierQ::ComputeInControl(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la,
                                     float lb, float bias, float continuity, float tension)
{
    // The negative parameter runs past q, away from p, so g1 and g2 both lie on the outgoing side,
    // a third of an arc from q when bias is 0.
    const Quaternion g1 = Slerp(q, p, -(1.0f + bias) / 3.0f);
    const Quaternion g2 = Slerp(q, n, (1.0f - bias) / 3.0f);
    const Quaternion g = Slerp(g1, g2, 0.5f + 0.5f * continuity);
    // The longer span gets the longer control: with la 9, lb 3 and no continuity w is 0.75, and at
    // tension 0 the final slerp runs by -1.5, back from q. The out control then gets w 0.25 and
    // runs forward by 0.5. At continuity 1 or -1 the spans no longer count and w is 0.5.
    const float w = 0.5f + (1.0f - std::fabs(continuity)) * (SpanShare(la, lb) - 0.5f);
    return Slerp(q, g, 2.0f * w * (tension - 1.0f));
}

Quaternion BezierQ::ComputeOutControl(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la,
                                      float lb, float bias, float continuity, float tension)
{
    const Quaternion g1 = Slerp(q, p, -(1.0f + bias) / 3.0f);
    const Quaternion g2 = Slerp(q, n, (1.0f - bias) / 3.0f);
    const Quaternion g = Slerp(g1, g2, 0.5f - 0.5f * continuity);
    const float w = 0.5f + (1.0f - std::fabs(continuity)) * (SpanShare(lb, la) - 0.5f);
    return Slerp(q, g, -2.0f * w * (tension - 1.0f));
}

void BezierQ::ComputeControls(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la, float lb,
                              Quaternion* in, Quaternion* out, float bias, float continuity, float tension)
{
    Quaternion g1, g2, gIn, gOut;
    SlerpArc(q, p).At(g1, -(1.0f + bias) / 3.0f);
    SlerpArc(q, n).At(g2, (1.0f - bias) / 3.0f);
    const SlerpArc between(g1, g2);
    const float tIn = 0.5f + 0.5f * continuity, tOut = 0.5f - 0.5f * continuity;
    between.At(gIn, tIn);
    const float wIn = 0.5f + (1.0f - std::fabs(continuity)) * (SpanShare(la, lb) - 0.5f);
    const float wOut = 0.5f + (1.0f - std::fabs(continuity)) * (SpanShare(lb, la) - 0.5f);
    const SlerpArc toIn(q, gIn);
    toIn.At(*in, 2.0f * wIn * (tension - 1.0f));
    // Without continuity both controls lie on the same arc.
    if (tOut == tIn) {
        toIn.At(*out, -2.0f * wOut * (tension - 1.0f));
        return;
    }
    between.At(gOut, tOut);
    SlerpArc(q, gOut).At(*out, -2.0f * wOut * (tension - 1.0f));
}

// A copy of a curve whose tables wait is filled when it is read, as the curve is.
BezierQ::BezierQ(const BezierQ& other)
    : BezierBase(other), tablesPending(other.tablesPending.load(std::memory_order_acquire))
{
    // The knots are copied after the pending flag was read, and capacity shrinks to knotCount.
    // deferTangents and deferTables are not carried over, so the copy starts with both off.
    CopyKnots(knots, other.knots);
}

void BezierQ::BuildKnotTable(KnotBase* knot, int32_t count, const KnotBase* next)
{
    auto* k = static_cast<QKnot*>(knot);
    if (!deferTables) {
        // Recompute goes on to build every knot's table.
        tablesPending.store(false, std::memory_order_release);
        k->BuildFrameTable(count, next);
        return;
    }
    k->SizeFrameTable(count);
    // Raised only after sizing; FillPendingTables relies on the tables already having their sizes,
    // as it passes none.
    tablesPending.store(true, std::memory_order_release);
}

void BezierQ::FillPendingTables() const
{
    // Curves filling at once from several threads share a few locks.
    static std::mutex locks[16];
    std::lock_guard<std::mutex> lock(locks[std::hash<const void*>{}(this) % 16]);
    // Another thread may have filled the tables while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough.
    if (!tablesPending.load(std::memory_order_relaxed)) return;
    auto& keys = const_cast<std::vector<QKnot>&>(knots);
    const int32_t n = knotCount;
    // The knot each table runs toward, as Recompute pairs them.
    for (int32_t i = 0; i < n; i++) {
        const QKnot* next = nullptr;
        if (i < n - 1) next = &keys[size_t(i + 1)];
        else if (closed && n >= 3) next = &keys[0];
        keys[size_t(i)].FillFrameTable(next);
    }
    // Cleared last, with release: a reader that skips the lock because the flag is down then sees
    // every entry written above.
    tablesPending.store(false, std::memory_order_release);
}

QKnot* BezierQ::GetKnot(int32_t index) { return KnotAt(knots, index); }

int32_t BezierQ::IndexOfKnot(const KnotBase* knot) const { return IndexIn(knots, knot); }

void BezierQ::Grow() { GrowKnots(knots); }

void BezierQ::UpdateKnotTangents(int32_t i)
{
    // Skips the automatic lengths that span would set as well as the controls, so the deferred
    // pass has to reach every knot before its table is filled.
    if (deferTangents) return;
    QKnot* k = GetKnot(i);
    if (!k) return;
    k->spatial = spatial;
    if (knotCount < 2) return;

    const int32_t lastIndex = knotCount - 1;
    // A Step key is reached at stepValue but left from value. Neighbours ahead are therefore read
    // through arrival, those behind through value.
    auto arrival = [this](int32_t j) {
        const QKnot& a = knots[j];
        return a.mode == KnotMode::Step ? a.stepValue : a.value;
    };
    // A table includes both end frames, so a length of 10 spans 9 frames. The length is settled
    // first because the control weights depend on it.
    auto span = [this](int32_t j) {
        SetAutoSegmentLength(j);
        return float(knots[j].segmentLength - 1);
    };
    const Quaternion q = k->value;
    const Quaternion qs = k->mode == KnotMode::Step ? k->stepValue : q;
    Quaternion p, n;
    float lin, lout;
    if (i == 0) {
        n = arrival(1);
        lout = span(0);
        if (closed) {
            p = knots[lastIndex].value;
            lin = span(lastIndex);
        } else {
            // An open end has no neighbour on this side; mirroring the other one with an equal
            // span makes the control point straight along the only segment.
            p = ReflectQuaternion(n, q);
            lin = lout;
        }
    } else {
        p = knots[i - 1].value;
        lin = span(i - 1);
        lout = span(i);
        if (i == lastIndex) {
            if (closed) {
                n = arrival(0);
            } else {
                n = ReflectQuaternion(p, q);
                lout = lin;
            }
        } else {
            n = arrival(i + 1);
        }
    }

    if (k->mode == KnotMode::Smooth) {
        ComputeControls(p, q, n, lin, lout, &k->inControl, &k->outControl);
    } else {
        // A corner: each side follows only its own neighbour.
        k->inControl = ComputeInControl(p, qs, ReflectQuaternion(p, qs), lin, lin);
        k->outControl = ComputeOutControl(ReflectQuaternion(n, q), q, n, lout, lout);
    }
}

int32_t BezierQ::AddKnot(const Quaternion& value)
{
    // value must not refer into this curve's own knots, because appending may move the array
    // before value is read.
    QKnot& k = AppendKnot(knots);
    k.value = value;
    UpdateKnotTangents(knotCount - 1);
    Recompute();
    return knotCount - 1;
}

void BezierQ::InsertKnot(int32_t index, const Quaternion& value, int32_t frame)
{
    if (index < 0 || index > knotCount) {
        Recompute();
        return;
    }
    // Appending first provides the spare slot and the raised knotCount that the shift counts on.
    // Inserting at 1 among three knots appends slot 3, then moves knots 1 and 2 to 2 and 3.
    AddKnot(value);
    ShiftInAppendedKnot(knots, index, value, frame);
}

void BezierQ::DeleteKnot(int32_t index) { RemoveKnot(knots, index, "BezierQ"); }

void BezierQ::SetKey(int32_t frame, const Quaternion& value, bool)
{
    SetKeyWith(
        frame, true, "BezierQ", [&](int32_t index, int32_t at) { InsertKnot(index, value, at); },
        [&](int32_t index) { knots[index].value = value; });
}

bool BezierQ::SetKnotValue(int32_t index, const Quaternion& value)
{
    // Writes the value without calling UpdateKnotTangents; RefreshKnot is the call that renews the
    // controls around a knot.
    return SetKnotField(knots, index, &QKnot::value, value);
}

bool BezierQ::SetKnotStepValue(int32_t index, const Quaternion& value)
{
    return SetKnotField(knots, index, &QKnot::stepValue, value);
}

Quaternion& BezierQ::GetValueAtFrame(Quaternion& out, int32_t frame) const
{
    out = Quaternion{};
    int32_t entry = 0;
    const int32_t index = FrameTableEntry(frame, entry);
    FillTables();
    if (index >= 0) out = knots[index].GetFrameValue(entry);
    else if (knotCount > 0) out = knots[0].value;
    return out;
}

std::unique_ptr<BezierQ> BezierQ::CopyKeys(int32_t first, int32_t last) const
{
    return CopyKeysOf(*this, first, last);
}

void BezierQ::PasteKeys(const BezierQ& source, int32_t offset, int32_t last)
{
    PasteKeysInto(*this, source, offset, last);
}
