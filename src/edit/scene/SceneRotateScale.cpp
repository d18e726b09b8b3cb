// The scene editor's Rotate and Scale tools.
#include "edit/scene/SceneRotateScale.h"

#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "app/StatusWindow.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/base/ViewPane.h"
#include "foundation/FormatNumber.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Rotates or scales the selected elements of a scene by mouse drag. RunChannelDrag finds the
// element, runs the drag with a callback for the channel and then completes it according to the
// outcome. The callbacks keep start values and curve copies in arrays parallel to the gathered
// elements, and work out each step from those start values, so steps do not add up. Finish puts
// the start state back. Complete then applies the final value once more, with an undo record
// around it, so it relies on Finish having run before.
float SceneScaleFactor(int32_t dx, int32_t dy)
{
    // The direction with the larger movement decides and keeps its sign; on a tie it is dy.
    const int32_t d = std::abs(dx) > std::abs(dy) ? dx : dy;
    // 50 pixels give exp(0.5), about 1.65, and -50 give its inverse, about 0.61. The limits are
    // reached at 300 pixels, so the factor stays between about 0.05 and 20 and is never zero or
    // negative.
    return std::exp(std::clamp(static_cast<float>(d) * 0.01f, -3.0f, 3.0f));
}

// ---- Shared ---------------------------------------------------------------------------------

void SceneChannelDragCB::Setup(EditScene* e, ViewPane* v, Scene* s, Element* about, PickIdentity* picked)
{
    editor = e;
    view = v;
    scene = s;
    // May be null; GatherElements fills it in when a single element takes part.
    element = about;
    pick = picked;
    statusShown = false;
    FreeBuffers();
}

void SceneChannelDragCB::FreeBuffers()
{
    elements.clear();
    count = 0;
}

void SceneChannelDragCB::GatherElements()
{
    // Settles the selection first, because the lines below count and collect it.
    SelectSceneItemForDrag(editor, scene, pick);
    elements.assign(static_cast<size_t>(Element::CountSelectedInTree(scene->root, true)) + 1, nullptr);
    int32_t n = 0;
    Element::CollectSelectedInTree(scene->root, elements.data(), &n, true);
    elements.resize(static_cast<size_t>(n));
    // A locked channel keeps its element out; the last one takes its place.
    for (size_t i = 0; i < elements.size();) {
        // The index stays put after a removal, so the element moved in is tested too. With A and C
        // locked, [A, B, C] becomes [C, B], then [B]. An element without a controller for the
        // channel stays in.
        Controller* c = elements[i]->FindController(channel);
        if (c && c->locked) {
            elements[i] = elements.back();
            elements.pop_back();
            continue;
        }
        i++;
    }
    count = static_cast<int32_t>(elements.size());
    if (!element && count == 1) element = elements[0];
}

void SceneChannelDragCB::AfterStep()
{
    // The evaluation follows the controller update, and both precede the redraws, so the graph
    // editor and the views show this step.
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
    RefreshSceneGraphEditor(scene);
    RedrawViewsNow();
}

void SceneChannelDragCB::Complete(UndoList* list, bool commit)
{
    if (!scene) return;
    if (commit) {
        for (int32_t i = 0; i < count; i++) {
            Element* e = elements[i];
            std::unique_ptr<UndoEditController> record;
            // Built before ApplyFinal, so it holds the state from before the change; CaptureAfter
            // adds the state after it. Without a list the values are applied unrecorded.
            if (list) record = std::make_unique<UndoEditController>(scene, e, e->FindController(channel), channel);
            {
                SceneRecordingPause quiet(scene);
                ApplyFinal(i);
            }
            if (record) {
                record->CaptureAfter();
                list->Add(std::move(record));
                // Looked up again, since applying the value may have made or replaced the
                // controller.
                if (Controller* c = e->FindController(channel)) c->Select();
            }
        }
    }
    if (animate) scene->RebuildTrackRows();
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
    FreeBuffers();
}

void SceneChannelDragCB::RemoveMadeController(Element* e)
{
    // Finish calls this for elements that had no curve saved, so a controller made during the drag
    // does not outlive it.
    if (e->FindController(channel)) e->DeleteController(channel);
}

// ---- Rotate ---------------------------------------------------------------------------------

ArrowRotateSceneCB::~ArrowRotateSceneCB() { ArrowRotateSceneCB::FreeBuffers(); }

void ArrowRotateSceneCB::FreeBuffers()
{
    // Emptied together with the element list, because all three are read with the same index.
    startOrientations.clear();
    savedCurves.clear();
    SceneChannelDragCB::FreeBuffers();
}

