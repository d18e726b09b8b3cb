// The figure editor's variant of the joint drag and its press handler.
#include "edit/figure/FigureRotateJoint.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/UndoFigure.h"
#include "edit/base/DragCallback.h"
#include "edit/figure/EditFigure.h"
#include "edit/figure/FigureRotateBone.h"
#include "edit/base/PickIdentity.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <memory>

// Rebuilds the bone from its pose at the press: the turn that carries the starting base-to-tip
// direction onto the direction of the target is applied to startOrientation, not to the last
// result, so repeated steps add no drift.
void ArrowRotateJointFigCB::AimAtTarget()
{
    if (!bone) return;
    Point3 t = target - base;
    // Measured before t is normalised, since afterwards the distance is gone; it becomes the
    // bone's length when stretchBone is set.
    currentLength = t.Length();
    t.Normalize();
    Point3 s = tipStart - base;
    s.Normalize();
    const Quaternion q = JointTurn(s, t, framedParent);
    q.Multiply(newOrientation, startOrientation);
    bone->SetOrientation(UnitQuaternion(newOrientation));
    if (stretchBone) bone->SetLength(currentLength);
}

void ArrowRotateJointFigCB::RefreshPose()
{
    if (figure) UndoRefreshFigure(figure, 2, 6);
}

void ArrowRotateJointFigCB::Finish(UndoList* undoList, bool commit)
{
    if (bone) {
        if (!commit) {
            bone->SetOrientation(UnitQuaternion(startOrientation));
            if (stretchBone) bone->SetLength(startLength);
        } else {
            bone->SetOrientation(UnitQuaternion(newOrientation));
            if (undoList) {
                undoList->Add(std::make_unique<UndoSetBoneZeroOrientation>(bone, startOrientation, newOrientation));
                if (currentLength != startLength)
                    undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, currentLength));
            }
        }
    }
    // The children are finished on both paths and before RefreshPose, so one refresh covers them
    // all. FreeChildBoneData comes last because this loop still needs their data.
    for (int32_t i = 0; i < childCount; i++) children[i]->Finish(undoList, commit);
    RefreshPose();
    if (bone) bone->pickedAxis = ' ';
    FreeChildBoneData();
}

// ---- The press -----------------------------------------------------------------------------

int32_t EditFigure::StartRotateJoint(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return StartSelect(pane, x, y, button, pressed);
    if (!figure) return 0;

    Bone* bone = dynamic_cast<Bone*>(figure->PickIKHandle(pane, x, y));
    if (!bone) bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, true));
    if (!bone) {
        if (button != 3) figure->DeselectAll();
        redrawViews = true;
        return 0;
    }
    PickIdentity pick;
    pick.MakeBone(PICK_BONE, bone, 0);
    const int32_t action = button == 2 ? 2 : button == 3 ? 3 : 1;
    const bool wasSelected = bone->selected;
    // Without FastSelect the first press on an unselected bone only selects it, and a second one
    // is needed to drag.
    if (!wasSelected && !FastSelect) {
        if (SelectPickedItem(action, pick)) redrawViews = true;
        return 1;
    }

    ArrowRotateJointFigCB cb;
    cb.Setup(this, pane, figure, bone, BoneDragCoordinateMode(), true, true, true, false);
    cb.pick = &pick;
    cb.selectMode = wasSelected ? 0 : 1;
    // A bone whose base or tip lies behind the eye cannot follow the cursor:
    // the press only selects.
    if (!JointDragCanProject(pane, cb.basePoint, cb.tipPoint)) {
        if (SelectPickedItem(action, pick)) redrawViews = true;
        return 1;
    }
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
        BeginUndo("rotate joint");
        // Finish runs between BeginUndo and EndUndo so that the records of the bone and its
        // children form one step.
        cb.Finish(figure->GetActiveUndoList(), true);
        EndUndo();
        SetScreenFlag(true);
        pick.Unhighlight();
        bool gotIK = false;
        // The pick uses the refreshed figure and the pointer's last position, not the press point.
        // Nothing hit there gives null, which SetWeightBone receives as it is.
        SetWeightBone(dynamic_cast<Bone*>(figure->PickBoneOrIKHandle(pane, cb.currentX, cb.currentY, &gotIK)));
    } else {
        // The pose is restored first; the press then counts as a click and selects the bone.
        cb.Finish(nullptr, false);
        if (SelectPickedItem(action, pick)) redrawViews = true;
    }
    redrawViews = true;
    return 1;
}
