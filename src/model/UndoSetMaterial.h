// The material of a component by name, before and after: appended before the
// change by ComRec::SetMaterial on kinds other than meshes.
#pragma once

#include "model/UndoList.h"

#include <cstdint>
#include <string>

class ComRec;

class UndoSetMaterial : public UndoObj {
public:
    // Size 32 plus the lengths of both names.
    UndoSetMaterial(ComRec* component, const char* oldName, const char* newName);

    const char* GetName() const override { return "SetMaterial"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    ComRec* component;  // not owned
    std::string oldName;
    std::string newName;
    int32_t undone = 0;
};
