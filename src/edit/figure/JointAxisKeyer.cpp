/*
 * Carries one bone axis through a drag as a snapshot, a series of writes and a final keep or
 * restore. Begin stores the angle, the keys and the channel constant, and works out the range the
 * angle may move in. SetAngle then writes to one of four places: the bone alone, a key at the
 * frame, all the stored keys, or the constant. Finish reads the same snapshot to go back, so Begin
 * has to come first, and a null joint, controller or track tells the later calls what to skip.
 */
#include "edit/figure/JointAxisKeyer.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "model/UndoList.h"

#include <algorithm>

namespace {

// Returns a reference, so Begin reads the angle through it and Finish writes the start angle back
// the same way.
float& AxisAngle(Bone* bone, char axis)
{
    return axis == 'Y' ? bone->dofY.angle : axis == 'Z' ? bone->dofZ.angle : bone->dofX.angle;
}

}  // namespace

JointAxisKeyer::JointAxisKeyer() = default;
JointAxisKeyer::~JointAxisKeyer() = default;

void JointAxisKeyer::Begin(EFigure* e, Bone* b, char letter, bool animateOn, int32_t frames, int32_t current)
{
    element = e;
    bone = b;
    axis = letter;
    animate = animateOn;
    frameCount = frames;
    frame = current;
    if (!element || !bone) return;
    // The range starts out empty, so on a locked axis, where Begin returns early, SetAngle clamps
    // any input to the start angle.
    startAngle = angle = minAngle = maxAngle = AxisAngle(bone, axis);
    joint = bone->GetUnlockedJointDOF(axis);
    if (!joint) return;
    active = true;

    const std::string channel = EFigure::MakeJointChannelName(bone->name.c_str(), axis);
    controller = element->FindJointController(bone, axis);
    if (!controller) {
        // The record is made before NewChannelController runs, with a null controller, because at
        // this point the channel has none.
        undoRecord = std::make_unique<UndoEditController>(element->scene, element, nullptr, channel.c_str());
        controller = element->NewChannelController(channel.c_str(), true, bone, axis);
        element->BindJointControllers();
        controller = element->FindJointController(bone, axis);
        createdController = controller != nullptr;
        if (controller && animate && controller->track) controller->track->SetKey(frame, angle, true);
    } else if (controller->hasExpression) {
        // An expression drives the axis: the drag leaves it alone.
        joint = nullptr;
        controller = nullptr;
        return;
    } else {
        undoRecord = std::make_unique<UndoEditController>(element->scene, element, controller, channel.c_str());
    }
    if (undoRecord) {
        undoRecord->bindJointControllers = 1;
        undoRecord->boneName = bone->name;
    }
    if (!controller) return;
    startHasOpenValue = controller->hasOpenValue;
    startOpenValue = controller->openValue;

    // The keys within the scene's frames, as they were.
    track = controller->track.get();
    const int32_t all = track ? track->CountKeys() : 0;
    // The buffers are sized for all keys of the track, since GetFloatKeys reports only afterwards
    // how many lie in the range; the resizes then cut off the unused tail.
    keyFrames.assign(size_t(all), 0);
    startKeyValues.assign(size_t(all), 0.0f);
    keyCount = all > 0 ? track->GetFloatKeys(0, frameCount, keyFrames.data(), startKeyValues.data()) : 0;
    keyFrames.resize(size_t(keyCount));
    startKeyValues.resize(size_t(keyCount));
    keyValues = startKeyValues;
    // A key Begin added itself (Animate on a new controller) was not there.
    noKeyAtFrame = createdController || std::find(keyFrames.begin(), keyFrames.end(), frame) == keyFrames.end();

    if (joint->unlimited) {
        unlimited = true;
        minAngle = -360.0f;
        maxAngle = 360.0f;
        return;
    }
    minAngle = joint->minAngle;
    maxAngle = joint->maxAngle;
    // With limits -45 to 90, a start angle of 10 and keys from -20 to 50, the range becomes -15 to
    // 50: moving down 25 brings the lowest key to -45, moving up 40 brings the highest to 90.
    if (!animate && keyCount > 0) {
        // Shifting every key by (angle - start) keeps each within the limits.
        const auto [low, high] = std::minmax_element(startKeyValues.begin(), startKeyValues.end());
        minAngle = startAngle - (*low - joint->minAngle);
        maxAngle = startAngle + (joint->maxAngle - *high);
    }
    // Keys already outside the limits (limits narrowed after keying,
    // imported data) leave no room: the axis holds still.
    if (minAngle > maxAngle) minAngle = maxAngle = startAngle;
}

float JointAxisKeyer::SetAngle(float degrees)
{
    // Full turns are taken off until the angle lies within -360 to 360, both ends included: 370 is
    // stored as 10, while 360 stays.
    if (unlimited) {
        angle = degrees;
        while (angle < -360.0f) angle += 360.0f;
        while (angle > 360.0f) angle -= 360.0f;
    } else {
        // std::clamp needs a lower bound not above the upper one; Begin ensures this by collapsing
        // a crossed range to the start angle.
        angle = std::clamp(degrees, minAngle, maxAngle);
    }
    if (!joint) return angle;
    joint->angle = angle;
    if (!controller || !track) {
        bone->SetJointAngle(axis, angle);
        return angle;
    }
    if (animate) {
        track->SetKey(frame, angle, true);
    } else if (keyCount > 0) {
        for (int32_t i = 0; i < keyCount; i++) {
            // Computed from the start values and not from the last step, so rounding does not
            // build up over a long drag.
            keyValues[size_t(i)] = startKeyValues[size_t(i)] + (angle - startAngle);
            track->SetKey(keyFrames[size_t(i)], keyValues[size_t(i)], true);
        }
    } else {
        bone->SetJointAngle(axis, angle);
        PutConstant(true, angle);
    }
    return angle;
}

// Uses controller and track unchecked, so callers must have tested both. The track is recomputed
// only when its constant really changes.
void JointAxisKeyer::PutConstant(bool has, float value)
{
    controller->openValue = value;
    controller->hasOpenValue = has;
    controller->valuesChanged = true;
    if (track->hasOpenValue == has && track->openValue == value) return;
    track->hasOpenValue = has;
    track->openValue = value;
    track->Recompute();
}

void JointAxisKeyer::Finish(UndoList* list, bool commit)
{
    if (commit) {
        // The record moves to the list, so a second Finish adds nothing. Without a list the
        // dragged values stay, with no undo step.
        if (list && undoRecord) {
            undoRecord->CaptureAfter();
            list->Add(std::move(undoRecord));
        }
        return;
    }
    if (!active || !joint) return;
    // The saved values go back as they were, without the clamp SetAngle
    // applies: keys may lie outside the joint's limits.
    joint->angle = startAngle;
    AxisAngle(bone, axis) = startAngle;
    if (createdController) {
        // Deleting the controller takes its keys and constant along, so nothing else needs
        // restoring. Both pointers are cleared because they would refer to deleted objects.
        element->DeleteController(EFigure::MakeJointChannelName(bone->name.c_str(), axis).c_str());
        element->BindJointControllers();
        controller = nullptr;
        track = nullptr;
        return;
    }
    if (!controller || !track) return;
    for (int32_t i = 0; i < keyCount; i++) track->SetKey(keyFrames[size_t(i)], startKeyValues[size_t(i)], true);
    if (noKeyAtFrame && frame >= 0) {
        track->DeleteKey(frame);
        track->Recompute();
    }
    PutConstant(startHasOpenValue, startOpenValue);
}
