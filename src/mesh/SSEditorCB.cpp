// Mesh drag hooks: the do-nothing base and the slide hook.
#include "mesh/SSEditorCB.h"

#include "mesh/MeshArrays.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"

#include <cmath>

// Steers a mesh drag: the base hook leaves everything to the caller, while the slide hook moves a
// point along one of its edges. The slide hook is first given its point and candidate edges, whose
// screen directions are filled in from outside. Pointer movement then settles on one candidate,
// once per drag, and only from then on does GetAmount supply amounts. Finish turns the slid points
// into the selection.
SSEditorCB::~SSEditorCB() = default;

bool SSEditorCB::GetAmount(float&, int, int, int, int) { return false; }

void SSEditorCB::ChooseDirection(MeshEditMap&, int, int) {}

void SSEditorCB::Finish(MeshEditMap&, bool) {}

SSEditorCBSlide::SSEditorCBSlide() = default;

SSEditorCBSlide::~SSEditorCBSlide() = default;

void SSEditorCBSlide::SetPoint(int point)
{
    if (pointCapacity < 1) {
        pointCapacity = pointCount * 3 / 2 + 8;
        Regrow(points, pointCount, pointCapacity);
    }
    points[0] = point;
    if (pointCount < 1) pointCount = 1;
}

int SSEditorCBSlide::AddCandidateEdge(int signedEdge)
{
    // Both arrays share one capacity and must grow together; it runs 0, 8, 20, 38.
    if (candidateCount >= candidateCapacity) {
        candidateCapacity = candidateCapacity * 3 / 2 + 8;
        Regrow(candidateEdges, candidateCount, candidateCapacity);
        Regrow(screenDirections, candidateCount, candidateCapacity);
    }
    candidateEdges[candidateCount] = signedEdge;
    screenDirections[candidateCount] = IntPoint2{0, 0};
    return candidateCount++;
}

bool SSEditorCBSlide::GetAmount(float& amount, int pressX, int pressY, int x, int y)
{
    if (!directionChosen) return false;
    const int64_t d = int64_t(x - pressX) * chosenDirection.x + int64_t(y - pressY) * chosenDirection.y;
    // With chosen direction (100, 0), moving 4 pixels right gives d = 400 and amount 100, and 4
    // pixels left gives -100. The sign is handled apart because a negative d has no real root.
    amount = d >= 0 ? 5.0f * std::sqrt(float(d)) : -5.0f * std::sqrt(float(-d));
    return true;
}

void SSEditorCBSlide::ChooseDirection(MeshEditMap& record, int dx, int dy)
{
    // Too short a movement says nothing about the intended edge.
    if (directionChosen || int64_t(dx) * dx + int64_t(dy) * dy < 101) return;

    int winner = -1;
    // Starts far below zero so that a candidate pointing away from the movement can still win when
    // none follows it better.
    int64_t best = -9999999;
    for (int i = 0; i < candidateCount; i++) {
        const IntPoint2& s = screenDirections[i];
        if (s.x == 0 && s.y == 0) continue;
        // Not divided by the candidate's length, so the comparison is fair only between directions
        // of similar length.
        const int64_t dot = int64_t(s.x) * dx + int64_t(s.y) * dy;
        if (dot > best) {
            best = dot;
            winner = i;
        }
    }
    if (winner < 0 || candidateEdges[winner] == 0) return;

    // The direction is read where the drag cannot have moved it yet.
    const SimpleSolid* source = mesh ? mesh : record.mesh.get();
    int start = 0, end = 0;
    if (!source || !source->GetSignedEdgePoints(candidateEdges[winner], start, end)) return;
    if (start < 0 || end < 0 || start >= source->pointCount || end >= source->pointCount) return;
    Point3 direction = source->points[end] - source->points[start];
    const bool onAxis = source->mirrored && (source->pointFlags[start] & SP_MIRROR_AXIS);
    // A point on the mirror plane has to stay in it, so its x part goes before the direction is
    // normalised.
    if (onAxis) direction.x = 0.0f;
    direction.Normalize();

    if (record.movedCount >= 1) record.directions[0] = direction;
    if (source->mirrored && !onAxis && record.movedCount >= 2)
        record.directions[1] = Point3{-direction.x, direction.y, direction.z};

    // Set last: the early returns above leave the choice open, and the next movement tries again.
    chosenDirection = screenDirections[winner];
    directionChosen = 1;
}

void SSEditorCBSlide::Finish(MeshEditMap& record, bool)
{
    if (!record.mesh) return;
    record.mesh->ClearPointHighlights();
    for (int i = 0; i < pointCount; i++) record.mesh->SelectPoint(points[i]);
}
