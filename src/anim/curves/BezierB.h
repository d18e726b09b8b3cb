// BezierB: the key curve of boolean channels. A key's value holds from its
// frame up to the frame before the next key; the curve has no tangents, does
// not close and does not transform. A curve without keys reads true.
#pragma once

#include "anim/curves/BezierBase.h"

#include <memory>
#include <vector>

class BezierB : public BezierBase {
public:
    BezierB() = default;
    BezierB(const BezierB& other);
    ~BezierB() override = default;

    int32_t GetKind() const override { return 0; }
    void Transform(const Float4x4&) override {}
    void DeleteKnot(int32_t index) override;
    void UpdateKnotTangents(int32_t) override {}
    BKnot* GetKnot(int32_t index) override;
    const BKnot* GetKnot(int32_t index) const { return const_cast<BezierB*>(this)->GetKnot(index); }
    int32_t IndexOfKnot(const KnotBase* knot) const override;
    void SetClosed(bool) override {}

    int32_t AddKnot(int32_t value);
    // Inserts a Step key before the knot at index (0..knotCount); any other
    // index only recomputes.
    void InsertKnot(int32_t index, int32_t value, int32_t frame);
    // refresh is accepted for symmetry with the other curves; keys always refresh.
    void SetKey(int32_t frame, int32_t value, bool refresh = true);
    bool SetKnotValue(int32_t index, int32_t value);
    int32_t GetValueAtFrame(int32_t frame) const;
    // The keys of a frame range moved to start at 0, or null when there are none.
    std::unique_ptr<BezierB> CopyKeyRange(int32_t first, int32_t last) const;
    void PasteKeys(const BezierB& source, int32_t offset, int32_t last);

    std::vector<BKnot> knots; // capacity slots; those at and past knotCount hold no key

private:
    void Grow();
};
