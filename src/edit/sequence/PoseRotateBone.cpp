// Bone rotation in scenes and sequences: the keyer of a sequence's joint
// axis, both drag variants and their press handlers.
#include "edit/sequence/PoseRotateBone.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoSequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "anim/tracks/TrackVariable.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/figure/JointAxisKeyer.h"
#include "edit/figure/JointDrag.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/scene/SceneRotateJoint.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "foundation/Messages.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {


// Maps a joint axis letter to its slot in the three-element arrays here: X is 0, Y is 1, Z is 2.
// Any other letter, also ' ' or a sector's '1', falls to slot 0, so the result can index such an
// array without a check.
int AxisIndex(char letter) { return letter == 'Y' ? 1 : letter == 'Z' ? 2 : 0; }

float& DofAngle(Bone* bone, int i) { return i == 1 ? bone->dofY.angle : i == 2 ? bone->dofZ.angle : bone->dofX.angle; }

// The null check has to stand here and not just in ShowBoneJointAngles, since the bone's three
// angles are read to build the arguments before that call.
void ShowAngles(EditKx* editor, Bone* bone)
{
    if (bone) ShowBoneJointAngles(editor, bone, bone->dofX.angle, bone->dofY.angle, bone->dofZ.angle);
}

}  // namespace

void ShowBoneJointAngles(EditKx* editor, Bone* bone, float x, float y, float z)
{
    if (!editor || !bone) return;
    editor->SetStatusLeft("bone: %s", bone->GetName());
    editor->SetStatusRight("x=%6.2f, y=%6.2f, z=%6.2f", x, y, z);
    editor->redrawStatus = false;
}

// Builds a quaternion for the turn, combines it with the start rotation and splits the product
// into X, Y and Z angles. A turn about one axis can change all three angles, so callers must treat
// the results as a set.
void MapRotationToAngles(const Point3& axis, float degrees, const Quaternion& start, float out[3])
{
    Quaternion q;
    // Joint angles turn the other way round from SetAxisAngle.
    q.SetAxisAngle(axis, static_cast<float>(-degrees * kDegreesToRadians));
    Quaternion r;
    // r receives the product; start is const and stays as it was, so repeated calls in a drag map
    // from the same rotation and no error adds up.
    q.Multiply(r, start);
    UnitQuaternion(r).ToAnglesXZY(out[0], out[1], out[2]);
}

// Walks outward in steps of 10 until a candidate fails, then closes in by halving. With a limit at
// 25: 10 and 20 pass, 30 fails, step 5 gives 25, which passes, and 27.5, 26.25 and so on fail
// until the step drops below 0.001. With a limit at 3, 10 and 5 fail, then 2.5 passes and the
// search goes on from there.
float SearchTurnLimit(const std::function<bool(float)>& within, float sign)
{
    // good holds the last accepted angle. Its start value 0 is taken as accepted without asking
    // within, so the press position itself counts as allowed.
    float good = 0.0f, step = 10.0f;
    bool crossed = false;
    // The step halves after the first failure, so the search ends once it is
    // small, also when every later candidate passes.
    while (std::fabs(good) < 360.0f && step >= 0.001f) {
        const float candidate = good + sign * step;
        if (within(candidate)) {
            good = candidate;
            // After the first failure a success must halve the step too: in the example 30 has
            // failed and 25 passed with step 5, so an unhalved step would try 30 again.
            if (crossed) step /= 2;
        } else {
            step /= 2;
            crossed = true;
        }
    }
    return std::clamp(good, -360.0f, 360.0f);
}

