// The small prompts of the object editor's commands. Each runs its template
// through the dialog launcher with a request it fills on entry and reads back
// on OK, and answers the launcher's result (DIALOG_OK when confirmed).
#pragma once

#include "foundation/Math3D.h"

#include <string>

class Material;
class MorphTarget;
class Object;

// "VectorDialog": three values with their labels; limits apply only when
// limited is set.
struct VectorDialogRequest {
    std::string title, caption;
    std::string labels[3];
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool limited = false;
    float minimum = 0.0f, maximum = 0.0f;
};
int RunVectorDialog(VectorDialogRequest& request);

// "EditScale": one uniform factor.
int RunEditScaleDialog(float& factor);
// "MergeDistance": the distance below which selected points merge.
int RunMergeDistanceDialog(float& distance);
// "NumberOfSides" ("Number of Sides:"), at least 3.
int RunNumberOfSidesDialog(int32_t& sides);
// "EditFlatten": axis 0 X, 1 Y, 2 Z, 3 each region's normal.
int RunEditFlattenDialog(int32_t& axis);

// "SelectByMaterial": a material of the object's (or the project's) and
// whether the faces are added to the selection.
struct SelectByMaterialRequest {
    Object* object = nullptr;
    Material* material = nullptr;
    bool addToSelection = false;
};
int RunSelectByMaterialDialog(SelectByMaterialRequest& request);

// "EdgeProperties": the code the selected edges share (0 when they differ)
// and the one to give them.
int RunEditEdgePropertiesDialog(int32_t& code);

// "EditMorphTarget": a name, and for a new target the existing target whose
// offsets it copies (null: none).
struct MorphTargetDialogRequest {
    Object* object = nullptr;
    MorphTarget* target = nullptr;
    std::string name;
    MorphTarget* copyFrom = nullptr;
    bool isNew = false;
};
int RunNewMorphTargetDialog(MorphTargetDialogRequest& request);
int RunEditMorphTargetDialog(MorphTargetDialogRequest& request);

// "EditSmooth": how many smoothing steps and their tension (0 smooths fully,
// 1 only splits).
struct SmoothDialogRequest {
    int32_t steps = 1;
    float tension = 0.0f;
};
int RunEditSmoothDialog(SmoothDialogRequest& request);
