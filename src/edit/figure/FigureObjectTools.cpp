// The figure editor's Select, Drag Select, Move, Rotate and Scale tools.
#include "edit/figure/FigureObjectTools.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/FrameWindow.h"
#include "edit/base/DragCallback.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/ComRec.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/UndoComRec.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A named object rebuilds its instances from its placement.
void MarkForRebuild(ComRec* component)
{
    // Accepts any component: one that is not a named object just gets the flag.
    component->rebuild = 1;
    if (auto* named = dynamic_cast<NamedObjectCom*>(component)) named->SetScale(named->GetScale());
}

}  // namespace

float FigureScaleFactor(int32_t dx, int32_t dy, int32_t paneWidth)
{
    // A width of zero or less falls back to 1024, which avoids a division by zero. With a pane 900
    // wide the divisor is 600, so dx + dy = 300 gives exp(0.5), about 1.65, and -300 gives about
    // 0.61. No movement gives exactly 1, and the factor cannot turn negative.
    const float width = static_cast<float>(paneWidth > 0 ? paneWidth : 1024);
    return std::exp(static_cast<float>(dx + dy) / (width * 0.6666667f));
}

// ---- The Ctrl sweep of Select --------------------------------------------------------------

ArrowArrowFigCB::ArrowArrowFigCB(EditFigure* e, ViewPane* p, PickIdentity* picked)
    : SweepSelectCB(e, picked, true), editor(e), pane(p)
{
}

void ArrowArrowFigCB::StartDrag(int, int)
{
    // The item under the press is handled at once, from the pick StartSelect made before the drag
    // began.
    if (pick && editor) editor->SelectPickedItemWithStatus(sweepAction, *pick, 0);
}

void ArrowArrowFigCB::PickAt(int x, int y)
{
    // Writes into the same pick object that StartSelect owns, replacing the previous item.
    editor->PickHandleBoneOrObject(pane, x, y, pick);
}

int32_t EditFigure::StartSelect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live)
{
    if (!live) return 0;
    PickIdentity pick;
    PickHandleBoneOrObject(pane, x, y, &pick);
    // Without Ctrl this is a single click: the button is passed as the action and no drag is
    // started.
    if (!theKeyState.ctrl) {
        if (SelectPickedItemWithStatus(button, pick, 0)) redrawViews = true;
        return 1;
    }
    // The callback points at the local pick, which works because RunPaneDrag returns after the
    // drag has ended.
    ArrowArrowFigCB cb(this, pane, &pick);
    RunPaneDrag(&cb, pane, x, y, button);
    redrawViews = true;
    return 1;
}

int32_t EditFigure::StartDragSelect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live)
{
    if (!live || !pane) return 0;
    int32_t rect[4];
    if (pane->TrackSelectRectangle(x, y, button, rect) && figure) {
        // The items are collected before the selection is touched. Button 1 then replaces the
        // selection, button 2 removes the items from it, and another button adds them.
        const std::vector<Animatable*> items =
            figure->PickObjectsInRect(pane, DrawRect{rect[0], rect[1], rect[2], rect[3]});
        if (button == 1) figure->DeselectAll();
        for (Animatable* item : items) {
            if (button == 2) item->Deselect();
            else item->Select();
        }
    }
    redrawViews = true;
    return 1;
}

// ---- What the editing drags share -----------------------------------------------------------

FigureObjectDragCB::FigureObjectDragCB(EditFigure* e, ViewPane* p, Figure* f) : editor(e), pane(p), figure(f) {}

// Virtual calls in a destructor do not reach the subclass, so each subclass destructor releases
// its own arrays first. This second pass then clears vectors that are already empty.
FigureObjectDragCB::~FigureObjectDragCB() { FigureObjectDragCB::ReleaseArrays(); }

void FigureObjectDragCB::ReleaseArrays()
{
    components.clear();
    owners.clear();
    ownerOrientations.clear();
    chains.clear();
}

void FigureObjectDragCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    // Follows the latest position and does not latch. A drag that goes from 100 to 130 and comes
    // back to 100 counts as not moved, and Apply then commits nothing.
    moved = x != x0 || y != y0;
}