bool KeyChainGoals(Scene* scene, EFigure* element, IKChain* chain, UndoList* undoList, int32_t frame)
{
    // The checks come before any key is written, so a false result means that neither the scene
    // nor the chain was changed.
    if (!scene || !element || !chain || !chain->endBone || (!chain->lockPosition && !chain->lockOrientation))
        return false;
    if (chain->lockPosition) {
        Point3 goal;
        element->GetBoneTipWorldPosition(&goal, chain->endBone);
        scene->KeyPoint3Channel(undoList, element, chain->positionChannel.c_str(), goal, frame, nullptr);
        // The stored goal is set to the value just keyed, so chain and channel agree at this
        // frame. The caller needs the chain changed by now, as its undo record captures the chain
        // afterwards.
        chain->goalPosition = goal;
    }
    if (chain->lockOrientation) {
        Quaternion goal;
        element->GetBoneWorldOrientation(&goal, chain->endBone);
        scene->KeyRotationChannel(undoList, element, chain->directionChannel.c_str(), frame, goal);
        chain->goalOrientation = goal;
    }
    return true;
}

// ---- SequenceAxisKeyer ------------------------------------------------------------------------

void SequenceAxisKeyer::Clear() { *this = SequenceAxisKeyer{}; }

// Takes a snapshot of the angle, the default and the keys, from which SetAngle computes and to
// which Restore goes back. It must therefore run before the drag writes anything.
void SequenceAxisKeyer::Begin(Bone* b, JointAngle* joint, char letter, bool animated, int32_t frames, int32_t frame)
{
    // Back to the defaults first, so a keyer used for an earlier drag carries nothing over when
    // this one returns early.
    Clear();
    animate = animated;
    bone = b;
    axisLetter = letter;
    dof = b ? b->GetUnlockedJointDOF(letter) : nullptr;
    if (!dof || !joint) {
        // A null dof is what SetAngle and Restore test for a disabled axis. It has to be cleared
        // also when the bone has the axis but the sequence has no joint angle, or the drag would
        // still write to the bone.
        dof = nullptr;
        return;
    }
    enabled = true;
    jointAngle = joint;
    frameCount = frames;
    currentFrame = frame;
    // Borrowed from the joint angle, which keeps ownership; the pointer holds for as long as the
    // joint keeps this track.
    track = joint->track.get();
    startDefault = joint->defaultAngle;
    keyCount = track ? track->CountKeys() : 0;
    // One spare slot keeps the vectors from being empty when there are no keys. The loops run to
    // keyCount and not to the vector size, so the spare slot is never written as a key.
    keyFrames.assign(size_t(keyCount) + 1, 0);
    startValues.assign(size_t(keyCount) + 1, 0.0f);
    if (keyCount > 0) keyCount = track->GetFloatKeys(0, INT32_MAX, keyFrames.data(), startValues.data());
    values = startValues;
    const auto keysEnd = keyFrames.begin() + keyCount;
    // The search stops at the last fetched key. The spare slot holds 0 and would otherwise pass
    // for a key at frame 0, and Restore would then leave the drag's new key behind.
    noKeyAtFrame = std::find(keyFrames.begin(), keysEnd, currentFrame) == keysEnd;
    startAngle = angle = dof->angle;

    if (dof->unlimited) {
        free = true;
        lowerLimit = -360.0f;
        upperLimit = 360.0f;
        return;
    }
    lowerLimit = dof->minAngle;
    upperLimit = dof->maxAngle;
    // With Animate off the keys shift together, so the range for the angle shrinks until the
    // lowest and highest keys both stay within the joint. With limits -90 to 90, keys from -30 to
    // 60 and a start angle of 10, the lower limit is 10 - 60 = -50 and the upper 10 + 30 = 40.
    if (!animate && keyCount > 0) {
        float kmin = 0.0f, kmax = 0.0f;
        track->GetKeyValueRange(kmin, kmax);
        lowerLimit = startAngle - (kmin - dof->minAngle);
        upperLimit = startAngle + (dof->maxAngle - kmax);
    }
    // Keys already beyond the limits leave no room to move: hold still.
    if (lowerLimit > upperLimit) lowerLimit = upperLimit = startAngle;
}

