// The base of the component property dialogs. They edit live: a field is
// written into the component when it loses the focus, a box when it is
// clicked, and the views are redrawn at once. OK checks every field and
// writes everything once more; Cancel writes back the values the dialog
// showed when it opened; Reset does the same and keeps the dialog open. The
// dialogs record no undo step: the component's EditProperties does, around
// the launcher.
//
// Common controls: 1000 name, 1054 material combo box with its "..." button
// 1088, 1118-1120 location, 1127-1129 orientation (degrees), 1117 layer,
// 1123/1121/1122/1124 points, edges, faces and bytes of the mesh statistics.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Animatable.h"
#include "foundation/Math3D.h"

#include <string>

class ComRec;
class Material;
class NameTree;

class BaseComRecDialog : public BaseDialog {
public:
    explicit BaseComRecDialog(const char* templateName);
    ~BaseComRecDialog() override = default;

    // Every subclass hands the events it does not handle to this one.
    int32_t HandleEvent(WinEvent* event) override;

    // Loads, fills, reads back quietly and takes the saved copy.
    virtual void Initialize();
    virtual void RestoreState();
    virtual void LoadFromComRec();
    virtual void FillControls();
    // Quiet skips only the name; false at the first failure, its field focused.
    virtual bool ReadControls(bool quiet);
    virtual void ApplyToComRec();
    virtual void OnPaint() {}
    // The Reset button: the saved values shown and written into the component.
    virtual void Revert();
    virtual bool HasLayer() { return true; }
    virtual bool HasMaterial() { return true; }
    virtual bool HasStatistics() { return true; }
    virtual bool HasName() { return true; }
    // Whether 1088 is the material editor button (the group has one although
    // the base does not fill its combo box).
    virtual bool HasMaterialButton() { return HasMaterial(); }

    // Applies the selected row of 1054 to the component (OK only).
    void ApplyMaterialCombo();
    // The component's object's materials.
    Material* DocumentMaterials() const override;
    // When pending and live: redraws the views and shows the statistics again.
    void RedrawStep();
    void CountStatistics();
    // Takes the component's material name and built mesh's slot count.
    int32_t MeshMaterialCount() const;

    // Fields are compared with the held values as shown: one whose text is
    // still what SetFloatText wrote for the held value reads as that value
    // exactly, so that opening and closing a dialog never rounds a number to
    // its field's precision.
    bool ShowsHeld(int control, int decimals, float held) const;
    // ReadDouble, or the held value for a field still showing it.
    int ReadShownDouble(int control, int decimals, float held, double* value) const;
    // The held orientation as the three angles 1127-1129 show.
    Point3 ShownAngles() const;
    // ReadPoint3 on 1118-1120: (0, 0, 0) for three empty fields (result 1).
    int ReadLocation(Point3& point) const;
    // ReadPoint3 on 1127-1129 turned into a quaternion on the held one's
    // side; the held one itself while all three show its angles.
    int ReadOrientation(Quaternion& turned) const;

    bool redrawPending = false;
    bool liveUpdate = true;
    ComRec* component = nullptr;
    std::string name;
    bool nameChanged = false;
    Point3 location;
    Point3 savedLocation;
    Quaternion orientation;
    Quaternion savedOrientation;
    StatisticsCounters statistics;
    int32_t layer = 0;
    int32_t savedLayer = 0;
};

// The component's name tree, or null when it is in none.
NameTree* ComponentNameTree(ComRec* component);

// The program's default material and the materials a component's combo box
// resolves against.
Material* ComponentObjectMaterials(ComRec* component);
Material* ComponentProjectMaterials();

// Runs a component dialog: while a responder plays the user (tests of the
// callers), it answers with the component itself as the subject, as it does
// for dialogs not built; otherwise the dialog is shown modally.
int RunComRecDialog(BaseComRecDialog& dialog);
