#include "model/ComponentDrawOptions.h"

#include "draw/Draw3D.h"

ComponentDrawOptions theComponentDrawOptions;
bool PivotDragActive = false;

void BeginComponentPick(Draw3D* drawer, void* item)
{
    if (!drawer) return;
    drawer->CurrentPick().object = item;
    drawer->SetPickRecording(true);
}

void EndComponentPick(Draw3D* drawer)
{
    if (!drawer) return;
    drawer->CurrentPick().object = nullptr;
    drawer->SetPickRecording(false);
}
