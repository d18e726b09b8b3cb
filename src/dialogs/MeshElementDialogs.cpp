/*
 * Runs three modal property dialogs over a SimpleSolid: for a point, for one edge or an object's
 * selected edges, and for a face. The run functions check the target, build the dialog on the
 * stack and launch it; HandleEvent then fills the fields on the init event and reads them back on
 * blur and command events. Point moves and stepped-over edge codes go straight into the mesh, so
 * Cancel does not take them back, and the changed flag makes the single-element run functions
 * answer DIALOG_OK even then. Point highlights mark the current element and must be cleared before
 * the index moves on. The face dialog only displays values copied by its constructor.
 */
#include "dialogs/MeshElementDialogs.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "mesh/EdgeSharpness.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <cstdio>

namespace {

// The edge slot a signed edge number names, 0 for none.
int32_t EdgeSlotOf(const SimpleSolid* mesh, int32_t edge)
{
    // The sign gives only the direction, so -5 and 5 both name slot 5. Slot 0 is no edge, which
    // frees 0 to mean failure: with edgeCount 6 the valid slots are 1 to 5.
    const int32_t e = edge < 0 ? -edge : edge;
    return mesh && e >= 1 && e < mesh->edgeCount ? e : 0;
}

// Points and faces count from 0, unlike edges, so index 0 is valid here and the count itself is
// not.
bool ValidPoint(const SimpleSolid* mesh, int32_t n) { return mesh && n >= 0 && n < mesh->pointCount; }
bool ValidFace(const SimpleSolid* mesh, int32_t f) { return mesh && f >= 0 && f < mesh->faceCount; }

void RedrawViews()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

} // namespace

// ---- Point ----

EditPointPropertiesDialog::EditPointPropertiesDialog(ComRec* c, SimpleSolid* m, int32_t p)
    : BaseDialog("EditPointProperties"), component(c), mesh(m), point(p)
{
    SetPositionGroup(theDialogPositions.general);
    if (mesh) mesh->GetPoint(point, position);
    shown = position;
}

void EditPointPropertiesDialog::Fill()
{
    SetControlText(1079, component ? component->GetName() : "");
    SetIntText(1126, point);
    std::string kindText, twinText;
    // Only a mirrored mesh fills these two fields. The twin flag wins over the axis flag, so a
    // point with both reads "mirror point". A null mirrorPoints table gives -1, which leaves the
    // twin field empty.
    if (mesh && mesh->mirrored && ValidPoint(mesh, point)) {
        const uint8_t flags = mesh->GetPointFlags(point);
        const int32_t twin = mesh->mirrorPoints ? mesh->mirrorPoints[point] : -1;
        const bool onAxis = !(flags & SP_MIRROR_TWIN) && (flags & SP_MIRROR_AXIS);
        kindText = flags & SP_MIRROR_TWIN ? "mirror point" : onAxis ? "mirror axis" : "base point";
        if (!onAxis && twin >= 0) twinText = "mirror: " + std::to_string(twin);
    }
    SetControlText(1081, kindText.c_str());
    SetControlText(1082, twinText.c_str());
    for (int k = 0; k < 3; k++) SetFloatText(1000 + k, 3, 0, position[k]);
    // Formatting alone must never move the point: what the fields show is
    // what a later read compares against.
    shown = position;
    // Reads the text just written back into shown. If 1.23456 is displayed as 1.235, shown becomes
    // 1.235, an untouched field compares equal, and the mesh keeps 1.23456.
    ReadPoint3(1000, shown);
}

// Compares with shown, not with position, so only typing counts as a move. It also succeeds when
// nothing was typed; false means the text did not read, and callers then stay on the current
// point.
bool EditPointPropertiesDialog::ApplyFields()
{
    Point3 typed = shown;
    if (ReadPoint3(1000, typed) != 0) {
        ShowMessage("Bad value(s) for point");
        return false;
    }
    if (typed.NotEqual(shown) && mesh && ValidPoint(mesh, point)) {
        mesh->SetPoint(point, typed);
        position = shown = typed;
        changed = true;
    }
    return true;
}

