// Drawing knots and segments (also as picking passes), their read-out labels,
// and the axis trace of a rotation curve.
#include "anim/curves/Bezier.h"
#include "anim/curves/BezierQ.h"
#include "draw/TextLabel.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewLabels.h"
#include "draw/EditKxDisplay.h"
#include "draw/ComponentDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Packed 0x00BBGGRR.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kHighlight = 0x0084FF;  // (255, 132, 0), the display highlight
constexpr uint32_t kLabelGreen = 0x80FF80;
constexpr uint32_t kLabelHighlight = 0x0084FF;

// Handle numbers in the pick record.
constexpr int32_t kOutHandle = 1;
constexpr int32_t kInHandle = 2;
constexpr int32_t kStepHandle = 3;

// Attaches an identity to whatever is drawn next, until the record changes or recording is
// switched off. Knots and segments are named by their curve and index, handles by their knot and
// handle number. The picking code reads indexWord back as its result; handle numbers start at 1
// because PickTangentHandle uses 0 for no hit.
void NameInPick(Draw3D* drawer, void* object, int32_t item, int32_t number)
{
    PickHit& record = drawer->CurrentPick();
    record.object = object;
    record.secondWord = item;
    record.indexWord = number;
    drawer->SetPickRecording(true);
}

void Symbol(Draw3D* drawer, const Point3& p) { drawer->DrawMarker3D(p.x, p.y, p.z); }

// The number of a label: "0.0" near zero, four decimals below 1, four
// significant digits up to 1000 and whole numbers above.
std::string LabelNumber(double v)
{
    // Four decimals would show such a value as 0.0000 or 0.0001, and a small negative one as
    // -0.0000.
    const double m = std::fabs(v);
    if (m <= 5e-5) return "0.0";
    char buffer[400];
    // For example 0.25 gives "0.2500", 12.3456 gives "12.35" and 12345.6 gives "12346". The widths
    // pad short numbers with leading blanks, which are stripped below. The buffer has room for the
    // roughly 310 characters that the largest double takes with %10.0f.
    const char* format = m < 1.0 ? "%6.4f" : m <= 1000.0 ? "%6.4g" : "%10.0f";
    std::snprintf(buffer, sizeof buffer, format, v);
    std::string text = buffer;
    const size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? std::string() : text.substr(start);
    if (text.size() > 128) text.resize(128);
    return text;
}

// A label record for the drawing layer's label operations.
TextLabel MakeLabel(const std::string& text, uint32_t colour)
{
    TextLabel label(text.c_str(), colour);
    label.enabled = 1;
    return label;
}

// Falls back to the knot's own value when the table is empty or too short, so labels still have a
// position after a table has been freed.
Point3 Entry(const PKnot& k, size_t i) { return i < k.frameTable.size() ? k.frameTable[i] : k.value; }

} // namespace

