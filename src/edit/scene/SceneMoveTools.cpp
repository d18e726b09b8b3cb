// The scene editor's Move tool: the element drag, its camera-handle form and
// the IK goals that travel with a figure element.
#include "edit/scene/SceneMoveTools.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/IKChain.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/StatusWindow.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ViewPane.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <cmath>
#include <string>

namespace {

// Moves scene elements with the mouse, either the whole selection or one camera along a single
// axis. A press runs Begin, StartDrag, a Drag per pointer step and Finish, after which the press
// handler calls Complete. StartDrag saves positions, key curves and IK goal keys; every Drag works
// from those saved values, so steps do not add up. Finish puts the elements back, and Complete
// applies the last positions again so that undo records see a true before-state. The IK goals are
// not touched by Finish: Complete keeps or restores them. Per-element vectors run parallel and are
// indexed up to count.
Quaternion Normalised(const Quaternion& q)
{
    const float n = std::sqrt(q.Dot(q));
    // A length under 1e-6 gives the default quaternion instead of dividing by almost zero. For
    // example {0, 0, 0, 2} becomes {0, 0, 0, 1}.
    return n >= 1e-6f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
}


}  // namespace

SceneRecordingPause::SceneRecordingPause(Scene* s) : scene(s)
{
    // A counter rather than a flag, so pauses can nest: two of them take it from 0 to 2, and
    // recording resumes only when both are gone.
    if (scene) scene->undoSuspended++;
}

SceneRecordingPause::~SceneRecordingPause()
{
    if (scene) scene->undoSuspended--;
}

Point3 SnapPointToGrid(const Point3& p, float step)
{
    return {SnapToGridStep(p.x, step), SnapToGridStep(p.y, step), SnapToGridStep(p.z, step)};
}

void RefreshSceneGraphEditor(Scene* scene)
{
    if (!theFrame || !theFrame->graphEditorShown) return;
    if (NewTrackWindow* graph = theFrame->graphEditor()) graph->SetScreen(scene);
    theFrame->InvalidateGraphEditor();
}

bool SelectSceneItemForDrag(EditScene* editor, Scene* scene, PickIdentity* pick)
{
    if (!pick || pick->kind == PICK_NOTHING) return false;
    bool changed = false;
    // An item that is already selected keeps the rest of the selection, which is how several
    // elements are dragged together.
    if (!pick->IsSelected()) {
        if (scene) changed = scene->ClearSelection(false) > 0;
        // Select stands before the || so that it runs even when clearing has already set changed.
        changed = pick->Select(false) || changed;
    }
    pick->Unhighlight();
    // The editor's hover record must agree with the item, whose highlight has just been removed.
    if (editor && editor->hover->identity.Equals(*pick)) editor->hover->highlighted = false;
    return changed;
}

// ---- IK goals ------------------------------------------------------------------------------

IKGoalShift::IKGoalShift(IKGoalShift&&) noexcept = default;
IKGoalShift& IKGoalShift::operator=(IKGoalShift&&) noexcept = default;
IKGoalShift::~IKGoalShift() = default;

void IKGoalShift::Init(Element* e, Scene* s, bool animating)
{
    element = e;
    scene = s;
    animate = animating;
    count = 0;
    auto* figure = dynamic_cast<EFigure*>(e);
    // Anything but a figure leaves count at 0, so the loops in Apply and Finish have nothing to
    // do.
    if (!figure || !scene) return;
    const int32_t frames = scene->GetFrameCount();
    const int32_t current = scene->GetCurrentFrame();
    for (IKChain* chain : figure->CollectIKChains(true, false)) {
        const std::string& channel = chain->positionChannel;
        Controller* c = e->FindController(channel.c_str());
        // Skipped before any push, which keeps the vectors below the same length with one slot per
        // goal.
        if (!c) continue;
        chains.push_back(chain);
        controllers.push_back(c);
        // Built before any key is written, so the record holds the goal as it was before the drag.
        undoRecords.push_back(std::make_unique<UndoEditController>(scene, e, c, channel.c_str()));
        std::vector<int32_t> keyFrameList;
        std::vector<Point3> values;
        Point3 goal;
        bool keyAtFrame = false;
        // A goal an expression drives is left to it.
        if (!c->hasExpression) {
            goal = c->track->GetPointValue(current);
            keyFrameList.resize(static_cast<size_t>(c->track->CountKeys()));
            values.resize(keyFrameList.size());
            const int32_t n = c->track->GetPointKeys(0, frames, keyFrameList.data(), values.data());
            // The lists were sized for all keys of the track, but only those found within the
            // scene's frames are kept.
            keyFrameList.resize(static_cast<size_t>(n));
            values.resize(static_cast<size_t>(n));
            for (int32_t f : keyFrameList) keyAtFrame = keyAtFrame || f == current;
        }
        goalPositions.push_back(goal);
        // The size is taken before the list is moved away on the next line; savedKeyValues
        // likewise copies values before they are moved.
        keyCounts.push_back(static_cast<int32_t>(keyFrameList.size()));
        keyFrames.push_back(std::move(keyFrameList));
        savedKeyValues.push_back(values);
        keyValues.push_back(std::move(values));
        noKeyAtFrame.push_back(keyAtFrame ? 0 : 1);
        count++;
    }
}

