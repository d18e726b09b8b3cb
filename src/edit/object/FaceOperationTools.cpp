// The interactive face operations of Point Edit mode: the drag callback that
// sizes a topology change, and the nine tools' starters.
#include "edit/object/FaceOperationTools.h"

#include "app/AppState.h"
#include "foundation/Messages.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SSEditorCB.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "platform/Input.h"

#include <cmath>
#include <cstdio>
#include <vector>

std::string FormatFaceOperationAmount(float amount)
{
    char text[64];
    const float size = std::fabs(amount);
    // Infinities and NaN are caught here too, so the status line never shows "inf" or "nan". An
    // amount of 0.0004 reads as "0".
    if (!std::isfinite(amount) || size < 0.00045f) return "0";
    // Above the limit four significant digits are kept, so 12.3456 reads "12.35" and 12345.6 reads
    // "1.235e+04". Below it four decimals are kept, so 0.5 reads "0.5000".
    std::snprintf(text, sizeof text, size >= 0.999f ? "%.4g" : "%.4f", static_cast<double>(amount));
    return text;
}

// The qualified call spells out that this class's version runs; a virtual call from a destructor
// would not reach a derived one anyway.
PointSSEditor3DCB::~PointSSEditor3DCB() { PointSSEditor3DCB::ReleaseBuffers(); }

void PointSSEditor3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, PickIdentity* picked,
                              MeshDragOperation op, bool multiplyByViewSize, bool multiplyByDepth, float scale,
                              bool flag)
{
    Attach(owner, pane, nullptr);
    object = edited;
    target = nullptr;
    pick = picked;
    operation = std::move(op);
    amountScale = scale;
    // Stays 0 without a pane or with a pane of no width, and pointer travel then amounts to
    // nothing.
    unitsPerPixel = 0.0f;
    if (pane) {
        const int width = pane->right - pane->left;
        // With a scale of 1, a pane 500 pixels wide and an orthographic view of size 10, a pixel
        // is 1 / 500 * 10 = 0.02 units, so 50 pixels give 1 unit.
        unitsPerPixel = width > 0 ? amountScale / static_cast<float>(width) : 0.0f;
        // A perspective view takes no size factor here; the depth below does that job when the
        // tool asks for it.
        if (multiplyByViewSize) unitsPerPixel *= pane->view.perspective ? 1.0f : pane->view.size;
        if (multiplyByDepth && pane->view.perspective) {
            // The depth of the world origin in eye space: the eye looks down -z.
            const float depth = -pane->modelView.m[14];
            // A depth close to zero is replaced by 0.001, since multiplying by it would leave the
            // drag with almost no effect.
            unitsPerPixel *= std::fabs(depth) < 0.001f ? 0.001f : depth;
        }
    }
    // Setup clears these two, so a caller that wants them must set them after Setup, as
    // RunFaceOperation does.
    pickedOnly = false;
    slideCallback = nullptr;
    operationFlag = flag;
}

void PointSSEditor3DCB::Begin(int pressed)
{
    ReleaseBuffers();
    Reset();
    button = pressed;
}

// Gives 0 when there is no drag or no such record. RunFaceOperation reads that 0 as nothing to
// keep for tools that need an amount.
float PointSSEditor3DCB::RecordAmount(int i) const
{
    const MeshEditMap* record = drag ? drag->GetRecord(i) : nullptr;
    return record ? record->amount : 0.0f;
}

// Shows the amount in the first record, not the pointer's own, so the text follows what the
// operation stored there.
void PointSSEditor3DCB::ShowReadout()
{
    if (!editor) return;
    editor->SetStatusRight("%s: %s", readoutLabel ? readoutLabel : "",
                           FormatFaceOperationAmount(RecordAmount(0)).c_str());
    editor->redrawStatus = true;
}

