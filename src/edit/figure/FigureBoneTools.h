// The figure editor's bone building tools. Add Bones drags a new child bone
// out of a selected bone's tip (with Shift, re-aims the picked bone instead);
// Bone Length drags a selected bone's length along its screen direction.
// Both refresh the figure after every step and commit one undo step.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"

#include <string>

class Bone;
class EditFigure;
class Figure;
class UndoList;
class ViewPane;

// A length a drag gives a bone: on the grid while snapping is on (never
// below one step), and never below 1.0.
float SnapBoneLength(float length);
// A value of the combined length-and-angle read-out: "0.0" for magnitudes up
// to 5e-05, four decimals below 1, whole numbers above 1000, else four
// significant digits; no leading blanks.
std::string BoneReadoutNumber(float value);
// The new-joint defaults and the new-bone diameter of the program settings,
// given to a bone just made.
void ApplyNewBoneDefaults(Bone* bone);

class ArrowAddBoneFigCB : public TrackMouseDownCB {
public:
    // Makes the new bone under parent (existing null) or takes the existing
    // one. False, with a new bone taken out again, when the bone points
    // straight into the screen or cannot be projected.
    bool Setup(EditFigure* editor, ViewPane* view, Figure* figure, Bone* parent, Bone* existing, int x, int y,
               bool changeLength, bool changeDirection);
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    using TrackMouseDownCB::Finish;
    // Removes a new bone or puts the existing one back (commit false); keeps
    // the result with its records on the list (commit true).
    void Finish(UndoList* undoList, bool commit);

    EditFigure* editor = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* parent = nullptr;
    Bone* bone = nullptr;
    Quaternion viewInverse;
    Quaternion parentOrientation;
    Point3 base, baseScreen;
    Point3 tip, tipScreen;
    Point3 direction;
    float length = 0.0f, angle = 0.0f;
    bool isNewBone = false, changeLength = false, changeDirection = false;
    float startLength = 0.0f;
    float startAngle = 0.0f;
    Quaternion startOrientation;
    Point3 screenDirection;
    float screenLength = 0.0f;
    float lengthRatio = 1.0f;

private:
    void TakeOutNewBone();
    void Refresh();
};

class ArrowScaleBoneFigCB : public TrackMouseDownCB {
public:
    // False when the bone points straight into the screen or its base or
    // tip lies behind the near limit of the view.
    bool Setup(EditFigure* editor, ViewPane* view, Figure* figure, Bone* bone);
    void Drag(int x, int y) override;
    using TrackMouseDownCB::Finish;
    void Finish(UndoList* undoList, bool commit);

    EditFigure* editor = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    Point3 base, tip;
    Point3 baseScreen, tipScreen;
    Point3 screenDirection;
    float startLength = 0.0f, length = 0.0f;
    float screenLength = 0.0f;
};