void IKGoalShift::WriteKeys(const std::vector<std::vector<Point3>>& values)
{
    for (int32_t i = 0; i < count; i++) {
        Controller* c = controllers[i];
        // An expression's goal has a slot but no saved keys, and its track is not marked as
        // changed.
        if (c->hasExpression) continue;
        for (int32_t k = 0; k < keyCounts[i]; k++) c->track->SetPointKey(keyFrames[i][k], values[i][k], true);
        c->track->changed = true;
    }
}

// Adds the total displacement to the saved values, not to the last result. A key at x = 10 with
// d.x = 3 and then 5 goes to 13 and then 15, not 18.
void IKGoalShift::Apply(const Point3& d)
{
    if (animate) return;
    for (int32_t i = 0; i < count; i++)
        for (int32_t k = 0; k < keyCounts[i]; k++) keyValues[i][k] = savedKeyValues[i][k] + d;
    WriteKeys(keyValues);
}

void IKGoalShift::Finish(UndoList* list, bool commit)
{
    if (!commit) {
        if (!animate) {
            WriteKeys(savedKeyValues);
            return;
        }
        // With Animate on, Apply wrote nothing, so only the key at the current frame needs
        // undoing: one that existed gets its old value, and one that did not is deleted.
        const int32_t current = scene ? scene->GetCurrentFrame() : 0;
        for (int32_t i = 0; i < count; i++) {
            Controller* c = controllers[i];
            if (c->hasExpression) continue;
            if (!noKeyAtFrame[i]) c->SetPointKey(current, goalPositions[i]);
            else if (c->track->curve) c->track->curve->DeleteKeyAtFrame(current);
        }
        return;
    }
    // Committing without a list keeps the moved keys and simply records nothing.
    if (!list) return;
    for (auto& record : undoRecords) {
        record->CaptureAfter();
        list->Add(std::move(record));
    }
    undoRecords.clear();
}

// ---- The move drag -------------------------------------------------------------------------

ArrowMoveSceneCB::~ArrowMoveSceneCB() { FreeBuffers(); }

// Does not set pick or animate; the caller must do so before StartDrag, which reads both.
void ArrowMoveSceneCB::Setup(EditScene* e, ViewPane* v, Scene* s, Element* about)
{
    editor = e;
    view = v;
    scene = s;
    element = about;
    statusShown = false;
    FreeBuffers();
}

void ArrowMoveSceneCB::FreeBuffers()
{
    elements.clear();
    savedCurves.clear();
    startPositions.clear();
    newPositions.clear();
    ikGoals.clear();
    // Must go to 0 with the vectors, since the loops index them up to count.
    count = 0;
}

void ArrowMoveSceneCB::Begin(int b)
{
    Reset();
    button = b;
    // The frame is fixed here for the whole press, and later keys and evaluations use it.
    frame = scene ? scene->GetCurrentFrame() : 0;
    FreeBuffers();
}

