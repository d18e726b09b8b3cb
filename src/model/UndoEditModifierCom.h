// "Edit ModifierCom": the modifier (a copy of it and its parameter values) and
// the cage's length, diameter and segments before and after an edit.
#pragma once

#include "model/UndoEditPrimitives.h"
#include "model/Modifier.h"

#include <memory>
#include <vector>

class ModifierCom;

class UndoEditModifierCom : public UndoEditComRec {
public:
    explicit UndoEditModifierCom(ModifierCom* component);

    const char* GetName() const override { return "Edit ModifierCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    std::unique_ptr<Modifier> modifierBefore, modifierAfter;
    float lengthBefore, lengthAfter;
    float diameterBefore, diameterAfter;
    int32_t segmentsBefore, segmentsAfter;
    int32_t parameterCountBefore, parameterCountAfter;
    // count + 1 entries, used from index 1.
    std::vector<float> parameterValuesBefore, parameterValuesAfter;

private:
    void Restore(bool after);
};
