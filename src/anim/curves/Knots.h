// Key knots: one key of a key curve plus the segment that starts at it.
//
// Each knot owns a per-frame table of its segment: segmentLength entries, both
// ends included, entry j being the value at frame + j. Curves keep their knots
// by value in one array, ask each knot to rebuild its table after a change and
// read values at a frame by indexing the tables. PKnot carries a point or float
// (cubic Bezier segments), BKnot a boolean (step segments) and QKnot a rotation
// (spherical cubic segments).
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class BezierBase;
class Bezier;
class Draw3D;
class ViewProjection;

// How a key treats its neighbours. Values outside 0..3 may come from files.
enum class KnotMode : int32_t {
    Corner = 0,
    Smooth = 1, // the default
    Step = 2,
    Limit = 3,
};

// The letter of a mode in the project file: "C", "S", "T", "L", "?" for others.
const char* KnotModeLetter(KnotMode mode);
// Smooth and Limit keys ask for long automatic segments and collinear tangents.
inline bool IsSmoothMode(KnotMode mode) { return mode == KnotMode::Smooth || mode == KnotMode::Limit; }

// Segment lengths count table entries; user lengths are requests (0 = automatic).
constexpr int32_t kMaxSegmentLength = 5000;
constexpr int32_t kMaxUserSegmentLength = 4999;
// No key lies past this frame, and no scene or sequence is longer than the
// frames a key may have: every channel keeps a byte per frame, and a project
// file holding more is refused or shortened on reading.
constexpr int32_t kMaxKeyFrame = 999999;
constexpr int32_t kMaxFrameCount = kMaxKeyFrame + 1;

class KnotBase {
public:
    KnotBase() = default;
    virtual ~KnotBase() = default;

    // Length of the segment to next, stored in arcLength. Only point knots measure.
    virtual float GetArcLength(const KnotBase* next);
    // Rebuilds the table with count entries; next is null when count is 1.
    virtual void BuildFrameTable(int32_t count, const KnotBase* next) = 0;
    virtual void FreeFrameTable() = 0;

    // Stores the mode; unless skipTangents, the curve recomputes this knot's
    // automatic tangents (and its predecessor's, and knot 0's on a closed curve,
    // when this is the last knot). No recompute.
    void SetMode(BezierBase* curve, KnotMode mode, bool skipTangents);
    // Ignored outside 1..5000 or when unchanged; frees the table otherwise.
    void SetSegmentLength(int32_t length);
    // 0 hands the knot back to automatic lengths; 1..4999 fixes its segment
    // (the last knot of an open curve only keeps the request). Anything else,
    // or an unchanged value, is ignored.
    void SetUserSegmentLength(BezierBase* curve, int32_t length);

    float weight = 0.0f;
    float arcLength = 0.0f;
    KnotMode mode = KnotMode::Smooth;
    bool selected = false;
    bool segmentSelected = false;
    bool highlighted = false;        // hover; not copied by assignment
    bool segmentHighlighted = false; // hover; not copied by assignment
    bool last = false;
    bool spatial = false;
    bool generated = false;
    bool generatedEnd = false;
    int32_t frame = 0;
    int32_t segmentLength = 0;
    int32_t userSegmentLength = 0;
    uint32_t graphSelectionMask = 0;
    // How motion leaves this key into the next segment (0 steady, 3 ease
    // out, 4 hard out) and arrives at it from the one before (0 steady, 1
    // ease in, 2 hard in), each over a number of frames.
    int32_t easeOutMode = 0, easeOutFrames = 0;
    int32_t easeInMode = 0, easeInFrames = 0;

protected:
    // Copies every field but the two hover highlights.
    KnotBase(const KnotBase& other) { AssignBase(other); }
    KnotBase& operator=(const KnotBase& other)
    {
        AssignBase(other);
        return *this;
    }
    void AssignBase(const KnotBase& other);
};

// A point (or a float in x) key with cubic Bezier segments.
class PKnot : public KnotBase {
public:
    PKnot() = default;
    PKnot(const PKnot& other) : KnotBase() { *this = other; }
    // Copies everything but the hover highlights and the direction; the table
    // is copied when the source has one.
    PKnot& operator=(const PKnot& other);
    // Back to a freshly constructed knot.
    void Reset();

    float GetArcLength(const KnotBase* next) override;
    void BuildFrameTable(int32_t count, const KnotBase* next) override;
    void FreeFrameTable() override;
    bool HasTable() const { return !frameTable.empty(); }

