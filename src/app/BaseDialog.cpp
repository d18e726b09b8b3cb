/*
 * Gives dialogs their control access, form handling, and number formatting and parsing. The text,
 * check and focus helpers go through RunningDialog, so they act only while this object is the
 * current dialog; otherwise setters do nothing and getters return empty or false. HandleFormEvent
 * fills the form on opening and on reset, and on OK closes it only if the read callback succeeds.
 * The number readers answer with result codes and move the focus to a control whose text they
 * refuse.
 */
#include "app/BaseDialog.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "platform/Dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

DialogPositionGroups theDialogPositions;

BaseDialog::BaseDialog(const char* name) : templateName(name ? name : "") {}

int32_t BaseDialog::HandleEvent(WinEvent* event) { return DefaultDialogEvent(event); }

void BaseDialog::SetHeight(int32_t height) { clientHeight = height; }

void BaseDialog::SetWidth(int32_t width) { clientWidth = width; }

void BaseDialog::SetPositionGroup(DialogPositionGroup& group)
{
    // Keeps pointers into the group, not copies, so the group must outlive the dialog's use of
    // them.
    groupXOffset = &group.x;
    groupYOffset = &group.y;
    groupRemembered = &group.remembered;
}

namespace {

plat::Dialog* CurrentOf(const BaseDialog* dialog) { return dialog ? dialog->RunningDialog() : nullptr; }

} // namespace

plat::Dialog* BaseDialog::RunningDialog() const
{
    if (theDialogStack.currentDialog != this) return nullptr;
    return plat::DialogOf(theDialogStack.currentWindow);
}

void BaseDialog::FillChoiceList(int list, const std::vector<std::string>& rows) const
{
    plat::Dialog* d = RunningDialog();
    if (!d) return;
    d->SetRows(list, rows);
    d->Focus(list);
}

bool BaseDialog::ChosenRow(int list, std::string* text) const
{
    plat::Dialog* d = RunningDialog();
    // Without a running dialog the row is -1, so the test below stops before it dereferences d.
    const int row = d ? d->GetSelection(list) : -1;
    if (row < 0 || !d->GetRow(list, row, text)) {
        ShowMessage("Selection required");
        return false;
    }
    return true;
}

int32_t BaseDialog::HandleFormEvent(WinEvent* event, const std::function<void()>& fill,
                                    const std::function<bool()>& read, int focusOnOpen)
{
    if (!event) return 0;
    const bool command = event->kind == WE_COMMAND;
    if (event->kind == WE_INIT_DIALOG) {
        fill();
        if (focusOnOpen) FocusControl(focusOnOpen);
        return 0;
    }
    if (command && event->code == kOK) {
        // A failed read leaves the dialog open for correction, and the command still counts as
        // handled.
        if (read()) EndModalDialog(this, kOK);
        return 1;
    }
    if (command && event->code == kCancel) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    if (command && event->code == kReset) {
        fill();
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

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
    // The test is on the dialog window's visibility, not the control's. On failure the outputs
    // stay untouched.
    if (!item || !plat::IsWindowVisible(window)) return false;
    int l = 0, r = 0, b = 0, t = 0;
    GetControlRect(item, &l, &r, &b, &t);
    if (left) *left = l;
    if (bottom) *bottom = b;
    if (right) *right = r;
    if (top) *top = t;
    return true;
}

std::string BaseDialog::GetControlText(int control) const
{
    plat::Dialog* d = CurrentOf(this);
    return d ? d->GetText(control) : std::string();
}

void BaseDialog::SetIntText(int control, int32_t value) const
{
    SetControlText(control, std::to_string(value).c_str());
}

void BaseDialog::SetCheck(int control, bool checked) const
{
    if (plat::Dialog* d = CurrentOf(this)) d->SetCheck(control, checked ? plat::BST_CHECKED : plat::BST_UNCHECKED);
}

void BaseDialog::EnableControl(int control, bool enable) const
{
    if (plat::Dialog* d = CurrentOf(this)) d->Enable(control, enable);
}

void BaseDialog::ShowControl(int control, bool show) const
{
    if (plat::Dialog* d = CurrentOf(this)) d->Show(control, show);
}

void BaseDialog::SetCountText(int control, int32_t count) const
{
    const std::string digits = std::to_string(count < 0 ? 0 : count);
    std::string text;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before 2
        // and one before 5, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    SetControlText(control, text.c_str());
}

void BaseDialog::SetByteCountText(int control, int32_t bytes) const
{
    char text[64];
    if (bytes >= -999 && bytes <= 999) {
        std::snprintf(text, sizeof text, "%d bytes", static_cast<int>(bytes));
        SetControlText(control, text);
        return;
    }
    // q keeps three significant digits; e is the power of ten of its last digit.
    const int64_t m = std::llabs(static_cast<int64_t>(bytes));
    // With d at 10 a three-digit q has its first digit in the thousands, which is why e starts at
    // 3.
    int64_t d = 10, q = 0;
    int e = 3;
    for (;; d *= 10, e++) {
        // Adding half of d rounds to nearest, and the loop goes on if rounding reaches 1000. So
        // 999999 passes q = 1000 at d = 1000 and ends with q = 100 and e = 6, shown as 1.00M.
        q = (m + d / 2) / d;
        if (q < 1000) break;
    }
    std::string out = bytes < 0 ? "-" : "";
    const std::string digits = std::to_string(q);
    for (size_t i = 0; i < digits.size(); i++) {
        // The dot falls where a whole multiple of three places remains: 1234 gives 1.23K, 12345
        // gives 12.3K and 123456 gives 123K without a dot.
        if (i > 0 && (e + 1 - static_cast<int>(i)) % 3 == 0) out += '.';
        out += digits[i];
    }
    out += e < 6 ? "K" : e < 9 ? "M" : "G";
    out += " bytes";
    SetControlText(control, out.c_str());
}

void BaseDialog::SetFloatText(int control, int decimals, int mode, float value) const
{
    // Mode 1 shows a blank and any other nonzero mode shows stars; ReadDouble reports these two
    // texts as 1 and 2.
    if (mode == 1) {
        SetControlText(control, "");
        return;
    }
    if (mode != 0) {
        SetControlText(control, "***");
        return;
    }
    SetControlText(control, FloatText(decimals, value).c_str());
}

std::string BaseDialog::FloatText(int decimals, float value)
{
    char text[64];
    // From magnitude 1 upwards decimals is ignored and five significant digits are shown, so
    // 1234.567 becomes 1234.6. Smaller values use decimals, held to 0..9.
    if (value >= 1.0f || value <= -1.0f) std::snprintf(text, sizeof text, "%.5g", static_cast<double>(value));
    else std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals, static_cast<double>(value));
    return text;
}