float SequenceAxisKeyer::SetAngle(float degrees)
{
    // A disabled axis only records the value.
    if (!dof) return angle = degrees;
    // A free axis wraps instead of stopping: 370 becomes 10 and -370 becomes -10, while exactly
    // 360 or -360 stays as it is.
    if (free) {
        angle = degrees;
        while (angle < -360.0f) angle += 360.0f;
        while (angle > 360.0f) angle -= 360.0f;
    } else {
        angle = std::clamp(degrees, lowerLimit, upperLimit);
    }
    dof->angle = angle;
    // Three targets exclude each other: a key at the current frame, a shift of the existing keys,
    // or the default angle. With Animate on and no track, just the bone's angle above changes.
    if (animate) {
        if (track) track->SetKey(currentFrame, angle, true);
    } else if (keyCount > 0) {
        for (int32_t i = 0; i < keyCount; i++) {
            // Computed from the start values and not from the last step, so drag steps don't
            // accumulate. With keys 10 and 20 and a start angle of 15, an angle of 25 gives 20 and
            // 30, and a later 18 gives 13 and 23.
            values[size_t(i)] = startValues[size_t(i)] + (angle - startAngle);
            track->SetKey(keyFrames[size_t(i)], values[size_t(i)], true);
        }
    } else if (jointAngle) {
        jointAngle->defaultAngle = angle;
    }
    return angle;
}

// Rewrites the snapshot taken by Begin directly, without going through SetAngle. On a disabled
// axis it does nothing.
void SequenceAxisKeyer::Restore()
{
    if (!dof) return;
    dof->angle = angle = startAngle;
    if (jointAngle) jointAngle->defaultAngle = startDefault;
    if (!track) return;
    for (int32_t i = 0; i < keyCount; i++) track->SetKey(keyFrames[size_t(i)], startValues[size_t(i)], true);
    // Writing the old keys back can't remove one that the drag added, so it is deleted here. If
    // the frame had a key at the press, the loop has already restored it and it must stay.
    if (noKeyAtFrame) {
        track->DeleteKey(currentFrame);
        track->Recompute();
    }
}

// ---- The scene's drag -------------------------------------------------------------------------

ArrowRotateBoneSceneCB::ArrowRotateBoneSceneCB() = default;
// Defined here because the header just declares JointAxisKeyer and UndoEditIKChain, and the
// unique_ptr members need the complete types to destroy them.
ArrowRotateBoneSceneCB::~ArrowRotateBoneSceneCB() { FreeKeyers(); }

// Chains and their undo records go together, since FinishRotation pairs them by index.
void ArrowRotateBoneSceneCB::FreeKeyers()
{
    for (auto& k : keyers) k.reset();
    ikChains.clear();
    ikUndo.clear();
}

bool ArrowRotateBoneSceneCB::Setup(EditScene* e, ViewPane* v, Scene* s, EFigure* el, Bone* b, int32_t system,
                                   char letter, bool animated)
{
    ArrowRotateBoneKxCB::Setup(e, v, s, el ? el->instance.get() : nullptr, b, system, letter, false);
    sceneEditor = e;
    scene = s;
    element = el;
    animate = animated;
    committed = false;
    // Needed before the records are collected: ikUndo is filled by appending, so leftovers from an
    // earlier Setup would shift it against ikChains.
    FreeKeyers();
    frameCount = s ? s->GetFrameCount() : 0;
    currentFrame = s ? s->GetCurrentFrame() : 0;
    for (int i = 0; i < 3; i++) {
        keyers[i] = std::make_unique<JointAxisKeyer>();
        keyers[i]->Begin(el, b, kJointAxes[i], animated, frameCount, currentFrame);
        jointAngles[i] = keyers[i]->startAngle;
    }
    ShowBoneJointAngles(e, b, jointAngles[0], jointAngles[1], jointAngles[2]);
    // The same X, Z, Y composition that MapRotationToAngles takes apart again; both must use one
    // order, or a turn of 0 degrees would already move the joint.
    startJointRotation.FromAnglesXZY(jointAngles[0], jointAngles[1], jointAngles[2]);
    if (el) {
        placementRotation = el->GetOrientation();
        placementMatrix = ElementPlacementMatrix(el);
    }
    if (b) {
        ikChains = b->CollectIKChains();
        // Each record is made before the drag changes its chain, so it holds the old goals;
        // FinishRotation adds the new ones.
        for (IKChain* chain : ikChains) ikUndo.push_back(std::make_unique<UndoEditIKChain>(chain));
    }
    return true;
}

