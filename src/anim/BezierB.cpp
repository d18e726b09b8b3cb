#include "anim/BezierB.h"

#include <cstdint>

BezierB::BezierB(const BezierB& other) : BezierBase(other) { CopyKnots(knots, other.knots); }

BKnot* BezierB::GetKnot(int32_t index) { return KnotAt(knots, index); }

int32_t BezierB::IndexOfKnot(const KnotBase* knot) const { return IndexIn(knots, knot); }

void BezierB::Grow() { GrowKnots(knots); }

int32_t BezierB::AddKnot(int32_t value)
{
    if (knotCount >= capacity) Grow();
    BKnot& k = knots[knotCount];
    // A slot left by a deleted knot must not pass on that knot's mode, length or flags.
    k.Reset();
    k.value = value;
    k.last = true;
    k.SetSegmentLength(closed ? 10 : 1);
    if (knotCount > 0) {
        k.weight = 1.0f;
        weightSum += 1.0f;
        BKnot& previous = knots[knotCount - 1];
        previous.SetSegmentLength(previous.userSegmentLength != 0 ? previous.userSegmentLength : 10);
        previous.last = false;
    }
    knotCount++;
    Recompute();
    return knotCount - 1;
}

void BezierB::InsertKnot(int32_t index, int32_t value, int32_t frame)
{
    if (index < 0 || index > knotCount) {
        Recompute();
        return;
    }
    AddKnot(value);
    for (int32_t j = knotCount - 1; j > index; j--) knots[j] = knots[j - 1];
    BKnot& k = knots[index];
    k.value = value;
    k.SetSegmentLength(9);
    k.SetMode(this, KnotMode::Step, false);
    k.frame = frame;
    MarkLastKnot();
    Recompute();
}

void BezierB::DeleteKnot(int32_t index)
{
    if (index < 0 || index >= knotCount) return;
    if (!PrepareKnotDeletion(index, "BezierB")) return;
    for (int32_t j = index; j < knotCount - 1; j++) knots[j] = knots[j + 1];
    knotCount--;
    if (knotCount == 0) {
        startFrame = 0;
        knots.clear();
        capacity = 0;
    } else {
        MarkLastKnot();
    }
    Recompute();
}

void BezierB::SetKey(int32_t frame, int32_t value, bool)
{
    SetKeyWith(
        frame, true, "BezierB", [&](int32_t index, int32_t at) { InsertKnot(index, value, at); },
        [&](int32_t index) { knots[index].value = value; });
}

bool BezierB::SetKnotValue(int32_t index, int32_t value)
{
    BKnot* k = GetKnot(index);
    if (!k) return false;
    k->value = value;
    Recompute();
    return true;
}

int32_t BezierB::GetValueAtFrame(int32_t frame) const
{
    if (knotCount == 0) return 1;
    if (frame < startFrame) return knots[0].value;
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        const BKnot& k = knots[i];
        if (frame < f + k.segmentLength - 1) {
            const int32_t entry = frame - f;
            return entry >= 0 && size_t(entry) < k.frameTable.size() ? k.frameTable[entry] : 1;
        }
        f += k.segmentLength - 1;
    }
    const BKnot& lastKnot = knots[knotCount - 1];
    const int32_t entry = lastKnot.segmentLength - 1;
    return entry >= 0 && size_t(entry) < lastKnot.frameTable.size() ? lastKnot.frameTable[entry] : 1;
}

std::unique_ptr<BezierB> BezierB::CopyKeyRange(int32_t first, int32_t last) const
{
    std::unique_ptr<BezierB> copy;
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        const BKnot& k = knots[i];
        if (f > last) break;
        if (f >= first) {
            if (!copy) copy = std::make_unique<BezierB>();
            copy->SetKey(f - first, k.value);
            copy->SetKeyModeAtFrame(f - first, k.mode);
        }
        f += k.userSegmentLength - 1;
    }
    return copy;
}

void BezierB::PasteKeys(const BezierB& source, int32_t offset, int32_t last)
{
    if (&source == this) {
        const BezierB copy(source);
        PasteKeys(copy, offset, last);
        return;
    }
    int32_t g = source.startFrame + offset;
    for (int32_t i = 0; i < source.knotCount; i++) {
        const BKnot& k = source.knots[i];
        if (g > last) break;
        SetKey(g, k.value);
        const int32_t found = FindKnotAtFrame(g);
        if (found >= 0 && knots[found].mode != k.mode) knots[found].mode = k.mode;
        g += k.userSegmentLength - 1;
    }
}
