/*
 * A curve of integer keys, each knot holding its value and a frameTable with the values over its
 * segment. AddKnot, InsertKnot and SetKnotValue call Recompute after changing knots, while
 * GetValueAtFrame only reads the tables. Neighbouring segments share a frame, so each advances the
 * curve by segmentLength - 1 frames.
 */
#include "anim/BezierB.h"

#include <cstdint>

BezierB::BezierB(const BezierB& other) : BezierBase(other) { CopyKnots(knots, other.knots); }

BKnot* BezierB::GetKnot(int32_t index) { return KnotAt(knots, index); }

int32_t BezierB::IndexOfKnot(const KnotBase* knot) const { return IndexIn(knots, knot); }

void BezierB::Grow() { GrowKnots(knots); }

int32_t BezierB::AddKnot(int32_t value)
{
    BKnot& k = AppendKnot(knots);
    k.value = value;
    Recompute();
    return knotCount - 1;
}

void BezierB::InsertKnot(int32_t index, int32_t value, int32_t frame)
{
    // An index equal to knotCount appends; outside that range nothing is inserted.
    if (index < 0 || index > knotCount) {
        Recompute();
        return;
    }
    AddKnot(value);
    // AddKnot has made room at the end, and moving the later knots up overwrites its copy.
    // Inserting at 1 among 3 knots moves 2 to 3, then 1 to 2.
    for (int32_t j = knotCount - 1; j > index; j--) knots[j] = knots[j - 1];
    BKnot& k = knots[index];
    k.value = value;
    k.SetSegmentLength(9);
    k.SetMode(this, KnotMode::Step, false);
    k.frame = frame;
    MarkLastKnot();
    Recompute();
}

void BezierB::DeleteKnot(int32_t index) { RemoveKnot(knots, index, "BezierB"); }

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
        // With startFrame 0 and two lengths of 9, frame 7 is entry 7 of knot 0 and frame 8 is
        // entry 0 of knot 1.
        if (frame < f + k.segmentLength - 1) {
            const int32_t entry = frame - f;
            return entry >= 0 && size_t(entry) < k.frameTable.size() ? k.frameTable[entry] : 1;
        }
        f += k.segmentLength - 1;
    }
    // From the last segment's final frame on, the value holds at its last entry.
    const BKnot& lastKnot = knots[knotCount - 1];
    const int32_t entry = lastKnot.segmentLength - 1;
    return entry >= 0 && size_t(entry) < lastKnot.frameTable.size() ? lastKnot.frameTable[entry] : 1;
}

std::unique_ptr<BezierB> BezierB::CopyKeyRange(int32_t first, int32_t last) const
{
    return CopyKeysOf(*this, first, last);
}

void BezierB::PasteKeys(const BezierB& source, int32_t offset, int32_t last)
{
    PasteKeysInto(*this, source, offset, last);
}