    // Curve parameter at which the arc from this knot reaches fraction × the
    // stored arc length (the curve must have been recomputed).
    float ParameterAtArcFraction(const PKnot* next, float fraction) const;
    // The orientation looking along the segment there, its up vector blended
    // between this knot's and next's.
    Quaternion& OrientationAtArcFraction(Quaternion& out, const PKnot* next, float fraction) const;
    // Unit tangent at parameter t from the cached end data (a tangent too short
    // to normalise is returned as it is).
    Point3& DirectionAt(Point3& out, float t) const;
    // The derivative at parameter t from the cached end data, not normalised.
    Point3 DerivativeAt(float t) const;
    // Inserts a knot at the middle of this knot's segment; the new knot or null.
    PKnot* SplitSegment(Bezier* curve);
    // Box (min x, y, z, max x, y, z) of the table under the matrix (identity
    // when null), points as row vectors. With selectedOnly, false unless the
    // knot or its segment is selected, and only the knot itself unless its
    // segment is. The box is overwritten, not merged.
    bool GetBounds(float box[6], const Float4x4* matrix, bool selectedOnly) const;
    // Points and directions under the matrix; nothing is renormalised.
    void Transform(const Float4x4& matrix);

    // Drawing and labels (CurveDraw.cpp). Draw names each pickable piece in the
    // drawer's pick record while picking.
    void Draw(Draw3D* drawer, bool ownerSelected, bool showKnots, bool highlightAll, bool pointStyle,
              bool flagEnd, Bezier* curve);
    void DrawSegmentLength(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const;
    void DrawCoordinates(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const;
    void DrawCornerAngle(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix, const PKnot* previous,
                         const PKnot* next) const;

    Point3 value;
    std::vector<Point3> frameTable;
    Point3 outTangent = {10.0f, 0.0f, 0.0f};
    Point3 inTangent = {10.0f, 0.0f, 0.0f};
    Point3 direction;   // valid after a table build of two or more entries
    Point3 nextInTangent;
    Point3 endPoint;
    Point3 upVector = {0.0f, 0.0f, 1.0f};
    Point3 stepValue;
    bool angle = false; // x is an angle in degrees

private:
    // The four control points of the segment to next as the table build sees
    // them (step value, angle wrap); wrap tells whether x was wrapped.
    void SegmentControls(const PKnot* next, Point3 p[4], bool& wrap) const;
};

// A boolean key; its value holds up to the frame before the next key.
class BKnot : public KnotBase {
public:
    BKnot() = default;
    BKnot(const BKnot& other) : KnotBase() { *this = other; }
    BKnot& operator=(const BKnot& other);
    void Reset();

    void BuildFrameTable(int32_t count, const KnotBase* next) override;
    void FreeFrameTable() override;
    bool HasTable() const { return !frameTable.empty(); }

    int32_t value = 1;
    std::vector<int32_t> frameTable;
};

// A rotation key with spherical cubic segments.
class QKnot : public KnotBase {
public:
    QKnot() = default;
    QKnot(const QKnot& other) : KnotBase() { *this = other; }
    QKnot& operator=(const QKnot& other);
    void Reset();

    void BuildFrameTable(int32_t count, const KnotBase* next) override;
    void FreeFrameTable() override;
    bool HasTable() const { return !frameTable.empty(); }
    // BuildFrameTable in two steps: the table sized for count entries (what
    // the curve's frames need), then its entries filled from next, which
    // costs far more and may wait until a value is read.
    void SizeFrameTable(int32_t count);
    void FillFrameTable(const QKnot* next);

    Quaternion GetValue() const { return value; }
    Quaternion GetStepValue() const { return stepValue; }
    Quaternion GetOutControl() const { return outControl; }
    Quaternion GetInControl() const { return inControl; }
    // Table entry index, or the identity outside 0..segmentLength - 1.
    Quaternion GetFrameValue(int32_t index) const;

    Quaternion value;
    std::vector<Quaternion> frameTable;
    Quaternion outControl; // second control point of the outgoing segment
    Quaternion inControl;  // third control point of the arriving segment
    Quaternion stepValue;
};

// The cubic Bezier of four control points at t, component by component.
Point3 BezierPoint(const Point3 p[4], float t);
// Its derivative at t.
Point3 BezierDerivative(const Point3 p[4], float t);