// Callers apply the fields first, since Fill overwrites them, and pass an index already in range.
// The old highlight goes off before point changes, or the old point would stay marked.
void EditPointPropertiesDialog::Load(int32_t index)
{
    if (!mesh) return;
    mesh->SetPointHighlight(point, false);
    point = index;
    mesh->GetPoint(point, position);
    mesh->SetPointHighlight(point, true);
    Fill();
    RedrawViews();
}

int32_t EditPointPropertiesDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        FocusControl(kOK);
        changed = false;
        if (mesh) {
            mesh->ClearPointHighlights();
            mesh->SetPointHighlight(point, true);
        }
        Fill();
        RedrawViews();
        return 0;
    }
    const int32_t count = mesh ? mesh->pointCount : 0;
    if (event->kind == WE_CONTROL_BLUR && event->code >= 1000 && event->code <= 1002) {
        // A coordinate moves the point as soon as its field is left.
        Point3 typed = shown;
        // Unreadable text brings no message here; ApplyFields reports it when OK or a step button
        // is pressed.
        if (ReadPoint3(1000, typed) != 0) return 1;
        if (typed.NotEqual(shown) && ValidPoint(mesh, point)) {
            mesh->SetPoint(point, typed);
            position = shown = typed;
            changed = true;
            RedrawViews();
        }
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && event->code == 1126) {
        int32_t number = point;
        // The count test comes first because an empty mesh would give the range 0 to -1. On
        // failure the field returns to the current point's number.
        if (count < 1 || ReadIntegerInRange(1126, &number, 0, count - 1) < 0) {
            SetIntText(1126, point);
            return 1;
        }
        if (number != point && ApplyFields()) Load(number);
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    switch (event->code) {
    // Refills from position, which already includes coordinates applied on blur, so Reset drops
    // only text that has not been applied.
    case kReset: Fill(); return 1;
    case kCancel:
        if (mesh) mesh->ClearPointHighlights();
        EndModalDialog(this, kCancel);
        RedrawViews();
        return 1;
    case kOK:
        if (!ApplyFields()) return 0;
        if (mesh) mesh->ClearPointHighlights();
        EndModalDialog(this, kOK);
        return 1;
    case 1088:
    case 1089:
        if (count > 0 && ApplyFields()) {
            // Stepping back adds count - 1 so the remainder never sees a negative number. With 8
            // points, back from 0 is (0 + 7) % 8 = 7, and forward from 7 is (7 + 1) % 8 = 0.
            const int32_t step = event->code == 1088 ? count - 1 : 1;
            Load((point + step) % count);
        }
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunEditPointPropertiesDialog(ComRec* component, SimpleSolid* mesh, int32_t point)
{
    if (!ValidPoint(mesh, point)) return DIALOG_FAILED;
    EditPointPropertiesDialog dialog(component, mesh, point);
    const int result = LaunchDialog(dialog);
    // Moves stay in the mesh after Cancel, so the caller must hear DIALOG_OK to know that the mesh
    // differs.
    return dialog.changed ? DIALOG_OK : result;
}

// ---- Edge ----

EditEdgePropertiesDialog::EditEdgePropertiesDialog(Object* o, SimpleSolid* m, int32_t e)
    : BaseDialog("EditEdgeProperties"), object(o), mesh(o ? nullptr : m), single(o == nullptr), edge(o ? 0 : e)
{
    SetPositionGroup(theDialogPositions.general);
    int value = 0;
    // In multiple mode mesh is null, so code keeps its initial 0, which Fill shows as the smooth
    // button.
    if (mesh && mesh->GetEdgePropertyCode(edge, value)) code = value;
}

void EditEdgePropertiesDialog::Fill()
{
    EnableControl(1088, single);
    EnableControl(1089, single);
    EnableControl(1126, single);
    const int32_t e = single ? EdgeSlotOf(mesh, edge) : 0;
    if (single) SetIntText(1126, edge);
    else SetControlText(1126, "multiple");
    if (e > 0) {
        const SSEdge& record = mesh->edges[e];
        // A negative edge number runs the edge backwards, so its ends swap: a record with p 3 and
        // q 7 shows 7 then 3. The length is the same either way.
        const int32_t p = edge < 0 ? record.q : record.p, q = edge < 0 ? record.p : record.q;
        SetIntText(1080, p);
        SetIntText(1081, q);
        Point3 a, b;
        mesh->GetPoint(p, a);
        mesh->GetPoint(q, b);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", double((b - a).Length()));
        SetControlText(1125, text);
    } else {
        SetControlText(1080, "");
        SetControlText(1081, "");
        SetControlText(1125, single ? "" : "N/A");
    }
    // The low four bits hold the kind and the next four the level. Code 50 gives kind 50 & 15 = 2
    // and level (50 >> 4) & 15 = 3. A kind other than 1 or 2 falls to the first button.
    const int kind = code & 15;
    SetCheck(1062, kind != 1 && kind != 2);
    SetCheck(1063, kind == 1);
    SetCheck(1064, kind == 2);
    if (kind == 2) SetIntText(1000, (code >> 4) & 15);
    else SetControlText(1000, "");
}

// The level field is read only when the rounded button decides, so leftover text there cannot
// block the other choices. out is written on success only.
bool EditEdgePropertiesDialog::ReadEdgeProperty(int32_t& out)
{
    if (IsChecked(1063)) {
        out = EDGE_CODE_CREASED;
        return true;
    }
    if (!IsChecked(1064)) {
        out = EDGE_CODE_SMOOTH;
        return true;
    }
    int32_t level = 0;
    if (ReadInteger(1000, &level) < 0) {
        ShowMessage("level: malformed number");
        return false;
    }
    if (level < 0 || level > 7) {
        ShowMessage("level must be 0 to 7");
        return false;
    }
    out = level * 16 + EDGE_CODE_ROUNDED;
    return true;
}

void EditEdgePropertiesDialog::Highlight(bool on)
{
    const int32_t e = single ? EdgeSlotOf(mesh, edge) : 0;
    if (e <= 0) return;
    mesh->SetPointHighlight(mesh->edges[e].p, on);
    mesh->SetPointHighlight(mesh->edges[e].q, on);
}

// The order matters: the old edge gets its code and its former selection back while edge still
// names it, and only then does edge change. An unreadable level stops the step before anything is
// altered.
void EditEdgePropertiesDialog::SelectEdge(int32_t other)
{
    if (!single || EdgeSlotOf(mesh, other) <= 0) return;
    int32_t read = code;
    if (!ReadEdgeProperty(read)) return;
    if (read != code) {
        changed = true;
        code = read;
        mesh->SetEdgePropertyCode(edge, code);
    }
    Highlight(false);
    mesh->SetEdgeSelected(edge, wasSelected);
    edge = other;
    int value = 0;
    code = mesh->GetEdgePropertyCode(edge, value) ? value : 0;
    // Taken before the SelectEdge call below, so that leaving this edge restores the state it had
    // before the visit.
    wasSelected = mesh->IsEdgeSelected(edge);
    Highlight(true);
    mesh->SelectEdge(edge, false);
    Fill();
    RedrawViews();
}

int32_t EditEdgePropertiesDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // Multiple mode gets a count of 0, which turns the step buttons off.
    const int32_t count = single && mesh ? mesh->edgeCount : 0; // edge 0 is no edge
    if (event->kind == WE_INIT_DIALOG) {
        FocusControl(kOK);
        changed = false;
        if (single && mesh) {
            mesh->ClearPointHighlights();
            Highlight(true);
            wasSelected = mesh->IsEdgeSelected(edge);
        }
        Fill();
        if (single) RedrawViews();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && event->code == 1126 && single) {
        // Compared without the sign, so typing 5 while on edge -5 does not count as a step.
        int32_t number = edge < 0 ? -edge : edge;
        const int32_t before = number;
        if (count > 1 && ReadIntegerInRange(1126, &number, 1, count - 1) >= 0) {
            if (number != before) SelectEdge(number);
        } else {
            SetIntText(1126, edge);
        }
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    // Needed on both OK and Cancel to undo the temporary marking. It leaves multiple mode alone,
    // where the selection says which edges take the code.
    auto cleanUp = [this] {
        if (!single || !mesh) return;
        Highlight(false);
        mesh->SetEdgeSelected(edge, wasSelected);
    };
    switch (event->code) {
    case kReset: Fill(); return 1;
    case kCancel:
        EndModalDialog(this, kCancel);
        cleanUp();
        RedrawViews();
        return 1;
    case kOK: {
        int32_t read = code;
        // Read before the dialog ends; a bad level returns 0 and leaves it open with the mesh
        // untouched.
        if (!ReadEdgeProperty(read)) return 0;
        EndModalDialog(this, kOK);
        cleanUp();
        code = read;
        if (single && mesh) mesh->SetEdgePropertyCode(edge, code);
        else if (object) ComRec::SetEdgePropertiesOfList(object->FirstComponent(), code, false);
        return 1;
    }
    case 1088:
    case 1089:
        if (count > 1) {
            // Edges run from 1 to count - 1; each button wraps at its end.
            const int32_t current = edge < 0 ? -edge : edge;
            // With edgeCount 13, back from 1 gives 0 and becomes 12, and forward from 12 gives 13
            // and becomes 1. With edgeCount 2 both buttons come back to edge 1.
            int32_t next = current + (event->code == 1088 ? -1 : 1);
            if (next < 1) next = count - 1;
            if (next > count - 1) next = 1;
            SelectEdge(next);
        }
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunEditEdgePropertiesDialog(SimpleSolid* mesh, int32_t edge)
{
    if (!mesh || EdgeSlotOf(mesh, edge) <= 0) return DIALOG_FAILED;
    EditEdgePropertiesDialog dialog(nullptr, mesh, edge);
    const int result = LaunchDialog(dialog);
    return dialog.changed ? DIALOG_OK : result;
}

int RunEditEdgePropertiesDialog(Object* object)
{
    if (!object) return DIALOG_FAILED;
    EditEdgePropertiesDialog dialog(object, nullptr, 0);
    return LaunchDialog(dialog);
}

// ---- Face ----

EditFacePropertiesDialog::EditFacePropertiesDialog(SimpleSolid* mesh, int32_t f)
    : BaseDialog("EditFaceProperties"), face(f)
{
    SetPositionGroup(theDialogPositions.general);
    kind = "normal";
    if (!ValidFace(mesh, face)) return;
    edgeCount = mesh->GetFaceEdgeCount(face);
    const int32_t slot = mesh->faces[face].material;
    // A material slot outside the mesh's table leaves the name empty.
    if (slot >= 0 && slot < mesh->materialCount) {
        const char* name = mesh->GetMaterialNameN(slot);
        materialName = name ? name : "";
    }
    if (mesh->mirrored) {
        switch (mesh->GetFaceMirrorSide(face)) {
        case 0: kind = "normal"; break;
        case 1: kind = "mirror"; break;
        case 2: kind = "axis"; break;
        default: kind = "error"; break;
        }
    }
}

int32_t EditFacePropertiesDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetIntText(1079, face);
        SetIntText(1080, edgeCount);
        SetControlText(1081, kind.c_str());
        SetControlText(1082, materialName.c_str());
    };
    // The read callback accepts without reading anything, since no field can change the face.
    return HandleFormEvent(event, fill, [] { return true; }, kOK);
}

int RunEditFacePropertiesDialog(SimpleSolid* mesh, int32_t face)
{
    if (!ValidFace(mesh, face)) return DIALOG_FAILED;
    EditFacePropertiesDialog dialog(mesh, face);
    return LaunchDialog(dialog);
}
