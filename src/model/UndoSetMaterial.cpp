/*
 * Switches a component between two material names, selecting it and resolving its materials again
 * after each switch.
 */
#include "model/UndoSetMaterial.h"

#include "model/UndoComRec.h"
#include "foundation/Strings.h"
#include "model/ComRec.h"

UndoSetMaterial::UndoSetMaterial(ComRec* c, const char* oldText, const char* newText)
    : component(c), oldName(DupString(oldText)), newName(DupString(newText))
{
    // Names "Skin" and "Gold" give 32 + 4 + 4 = 40.
    size = 32 + static_cast<int32_t>(oldName.size() + newName.size());
}

int32_t UndoSetMaterial::Undo(Project* project)
{
    component->SetMaterialName(oldName.c_str());
    component->Select();
    // Runs after the name is set, so that it works from the restored name.
    ResolveComponentMaterials(component, project);
    undone = 1;
    return 1;
}

int32_t UndoSetMaterial::Redo(Project* project)
{
    component->SetMaterialName(newName.c_str());
    component->Select();
    ResolveComponentMaterials(component, project);
    undone = 0;
    return 1;
}