void ArrowRotateSceneCB::Begin(int b)
{
    Reset();
    button = b;
    // Fixed for the whole drag: the steps, Finish and Complete all use this frame.
    frame = scene ? scene->GetCurrentFrame() : 0;
    dragRotation = newOrientation = Quaternion{};
    // The object system turns about the world axes here: the identity
    // orientation, no axis gating.
    axisH = axisV = Point3{};
    if (view) view->GetRotateAxes(axisH, axisV, b, false, Quaternion{});
    // With button 3 the Z setting gates both mouse directions; otherwise X gates the horizontal
    // and Y the vertical one.
    if (b == 3) {
        useHorizontal = useVertical = AxisEnabledZ;
    } else {
        useHorizontal = AxisEnabledX;
        useVertical = AxisEnabledY;
    }
}

void ArrowRotateSceneCB::StartDrag(int, int)
{
    if (!scene) return;
    GatherElements();
    for (Element* e : elements) {
        startOrientations.push_back(e->orientation);
        Controller* c = e->FindController(channel);
        // A copy, since the steps change the live curve. Null is stored when there is none, which
        // keeps the indexes aligned with elements.
        savedCurves.push_back(c && c->track->rotationCurve ? std::make_unique<BezierQ>(*c->track->rotationCurve)
                                                           : nullptr);
    }
    if (count > 0) firstStart = startOrientations[0];
    if (editor) editor->RefreshSceneTimelineWindows();
}

void ArrowRotateSceneCB::ApplyFinal(int32_t i) { Apply(i, Turned(i)); }

Quaternion ArrowRotateSceneCB::Turned(int32_t i) const
{
    Quaternion q;
    // Starts from the stored orientation, not from the last snapped one; otherwise small moves
    // would be rounded away at each step.
    dragRotation.Multiply(q, startOrientations[i]);
    if (AngleSnapping.angleSnap) q.SnapAngles();
    return q;
}

void ArrowRotateSceneCB::Apply(int32_t i, const Quaternion& q)
{
    if (animate) elements[i]->SetOrientationKeyed(frame, q);
    else elements[i]->SetOrientationValue(q);
}

void ArrowRotateSceneCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    // A direction that is switched off counts as no movement.
    const float dx = useHorizontal ? static_cast<float>(x - x0) : 0.0f;
    const float dy = useVertical ? static_cast<float>(y - y0) : 0.0f;
    if (!scene || count == 0) return;
    DragRotationQuaternion(dragRotation, axisH, axisV, dx, dy);
    {
        SceneRecordingPause quiet(scene);
        for (int32_t i = 0; i < count; i++) {
            const Quaternion q = Turned(i);
            Apply(i, q);
            // Kept for the status line, which shows the orientation of the named element.
            if (elements[i] == element) newOrientation = q;
        }
    }
    ShowStatus();
    AfterStep();
}

void ArrowRotateSceneCB::Finish()
{
    if (!scene) return;
    SceneRecordingPause quiet(scene);
    for (int32_t i = 0; i < count; i++) {
        Element* e = elements[i];
        // The value goes first and the saved curve after it, so the curve ends as it was whatever
        // setting the value did to the keys.
        e->SetOrientationValue(startOrientations[i]);
        if (savedCurves[i]) e->SetControllerBezierQ(channel, std::move(savedCurves[i]));
        else RemoveMadeController(e);
    }
    // The curves have been moved out. startOrientations stays, because ApplyFinal still needs it.
    // With savedCurves empty and count unchanged, another Finish needs a new StartDrag first.
    savedCurves.clear();
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
}

void ArrowRotateSceneCB::ShowStatus()
{
    if (element) {
        // The name is written once per drag; the orientation after it is renewed at each step.
        if (!statusShown) SetStatusLeftText("%s: %s", element->GetKindName(), element->GetName());
        ShowStatusOrientation(newOrientation);
    } else if (!statusShown) {
        SetStatusLeftText("%s", "");
        SetStatusRightText("%s", "");
    }
    statusShown = true;
    RedrawStatusNow();
}

// ---- Scale ----------------------------------------------------------------------------------

ArrowScaleSceneCB::~ArrowScaleSceneCB() { ArrowScaleSceneCB::FreeBuffers(); }

void ArrowScaleSceneCB::FreeBuffers()
{
    startScales.clear();
    savedCurves.clear();
    SceneChannelDragCB::FreeBuffers();
}

void ArrowScaleSceneCB::StartDrag(int, int)
{
    if (!scene) return;
    frame = scene->GetCurrentFrame();
    // A drag that never moves leaves each scale as it was.
    factor = 1.0f;
    GatherElements();
    for (Element* e : elements) {
        startScales.push_back(e->scale);
        Controller* c = e->FindController(channel);
        savedCurves.push_back(c && c->track->pointCurve ? std::make_unique<Bezier>(*c->track->pointCurve) : nullptr);
    }
    if (editor) editor->RefreshSceneTimelineWindows();
}

