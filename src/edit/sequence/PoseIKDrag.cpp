// IK drags in scenes and sequences: the per-chain handle of a scene drag,
// both drag callbacks and their press handlers.
#include "edit/sequence/PoseIKDrag.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoScene.h"
#include "anim/scene/UndoSequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/figure/JointDrag.h"
#include "edit/sequence/PoseRotateBone.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/ComRec.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

namespace {

// Strict test: the walk starts at the parent, so a bone is not below itself, and a null bone gives
// false.
bool IsBelow(const Bone* bone, const Bone* above)
{
    for (const Bone* b = bone ? bone->parent : nullptr; b; b = b->parent)
        if (b == above) return true;
    return false;
}

// The child of above on the way down to bone (bone itself when it is one).
Bone* ChildTowards(Bone* above, Bone* bone)
{
    // Climbs from bone until the parent is above. With a line a, b, c and above = a, bone = c, it
    // stops at b. If above is no ancestor the climb runs off the root and the answer is null, so
    // callers test IsBelow first.
    Bone* b = bone;
    while (b && b->parent != above) b = b->parent;
    return b;
}

EFigure* ElementOfBone(Scene* scene, Bone* bone)
{
    auto* element = bone && bone->figure && bone->figure->shownInScene
                        ? dynamic_cast<EFigure*>(static_cast<Element*>(bone->figure->sceneElement))
                        : nullptr;
    // A figure can be shown by an element that this scene does not hold; such a bone counts as
    // having no element here.
    return element && scene->Holds(element) ? element : nullptr;
}

// The bone of a figure element that carries the component.
Bone* BoneCarrying(Scene* scene, Animatable* component)
{
    struct Find {
        Animatable* component;
        Bone* bone;
    } find{component, nullptr};
    // The callback captures nothing, so the search state travels through the void pointer to find,
    // which outlives the call. Once a bone is found, the f->bone test makes the visits to later
    // elements return at once.
    Scene::ForEachElement(
        scene->root,
        [](Element* e, void* a, void*) -> int32_t {
            auto* f = static_cast<Find*>(a);
            auto* figure = dynamic_cast<EFigure*>(e);
            if (f->bone || !figure || !figure->instance || !figure->instance->root) return 0;
            std::vector<Bone*> bones;
            Bone::CollectBones(bones, figure->instance->root, false);
            for (Bone* b : bones)
                for (ComRec* c = b->components; c; c = static_cast<ComRec*>(c->next))
                    if (c == f->component) f->bone = b;
            return 0;
        },
        &find, nullptr);
    return find.bone;
}

// Whether the channel's curve has a knot at the frame (the frame flags may
// not be built yet).
bool HasKeyAt(Track* track, int32_t frame)
{
    // The cast is unchecked, so callers must pass a TrackVariable or null. A null track, or one
    // without a curve, counts as having no key.
    auto* variable = static_cast<TrackVariable*>(track);
    return variable && variable->curve && variable->curve->FindKnotAtFrame(frame) >= 0;
}

// Commit keeps the solved angle; revert puts back the start angle and, at
// the frame, the key value there was or no key at all.
void FinishJoint(IKJoint& joint, const IKJointStart& start, int32_t frame, bool commit)
{
    // A joint without a dof has no angle to write, so neither its angle nor its key is touched
    // here.
    if (!joint.dof) return;
    if (commit) {
        joint.dof->angle = joint.angle;
        return;
    }
    joint.dof->angle = joint.startAngle;
    if (!joint.track) return;
    // The flag was set at the start of the drag when the frame had no key, so the key there now is
    // the drag's own. For example, with a key of 30 at frame 12 a cancel writes 30 again; with no
    // key at frame 12 it deletes the one the drag set.
    if (joint.flag) {
        joint.track->DeleteKey(frame);
        joint.track->Recompute();
    } else if (start.hadKey) {
        joint.track->SetKey(frame, start.keyValue, true);
    }
}

// After a solve: each joint takes its axis's angle, keyed where it has a track.
void KeySolvedJoints(IKChain* chain, int32_t frame)
{
    // Reads the result of the solver from each dof and copies it to joint.angle, which FinishJoint
    // later writes back on commit. Joints whose track was left null at the start (locked, driven
    // by an expression, without a channel) still take the angle but get no key.
    for (int32_t i = 0; i < chain->jointCount; i++) {
        IKJoint& joint = chain->joints[size_t(i)];
        if (joint.dof) joint.angle = joint.dof->angle;
        if (joint.track) joint.track->SetKey(frame, joint.angle, true);
    }
}

void FinishJoints(IKChain* chain, int32_t count, const std::vector<IKJointStart>& starts, int32_t frame, bool commit)
{
    // The count was taken when the drag began, so it is held to the present size of the joint
    // list. A count of 0, as when no motion ever started the drag, leaves every joint alone.
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(chain->joints.size()));
    for (int32_t i = 0; i < n; i++)
        FinishJoint(chain->joints[size_t(i)], size_t(i) < starts.size() ? starts[size_t(i)] : IKJointStart{}, frame,
                    commit);
}