// Tests the three angles together, because a turn about a track ball axis can push a joint axis
// out of range that the user isn't turning directly. Axes without a joint, and unlimited ones,
// don't restrict the turn.
bool ArrowRotateBoneSceneCB::WithinLimits(float degrees) const
{
    float a[3];
    MapRotationToAngles(axis, degrees, startJointRotation, a);
    for (int i = 0; i < 3; i++) {
        const JointAxisKeyer* k = keyers[i].get();
        if (!k || !k->joint || k->unlimited) continue;
        // The tolerance absorbs rounding from the trip through quaternions: a joint resting at its
        // maximum of 90 may come back as 90.0001 and must still count as within.
        if (a[i] < k->minAngle - 0.01f || a[i] > k->maxAngle + 0.01f) return false;
    }
    return true;
}

// Works out the range for the drag angle, which is an offset from the press and not a joint angle.
// It reads showAxis, the axis and the start rotation, so Setup, SetRotationAxis and showAxis must
// be done by the time this runs.
void ArrowRotateBoneSceneCB::Begin(int b)
{
    ArrowRotateBoneKxCB::Begin(b);
    if (element && bone) element->SelectJointControllers(bone, bone->selected, ' ');
    if (sceneEditor) sceneEditor->RefreshSceneTimelineWindows();

    lowerLimit = -360.0f;
    upperLimit = 360.0f;
    if (showAxis) {
        const JointAxisKeyer* k = keyers[AxisIndex(axisLetter)].get();
        if (k && k->joint && !k->unlimited) {
            // Turns the joint's limits into offsets: with a range of -45 to 90 and a start angle
            // of 30, the drag may go from -75 to 60.
            lowerLimit = k->minAngle - k->startAngle;
            upperLimit = k->maxAngle - k->startAngle;
        }
        return;
    }
    bool allFree = true;
    for (const auto& k : keyers)
        if (k && k->joint && !k->unlimited) allFree = false;
    // Without a limited axis the full turn set above stands, and the search, which would call
    // WithinLimits many times, is skipped.
    if (allFree) return;
    const auto within = [this](float d) { return WithinLimits(d); };
    upperLimit = SearchTurnLimit(within, 1.0f);
    lowerLimit = SearchTurnLimit(within, -1.0f);
}

void ArrowRotateBoneSceneCB::StartDrag(int x, int y)
{
    ArrowRotateBoneKxCB::StartDrag(x, y);
    if (element) element->selected = true;
    if (element && bone) element->SelectJointControllers(bone, bone->selected, ' ');
    if (sceneEditor) sceneEditor->RefreshSceneTimelineWindows();
    if (showAxis && bone) bone->pickedAxis = axisLetter;
}

// Recomputes the pose from the start angles at each call, so the result depends on the present
// drag angle and not on the path the mouse took.
void ArrowRotateBoneSceneCB::ApplyRotation()
{
    if (!bone) return;
    const float d = std::clamp(angleDegrees, lowerLimit, upperLimit);
    if (showAxis) {
        const int i = AxisIndex(axisLetter);
        for (int j = 0; j < 3; j++) jointAngles[j] = keyers[j] ? keyers[j]->startAngle : 0.0f;
        // Snapping is applied to the resulting joint angle and not to the drag offset.
        jointAngles[i] = SnapAngle(jointAngles[i] + d);
        if (keyers[i] && keyers[i]->Active()) keyers[i]->SetAngle(jointAngles[i]);
    } else {
        MapRotationToAngles(axis, d, startJointRotation, jointAngles);
        for (int i = 0; i < 3; i++)
            if (keyers[i] && keyers[i]->Active()) keyers[i]->SetAngle(SnapAngle(jointAngles[i]));
    }
    RefreshSceneGraphEditor(scene);
    // The tree is evaluated after the keyers have written their values, so the scene shows the new
    // pose and the status line below reads the bone's angles after evaluation.
    if (scene) Element::EvaluateTreeAtFrame(scene->root, scene->GetCurrentFrame());
    ShowAngles(editor, bone);
}

