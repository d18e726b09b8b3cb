#include "app/ItemMenus.h"
#include "edit/object/Edit3D.h"
#include "model/Object.h"

void Edit3D::RebuildMorphTargetMenu(Object* target) { ::RebuildMorphTargetMenu(target ? target->FirstMorphTarget() : nullptr); }

void Edit3D::CheckMorphTargetMenu(int32_t number)
{
    const auto* edited = static_cast<const Object*>(object);
    UpdateMorphTargetMenu(edited ? edited->morphTargetCount : 0, number);
}

int32_t Edit3D::SelectionMask() const
{
    // Points, edges and faces are all selectable in Point Edit mode.
    return state.mode == 3 ? 1 | 2 | 4 : 0;
}
