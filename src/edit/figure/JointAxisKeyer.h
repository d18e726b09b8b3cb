// JointAxisKeyer: writes the angle of one joint axis of one bone of a figure
// element into the element's joint controller ("joint.<bone>-<axis>") during
// one bone or joint rotation drag in the scene editor. It finds or creates
// the controller, keeps the angle within the joint's limits, keys the
// current frame (Animate on) or shifts every key by the same amount (Animate
// off), and at the end either puts everything back as it was or hands a
// completed undo record to the undo list.
//
// Angles are in degrees. A drag allocates one keyer per bone axis, calls
// Begin once, SetAngle for each step (only while Active) and Finish once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Bone;
class Controller;
class EFigure;
class TrackVariable;
class UndoEditController;
class UndoList;
struct JointDOF;

class JointAxisKeyer {
public:
    JointAxisKeyer();
    ~JointAxisKeyer();
    JointAxisKeyer(const JointAxisKeyer&) = delete;
    JointAxisKeyer& operator=(const JointAxisKeyer&) = delete;

    // The axis letter 'X', 'Y' or 'Z' (any other letter reads the X angle);
    // frameCount and frame are the scene's. A disabled or locked axis, or one
    // whose controller runs an expression, leaves the keyer without effect.
    void Begin(EFigure* element, Bone* bone, char axis, bool animate, int32_t frameCount, int32_t frame);
    // Applies one step; answers the angle stored (clamped or wrapped).
    float SetAngle(float degrees);
    // commit false restores the keys, the angle or constant and removes a
    // key or controller Begin added; commit true hands the undo record to
    // the list (none: nothing).
    void Finish(UndoList* list, bool commit);

    bool Active() const { return active; }

    EFigure* element = nullptr;
    Bone* bone = nullptr;
    char axis = 'X';
    JointDOF* joint = nullptr;
    Controller* controller = nullptr;
    TrackVariable* track = nullptr;
    std::unique_ptr<UndoEditController> undoRecord;
    int32_t keyCount = 0;
    int32_t frameCount = 0;
    int32_t frame = 0;
    std::vector<float> startKeyValues, keyValues;
    std::vector<int32_t> keyFrames;
    float startAngle = 0.0f, angle = 0.0f, minAngle = 0.0f, maxAngle = 0.0f;
    bool active = false;
    bool unlimited = false;
    bool animate = false;
    // No key lay at the frame when the drag began (with or without other keys).
    bool noKeyAtFrame = false;
    bool createdController = false;

private:
    // The channel's constant, in the controller and in its track (which the
    // evaluation reads).
    void PutConstant(bool has, float value);
    // The controller's constant as Begin found it.
    bool startHasOpenValue = false;
    float startOpenValue = 0.0f;
};

// The names of a joint's three angle channels, in axis order.
inline constexpr char kJointAxes[3] = {'X', 'Y', 'Z'};
