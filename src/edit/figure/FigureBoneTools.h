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

// What the drags on one bone share: the editor, pane, figure and bone, and
// the bone's ends in the world and in the pane's window.
class BoneDragFigCB : public TrackMouseDownCB {
public:
    // Pixels a move of the pointer by (dx, dy) reaches along the bone.
    float Along(float dx, float dy) const { return screenDirection.x * dx + screenDirection.y * dy; }

    EditFigure* editor = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    Point3 base, tip;
    Point3 baseScreen, tipScreen;
    Point3 screenDirection;   // unit, base to tip in the window's plane
    float screenLength = 0.0f;  // pixels from base to tip

protected:
    // Projects the bone's ends and names the bone on the status line. False
    // when an end lies behind the near limit of a perspective pane, or the
    // bone shows no more than minPixels (seen end-on there is no direction
    // to drag along).
    bool ProjectBone(float minPixels);
};

class ArrowAddBoneFigCB : public BoneDragFigCB {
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

    Bone* parent = nullptr;
    Quaternion viewInverse;
    Quaternion parentOrientation;
    Point3 direction;
    float length = 0.0f, angle = 0.0f;
    bool isNewBone = false, changeLength = false, changeDirection = false;
    float startLength = 0.0f;
    float startAngle = 0.0f;
    Quaternion startOrientation;
    float lengthRatio = 1.0f;

private:
    void TakeOutNewBone();
    void Refresh();
};

class ArrowScaleBoneFigCB : public BoneDragFigCB {
public:
    // False when the bone points straight into the screen or its base or
    // tip lies behind the near limit of the view.
    bool Setup(EditFigure* editor, ViewPane* view, Figure* figure, Bone* bone);
    void Drag(int x, int y) override;
    using TrackMouseDownCB::Finish;
    void Finish(UndoList* undoList, bool commit);

    float startLength = 0.0f, length = 0.0f;
};
