/*
 * Runs a modal text editor over a copy of a string and hands the result back only after OK.
 * Opening the dialog copies given into working and records the client size and control rectangles;
 * later size changes place the controls from those opening figures, so rounding or repeated
 * resizing adds up to no drift. OK puts the box's text in working, which the launcher measures
 * before it fills the caller's outputs.
 */
#include "dialogs/ScriptViewerDialog.h"

#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"
#include "platform/Dialog.h"

namespace {

constexpr int kEdit = 1000;

} // namespace

ScriptViewerDialog::ScriptViewerDialog(const std::string& text) : BaseDialog("ScriptViewer"), given(text)
{
    SetPositionGroup(theDialogPositions.general);
}

void ScriptViewerDialog::Place(int control, const Bounds& b) const
{
    plat::Dialog* d = RunningDialog();
    plat::Window* window = d ? d->ControlWindow(control) : nullptr;
    if (window) SetControlRect(window, b.left, b.right, b.bottom, b.top);
}

void ScriptViewerDialog::SetHeight(int32_t height)
{
    BaseDialog::SetHeight(height);
    // Until the opening rectangles are recorded there is nothing to place from, and zeros would
    // collapse the controls.
    if (!laidOut) return;
    Bounds grown = edit;
    grown.top = edit.top + (height - initialHeight);
    Place(kEdit, grown);
    // The buttons' bounds don't change, but y counts from the bottom here, so a new height means
    // placing them again.
    Place(kOK, ok);
    Place(kReset, reset);
    Place(kCancel, cancel);
}

void ScriptViewerDialog::SetWidth(int32_t width)
{
    BaseDialog::SetWidth(width);
    if (!laidOut) return;
    Bounds grown = edit;
    // Measured from the opening size: a right edge of 390 at width 400 becomes 490 at width 500.
    grown.right = edit.right + (width - initialWidth);
    grown.top = edit.top + (clientHeight - initialHeight);
    Place(kEdit, grown);
}

int32_t ScriptViewerDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        working = given;
        FocusControl(kEdit);
        // The window is not shown yet: the rectangles come from the dialog's
        // layout, turned to count y up from the bottom edge.
        if (plat::Dialog* d = RunningDialog()) {
            const plat::Rect client = plat::GetClientRect(d->GetWindow());
            initialHeight = client.Height();
            initialWidth = client.Width();
            auto bounds = [&](int control) {
                const plat::Rect r = d->GetRect(control);
                // With a client height of 300, a control from 10 down to 40 gets bottom 260 and
                // top 290.
                return Bounds{r.left, initialHeight - r.bottom, r.right, initialHeight - r.top};
            };
            edit = bounds(kEdit);
            ok = bounds(kOK);
            cancel = bounds(kCancel);
            reset = bounds(kReset);
            laidOut = true;
        }
        SetControlText(kEdit, working.c_str());
        return 0;
    }
    if (event->kind == WE_PAINT) return 0;
    if (event->kind != WE_COMMAND) return DefaultDialogEvent(event);
    switch (event->code) {
    case kOK: {
        const std::string edited = GetDialogItemText(this, kEdit);
        modified = edited != working;
        working = edited;
        EndModalDialog(this, kOK);
        return 1;
    }
    case kCancel: EndModalDialog(this, kCancel); return 1;
    // Before OK working still equals given, so this drops the user's edits.
    case kReset: SetControlText(kEdit, working.c_str()); return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunScriptViewerDialog(const std::string& text, std::string* newText, bool* modified)
{
    if (text.size() > kScriptViewerMaxText) {
        ShowMessage2("Original string exceeds max supported length of 65535 characters.",
                     "Please use an external editor.");
        return DIALOG_CANCEL;
    }
    auto refuse = [&] {
        if (newText) newText->clear();
        if (modified) *modified = false;
        return DIALOG_CANCEL;
    };
    ScriptViewerDialog dialog(text);
    if (LaunchDialog(dialog) != DIALOG_OK) return refuse();
    if (dialog.working.size() > kScriptViewerMaxText) {
        ShowMessage2("Modified string exceeds max supported length of 65535 characters.",
                     "Please use an external editor.");
        return refuse();
    }
    if (newText) *newText = dialog.working;
    // Compared with the caller's text itself, whichever way the dialog ended up with its own.
    if (modified) *modified = dialog.working != text;
    return DIALOG_OK;
}
