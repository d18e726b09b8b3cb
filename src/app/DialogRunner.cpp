/*
 * Runs modal dialogs that can open one another, and gives them helpers to reach their controls.
 * RunDialog pushes an entry on theDialogStack and blocks in plat::DialogBox; at WM_INITDIALOG,
 * DialogProc binds the new window to that entry, and it hands messages to the dialog object whose
 * window they name. EndModalDialog ends the top dialog, after which RunDialog pops the entry and
 * the dialog below becomes current again. The list, combo and item helpers work on the current
 * window, so they have no effect until WM_INITDIALOG has set it.
 */
#include "app/DialogRunner.h"

#include "foundation/Paths.h"
#include "app/Settings.h"
#include "app/BaseDialog.h"
#include "platform/Dialog.h"
#include "platform/System.h"

#include <algorithm>

DialogStack theDialogStack;

namespace {

constexpr int kListBox = 1021;

// Null while no dialog window is bound, including the time between the push in RunDialog and
// WM_INITDIALOG, so each caller tests the result.
plat::Dialog* Current() { return plat::DialogOf(theDialogStack.currentWindow); }

// The owner's rectangle on the screen; without an owner, the first monitor's,
// so that an unowned dialog is centred on the screen.
plat::Rect OwnerRect(plat::Window* owner)
{
    if (plat::IsWindow(owner)) return plat::GetWindowRect(owner);
    std::vector<plat::MonitorInfo> monitors = plat::GetMonitors();
    const plat::MonitorInfo m = monitors.empty() ? plat::MonitorInfo{0, 0, 1920, 1080} : monitors.front();
    return plat::Rect{m.left, m.top, m.left + m.width, m.top + m.height};
}

// The answer for a message no dialog object takes: 1 for the opening; OK and
// Cancel end the window's dialog with their own ids (so Cancel is never taken
// for OK) and answer 1; 0 otherwise.
int DefaultAnswer(plat::Window* window, uint32_t message, plat::WPARAM wParam)
{
    if (message == plat::WM_INITDIALOG) return 1;
    if (message == plat::WM_COMMAND) {
        const int id = plat::LoWord(wParam);
        if (id == plat::IDOK || id == plat::IDCANCEL) {
            plat::EndDialog(window, id);
            return 1;
        }
    }
    return 0;
}

// Places a dialog whose window has just been made: a dialog opened alone goes
// where its group last closed with OK, else centred on its owner, its corner
// kept 50 pixels inside the screens; a nested one 25 pixels right of and below
// its owner.
void PlaceNewDialog(plat::Window* window)
{
    DialogStack& s = theDialogStack;
    BaseDialog* dialog = s.currentDialog;
    const plat::Rect client = plat::GetClientRect(window);
    dialog->SetHeight(client.Height());
    dialog->SetWidth(client.Width());
    // DialogProc looks its entry up by window straight after this call; without this line the
    // dialog object would never see its own WM_INITDIALOG.
    s.entries[s.depth - 1].window = window;
    s.currentWindow = window;
    const plat::Rect owner = OwnerRect(s.entries[s.depth - 1].owner);
    int x, y;
    if (s.depth == 1) {
        if (dialog->groupRemembered && *dialog->groupRemembered && dialog->groupXOffset && dialog->groupYOffset) {
            x = owner.left + *dialog->groupXOffset;
            y = owner.top + *dialog->groupYOffset;
        } else {
            // With an owner from 100 to 900 and a client width of 300, x is 500 - 150 = 350.
            x = ((owner.left + owner.right) >> 1) - (client.Width() >> 1);
            y = ((owner.top + owner.bottom) >> 1) - (client.Height() >> 1);
        }
        // The limits apply to remembered positions too, so one saved on a monitor that is now gone
        // is pulled back. On a desktop starting at 0 and 1920 wide, x ends between 50 and 1870.
        const plat::MonitorInfo screen = plat::GetVirtualDesktop();
        y = std::max(y, screen.top + 50);
        x = std::max(x, screen.left + 50);
        y = std::min(y, screen.top + screen.height - 50);
        x = std::min(x, screen.left + screen.width - 50);
    } else {
        x = owner.left + 25;
        y = owner.top + 25;
    }
    // MoveWindow takes the size of the whole window, so the present one is passed back and only
    // the position changes.
    const plat::Rect now = plat::GetWindowRect(window);
    plat::MoveWindow(window, x, y, now.Width(), now.Height(), false);
}

} // namespace

// Clears the freed slot, then makes the entry below current, or nothing when the stack is empty.
void DialogStack::Pop()
{
    if (depth <= 0) return;
    depth--;
    entries[depth] = DialogStackEntry{};
    currentWindow = depth > 0 ? entries[depth - 1].window : nullptr;
    currentDialog = depth > 0 ? entries[depth - 1].dialog : nullptr;
}