void PointSSEditor3DCB::StartDrag(int, int)
{
    // The picked element is selected before the drag is built, so that the operation starts from a
    // selection that includes it.
    if (pick && editor) SelectPickForDrag(editor, *pick);
    lastAmount = 0.0f;
    std::vector<MeshDragComponent*> candidates;
    // Every visible mesh and subdivision surface, members of groups included.
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> owners;
    if (object) object->CollectEditableMeshes(meshes, owners);
    for (ComRec* c : owners) {
        // The shell tool sets pickedOnly, which leaves every other mesh of the object out of the
        // drag.
        if (pickedOnly && c != pickedComponent) continue;
        if (auto* mesh = dynamic_cast<MeshCom*>(c)) candidates.push_back(mesh);
    }
    // The operation builds its new topology through this object. Later pointer moves only call
    // Step on it with a new amount.
    drag = std::make_unique<MeshDrag>(operation, operationFlag ? 1 : 0, slideCallback, progressText);
    drag->Start(candidates);
    if (showReadout) ShowReadout();
    RedrawViewsNow();
    RedrawStatusNow();
    // The status line has just been drawn, so the request left by ShowReadout is withdrawn to
    // avoid drawing it twice.
    if (editor) editor->redrawStatus = false;
}

float PointSSEditor3DCB::AmountAt(int x, int y)
{
    float pixels = 0.0f;
    const MeshEditMap* first = drag ? drag->GetRecord(0) : nullptr;
    // The first record's hook may measure the travel in its own way. Without one, or when it
    // declines, the x and y travel are added: 30 in x and -10 in y make 20 pixels.
    if (!first || !first->hook || !first->hook->GetAmount(pixels, x0, y0, x, y))
        pixels = static_cast<float>((x - x0) + (y - y0));
    float amount = unitsPerPixel * pixels;
    // The amount is snapped, not the pointer position. The lower limit on the spacing keeps a zero
    // grid from being used as a step.
    if (GridSnap && GridSpacing >= 1e-6f) amount = SnapToGridStep(amount, GridSpacing);
    return amount;
}

void PointSSEditor3DCB::Drag(int x, int y)
{
    Edit3DCB::Drag(x, y);

    const float amount = AmountAt(x, y);
    // With snapping on, many pointer moves land on the same amount, and skipping them saves a mesh
    // update and a redraw. The drag is null until StartDrag has run.
    if (amount == lastAmount || !drag) return;
    drag->Step(amount, deltaX, deltaY);
    lastAmount = amount;
    if (showReadout) ShowReadout();
    RedrawViewsNow();
    RedrawStatusNow();
    if (editor) editor->redrawStatus = false;
}

void PointSSEditor3DCB::Commit(UndoList* undoList)
{
    if (!drag) return;
    // The components record their source meshes into the open step.
    std::vector<MeshCom*> recorders;
    for (int i = 0; i < drag->GetRecordCount(); i++)
        if (auto* mesh = dynamic_cast<MeshCom*>(drag->GetComponent(i))) {
            // The components need the undo list before drag->Commit runs, because they write their
            // source meshes into it during that call.
            mesh->dragUndoList = undoList;
            recorders.push_back(mesh);
        }
    drag->Commit(undoList != nullptr);
    // The list is lent only for this one commit, so no component is left holding a pointer to it
    // afterwards.
    for (MeshCom* mesh : recorders) mesh->dragUndoList = nullptr;
}

// Does nothing if the pointer never moved far enough to start a drag, so a plain click can call it
// too.
void PointSSEditor3DCB::Revert()
{
    if (drag) drag->Cancel();
}

void PointSSEditor3DCB::ReleaseBuffers()
{
    // A drag neither kept nor put back is put back.
    drag.reset();
    Edit3DCB::ReleaseBuffers();
}

// ---- The starters ----