void FigureObjectDragCB::Gather()
{
    // With no figure or root the arrays stay empty, and the loops of the drags have nothing to do.
    if (!figure || !figure->root) return;
    Bone::CollectSelectedComponents(components, owners, figure->root);
    // One orientation per owner, in the same order. The move and rotate drags use one index for a
    // component and its owner's orientation, so these lists must stay in step.
    for (Bone* owner : owners) ownerOrientations.push_back(owner->GetFigureOrientation());
    std::vector<Bone*> ends;
    figure->CollectSelectedIKChains(chains, ends, 1000);
}

void FigureObjectDragCB::RecomputeAndRedraw()
{
    if (editor) editor->RecomputeFigure();
    RedrawViewsNow();
}

// ---- Move ----------------------------------------------------------------------------------

ArrowMoveBoneObjectFigCB::~ArrowMoveBoneObjectFigCB() { ArrowMoveBoneObjectFigCB::ReleaseArrays(); }

void ArrowMoveBoneObjectFigCB::ReleaseArrays()
{
    // The components point into displacements, so the pointers must go before that array is
    // cleared. The base release comes last because it empties the component list this loop walks.
    for (ComRec* c : components)
        if (c->extraMatrix) c->extraMatrix = nullptr;
    componentOffsets.clear();
    displacements.clear();
    goalStarts.clear();
    FigureObjectDragCB::ReleaseArrays();
}

void ArrowMoveBoneObjectFigCB::StartDrag(int, int)
{
    if (editor && editor->ClearHighlight()) editor->redrawViews = true;
    // Gather appends, so leftovers from an earlier drag would shift the indices.
    ReleaseArrays();
    Gather();
    // Sized in full before any address is taken. Growing this vector later could move its storage
    // and leave the extraMatrix pointers dangling.
    displacements.assign(components.size(), Float4x4{});
    componentOffsets.assign(components.size(), Point3{});
    for (size_t i = 0; i < components.size(); i++) components[i]->extraMatrix = &displacements[i];
    for (IKChain* chain : chains) goalStarts.push_back(chain->handleOffset);
    offset = Point3{};
    moved = false;
    RedrawViewsNow();
}

void ArrowMoveBoneObjectFigCB::Drag(int x, int y)
{
    FigureObjectDragCB::Drag(x, y);
    // Each step starts again from the reference with the whole movement since the press, so
    // rounding errors do not add up.
    Point3 moving = reference;
    if (pane) pane->DragPoint(moving, static_cast<float>(x - x0), static_cast<float>(y - y0), button);
    offset = moving - reference;
    // In object coordinates the same offset is used in every bone's frame, so objects on
    // differently turned bones move in different directions. Otherwise the offset is turned into
    // the owner's frame: under a bone turned 90 degrees about z, an offset of (2, 0, 0) becomes
    // one of length 2 along that frame's y axis.
    const bool objectSystem = CoordinateSystem == COORDINATES_OBJECT;
    for (size_t i = 0; i < components.size(); i++) {
        Point3 local = offset;
        // The world offset seen from the owning bone's frame.
        if (!objectSystem) ownerOrientations[i].Inverse().RotateVector(local);
        componentOffsets[i] = local;
        // The preview lives in this matrix alone; the component's own placement is not translated
        // until Apply commits.
        Float4x4& m = displacements[i];
        m.SetIdentity();
        m.At(3, 0) = local.x;
        m.At(3, 1) = local.y;
        m.At(3, 2) = local.z;
        if (components[i]->kind == SHAPE_NAMED) MarkForRebuild(components[i]);
    }
    // Handles take the offset without a change of frame. Adding it to the start value keeps
    // repeated steps from piling up.
    for (size_t i = 0; i < chains.size(); i++) chains[i]->handleOffset = goalStarts[i] + offset;
    RecomputeAndRedraw();
}

void ArrowMoveBoneObjectFigCB::Finish()
{
    // Detaches the preview but keeps the offsets, which Apply still needs.
    for (ComRec* c : components) c->extraMatrix = nullptr;
}

