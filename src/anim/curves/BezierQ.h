// BezierQ: the key curve of rotation channels. QKnots are joined by spherical
// cubic segments whose inner control quaternions come from the neighbouring
// keys and the lengths of the neighbouring segments. The curve does not close
// itself and does not transform.
#pragma once

#include "anim/curves/BezierBase.h"

#include <atomic>
#include <memory>
#include <vector>

class BezierQ : public BezierBase {
public:
    BezierQ() = default;
    BezierQ(const BezierQ& other);
    ~BezierQ() override = default;

    int32_t GetKind() const override { return 3; }
    void BuildKnotTable(KnotBase* knot, int32_t count, const KnotBase* next) override;
    void Transform(const Float4x4&) override {}
    void DeleteKnot(int32_t index) override;
    // Recomputes the knot's in and out controls; no recompute of the tables.
    void UpdateKnotTangents(int32_t index) override;
    QKnot* GetKnot(int32_t index) override;
    const QKnot* GetKnot(int32_t index) const { return const_cast<BezierQ*>(this)->GetKnot(index); }
    int32_t IndexOfKnot(const KnotBase* knot) const override;
    int32_t FindKnotAtFrame(int32_t frame) const override { return FindKnotIn(knots, frame); }
    void MarkLastKnot() override { MarkLastIn(knots); }
    int32_t LocateKey(int32_t frame, int32_t* start, bool* atKey) const override
    {
        return LocateKeyIn(knots, frame, start, atKey);
    }
    void SetClosed(bool) override {}

    int32_t AddKnot(const Quaternion& value);
    // The knot at index (0..knotCount) takes over the displaced knot's fields
    // and becomes Smooth; any other index only recomputes.
    void InsertKnot(int32_t index, const Quaternion& value, int32_t frame);
    // refresh is accepted for symmetry with Bezier; keys always refresh.
    void SetKey(int32_t frame, const Quaternion& value, bool refresh = true);
    bool SetKnotValue(int32_t index, const Quaternion& value);
    bool SetKnotStepValue(int32_t index, const Quaternion& value);
    Quaternion& GetValueAtFrame(Quaternion& out, int32_t frame) const;
    Quaternion GetValueAtFrame(int32_t frame) const
    {
        Quaternion q;
        return GetValueAtFrame(q, frame);
    }
    // The keys of a frame range (generated ones included) moved to start at 0,
    // or null when there are none.
    std::unique_ptr<BezierQ> CopyKeys(int32_t first, int32_t last) const;
    void PasteKeys(const BezierQ& source, int32_t offset, int32_t last);
    // Debug display: the path of the tip of one axis (letter X, Y or Z, 100
    // long) turned by every table entry, with the controls and the current
    // rotation. Other letters draw nothing.
    void DrawAxisTrace(class Draw3D* drawer, const Point3& origin, char axis, const Quaternion& current) const;

    // Control construction from the previous key P, the key Q, the next key N
    // and the spans before (la) and after (lb) the key; bias, continuity and
    // tension shape it (the curve passes 0 for all three).
    static Quaternion ComputeInControl(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la,
                                       float lb, float bias = 0.0f, float continuity = 0.0f, float tension = 0.0f);
    static Quaternion ComputeOutControl(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la,
                                        float lb, float bias = 0.0f, float continuity = 0.0f, float tension = 0.0f);
    // Both at once, as the two above give them: the arcs they share are
    // measured once.
    static void ComputeControls(const Quaternion& p, const Quaternion& q, const Quaternion& n, float la, float lb,
                                Quaternion* in, Quaternion* out, float bias = 0.0f, float continuity = 0.0f,
                                float tension = 0.0f);

    std::vector<QKnot> knots; // capacity slots; those at and past knotCount hold no key
    // While set, UpdateKnotTangents does nothing: a reader adding many keys one
    // by one updates every knot's tangents once at the end instead (each
    // knot's controls depend only on the keys around it, not on earlier ones).
    bool deferTangents = false;
    // While set, Recompute only sizes the tables: their entries are filled
    // when a value is first read from them (or FillTables is called). A
    // project read holds thousands of rotation channels, most of which
    // nothing reads before they are played, and filling a table is a
    // chain of slerps for every frame.
    bool deferTables = false;
    // Fills the tables a deferred Recompute left empty; nothing when none
    // are. Safe from several threads reading the curve at once.
    void FillTables() const
    {
        if (tablesPending.load(std::memory_order_acquire)) FillPendingTables();
    }

private:
    void Grow();
    void FillPendingTables() const;
    // The tables are sized but not filled.
    mutable std::atomic<bool> tablesPending{false};
};

// 2(Q·A)Q - A: A mirrored across Q on the great circle through both.
Quaternion ReflectQuaternion(const Quaternion& a, const Quaternion& q);
