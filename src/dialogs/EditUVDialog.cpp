/*
 * Edits a texture-coordinate generator through a modal dialog: whether it is on, which of four
 * modes it uses, and a fit to the component as the view sees it. RunEditUVDialog copies the
 * caller's generator, lets the dialog or an installed responder change the copy, and writes it
 * back on OK alone.
 */
#include "dialogs/EditUVDialog.h"

#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "draw/ViewProjection.h"
#include "mesh/TexGen.h"

EditUVDialog::EditUVDialog(ViewProjection* v, ComRec* c, const TexGen& generator)
    : BaseDialog("EditUV"), view(v), component(c), working(generator)
{
    SetPositionGroup(theDialogPositions.general);
}

void EditUVDialog::Show() const
{
    for (int k = 0; k < 4; k++) {
        SetCheck(1062 + k, working.mode == k);
        EnableControl(1062 + k, working.enabled);
    }
    SetCheck(1031, working.enabled);
}

void EditUVDialog::Fit()
{
    // Without a view the identity rotation stands in, so the fit follows the component's own axes.
    Float4x4 rotation;
    rotation.SetIdentity();
    if (view) view->GetInverseRotation(rotation);
    if (component) TexGen::FitToComponent(component, rotation, &working);
}

int32_t EditUVDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        Show();
        return 0;
    }
    if (event->kind == WE_PAINT) return 0;
    if (event->kind != WE_COMMAND) return DefaultDialogEvent(event);
    switch (event->code) {
    case 1031:
        if (IsChecked(1031)) {
            // Switching on starts from a planar projection fitted to the component.
            Fit();
            // Set after Fit, which rewrites the working generator and may change this flag too.
            working.enabled = true;
        } else {
            working.enabled = false;
        }
        Show();
        return 0;
    case 1088: {
        // Kept across Fit, so that fitting does not switch generation on or off.
        const bool enabled = working.enabled;
        working.mode = 0;
        Fit();
        working.enabled = enabled;
        Show();
        return 0;
    }
    case kOK:
        // The first ticked button wins; with none ticked the mode stays 0.
        working.mode = 0;
        for (int k = 0; k < 4; k++)
            if (IsChecked(1062 + k)) {
                working.mode = k;
                break;
            }
        EndModalDialog(this, kOK);
        return 1;
    case kCancel: EndModalDialog(this, kCancel); return 1;
    case kReset: Show(); return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunEditUVDialog(ViewProjection* view, ComRec* component, TexGen* generator)
{
    if (!generator) return DIALOG_FAILED;
    // The dialog works on a copy and hands it back only on OK.
    TexGen working = *generator;
    int result = 0;
    if (HasDialogResponder()) {
        result = LaunchDialog("EditUV", &working);
    } else {
        EditUVDialog dialog(view, component, working);
        result = RunDialog(&dialog, plat::GetForegroundWindow());
        // Copied whatever the result was; the test below decides whether the caller sees it.
        working = dialog.working;
    }
    if (result == DIALOG_OK) *generator = working;
    return result;
}
