// The hook through which a mesh tool steers an interactive mesh drag, and the
// one kind the slide tool uses to slide a point along the edge that best
// follows the pointer.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class MeshEditMap;
class SimpleSolid;
class ViewProjection;

class SSEditorCB {
public:
    virtual ~SSEditorCB();
    // The amount for the pointer at (x, y) after a press at (pressX, pressY),
    // in window pixels; false leaves the amount to the caller.
    virtual bool GetAmount(float& amount, int pressX, int pressY, int x, int y);
    // Told the pointer movement (dx, dy) before each amount is applied.
    virtual void ChooseDirection(MeshEditMap& record, int dx, int dy);
    // Told once when the drag ends, committed or cancelled.
    virtual void Finish(MeshEditMap& record, bool committed);
};

class SSEditorCBSlide : public SSEditorCB {
public:
    SSEditorCBSlide();
    ~SSEditorCBSlide() override;

    // Makes the point the first (and at least the only) point to slide.
    void SetPoint(int point);
    // Appends a signed edge running from a slid point to a neighbour (0 ends
    // the entries of one point) with screen direction (0, 0); returns its index.
    int AddCandidateEdge(int signedEdge);

    // Once a direction is chosen: 5 * sqrt(d), d the pointer offset projected on
    // the chosen screen direction, negative for a negative d.
    bool GetAmount(float& amount, int pressX, int pressY, int x, int y) override;
    // Chooses, once the pointer has moved more than 10 pixels, the candidate
    // whose screen direction best follows the movement and makes its object-space
    // direction that of the slid point (and of its mirror twin).
    void ChooseDirection(MeshEditMap& record, int dx, int dy) override;
    // Clears the point highlights of the record's mesh and selects the slid points.
    void Finish(MeshEditMap& record, bool committed) override;

    ViewProjection* view = nullptr;
    Float4x4 worldMatrix;        // the component's placement when the drag starts
    SimpleSolid* mesh = nullptr; // the mesh the hook belongs to, not owned
    std::unique_ptr<int32_t[]> points;
    int32_t pointCount = 0, pointCapacity = 0;
    std::unique_ptr<int32_t[]> candidateEdges;
    std::unique_ptr<IntPoint2[]> screenDirections; // about 100 pixels long
    int32_t candidateCount = 0, candidateCapacity = 0;
    IntPoint2 chosenDirection;
    uint8_t directionChosen = 0;
};