// Has to run before IKDragHandle::Begin, which stores tracks and flags inside the joints and takes
// their count; a rebuild after that would lose the link to the saved starts.
void RebuildJoints(IKChain* chain)
{
    chain->Invalidate();
    chain->BuildJointList();
}

}  // namespace

// Works on a copy, and without a view the point comes back unmoved. Given a zero point the result
// is the bare offset, which is how the scene drag uses it; the sequence drag passes its start goal
// and subtracts it again.
Point3 MoveGoalByScreen(const ViewPane* view, const Point3& point, float dx, float dy, int button)
{
    Point3 p = point;
    if (!view) return p;
    if (button == 3) view->MovePointByScreenDelta(p, 0.0f, 0.0f, dy);
    else view->MovePointByScreenDelta(p, dx, dy, 0.0f);
    return p;
}

// The axes are those of whatever space d is in, so the caller must turn d into the wanted space
// first. With d = (2, 5, -1), part 6 gives (0, 5, 0); a part outside 5 to 7 gives d unchanged.
Point3 KeepHandleAxis(const Point3& d, int32_t part)
{
    if (part == 5) return {d.x, 0, 0};
    if (part == 6) return {0, d.y, 0};
    if (part == 7) return {0, 0, d.z};
    return d;
}

// ---- IKDragHandle ------------------------------------------------------------------------------

IKDragHandle::IKDragHandle() = default;
IKDragHandle::~IKDragHandle() { Free(); }

std::unique_ptr<IKDragHandle> IKDragHandle::OnChain(Bone* end, int32_t part)
{
    auto handle = std::make_unique<IKDragHandle>();
    handle->endBone = end;
    // Both pointers name the same chain, and temporary stays false, so Free leaves the bone's
    // pointer alone and puts back just the scale and the active switch saved below.
    handle->chain = handle->savedChain = end->ikChain;
    handle->part = part;
    handle->savedScale = handle->chain ? handle->chain->scaleFactor : 1.0f;
    handle->savedActive = handle->chain && handle->chain->active;
    return handle;
}

std::unique_ptr<IKDragHandle> IKDragHandle::Temporary(Figure* figure, const char* name, Bone* start, Bone* end,
                                                      Bone* holder)
{
    auto handle = std::make_unique<IKDragHandle>();
    handle->ownedChain = std::make_unique<IKChain>(name);
    handle->ownedChain->SetBones(figure, start, end, true);
    handle->chain = handle->ownedChain.get();
    handle->temporary = true;
    // endBone is the bone whose pointer is borrowed, which need not be the last bone of the chain:
    // when a bone below a chain's end is dragged, the chain ends at the dragged bone but hangs on
    // the other chain's end bone.
    handle->endBone = holder;
    handle->savedChain = holder->ikChain;
    holder->ikChain = handle->chain;
    return handle;
}