// Answers the dialog's result once it has closed, -1 for a null dialog and 0 when the stack is
// full. In those two cases nothing is pushed.
int RunDialog(BaseDialog* dialog, plat::Window* owner)
{
    DialogStack& s = theDialogStack;
    if (!dialog) return -1;
    if (s.depth >= DialogStack::kMaxDepth) return 0;
    // Only this one bit is saved and put back, so other settings changed inside the dialog
    // survive. A nested run saves it already cleared, so tool tips stay off until the outermost
    // dialog ends.
    const uint32_t toolTips = theSettings.guiSettings & GUI_TOOL_TIPS;
    // The entry must be in place before DialogBox, because DialogProc runs inside that call and
    // needs the dialog and owner from it.
    s.entries[s.depth] = DialogStackEntry{nullptr, dialog, owner};
    s.depth++;
    s.currentWindow = nullptr;
    s.currentDialog = dialog;
    theSettings.guiSettings &= ~GUI_TOOL_TIPS;
    const int result = plat::DialogBox(dialog->templateName.c_str(), owner, DialogProc);
    s.Pop();
    if (s.depth > 0 && plat::IsWindow(s.entries[s.depth - 1].window))
        plat::SetForegroundWindow(s.entries[s.depth - 1].window);
    theSettings.guiSettings = (theSettings.guiSettings & ~GUI_TOOL_TIPS) | toolTips;
    return result;
}

// Ends only the dialog on top of the stack; a call for any other is ignored. The entry stays until
// DialogBox returns in RunDialog.
void EndModalDialog(BaseDialog* dialog, int result)
{
    DialogStack& s = theDialogStack;
    if (!dialog || dialog != s.currentDialog || s.depth <= 0) return;
    // The position is kept relative to the owner: closed at left 260 over an owner at 200 it
    // stores 60, and with the owner later at 500 the dialog opens at 560.
    if (result == 1 && dialog->groupRemembered && dialog->groupXOffset && dialog->groupYOffset &&
        plat::IsWindow(s.currentWindow)) {
        const plat::Rect owner = OwnerRect(s.entries[s.depth - 1].owner);
        const plat::Rect here = plat::GetWindowRect(s.currentWindow);
        *dialog->groupXOffset = here.left - owner.left;
        *dialog->groupYOffset = here.top - owner.top;
        *dialog->groupRemembered = 1;
    }
    plat::EndDialog(s.currentWindow, result);
}

int DefaultDialogEvent(WinEvent* event)
{
    if (!event) return 0;
    return DefaultAnswer(event->window, event->message, event->wParam);
}

plat::LRESULT DialogProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    DialogStack& s = theDialogStack;
    if (!s.currentDialog) {
        if (s.depth > 0) s.entries[s.depth - 1].window = nullptr;
        s.currentWindow = nullptr;
        return DefaultAnswer(window, message, wParam);
    }
    if (message == plat::WM_INITDIALOG) PlaceNewDialog(window);
    int found = -1;
    // The search covers the whole stack because dialogs under the top one still receive messages.
    for (int i = s.depth - 1; i >= 0; i--)
        if (s.entries[i].window == window) {
            found = i;
            break;
        }
    if (found < 0) return DefaultAnswer(window, message, wParam);
    if (found != s.depth - 1 && message == plat::WM_ACTIVATE) {
        // The low word is 1 for activation and 2 for activation by a click; 0, deactivation, goes
        // on to the dialog.
        const int state = plat::LoWord(wParam);
        if (state == 1 || state == 2) {
            // A dialog below the current one never comes to the front.
            plat::SetForegroundWindow(s.entries[s.depth - 1].window);
            return 0;
        }
    }
    BaseDialog* dialog = s.entries[found].dialog;
    if (!dialog) return DefaultAnswer(window, message, wParam);
    if (message == plat::WM_SIZE) {
        // The size is stored before the event is translated, since Translate is given
        // clientHeight; Relayout waits until the handler has run. An lParam of 0x00C80140 gives
        // height 200 and width 320.
        dialog->SetHeight(plat::HiWord(static_cast<plat::WPARAM>(lParam)));
        dialog->SetWidth(plat::LoWord(static_cast<plat::WPARAM>(lParam)));
    }
    WinEvent event;
    event.Translate(dialog->clientHeight, window, message, wParam, lParam);
    const int result = dialog->HandleEvent(&event);
    if (message == plat::WM_SIZE) dialog->Relayout();
    return result;
}

// --- Control helpers -------------------------------------------------------------------

void AddListString(const char* text)
{
    if (plat::Dialog* d = Current()) d->AddRow(kListBox, text ? text : "");
}

int GetListSelection()
{
    plat::Dialog* d = Current();
    return d ? d->GetSelection(kListBox) : -1;
}

std::string GetListItemText(int row)
{
    std::string text;
    if (plat::Dialog* d = Current()) d->GetRow(kListBox, row, &text);
    return text;
}