void ArrowMoveSceneCB::StartDrag(int, int)
{
    if (!scene) return;
    SelectSceneItemForDrag(editor, scene, pick);

    partMode = pick && pick->kind == PICK_ELEMENT_PART && pick->element;
    if (partMode) {
        // A camera that cannot be edited gives a count of 0, so the drag runs without moving
        // anything.
        count = pick->element->IsEditable() ? 1 : 0;
        if (count) elements.push_back(pick->element);
    } else {
        count = Element::CountSelectedInTree(scene->root, true);
        // The extra slot gives the collector a real array even when nothing is selected; the
        // resize below trims it.
        elements.assign(static_cast<size_t>(count) + 1, nullptr);
        int32_t n = 0;
        Element::CollectSelectedInTree(scene->root, elements.data(), &n, true);
        count = n;
        elements.resize(static_cast<size_t>(count));
        localAxes[0] = {1, 0, 0}, localAxes[1] = {0, 1, 0}, localAxes[2] = {0, 0, 1};
    }
    if (partMode) SetUpPartMode();

    // A locked "position" channel keeps its element out of the drag.
    for (int32_t i = 0; i < count;) {
        Controller* c = elements[i]->FindController("position");
        if (c && c->locked) {
            // The last element fills the gap and i stays put, so the one moved in is tested too.
            // With A locked in A, B, C the list becomes C, B and C is checked next.
            elements[i] = elements[count - 1];
            elements.pop_back();
            count--;
            continue;
        }
        i++;
    }
    for (int32_t i = 0; i < count; i++) {
        Element* e = elements[i];
        startPositions.push_back(e->position);
        newPositions.push_back(e->position);
        Controller* c = e->FindController("position");
        // A null entry tells Finish that there was no point curve to put back.
        savedCurves.push_back(c && c->track->pointCurve ? std::make_unique<Bezier>(*c->track->pointCurve) : nullptr);
        ikGoals.emplace_back();
        ikGoals.back().Init(e, scene, animate);
    }
    referenceStart = ikReference = Point3{};
    if (count > 0) {
        Element* first = elements[0];
        referenceStart = first->position;
        ikReference = first->GetWorldPosition() + Rotated(Normalised(first->orientation), first->position) * first->scale;
    }
    // When the caller named no element, the status line can still name the one that moves; with
    // several it stays blank.
    if (!element && count == 1) element = elements[0];
    if (editor) editor->RefreshSceneTimelineWindows();
}

void ArrowMoveSceneCB::SetUpPartMode()
{
    auto* camera = pick->element;
    part = pick->index;
    camera->SetOption(part, true);
    Point3 worldPosition;
    Quaternion worldOrientation;
    camera->GetWorldTransform(worldPosition, worldOrientation);
    Quaternion parentOrientation;
    if (camera->parent) {
        Point3 unused;
        camera->parent->GetWorldTransform(unused, parentOrientation);
    }
    // Positions are relative to the parent, so the world axes are also needed in the parent's
    // frame: cameraAxes serve for measuring, localAxes for moving.
    const Quaternion inParent = Normalised(parentOrientation).Inverse();
    const Point3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; i++) {
        cameraAxes[i] = Rotated(worldOrientation, units[i]);
        localAxes[i] = Rotated(inParent, cameraAxes[i]);
    }
    // This negation and the sign of -1 used for axis 0 below cancel out, so the movement still
    // runs along localAxes[0].
    cameraAxes[0] = cameraAxes[0] * -1.0f;

    float distance = 0.0f;
    Point3 viewDirection{0, 0, -1}, up{0, 1, 0};
    if (view) view->GetScreenAxes(distance, viewDirection, up);
    Point3 shifted = worldPosition;
    if (view) view->MovePointByScreenDelta(shifted, 1.0f, 0.0f, 0.0f);
    // The world distance that one pixel covers at the camera's position. Without a view it is 0
    // and the handle does not move.
    const float d = (shifted - worldPosition).Length();
    pixelStepX = Cross(viewDirection, up) * d;
    pixelStepY = up * d;

    int axis = 0;
    float sign = -1.0f;
    if (part == 8) axis = 1, sign = 1.0f;
    else if (part == 9) axis = 2, sign = 1.0f;
    projectAxis = cameraAxes[axis];
    moveAxis = localAxes[axis];
    // An axis nearly along the line of sight does not move.
    const float c = Dot(projectAxis, viewDirection);
    // Seen on screen an axis is foreshortened to a squared length of 1 - c * c, and dividing by
    // that keeps the handle under the pointer. With c = 0.6 the factor is 1 / 0.64, about 1.56;
    // near c = 1 it would grow without limit.
    axisFactor = std::fabs(c) < 0.98f ? sign / (1.0f - c * c) : 0.0f;
}

Point3 ArrowMoveSceneCB::NewPosition(int32_t i, const Point3& w)
{
    Element* e = elements[i];
    Point3 p;
    if (partMode) {
        // The displacement was already built from an axis in the parent's frame, so w is not used
        // here.
        p = startPositions[i] + delta;
    } else if (e->parent && !e->parent->isRoot) {
        // A world displacement seen from the parent's frame.
        Point3 unused;
        Quaternion parentOrientation;
        e->parent->GetWorldTransform(unused, parentOrientation);
        // If the parent's turn carries its x axis onto world y, a world move of (0, 1, 0) becomes
        // (1, 0, 0) here.
        p = startPositions[i] + Rotated(Normalised(parentOrientation).Inverse(), w);
    } else {
        p = startPositions[i] + w;
    }
    // The resulting position is snapped, not the displacement, so an element that started off the
    // grid lands on it.
    if (GridSnap && GridSpacing >= 1e-6f) p = SnapPointToGrid(p, GridSpacing);
    return p;
}