void IKDragHandle::Free()
{
    // The order matters: the chain's settings are written while it still exists, and the bone gets
    // its old pointer back before the owned chain is deleted, or it would point at freed memory.
    // Clearing chain and temporary makes a second call, such as the one from the destructor, do
    // nothing.
    if (chain) {
        chain->scaleFactor = savedScale;
        chain->active = savedActive;
    }
    if (temporary && endBone) endBone->ikChain = savedChain;
    temporary = false;
    ownedChain.reset();
    chain = nullptr;
    jointUndo.clear();
    chainUndo.reset();
}

void IKDragHandle::Begin(Scene* scene, EFigure* element)
{
    frame = scene ? scene->GetCurrentFrame() : 0;
    jointCount = chain ? chain->jointCount : 0;
    jointUndo.clear();
    // The extra entry keeps the list from being empty even for a chain without joints, so Finish
    // can take an empty list to mean that Begin has not run.
    jointUndo.resize(size_t(jointCount) + 1);
    jointStart.assign(size_t(jointCount) + 1, IKJointStart{});
    for (int32_t i = 0; i < jointCount; i++) {
        IKJoint& joint = chain->joints[size_t(i)];
        // The joints belong to the chain and can hold values from an earlier drag. Clearing them
        // before the skips below keeps KeySolvedJoints from keying a channel this drag did not
        // choose.
        joint.track = nullptr;
        joint.flag = false;
        if (!joint.bone || !joint.bone->GetUnlockedJointDOF(joint.axis) || !element) continue;
        Controller* c = element->FindJointController(joint.bone, joint.axis);
        if (!c || !c->track || c->hasExpression) continue;
        // The undo record is made before the first SetKey below, so that it starts from the
        // untouched channel.
        auto record = std::make_unique<UndoEditController>(scene, element, c, c->fullName.c_str());
        record->bindJointControllers = 1;
        record->boneName = joint.bone->name;
        jointUndo[size_t(i)] = std::move(record);
        joint.track = c->track.get();
        // Must be asked before the SetKey below, after which there would be a key at the frame in
        // every case.
        joint.flag = !HasKeyAt(joint.track, frame);
        // The key's own value, so a cancel puts it back as it was.
        if (!joint.flag) jointStart[size_t(i)] = {true, joint.track->GetFloatValue(frame)};
        joint.track->SetKey(frame, joint.dof ? joint.dof->angle : joint.startAngle, true);
    }
    // Goals are keyed on commit just for a dragged goal handle on a locked chain, so the chain's
    // state beforehand is recorded under the same terms.
    if ((chain && (chain->lockPosition || chain->lockOrientation)) && part != 0)
        chainUndo = std::make_unique<UndoEditIKChain>(chain);
}

void IKDragHandle::Finish(Scene* scene, EFigure* element, UndoList* undoList, bool commit, int32_t handlePart)
{
    if (!chain) return;
    // Without Begin there are no records to add, so the drag is treated as one without an undo
    // list.
    if (jointUndo.empty()) undoList = nullptr;
    // Angles are settled first, so that the after state captured below belongs to the final pose.
    // On a cancel the records are not moved to the list and are dropped at the end.
    FinishJoints(chain, jointCount, jointStart, frame, commit);
    if (commit && undoList) {
        for (auto& record : jointUndo)
            if (record) {
                record->CaptureAfter();
                undoList->Add(std::move(record));
            }
    }
    if (commit && handlePart != 0 && (chain->lockPosition || chain->lockOrientation) && scene && element) {
        KeyChainGoals(scene, element, chain, undoList, frame);
        if (undoList && chainUndo) {
            chainUndo->CaptureAfter(chain);
            undoList->Add(std::move(chainUndo));
        }
    }
    // The switch goes back here, but the scale stays at the element's until Free.
    chain->active = savedActive;
    jointUndo.clear();
    chainUndo.reset();
}

