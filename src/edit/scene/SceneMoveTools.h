// The scene editor's selection sweep and its Move tool. Each callback lives
// on its press handler's stack for one press: the drag loop runs it, its
// Finish puts the start state back, and the handler then commits one undo
// step (a real drag released inside the pane), treats the press as a click,
// or leaves everything as it was (released outside).
//
// Positions are the elements' parent-relative ones; displacements the
// cursor gives are world vectors, turned into each parent's frame.
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/DragCallback.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class Bezier;
class Controller;
class EditScene;
class Element;
class IKChain;
class Scene;
class UndoEditController;
class UndoList;
class ViewPane;

// Ctrl held with Select: every element the pointer crosses is selected (left
// and right buttons) or deselected (middle); the first one pressed on
// replaces the selection with the left button.
class ArrowArrowSceneCB : public SweepSelectCB {
public:
    ArrowArrowSceneCB(EditScene* editor, ViewPane* view, Scene* scene, PickIdentity* pick);
    void StartDrag(int x, int y) override;

protected:
    void PickAt(int x, int y) override;
    // The timelines show the selection too.
    void SelectionChanged() override;

private:
    EditScene* editor;
    ViewPane* view;
    Scene* scene;
};

// The IK position goals of one moved figure element: with Animate off the
// goals' keys move with the element, so the figure keeps its pose relative
// to it. Other element kinds have none.
class IKGoalShift {
public:
    IKGoalShift() = default;
    IKGoalShift(const IKGoalShift&) = delete;
    IKGoalShift& operator=(const IKGoalShift&) = delete;
    IKGoalShift(IKGoalShift&&) noexcept;
    IKGoalShift& operator=(IKGoalShift&&) noexcept;
    ~IKGoalShift();

    // Takes the goals' keys within the scene's frames and each goal's
    // before-state for undo.
    void Init(Element* element, Scene* scene, bool animate);
    // Every key of every goal becomes its start value + d (Animate off only).
    void Apply(const Point3& d);
    // Cancelling puts the keys back; committing with a list hands it one
    // record per goal.
    void Finish(UndoList* list, bool commit);

    Element* element = nullptr;
    Scene* scene = nullptr;
    int32_t count = 0;
    std::vector<IKChain*> chains;
    std::vector<Point3> goalPositions;
    std::vector<Controller*> controllers;
    std::vector<std::unique_ptr<UndoEditController>> undoRecords;
    std::vector<int32_t> keyCounts;
    std::vector<std::vector<Point3>> keyValues, savedKeyValues;
    std::vector<std::vector<int32_t>> keyFrames;
    std::vector<uint8_t> noKeyAtFrame;
    bool animate = false;

private:
    // Writes each goal's keys from the values.
    void WriteKeys(const std::vector<std::vector<Point3>>& values);
};

class ArrowMoveSceneCB : public TrackMouseDownCB {
public:
    ArrowMoveSceneCB() = default;
    ArrowMoveSceneCB(const ArrowMoveSceneCB&) = delete;
    ArrowMoveSceneCB& operator=(const ArrowMoveSceneCB&) = delete;
    ~ArrowMoveSceneCB() override;

    void Begin(int button) override;
    // The selection fixed up and the start state of every moved element saved.
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Puts the start positions and key curves back.
    void Finish() override;

    void Setup(EditScene* editor, ViewPane* view, Scene* scene, Element* element);
    void FreeBuffers();
    void ShowStatus();
    // After the loop: with commit, the last positions applied again, one
    // record per element (and per IK goal) into the list when there is one;
    // without, the IK goals put back.
    void Complete(UndoList* list, bool commit);

    EditScene* editor = nullptr;
    ViewPane* view = nullptr;
    Scene* scene = nullptr;
    Element* element = nullptr;  // what the status line names; may be null
    PickIdentity* pick = nullptr;
    std::vector<Element*> elements;
    std::vector<std::unique_ptr<Bezier>> savedCurves;
    std::vector<Point3> startPositions, newPositions;
    Point3 referenceStart;
    Point3 delta;
    int32_t count = 0;
    int32_t frame = 0;
    bool animate = false;
    bool statusShown = false;
    std::vector<IKGoalShift> ikGoals;
    Point3 ikReference;
    Point3 ikDelta;
    // A drag on one of a camera's axis handles (parts 7, 8, 9) moves it
    // along that axis of its own orientation only.
    bool partMode = false;
    int32_t part = 0;
    Point3 localAxes[3];
    Point3 moveAxis;
    Point3 cameraAxes[3];
    Point3 projectAxis;
    Point3 pixelStepX, pixelStepY;
    float axisFactor = 0.0f;

private:
    // The new local position of element i for the world displacement w.
    Point3 NewPosition(int32_t i, const Point3& w);
    // Moves element i to p: keyed at the frame with Animate on, else its keys
    // shifted with it.
    void ApplyPosition(int32_t i, const Point3& p);
    void SetUpPartMode();
};

// While it lives the scene records nothing: a drag's keyed setters would
// otherwise record the change its own records already hold.
class SceneRecordingPause {
public:
    explicit SceneRecordingPause(Scene* scene);
    ~SceneRecordingPause();
    SceneRecordingPause(const SceneRecordingPause&) = delete;
    SceneRecordingPause& operator=(const SceneRecordingPause&) = delete;

private:
    Scene* scene;
};

// A coordinate put on the grid: the nearest multiple of the step, halves
// away from zero; a step below 1e-6 leaves it.
Point3 SnapPointToGrid(const Point3& p, float step);

// The steps every scene drag takes after a step: the graph editor given
// the scene again and repainted when it is shown.
void RefreshSceneGraphEditor(Scene* scene);

// An unselected item under the press becomes the whole selection; either
// way its hover highlight goes. True when the selection changed.
bool SelectSceneItemForDrag(EditScene* editor, Scene* scene, PickIdentity* pick);