int32_t Edit3D::RunFaceOperation(ViewPane* pane, int32_t x, int32_t y, int32_t button, const FaceOperationSetup& row)
{
    Object* obj = state.object;
    PickIdentity pick;
    if (!obj || !pane) return 1;
    // Ctrl without Shift selects points instead of running the tool. Shell has no such shortcut,
    // and StartSlide deals with it before it picks a point.
    if (!row.shell && !row.slide && theKeyState.ctrl && !theKeyState.shift) {
        ClickSelectPoints(pane, x, y, button, true);
        return 1;
    }
    // Without FastSelect the pick stays empty. Shell skips this because StartShell has already
    // picked a whole component.
    if (!row.shell && FastSelect) PickMeshElement(pane, x, y, &pick);

    // A tool without a read-out leaves no other tool's read-out behind.
    if (!row.label) {
        SetStatusRight("%s", "");
        redrawStatus = true;
    }
    PointSSEditor3DCB cb;
    cb.Setup(this, pane, obj, row.shell ? nullptr : &pick, row.operation, row.byViewSize, row.byDepth,
             row.amountScale, row.flag);
    cb.readoutLabel = row.label;
    cb.progressText = row.progressText;
    cb.showReadout = row.label != nullptr;
    cb.pickedOnly = row.pickedComponent != nullptr;
    cb.pickedComponent = row.pickedComponent;
    cb.slideCallback = row.slide;
    // Runs the whole drag and returns when it is over, so the callback, the pick and a slide
    // object can all live on the stack.
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed: {
        // A shell dragged back to amount 0 is undone and leaves no undo step. Tools without
        // needsAmount, such as extrude faces, keep their new topology even at 0.
        const bool keep = !row.needsAmount || (cb.RecordCount() > 0 && cb.RecordAmount(0) != 0.0f);
        if (keep) {
            BeginUndo(row.undoName);
            // Must sit between BeginUndo and EndUndo, so that the source meshes go into this named
            // step.
            cb.Commit(GetUndoList());
            EndUndo();
            SetScreenFlag(true);
        } else {
            cb.Revert();
        }
        break;
    }
    case DragOutcome::Click:
        cb.Revert();
        // A plain click selects as the Select tool does: the left button
        // replaces the element selection.
        if (FastSelect && !row.shell) redrawViews = SelectPick(button, &pick);
        break;
    case DragOutcome::Cancelled: cb.Revert(); break;
    }
    // Comes after the outcome is settled, since letting go of a drag that was neither committed
    // nor reverted puts the meshes back.
    cb.ReleaseBuffers();
    redrawViews = true;
    return 1;
}

// Fills in one setup row for the chosen tool and runs it. Returns 0 when the event isn't used, for
// a button release or an unknown tool, and otherwise what the runner returns.
int32_t Edit3D::StartFaceOperation(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t which)
{
    if (!down) return 0;
    // The rows below are filled by position: operation, scale, view size, depth, label, flag,
    // needsAmount and undo name. Inserting a field into the struct ahead of these would shift them
    // all.
    FaceOperationSetup row;
    switch (which) {
    case ToolExtrudeFaces:
        // Shift without Ctrl moves separate faces along their normals in
        // place of extruding them.
        row = {theKeyState.shift && !theKeyState.ctrl ? MeshDragOperation(&SimpleSolid::MoveFacesAlongNormals)
                                                      : MeshDragOperation(&SimpleSolid::ExtrudeFaces),
               1.0f, true, true, "Length", false, false, "extrude faces"};
        row.progressText = theKeyState.shift && !theKeyState.ctrl ? "Moving faces" : "Extruding faces";
        break;
    case ToolExtrudeFacesConnected:
        row = {&SimpleSolid::ExtrudeConnectedFaces, 1.0f, true, true, "Length", false, false,
               "extrude connected faces"};
        row.progressText = "Extruding connected faces";
        break;
    case ToolPeakFaces:
        row = {&SimpleSolid::PeakFaces, 1.0f, true, true, "Height", false, false, "peak faces"};
        row.progressText = "Peaking faces";
        break;
    case ToolBevel:
        // Uses neither view size nor depth, so the same pointer travel gives the same bevel at any
        // zoom: half the pane's width is always 5.
        row = {&SimpleSolid::Bevel, 10.0f, false, false, nullptr, false, false, "bevel"};
        row.progressText = "Bevelling";
        break;
    case ToolBump:
        row = {&SimpleSolid::BumpFaces, 0.25f, true, false, nullptr, false, false, "bump faces"};
        row.progressText = "Bumping faces";
        break;
    case ToolInset: {
        // Shift sets the records' flag and a fixed scale of 2 per pane width. Without it the scale
        // follows the view, so a view of size 10 gives 1 per pane width.
        const bool shift = theKeyState.shift;
        row = {&SimpleSolid::InsetFaces, shift ? 2.0f : 0.1f * (pane ? pane->view.size : 1.0f), false, false,
               nullptr, shift, false, "inset faces"};
        row.progressText = "Insetting faces";
        break;
    }
    case ToolExtrudeEdges:
        // The narrow scale of 0.1 makes a drag across the whole pane a tenth of what extrude faces
        // would give in the same view.
        row = {&SimpleSolid::ExtrudeEdges, 0.1f, true, true, "Width", false, true, "extrude edges"};
        row.progressText = "Extruding edges";
        break;
    // Shell and slide have to find a component or a point first, so they build their own rows.
    case ToolShell: return StartShell(pane, x, y, button, down);
    case ToolSlide: return StartSlide(pane, x, y, button, down);
    default: return 0;
    }
    return RunFaceOperation(pane, x, y, button, row);
}