// ---- The scene's drag ----------------------------------------------------------------------------

SceneArrowIKCB::SceneArrowIKCB() = default;
SceneArrowIKCB::~SceneArrowIKCB() = default;

// Takes the start state of the drag and must come before SetGoalSource, which uses the orientation
// and the chain scale set here. The handle list is borrowed and must outlive the drag.
bool SceneArrowIKCB::Setup(EditScene* e, ViewPane* v, Scene* s, std::vector<std::unique_ptr<IKDragHandle>>* h,
                           EFigure* el, int32_t part)
{
    editor = e;
    view = v;
    scene = s;
    handles = h;
    element = el;
    handlePart = part;
    figure = el ? el->instance.get() : nullptr;
    const float scale = el ? el->scale : 1.0f;
    for (auto& handle : *handles) {
        IKChain* chain = handle->chain;
        chain->scaleFactor = scale;
        Bone::GetTipPosition(&handle->startGoal, chain->endBone);
        // The tip is in unscaled figure space while targets carry the element's scale: a tip at
        // (0, 3, 1) with scale 2 gives a goal of (0, 6, 2).
        handle->startGoal = handle->startGoal * scale;
        handle->reached = handle->startGoal;
        chain->target = handle->startGoal;
        chain->active = true;
    }
    elementStartPosition = elementPosition = el ? el->position : Point3{};
    elementOrientation = el ? el->GetOrientation() : Quaternion{};
    currentFrame = s ? s->GetCurrentFrame() : 0;
    moveElement = noPositionKey = false;
    savedPositionCurve.reset();
    positionUndo.reset();
    return true;
}

void SceneArrowIKCB::SetGoalSource(bool move)
{
    moveElement = move;
    if (!element) return;
    const Point3 at = element->GetWorldPosition();
    const Quaternion back = UnitQuaternion(elementOrientation).Inverse();
    // A scale of zero is taken as 1 so that the division below stays finite.
    const float scale = element->scale != 0.0f ? element->scale : 1.0f;
    for (auto& handle : *handles) {
        IKChain* chain = handle->chain;
        Point3 goal;
        if (move) {
            // The kept world goal, into figure space (S · R · T undone), then
            // times the chain's scale.
            goal = Rotated(back, chain->goalPosition - at) * (1.0f / scale);
        } else {
            Bone::GetTipPosition(&goal, chain->endBone);
        }
        // Both sources arrive here in unscaled figure space. For an unrotated element at (10, 0,
        // 0) with scale 2 and a kept goal at (14, 0, 0), the offset 4 becomes 2 in the figure and
        // 4 again as the target.
        handle->startGoal = handle->reached = goal * chain->scaleFactor;
        chain->target = handle->startGoal;
    }
}

void SceneArrowIKCB::StartDrag(int, int)
{
    for (auto& handle : *handles) handle->Begin(scene, element);
    if (moveElement && element) {
        Controller* c = element->FindController("position");
        if (c && c->locked) {
            // With a locked position controller the element stays put: clearing the flag also
            // keeps Drag from keying the position and FinishIK from restoring it.
            moveElement = false;
        } else {
            positionUndo = std::make_unique<UndoEditController>(scene, element, c, "position");
            Bezier* curve = c && c->track ? c->track->pointCurve.get() : nullptr;
            // A deep copy taken before the first key, for a cancel. It stays null when there was
            // no controller or no curve, which FinishIK reads as a controller to delete.
            if (curve) savedPositionCurve = std::make_unique<Bezier>(*curve);
            noPositionKey = !c || !HasKeyAt(c->track.get(), currentFrame);
            SceneRecordingPause quiet(scene);
            element->SetPositionKeyed(currentFrame, elementStartPosition);
        }
    }
    if (scene) scene->SyncTrackRowSelection();
    if (editor) editor->RefreshSceneTimelineWindows();
}

