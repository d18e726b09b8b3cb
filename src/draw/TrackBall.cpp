/*
 * Keeps the geometry and part states of a rotation ball and draws it over the scene. Setters store
 * normalised orientations and sizes and mark the axes stale; UpdateAxes then derives the three
 * axes and hands them to the rings and handles, so their geometry is current only after it has
 * run. DrawAndDrag refreshes the axes, brings the screen directions into the ball's frame and
 * draws the parts, naming parts and segments while picking. GetPartSegment turns such a part and
 * segment number back into points, so the numbering in both must stay in step.
 */
#include "draw/TrackBall.h"

#include "draw/Draw3D.h"
#include "draw/ViewProjection.h"

#include <cmath>

namespace {

int unitCircleBuilds = 0;

// Entry 72 is copied, not computed: the sine of a full turn does not come out as exactly 0 in
// floating point, and the closing point of a ring must equal its first.
UnitCircleTable BuildUnitCircle()
{
    unitCircleBuilds++;
    UnitCircleTable t{};
    for (int i = 0; i < 72; i++) {
        const double a = i * 360.0 / 72.0 * kDegreesToRadians;
        t.cosines[i] = float(std::cos(a));
        t.sines[i] = float(std::sin(a));
    }
    t.cosines[72] = t.cosines[0];
    t.sines[72] = t.sines[0];
    return t;
}

constexpr uint32_t kGrey = 0x999999;

}  // namespace

const UnitCircleTable& SharedUnitCircle()
{
    // A function-local static is built on the first call and reused afterwards, which keeps the
    // build count at one.
    static const UnitCircleTable table = BuildUnitCircle();
    return table;
}

int UnitCircleBuildCount()
{
    return unitCircleBuilds;
}

// --- Rings ----------------------------------------------------------------------------

TrackBallRing::TrackBallRing(char axisLetter)
{
    axis = axisLetter == 'Z' || axisLetter == 'Y' ? axisLetter : 'X';
    colour = axis == 'X' ? 0x00FF00 : axis == 'Y' ? 0xFF0000 : 0xFF00FF;
    // SetAxes writes points 0 to 72 without checking the size, so the room must exist before
    // ResetAxes runs.
    if (points.empty()) points.resize(73);
    SharedUnitCircle();
    ResetAxes();
}