// Draws the segment that starts at this knot, then the knot symbol and, when selected, its
// handles. Normal drawing and the picking passes share this path, so what can be picked is exactly
// what is drawn; a pass differs only in which parts are named and recorded. The curve is needed
// just for naming hits, and a null one gives index 0.
void PKnot::Draw(Draw3D* drawer, bool ownerSelected, bool showKnots, bool highlightAll, bool pointStyle,
                 bool flagEnd, Bezier* curve)
{
    if (!drawer) return;
    const int32_t mode = theDrawers.pickMode;
    const int32_t index = curve ? curve->IndexOfKnot(this) : 0;

    // The segment.
    if (mode == kPickSegments) NameInPick(drawer, curve, index, index);
    uint32_t colour;
    // Highlighting wins over selection. When the owner is not selected, a selected segment shows
    // green only if the display option asks for it.
    if (segmentHighlighted || highlightAll)
        colour = kHighlight;
    else if (ownerSelected)
        colour = segmentSelected ? kGreen : kWhite;
    else
        colour = segmentSelected && EditKxDisplay.showSelectedSegments ? kGreen : kBlack;
    drawer->SetColourRGB(colour);
    // Without a table there is no segment to draw, but the knot symbol below still appears, since
    // it uses value.
    if (!frameTable.empty()) {
        if (this->mode == KnotMode::Step) {
            drawer->MoveToV(&stepValue);  // the jump at the key
            drawer->LineToV(&frameTable[0]);
        } else {
            drawer->MoveToV(&frameTable[0]);
        }
        for (size_t i = 1; i < frameTable.size(); i++) drawer->LineToV(&frameTable[i]);

        // Frame ticks across a selected segment, in the XZ plane.
        if (EditKxDisplay.showFrames && segmentSelected) {
            drawer->SetColourRGB(kYellow);
            const float length = float(frameTable.size());
            for (size_t i = 0; i < frameTable.size(); i++) {
                // The tick must lie across the direction of travel. For a direction (dx, dz) in
                // plan the vector (-dz, dx) is perpendicular, and scaling it to 2.5 on each side
                // makes every tick 5 units long. A direction with next to no horizontal part would
                // divide by about zero, so the tick then lies along Z.
                const Point3 d = UnitOrAsIs(DerivativeAt(float(i) / length));
                const float a = d.x, b = -d.z;
                const float s = std::sqrt(a * a + b * b);
                const Point3 half = s > 1e-5f ? Point3{b, 0.0f, a} * (2.5f / s) : Point3{0.0f, 0.0f, 2.5f};
                const Point3 from = frameTable[i] - half, to = frameTable[i] + half;
                drawer->MoveToV(&from);
                drawer->LineToV(&to);
            }
        }
    }
    // Recording changes over between segment and symbol: a segment pass must not register the
    // symbol, and a knot pass must not register the curve drawn above.
    if (mode == kPickSegments) drawer->SetPickRecording(false);
    if (mode == kPickKnots) NameInPick(drawer, curve, index, index);

    // The knot symbol and, for a selected knot, its handles.
    if (theComponentDrawContext.pointEdit) {
        // In point editing the symbol is drawn whatever showKnots says, and no handles are drawn.
        if (highlighted || highlightAll)
            colour = kHighlight;
        else if (!pointStyle)
            colour = selected ? kGreen : kWhite;
        else
            colour = selected ? kWhite : kBlack;
        drawer->SetColourRGB(colour);
        Symbol(drawer, value);
    } else if (showKnots && !theComponentDrawContext.suppressKnots) {
        if (highlighted || highlightAll)
            colour = kHighlight;
        else if (selected)
            colour = kGreen;
        else if (last && flagEnd)
            colour = kRed;
        else
            colour = kWhite;
        drawer->SetColourRGB(colour);
        Symbol(drawer, value);
        if (selected) {
            const bool step = this->mode == KnotMode::Step;
            const Point3 h1 = value + outTangent;
            drawer->MoveToV(&value);
            drawer->LineToV(&h1);
            // The incoming segment of a step knot ends at stepValue, so its in handle hangs from
            // there, while the out handle starts from value.
            const Point3 e = step ? stepValue : value;
            const Point3 h2 = e + inTangent;
            if (mode == kPickHandles && step) NameInPick(drawer, this, kStepHandle, kStepHandle);
            drawer->MoveToV(&e);
            drawer->LineToV(&h2);
            if (mode == kPickHandles) NameInPick(drawer, this, kOutHandle, kOutHandle);
            Symbol(drawer, h1);
            if (mode == kPickHandles) NameInPick(drawer, this, kInHandle, kInHandle);
            Symbol(drawer, h2);
            if (step) {
                if (mode == kPickHandles) NameInPick(drawer, this, kStepHandle, kStepHandle);
                Symbol(drawer, stepValue);
            }
            // Clears the name and stops recording, so that drawing after this knot is not taken
            // for one of its handles.
            if (mode == kPickHandles) {
                drawer->CurrentPick().Clear();
                drawer->SetPickRecording(false);
            }
        }
    }
    if (mode == kPickKnots) drawer->SetPickRecording(false);
}