void SceneArrowIKCB::Drag(int x, int y)
{
    // Read before the base call, so the test for movement further down compares with the previous
    // step even if that call changes them.
    const int px = currentX, py = currentY;
    const bool first = !started;
    TrackMouseDownCB::Drag(x, y);
    if (!scene || !element) return;
    float dx = static_cast<float>(x - x0), dy = static_cast<float>(y - y0);
    // When the element moves, d is the motion of the goals relative to it, hence the opposite of
    // the cursor's. If the cursor stands for (3, 0, 0) in the world, d is (-3, 0, 0): the element
    // goes to its start plus 3, an unrotated figure's targets shift by -3, and the goals stay
    // still in the world.
    if (moveElement) dx = -dx, dy = -dy;

    Point3 d = MoveGoalByScreen(view, Point3{}, dx, dy, button);
    const Quaternion back = UnitQuaternion(elementOrientation).Inverse();
    // It is the offset that is snapped, not the position, so an element that starts off the grid
    // keeps its distance from it. Depth drags are not snapped.
    if (button != 3 && moveElement && GridSnap) d = SnapPointToGrid(d, GridSpacing);
    // Turned into figure space before the axis is picked, so parts 5 to 7 follow the figure's own
    // axes. No division by scale is needed, since targets are already in world lengths.
    if (!moveElement) d = Rotated(back, d);
    if (button != 3) d = KeepHandleAxis(d, handlePart);

    const Point3 inFigure = moveElement ? Rotated(back, d) : d;
    const bool moved = first || x != px || y != py;
    for (auto& handle : *handles) {
        IKChain* chain = handle->chain;
        chain->referenceOrientation = elementOrientation;
        // Counted from the start goal and the whole offset since the press, not from the last
        // step, so rounding does not build up over a long drag.
        chain->target = handle->startGoal + inFigure;
        if (!moved) continue;
        chain->Solve();
        handle->reached = chain->resultTip;
        KeySolvedJoints(chain, currentFrame);
    }
    if (moveElement) {
        elementPosition = elementStartPosition - d;
        SceneRecordingPause quiet(scene);
        element->SetPositionKeyed(currentFrame, elementPosition);
    }
    // Comes after joints and position are keyed, so that the redraw shows the pose the new keys
    // give.
    Element::EvaluateTreeAtFrame(scene->root, currentFrame);
    RefreshSceneGraphEditor(scene);
    RedrawViewsNow();
}

void SceneArrowIKCB::FinishIK(UndoList* undoList, bool commit)
{
    for (auto& handle : *handles) handle->Finish(scene, element, undoList, commit, handlePart);
    // The position is touched after real motion only; a plain click has saved no curve, and
    // restoring from that would delete the controller.
    if (moveElement && started && element) {
        SceneRecordingPause quiet(scene);
        if (!commit) {
            element->SetPositionValue(elementStartPosition);
            // A null copy takes away the controller the drag made.
            if (savedPositionCurve) element->SetControllerBezier("position", std::move(savedPositionCurve), CT_POINT3);
            else element->DeleteController("position");
        } else {
            // Keyed once more before CaptureAfter, so the record's after state holds the last
            // position.
            element->SetPositionKeyed(currentFrame, elementPosition);
            if (undoList && positionUndo) {
                positionUndo->CaptureAfter();
                if (undoList->Add(std::move(positionUndo)) && editor) editor->updateToolbar = true;
            }
        }
    }
    // Needed after a cancel as well, to bring the scene back in line with the restored keys.
    if (scene) Element::EvaluateTreeAtFrame(scene->root, currentFrame);
    savedPositionCurve.reset();
    positionUndo.reset();
}

// ---- The scene's press ------------------------------------------------------------------------