void ArrowRotateBoneSceneCB::FinishRotation(UndoList* undoList, bool commit)
{
    // Only a drag that is kept asks: a click or a release outside changes
    // nothing, so there is nothing to convert.
    if (commit && scene && !scene->ConvertSequenceConflicts(currentFrame, currentFrame, false, "Rotate Bone"))
        commit = false;
    // Stored after the question, which may have turned the commit into a cancel; StartRotateBone
    // reads it to decide whether the scene counts as changed.
    committed = commit;
    for (auto& k : keyers)
        if (k) k->Finish(commit ? undoList : nullptr, commit);
    // The IK goals are read from where the end bones stand, so they are keyed after the keyers
    // have finished. Cancelling skips this: the chains weren't touched during the drag.
    if (commit && scene && element) {
        for (size_t i = 0; i < ikChains.size(); i++) {
            IKChain* chain = ikChains[i];
            if (!KeyChainGoals(scene, element, chain, undoList, currentFrame)) continue;
            if (undoList && ikUndo[i]) {
                // The after state has to be captured before the record is moved to the list; the
                // moved slot is left null.
                ikUndo[i]->CaptureAfter(chain);
                undoList->Add(std::move(ikUndo[i]));
            }
        }
    }
    if (scene) Element::EvaluateTreeAtFrame(scene->root, scene->GetCurrentFrame());
    ShowAngles(editor, bone);
    // Ends the use of this callback: the keyers are gone, so another drag needs a new Setup.
    FreeKeyers();
    if (bone) bone->pickedAxis = ' ';
}

// ---- The sequence's drag ----------------------------------------------------------------------

ArrowRotateBoneSeqCB::ArrowRotateBoneSeqCB() = default;
ArrowRotateBoneSeqCB::~ArrowRotateBoneSeqCB() { FreeKeyers(); }

void ArrowRotateBoneSeqCB::FreeKeyers()
{
    for (auto& k : axisKeyers) k.Clear();
}

bool ArrowRotateBoneSeqCB::Setup(EditKx* e, ViewPane* v, Sequence* s, Figure* f, Bone* b, int32_t system,
                                 char letter, bool animated)
{
    ArrowRotateBoneKxCB::Setup(e, v, s, f, b, system, letter, false);
    animate = animated;
    sequence = s;
    seqFigure = f;
    FreeKeyers();
    frameCount = s ? s->frameCount : 0;
    currentFrame = s ? s->currentFrame : 0;
    // Made before a keyer can write to the tracks, so it holds the sequence as it was at the
    // press. A cancelled drag drops it unused.
    sequenceUndo = s ? std::make_unique<UndoEditSequence>(s) : nullptr;
    for (int i = 0; i < 3; i++)
        axisKeyers[i].Begin(b, s && b ? s->FindJointAngle(b->GetName(), kJointAxes[i]) : nullptr, kJointAxes[i], animated,
                            frameCount, currentFrame);
    ShowAngles(e, b);
    float start[3];
    // A disabled keyer reports a start angle of 0, so a locked axis takes the bone's own angle. If
    // Y is locked at 40, the start rotation must contain those 40 degrees or the turn would be
    // split wrongly.
    for (int i = 0; i < 3; i++)
        start[i] = axisKeyers[i].enabled ? axisKeyers[i].startAngle : (b ? DofAngle(b, i) : 0.0f);
    startJointRotation.FromAnglesXZY(start[0], start[1], start[2]);
    return true;
}