// This and the six starters below only bind a tool number, which gives every tool a function with
// the same parameters.
int32_t Edit3D::StartExtrudeFaces(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolExtrudeFaces);
}
int32_t Edit3D::StartExtrudeFacesConnected(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolExtrudeFacesConnected);
}
int32_t Edit3D::StartPeakFaces(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolPeakFaces);
}
int32_t Edit3D::StartBevel(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolBevel);
}
int32_t Edit3D::StartBump(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolBump);
}
int32_t Edit3D::StartInset(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolInset);
}
int32_t Edit3D::StartExtrudeEdges(ViewPane* p, int32_t x, int32_t y, int32_t b, bool d)
{
    return StartFaceOperation(p, x, y, b, d, ToolExtrudeEdges);
}

int32_t Edit3D::StartShell(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down || !state.object || !pane) return 0;
    ComRec* picked = state.object->PickComponent(pane, x, y, 0);
    // Pressing on nothing, or on a shape that is neither a mesh nor a subdivision surface, uses up
    // the press without doing anything.
    if (!picked || (picked->kind != SHAPE_MESH && picked->kind != SHAPE_SUBDIVISION)) return 1;
    if (picked->mesh && picked->mesh->mirrored) {
        ShowMessage("The shell tool doesn't work on mirrored shapes");
        return 1;
    }
    FaceOperationSetup row{&SimpleSolid::Shell, 0.1f, true, true, "Thickness", false, true, "shell"};
    // Turns off the Ctrl and fast-select handling and also passes a null pick, so the drag leaves
    // the element selection as it is.
    row.shell = true;
    row.pickedComponent = picked;
    row.progressText = "Making a shell";
    return RunFaceOperation(pane, x, y, button, row);
}

int32_t Edit3D::StartSlide(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down || !state.object || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) {
        ClickSelectPoints(pane, x, y, button, true);
        return 1;
    }
    PickIdentity pick;
    SimpleSolid* mesh = nullptr;
    int32_t point = -1;
    if (FastSelect) {
        PickMeshElement(pane, x, y, &pick);
        if (pick.kind != PICK_POINT) {
            // A press on anything but a point starts no slide. The emptied pick goes to
            // SelectPick, so the press counts as one on empty space.
            pick.Clear();
            redrawViews = SelectPick(button, &pick);
            return 1;
        }
        mesh = pick.mesh;
        point = pick.index;
    } else {
        // The mesh stays null and the point -1 when nothing is found, which the check below relies
        // on in both branches.
        state.object->PickPoint(pane, x, y, &mesh, &point, nullptr, nullptr, 0, -1, -1);
    }
    if (!mesh || point < 0) return 1;
    SSEditorCBSlide slide;
    slide.view = pane;
    slide.mesh = mesh;
    slide.SetPoint(point);
    FaceOperationSetup row{&SimpleSolid::SlidePoints, 0.1f, true, true, nullptr, false, true, "slide points"};
    // The row only points at the local slide object. That holds because RunFaceOperation finishes
    // the drag and destroys its callback before this function returns.
    row.slide = &slide;
    row.progressText = "Sliding points";
    return RunFaceOperation(pane, x, y, button, row);
}
