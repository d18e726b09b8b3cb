// "Edit ParametericPlugIn": a plug-in shape's dialog edit, its common state
// and its own values (parameters, smoothing angle, subdivision) before and
// after.
#pragma once

#include "model/UndoComRec.h"

#include <vector>

class ParametericPlugInCom;

class UndoEditParametericPlugIn : public UndoEditComRec {
public:
    explicit UndoEditParametericPlugIn(ParametericPlugInCom* shape);

    const char* GetName() const override { return "Edit ParametericPlugIn"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    // What the dialog may change besides the common state.
    struct Values {
        float smoothAngle = 0;
        uint8_t subdivide = 0;
        int32_t workingLevel = 0, renderLevel = 0;
        std::vector<double> parameters;
        bool operator==(const Values&) const = default;
    };
    Values before, after;

private:
    static Values Take(const ParametericPlugInCom* shape);
    void Put(const Values& values);
};