void PKnot::DrawSegmentLength(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const
{
    // Guarantees that entry first + 1 exists below: a length of 3 uses entries 1 and 2, a length
    // of 11 entries 5 and 6.
    if (!drawer || segmentLength < 2 || frameTable.size() < size_t(segmentLength)) return;
    size_t first = 0;
    double length;
    if (segmentLength == 2) {
        length = Distance(frameTable[0], frameTable[1]);  // a straight segment
    } else {
        first = size_t(segmentLength / 2);
        length = arcLength;
    }
    // The number is measured before the matrix is applied; the matrix only places the label.
    const TextLabel label = MakeLabel(LabelNumber(length), segmentHighlighted ? kLabelHighlight : kLabelGreen);
    DrawLengthLabel(view, drawer, matrix.TransformPoint(frameTable[first]), matrix.TransformPoint(frameTable[first + 1]),
                    label);
}

void PKnot::DrawCoordinates(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const
{
    if (!drawer) return;
    // Unlike the segment length, the text shows the position after the matrix.
    const Point3 p = matrix.TransformPoint(Entry(*this, 0));
    const TextLabel label = MakeLabel(FormatPoint3Text(p), highlighted ? kLabelHighlight : kLabelGreen);
    DrawPointLabel(view, drawer, p, label);
}

// The angle is taken between the straight lines to the neighbouring knots, not between the
// tangents. Neighbours at right angles give a cosine of 0 and the text "90 Deg".
void PKnot::DrawCornerAngle(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix, const PKnot* previous,
                            const PKnot* next) const
{
    if (!drawer || !previous || !next) return;
    const Point3 k = matrix.TransformPoint(Entry(*this, 0));
    const Point3 p = matrix.TransformPoint(Entry(*previous, 0));
    const Point3 n = matrix.TransformPoint(Entry(*next, 0));
    const Point3 a = UnitOrAsIs(p - k), b = UnitOrAsIs(n - k);
    // Rounding can take the cosine of unit vectors just past ±1.
    const double cosine = std::clamp(double(Dot(a, b)), -1.0, 1.0);
    const double degrees = std::acos(cosine) * 57.29577951308238;
    const bool lit = highlighted || (previous->segmentHighlighted && next->segmentHighlighted);
    const TextLabel label = MakeLabel(LabelNumber(degrees) + " Deg", lit ? kLabelHighlight : kLabelGreen);
    DrawAngleLabel(view, drawer, k, p, n, label);
}

void Bezier::DrawLabels(ViewProjection* view, Draw3D* drawer, const Float4x4& matrix) const
{
    const int32_t n = knotCount;
    for (int32_t i = 0; i < n; i++) {
        const PKnot& k = knots[i];
        // Neighbours wrap round at both ends, so these references are valid even for a single
        // knot, which is then its own neighbour. Whether a wrapped neighbour really adjoins is
        // decided by the closed tests below.
        const PKnot& previous = knots[i == 0 ? n - 1 : i - 1];
        const PKnot& next = knots[i == n - 1 ? 0 : i + 1];
        // The last knot of an open curve starts no segment and so gets no length label. The corner
        // angle is nested here, so it also depends on the length option and needs the segments on
        // both sides selected.
        if (EditKxDisplay.showLengthLabels && k.segmentSelected && (closed || i != n - 1)) {
            k.DrawSegmentLength(view, drawer, matrix);
            // Knot 0 of an open curve has no segment before it.
            const bool previousSelected = previous.segmentSelected && (i != 0 || closed);
            if (k.mode == KnotMode::Corner && previousSelected)
                k.DrawCornerAngle(view, drawer, matrix, &previous, &next);
        }
        if (EditKxDisplay.showCoordinateLabels && k.selected) k.DrawCoordinates(view, drawer, matrix);
    }
}

// Shows a rotation curve as the path of the tip of an arm 100 units long, laid along one axis and
// turned by each orientation about origin. Any axis other than the capitals X, Y and Z draws
// nothing.
void BezierQ::DrawAxisTrace(Draw3D* drawer, const Point3& origin, char axis, const Quaternion& current) const
{
    if (!drawer) return;
    Point3 arm;
    switch (axis) {
    case 'X': arm = {100.0f, 0.0f, 0.0f}; break;
    case 'Y': arm = {0.0f, 100.0f, 0.0f}; break;
    case 'Z': arm = {0.0f, 0.0f, 100.0f}; break;
    default: return;
    }
    // The rotation matrix normalises the quaternion (a tiny one is the identity).
    auto tip = [&](const Quaternion& q) {
        Point3 turned;
        q.RotatedVector(turned, arm);
        return origin + turned;
    };
    auto lineTo = [&](const Point3& p) { drawer->LineToV(&p); };
    auto moveTo = [&](const Point3& p) { drawer->MoveToV(&p); };
    auto marker = [&](const Point3& p) { drawer->DrawMarker3DAlt(p.x, p.y, p.z); };

    // The tables have to be filled before the loop reads them.
    FillTables();
    for (int32_t k = 0; k < knotCount; k++) {
        const QKnot& key = knots[k];
        const bool even = k % 2 == 0;
        const Point3 value = tip(key.value);
        drawer->SetColourAlt(even ? 0xFFFFFF : 0xB2B2B2);
        moveTo(origin);
        lineTo(value);
        // Entry 0 is the key's own value, where the line already stands. Both limits are tested
        // because segmentLength and the table size can differ.
        for (int32_t j = 1; j < key.segmentLength && size_t(j) < key.frameTable.size(); j++) {
            const Point3 p = tip(key.frameTable[j]);
            lineTo(p);
            marker(p);
        }
        drawer->SetColourAlt(even ? 0x00FF00 : 0x00C000);
        // The controls are whole orientations, not offsets from the key as a PKnot's tangents are,
        // so they go through tip directly.
        const Point3 out = tip(key.outControl);
        marker(out);
        moveTo(out);
        lineTo(value);
        drawer->SetColourAlt(even ? 0x0000FF : 0x0000C0);
        const Point3 in = tip(key.inControl);
        marker(in);
        moveTo(in);
        lineTo(value);
    }
    // The current orientation is drawn last, as a single arm from the origin.
    drawer->SetColourAlt(0xFF8040);
    moveTo(origin);
    lineTo(tip(current));
}
