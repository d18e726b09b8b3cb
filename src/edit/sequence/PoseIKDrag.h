// Posing a figure by dragging an IK goal: in a scene (a figure element's
// joint controllers) or in a sequence (its joint-angle tracks). Each step
// moves the goal with the cursor, runs the chain's solver and keys every
// changed joint angle at the current frame; one drag is one "IK edit" step.
//
// In a scene a plain bone can be dragged too: a temporary chain is built for
// the drag (from the root, or from below the end of a chain the bone lies
// under), and a bone above every chain it affects moves the whole element
// while those chains hold their goals in the world.
//
// Positions of a scene drag are in the element's figure space times the
// element's scale (so world lengths); a sequence's figure space is its world.
// A cancelled drag (a click, a release outside the view) puts back every
// joint angle, every key value at the frame and the element's position.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class Bezier;
class Bone;
class EditKx;
class EditScene;
class EFigure;
class Figure;
class IKChain;
class Scene;
class Sequence;
class UndoEditController;
class UndoEditIKChain;
class UndoEditSequence;
class UndoList;
class ViewPane;

// The goal motion of one drag step for the pointer's offset from the press:
// a right-button drag moves the point along the view's depth by dy, any other
// in the view plane; answers the moved point.
Point3 MoveGoalByScreen(const ViewPane* view, const Point3& point, float dx, float dy, int button);
// Parts 5, 6 and 7 of a goal handle keep only the X, Y or Z part of d.
Point3 KeepHandleAxis(const Point3& d, int32_t part);

// The key values one joint of a drag held at the frame when it began.
struct IKJointStart {
    bool hadKey = false;
    float keyValue = 0.0f;
};

// One chain solved by a scene drag. The handle owns a temporary chain; the
// end bone's own chain pointer goes back when the handle is freed.
class IKDragHandle {
public:
    IKDragHandle();
    ~IKDragHandle();
    IKDragHandle(const IKDragHandle&) = delete;
    IKDragHandle& operator=(const IKDragHandle&) = delete;

    // A handle on the end bone's own chain.
    static std::unique_ptr<IKDragHandle> OnChain(Bone* endBone, int32_t part);
    // A temporary chain from start down to end, attached to holder in place
    // of holder's own chain.
    static std::unique_ptr<IKDragHandle> Temporary(Figure* figure, const char* name, Bone* start, Bone* end,
                                                   Bone* holder);

    // At the first motion: the joints' channels found, their start keys
    // saved, the current angles keyed at the scene's frame.
    void Begin(Scene* scene, EFigure* element);
    // Revert: start angles and key values back, keys the drag made removed.
    // Commit: solved angles kept, one record per channel (and the chain's
    // goals keyed with handlePart) on the list when there is one.
    void Finish(Scene* scene, EFigure* element, UndoList* undoList, bool commit, int32_t handlePart);
    // The holder's own chain back and a temporary chain deleted.
    void Free();

    IKChain* chain = nullptr;
    IKChain* savedChain = nullptr;
    Bone* endBone = nullptr;  // the bone whose chain pointer holds chain
    Point3 startGoal, reached;
    std::vector<std::unique_ptr<UndoEditController>> jointUndo;
    std::vector<IKJointStart> jointStart;
    std::unique_ptr<UndoEditIKChain> chainUndo;
    int32_t jointCount = 0;
    int32_t part = 0;
    int32_t frame = 0;
    bool temporary = false;
    float savedScale = 1.0f;
    // The chain's own switch: a drag runs the chain whatever it says, and
    // the switch is the user's again when the drag ends.
    bool savedActive = false;

private:
    std::unique_ptr<IKChain> ownedChain;
};

class SceneArrowIKCB : public TrackMouseDownCB {
public:
    SceneArrowIKCB();
    ~SceneArrowIKCB() override;

    // Always true. The handles stay the caller's.
    bool Setup(EditScene* editor, ViewPane* view, Scene* scene, std::vector<std::unique_ptr<IKDragHandle>>* handles,
               EFigure* element, int32_t handlePart);
    // With moveElement the chains start from their goals in the world (the
    // element moves, they hold), without from their end bones' tips.
    void SetGoalSource(bool moveElement);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void FinishIK(UndoList* undoList, bool commit);

    EditScene* editor = nullptr;
    ViewPane* view = nullptr;
    Scene* scene = nullptr;
    EFigure* element = nullptr;
    Figure* figure = nullptr;
    Point3 elementStartPosition, elementPosition;
    Quaternion elementOrientation;
    std::vector<std::unique_ptr<IKDragHandle>>* handles = nullptr;
    int32_t currentFrame = 0;
    int32_t handlePart = 0;
    bool moveElement = false;
    std::unique_ptr<Bezier> savedPositionCurve;
    bool noPositionKey = false;
    std::unique_ptr<UndoEditController> positionUndo;
};

class SequenceArrowIKCB : public TrackMouseDownCB {
public:
    SequenceArrowIKCB();
    ~SequenceArrowIKCB() override;

    // Always true: the chain's target goes on at the start goal.
    bool Setup(EditKx* editor, ViewPane* view, Sequence* sequence, IKChain* chain, Figure* figure, Bone* bone,
               const Point3& startGoal, int32_t handlePart);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void FinishIK(UndoList* undoList, bool commit);

    EditKx* editor = nullptr;
    ViewPane* view = nullptr;
    Sequence* sequence = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    IKChain* chain = nullptr;
    std::unique_ptr<UndoEditSequence> sequenceUndo;
    std::vector<IKJointStart> jointStart;
    Point3 startGoal, goal, reached;
    int32_t jointCount = 0;
    int32_t currentFrame = 0;
    int32_t handlePart = 0;
};

// The sequence editor's IK press on the sequence and its figure: 1 once a
// press was dealt with, 0 for a release or a button it does not use.
int32_t StartSequenceIKDrag(EditKx* editor, Sequence* sequence, ViewPane* view, int32_t x, int32_t y, int32_t button,
                            bool pressed);
