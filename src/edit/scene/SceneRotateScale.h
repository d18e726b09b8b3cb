// The scene editor's Rotate and Scale tools: drags that turn each selected
// element about its own origin (its "orientation" channel) or multiply its
// uniform scale (its "scale" channel). Each step recomputes from the start
// values and the total motion; Finish puts the start values and key curves
// back, and the handler then commits one undo step, treats the press as a
// click, or leaves everything as it was (released outside).
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class Bezier;
class BezierQ;
class EditScene;
class Element;
class Scene;
class UndoList;
class ViewPane;

// What both drags share: the elements, their channel and the status line.
class SceneChannelDragCB : public TrackMouseDownCB {
public:
    explicit SceneChannelDragCB(const char* channel) : channel(channel) {}
    SceneChannelDragCB(const SceneChannelDragCB&) = delete;
    SceneChannelDragCB& operator=(const SceneChannelDragCB&) = delete;

    void Setup(EditScene* editor, ViewPane* view, Scene* scene, Element* element, PickIdentity* pick);
    virtual void FreeBuffers();
    // After the loop (Finish has put the start state back): with commit, the
    // last step's values applied again, one record per element into the list
    // when there is one.
    void Complete(UndoList* list, bool commit);

    EditScene* editor = nullptr;
    ViewPane* view = nullptr;
    Scene* scene = nullptr;
    Element* element = nullptr;  // what the status line names; may be null
    PickIdentity* pick = nullptr;
    std::vector<Element*> elements;
    int32_t count = 0;
    int32_t frame = 0;
    bool animate = false;
    bool statusShown = false;

protected:
    // The selection fixed up and the selected editable elements gathered,
    // those whose channel is locked left out.
    void GatherElements();
    // The controllers updated, the scene evaluated at the drag's frame, the
    // graph editor refreshed and the views drawn at once.
    void AfterStep();
    // A keyed drag's new controller goes again; otherwise nothing.
    void RemoveMadeController(Element* e);
    // Element i takes the value of the last step.
    virtual void ApplyFinal(int32_t i) = 0;

    const char* channel;
};

class ArrowRotateSceneCB : public SceneChannelDragCB {
public:
    ArrowRotateSceneCB() : SceneChannelDragCB("orientation") {}
    ~ArrowRotateSceneCB() override;
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void FreeBuffers() override;
    void ShowStatus();

    std::vector<Quaternion> startOrientations;
    std::vector<std::unique_ptr<BezierQ>> savedCurves;
    Quaternion firstStart;
    Quaternion dragRotation;
    Quaternion newOrientation;
    Point3 axisH, axisV;
    bool useHorizontal = true, useVertical = true;

protected:
    void ApplyFinal(int32_t i) override;

private:
    // dragRotation × the start, snapped when angle snapping is on.
    Quaternion Turned(int32_t i) const;
    void Apply(int32_t i, const Quaternion& q);
};

class ArrowScaleSceneCB : public SceneChannelDragCB {
public:
    ArrowScaleSceneCB() : SceneChannelDragCB("scale") {}
    ~ArrowScaleSceneCB() override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    void FreeBuffers() override;
    void ShowStatus();

    std::vector<float> startScales;
    std::vector<std::unique_ptr<Bezier>> savedCurves;
    float factor = 1.0f;

protected:
    void ApplyFinal(int32_t i) override;

private:
    void Apply(int32_t i, float value);
};

// The factor of a scale drag: e to the power of the larger motion (vertical
// wins ties) times 0.01, the power clamped to -3 .. 3.
float SceneScaleFactor(int32_t dx, int32_t dy);
