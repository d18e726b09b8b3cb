/*
 * Holds the state dialogs share and gives them access to their controls. Checking, focusing and
 * setting text go through CurrentOf, which yields a platform dialog only while this object is the
 * current one in theDialogStack. GetControlBounds looks up the object's own window instead, so it
 * also serves a dialog lower in the stack.
 */
#include "dialogs/BaseDialog.h"

#include "app/DialogRunner.h"
#include "platform/Dialog.h"

DialogPositionGroups theDialogPositions;

// A std::string must not be built from a null pointer, so null becomes an empty name.
BaseDialog::BaseDialog(const char* name) : templateName(name ? name : "") {}

int32_t BaseDialog::HandleEvent(WinEvent* event) { return DefaultDialogEvent(event); }

void BaseDialog::SetHeight(int32_t height) { clientHeight = height; }

void BaseDialog::SetWidth(int32_t width) { clientWidth = width; }

// Only addresses are kept, so the group must outlive the dialog.
void BaseDialog::SetPositionGroup(DialogPositionGroup& group)
{
    groupXOffset = &group.x;
    groupYOffset = &group.y;
    groupRemembered = &group.remembered;
}

namespace {

// The running dialog of this object while it is the current one.
plat::Dialog* CurrentOf(const BaseDialog* dialog)
{
    // Null makes the callers do nothing, or report unchecked.
    if (!dialog || theDialogStack.currentDialog != dialog) return nullptr;
    return plat::DialogOf(theDialogStack.currentWindow);
}

} // namespace

bool BaseDialog::IsChecked(int control) const
{
    plat::Dialog* d = CurrentOf(this);
    return d && d->GetCheck(control) != plat::BST_UNCHECKED;
}

void BaseDialog::FocusControl(int control) const
{
    if (plat::Dialog* d = CurrentOf(this)) d->Focus(control);
}

void BaseDialog::SetControlText(int control, const char* text) const
{
    if (plat::Dialog* d = CurrentOf(this)) d->SetText(control, text ? text : "");
}

bool BaseDialog::GetControlBounds(int control, int* left, int* bottom, int* right, int* top) const
{
    plat::Window* window = GetDialogWindow(this);
    plat::Window* item = plat::GetDlgItem(window, control);
    if (!item || !plat::IsWindowVisible(window)) return false;
    int l = 0, r = 0, b = 0, t = 0;
    GetControlRect(item, &l, &r, &b, &t);
    // Callers may pass null for edges they don't need; on failure nothing is written.
    if (left) *left = l;
    if (bottom) *bottom = b;
    if (right) *right = r;
    if (top) *top = t;
    return true;
}
