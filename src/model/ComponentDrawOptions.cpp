/*
 * Holds the shared drawing switches and brackets component picks: a begin names the item and
 * starts recording, and the matching end clears both.
 */
#include "model/ComponentDrawOptions.h"

#include "draw/Draw3D.h"

ComponentDrawOptions theComponentDrawOptions;
bool PivotDragActive = false;

bool BeginComponentPick(Draw3D* drawer, void* item, int32_t kind)
{
    const int32_t filter = theComponentDrawOptions.pickKind;
    if (filter != 0 && filter != kind) return false;
    // Without a drawer the answer is still true, but nothing records.
    if (drawer) {
        drawer->CurrentPick().object = item;
        drawer->SetPickRecording(true);
    }
    return true;
}

void EndComponentPick(Draw3D* drawer)
{
    if (!drawer) return;
    drawer->CurrentPick().object = nullptr;
    drawer->SetPickRecording(false);
}

bool DrawingRender(Draw3D* drawer) { return drawer && drawer->Rendering(); }