void TrackBallRing::ResetAxes()
{
    SetAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

// Walks a circle through two of the axes, leaving out the ring's own. Ring X starts on y at entry
// 0 and reaches minus z at entry 18 (90 degrees). With radius 10 the points lie 9 from the centre.
// A later change of radius shows only after another call.
void TrackBallRing::SetAxes(const Point3& x, const Point3& y, const Point3& z)
{
    const UnitCircleTable& t = SharedUnitCircle();
    const float r = 0.9f * radius;
    for (int i = 0; i < 73; i++) {
        const float c = t.cosines[i], s = t.sines[i];
        Point3 p;
        if (axis == 'X') p = y * c - z * s;
        else if (axis == 'Y') p = x * c + z * s;
        else p = x * c - y * s;
        points[size_t(i)] = p * r;
    }
}

void TrackBallRing::Draw(Draw3D* drawer, const Point3& viewDirection, int part, WidgetPickScope* picking) const
{
    if (!drawer) return;
    if (picking) picking->SetPart(part, !notPickable);
    drawer->SetColourAlt(!enabled ? kGrey : highlighted ? highlightColour : colour);
    bool penDown = false;
    for (int i = 0; i < 73; i++) {
        const Point3& p = points[size_t(i)];
        // The small margin above zero keeps a ring seen face-on whole, where rounding can push its
        // dot products slightly above zero.
        if (Dot(p, viewDirection) > 0.01f) {
            penDown = false;  // the far half
            continue;
        }
        // Set before the line is drawn, so the line from point i - 1 to point i carries number i,
        // as GetPartSegment expects.
        if (picking) picking->SetSegment(i);
        if (penDown) {
            drawer->LineToV(&p);
        } else {
            // The first near point after a gap only moves the pen; otherwise a straight line would
            // cut across the hidden half.
            drawer->MoveToV(&p);
            penDown = true;
        }
    }
}

// --- Handles --------------------------------------------------------------------------

void TrackBallHandle::Draw(Draw3D* drawer, const Point3& viewDirection, int part, WidgetPickScope* picking) const
{
    // For unit vectors 0.95 is an angle of about 18 degrees, and the absolute value covers both
    // ends of the handle.
    if (!drawer || std::fabs(Dot(direction, viewDirection)) >= 0.95f) return;
    if (picking) picking->SetPart(part, !notPickable);
    drawer->SetColourAlt(highlighted ? highlightColour : colour);
    const float l = length;
    // One arrow at each end. For length 10 the shaft runs from 9 to 12 and the head's base sits at
    // 11, 0.5 to either side.
    for (float sign : {-1.0f, 1.0f}) {
        const Point3 from = direction * (sign * 0.9f * l);
        const Point3 tip = direction * (sign * 1.2f * l);
        const Point3 base = direction * (sign * 1.1f * l);
        const Point3 a = side1 * (0.05f * l), b = side2 * (0.05f * l);
        drawer->MoveToV(&from);
        drawer->LineToV(&tip);
        // One continuous line from the tip: a triangle in the side1 plane back to the tip, then a
        // second one in the side2 plane, so the head shows from more than one side.
        const Point3 path[6] = {base + a, base - a, tip, base + b, base - b, tip};
        for (const Point3& p : path) drawer->LineToV(&p);
    }
    if (highlighted) {
        const bool stipple = drawer->SetLineStipple(true);
        drawer->SetLineStipplePattern(0xF0F0, 1);
        // Bridges the gap the two shafts leave between them, from -0.9 to 0.9 of the length.
        const Point3 a = direction * (-0.9f * l), b = direction * (0.9f * l);
        drawer->MoveToV(&a);
        drawer->LineToV(&b);
        drawer->SetLineStipple(stipple);
    }
}

// --- The ball -------------------------------------------------------------------------

TrackBall::TrackBall()
{
    for (TrackBallRing& r : rings) {
        r.radius = 20.0f;
        r.ResetAxes();
    }
    SetOrientation({0, 0, 0, 1});
    SetReferenceOrientation({0, 0, 0, 1});
    // Sized once here because DrawAndDrag and GetPartSegment index it directly.
    circle.resize(73);
    SetSize(10.0f);
    axesDirty = true;
}

TrackBall::~TrackBall() = default;

namespace {

Quaternion Normalised(const Quaternion& q)
{
    const float length = std::sqrt(q.Dot(q));
    // Written as a negated test so that a NaN length also ends in the identity, not just a zero
    // one.
    if (!(length > 0.0f)) return {0, 0, 0, 1};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace

void TrackBall::SetOrientation(const Quaternion& q)
{
    const Quaternion n = Normalised(q);
    // Compared after normalising, so a mere rescaling such as (0, 0, 0, 2) for (0, 0, 0, 1) does
    // not mark the axes stale.
    if (!(n == orientation)) axesDirty = true;
    orientation = n;
}

void TrackBall::SetReferenceOrientation(const Quaternion& q)
{
    const Quaternion n = Normalised(q);
    if (!(n == reference)) axesDirty = true;
    reference = n;
    // Rebuilt even when the reference is unchanged, so the matrix matches it from the
    // constructor's first call on.
    reference.Inverse().ToMatrix(referenceMatrix);
}

void TrackBall::SetSize(float value)
{
    if (value == size) return;
    size = value;
    for (TrackBallRing& r : rings) r.radius = value;
    for (TrackBallHandle& h : handles) h.length = value;
    axesDirty = true;
}

// The axes express the orientation relative to the reference: when the two are equal they are the
// plain unit axes. Each handle takes the other two axes in cyclic order as its arrowhead sides, so
// handle 2 uses the third and the first.
void TrackBall::UpdateAxes()
{
    Quaternion q;
    orientation.Multiply(q, reference.Inverse());
    q.ToAxes(axes[0], axes[1], axes[2]);
    for (TrackBallRing& r : rings) r.SetAxes(axes[0], axes[1], axes[2]);
    for (int i = 0; i < 3; i++) {
        handles[i].direction = axes[i];
        handles[i].side1 = axes[(i + 1) % 3];
        handles[i].side2 = axes[(i + 2) % 3];
    }
    axesDirty = false;
}

bool TrackBall::GetPartHighlight(int part) const
{
    if (part >= 1 && part <= 3) return discHighlight[part - 1];
    if (part >= 4 && part <= 6) return rings[part - 4].highlighted;
    if (part >= 7 && part <= 9) return handles[part - 7].highlighted;
    if (part == 10) return outerHighlight;
    if (part == 11) return innerHighlight;
    return false;
}

bool TrackBall::SetPartHighlight(int part, bool value)
{
    bool* flag = nullptr;
    if (part >= 1 && part <= 3) flag = &discHighlight[part - 1];
    else if (part >= 4 && part <= 6) flag = &rings[part - 4].highlighted;
    else if (part >= 7 && part <= 9) flag = &handles[part - 7].highlighted;
    else if (part == 10) flag = &outerHighlight;
    else if (part == 11) flag = &innerHighlight;
    // An unknown part and an unchanged flag both answer false.
    if (!flag || *flag == value) return false;
    *flag = value;
    return true;
}

void TrackBall::SetPartVisible(bool value, int index)
{
    if (index >= 0 && index <= 2) discVisible[index] = value;
    else if (index >= 3 && index <= 5) rings[index - 3].enabled = value;
    else if (index >= 6 && index <= 8) handles[index - 6].visible = value;
    else if (index == 9) outerVisible = value;
    else if (index == 10) innerVisible = value;
}

// Indices start at part 4 here but at part 1 in SetPartVisible: ring X is 0 here and 3 there.
// Discs have no index.
void TrackBall::SetPartPickable(bool value, int index)
{
    if (index >= 0 && index <= 2) rings[index].notPickable = !value;
    else if (index >= 3 && index <= 5) handles[index - 3].notPickable = !value;
    else if (index == 6) outerUnpickable = !value;
    else if (index == 7) innerUnpickable = !value;
}

bool TrackBall::GetPartSegment(int part, int segment, Point3& a, Point3& b)
{
    // Ring points and disc axes are read below, so pending changes must be applied first.
    if (axesDirty) UpdateAxes();
    if (segment > 72 || segment < 0) return false;
    // Picking can report 0 for the starting point, where no line ends yet; it is taken as the
    // first segment, points 0 to 1.
    if (segment == 0) segment = 1;
    switch (part) {
    // For discs the answer is false although both points are filled in, whereas an unknown part
    // leaves them untouched.
    case 1: a = axes[0], b = axes[1]; return false;
    case 2: a = axes[0], b = axes[2]; return false;
    case 3: a = axes[1], b = axes[2]; return false;
    case 4:
    case 5:
    case 6: {
        const std::vector<Point3>& p = rings[part - 4].points;
        a = p[size_t(segment - 1)], b = p[size_t(segment)];
        return true;
    }
    case 7:
    case 8:
    case 9: {
        a = {};
        b = {};
        const int i = part - 7;
        (i == 0 ? b.x : i == 1 ? b.y : b.z) = 1.0f;
        return true;
    }
    // These points date from the last DrawAndDrag, the only place that computes them.
    case 10: a = circle[size_t(segment - 1)], b = circle[size_t(segment)]; return true;
    default: return false;
    }
}

void TrackBall::DrawAndDrag(Draw3D* drawer, ViewProjection* view)
{
    if (!drawer) return;
    // 1. The axes and the screen's directions in the ball's frame.
    UpdateAxes();
    float distance = 0.0f;
    Point3 n{0, 0, -1}, u{0, 1, 0};
    if (view) view->GetScreenAxes(distance, n, u);
    // Right is view direction cross up: the defaults (0, 0, -1) and (0, 1, 0) give (1, 0, 0).
    Point3 r = Cross(n, u);
    // The axes are relative to the reference, so the screen directions must be turned the same way
    // before the two can be compared.
    n = referenceMatrix.TransformVector(n);
    u = referenceMatrix.TransformVector(u);
    r = referenceMatrix.TransformVector(r);
    // 2, 3. Over the scene; named in its own picking pass.
    const bool depthTest = drawer->SetDepthTest(false);
    WidgetPickScope scope(drawer, owner, InWidgetPickPass(pickPass));
    WidgetPickScope* picking = scope.Active() ? &scope : nullptr;
    // 4. The outer circle in the screen plane.
    const UnitCircleTable& t = SharedUnitCircle();
    // Filled even when the outer circle is hidden, because the inner circle is drawn from the same
    // points.
    for (int i = 0; i < 73; i++) circle[size_t(i)] = (r * t.cosines[i] + u * t.sines[i]) * size;
    auto polyline = [&](float scale, bool segments) {
        for (int i = 0; i < 73; i++) {
            if (segments && picking) picking->SetSegment(i);
            const Point3 p = circle[size_t(i)] * scale;
            if (i == 0) drawer->MoveToV(&p);
            else drawer->LineToV(&p);
        }
    };
    // 5. The outer circle, part 10.
    if (outerVisible) {
        if (picking) picking->SetPart(10, !outerUnpickable);
        drawer->SetColourAlt(outerHighlight ? colour : kGrey);
        polyline(1.0f, true);
    }
    // 6. The handles.
    for (int i = 0; i < 3; i++)
        if (handles[i].visible) handles[i].Draw(drawer, n, 7 + i, picking);
    // 7. The inner circle, part 11.
    if (picking) picking->SetPart(11, !innerUnpickable);
    drawer->SetColourAlt(innerHighlight ? colour : kGrey);
    // Scale 0.9 matches the rings' radius. No segments are named, as GetPartSegment has none for
    // part 11.
    polyline(0.9f, false);
    // 8. The rings.
    for (int i = 0; i < 3; i++) rings[i].Draw(drawer, n, 4 + i, picking);
    // 9. The discs, each where two rings it joins are enabled.
    if (discVisible[0] && rings[0].enabled && rings[1].enabled)
        DrawAxisDisc(drawer, axes[2], r, u, n, 1, picking, discHighlight[0]);
    // Rings X and Z both pass through the second axis, so this disc sits where they cross; the
    // other two follow the same pattern.
    if (discVisible[1] && rings[0].enabled && rings[2].enabled)
        DrawAxisDisc(drawer, axes[1], r, u, n, 2, picking, discHighlight[1]);
    if (discVisible[2] && rings[1].enabled && rings[2].enabled)
        DrawAxisDisc(drawer, axes[0], r, u, n, 3, picking, discHighlight[2]);
    // 10. The record comes back with the scope; depth test on.
    (void)depthTest;
    drawer->SetDepthTest(true);
}

// Draws a small octagon spanned by the screen's right and up directions, so it faces the viewer
// however the ball is turned. For size 10 its centre is 9 from the origin and its radius 0.5.
void TrackBall::DrawAxisDisc(Draw3D* drawer, const Point3& axis, const Point3& r, const Point3& u, const Point3& n,
                             int part, WidgetPickScope* picking, bool highlighted) const
{
    // On the half of the axis that points toward the viewer.
    Point3 tip = axis * (0.9f * size);
    // A positive dot product means the axis points away from the viewer, so the opposite end is
    // used.
    if (Dot(axis, n) > 0.0f) tip = tip * -1.0f;
    const Point3 a = r * (0.05f * size), b = u * (0.05f * size);
    if (picking) picking->SetPart(part, true);
    drawer->SetColourAlt(highlighted ? colour : 0x00FFFF);
    // The factor 0.7 approximates the cosine of 45 degrees, which puts the diagonal corners at
    // about 0.99 of the radius.
    const Point3 corners[8] = {
        tip - a,          tip - a * 0.7f - b * 0.7f, tip - b, tip + a * 0.7f - b * 0.7f,
        tip + a,          tip + a * 0.7f + b * 0.7f, tip + b, tip - a * 0.7f + b * 0.7f,
    };
    drawer->Begin(DRAW_POLYGON);
    for (const Point3& c : corners) drawer->VertexV(&c);
    drawer->End();
}
