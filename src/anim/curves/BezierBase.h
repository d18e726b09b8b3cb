// BezierBase: the shared model of the three key curves (BezierB, Bezier,
// BezierQ). Knot i sits at frame f(i): f(0) is the start frame and
// f(i + 1) = f(i) + L(i) - 1, L(i) being knot i's segment length. Knot i's table
// holds the L(i) values of frames f(i) .. f(i + 1), so a value at a frame is one
// table lookup. On an open curve the last knot's length is 1; a closed curve of
// three or more knots has a closing segment from the last knot back to knot 0.
//
// Every edit ends with Recompute, which every reader of tables, key frames and
// arc lengths relies on.
#pragma once

#include "anim/curves/Knots.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A smooth key's tangents reach a third of the way toward its neighbours.
constexpr float kThird = 0.333333f;

class BezierBase {
public:
    BezierBase() = default;
    BezierBase(const BezierBase&) = default; // derived copies copy their knots
    BezierBase& operator=(const BezierBase&) = delete;
    virtual ~BezierBase() = default;

    // 0 BezierB, 2 Bezier, 3 BezierQ.
    virtual int32_t GetKind() const = 0;
    // Clears every knot's selected and segment selected flags; how many knots
    // had been selected.
    virtual uint32_t DeselectAllKnots();
    virtual void Transform(const Float4x4& matrix) = 0;
    // Removes a knot, merging its segment into the previous one.
    virtual void DeleteKnot(int32_t index) = 0;
    virtual void UpdateKnotTangents(int32_t index) = 0;
    // Null outside 0..knotCount - 1.
    virtual KnotBase* GetKnot(int32_t index) = 0;
    const KnotBase* GetKnot(int32_t index) const { return const_cast<BezierBase*>(this)->GetKnot(index); }
    // The knot's position in the array: 0 without an array, -1 for a knot that
    // is not in it.
    virtual int32_t IndexOfKnot(const KnotBase* knot) const = 0;
    virtual void SetClosed(bool closed) = 0;

    // Automatic lengths, key frames, tables and arc lengths.
    void Recompute();
    // Builds the table of a knot for Recompute: count entries toward next
    // (null when count is 1). A curve may leave the entries for later.
    virtual void BuildKnotTable(KnotBase* knot, int32_t count, const KnotBase* next)
    {
        knot->BuildFrameTable(count, next);
    }
    // While held, Recompute only notes that it is due; the last release runs
    // it once. A reader putting in a long curve knot by knot holds it, where
    // each edit's own Recompute would go over the whole curve again. Nothing
    // an edit computes for the next one comes from Recompute: tangents take
    // their automatic lengths themselves.
    void HoldRecompute() { recomputeHolds++; }
    void ReleaseRecompute();
    // A run of keys set one after another (a read): while it is open the
    // curve knows where its last key stands, so a key set at or past it and
    // the search for it take no walk over the keys, and the last-knot flags
    // are given once when it ends. Only setting keys, their modes and
    // tangents may change the curve during a run.
    void BeginKeyRun();
    void EndKeyRun();
    // Gives a knot's segment its automatic length unless it has a user length.
    void SetAutoSegmentLength(int32_t index);
    // Automatic tangents of the knot and its neighbours, then Recompute.
    bool RefreshKnot(int32_t index);
    bool SetKnotUserLength(int32_t index, int32_t length);

    // The notice of a key refused for lying more than a segment's reach
    // from its neighbour (a reader that settles which keys those are itself
    // tells them as the setter does).
    void NoticeKeyTooFar() const;
    // Index of the key at exactly the frame, else -1.
    virtual int32_t FindKnotAtFrame(int32_t frame) const;
    // Frame of knot index; index = knotCount gives the end of the last segment.
    // -1 for a negative index, one past knotCount or an empty curve.
    int32_t GetKnotFrame(int32_t index) const;
    // The segment holding the frame: false before the start or at or past the
    // end of the last segment.
    bool FindSegmentAtFrame(int32_t frame, KnotBase*& knot, int32_t& offset, KnotBase*& next);
    bool DeleteKeyAtFrame(int32_t frame);
    // Stores the mode of the key at exactly the frame; tangents stay.
    void SetKeyModeAtFrame(int32_t frame, KnotMode mode, int32_t unused = 0);
    // Keys are walked through their user segment lengths here and below.
    int32_t DeleteKeysInRange(int32_t first, int32_t last);
    void InsertFrames(int32_t frame, int32_t count);
    void DeleteFrames(int32_t frame, int32_t count);
    // Spans (length - 1) of the segments around a knot; 1 and 1 on spatial
    // curves, outside the knots and below two knots.
    void GetNeighbourSegmentLengths(int32_t index, float& in, float& out) const;
    // Whether the stored flag changed; false for an index outside the knots.
    bool SetKnotHighlight(int32_t index, bool flag);
    bool SetSegmentHighlight(int32_t index, bool flag);

