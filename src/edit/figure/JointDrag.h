// Dragging the joint at a bone's tip. ArrowRotateJointKxCB turns a bone B
// about its base so that its tip follows the cursor (and, when stretching,
// lengthens it to reach the cursor); one ChildBoneDataKx per child of B holds
// that child in place while B moves. The drag knows no editor beyond the
// EditKx base: each editor derives the variant that writes the result into
// its document (the figure editor's writes rest orientations and lengths; a
// scene's would write joint angles).
//
// Every step starts again from the values taken at the press, so moving the
// cursor back to a point it passed gives back exactly the bones it had there.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"

#include <cstdint>

class Bone;
class ChildBoneDataKx;
class EditKx;
class Figure;
class UndoList;
class ViewPane;
struct PickIdentity;

// q divided by its length; the identity for a zero quaternion.
Quaternion UnitQuaternion(const Quaternion& q);
// a · b, the rotation that applies b first.
Quaternion QuaternionProduct(const Quaternion& a, const Quaternion& b);
// The screen angle of (x, y) about (baseX, baseY), both truncated to whole
// pixels, in (-pi, pi].
float ScreenAngleAbout(float baseX, float baseY, float x, float y);
// The rotation that turns the unit vector s onto the unit vector t about
// their normal, the axis expressed in the frame of `frame`. The cosine is
// held within [-1, 1]: float error can carry the dot product of two unit
// vectors past it. Zero or parallel vectors give no rotation.
Quaternion JointTurn(const Point3& s, const Point3& t, const Quaternion& frame);
// Whether both points have window coordinates in the view: false when one
// lies behind the near limit of a perspective view.
bool JointDragCanProject(const ViewPane* view, const Point3& a, const Point3& b);

class ArrowRotateJointKxCB : public TrackMouseDownCB {
public:
    ArrowRotateJointKxCB() = default;
    ArrowRotateJointKxCB(const ArrowRotateJointKxCB&) = delete;
    ArrowRotateJointKxCB& operator=(const ArrowRotateJointKxCB&) = delete;
    ~ArrowRotateJointKxCB() override;

    // Stores the arguments and takes B's base and tip; names B on the status
    // line. Always true.
    bool Setup(EditKx* editor, ViewPane* view, Figure* figure, Bone* bone, int32_t coordMode, bool stretchBone,
               bool keepChildTips, bool editRestOrientation, bool animate);
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // count new, empty records; a variant may make records of its own kind.
    virtual ChildBoneDataKx** AllocChildBoneData(int32_t count);
    // Turns (and, when stretching, lengthens) B so its tip points at target.
    virtual void AimAtTarget() = 0;
    // The edited document evaluated again after a step.
    virtual void RefreshPose() = 0;
    // Deletes the child records; harmless to call again.
    void FreeChildBoneData();

    // Whether Begin could project B: false when its base or tip lies behind
    // the near limit of a perspective view. Such a drag moves nothing.
    bool Projected() const { return projected; }

    Float4x4 GetJointMatrix() const { return dragMatrix; }
    Quaternion GetJointRotation() const { return dragRotation; }
    Quaternion GetInitialFigureOrientation() const { return initialFigureOrientation; }
    Quaternion GetCurrentFigureOrientation() const { return currentFigureOrientation; }
    Quaternion GetStartOrientation() const { return startOrientation; }
    Quaternion GetNewOrientation() const { return newOrientation; }

    EditKx* editor = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    bool boneIsRoot = false;
    Point3 basePoint, tipPoint;   // figure space
    Point3 base, tipStart;        // drag space
    Point3 target;                // drag space
    Point3 baseScreen, tipScreen; // window pixels and depth
    ChildBoneDataKx** children = nullptr;
    int32_t childCount = 0;
    int32_t frameCount = 0, currentFrame = 0;
    PickIdentity* pick = nullptr;
    int32_t selectMode = 0;
    float angle = 0.0f;
    float startScreenAngle = 0.0f;
    Quaternion restCopy;
    Quaternion newOrientation, startOrientation;
    Quaternion currentFigureOrientation, initialFigureOrientation;
    Quaternion parentOrientation, framedParent;
    Quaternion dragRotation;
    Float4x4 dragMatrix;
    Point3 stepX, stepY;
    int32_t coordMode = 0;
    bool stretchBone = false, keepChildTips = false, editRestOrientation = false, animate = false;
    float lengthRatio = 1.0f;
    float currentLength = 0.0f, startLength = 0.0f, previousLength = 0.0f;

protected:
    bool projected = false;
};

// One child K of the dragged bone B. In the figure editor K is re-aimed from
// B's moving tip to its own start tip (a child of the root only keeps its
// figure orientation), and K's children keep their figure orientations.
class ChildBoneDataKx {
public:
    ChildBoneDataKx() = default;
    ChildBoneDataKx(const ChildBoneDataKx&) = delete;
    ChildBoneDataKx& operator=(const ChildBoneDataKx&) = delete;
    virtual ~ChildBoneDataKx();

    // Takes K's start state; always true. animate is for the variants.
    virtual bool Init(ArrowRotateJointKxCB* drag, Figure* figure, Bone* bone, bool parentIsRoot, bool stretchBone,
                      bool keepChildTips, bool editRestOrientation, bool animate);
    // K for the drag's current step, written, with the grandchildren held.
    void Update();
    // Writes the current step into K.
    virtual void Apply();
    // Restores everything (commit false) or records undo steps on the list.
    virtual void Finish(UndoList* undoList, bool commit);

    // The steps since the last Init; every eighth writes a dump to the trace
    // console.
    static int32_t dumpCounter;

    ArrowRotateJointKxCB* drag = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    bool parentIsRoot = false, stretchBone = false, keepChildTips = false, editRestOrientation = false;
    Quaternion startOwn;
    Quaternion startDragOrientation;
    Quaternion own;
    Quaternion dragOrientation;
    Quaternion jointRotation;
    Quaternion startJointRotation;
    float startAngleX = 0.0f, startAngleY = 0.0f, startAngleZ = 0.0f;
    Point3 startTip;
    float startLength = 0.0f, length = 0.0f;
    int32_t grandchildCount = 0;
    Bone** grandchildren = nullptr;
    Quaternion* savedGrandchild = nullptr;
    Quaternion* currentGrandchild = nullptr;

private:
    void FreeGrandchildren();
    void Dump() const;
};