void ArrowRotateBoneSeqCB::Begin(int b)
{
    ArrowRotateBoneKxCB::Begin(b);
    if (sequence) sequence->RebuildTrackRows();
}

void ArrowRotateBoneSeqCB::StartDrag(int x, int y)
{
    ArrowRotateBoneKxCB::StartDrag(x, y);
    if (showAxis && bone) bone->pickedAxis = axisLetter;
    if (sequence) sequence->SyncTrackRowSelection();
}

void ArrowRotateBoneSeqCB::Refresh()
{
    if (seqFigure) UndoRefreshFigure(seqFigure, 2, 6);
    ShowAngles(editor, bone);
}

void ArrowRotateBoneSeqCB::ApplyRotation()
{
    if (!bone) return;
    // The turn itself isn't limited here, unlike in the scene's drag. SetAngle clamps each axis on
    // its own, so one axis can stop at its limit while the others go on.
    const float d = angleDegrees;
    if (showAxis) {
        SequenceAxisKeyer& k = axisKeyers[AxisIndex(axisLetter)];
        if (k.enabled) k.SetAngle(SnapAngle(k.startAngle + d));
    } else {
        float a[3];
        MapRotationToAngles(axis, d, startJointRotation, a);
        for (int i = 0; i < 3; i++)
            if (axisKeyers[i].enabled) axisKeyers[i].SetAngle(SnapAngle(a[i]));
    }
    Refresh();
}

void ArrowRotateBoneSeqCB::FinishRotation(UndoList* undoList, bool commit)
{
    if (commit) {
        if (undoList && sequenceUndo) {
            sequenceUndo->CaptureAfter(sequence, false);
            undoList->Add(std::move(sequenceUndo));
        }
    } else {
        // The saved values go back as they were, without the clamp: keys may
        // lie outside the joint's limits.
        for (auto& k : axisKeyers) k.Restore();
    }
    // Drops the record after a cancel; after a commit with an undo list it has been moved and this
    // does nothing.
    sequenceUndo.reset();
    Refresh();
    if (bone) bone->pickedAxis = ' ';
    FreeKeyers();
}

// ---- The presses ------------------------------------------------------------------------------

namespace {

// Every figure element's track balls hidden but the bone's.
void ShowOnlyTrackBallOf(Scene* scene, EFigure* owner, Bone* bone)
{
    Scene::ForEachElement(
        scene->root,
        [](Element* e, void*, void*) -> int32_t {
            auto* f = dynamic_cast<EFigure*>(e);
            if (!f || !f->instance || !f->instance->root) return 0;
            std::vector<Bone*> bones;
            Bone::CollectBones(bones, f->instance->root, false);
            // The flag can only be toggled, so it is touched just on bones that are still shown.
            // This hides the wanted bone as well, and the line after the walk shows it again.
            for (Bone* b : bones)
                if (!b->inactive) f->ToggleBoneFlag(b);
            return 0;
        },
        nullptr, nullptr);
    if (owner && bone && bone->inactive) owner->ToggleBoneFlag(bone);
}

struct TrackBallRow {
    int32_t part;
    char letter;
    bool current;  // the program's coordinate system, else the screen
    int32_t kind;  // 1 ring, 2 sector
};
// Parts 1 to 3 are the sectors, 4 to 6 the rings of the three axes, and 10 a further ring that
// uses the screen system. A hit part without a row here is treated as a press on the body.
constexpr TrackBallRow kSceneParts[] = {{1, '1', true, 2}, {2, '2', true, 2}, {3, '3', true, 2}, {4, 'X', true, 1},
                                        {5, 'Y', true, 1}, {6, 'Z', true, 1}, {10, 'Z', false, 1}};

}  // namespace