    int32_t knotCount = 0;
    int32_t capacity = 0;
    int32_t startFrame = 0;
    float weightSum = 0.0f;
    float totalArcLength = 0.0f;
    int32_t recomputeHolds = 0;
    bool recomputePending = false;
    bool keyRun = false;
    // The run's last key: its index (-1: to be found again) and frame.
    mutable int32_t runLastIndex = -1;
    mutable int32_t runLastFrame = 0;
    bool closed = false;
    bool spatial = false;
    bool flatten = false;
    bool changed = true;

protected:
    // Knot storage shared by the three curves: each keeps its own kind of knot
    // in a vector of capacity slots, the first knotCount in use.
    template <typename K>
    void CopyKnots(std::vector<K>& knots, const std::vector<K>& from)
    {
        capacity = knotCount;
        knots.assign(from.begin(), from.begin() + knotCount);
    }
    template <typename K>
    K* KnotAt(std::vector<K>& knots, int32_t index)
    {
        return index < 0 || index >= knotCount ? nullptr : &knots[size_t(index)];
    }
    // 0 for an empty curve, -1 for a knot that is not one of this curve's.
    template <typename K>
    static int32_t IndexIn(const std::vector<K>& knots, const KnotBase* knot)
    {
        if (knots.empty()) return 0;
        const K* p = dynamic_cast<const K*>(knot);
        if (!p) return -1;
        const uintptr_t base = reinterpret_cast<uintptr_t>(knots.data());
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        if (at < base || (at - base) % sizeof(K) != 0) return -1;
        const uintptr_t index = (at - base) / sizeof(K);
        return index < knots.size() ? int32_t(index) : -1;
    }
    // A fresh knot at the end, linked after the last one (which gets its
    // normal segment length back); the caller fills its value. A slot left by
    // a deleted knot passes on none of that knot's mode, length or flags.
    // spareSlots keeps that many slots free after the knots: point curves
    // grow one knot earlier than the others.
    template <typename K>
    K& AppendKnot(std::vector<K>& knots, int32_t spareSlots = 0)
    {
        if (knotCount + spareSlots >= capacity) GrowKnots(knots);
        K& k = knots[size_t(knotCount)];
        k.Reset();
        k.last = true;
        k.SetSegmentLength(closed ? 10 : 1);
        if (knotCount > 0) {
            k.weight = 1.0f;
            weightSum += 1.0f;
            K& previous = knots[size_t(knotCount - 1)];
            previous.SetSegmentLength(previous.userSegmentLength != 0 ? previous.userSegmentLength : 10);
            previous.last = false;
        }
        knotCount++;
        return k;
    }
    // Removes knot index unless merging its segment would pass the longest
    // segment (a notice then says so); the curve is recomputed either way.
    template <typename K>
    void RemoveKnot(std::vector<K>& knots, int32_t index, const char* curveName)
    {
        if (index < 0 || index >= knotCount) return;
        if (!PrepareKnotDeletion(index, curveName)) return;
        for (int32_t j = index; j < knotCount - 1; j++) knots[size_t(j)] = knots[size_t(j + 1)];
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
    // The keys from first to last, moved to start at frame 0, in a new curve
    // of the same kind with their modes; null when none lies in the range.
    // Point curves leave out the knots they generated themselves.
    template <typename C>
    static std::unique_ptr<C> CopyKeysOf(const C& curve, int32_t first, int32_t last, bool skipGenerated = false)
    {
        std::unique_ptr<C> copy;
        int32_t f = curve.startFrame;
        for (int32_t i = 0; i < curve.knotCount; i++) {
            const auto& k = curve.knots[size_t(i)];
            if (f > last) break;
            if (f >= first && !(skipGenerated && k.generated)) {
                if (!copy) copy = std::make_unique<C>();
                copy->SetKey(f - first, k.value, true);
                copy->SetKeyModeAtFrame(f - first, k.mode);
            }
            f += k.userSegmentLength - 1;
        }
        return copy;
    }
    // Keys the source's keys into the curve from the source's start + offset
    // up to frame last, with their modes; a curve may paste into itself.
    template <typename C>
    static void PasteKeysInto(C& curve, const C& source, int32_t offset, int32_t last)
    {
        if (&source == &curve) {
            const C copy(source);
            PasteKeysInto(curve, copy, offset, last);
            return;
        }
        int32_t g = source.startFrame + offset;
        for (int32_t i = 0; i < source.knotCount; i++) {
            const auto& k = source.knots[size_t(i)];
            if (g > last) break;
            curve.SetKey(g, k.value, true);
            const int32_t found = curve.FindKnotAtFrame(g);
            if (found >= 0) curve.knots[size_t(found)].mode = k.mode;
            g += k.userSegmentLength - 1;
        }
    }
    // Sets one field of knot index and recomputes; false outside the knots.
    template <typename K, typename V>
    bool SetKnotField(std::vector<K>& knots, int32_t index, V K::*field, const V& value)
    {
        K* k = KnotAt(knots, index);
        if (!k) return false;
        k->*field = value;
        Recompute();
        return true;
    }
    // InsertKnot's append-then-shift form, after the caller appended a knot of
    // the value: the knots from index move up one, and the knot at index, which
    // keeps the displaced knot's other fields, becomes a Smooth key of the value
    // at the frame with no table.
    template <typename K, typename V>
    void ShiftInAppendedKnot(std::vector<K>& knots, int32_t index, const V& value, int32_t frame)
    {
        for (int32_t j = knotCount - 1; j > index; j--) knots[size_t(j)] = knots[size_t(j - 1)];
        K& k = knots[size_t(index)];
        k.value = value;
        k.FreeFrameTable();
        k.SetMode(this, KnotMode::Smooth, false);
        k.frame = frame;
        MarkLastKnot();
        Recompute();
    }
    template <typename K>
    void GrowKnots(std::vector<K>& knots)
    {
        capacity = (3 * capacity + 8) / 2;
        knots.resize(size_t(capacity));
    }

    // Automatic length of the segment from k to n: 10 next to a Smooth or Limit
    // key, else 2.
    static int32_t AutoSegmentLength(const KnotBase* k, const KnotBase* n);
    // Gives the last flag to the last knot only.
    virtual void MarkLastKnot();
    // Where SetKeyWith puts a key at the frame (not before the start, on a
    // curve with keys): the index of the key at the frame (*atKey set) or
    // of the knot whose segment holds it strictly inside, *start being that
    // knot's frame; -1 past the last key, *start being the last key's frame.
    virtual int32_t LocateKey(int32_t frame, int32_t* start, bool* atKey) const;
    // The three walks above over a curve's own knot array, which the curves
    // keeping many keys use: a walk over the knots through GetKnot calls the
    // curve once per knot, and keys are read and set one after another.
    // In a run, for a frame at or past the last key: true with that key's
    // index and frame, which the walks below would reach last.
    bool RunLastKey(int32_t frame, int32_t* index, int32_t* lastFrame) const;
    template <typename K>
    int32_t FindKnotIn(const std::vector<K>& knots, int32_t frame) const
    {
        int32_t last = 0, lastFrame = 0;
        if (RunLastKey(frame, &last, &lastFrame)) return frame == lastFrame ? last : -1;
        int32_t f = startFrame;
        for (int32_t i = 0; i < knotCount; i++) {
            if (f == frame) return i;
            f += knots[size_t(i)].segmentLength - 1;
        }
        return -1;
    }
    template <typename K>
    void MarkLastIn(std::vector<K>& knots)
    {
        if (keyRun) return;
        for (int32_t i = 0; i < knotCount; i++) knots[size_t(i)].last = i == knotCount - 1;
    }
    template <typename K>
    int32_t LocateKeyIn(const std::vector<K>& knots, int32_t frame, int32_t* start, bool* atKey) const
    {
        int32_t last = 0, lastFrame = 0;
        if (RunLastKey(frame, &last, &lastFrame))
            return LocateFromLastKey(frame, last, lastFrame, knots[size_t(last)].segmentLength, start, atKey);
        int32_t f = startFrame;
        for (int32_t i = 0; i < knotCount; i++) {
            const int32_t end = f + knots[size_t(i)].segmentLength - 1;
            if (frame == f || (frame > f && frame < end)) {
                *start = f;
                *atKey = frame == f;
                return i;
            }
            if (i == knotCount - 1) break;
            f = end;
        }
        *start = f;
        return -1;
    }
    // LocateKey's answer for a frame at or past the last key.
    static int32_t LocateFromLastKey(int32_t frame, int32_t last, int32_t lastFrame, int32_t lastLength,
                                     int32_t* start, bool* atKey)
    {
        *start = lastFrame;
        const int32_t end = lastFrame + lastLength - 1;
        if (frame == lastFrame || (frame > lastFrame && frame < end)) {
            *atKey = frame == lastFrame;
            return last;
        }
        return -1;
    }
    // The key setter shared by the three curves. insert (index, frame) adds a
    // knot holding the key's value, assign (index) replaces a key's value.
    // Refused with a notice for a negative frame or a key too far from its
    // neighbour for one segment.
    void SetKeyWith(int32_t frame, bool refresh, const char* curveName,
                    const std::function<void(int32_t, int32_t)>& insert,
                    const std::function<void(int32_t)>& assign);
    // DeleteKnot's first steps: false (with a notice) when merging the knot's
    // segment into the previous one would pass the longest segment; otherwise
    // merges the user lengths or moves the start frame.
    bool PrepareKnotDeletion(int32_t index, const char* curveName);
    // The knot whose segment holds the frame and the frame's offset in it; -1
    // before the start or at or past the end of the last segment.
    int32_t SegmentAtFrame(int32_t frame, int32_t& offset) const;
    // The knot and table entry a value lookup reads at the frame: past the end,
    // the last knot's last entry. -1 on an empty curve or before the start
    // (where the value is knot 0's).
    int32_t FrameTableEntry(int32_t frame, int32_t& entry) const;
    // Whether a key (walked by user lengths) lies in first..last.
    bool FindKeyInRange(int32_t first, int32_t last) const;
    // "Bezier", "BezierB" or "BezierQ", the prefix of the curve's notices.
    const char* CurveName() const;
};
