/*
 * Places a plug-in shape at the press point and sizes it by the drag that follows. The starter
 * builds the component from the script's template, adds it to the object and measures it, then
 * lends it to the drag callback. Each drag step turns the pointer's distance from the centre into
 * new values for the scalable parameters and rebuilds the shape. The shape is in the object from
 * the start so that it shows while it grows, and anything but a committed drag deletes it again.
 */
#include "edit/object/PlugInShapeTool.h"

#include "edit/base/ViewPane.h"
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/LayerTable.h"
#include "foundation/Messages.h"
#include "model/EditingSettings.h"
#include "model/Object.h"
#include "model/ParametericPlugInCom.h"
#include "model/UndoComList.h"

#include <algorithm>
#include <memory>
#include <string>

AddMeshPlugin3DCB::~AddMeshPlugin3DCB() { AddMeshPlugin3DCB::ReleaseBuffers(); }

// The status is painted at once, and the flag is then cleared so that it is not painted a second
// time.
void AddMeshPlugin3DCB::StartDrag(int, int)
{
    ReleaseBuffers();
    if (!editor) return;
    if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
    else editor->SetStatusLeft("%s", "");
    editor->redrawStatus = true;
    editor->ShowSelectedPosition(target);
    RedrawStatusNow();
    editor->redrawStatus = false;
}

void AddMeshPlugin3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    Point3 q = centre;
    if (view) view->ScreenToWorld(q, static_cast<float>(x), static_cast<float>(y));
    scale = (q - centre).Length();
    if (!plugIn) return;
    for (const auto& p : plugIn->parameters) {
        auto* f = dynamic_cast<FloatParameter*>(p.get());
        if (!f || !(f->flags & PARAMETER_SCALE)) continue;
        // Scaled from the initial value, so steps do not compound. An initial 2 with the pointer
        // 30 away and a base size of 10 becomes 6, then is held within the parameter's limits.
        f->value = std::clamp(f->initialValue * scale / baseSize, f->minimum, f->maximum);
    }
    // Marked for rebuilding before the bounds are updated, so that they follow the new parameter
    // values.
    plugIn->rebuild = 1;
    plugIn->UpdateBounds();
    RedrawViewsNow();
}

int32_t Edit3D::StartAddPlugInShape(ViewPane* pane, int32_t x, int32_t y, int32_t button)
{
    Object* document = state.object;
    if ((button != 1 && button != 2 && button != 3) || !document) return 0;
    ScriptEditService::PlugInShapeTemplate plugInScript;
    // Looked up before the object is touched, so a missing script leaves nothing to undo.
    if (!GetScriptEditService()->MeshPlugInTemplate(state.plugInIndex, &plugInScript)) {
        ShowMessage("Unable to locate script...");
        return 0;
    }
    // The shape goes to the base shape, not to the morph target being edited.
    MorphTarget* morphTarget = document->GetCurrentMorphTarget();
    if (morphTarget) document->SetCurrentMorphTarget(nullptr);
    state.editingMorphTarget = false;

    Point3 at;
    if (pane) pane->ScreenToWorld(at, static_cast<float>(x), static_cast<float>(y));
    // The snapped point is also the drag's centre, so the size is measured from there and not from
    // the exact press point.
    if (GridSnap) at.SnapToGrid(GridSpacing);
    auto* shape = new ParametericPlugInCom(plugInScript.name.c_str());
    // Named after its plug-in; the object makes the name unique.
    shape->SetName(plugInScript.name.c_str());
    shape->base.origin = at;
    shape->rebuild = 1;
    const LayerTable* layers = document->GetLayerTable();
    // Keeps the layer within 0 to 7: a default of 9 gives 7, and no layer table gives 0.
    shape->SetLayer(std::clamp(layers ? layers->defaultLayer : 0, 0, 7));
    shape->animated = plugInScript.animated ? 1 : 0;
    for (const auto& p : plugInScript.parameters) shape->AddParameter(*p);
    // Every button leaves the new shape the only one selected.
    document->DeselectAll();
    shape->Select();
    document->AddComponent(shape);
    shape->rebuild = 1;
    shape->newShape = 1;
    shape->UpdateBounds();
    // The divisor for scaling, never below 1: a box of 4 by 10 by 6 gives 10, while a tiny shape
    // or one without bounds keeps 1.
    float baseSize = 1.0f;
    float box[6];
    if (shape->GetMeshBounds(box)) {
        const float largest = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        if (largest >= 1.0f) baseSize = largest;
    }

    AddMeshPlugin3DCB cb;
    cb.Attach(this, pane, shape);
    cb.object = document;
    cb.centre = at;
    cb.plugIn = shape;
    cb.baseSize = baseSize;
    const DragOutcome outcome = OutcomeOf(RunPaneDrag(&cb, pane, x, y, button), cb);
    if (outcome == DragOutcome::Committed) {
        SetScreenFlag(true);
        BeginUndo(("add plugin '" + std::string(shape->GetName()) + "'").c_str());
        // Recorded only now, after the drag, so the step holds the shape at its final size.
        AddUndoRecord(std::make_unique<UndoAddCom>(document, shape));
        EndUndo();
        UpdateToolbarButtons();
        SetStatusLeft("%s", shape->GetName());
    } else {
        SetStatusLeft("%s", "");
        document->DeleteComponent(shape);
    }
    cb.ReleaseBuffers();
    SetStatusRight("%s", "");
    redrawViews = true;
    // Whatever the outcome, later point edits must not go to the base mesh
    // by surprise: the morph target current before the press is current again.
    if (morphTarget) {
        document->SetCurrentMorphTarget(morphTarget);
        state.editingMorphTarget = true;
    }
    state.RebuildDynamicMenu(true);
    return 1;
}