// After Finish the element has its start scale again, so the ratio in Apply is the whole factor.
void ArrowScaleSceneCB::ApplyFinal(int32_t i) { Apply(i, startScales[i] * factor); }

void ArrowScaleSceneCB::Apply(int32_t i, float value)
{
    Element* e = elements[i];
    if (animate) {
        e->SetScaleKeyed(frame, value);
        return;
    }
    // The keys keep their proportions to the value.
    if (Controller* c = e->FindController(channel)) c->track->ScaleKeys(e->scale != 0.0f ? value / e->scale : 1.0f);
    // Set last, because the ratio above divides by the old scale. Start scale 2 with keys 2 and 4:
    // a step to 3 scales the keys by 1.5 to 3 and 6, and a step to 4 scales them by 4/3 to 4 and
    // 8. From a scale of 0 the keys stay unchanged.
    e->scale = value;
}

void ArrowScaleSceneCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!scene) return;
    factor = SceneScaleFactor(x - x0, y - y0);
    {
        SceneRecordingPause quiet(scene);
        for (int32_t i = 0; i < count; i++) Apply(i, startScales[i] * factor);
    }
    ShowStatus();
    AfterStep();
}

void ArrowScaleSceneCB::Finish()
{
    if (!scene) return;
    SceneRecordingPause quiet(scene);
    for (int32_t i = 0; i < count; i++) {
        Element* e = elements[i];
        // Written directly, without scaling the keys, since the saved curve replaces them next.
        e->scale = startScales[i];
        if (savedCurves[i]) e->SetControllerBezier(channel, std::move(savedCurves[i]), CT_FLOAT);
        else RemoveMadeController(e);
    }
    savedCurves.clear();
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
}

void ArrowScaleSceneCB::ShowStatus()
{
    if (element) {
        if (!statusShown) SetStatusLeftText("%s: %s", element->GetKindName(), element->GetName());
        SetStatusRightText("%s: %s", "Scale factor", FormatNumber(4, element->scale).c_str());
    } else if (!statusShown) {
        SetStatusLeftText("%s", "");
        SetStatusRightText("%s", "");
    }
    statusShown = true;
    RedrawStatusNow();
}

// ---- The press handlers ---------------------------------------------------------------------

namespace {

// Both handlers: the element choice, the drag and its commit as one step.
template <typename Callback>
int32_t RunChannelDrag(EditScene* editor, const char* undoName, ViewPane* pane, int32_t x, int32_t y,
                       int32_t button, bool pressed)
{
    if (!pressed) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return editor->ClickSelectElement(pane, x, y, button, pressed);
    Scene* scene = editor->EditedScene();
    PickIdentity pick;
    Element* about = nullptr;
    // With FastSelect the element under the cursor is picked here and handed to the drag,
    // whichever button was pressed. Otherwise only buttons 1 and 3 start a drag.
    if (FastSelect) {
        editor->PickElementAt(pane, x, y, &pick);
        about = pick.element;
    } else {
        if (button != 1 && button != 3) return 0;
        about = editor->FindDragElement(pane, x, y);
    }
    Callback cb;
    cb.Setup(editor, pane, scene, about, &pick);
    cb.animate = editor->animate;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    // Applies no value; it refreshes the scene and frees the buffers.
    case DragOutcome::Cancelled: cb.Complete(nullptr, false); break;
    case DragOutcome::Committed:
        editor->BeginUndo(undoName);
        cb.Complete(editor->GetUndoList(), true);
        // The screen flag is set only when EndUndo reports true.
        if (editor->EndUndo()) editor->SetScreenFlag(true);
        break;
    case DragOutcome::Click:
        // A click without FastSelect changes no selection here.
        if (FastSelect) editor->SelectPickedItemWithStatus(button, pick, 0);
        break;
    }
    editor->RefreshSceneTimelineWindows();
    editor->redrawViews = editor->redrawTrack = true;
    // Needed after a click, which does not go through Complete; after the other outcomes the
    // buffers are already empty.
    cb.FreeBuffers();
    return 1;
}

}  // namespace

int32_t EditScene::DragRotateElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    // The callback type decides the channel and how it is applied; the string names the undo step.
    return RunChannelDrag<ArrowRotateSceneCB>(this, "rotate", pane, x, y, button, pressed);
}

int32_t EditScene::DragScaleElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    return RunChannelDrag<ArrowScaleSceneCB>(this, "scale", pane, x, y, button, pressed);
}
