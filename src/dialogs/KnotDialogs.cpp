/*
 * Runs two modal editors for a spline, one for a knot's kind and position, the other for the
 * number of steps in the segment after a knot. Each launcher first checks that the spline holds
 * the knot; HandleEvent then fills the controls at the start and on Reset, and reads them on OK.
 * Both work on the live knot, not on a copy, so knot and spline must outlive the dialog. Deleting
 * or splitting clears the knot pointer, after which HandleEvent answers 0 to whatever still
 * arrives.
 */
#include "dialogs/KnotDialogs.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"

// ---- Knot ----

KnotDialog::KnotDialog(PKnot* k, Bezier* s) : BaseDialog("EditKnot"), knot(k), spline(s)
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t KnotDialog::HandleEvent(WinEvent* event)
{
    if (!event || !knot || !spline) return 0;
    auto fill = [this] {
        SetCheck(1062, knot->mode == KnotMode::Smooth);
        SetCheck(1063, knot->mode == KnotMode::Corner);
        for (int k = 0; k < 3; k++) SetFloatText(1000 + k, 3, 0, knot->value[k]);
        // What the fields show, rounded to their decimals, is what OK
        // compares against: an untouched field never moves the knot.
        value = knot->value;
        ReadPoint3(1000, value);
    };
    // Anything but a checked 1062 counts as Corner. SetMode is called only for a real change of
    // kind.
    auto applyKind = [this] {
        const KnotMode mode = IsChecked(1062) ? KnotMode::Smooth : KnotMode::Corner;
        if (mode != knot->mode) knot->SetMode(spline, mode, false);
    };
    if (event->kind == WE_INIT_DIALOG) {
        fill();
        FocusControl(1000);
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    switch (event->code) {
    case kReset: fill(); return 1;
    case kCancel: EndModalDialog(this, kCancel); return 1;
    case kOK: {
        // A refused OK leaves the knot as it was: the kind waits for the
        // position to read.
        Point3 typed = value;
        if (ReadPoint3(1000, typed) != 0) {
            ShowMessage("Bad value in position");
            return 0;
        }
        EndModalDialog(this, kOK);
        applyKind();
        if (typed.NotEqual(value)) knot->value = typed;
        return 1;
    }
    case 1089:
        // At least two knots must remain: three can drop to two, but with two the request is
        // refused and the dialog stays open.
        if (spline->knotCount > 2) {
            spline->DeleteKnot(spline->IndexOfKnot(knot));
            // The knot's slot now holds its successor: nothing may reach it.
            knot = nullptr;
            EndModalDialog(this, kOK);
        } else {
            ShowMessage("Splines can't have less than 2 knots");
        }
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunKnotDialog(PKnot* knot, Bezier* spline)
{
    if (!knot || !spline || spline->IndexOfKnot(knot) < 0) return DIALOG_FAILED;
    KnotDialog dialog(knot, spline);
    return LaunchDialog(dialog);
}

// ---- Segment ----

KnotSegmentDialog::KnotSegmentDialog(PKnot* k, Bezier* s) : BaseDialog("EditKnotSegment"), knot(k), spline(s)
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t KnotSegmentDialog::HandleEvent(WinEvent* event)
{
    if (!event || !knot || !spline) return 0;
    auto fill = [this] {
        // The field shows one less than the stored length: 11 appears as 10, and OK turns a typed
        // 10 back into 11. A user length of 0 stands for no fixed number, which is what button
        // 1062 shows.
        SetIntText(1000, knot->segmentLength - 1);
        SetCheck(1062, knot->userSegmentLength == 0);
        SetCheck(1063, knot->userSegmentLength != 0);
    };
    if (event->kind == WE_INIT_DIALOG) {
        fill();
        FocusControl(1000);
        return 0;
    }
    if (event->kind != WE_COMMAND) return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
    switch (event->code) {
    case kReset: fill(); return 1;
    case kCancel: EndModalDialog(this, kCancel); return 1;
    case kOK: {
        int32_t number = 0;
        // Without 1063 checked, OK passes 0 and so drops the fixed number, but the field must
        // still hold a readable integer.
        const bool user = IsChecked(1063);
        // A refused OK changes nothing, whichever button is checked.
        if (ReadInteger(1000, &number) != 0) {
            ShowMessage("Bad number of segments");
            return 0;
        }
        EndModalDialog(this, kOK);
        // A count the knot cannot take (below -1, 4999 and more) changes nothing.
        knot->SetUserSegmentLength(spline, user ? number + 1 : 0);
        return 1;
    }
    case 1088:
        // The split may yield no knot, so the result is tested before it and its segment are
        // selected. The dialog ends with OK either way.
        if (PKnot* made = knot->SplitSegment(spline)) made->selected = made->segmentSelected = true;
        knot = nullptr;
        EndModalDialog(this, kOK);
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunKnotSegmentDialog(PKnot* knot, Bezier* spline)
{
    if (!knot || !spline || spline->IndexOfKnot(knot) < 0) return DIALOG_FAILED;
    KnotSegmentDialog dialog(knot, spline);
    return LaunchDialog(dialog);
}
