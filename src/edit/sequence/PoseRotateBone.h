// Turning one bone of a posed figure: in a scene (a figure element's joint
// controllers, through JointAxisKeyer) or in a sequence (its joint-angle
// tracks, through SequenceAxisKeyer). Unlike the figure editor's drag these
// never touch the bone's rest orientation: the drag angle becomes the three
// joint angles X, Y, Z at the current frame, kept within the joint limits.
// With Animate on the current frame is keyed; with it off the keys of a
// channel move together by the change, and a channel without keys takes the
// value as its constant.
//
// Every step starts from the angles taken at the press, so a cancelled drag
// puts back exactly what was there.
#pragma once

#include "edit/figure/FigureRotateBone.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EditScene;
class EFigure;
class IKChain;
class JointAngle;
class JointAxisKeyer;
class Scene;
class Sequence;
class TrackVarBone;
class UndoEditIKChain;
class UndoEditSequence;
struct JointDOF;

// "bone: <name>" left and the three angles right on the status line.
void ShowBoneJointAngles(EditKx* editor, Bone* bone, float x, float y, float z);
// The joint angles (X, Y, Z, degrees) after turning the joint rotation start
// by degrees about axis (in the bone's joint frame).
void MapRotationToAngles(const Point3& axis, float degrees, const Quaternion& start, float out[3]);
// The furthest angle (sign +1 upward, -1 downward, within 360 degrees) that
// within accepts, found by steps that halve once one fails; 0 when the first
// step already fails.
float SearchTurnLimit(const std::function<bool(float)>& within, float sign);

// Keys the chain's locked goals where its end bone now stands in the world
// (position and direction channels at the frame) and stores them as its
// goals; false for a chain without a locked goal.
bool KeyChainGoals(Scene* scene, EFigure* element, IKChain* chain, UndoList* undoList, int32_t frame);

// One joint axis of one bone in a sequence.
class SequenceAxisKeyer {
public:
    void Clear();
    // Without an unlocked joint record or a joint angle the keyer stays
    // disabled.
    void Begin(Bone* bone, JointAngle* jointAngle, char axisLetter, bool animate, int32_t frameCount,
               int32_t currentFrame);
    // Holds the angle in range (wraps a free axis), writes it and answers it.
    float SetAngle(float degrees);
    // Puts the start values back, without the clamp (keys may lie outside the
    // joint's limits), and removes a key the drag made at the frame.
    void Restore();

    Bone* bone = nullptr;
    char axisLetter = 'X';
    JointDOF* dof = nullptr;
    JointAngle* jointAngle = nullptr;
    TrackVarBone* track = nullptr;
    int32_t keyCount = 0;
    int32_t frameCount = 0, currentFrame = 0;
    std::vector<float> startValues, values;
    std::vector<int32_t> keyFrames;
    float startAngle = 0.0f, angle = 0.0f;
    float startDefault = 0.0f;
    float lowerLimit = 0.0f, upperLimit = 0.0f;
    bool enabled = false;
    bool free = false;
    bool animate = false;
    bool noKeyAtFrame = false;
};

class ArrowRotateBoneSceneCB : public ArrowRotateBoneKxCB {
public:
    ArrowRotateBoneSceneCB();
    ~ArrowRotateBoneSceneCB() override;

    // Always true.
    bool Setup(EditScene* editor, ViewPane* view, Scene* scene, EFigure* element, Bone* bone,
               int32_t coordinateSystem, char axisLetter, bool animate);
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void ApplyRotation() override;
    // Whether turning by the angle keeps every limited axis in range.
    bool WithinLimits(float degrees) const;
    // Commit (after the sequence-conflict question, which can turn it into a
    // cancel) keeps the angles, keys the IK goals below the bone and hands
    // the records to the list; cancel puts everything back.
    void FinishRotation(UndoList* undoList, bool commit);
    void FreeKeyers();

    EditScene* sceneEditor = nullptr;
    Scene* scene = nullptr;
    EFigure* element = nullptr;
    bool animate = false;
    std::unique_ptr<JointAxisKeyer> keyers[3];
    float jointAngles[3] = {0.0f, 0.0f, 0.0f};
    Quaternion startJointRotation;
    float lowerLimit = -360.0f, upperLimit = 360.0f;
    std::vector<IKChain*> ikChains;
    std::vector<std::unique_ptr<UndoEditIKChain>> ikUndo;
    // Whether the last FinishRotation committed (the question can cancel).
    bool committed = false;
};

class ArrowRotateBoneSeqCB : public ArrowRotateBoneKxCB {
public:
    ArrowRotateBoneSeqCB();
    ~ArrowRotateBoneSeqCB() override;

    // Always true.
    bool Setup(EditKx* editor, ViewPane* view, Sequence* sequence, Figure* figure, Bone* bone,
               int32_t coordinateSystem, char axisLetter, bool animate);
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void ApplyRotation() override;
    void FinishRotation(UndoList* undoList, bool commit);
    void FreeKeyers();

    Sequence* sequence = nullptr;
    Figure* seqFigure = nullptr;
    std::unique_ptr<UndoEditSequence> sequenceUndo;
    bool animate = false;
    SequenceAxisKeyer axisKeyers[3];
    Quaternion startJointRotation;

private:
    void Refresh();
};

// The sequence editor's Rotate Bone press on the sequence and its figure: 1
// once a bone was dealt with, 0 for a release or no bone. A committed drag is
// one "rotate bone" step on the editor's undo list.
int32_t StartSequenceRotateBone(EditKx* editor, Sequence* sequence, Figure* figure, ViewPane* view, int32_t x,
                                int32_t y, int32_t button, bool pressed);