int32_t EditScene::StartIKDrag(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    // Returns 0 when the press is not used here and 1 once it was dealt with, even if nothing was
    // there to drag. Ctrl without Shift hands the press to selection instead.
    if (!pressed || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectElement(pane, x, y, button, pressed);
    if (button != 1 && button != 3) return 0;
    if (!scene) return 0;

    std::vector<std::unique_ptr<IKDragHandle>> handles;
    EFigure* element = nullptr;
    Bone* bone = nullptr;
    int32_t part = 0;
    bool moveElement = false;

    // A goal handle of a chain, else a bone (or the bone carrying an object).
    int32_t hitKind = 0;
    auto* handleBone = dynamic_cast<Bone*>(scene->PickIKHandle(pane, x, y, &hitKind));
    if (handleBone && handleBone->ikChain && hitKind >= 3 && hitKind <= 7) {
        element = ElementOfBone(scene, handleBone);
        // A handle on an element that cannot be edited leaves bone null, so the press ends in the
        // nothing-to-drag branch below and does not fall through to bone picking.
        if (element && element->IsEditable()) {
            bone = handleBone;
            part = hitKind;
            handles.push_back(IKDragHandle::OnChain(bone, part));
        }
    } else {
        if (FigureDisplay.showBones) {
            scene->PickBone(pane, x, y, nullptr, &bone, nullptr);
        } else if (FigureDisplay.showObjects) {
            int32_t unused = 0;
            if (Animatable* c = scene->PickInMode(pane, x, y, kPickBoneComponents, &unused, nullptr, nullptr))
                bone = BoneCarrying(scene, c);
        }
        element = ElementOfBone(scene, bone);
        if (!element || !element->IsEditable()) bone = nullptr;
        Figure* figure = bone ? bone->figure : nullptr;
        std::vector<Bone*> ends;
        // A false answer means no chain is affected: the bone gets a chain from the root down to
        // itself. The root has no such chain, so handles stays empty and the press just deselects.
        if (bone && figure && !figure->CollectIKChainsForBone(bone, ends, &moveElement)) {
            moveElement = false;
            if (bone != figure->root)
                handles.push_back(IKDragHandle::Temporary(figure, "temp: unrelated not locked", figure->root, bone, bone));
        } else if (bone && figure) {
            for (Bone* end : ends) {
                // A bone under a chain's end is posed by a short chain starting just below that
                // end, so the bones above are not turned. With end e and children f, then g,
                // dragging g solves f to g. Otherwise the end's own chain is solved, with part 0
                // since no goal handle is held.
                if (IsBelow(bone, end))
                    handles.push_back(
                        IKDragHandle::Temporary(figure, "temp: normal", ChildTowards(end, bone), bone, end));
                else if (end->ikChain)
                    handles.push_back(IKDragHandle::OnChain(end, 0));
            }
        }
    }
    if (!element || !bone || handles.empty()) {
        if (button == 1) {
            scene->DeselectAll();
            RefreshSceneTimelineWindows();
        }
        redrawViews = redrawTrack = redrawTrackRows = true;
        return 1;
    }

    ClearHighlight();
    if (part != 0) {
        IKChain* chain = handles.front()->chain;
        // Deselecting comes before the selection set below, which it would undo. The right button
        // keeps the present selection, and so do the parts other than 3.
        if (part == 3 && !chain->selected && button == 1) scene->DeselectAll();
        chain->selected = true;
        chain->hoveredPart = part;
        chain->Reset();
        chain->SetJointsHighlighted(true, true);
        element->selected = true;
        element->SelectIKChainJointControllers(chain);
    } else {
        if (!bone->selected && button == 1) scene->DeselectAll();
        element->selected = true;
        for (auto& handle : handles) {
            IKChain* chain = handle->chain;
            chain->selected = true;
            // Done before the joints are highlighted and their controllers selected, since both
            // work from the joint list.
            RebuildJoints(chain);
            chain->SetJointsHighlighted(true, true);
            chain->hoveredPart = 0;
            element->SelectIKChainJointControllers(chain);
        }
    }
    RefreshSceneTimelineWindows();
    redrawTrack = redrawTrackRows = true;

    SceneArrowIKCB cb;
    // Setup goes first: SetGoalSource then replaces the start goals, using the orientation and
    // scales Setup stored.
    cb.Setup(this, pane, scene, &handles, element, part);
    cb.SetGoalSource(moveElement);
    // The highlighted chain shows with the drag's first step.
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
        // All the records the handles and the position add fall between BeginUndo and EndUndo, so
        // one undo takes back the whole drag. A cancel passes no list and opens no step.
        BeginUndo("IK edit");
        {
            SceneRecordingPause quiet(scene);
            cb.FinishIK(GetUndoList(), true);
        }
        EndUndo();
        SetScreenFlag(true);
    } else {
        SceneRecordingPause quiet(scene);
        cb.FinishIK(nullptr, false);
    }
    // Highlights go while the chains still exist; clearing the handles further down deletes the
    // temporary ones.
    for (auto& handle : handles) {
        handle->chain->SetJointsHighlighted(false, false);
        handle->chain->hoveredPart = 0;
    }
    redrawViews = true;
    if (cb.started) {
        scene->SyncTrackRowSelection();
        scene->RebuildTrackRows();
        redrawTrackRows = redrawTrack = true;
    }
    // Temporary chains go and the bones get their own chains back.
    handles.clear();
    // Evaluated after the handles are gone, so the bones have their own chains and scales back.
    if (element->instance && cb.started) Element::EvaluateTreeAtFrame(scene->root, scene->GetCurrentFrame());
    return 1;
}

