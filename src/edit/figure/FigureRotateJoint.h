// The figure editor's joint drag (the Rotate Joints tool): the dragged bone's
// rest orientation and length follow the cursor, its children are re-aimed so
// their tips stay where they were, and their children keep their figure
// orientations. A committed drag is one "rotate joint" step.
#pragma once

#include "edit/figure/JointDrag.h"

class ArrowRotateJointFigCB : public ArrowRotateJointKxCB {
public:
    void AimAtTarget() override;
    // Matrices, binding, morph offsets, skins and subdivisions of the figure
    // from its root: the edited pose is the skins' rest pose while it runs.
    void RefreshPose() override;
    using ArrowRotateJointKxCB::Finish;
    // Puts B, its children and grandchildren back (commit false), or keeps
    // them with their records on the list (commit true).
    void Finish(UndoList* undoList, bool commit);
};
