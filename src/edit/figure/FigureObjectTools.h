// The figure editor's object tools: the Ctrl sweep of the Select tool, and
// the drags that move, turn and scale the objects bones own and the IK
// handles of the figure. Each callback lives on its press handler's stack
// for one drag; the handler commits one named undo step after a real drag
// released inside the pane, and otherwise puts everything back.
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/DragCallback.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <vector>

class Bone;
class ComRec;
class EditFigure;
class Figure;
class IKChain;
class UndoList;
class ViewPane;

// Ctrl held with Select: every item the pointer passes over is added (left
// and right buttons) or removed (middle).
class ArrowArrowFigCB : public SweepSelectCB {
public:
    ArrowArrowFigCB(EditFigure* editor, ViewPane* pane, PickIdentity* pick);
    void StartDrag(int x, int y) override;

protected:
    void PickAt(int x, int y) override;

private:
    EditFigure* editor;
    ViewPane* pane;
};

// What the three editing drags share: the selected components with their
// owning bones and the owners' figure-space rest orientations.
class FigureObjectDragCB : public TrackMouseDownCB {
public:
    FigureObjectDragCB(EditFigure* editor, ViewPane* pane, Figure* figure);
    FigureObjectDragCB(const FigureObjectDragCB&) = delete;
    FigureObjectDragCB& operator=(const FigureObjectDragCB&) = delete;
    ~FigureObjectDragCB() override;
    void Drag(int x, int y) override;
    // Frees the gathered arrays; the subclasses free theirs first.
    virtual void ReleaseArrays();

    EditFigure* editor;
    ViewPane* pane;
    Figure* figure;
    std::vector<ComRec*> components;
    std::vector<Bone*> owners;
    std::vector<Quaternion> ownerOrientations;
    std::vector<IKChain*> chains;
    bool moved = false;

protected:
    // The selected components of the figure and the chains whose handle is selected.
    void Gather();
    // The figure after a step: posed, bound, skinned and drawn at once.
    void RecomputeAndRedraw();
};

class ArrowMoveBoneObjectFigCB : public FigureObjectDragCB {
public:
    ArrowMoveBoneObjectFigCB(EditFigure* editor, ViewPane* pane, Figure* figure)
        : FigureObjectDragCB(editor, pane, figure) {}
    ~ArrowMoveBoneObjectFigCB() override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void ReleaseArrays() override;
    // Commits into the list when commit is set and the pointer moved; puts
    // everything back otherwise.
    void Apply(UndoList* undo, bool commit);

    Point3 reference;
    Point3 offset;                          // the world or view offset of the drag
    std::vector<Point3> componentOffsets;   // each component's offset in its bone's frame
    std::vector<Float4x4> displacements;
    std::vector<Point3> goalStarts;
};

class ArrowRotateObjectFigCB : public FigureObjectDragCB {
public:
    ArrowRotateObjectFigCB(EditFigure* editor, ViewPane* pane, Figure* figure)
        : FigureObjectDragCB(editor, pane, figure) {}
    ~ArrowRotateObjectFigCB() override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void ReleaseArrays() override;
    void Apply(UndoList* undo, bool commit);

    std::vector<Quaternion> startOrientations, orientations;
    Point3 axisA, axisB;
};

class FigArrowScaleObjectCB : public FigureObjectDragCB {
public:
    FigArrowScaleObjectCB(EditFigure* editor, ViewPane* pane, Figure* figure)
        : FigureObjectDragCB(editor, pane, figure) {}
    ~FigArrowScaleObjectCB() override;
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void ReleaseArrays() override;
    void Apply(UndoList* undo, bool commit);

    std::vector<float> startScales, scales;
    std::vector<float> handleStarts, handleSizes;
    int32_t paneWidth = 1024;
};

// The drag factor of Scale: dragging right or up by two thirds of the pane's
// width multiplies by e.
float FigureScaleFactor(int32_t dx, int32_t dy, int32_t paneWidth);
// An IK handle never shrinks below this size.
constexpr float kMinimumHandleScale = 0.25f;