void ArrowMoveSceneCB::ApplyPosition(int32_t i, const Point3& p)
{
    if (animate) elements[i]->SetPositionKeyed(frame, p);
    else elements[i]->SetPosition(p);
}

void ArrowMoveSceneCB::Drag(int x, int y)
{
    // Read before the base class gets the new point, so they still hold the previous one for the
    // comparison below.
    const int px = currentX, py = currentY;
    TrackMouseDownCB::Drag(x, y);
    if (!scene) return;
    // Measured from x0 and y0, not from the previous step, which matches the saved start positions
    // the result is added to.
    const float dx = static_cast<float>(x - x0), dy = static_cast<float>(y - y0);
    Point3 w;
    if (partMode) {
        const Point3 m = pixelStepX * dx + pixelStepY * dy;
        delta = moveAxis * (Dot(m, projectAxis) * axisFactor);
        ikDelta = delta;
    } else {
        Point3 moved = referenceStart;
        if (view) view->DragPoint(moved, dx, dy, button);
        // One reference point is dragged and its displacement is shared by all the elements, which
        // keeps their spacing unless the grid is on.
        w = delta = moved - referenceStart;
        Point3 ik = ikReference;
        if (view) view->DragPoint(ik, dx, dy, button);
        ikDelta = ik - ikReference;
    }
    // The displacements are refreshed first, but an unmoved pointer skips the costly evaluation
    // and redraw.
    if (x == px && y == py) return;

    // Parents are brought to the frame first: children move in their frames.
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
    {
        SceneRecordingPause quiet(scene);
        for (int32_t i = 0; i < count; i++) {
            newPositions[i] = NewPosition(i, w);
            ApplyPosition(i, newPositions[i]);
            ikGoals[i].Apply(ikDelta);
        }
    }
    ShowStatus();
    // Evaluated again so that the graph editor and the views show the moved elements.
    scene->EvaluateAtFrame(frame);
    RefreshSceneGraphEditor(scene);
    RedrawViewsNow();
}

void ArrowMoveSceneCB::Finish()
{
    if (!scene) return;
    if (partMode && pick && pick->element) pick->element->SetOption(part, false);
    SceneRecordingPause quiet(scene);
    for (int32_t i = 0; i < count; i++) {
        Element* e = elements[i];
        // Runs for a commit as well; Complete then moves the elements again from this restored
        // state.
        e->SetPositionValue(startPositions[i]);
        // The curve is handed over, not copied, so Finish may run only once per StartDrag. Count
        // is left as it is because Complete still needs it.
        if (savedCurves[i]) e->SetControllerBezier("position", std::move(savedCurves[i]), CT_POINT3);
        // A controller the keyed drag made goes again.
        else if (e->FindController("position")) e->DeleteController("position");
    }
    savedCurves.clear();
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
}

void ArrowMoveSceneCB::Complete(UndoList* list, bool commit)
{
    if (!scene) return;
    if (commit) {
        for (int32_t i = 0; i < count; i++) {
            Element* e = elements[i];
            std::unique_ptr<UndoEditController> record;
            // Must come after Finish and before ApplyPosition, so that it captures the element as
            // it was before the drag.
            if (list) record = std::make_unique<UndoEditController>(scene, e, e->FindController("position"), "position");
            {
                SceneRecordingPause quiet(scene);
                ApplyPosition(i, newPositions[i]);
            }
            if (record) {
                // The pause has ended and the new position is in place, so this is the after-state
                // of the same undo step.
                record->CaptureAfter();
                list->Add(std::move(record));
                if (editor) editor->updateToolbar = true;
            }
            // Looked up again because applying a keyed position may have created the controller.
            if (Controller* c = e->FindController("position")) c->Select();
        }
    }
    // Runs without commit too, since this is where a cancelled drag gets its IK goal keys back.
    for (IKGoalShift& goals : ikGoals) goals.Finish(list, commit);
    // A keyed move can add a controller, and with it a track row.
    if (animate) scene->RebuildTrackRows();
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
    FreeBuffers();
}

void ArrowMoveSceneCB::ShowStatus()
{
    if (element) {
        // The name is written once per press, while the position below is refreshed at every step.
        if (!statusShown) SetStatusLeftText("%s: %s", element->GetKindName(), element->GetName());
        const Point3 p = element->GetWorldPosition();
        ShowStatusPoint("Position", p.x, p.y, p.z);
    } else if (!statusShown) {
        SetStatusLeftText("%s", "");
        SetStatusRightText("%s", "");
    }
    statusShown = true;
    RedrawStatusNow();
}
