// The rotation track ball: a screen-facing outer and inner circle, three axis
// rings, three double-headed axis handles and three axis discs, each a
// numbered part that can be shown, made pickable and highlighted on its own.
// Bones own one (picking pass 13) and every view pane one as its overlay
// (pass 14). The ball never turns what it decorates: its owner turns pointer
// drags on its parts into rotations (GetPartSegment).
//
// Parts: 1-3 the discs on the third, second and first axis; 4-6 the rings X,
// Y, Z; 7-9 the handles 1-3; 10 the outer circle (radius `size`); 11 the
// inner circle (0.9 × `size`). Everything is drawn in the current model space
// of the drawer, centred on its origin.
#pragma once

#include "draw/Widget.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class WidgetPickScope;

// cos and sin of i × 5 degrees for i = 0..72 (entry 72 repeats entry 0),
// built once, the first time a ring is made.
struct UnitCircleTable {
    float cosines[73];
    float sines[73];
};
const UnitCircleTable& SharedUnitCircle();
// How many times the shared table was built (once per run).
int UnitCircleBuildCount();

struct TrackBallRing {
    // 'Y' and 'Z' choose those axes, any other letter X.
    explicit TrackBallRing(char axisLetter);

    // Rebuilds the 73 points at 0.9 × radius in the plane square to the
    // ring's own axis of the three given axes.
    void SetAxes(const Point3& xAxis, const Point3& yAxis, const Point3& zAxis);
    void ResetAxes();
    // Draws the near half (points whose dot product with the view direction is
    // at most 0.01); when picking, each point's index is the segment.
    void Draw(Draw3D* drawer, const Point3& viewDirection, int part, WidgetPickScope* picking) const;

    float minAngle = -180.0f;
    float maxAngle = 180.0f;
    float angle = 0.0f;
    float angle2 = 0.0f;
    float radius = 20.0f;
    bool enabled = true;  // false: drawn grey 0x999999
    bool enabled2 = true;
    bool notPickable = false;
    uint32_t colour = 0x00FF00;  // 0xBBGGRR
    uint32_t highlightColour = 0x0084FF;
    char axis = 'X';
    std::vector<Point3> points;  // 73, the last equal to the first
    bool highlighted = false;
};

struct TrackBallHandle {
    // Not drawn (and so not picked) when it points at the viewer (|dot| of
    // 0.95 or more).
    void Draw(Draw3D* drawer, const Point3& viewDirection, int part, WidgetPickScope* picking) const;

    Point3 direction{1, 0, 0};
    Point3 side1{0, 1, 0};  // for the arrowheads
    Point3 side2{0, 0, 1};
    float length = 1.0f;
    uint32_t colour = 0x7F7F7F;
    uint32_t highlightColour = 0x0084FF;
    bool visible = true;
    bool notPickable = false;
    bool highlighted = false;  // highlight colour and a dashed line through the centre
};

class TrackBall : public Widget {
public:
    TrackBall();
    ~TrackBall() override;

    // Stored normalised; a change marks the axes stale.
    void SetOrientation(const Quaternion& q);
    void SetReferenceOrientation(const Quaternion& q);
    // The outer circle's radius, every ring's radius and every handle's length.
    void SetSize(float value);
    void UpdateAxes();

    // Parts 1..11; any other part gives false.
    bool GetPartHighlight(int part) const;
    // Answers whether the flag changed.
    bool SetPartHighlight(int part, bool value);
    // index = part - 1 (0..10): visibility of discs, handles and the outer
    // circle, the enabled flag of the rings. Other indices are ignored.
    void SetPartVisible(bool value, int index);
    // index = part - 4 (0..7): parts 4..11. Other indices are ignored.
    void SetPartPickable(bool value, int index);
    // The two points of a ring or circle segment, or the two axes spanning a
    // disc's plane (then false), or the handle's axis in the ball's frame.
    bool GetPartSegment(int part, int segment, Point3& a, Point3& b);

    void DrawAndDrag(Draw3D* drawer, ViewProjection* view) override;

    int32_t pickPass = 0;  // 13 a bone's, 14 a pane's overlay; 0 never
    void* owner = nullptr;
    Quaternion orientation;
    Quaternion reference;
    Float4x4 referenceMatrix;  // the rotation of inverse(reference)
    TrackBallRing rings[3] = {TrackBallRing('X'), TrackBallRing('Y'), TrackBallRing('Z')};
    TrackBallHandle handles[3];
    Point3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<Point3> circle;  // the outer circle's 73 points
    float size = 0.0f;
    uint32_t colour = 0x0084FF;  // the highlight colour (255, 132, 0)
    bool axesDirty = true;
    bool outerHighlight = false, innerHighlight = false;
    bool outerUnpickable = false, innerUnpickable = false;
    bool outerVisible = true, innerVisible = true;
    bool discHighlight[3] = {false, false, false};
    bool discVisible[3] = {false, false, false};

private:
    void DrawAxisDisc(Draw3D* drawer, const Point3& axis, const Point3& r, const Point3& u, const Point3& n,
                      int part, WidgetPickScope* picking, bool highlighted) const;
};