// ---- The sequence's drag -----------------------------------------------------------------------

SequenceArrowIKCB::SequenceArrowIKCB() = default;
SequenceArrowIKCB::~SequenceArrowIKCB() = default;

bool SequenceArrowIKCB::Setup(EditKx* e, ViewPane* v, Sequence* s, IKChain* c, Figure* f, Bone* b,
                              const Point3& start, int32_t part)
{
    editor = e;
    view = v;
    sequence = s;
    chain = c;
    figure = f;
    bone = b;
    startGoal = goal = reached = start;
    handlePart = part;
    // The frame is fixed at the press; each key set or removed by this drag goes to it.
    currentFrame = s ? s->currentFrame : 0;
    if (chain) {
        chain->target = start;
        chain->active = true;
    }
    return true;
}

void SequenceArrowIKCB::StartDrag(int, int)
{
    if (!sequence || !chain) return;
    // One record covers the whole sequence, unlike the scene's record per channel, and it has to
    // be made before the first key below.
    sequenceUndo = std::make_unique<UndoEditSequence>(sequence);
    jointCount = chain->jointCount;
    jointStart.assign(size_t(jointCount) + 1, IKJointStart{});
    for (int32_t i = 0; i < jointCount; i++) {
        IKJoint& joint = chain->joints[size_t(i)];
        // Channels are matched by bone name and axis. A joint without one gets a null track, which
        // replaces a pointer left from an earlier drag, and is solved without being keyed.
        JointAngle* angle = joint.bone ? sequence->FindJointAngle(joint.bone->GetName(), joint.axis) : nullptr;
        joint.track = angle ? angle->track.get() : nullptr;
        joint.flag = false;
        if (!joint.track) continue;
        // Asked before SetKey, as the answer decides whether a cancel deletes the key or writes
        // the old value back.
        joint.flag = !HasKeyAt(joint.track, currentFrame);
        if (!joint.flag) jointStart[size_t(i)] = {true, joint.track->GetFloatValue(currentFrame)};
        joint.track->SetKey(currentFrame, joint.dof ? joint.dof->angle : joint.startAngle, true);
    }
    sequence->SyncTrackRowSelection();
    sequence->RebuildTrackRows();
    if (editor) editor->redrawTrack = true;
}

