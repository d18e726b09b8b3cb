/*
 * Runs the dialogs for a mesh and for a subdivision surface. Without a responder, a dialog object
 * loads values from the component, reads them back from the controls and applies them through the
 * component's setters; leaving an angle or level field can already change the component. With a
 * responder, the component itself is handed over, and the run functions save its state first so
 * that an answer other than OK can be undone. SubDivisionDialog extends each step of MeshDialog
 * with the two levels, calling the mesh version first.
 */
#include "dialogs/MeshDialogs.h"

#include "foundation/Messages.h"
#include "mesh/SimpleSolid.h"
#include "model/SubDivisionCom.h"

#include <cmath>

#include <string>

namespace {

// What the dialogs may change, so that anything but OK can put it back.
struct MeshDialogState {
    std::string name;
    Placement base;
    int32_t layer;
    float smoothAngle;

    explicit MeshDialogState(MeshCom& c)
        : name(c.GetName()), base(c.base), layer(c.layer), smoothAngle(c.smoothAngle)
    {
    }
    void PutBack(MeshCom& c) const
    {
        // The name goes through its setter, and just when it differs; the other values are plain
        // assignments.
        if (name != c.GetName()) c.SetName(name.c_str());
        c.base = base;
        c.layer = layer;
        c.smoothAngle = smoothAngle;
    }
};

} // namespace

int RunMeshDialog(MeshCom* mesh)
{
    if (!mesh) return DIALOG_FAILED;
    if (!HasDialogResponder()) {
        MeshDialog dialog(mesh);
        return RunComRecDialog(dialog);
    }
    // A responder plays the user on the component itself.
    const MeshDialogState before(*mesh);
    const int result = LaunchDialog("EditMesh", mesh);
    if (result != DIALOG_OK) {
        before.PutBack(*mesh);
        return result;
    }
    // The responder may have written the field directly, so the value is passed through the setter
    // once more.
    mesh->SetSmoothAngle(mesh->smoothAngle);
    return result;
}

int RunSubDivisionDialog(SubDivisionCom* surface)
{
    if (!surface) return DIALOG_FAILED;
    if (!HasDialogResponder()) {
        SubDivisionDialog dialog(surface);
        return RunComRecDialog(dialog);
    }
    const MeshDialogState before(*surface);
    const int32_t working = surface->workingLevel, render = surface->renderLevel;
    const int result = LaunchDialog("EditSubdivision", surface);
    // The levels go back first and then through their setters, which refuse
    // what the surface cannot take.
    const int32_t wantedWorking = surface->workingLevel, wantedRender = surface->renderLevel;
    // Example: the surface has level 2 and the responder writes 4. The field returns to 2, then
    // SetWorkingLevel(4) sees a real change; if it refuses, 2 remains. On any answer but OK the
    // old levels are thereby already back.
    surface->workingLevel = working;
    surface->renderLevel = render;
    if (result != DIALOG_OK) {
        before.PutBack(*surface);
        return result;
    }
    surface->SetWorkingLevel(wantedWorking);
    surface->SetRenderLevel(wantedRender);
    surface->SetSmoothAngle(surface->smoothAngle);
    return result;
}

// ---- Mesh ----

namespace {

// Values outside the range move to the nearer end: -5 gives 0 and 200 gives 180.
float ClampAngle(double a) { return static_cast<float>(a < 0 ? 0 : a > 180 ? 180 : a); }

// The smoothing angle on OK: false after its message, the field focused.
bool ReadSmoothAngle(const BaseComRecDialog& dialog, float* angle)
{
    double d = 0;
    // The held angle is passed in along with the three decimals that FillControls uses to show it.
    // On failure *angle keeps its value.
    if (dialog.ReadShownDouble(1001, 3, *angle, &d) != 0) {
        dialog.FocusControl(1001);
        ShowMessage("Smooth angle: malformed number");
        return false;
    }
    if (d < 0 || d > 180) {
        ShowMessage("Smooth angle: must be between 0 and 180");
        dialog.FocusControl(1001);
        return false;
    }
    *angle = static_cast<float>(d);
    return true;
}

} // namespace

MeshDialog::MeshDialog(MeshCom* m, const char* templateName) : BaseComRecDialog(templateName), meshCom(m)
{
    // The base class works on component, while the methods here use the typed pointer meshCom;
    // both refer to the same mesh.
    component = m;
}

void MeshDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    smoothAngle = meshCom->smoothAngle;
}

void MeshDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    // Keeps the starting angle for RestoreState, so smoothAngle must have been loaded by this
    // point.
    savedSmoothAngle = smoothAngle;
}

void MeshDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    // This resets the dialog's value; the mesh receives it through ApplyToComRec.
    smoothAngle = savedSmoothAngle;
}

void MeshDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetFloatText(1001, 3, 0, smoothAngle);
    // The mirrored state is for display here: the box is disabled and ReadControls does not read
    // it.
    SetCheck(1031, meshCom->mirrored);
    EnableControl(1031, false);
    // A mesh of several materials keeps them: the combo box only shows that.
    const bool single = MeshMaterialCount() < 2;
    EnableControl(1054, single);
    EnableControl(1088, single);
}

bool MeshDialog::ReadControls(bool quiet)
{
    // The base fields are checked first, and a failure there ends the read before the angle is
    // looked at.
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    return ReadSmoothAngle(*this, &smoothAngle);
}

void MeshDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    meshCom->SetSmoothAngle(ClampAngle(smoothAngle));
}

// Handles leaving the angle field and passes other events to the base. Unlike OK, which refuses an
// angle such as 200 with a message, this clamps it to 180 and applies it to the mesh at once.
int32_t MeshDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_CONTROL_BLUR && event->code == 1001) {
        double d = 0;
        if (ReadShownDouble(1001, 3, smoothAngle, &d) != 0) {
            // An unreadable number puts the focus back in the field and leaves both the dialog's
            // value and the mesh unchanged.
            FocusControl(1001);
            return 1;
        }
        // The typed double is narrowed to float before the comparison; otherwise 33.3 would differ
        // from its own stored float and count as a change.
        if (std::isnan(d) || static_cast<float>(d) != smoothAngle) {
            smoothAngle = ClampAngle(d);
            meshCom->SetSmoothAngle(smoothAngle);
        }
        // Leaving the angle field redraws the views, changed or not.
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

// ---- Subdivision surface ----

SubDivisionDialog::SubDivisionDialog(SubDivisionCom* s) : MeshDialog(s, "EditSubdivision"), surface(s) {}

void SubDivisionDialog::LoadFromComRec()
{
    MeshDialog::LoadFromComRec();
    workingLevel = surface->workingLevel;
    renderLevel = surface->renderLevel;
}

void SubDivisionDialog::Initialize()
{
    MeshDialog::Initialize();
    // As with the angle, the levels must be loaded before they are saved here.
    savedWorkingLevel = workingLevel;
    savedRenderLevel = renderLevel;
}

void SubDivisionDialog::RestoreState()
{
    MeshDialog::RestoreState();
    workingLevel = savedWorkingLevel;
    renderLevel = savedRenderLevel;
}

void SubDivisionDialog::FillControls()
{
    MeshDialog::FillControls();
    SetIntText(1005, workingLevel);
    SetIntText(1006, renderLevel);
}

bool SubDivisionDialog::ReadControls(bool quiet)
{
    if (!MeshDialog::ReadControls(quiet)) return false;
    // Both levels are always read, so both fields are put right.
    const bool working = ReadIntegerInRange(1005, &workingLevel, 0, SubDivisionCom::kMaxWorkingLevel) >= 0;
    // A negative result counts as malformed; zero and positive results are accepted.
    if (!working) ShowMessage("Working divisions: malformed number");
    const bool render = ReadIntegerInRange(1006, &renderLevel, 1, SubDivisionCom::kMaxRenderLevel) >= 0;
    if (!render) ShowMessage("Rendered divisions: malformed number");
    // Set last, so that when both levels are malformed the focus ends on the working one.
    if (!working) FocusControl(1005);
    return working && render;
}

void SubDivisionDialog::ApplyToComRec()
{
    MeshDialog::ApplyToComRec();
    // The setters are called for a level that differs from the surface's own, so a level already
    // applied on leaving its field is not set twice. The lower bounds, 0 and 1, match those in
    // ReadControls.
    if (workingLevel >= 0 && workingLevel != surface->workingLevel) surface->SetWorkingLevel(workingLevel);
    if (renderLevel >= 1 && renderLevel != surface->renderLevel) surface->SetRenderLevel(renderLevel);
    // Marked even when neither level changed.
    surface->rebuild = 1;
}

int32_t SubDivisionDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_CONTROL_BLUR && (event->code == 1005 || event->code == 1006)) {
        const bool working = event->code == 1005;
        // A reference to the dialog's own member, so the read below updates the level of whichever
        // field was left.
        int32_t& held = working ? workingLevel : renderLevel;
        const int read = working ? ReadIntegerInRange(1005, &held, 0, SubDivisionCom::kMaxWorkingLevel)
                                 : ReadIntegerInRange(1006, &held, 1, SubDivisionCom::kMaxRenderLevel);
        // Here just a result of 0 goes on to the surface. With any other the event ends without a
        // setter call or a redraw.
        if (read != 0) return 1;
        if (working) surface->SetWorkingLevel(held);
        else surface->SetRenderLevel(held);
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return MeshDialog::HandleEvent(event);
}
