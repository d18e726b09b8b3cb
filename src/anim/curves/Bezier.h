// Bezier: the key curve of point and float channels (floats in x), and the
// outline of spline paths, text glyphs and element motion paths. Its PKnots are
// joined by cubic Bezier segments whose tangents are computed automatically
// unless edited.
//
// On a spatial curve (a shape in space) tangents ignore segment lengths and
// tables are built for uniform speed; segment lengths then count steps, not
// frames.
#pragma once

#include "anim/curves/BezierBase.h"

#include <memory>
#include <vector>

class Draw3D;
class ViewProjection;

class Bezier : public BezierBase {
public:
    Bezier() = default;
    Bezier(const Bezier& other);
    ~Bezier() override = default;

    int32_t GetKind() const override { return 2; }
    void Transform(const Float4x4& matrix) override;
    void DeleteKnot(int32_t index) override;
    void UpdateKnotTangents(int32_t index) override;
    PKnot* GetKnot(int32_t index) override;
    const PKnot* GetKnot(int32_t index) const { return const_cast<Bezier*>(this)->GetKnot(index); }
    int32_t IndexOfKnot(const KnotBase* knot) const override;
    int32_t FindKnotAtFrame(int32_t frame) const override { return FindKnotIn(knots, frame); }
    void MarkLastKnot() override { MarkLastIn(knots); }
    int32_t LocateKey(int32_t frame, int32_t* start, bool* atKey) const override
    {
        return LocateKeyIn(knots, frame, start, atKey);
    }
    void SetClosed(bool closed) override;

    // Appends a knot after the last one; its index.
    int32_t AddKnot(const Point3& value);
    // Inserts before the knot at index (0..knotCount). The new knot's tangents
    // are left for the caller to refresh.
    void InsertKnot(int32_t index, const Point3& value, int32_t frame);
    // With refresh, the keyed knot and its neighbours get automatic tangents.
    void SetKey(int32_t frame, const Point3& value, bool refresh);
    // Mirroring applies to Smooth and Limit keys: the other tangent points the
    // opposite way, scaled by the ratio of the neighbouring spans.
    bool SetOutTangent(int32_t index, const Point3& tangent, bool mirror);
    bool SetInTangent(int32_t index, const Point3& tangent, bool mirror);
    bool SetKnotValue(int32_t index, const Point3& value);
    bool SetKnotStepValue(int32_t index, const Point3& value);
    bool GetKnotValue(Point3& out, int32_t index) const;
    // which: 1 out tangent, 2 in tangent, 3 step value; (0, 0, 0) for others.
    bool GetKnotVector(Point3& out, int32_t index, int32_t which) const;
    Point3& GetValueAtFrame(Point3& out, int32_t frame) const;
    Point3 GetValueAtFrame(int32_t frame) const
    {
        Point3 p;
        return GetValueAtFrame(p, frame);
    }
    // Component-wise range of every key and table entry.
    void GetValueBounds(Point3& minimum, Point3& maximum) const;
    // The keys of a frame range (generated keys excepted) moved to start at 0,
    // or null when there are none.
    std::unique_ptr<Bezier> CopyKeys(int32_t first, int32_t last) const;
    // Sets the source's keys, shifted by offset, up to the last frame.
    void PasteKeys(const Bezier& source, int32_t offset, int32_t last);
    bool SelectKnot(int32_t index);
    bool SelectSegment(int32_t index);
    bool DeselectSegment(int32_t index);

    // Outline sampling (SplineOutline.cpp). Each fills out with the curve's N
    // samples, aligned sample for sample, and returns N. Curves of two or more
    // knots, recomputed since their last change.
    int32_t Tessellate(std::vector<Point3>& out) const;
    int32_t TessellateTangents(std::vector<Point3>& out) const;
    // 0x10000 | knot index on the first sample of a Corner or Step knot, else 0.
    int32_t TessellateCornerMarks(std::vector<int32_t>& out) const;
    // The knots' up vectors blended along their segments (call UpdateUpVectors first).
    int32_t TessellateUpVectors(std::vector<Point3>& out) const;
    // Recomputes the knots' up vectors from the curve's bending when it changed.
    // True when nothing had changed or some knot had a defined normal.
    bool UpdateUpVectors();
    // The plane through knot index bisecting the corner between its segments:
    // normal·x = offset.
    bool GetMiterPlane(int32_t index, Point3& normal, float& offset) const;
    // ±8 per turn of the knot polygon in the XY plane: -8 counter-clockwise.
    int32_t GetWinding() const;

    // The label pass of a path (CurveDraw.cpp): lengths of selected segments
    // and angles of corners between them, coordinates of selected knots, as
    // the editors' label toggles ask. matrix takes the curve to the world.
    void DrawLabels(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const;

    // Picking and path sampling (CurvePick.cpp). Pointer positions are pixels
    // of the pane; transform is the curve's matrix as 16 floats.
    bool PickKnot(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index);
    bool PickSegment(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index);
    // index receives the handle number: 1 out tangent, 2 in tangent, 3 step value.
    bool PickTangentHandle(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t& index);
    // Selects (or, with deselect, clears) the knots inside x0 <= x < x1,
    // y0 <= y < y1; how many changed.
    int32_t SelectKnotsInRect(const ViewProjection* pane, const float transform[16], const int32_t rect[4], bool deselect);
    // A fraction of the total arc length as a segment, the knot it runs to and
    // a fraction of the segment's arc length.
    void FindArcPosition(float fraction, int32_t& segment, int32_t& next, float& segmentFraction) const;
    Point3& GetPointAtArcFraction(Point3& out, float fraction) const;
    // Not normalised.
    Point3& GetTangentAtArcFraction(Point3& out, float fraction) const;
    // Updates the up vectors first.
    Quaternion& GetOrientationAtArcFraction(Quaternion& out, float fraction);
    // Unit direction of travel at a frame; (0, 0, 0) on an empty curve.
    Point3& GetDirectionAtFrame(Point3& out, int32_t frame) const;

    bool angle = false; // values are angles in degrees, in x

    // Selects how InsertKnot fills the new slot; the editor toggles it. On (the
    // default) resets the slot; off appends and shifts, keeping the displaced
    // knot's other fields, and skips the distance rule of spatial tangents.
    static inline bool insertSwitch = true;

    std::vector<PKnot> knots; // capacity slots; those at and past knotCount hold no key

private:
    // A larger array: (3 × capacity + 8) / 2 slots, the keys copied in order.
    void Grow();
    // The index of the best hit of one picking pass (3 knots, 4 segments).
    bool PickIndex(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t mode, int32_t& index);
    // One picking pass drawing every knot in the mode (3 knots, 4 segments,
    // 5 handles) with a pick rectangle of the pointer ± margin pixels. The
    // hits stay in the picking drawer, which the pass leaves in the
    // returned pointer (null when there is none).
    Draw3D* RunPickPass(ViewProjection* pane, const float transform[16], int32_t x, int32_t y, int32_t mode,
                        int32_t margin);
};