void ResetComboBox(int control)
{
    if (plat::Dialog* d = Current()) d->ResetRows(control);
}

int AddComboString(int control, const char* text)
{
    plat::Dialog* d = Current();
    return d ? d->AddRow(control, text ? text : "") : -1;
}

int FindComboString(int control, const char* text)
{
    plat::Dialog* d = Current();
    return d ? d->FindRowExact(control, 0, text ? text : "") : -1;
}

int GetComboSelection(int control)
{
    plat::Dialog* d = Current();
    return d ? d->GetSelection(control) : -1;
}

// On failure the text is emptied, whereas GetComboItemData leaves its output untouched.
bool GetComboItemText(int control, int row, std::string* text)
{
    std::string found;
    plat::Dialog* d = Current();
    const bool ok = d && d->GetRow(control, row, &found);
    if (text) *text = ok ? found : std::string();
    return ok;
}

bool SetComboItemData(int control, int row, uint32_t value)
{
    plat::Dialog* d = Current();
    return d && d->SetRowData(control, row, static_cast<intptr_t>(value));
}

bool GetComboItemData(int control, int row, uint32_t* value)
{
    plat::Dialog* d = Current();
    intptr_t stored = 0;
    if (!d || !d->GetRowData(control, row, &stored)) return false;
    // Narrowing back to 32 bits returns exactly what SetComboItemData stored, even for values with
    // the top bit set.
    if (value) *value = static_cast<uint32_t>(stored);
    return true;
}

bool SetComboSelection(int control, int row)
{
    plat::Dialog* d = Current();
    return d && d->SetSelection(control, row);
}

// Null for a dialog that is not on the stack or whose window is not bound yet.
plat::Window* GetDialogWindow(const BaseDialog* dialog)
{
    const DialogStack& s = theDialogStack;
    if (!dialog) return nullptr;
    if (dialog == s.currentDialog) return s.currentWindow;
    for (int i = s.depth - 1; i >= 0; i--)
        if (s.entries[i].dialog == dialog) return s.entries[i].window;
    return nullptr;
}

bool GetControlRect(plat::Window* control, int* left, int* right, int* bottom, int* top)
{
    if (!plat::IsWindow(control)) return false;
    const int height = plat::GetClientRect(plat::GetParent(control)).Height();
    const plat::Rect r = control->rect;
    if (left) *left = r.left;
    if (right) *right = r.right;
    // Flips to y up from the parent's bottom edge: in a parent 300 high, a control from 40 down to
    // 60 gives bottom 240 and top 260.
    if (bottom) *bottom = height - r.bottom;
    if (top) *top = height - r.top;
    return true;
}

// Takes the coordinates GetControlRect gives and flips them back. Reversed edges are refused; a
// zero width or height is accepted.
bool SetControlRect(plat::Window* control, int left, int right, int bottom, int top)
{
    if (!plat::IsWindow(control) || right < left || top < bottom) return false;
    const int height = plat::GetClientRect(plat::GetParent(control)).Height();
    const plat::Rect r{left, height - top, right, height - bottom};
    // A control that belongs to a dialog is moved through that dialog by its id; any other window
    // is moved directly.
    plat::Dialog* d = plat::DialogOfControl(control);
    if (d) return d->SetRect(plat::GetDlgCtrlID(control), r);
    plat::MoveWindow(control, r.left, r.top, r.Width(), r.Height(), true);
    return true;
}

// A dialog that is not on top gives an empty string, which the caller cannot tell from an empty
// control.
std::string GetDialogItemText(const BaseDialog* dialog, int control)
{
    if (!dialog || dialog != theDialogStack.currentDialog) return std::string();
    plat::Dialog* d = Current();
    return d ? d->GetText(control) : std::string();
}

int CheckDialogButton(const BaseDialog* dialog, int control, int state)
{
    if (!dialog || dialog != theDialogStack.currentDialog) return 0;
    plat::Dialog* d = Current();
    return d && d->SetCheck(control, state) ? 1 : 0;
}

void EnableDialogItem(const BaseDialog* dialog, int control, bool enable)
{
    if (!dialog || dialog != theDialogStack.currentDialog) return;
    if (plat::Dialog* d = Current()) d->Enable(control, enable);
}

// Turns the control's text into a folder: empty text gives ".", a regular file gives the folder
// holding it, and an enterable folder is returned as typed. Anything else gives no value.
std::optional<std::string> GetDialogFolderText(const BaseDialog* dialog, int control)
{
    const std::string text = GetDialogItemText(dialog, control);
    if (text.empty()) return std::string(".");
    if (plat::GetFileKind(text.c_str()) == plat::FILE_REGULAR) {
        std::string folder;
        SplitPath(text.c_str(), &folder, nullptr, nullptr);
        // A bare file name has no folder part, so it stands for the current folder.
        return folder.empty() ? std::string(".") : folder;
    }
    if (plat::CanEnterFolder(text.c_str())) return text;
    return std::nullopt;
}