void ArrowMoveBoneObjectFigCB::Apply(UndoList* undo, bool commit)
{
    // A commit without movement is treated as a revert, so it adds no records.
    commit = commit && moved;
    for (size_t i = 0; i < components.size(); i++) {
        ComRec* c = components[i];
        // Must go before Translate, or the object would be displaced twice.
        c->extraMatrix = nullptr;
        if (commit) {
            // The order matters: the record is made from the old state, then the change is
            // applied, then the new state is captured. Without a list the change still stands, but
            // no record is kept.
            auto record = std::make_unique<UndoSetComProperties>(c);
            c->Translate(componentOffsets[i]);
            MarkForRebuild(c);
            record->CaptureAfter(c);
            if (undo) undo->Add(std::move(record));
        }
        c->changeCounter++;
    }
    for (size_t i = 0; i < chains.size(); i++) {
        IKChain* chain = chains[i];
        const Point3 dragged = chain->handleOffset;
        // The handle still holds the dragged value here. The start value goes back first so that
        // the record sees the old state; on a revert it simply stays.
        chain->handleOffset = goalStarts[i];
        if (!commit) continue;
        auto record = std::make_unique<UndoEditIKChain>(chain);
        chain->handleOffset = dragged;
        record->CaptureAfter(chain);
        if (undo) undo->Add(std::move(record));
    }
    if (commit && editor && editor->project) editor->project->UpdateIKChains();
    if (editor) editor->RecomputeFigure();
    // Comes last, since the loops above read the arrays it clears.
    ReleaseArrays();
}

// ---- Rotate --------------------------------------------------------------------------------

ArrowRotateObjectFigCB::~ArrowRotateObjectFigCB() { ArrowRotateObjectFigCB::ReleaseArrays(); }

void ArrowRotateObjectFigCB::ReleaseArrays()
{
    startOrientations.clear();
    orientations.clear();
    FigureObjectDragCB::ReleaseArrays();
}

void ArrowRotateObjectFigCB::StartDrag(int, int)
{
    if (editor && editor->ClearHighlight()) editor->redrawViews = true;
    ReleaseArrays();
    Gather();
    // This tool turns components and leaves the IK handles alone.
    chains.clear();
    for (ComRec* c : components) {
        startOrientations.push_back(c->base.orientation);
        orientations.push_back(c->base.orientation);
    }
    // Zero axes make the drag's quaternions pure identity turns or their negatives in effect when
    // no pane supplies real ones.
    axisA = axisB = Point3{};
    if (pane) pane->GetRotateAxes(axisA, axisB, button, true, Quaternion{});
    moved = false;
    RedrawViewsNow();
}

void ArrowRotateObjectFigCB::Drag(int x, int y)
{
    FigureObjectDragCB::Drag(x, y);
    // Radians of half angle per pixel, since a quaternion holds the sine and cosine of half its
    // turn. With a unit axis, 100 pixels give about 0.524, or 30 degrees, and so a turn of 60
    // degrees.
    constexpr float k = 0.0052359835f;
    const float hx = static_cast<float>(x - x0) * k, hy = static_cast<float>(y - y0) * k;
    const Quaternion qx{axisA.x * std::sin(hx), axisA.y * std::sin(hx), axisA.z * std::sin(hx), std::cos(hx)};
    const Quaternion qy{axisB.x * std::sin(hy), axisB.y * std::sin(hy), axisB.z * std::sin(hy), std::cos(hy)};
    Quaternion q;
    // Multiply writes into its first argument, so this is qy times qx.
    qy.Multiply(q, qx);
    for (size_t i = 0; i < components.size(); i++) {
        const Quaternion& P = ownerOrientations[i];
        Quaternion result;
        // Builds inverse(P) * q * P * start. The first three factors express the drag's turn in
        // the owning bone's frame, where the component's orientation is kept. Starting from the
        // stored orientation keeps the steps from adding up.
        P.Inverse().Multiply(result, q);
        result.Multiply(result, P);
        result.Multiply(result, startOrientations[i]);
        orientations[i] = result;
        components[i]->base.orientation = result;
        if (components[i]->kind == SHAPE_NAMED) MarkForRebuild(components[i]);
    }
    RecomputeAndRedraw();
}

