/*
 * Keeps integer keys whose values are held rather than blended. Setting, copying and pasting keys
 * run through shared base code, and setting a key calls back into InsertKnot here. AddKnot and
 * InsertKnot end in Recompute, so that GetValueAtFrame can read the tables.
 */
#include "anim/curves/BezierB.h"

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
    if (index < 0 || index > knotCount) {
        Recompute();
        return;
    }
    // Used to make room: its value lands in the last slot and the shift overwrites it unless index
    // is the end, so value is set again below.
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

void BezierB::DeleteKnot(int32_t index) { RemoveKnot(knots, index, "BezierB"); }

void BezierB::SetKey(int32_t frame, int32_t value, bool)
{
    // With no tangents to update, refreshing amounts to one more Recompute.
    SetKeyWith(
        frame, true, "BezierB", [&](int32_t index, int32_t at) { InsertKnot(index, value, at); },
        [&](int32_t index) { knots[index].value = value; });
}

bool BezierB::SetKnotValue(int32_t index, int32_t value) { return SetKnotField(knots, index, &BKnot::value, value); }

int32_t BezierB::GetValueAtFrame(int32_t frame) const
{
    int32_t entry = 0;
    const int32_t index = FrameTableEntry(frame, entry);
    // A frame before the first key takes that key's value; 1 is the reading of an empty curve.
    if (index < 0) return knotCount > 0 ? knots[0].value : 1;
    const std::vector<int32_t>& table = knots[index].frameTable;
    return entry >= 0 && size_t(entry) < table.size() ? table[size_t(entry)] : 1;
}

std::unique_ptr<BezierB> BezierB::CopyKeyRange(int32_t first, int32_t last) const
{
    return CopyKeysOf(*this, first, last);
}

void BezierB::PasteKeys(const BezierB& source, int32_t offset, int32_t last)
{
    PasteKeysInto(*this, source, offset, last);
}
