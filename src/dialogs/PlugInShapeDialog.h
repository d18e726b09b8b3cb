// The plug-in shape's dialog ("EditParametericPlugIn"): the values of up to
// ten of the parameters its script declares (labels 1107-1116, edits
// 1007-1016), the smoothing angle (1001), whether the built mesh is
// subdivided (1032) and its working and final divisions (1017, 1018, 0..4),
// and the Update box (1031) that switches live redrawing on and off. A value
// typed is clamped into its parameter's range.
#pragma once

#include "dialogs/ComRecDialog.h"

class ParametericPlugInCom;

class ParametericPlugInDialog : public BaseComRecDialog {
public:
    static constexpr int kMaxRows = 10;

    explicit ParametericPlugInDialog(ParametericPlugInCom* shape);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    struct Row {
        const char* name = "";  // the parameter's own text
        bool isFloat = false;
        float floatValue = 0, savedFloat = 0;
        int32_t intValue = 0, savedInt = 0;
    };

    ParametericPlugInCom* shape;
    int32_t parameterCount = 0;  // the rows in use, at most kMaxRows
    Row rows[kMaxRows];
    float smoothAngle = 0, savedSmoothAngle = 0;
    int32_t workingDivisions = 0, savedWorkingDivisions = 0;
    int32_t finalDivisions = 0, savedFinalDivisions = 0;
    bool subdivide = false, savedSubdivide = false;

private:
    // Reads a parameter's edit, clamped into its range; false when unreadable.
    bool ReadParameter(int row, bool* changed);
};

// 1 on OK (the component changed as the user left it), 2 on Cancel (put back).
int RunParametericPlugInDialog(ParametericPlugInCom* shape);