// The value must hold the current setting on entry. Returns -1 for unreadable text, after
// restoring the old number, 1 if nothing changed and 0 for a new value. With the range 1 to 100,
// typing 250 shows 100, and returns 1 if the value was already 100.
int BaseDialog::ReadIntegerInRange(int control, int32_t* value, int32_t minimum, int32_t maximum) const
{
    int32_t number = 0;
    if (ReadInteger(control, &number) != 0) {
        SetIntText(control, *value);
        FocusControl(control);
        return -1;
    }
    if (number < minimum || number > maximum) {
        number = number < minimum ? minimum : maximum;
        SetIntText(control, number);
    }
    if (number == *value) return 1;
    *value = number;
    return 0;
}

// Returns 0 for a number, 1 for blank text (value 0), 2 for text starting with a star and -1 for
// anything else; the last two leave the value alone. Text after the number is ignored, so 12abc
// reads as 12.
int BaseDialog::ReadDouble(int control, double* value) const
{
    const std::string text = GetControlText(control);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    if (i == text.size()) {
        if (value) *value = 0.0;
        return 1;
    }
    if (text[i] == '*') return 2;
    const char* start = text.c_str() + i;
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start) return -1;
    if (value) *value = number;
    return 0;
}

int BaseDialog::ReadFloatChecked(int control, double* value, bool check, const char* label, float minimum,
                                 float maximum) const
{
    double number = 0.0;
    int result = ReadDouble(control, &number);
    if (!check) {
        // Without checking, a blank is not taken as zero: the value stays as it was and the code
        // is passed on.
        if (result == 0) *value = number;
        else FocusControl(control);
        return result;
    }
    // With checking, a blank counts as 0 but must still pass the range test, so a minimum of 1
    // rejects it.
    if (result == 1) {
        number = 0.0;
        result = 0;
    }
    if (result != 0) {
        ShowMessagef("%s: malformed number", label ? label : "");
        FocusControl(control);
        return result;
    }
    // A float limit can lie just under its decimal form: 0.7 is stored as about 0.69999999, and a
    // typed 0.7, read as a double, would be refused without this slack.
    const float widened = maximum * 1.000001f;
    if (number < minimum || number > widened) {
        ShowMessagef("%s: out of range: %.3g to %.3g", label ? label : "", static_cast<double>(minimum),
                     static_cast<double>(maximum));
        FocusControl(control);
        return -1;
    }
    *value = number;
    return 0;
}