// Looks for a track ball part first, then an IK handle, then the bone itself. A press on an
// unselected bone may just select it; otherwise the drag runs to its end inside this call and is
// then committed or put back.
int32_t EditScene::StartRotateBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectElement(pane, x, y, button, pressed);
    if (!scene) return 1;

    Bone* bone = nullptr;
    int32_t system = BoneDragCoordinateMode();
    char letter = 'X';
    int32_t kind = 0, part = 0;
    bool showAxis = false;
    Point3 ring, ring2;
    int32_t hitPart = 0, extra = 0;
    const TrackBallRow* row = nullptr;
    if (auto* hit = dynamic_cast<Bone*>(scene->PickInMode(pane, x, y, kPickBoneHover, &hitPart, nullptr, &extra)))
        for (const TrackBallRow& r : kSceneParts)
            if (r.part == hitPart) {
                row = &r;
                bone = hit;
            }
    if (row) {
        letter = row->letter;
        kind = row->kind;
        part = row->part;
        system = row->current ? BoneDragCoordinateMode() : 0;
        if (kind == 2) {
            bone->GetTrackBallRotation(&ring, pane, part, 1);
            bone->GetTrackBallRotation(&ring2, pane, part, 2);
        } else {
            bone->GetTrackBallRotation(&ring, pane, part, extra);
        }
        // In system 0 the axis is negated for X and Z but not for Y, so the turn's sign depends on
        // the letter as well as on the system.
        if (system == 0 && (letter == 'X' || letter == 'Z')) ring = -ring;
    } else {
        int32_t hitKind = 0;
        bone = dynamic_cast<Bone*>(scene->PickIKHandle(pane, x, y, &hitKind));
        if (!bone) scene->PickBone(pane, x, y, nullptr, &bone, nullptr);
        if (bone) {
            // A press on the body has no ring to tell the axis, so the button picks it: 2 gives Z,
            // 3 gives Y, others X. showAxis then makes the drag change that one joint angle.
            system = 2;
            letter = button == 2 ? 'Z' : button == 3 ? 'Y' : 'X';
            showAxis = true;
        }
    }
    auto* element = bone && bone->figure ? dynamic_cast<EFigure*>(static_cast<Element*>(bone->figure->sceneElement))
                                         : nullptr;
    // The figure may belong to an element that this scene doesn't hold; clearing it skips the
    // selection and the drag below.
    if (element && !scene->Holds(element)) element = nullptr;

    if (bone && element && element->IsEditable()) {
        PickIdentity pick;
        pick.MakeBone(PICK_BONE, bone, 0);
        int32_t action = 0, selectMode = 0;
        bool onlySelect = false;
        if (!row) {
            action = button == 2 ? 2 : button == 3 ? 3 : 1;
            selectMode = bone->selected ? 0 : 1;
            // With FastSelect off the first press on an unselected bone selects it, and turning
            // takes a second press.
            onlySelect = !bone->selected && !FastSelect;
            ShowAngles(this, bone);
            if (button != 2) ShowOnlyTrackBallOf(scene, element, bone);
        }
        element->selected = true;
        element->SelectJointControllers(bone, true, ' ');
        scene->SyncTrackRowSelection();
        if (onlySelect) {
            SelectPickedItem(action, pick);
            element->selected = true;
        } else {
            // The callback points at pick, a local declared before it, so pick outlives it. The
            // axis and the flags are set before the drag starts because Begin derives the turn
            // limits from them.
            ArrowRotateBoneSceneCB cb;
            cb.Setup(this, pane, scene, element, bone, system, letter, animate);
            cb.SetRotationAxis(kind, ring, ring2);
            cb.showAxis = showAxis;
            cb.pick = &pick;
            cb.selectMode = selectMode;
            cb.trackBallPart = part;
            const bool inside = RunPaneDrag(&cb, pane, x, y, button);
            if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
                // The step is opened before FinishRotation, so the keyers' and the IK chains'
                // records land in one undo step.
                BeginUndo("rotate bone");
                cb.FinishRotation(GetUndoList(), true);
                if (EndUndo() && cb.committed) SetScreenFlag(true);
            } else {
                // A press that wasn't committed still acts as a click on the body. On a track ball
                // action is 0, so the selection stays, and in both cases the angles go back.
                if (action) SelectPickedItem(action, pick);
                element->selected = true;
                cb.FinishRotation(nullptr, false);
            }
            UpdateTrackBallBone(false);
        }
    }
    if (element && bone) element->SelectJointControllers(bone, bone->selected, ' ');
    RefreshSceneTimelineWindows();
    redrawTrackRows = redrawViews = true;
    return 1;
}

