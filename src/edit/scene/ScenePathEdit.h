// The scene editor's Edit Path tool: an element's motion path (the key curve
// of its "position" channel) edited in the views. Clicks select knots and
// segments; a press on a selected knot, or on one of its tangent handles,
// drags that value, and the drag is one undo step. Keys keep their frames;
// none are added or removed here.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class Bezier;
class EditScene;
class Element;
class Scene;
class UndoEditController;
class UndoList;
class ViewPane;
struct PickIdentity;

// What a path drag moves.
enum PathHandle : int32_t {
    PATH_HANDLE_VALUE = 0,
    PATH_HANDLE_OUT = 1,
    PATH_HANDLE_IN = 2,
    PATH_HANDLE_STEP = 3,
};

class EditPathSceneCB : public TrackMouseDownCB {
public:
    EditPathSceneCB();
    EditPathSceneCB(const EditPathSceneCB&) = delete;
    EditPathSceneCB& operator=(const EditPathSceneCB&) = delete;
    ~EditPathSceneCB() override;

    // Takes the channel's before-state for undo.
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    // Each step recomputes the dragged vector from its start and the total
    // motion since the press.
    void Drag(int x, int y) override;
    void Finish() override;

    bool Setup(EditScene* editor, ViewPane* view, Scene* scene, Element* element, PickIdentity* pick);
    // Writes the dragged vector: the knot's value (snapped to the grid when
    // asked), one of its tangents, or its step value.
    void Apply(const Point3& value, bool snap);
    // Released outside: the dragged vector goes back to where it started and
    // nothing is recorded.
    void Cancel();
    // With commit and a list, the record takes the after-state and goes into
    // the list; otherwise it is dropped.
    void Complete(UndoList* list, bool commit);
    void ShowStatus();

    EditScene* editor = nullptr;
    ViewPane* view = nullptr;
    Scene* scene = nullptr;
    Element* element = nullptr;
    PickIdentity* pick = nullptr;
    std::unique_ptr<UndoEditController> undoRecord;
    Bezier* curve = nullptr;
    Point3 pressValue;
    Point3 startValue;
    Point3 newValue;
    int32_t knot = -1;
    int32_t handle = PATH_HANDLE_VALUE;
    int32_t frame = 0;
    bool statusShown = false;

private:
    // The element tree's controllers and the scene brought to the drag's frame.
    void Evaluate();
};