void SequenceArrowIKCB::Drag(int x, int y)
{
    const int px = currentX, py = currentY;
    const bool first = !started;
    TrackMouseDownCB::Drag(x, y);
    if (!chain) return;
    const Point3 moved = MoveGoalByScreen(view, startGoal, float(x - x0), float(y - y0), button);
    // The offset is masked, not the point, so the other coordinates keep their start values. With
    // start (1, 2, 0), a moved point of (4, 6, 0) and part 5, the offset (3, 4, 0) becomes (3, 0,
    // 0) and the goal (4, 2, 0).
    goal = startGoal + (button == 3 ? moved - startGoal : KeepHandleAxis(moved - startGoal, handlePart));
    chain->target = goal;
    // The first step is solved even without a change of position; later ones without motion skip
    // the solver and the redraw.
    if (!first && x == px && y == py) return;
    chain->Solve();
    reached = chain->resultTip;
    KeySolvedJoints(chain, currentFrame);
    if (figure) figure->RefreshSkins();
    RedrawViewsNow();
}

void SequenceArrowIKCB::FinishIK(UndoList* undoList, bool commit)
{
    // Runs before CaptureAfter so the record sees the final angles. If StartDrag never ran,
    // jointCount is 0 and sequenceUndo is null, so a click changes no joint and adds no record.
    if (chain) FinishJoints(chain, jointCount, jointStart, currentFrame, commit);
    if (commit && undoList && sequenceUndo) {
        sequenceUndo->CaptureAfter(sequence, false);
        undoList->Add(std::move(sequenceUndo));
    }
    sequenceUndo.reset();
    if (figure) figure->RefreshSkins();
    if (chain) chain->active = false;
}

// ---- The sequence's press -----------------------------------------------------------------------

int32_t StartSequenceIKDrag(EditKx* editor, Sequence* sequence, ViewPane* pane, int32_t x, int32_t y, int32_t button,
                            bool pressed)
{
    if (!pressed || !pane || !editor) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) {
        // Bone picking belongs to the sequence editor; with another kind of editor the press is
        // reported as not used.
        auto* sequenceEditor = dynamic_cast<EditSequence*>(editor);
        return sequenceEditor && sequenceEditor->PickBoneAt(pane, x, y, button, pressed) ? 1 : 0;
    }
    Figure* figure = sequence ? sequence->figure : nullptr;
    if ((button != 1 && button != 3) || !figure) return 0;

    int32_t part = 0;
    auto* bone = dynamic_cast<Bone*>(figure->PickBoneOrObject(pane, x, y, &part));
    // Only bones that carry a chain can be dragged here. No temporary chain is built as in a
    // scene, so another hit is treated like empty space.
    IKChain* chain = bone ? bone->ikChain : nullptr;
    if (!chain) {
        if (button == 1) figure->DeselectAll();
        editor->redrawViews = true;
        return 1;
    }
    if (part == 3 && !chain->selected) {
        if (button == 1) figure->DeselectAll();
        chain->selected = true;
        editor->redrawViews = true;
    }
    Point3 startGoal;
    Bone::GetTipPosition(&startGoal, bone);
    editor->ClearHighlight();
    chain->Reset();
    chain->SetJointsHighlighted(true, true);
    chain->hoveredPart = part;

    SequenceArrowIKCB cb;
    // The tip goes in unscaled, as a sequence has no element whose scale would apply.
    cb.Setup(editor, pane, sequence, chain, figure, bone, startGoal, part);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
        editor->BeginUndo("IK edit");
        cb.FinishIK(editor->GetUndoList(), true);
        editor->EndUndo();
        editor->SetScreenFlag(true);
    } else {
        cb.FinishIK(nullptr, false);
    }
    chain->SetJointsHighlighted(false, false);
    chain->hoveredPart = 0;
    editor->redrawViews = true;
    if (cb.started) {
        sequence->SyncTrackRowSelection();
        sequence->RebuildTrackRows();
        editor->redrawTrack = true;
    }
    return 1;
}
