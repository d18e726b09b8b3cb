/*
 * Edits whether a path's first spline is closed and whether the path is extendable. A click on one
 * of these boxes goes straight to the path and is redrawn, while Initialize keeps copies of the
 * starting values. RestoreState puts those copies back into the dialog's fields only; it is
 * ApplyToComRec that writes the fields to the path.
 */
#include "dialogs/PathComDialog.h"

#include "anim/curves/Bezier.h"
#include "model/PathCom.h"

namespace {

// Only the first spline is ever opened or closed.
Bezier* FirstSpline(PathCom* path)
{
    return path->splineCount > 0 && !path->splines.empty() ? path->splines[0].get() : nullptr;
}

} // namespace

PathComDialog::PathComDialog(PathCom* p) : BaseComRecDialog("EditPathCom"), path(p) { component = p; }

void PathComDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    extendable = path->Extendable != 0;
    // A path with no spline is shown as open, and ApplyToComRec then has nothing to close.
    const Bezier* first = FirstSpline(path);
    closed = first && first->closed;
}

void PathComDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedClosed = closed;
    savedExtendable = extendable;
}

void PathComDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    closed = savedClosed;
    extendable = savedExtendable;
}

void PathComDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetCheck(1062, !closed);
    SetCheck(1063, closed);
    SetCheck(1031, extendable);
}

bool PathComDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    closed = IsChecked(1063);
    extendable = IsChecked(1031);
    return true;
}

void PathComDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // SetClosed is called only on a real difference, so applying unchanged settings leaves the
    // spline alone.
    if (Bezier* first = FirstSpline(path))
        if (first->closed != closed) first->SetClosed(closed);
    path->Extendable = extendable ? 1 : 0;
}

int32_t PathComDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && event->code == 1031) {
        const bool state = IsChecked(1031);
        if (state != extendable) {
            extendable = state;
            path->Extendable = state ? 1 : 0;
            redrawPending = true;
        }
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_COMMAND && (event->code == 1062 || event->code == 1063)) {
        // Both buttons are judged by the state of 1063, so clicking the one already chosen changes
        // nothing.
        const bool state = IsChecked(1063);
        if (state != closed) {
            closed = state;
            if (Bezier* first = FirstSpline(path)) first->SetClosed(closed);
            // Closing or opening also marks the path for rebuilding, which the extendable flag
            // above does not do.
            path->rebuild = 1;
            redrawPending = true;
        }
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunPathComDialog(PathCom* path)
{
    PathComDialog dialog(path);
    return RunComRecDialog(dialog);
}