void ArrowRotateObjectFigCB::Finish()
{
    // The dragged result survives in orientations, from where Apply takes it on a commit.
    for (size_t i = 0; i < components.size(); i++) components[i]->base.orientation = startOrientations[i];
}

void ArrowRotateObjectFigCB::Apply(UndoList* undo, bool commit)
{
    commit = commit && moved;
    for (size_t i = 0; i < components.size(); i++) {
        ComRec* c = components[i];
        // Set again so that the record below starts from the old state whether or not Finish has
        // run.
        c->base.orientation = startOrientations[i];
        if (commit) {
            auto record = std::make_unique<UndoSetComProperties>(c);
            c->base.orientation = orientations[i];
            record->CaptureAfter(c);
            if (undo) undo->Add(std::move(record));
        }
        // Needed on a revert too, because the preview has already marked named objects for a
        // rebuild in their turned placement.
        MarkForRebuild(c);
        c->changeCounter++;
    }
    if (editor) editor->RecomputeFigure();
    ReleaseArrays();
}

// ---- Scale ---------------------------------------------------------------------------------

FigArrowScaleObjectCB::~FigArrowScaleObjectCB() { FigArrowScaleObjectCB::ReleaseArrays(); }

void FigArrowScaleObjectCB::ReleaseArrays()
{
    startScales.clear();
    scales.clear();
    handleStarts.clear();
    handleSizes.clear();
    FigureObjectDragCB::ReleaseArrays();
}

void FigArrowScaleObjectCB::Begin(int b)
{
    Reset();
    button = b;
    moved = false;
}

void FigArrowScaleObjectCB::StartDrag(int, int)
{
    if (editor && editor->ClearHighlight()) editor->redrawViews = true;
    ReleaseArrays();
    Gather();
    // Only named objects take a scale.
    std::vector<ComRec*> named;
    for (ComRec* c : components)
        if (c->kind == SHAPE_NAMED) named.push_back(c);
    // The owner lists are not filtered along with this one, so their indices may no longer match.
    // The scale drag does not read them; code added here must not pair them by index.
    components = named;
    for (ComRec* c : components) {
        startScales.push_back(c->GetScale());
        scales.push_back(c->GetScale());
    }
    for (IKChain* chain : chains) {
        handleStarts.push_back(chain->handleScale);
        handleSizes.push_back(chain->handleScale);
    }
}

void FigArrowScaleObjectCB::Drag(int x, int y)
{
    FigureObjectDragCB::Drag(x, y);
    const float f = FigureScaleFactor(x - x0, y - y0, paneWidth);
    for (size_t i = 0; i < components.size(); i++) {
        // The factor covers the whole drag and is applied to the start scale: a start of 2 and a
        // factor of 1.65 give 3.3, however many steps led there.
        scales[i] = startScales[i] * f;
        components[i]->SetScale(scales[i]);
        MarkForRebuild(components[i]);
    }
    for (size_t i = 0; i < chains.size(); i++) {
        // The floor is for handles alone. A handle of size 1 with a factor of 0.1 stops at 0.25,
        // while a component would go to a tenth.
        handleSizes[i] = std::max(handleStarts[i] * f, kMinimumHandleScale);
        chains[i]->handleScale = handleSizes[i];
    }
    if (editor) {
        editor->RecomputeFigure();
        editor->SetStatusLeft("Scale factor %5.2f", static_cast<double>(f));
        editor->SetStatusRight("%s", "");
    }
    RedrawStatusNow();
    RedrawViewsNow();
}

void FigArrowScaleObjectCB::Apply(UndoList* undo, bool commit)
{
    commit = commit && moved;
    for (size_t i = 0; i < components.size(); i++) {
        ComRec* c = components[i];
        // This class has no Finish of its own, so the dragged scale is undone here before the
        // record is made.
        c->SetScale(startScales[i]);
        if (commit) {
            auto record = std::make_unique<UndoSetComProperties>(c);
            c->SetScale(scales[i]);
            record->CaptureAfter(c);
            if (undo) undo->Add(std::move(record));
        }
        MarkForRebuild(c);
        c->changeCounter++;
    }
    for (size_t i = 0; i < chains.size(); i++) {
        IKChain* chain = chains[i];
        // Same order as for the components: start size, record, dragged size, capture. The clamped
        // size is what gets committed.
        chain->handleScale = handleStarts[i];
        if (!commit) continue;
        auto record = std::make_unique<UndoEditIKChain>(chain);
        chain->handleScale = handleSizes[i];
        record->CaptureAfter(chain);
        if (undo) undo->Add(std::move(record));
    }
    if (commit && editor && editor->project) editor->project->UpdateIKChains();
    // Runs on a revert as well, to replace the figure last computed with the preview sizes.
    if (editor) editor->RecomputeFigure();
    ReleaseArrays();
}

