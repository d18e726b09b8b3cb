/*
 * Finds the one selected component of the edited object and labels its view-space box with its
 * dimensions in an orthographic pane.
 */
#include "model/SelectionDimensions.h"

#include "draw/ViewLabels.h"
#include "draw/ViewOverlays.h"
#include "model/ComRec.h"
#include "model/Object.h"

void DimensionContext::FindSingleSelected()
{
    selected = nullptr;
    count = 0;
    if (!object) return;
    ComRec* first = nullptr;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
        if (!c->selected) continue;
        if (!first) first = c;
        count++;
    }
    // With two components selected, count is 2 and selected stays null.
    if (count == 1) selected = first;
}

void DrawViewReadouts(DimensionContext* context, Draw3D* drawer, const OverlayPane& pane)
{
    if (!context || !drawer || !context->object || pane.perspective) return;
    // Recounted on each draw, so a changed selection needs no notice to the context.
    context->FindSingleSelected();
    if (context->count != 1 || !context->selected) return;
    // The box where the component stands: its placement, then the view.
    float box[6];
    if (!context->selected->GetViewBoundingBox(box, pane.modelView)) return;
    DrawBoxDimensions(drawer, pane, box, context->colourCounter);
}