int32_t StartSequenceRotateBone(EditKx* editor, Sequence* sequence, Figure* figure, ViewPane* pane, int32_t x,
                                int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !pane || !editor) return 0;
    if (!sequence || !figure) return 0;

    Bone* bone = nullptr;
    int32_t system = BoneDragCoordinateMode();
    char letter = 'Z';
    bool showAxis = false, ringHit = false;
    Point3 ring;
    void* item = nullptr;
    int32_t id = 0, part = 0, extra = 0;
    Bone* hit = nullptr;
    if (editor->PickItemAt(pane, x, y, kPickBoneHover, &item, &id, &part, &extra))
        hit = dynamic_cast<Bone*>(static_cast<Animatable*>(item));
    BoneTurnPick turn;
    // Sectors aren't handled here: a part other than these four rings falls through to the body
    // pick, even with a bone hit. Part 10 uses system 0, the other rings the current one.
    const bool onRing = hit && (part == 4 || part == 5 || part == 6 || part == 10);
    if (onRing)
        turn.TakeRing(hit, pane, part, extra, part == 5 ? 'Y' : part == 4 ? 'X' : 'Z', part == 10 ? 0 : system, true);
    else
        turn.TakeBody(figure, pane, x, y, button);
    std::tie(bone, letter, system, ringHit, showAxis, ring) = turn.Fields();
    if (!onRing && bone && button != 2) {
        std::vector<Bone*> bones;
        Bone::CollectBones(bones, figure->root, false);
        // One figure is involved, so the flags are written directly: hide the whole skeleton's
        // track balls, then show the picked bone's.
        for (Bone* b : bones) b->inactive = true;
        bone->inactive = false;
    }
    if (!bone) {
        if (button != 3) figure->DeselectAll();
        editor->redrawViews = editor->redrawTrack = true;
        sequence->SyncTrackRowSelection();
        return 0;
    }

    PickIdentity pick;
    pick.MakeBone(PICK_BONE, bone, 0);
    int32_t action = 0, selectMode = 0;
    if (!ringHit) {
        action = button == 2 ? 2 : button == 3 ? 3 : 1;
        selectMode = bone->selected ? 0 : 1;
        ShowAngles(editor, bone);
    }
    bool changed = false;
    if (!ringHit && !bone->selected && !FastSelect) {
        changed = editor->SelectPickedItem(action, pick);
    } else {
        ArrowRotateBoneSeqCB cb;
        cb.Setup(editor, pane, sequence, figure, bone, system, letter, editor->animate);
        cb.SetRotationAxis(ringHit ? 1 : 0, ring, Point3{});
        cb.showAxis = showAxis;
        cb.pick = &pick;
        cb.selectMode = selectMode;
        const bool inside = RunPaneDrag(&cb, pane, x, y, button);
        if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
            editor->BeginUndo("rotate bone");
            cb.FinishRotation(editor->GetUndoList(), true);
            editor->EndUndo();
            sequence->SkinFigure();
            editor->SetScreenFlag(true);
        } else {
            if (action) editor->SelectPickedItem(action, pick);
            cb.FinishRotation(nullptr, false);
        }
        // Set also after a cancelled drag, because the click may have changed the selection that
        // the track rows show.
        changed = true;
    }
    editor->redrawViews = true;
    if (changed) {
        sequence->SyncTrackRowSelection();
        sequence->RebuildTrackRows();
        editor->redrawTrack = true;
    }
    return 1;
}