// ---- The press handlers ------------------------------------------------------------------

bool EditFigure::TakeObjectToolPress(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live,
                                     int32_t* answer)
{
    *answer = 0;
    // Returning true tells the caller to stop and hand back the answer; false lets its drag begin.
    // A release or a missing pane ends here with 0, so the callers may use the pane freely
    // afterwards.
    if (!live || !pane) return true;
    // Ctrl alone borrows the Select tool; Ctrl with Shift goes on to the object tool.
    if (theKeyState.ctrl && !theKeyState.shift) {
        *answer = StartSelect(pane, x, y, button, live);
        return true;
    }
    *answer = 1;
    // Without fast selection the middle button leaves the tools alone.
    return !FastSelect && button != 1 && button != 3;
}

namespace {

// A template because Apply is not part of the shared base class. Every outcome must reach Apply,
// which either commits or puts the start values back and lets go of the gathered arrays.
template <typename Callback>
void RunObjectDrag(EditFigure* editor, Callback& cb, ViewPane* pane, int32_t x, int32_t y, int32_t button,
                   PickIdentity& pick, const char* stepName)
{
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed: {
        editor->BeginUndo(stepName);
        // Called between BeginUndo and EndUndo, so that the records of several objects and handles
        // form one step.
        cb.Apply(editor->figure ? editor->figure->GetActiveUndoList() : nullptr, true);
        editor->EndUndo();
        editor->SetScreenFlag(true);
        break;
    }
    case DragOutcome::Click:
        // The start values return before the click changes the selection, while the callback still
        // holds the components it gathered.
        cb.Apply(nullptr, false);
        if (FastSelect && editor->SelectPickedItemWithStatus(button, pick, 0)) editor->redrawViews = true;
        break;
    case DragOutcome::Cancelled: cb.Apply(nullptr, false); break;
    }
    editor->redrawViews = true;
}

}  // namespace

int32_t EditFigure::StartMoveObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live)
{
    int32_t answer = 0;
    if (TakeObjectToolPress(pane, x, y, button, live, &answer)) return answer;
    PickIdentity pick;
    // Picked at the press position before anything moves; it is used if the press turns out to be
    // a click.
    if (FastSelect) PickHandleOrObject(pane, x, y, &pick);
    ArrowMoveBoneObjectFigCB cb(this, pane, figure);
    cb.reference = Point3{};
    RunObjectDrag(this, cb, pane, x, y, button, pick, "move object");
    return 1;
}

int32_t EditFigure::StartRotateObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live)
{
    int32_t answer = 0;
    if (TakeObjectToolPress(pane, x, y, button, live, &answer)) return answer;
    PickIdentity pick;
    // Handles are not picked here, in keeping with a drag that does not turn them.
    if (FastSelect && figure)
        if (auto* object = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y))) pick.SetComponent(object);
    ArrowRotateObjectFigCB cb(this, pane, figure);
    RunObjectDrag(this, cb, pane, x, y, button, pick, "rotate object");
    return 1;
}

int32_t EditFigure::StartScaleObjects(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live)
{
    int32_t answer = 0;
    if (TakeObjectToolPress(pane, x, y, button, live, &answer)) return answer;
    PickIdentity pick;
    if (FastSelect) PickHandleOrObject(pane, x, y, &pick);
    FigArrowScaleObjectCB cb(this, pane, figure);
    // Read once at the press, so the same distance keeps giving the same factor throughout the
    // drag.
    cb.paneWidth = pane->Width();
    RunObjectDrag(this, cb, pane, x, y, button, pick, "scale figure components");
    return 1;
}
