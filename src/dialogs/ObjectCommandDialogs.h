// The small prompts of the object editor's commands: a number of sides, a
// merge distance, a rotation or a move typed per axis, a scale factor, the
// smoothing tension, the flatten axis, a material to select faces by, and a
// morph target's name. Each dialog lives for one call of its launcher, which
// runs it through the dialog launcher and copies the value back only on OK
// (DIALOG_OK); a refused field keeps the dialog open and changes nothing.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Math3D.h"

#include <string>

class Material;
class MorphTarget;
class Object;

// "EditInteger" ("Enter a Number"): a whole number in minimum..maximum.
class IntegerDialog : public BaseDialog {
public:
    IntegerDialog();
    int32_t HandleEvent(WinEvent* event) override;

    int32_t value = 1;
    int32_t minimum = 0;
    int32_t maximum = 100;
    std::string label;
};

// The same template for a floating-point number without a range.
class FloatDialog : public BaseDialog {
public:
    FloatDialog();
    int32_t HandleEvent(WinEvent* event) override;

    float value = 0.0f;
    std::string label;
};

// "Edit_X_Y_Z": three numbers. With the range test every field must read (an
// empty one counts as 0) and lie in its axis's range; without it an empty or
// unreadable field is refused silently.
class EditXYZDialog : public BaseDialog {
public:
    EditXYZDialog();
    int32_t HandleEvent(WinEvent* event) override;

    std::string caption; // the window's title
    std::string label;   // above the fields (1079)
    std::string axisLabels[3]; // name the field in messages
    Point3 minimum, maximum, value;
    bool rangeTest = false;
};

// "EditScale" ("Scale Editor"): one factor in 0.01..100.
class ScaleDialog : public BaseDialog {
public:
    ScaleDialog();
    int32_t HandleEvent(WinEvent* event) override;

    float value = 1.0f;
};

// "EditSmooth": the tension of a smoothing (0 smooths fully); no range.
class SmoothDialog : public BaseDialog {
public:
    SmoothDialog();
    int32_t HandleEvent(WinEvent* event) override;

    float tension = 0.0f;
};

// "EditFlatten": the axis code 0 X, 1 Y, 2 Z, 3 each region's normal.
class EditFlattenDialog : public BaseDialog {
public:
    EditFlattenDialog();
    int32_t HandleEvent(WinEvent* event) override;

    int32_t axis = 3;
};

// "SelectByMaterial" ("Selection by Material"): a material of the object's or
// of the project's global list, and whether its faces add to the selection.
class SelectByMaterialDialog : public BaseDialog {
public:
    SelectByMaterialDialog();
    int32_t HandleEvent(WinEvent* event) override;

    Object* object = nullptr;      // the object being edited; not owned
    Material* material = nullptr;  // the chosen material (the default one at first)
    bool addToSelection = false;

    // The object being edited.
    EditableScreen* MaterialDocument() const override;

private:
    // The material of the selected row; the held one for " -- new --" or no row.
    Material* ReadMaterialCombo() const;
};

// "EditMorphTarget" ("Morph Target Editor"): a target's name and, for a new
// target, the object's target it is derived from.
class EditMorphTargetDialog : public BaseDialog {
public:
    EditMorphTargetDialog();
    int32_t HandleEvent(WinEvent* event) override;

    Object* object = nullptr;       // holds the morph-target tree; not owned
    MorphTarget* target = nullptr;  // the target named; not owned
    bool newMode = false;
    std::string newName;            // empty when the name was kept
    MorphTarget* deriveFrom = nullptr;
};

// The numeric rotation and move: title, caption (the label above the fields),
// the axis labels (empty: "X-Axis value" ...), the values and, when limited,
// one range for every axis.
struct VectorDialogRequest {
    std::string title, caption;
    std::string labels[3];
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool limited = false;
    float minimum = 0.0f, maximum = 0.0f;
};
int RunEditXYZDialog(VectorDialogRequest& request);

// One uniform factor.
int RunScaleDialog(float& factor);
// "Maximum Merge Distance": the distance below which selected points merge.
int RunFloatDialog(float& distance);
// "Number of Sides:", 3..100.
int RunIntegerDialog(int32_t& sides);
// Axis 0 X, 1 Y, 2 Z, 3 each region's normal.
int RunEditFlattenDialog(int32_t& axis);

// On OK the material (never null) and whether the faces are added to the
// selection.
struct SelectByMaterialRequest {
    Object* object = nullptr;
    Material* material = nullptr;
    bool addToSelection = false;
};
int RunSelectByMaterialDialog(SelectByMaterialRequest& request);

// On OK name is the new name, or empty when the name was kept; copyFrom is
// the target a new one derives from (null: none). Anything but OK leaves
// name alone and copyFrom null.
struct MorphTargetDialogRequest {
    Object* object = nullptr;
    MorphTarget* target = nullptr;
    std::string name;
    MorphTarget* copyFrom = nullptr;
    bool isNew = false;
};
int RunNewMorphTargetDialog(MorphTargetDialogRequest& request);
int RunEditMorphTargetDialog(MorphTargetDialogRequest& request);

// steps is the caller's (the dialog asks only for the tension).
struct SmoothDialogRequest {
    int32_t steps = 1;
    float tension = 0.0f;
};
int RunSmoothDialog(SmoothDialogRequest& request);
