/*
 * Runs dialogs made from templates: Open makes one window and a child window per template entry,
 * and keeps what those windows do not hold (check, rows, selection, range, position) in Control
 * records beside them. The setters change that state and tell the presenter. Perform stands for
 * the user: it refuses what a user could not do, goes through the same setters, then sends the
 * dialog's procedure the message that goes with the action. DialogBox hands a dialog to the
 * backend and returns its result, while a modeless one is owned by a list here and served and
 * destroyed by its caller. Windows are traced back to their dialog through one list of running
 * dialogs, so a dialog has to be on it before WM_INITDIALOG and off it before it is freed.
 */
#include "platform/Dialog.h"

#include "platform/Backend.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace plat {

namespace {

constexpr const char* kDialogClass = "KxDialog";
constexpr const char* kControlClass = "KxDialogControl";

// The dialogs that are open, modal and modeless, in the order they were opened. The pointers own
// nothing: DialogBox or the modeless list holds the dialog, and Unlist has to run before it is
// freed.
std::vector<Dialog*>& Running()
{
    static std::vector<Dialog*> running;
    return running;
}

// The kinds that can have the keyboard focus. Open picks the first focus among them and the Focus
// action refuses the rest; Dialog::Focus itself does not ask.
bool Focusable(ControlKind kind)
{
    return kind != ControlKind::Label && kind != ControlKind::GroupBox && kind != ControlKind::OwnerDrawn;
}

bool IsEdit(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::MultiLineEdit; }

bool HasRows(ControlKind kind) { return kind == ControlKind::ListBox || kind == ControlKind::ComboBox; }

bool HasRange(ControlKind kind) { return kind == ControlKind::Slider || kind == ControlKind::Spin; }

// Compares byte by byte. The cast to unsigned char is needed because tolower is undefined for the
// negative values a plain char may hold.
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A strict order in which "abc" and "ABC" count as equal, neither being less; the sort and the
// binary search over sorted rows both rely on that.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Called by every Open, so no start-up step is needed; a class already there is left as it is.
void EnsureClasses()
{
    if (!FindClass(kDialogClass)) RegisterClass(kDialogClass, DialogWindowProc, CLASS_DIALOG);
    if (!FindClass(kControlClass)) RegisterClass(kControlClass, DialogControlProc, CLASS_DIALOG);
}

} // namespace

// --- Actions -------------------------------------------------------------------------

namespace {

// What value and value2 mean depends on the kind: a check state, a row, a slider position, a point
// inside a control, or a width and height.
DialogAction MakeAction(DialogAction::Kind kind, int id = 0, int value = 0, int value2 = 0)
{
    DialogAction a;
    a.kind = kind;
    a.id = id;
    a.value = value;
    a.value2 = value2;
    return a;
}

} // namespace

DialogAction DialogAction::TypeText(int id, std::string text)
{
    DialogAction a = MakeAction(Type, id);
    a.text = std::move(text);
    return a;
}

DialogAction DialogAction::SetCheck(int id, bool checked) { return MakeAction(Check, id, checked ? BST_CHECKED : BST_UNCHECKED); }
DialogAction DialogAction::Select(int id, int row) { return MakeAction(SelectRow, id, row); }
DialogAction DialogAction::Slide(int id, int position) { return MakeAction(MoveSlider, id, position); }
DialogAction DialogAction::PressButton(int id) { return MakeAction(Press, id); }
DialogAction DialogAction::FocusOn(int id) { return MakeAction(Focus, id); }
DialogAction DialogAction::PressEnter() { return MakeAction(Enter); }
DialogAction DialogAction::PressEscape() { return MakeAction(Escape); }
DialogAction DialogAction::CloseBox() { return MakeAction(Close); }
DialogAction DialogAction::Repaint() { return MakeAction(Paint); }
DialogAction DialogAction::PressAtPoint(int id, int x, int y) { return MakeAction(PressAt, id, x, y); }
DialogAction DialogAction::DragToPoint(int id, int x, int y) { return MakeAction(DragTo, id, x, y); }
DialogAction DialogAction::ReleaseAtPoint(int id, int x, int y) { return MakeAction(ReleaseAt, id, x, y); }
DialogAction DialogAction::ResizeTo(int width, int height) { return MakeAction(Resize, 0, width, height); }

DialogAction DialogAction::Run(std::function<void(Dialog&)> call)
{
    DialogAction a = MakeAction(Call);
    a.call = std::move(call);
    return a;
}

// --- Control state -------------------------------------------------------------------

Dialog::Control* Dialog::Find(int id)
{
    // A negative id finds nothing even if an entry carries it, and is not noted as unknown.
    if (id < 0) return nullptr;
    for (Control& c : controls)
        if (c.entry->id == id) return &c;
    // An id the template lacks is noted once, however often it is asked for; 0 is not noted.
    if (id > 0 && std::find(unknownIds.begin(), unknownIds.end(), id) == unknownIds.end()) unknownIds.push_back(id);
    return nullptr;
}

// Finds a control by its window and, unlike Find, notes nothing when there is none. Null is
// accepted, so the result of GetFocus can be passed straight in.
Dialog::Control* Dialog::FindWindow(const Window* controlWindow)
{
    if (!controlWindow) return nullptr;
    for (Control& c : controls)
        if (c.window == controlWindow) return &c;
    return nullptr;
}

Window* Dialog::ControlWindow(int id)
{
    Control* c = Find(id);
    return c ? c->window : nullptr;
}

// The presenter is told the control's index, not given the record. With no presenter the change
// simply stays in the record or the window.
void Dialog::Changed(const Control* control)
{
    if (presenter && control) presenter->ControlChanged(IndexOf(control));
}

// The text lives in the control's window, not in its record. For a combo box this changes what is
// shown but leaves the selection alone.
bool Dialog::SetText(int id, const std::string& text)
{
    Control* c = Find(id);
    if (!c || !IsWindow(c->window)) return false;
    SetWindowText(c->window, text.c_str());
    Changed(c);
    return true;
}

std::string Dialog::GetText(int id)
{
    Control* c = Find(id);
    return c ? GetWindowText(c->window) : std::string();
}

// Plain buttons hold a check state too; other kinds are refused. Setting a radio button here does
// not clear the others of its group: only the Check action in Perform does that.
bool Dialog::SetCheck(int id, int state)
{
    Control* c = Find(id);
    if (!c) return false;
    const ControlKind k = c->entry->kind;
    if (k != ControlKind::CheckBox && k != ControlKind::RadioButton && k != ControlKind::Button &&
        k != ControlKind::DefaultButton)
        return false;
    c->check = state;
    Changed(c);
    return true;
}

int Dialog::GetCheck(int id)
{
    Control* c = Find(id);
    return c ? c->check : 0;
}

bool Dialog::Enable(int id, bool enable)
{
    Control* c = Find(id);
    if (!c || !IsWindow(c->window)) return false;
    EnableWindow(c->window, enable);
    Changed(c);
    return true;
}

bool Dialog::IsEnabled(int id)
{
    Control* c = Find(id);
    return c && IsWindowEnabled(c->window);
}

bool Dialog::Show(int id, bool show)
{
    Control* c = Find(id);
    if (!c || !IsWindow(c->window)) return false;
    ShowWindow(c->window, show);
    Changed(c);
    return true;
}

// Reads the control's own flag and does not ask about the dialog around it, unlike the
// IsWindowVisible test in Perform.
bool Dialog::IsShown(int id)
{
    Control* c = Find(id);
    return c && IsWindow(c->window) && c->window->shown;
}

bool Dialog::SetRect(int id, const Rect& rect)
{
    Control* c = Find(id);
    if (!c || !IsWindow(c->window)) return false;
    MoveWindow(c->window, rect.left, rect.top, rect.Width(), rect.Height(), true);
    Changed(c);
    return true;
}

Rect Dialog::GetRect(int id)
{
    Control* c = Find(id);
    return c && IsWindow(c->window) ? c->window->rect : Rect{};
}

// Returns the row the text ended up in, which in a sorted list need not be the last, or -1 when
// the control is missing or has no rows.
int Dialog::AddRow(int id, const std::string& text)
{
    Control* c = Find(id);
    if (!c || !HasRows(c->entry->kind)) return -1;
    size_t at = c->rows.size();
    // A text equal to others goes after them: "BEE" added to "Ant", "bee", "Cat" lands in row 2.
    // The search needs the rows in order already, which SetRows sees to by the same comparison.
    if (c->entry->flags & CF_SORTED)
        at = static_cast<size_t>(std::upper_bound(c->rows.begin(), c->rows.end(), text, LessIgnoringCase) - c->rows.begin());
    c->rows.insert(c->rows.begin() + static_cast<std::ptrdiff_t>(at), text);
    // rowData runs parallel to rows, so each insertion has to be made in both.
    c->rowData.insert(c->rowData.begin() + static_cast<std::ptrdiff_t>(at), 0);
    // The selection stays on the same text: with row 2 selected, a text inserted at 2 makes it row
    // 3. No selection (-1) is below any place and stays -1.
    if (c->selection >= static_cast<int>(at)) c->selection++;
    Changed(c);
    return static_cast<int>(at);
}

// Replaces all rows in one go, with a single call to the presenter. In a sorted list the rows
// move, so order receives, for each row, the index its text had in texts: "b", "a", "C" gives 1,
// 0, 2. A caller keeping its own data by index needs that to match rows to it.
bool Dialog::SetRows(int id, const std::vector<std::string>& texts, std::vector<size_t>* order)
{
    Control* c = Find(id);
    if (!c || !HasRows(c->entry->kind)) return false;
    std::vector<size_t> rows(texts.size());
    for (size_t i = 0; i < rows.size(); i++) rows[i] = i;
    // Stable, so equal texts keep the order they were given in, as they would if added one by one
    // with AddRow.
    if (c->entry->flags & CF_SORTED)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](size_t a, size_t b) { return LessIgnoringCase(texts[a], texts[b]); });
    c->rows.clear();
    c->rows.reserve(texts.size());
    for (size_t i : rows) c->rows.push_back(texts[i]);
    // Only after the rows are copied, since the move empties the local list.
    if (order) *order = std::move(rows);
    c->rowData.assign(c->rows.size(), 0);
    c->selection = -1;
    // A combo box's window text is its selected row, so it goes with the selection.
    if (c->entry->kind == ControlKind::ComboBox) SetWindowText(c->window, "");
    Changed(c);
    return true;
}

bool Dialog::ResetRows(int id)
{
    Control* c = Find(id);
    if (!c || !HasRows(c->entry->kind)) return false;
    c->rows.clear();
    c->rowData.clear();
    c->selection = -1;
    if (c->entry->kind == ControlKind::ComboBox) SetWindowText(c->window, "");
    Changed(c);
    return true;
}

int Dialog::RowCount(int id)
{
    Control* c = Find(id);
    return c ? static_cast<int>(c->rows.size()) : 0;
}

// text may be null, for a caller that only asks whether the row exists.
bool Dialog::GetRow(int id, int row, std::string* text)
{
    Control* c = Find(id);
    if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return false;
    if (text) *text = c->rows[static_cast<size_t>(row)];
    return true;
}

bool Dialog::SetRowData(int id, int row, intptr_t value)
{
    Control* c = Find(id);
    if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return false;
    c->rowData[static_cast<size_t>(row)] = value;
    return true;
}

bool Dialog::GetRowData(int id, int row, intptr_t* value)
{
    Control* c = Find(id);
    if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return false;
    if (value) *value = c->rowData[static_cast<size_t>(row)];
    return true;
}

// Searches from the row after start and wraps round, so repeated calls step through equal rows.
int Dialog::FindRowExact(int id, int start, const std::string& text)
{
    Control* c = Find(id);
    if (!c) return -1;
    const int n = static_cast<int>(c->rows.size());
    if (n == 0) return -1;
    // With 5 rows and start 2 the order is 3, 4, 0, 1, 2: start itself comes last and is found
    // again if nothing else matches. A start outside the rows, such as -1, begins at row 0.
    const int first = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; k++) {
        const int row = (first + k) % n;
        if (SameIgnoringCase(c->rows[static_cast<size_t>(row)], text)) return row;
    }
    return -1;
}

// Row -1 clears the selection. The procedure is not notified; the SelectRow action does that
// itself.
bool Dialog::SetSelection(int id, int row)
{
    Control* c = Find(id);
    if (!c || !HasRows(c->entry->kind) || row < -1 || row >= static_cast<int>(c->rows.size())) return false;
    c->selection = row;
    if (c->entry->kind == ControlKind::ComboBox)
        SetWindowText(c->window, row < 0 ? "" : c->rows[static_cast<size_t>(row)].c_str());
    Changed(c);
    return true;
}

int Dialog::GetSelection(int id)
{
    Control* c = Find(id);
    return c ? c->selection : -1;
}

bool Dialog::SetRange(int id, int low, int high)
{
    Control* c = Find(id);
    if (!c || !HasRange(c->entry->kind)) return false;
    // Bounds given the wrong way round are swapped, as std::clamp is undefined when the low one is
    // above the high one.
    if (high < low) std::swap(low, high);
    c->rangeMin = low;
    c->rangeMax = high;
    // A position left outside the new range moves to its nearer end: 80 becomes 50 when the range
    // is set to 0 to 50.
    c->position = std::clamp(c->position, low, high);
    Changed(c);
    return true;
}

// A position out of range is clamped and still counts as set, so a caller that needs the real
// value has to read it back.
bool Dialog::SetPosition(int id, int position)
{
    Control* c = Find(id);
    if (!c || !HasRange(c->entry->kind)) return false;
    c->position = std::clamp(position, c->rangeMin, c->rangeMax);
    Changed(c);
    return true;
}

int Dialog::GetPosition(int id)
{
    Control* c = Find(id);
    return c ? c->position : 0;
}

bool Dialog::Focus(int id)
{
    Control* c = Find(id);
    if (!c || !IsWindow(c->window)) return false;
    plat::SetFocus(c->window);
    return true;
}

// -1 when the focus is on none of this dialog's controls.
int Dialog::FocusedId()
{
    Control* c = FindWindow(GetFocus());
    return c ? c->entry->id : -1;
}

void Dialog::SetCaption(const std::string& caption)
{
    SetWindowText(window, caption.c_str());
    if (presenter) presenter->DialogChanged();
}

// The first result stands and later calls do nothing. The dialog is only marked as ended: its
// window and controls stay usable until DialogBox or DestroyModelessDialog takes them down.
void Dialog::End(int resultCode)
{
    if (ended) return;
    ended = true;
    result = resultCode;
    if (presenter) presenter->Ended();
}

// Calls the dialog's procedure directly, past DialogWindowProc and its handling of WM_CLOSE.
// Answers 0 while there is no procedure, which is so until Open has made every control and again
// once the dialog is being taken down.
LRESULT Dialog::Send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window) || !procedure) return 0;
    return procedure(window, message, wParam, lParam);
}

// Packs the message as a control would: the id and the notification code in wParam, the control's
// window in lParam.
void Dialog::Notify(const Control* control, uint16_t code)
{
    Send(WM_COMMAND, MakeWParam(control->entry->id, code), reinterpret_cast<LPARAM>(control->window));
}

// The state is copied, so the result stays as it was while the dialog goes on changing.
std::vector<ControlSnapshot> Dialog::Snapshot()
{
    std::vector<ControlSnapshot> out;
    Window* focus = GetFocus();
    for (Control& c : controls) {
        ControlSnapshot s;
        s.id = c.entry->id;
        s.kind = c.entry->kind;
        s.text = GetWindowText(c.window);
        s.check = c.check;
        s.enabled = IsWindowEnabled(c.window);
        s.shown = IsWindow(c.window) && c.window->shown;
        s.focused = focus && focus == c.window;
        s.rows = c.rows;
        s.selection = c.selection;
        s.rangeMin = c.rangeMin;
        s.rangeMax = c.rangeMax;
        s.position = c.position;
        s.rect = IsWindow(c.window) ? c.window->rect : Rect{};
        out.push_back(std::move(s));
    }
    return out;
}

// Carries out one user action, or returns false and puts the reason in why, which may be null.
// True means only that the action was delivered: the procedure may have ignored it, or ended the
// dialog in answer to it.
bool Dialog::Perform(const DialogAction& action, std::string* why)
{
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (HasEnded()) return refuse("the dialog has ended");
    // Filled in by reach, so the cases below may use it only once reach has returned true.
    Control* c = nullptr;
    // The control a user acts on must exist, show and be enabled.
    auto reach = [&](int id) -> bool {
        c = Find(id);
        if (!c) return false;
        return IsWindowVisible(c->window) && IsWindowEnabled(c->window);
    };
    const std::string name = "control " + std::to_string(action.id);
    switch (action.kind) {
    case DialogAction::Type: {
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        const ControlKind k = c->entry->kind;
        const bool typable = IsEdit(k) || (k == ControlKind::ComboBox && (c->entry->flags & CF_EDITABLE));
        if (!typable) return refuse(name + " takes no typing");
        if (c->entry->flags & CF_READ_ONLY) return refuse(name + " is read-only");
        // One other character refuses the whole text, so "-5" is turned down; an empty text passes
        // and clears the control.
        if ((c->entry->flags & CF_DIGITS) &&
            action.text.find_first_not_of("0123456789") != std::string::npos)
            return refuse(name + " takes digits only");
        Focus(action.id);
        SetText(action.id, action.text);
        return true;
    }
    case DialogAction::Check: {
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        const ControlKind k = c->entry->kind;
        if (k == ControlKind::CheckBox) {
            Focus(action.id);
            // A box already in the wanted state sends no click, since a procedure may take every
            // BN_CLICKED for a change.
            if (c->check != action.value) {
                // The state is set before the click goes out, so a procedure that calls GetCheck
                // in its handler sees the new one.
                SetCheck(action.id, action.value);
                Notify(c, BN_CLICKED);
            }
            return true;
        }
        // A user can only switch a radio button on; asking to switch one off falls through to the
        // refusal below.
        if (k == ControlKind::RadioButton && action.value) {
            Focus(action.id);
            // The rest of the group is cleared before the click is sent, so the procedure already
            // finds this button as the only one set.
            for (Control& other : controls)
                if (&other != c && other.entry->kind == ControlKind::RadioButton && other.entry->group == c->entry->group &&
                    other.check) {
                    other.check = BST_UNCHECKED;
                    Changed(&other);
                }
            SetCheck(action.id, BST_CHECKED);
            Notify(c, BN_CLICKED);
            return true;
        }
        return refuse(name + " cannot be set that way");
    }
    case DialogAction::SelectRow:
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        if (!HasRows(c->entry->kind)) return refuse(name + " has no rows");
        if (action.value < 0 || action.value >= static_cast<int>(c->rows.size()))
            return refuse(name + " has no row " + std::to_string(action.value));
        Focus(action.id);
        SetSelection(action.id, action.value);
        // Serves combo boxes as well, because CBN_SELCHANGE has the same number.
        Notify(c, LBN_SELCHANGE);
        return true;
    case DialogAction::MoveSlider: {
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        if (!HasRange(c->entry->kind)) return refuse(name + " is no slider or spin");
        Focus(action.id);
        SetPosition(action.id, action.value);
        // The position is read back from the control rather than taken from the action, as
        // SetPosition may have clamped it: 150 asked of a 0 to 100 slider is sent as 100.
        const WPARAM at = MakeWParam(TB_THUMBPOSITION, c->position);
        const LPARAM from = reinterpret_cast<LPARAM>(c->window);
        if (c->entry->kind == ControlKind::Slider) {
            Send(WM_HSCROLL, at, from);
            // A slider also reports the end of the drag, for procedures that act only once it is
            // let go. A spin sends a single WM_VSCROLL.
            Send(WM_HSCROLL, MakeWParam(TB_ENDTRACK, c->position), from);
        } else {
            Send(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, c->position), from);
        }
        return true;
    }
    case DialogAction::Press: {
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        const ControlKind k = c->entry->kind;
        // Pressing toggles: an unchecked box becomes checked, and any other state becomes
        // unchecked.
        if (k == ControlKind::CheckBox) return Perform(DialogAction::SetCheck(action.id, !c->check), why);
        if (k == ControlKind::RadioButton) return Perform(DialogAction::SetCheck(action.id, true), why);
        // An owner-drawn control is clicked without moving the focus, as it is not one of the
        // focusable kinds.
        if (k == ControlKind::OwnerDrawn) {
            Notify(c, BN_CLICKED);
            return true;
        }
        if (k != ControlKind::Button && k != ControlKind::DefaultButton) return refuse(name + " is no button");
        Focus(action.id);
        Notify(c, BN_CLICKED);
        return true;
    }
    case DialogAction::Focus:
        if (!reach(action.id)) return refuse(name + " cannot be reached");
        if (!Focusable(c->entry->kind)) return refuse(name + " takes no focus");
        Focus(action.id);
        return true;
    case DialogAction::Enter: {
        // Enter presses the default button, and nothing when it is disabled.
        const int id = templ->defaultButton;
        Control* button = Find(id);
        if (button && !IsWindowEnabled(button->window)) return refuse("the default button is disabled");
        // If no control has the default id the command is sent all the same, with a null window in
        // lParam.
        Send(WM_COMMAND, MakeWParam(id, BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->window : nullptr));
        return true;
    }
    case DialogAction::Escape: {
        // 2 is IDCANCEL. The command is sent even when the template has no such button or the
        // button is disabled, so Escape does not depend on one being there.
        Control* cancel = Find(2);
        Send(WM_COMMAND, MakeWParam(2, BN_CLICKED), reinterpret_cast<LPARAM>(cancel ? cancel->window : nullptr));
        return true;
    }
    case DialogAction::Close:
        // Goes through the window's own procedure rather than Send, because DialogWindowProc is
        // what turns an unanswered close into Cancel.
        CallWindowProc(window, WM_CLOSE, 0, 0);
        return true;
    case DialogAction::Paint:
        Send(WM_PAINT, 0, 0);
        return true;
    case DialogAction::Resize: {
        if (!templ->resizable) return refuse("the dialog has a fixed size");
        // Never below the size its template gives it.
        const DialogLayout least = LayoutDialog(*templ);
        const Rect r = window->rect;
        // Each side is held to its minimum on its own: with a least size of 400 by 300, asking for
        // 350 by 500 gives 400 by 500. The top left corner stays put.
        MoveWindow(window, r.left, r.top, std::max(action.value, least.width), std::max(action.value2, least.height), true);
        if (presenter) presenter->DialogChanged();
        return true;
    }
    case DialogAction::Call:
        if (action.call) action.call(*this);
        return true;
    case DialogAction::PressAt:
    case DialogAction::DragTo:
    case DialogAction::ReleaseAt: {
        if (!reach(action.id) || c->entry->kind != ControlKind::OwnerDrawn)
            return refuse(name + " is no owner-drawn area that can be reached");
        // The action's point counts from the control's corner, but the message goes to the
        // dialog's procedure, so the corner is added: 5, 7 in a control at 20, 30 is sent as 25,
        // 37. The point is not held inside the control, since a drag may leave it; a negative
        // result survives the packing because GetXParam and GetYParam read signed words.
        const Rect r = c->window->rect;
        const LPARAM point = MakeLParam(r.left + action.value, r.top + action.value2);
        if (action.kind == DialogAction::PressAt) Send(WM_LBUTTONDOWN, MK_LBUTTON, point);
        else if (action.kind == DialogAction::DragTo) Send(WM_MOUSEMOVE, MK_LBUTTON, point);
        else Send(WM_LBUTTONUP, 0, point);
        return true;
    }
    }
    return refuse("unknown action");
}

// --- Window procedures ------------------------------------------------------------

LRESULT DialogWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // DialogOf matches on the window stored in the dialog, which Open sets only when
    // CreateWindowStyled returns, so messages sent while the window is being made find no dialog.
    Dialog* d = DialogOf(window);
    if (!d || !d->procedure) {
        // Being made or gone: nothing of ours answers, and no close destroys it.
        return message == WM_CLOSE ? 0 : DefWindowProc(window, message, wParam, lParam);
    }
    const LRESULT answer = d->procedure(window, message, wParam, lParam);
    // A close the procedure leaves alone counts as Cancel, never as a destroy.
    if (message == WM_CLOSE && answer == 0 && !d->ended && DialogOf(window) == d) {
        // The command only asks: whether the dialog ends is still up to the procedure.
        Dialog::Control* cancel = d->Find(IDCANCEL);
        d->Send(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel ? cancel->window : nullptr));
    }
    return answer;
}

// Edits pass gaining and losing the focus on to the dialog's procedure, while the presenter hears
// of any control gaining it. Notifications during Open are dropped by Send, as the procedure is
// not set yet.
LRESULT DialogControlProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        Dialog* d = DialogOfControl(window);
        Dialog::Control* c = d ? d->FindWindow(window) : nullptr;
        if (c) {
            if (IsEdit(c->entry->kind)) d->Notify(c, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
            if (message == WM_SETFOCUS && d->presenter) d->presenter->FocusChanged();
        }
        return 0;
    }
    // Swallowed, so that the default procedure gets no chance to act on a close aimed at a single
    // control.
    if (message == WM_CLOSE) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

// --- Running ---------------------------------------------------------------------------

void Backend::RunDialog(Dialog& dialog)
{
    // Without a way to show it, a dialog is cancelled as Escape would.
    dialog.Perform(DialogAction::PressEscape());
    // The procedure may have ignored the cancel; a dialog that nobody can see must still end.
    if (!dialog.HasEnded()) dialog.End(2);
}

namespace {

// The modeless dialogs that are up, which their callers serve.
std::vector<std::unique_ptr<Dialog>>& Modeless()
{
    // Owns its dialogs. Each is held by pointer so that its address, which the running list also
    // keeps, does not change when this list grows.
    static std::vector<std::unique_ptr<Dialog>> modeless;
    return modeless;
}

// Does nothing for a dialog that is not listed.
void Unlist(Dialog* d)
{
    auto& r = Running();
    r.erase(std::remove(r.begin(), r.end(), d), r.end());
}

} // namespace

// The dialog's window and controls made from the template, centred over the
// owner (or the first monitor) until its procedure places it, listed as
// running, and WM_INITDIALOG given; false (the dialog unlisted) when a
// window could not be made.
bool Dialog::Open(const DialogTemplate* t, Window* owner, WindowProc dialogProcedure)
{
    EnsureClasses();
    templ = t;
    this->owner = owner;
    const DialogLayout layout = LayoutDialog(*t);
    Rect over;
    if (owner) {
        over = GetWindowRect(owner);
    } else {
        std::vector<MonitorInfo> monitors = GetMonitors();
        const MonitorInfo m = monitors.empty() ? MonitorInfo{0, 0, 1920, 1080} : monitors.front();
        over = Rect{m.left, m.top, m.left + m.width, m.top + m.height};
    }
    // Centred by midpoints: over an owner from 100 to 900, a dialog 300 wide starts at 500 - 150 =
    // 350.
    const int x = (over.left + over.right) / 2 - layout.width / 2;
    const int y = (over.top + over.bottom) / 2 - layout.height / 2;
    // Listed this early so that the procedure can already reach its controls through GetDlgItem in
    // WM_INITDIALOG. Every failing return below has to unlist it again.
    Running().push_back(this);

    // Made without WS_VISIBLE, so it stays hidden until the caller shows it after WM_INITDIALOG.
    // The owner is not passed on; here it only decides the place.
    window = CreateWindowStyled(kDialogClass, t->caption.c_str(), WS_CAPTION | WS_SYSMENU, nullptr,
                                Rect{x, y, x + layout.width, y + layout.height});
    if (!window) {
        Unlist(this);
        return false;
    }
    // Control i belongs to template entry i and to rectangle i of a layout; FitShownTexts depends
    // on that order.
    controls.reserve(t->controls.size());
    for (size_t i = 0; i < t->controls.size(); i++) {
        const ControlTemplate& entry = t->controls[i];
        const uint32_t style = WS_CHILD | ((entry.flags & CF_HIDDEN) ? 0 : WS_VISIBLE);
        // A combo box shows its selected row, and there is none yet.
        const std::string text = entry.kind == ControlKind::ComboBox ? std::string() : entry.text;
        Dialog::Control c;
        // Points into the template, which therefore has to outlive the dialog.
        c.entry = &entry;
        c.window = CreateWindowStyled(kControlClass, text.c_str(), style, window, layout.controls[i]);
        if (!c.window) {
            DestroyWindow(window);
            Unlist(this);
            return false;
        }
        if (entry.flags & CF_DISABLED) EnableWindow(c.window, false);
        controls.push_back(c);
    }
    // Set only now, so that the first message the procedure gets is WM_INITDIALOG, with every
    // control in place.
    procedure = dialogProcedure;

    // The first control in template order that can take the focus. The procedure is told it in
    // wParam; it gets the focus only if the answer is not 0 and no control of the dialog has it by
    // then.
    Window* first = nullptr;
    for (Dialog::Control& c : controls)
        if (Focusable(c.entry->kind) && c.window->shown && c.window->enabled) {
            first = c.window;
            break;
        }
    // A procedure that answers 0 has set the focus itself.
    if (Send(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) != 0 && first && !ended && !FindWindow(GetFocus()))
        plat::SetFocus(first);
    // After WM_INITDIALOG, because that is where the procedure fills in texts and rows, which may
    // need more room than the template's own.
    if (!ended) FitShownTexts(layout);
    // True also when the procedure ended the dialog during WM_INITDIALOG, so callers have to look
    // at that themselves.
    return true;
}

// Lays the dialog out again for the texts its controls show now, and enlarges it when they need
// more room than the opening layout gave. It never makes the dialog smaller.
void Dialog::FitShownTexts(const DialogLayout& opening)
{
    // A resizable dialog lays its controls out itself.
    if (!templ || templ->resizable || !IsWindow(window)) return;
    std::vector<std::string> shown(controls.size());
    for (size_t i = 0; i < controls.size(); i++) {
        const Control& c = controls[i];
        if (c.entry->kind == ControlKind::ComboBox || c.entry->kind == ControlKind::ListBox) {
            // A list needs room for its widest row, so that row stands for all of them.
            int widest = -1;
            for (const std::string& row : c.rows) {
                const int w = MeasureDialogText(row).width;
                if (w > widest) {
                    widest = w;
                    shown[i] = row;
                }
            }
        } else {
            shown[i] = GetWindowText(c.window);
        }
    }
    const DialogLayout fitted = LayoutDialog(*templ, &shown);
    // When the opening size is enough nothing is moved, which also leaves alone any control the
    // procedure has placed itself.
    if (fitted.width <= opening.width && fitted.height <= opening.height) return;
    for (size_t i = 0; i < controls.size() && i < fitted.controls.size(); i++) {
        const Rect& r = fitted.controls[i];
        MoveWindow(controls[i].window, r.left, r.top, r.Width(), r.Height(), false);
    }
    const Rect at = window->rect;
    // The larger of each side is kept: 300 by 200 at opening and 340 by 180 fitted gives 340 by
    // 200. The corner stays, so the dialog is not centred again.
    MoveWindow(window, at.left, at.top, std::max(fitted.width, opening.width), std::max(fitted.height, opening.height),
               true);
}

// Returns the result given to End, or -1 when the template is unknown, there is no procedure or a
// window could not be made.
int DialogBox(const char* templateName, Window* owner, WindowProc dialogProcedure)
{
    const DialogTemplate* t = FindDialogTemplate(templateName);
    if (!t || !dialogProcedure) return -1;
    if (owner && !IsWindow(owner)) owner = nullptr;

    Window* previousFocus = GetFocus();
    Window* previousForeground = GetForegroundWindow();
    auto d = std::make_unique<Dialog>();
    if (!d->Open(t, owner, dialogProcedure)) return -1;
    // Declared after d and so destroyed before it, which takes the dialog off the running list
    // before it is freed, also when an exception leaves the function.
    struct Unlisting {
        Dialog* d;
        ~Unlisting() { Unlist(d); }
    } unlist{d.get()};
    Window* window = d->window;
    // A procedure may end the dialog in WM_INITDIALOG; it is then never shown, and its result is
    // returned all the same.
    if (!d->ended && IsWindow(window)) {
        ShowWindow(window, true);
        SetForegroundWindow(window);
        CurrentBackend().RunDialog(*d);
        if (!d->ended) d->End(IDCANCEL);
    }
    const int result = d->result;
    // Both are cleared before the window is destroyed, so that messages sent on the way down reach
    // neither the presenter nor the procedure.
    d->presenter = nullptr;
    d->procedure = nullptr;
    if (IsWindow(window)) DestroyWindow(window);
    // The focus goes back only if nothing has it now, so one the procedure set elsewhere is kept.
    // The foreground window is treated likewise.
    if (IsWindow(previousFocus) && !GetFocus()) plat::SetFocus(previousFocus);
    if (IsWindow(previousForeground) && !IsWindow(GetForegroundWindow())) SetForegroundWindow(previousForeground);
    return result;
}

// Returns at once with the dialog up. The caller then calls ServeModelessDialog until it returns
// false, and has to call DestroyModelessDialog even after the dialog has ended, since ending does
// not free it.
Window* CreateModelessDialog(const char* templateName, Window* owner, WindowProc dialogProcedure)
{
    const DialogTemplate* t = FindDialogTemplate(templateName);
    if (!t || !dialogProcedure) return nullptr;
    if (owner && !IsWindow(owner)) owner = nullptr;
    auto d = std::make_unique<Dialog>();
    if (!d->Open(t, owner, dialogProcedure)) return nullptr;
    Window* window = d->window;
    // The procedure may have destroyed the window during WM_INITDIALOG.
    if (!IsWindow(window)) {
        Unlist(d.get());
        return nullptr;
    }
    ShowWindow(window, true);
    CurrentBackend().ShowModeless(*d);
    Modeless().push_back(std::move(d));
    return window;
}

// Gives the dialog one turn; false once it has ended or when the window is no modeless dialog.
bool ServeModelessDialog(Window* dialogWindow)
{
    for (const auto& d : Modeless())
        if (d->window == dialogWindow) {
            if (d->HasEnded()) return false;
            CurrentBackend().ServeModeless(*d);
            return !d->HasEnded();
        }
    return false;
}

void DestroyModelessDialog(Window* dialogWindow)
{
    auto& all = Modeless();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Dialog* d = it->get();
        if (d->window != dialogWindow) continue;
        // A dialog still up counts as cancelled. This and hiding it come before the presenter is
        // dropped, so that the presenter still hears of the end.
        if (!d->ended) d->End(IDCANCEL);
        CurrentBackend().HideModeless(*d);
        d->presenter = nullptr;
        d->procedure = nullptr;
        if (IsWindow(d->window)) DestroyWindow(d->window);
        // Before the erase, which frees the dialog and leaves the iterator invalid; hence the
        // return right after.
        Unlist(d);
        all.erase(it);
        return;
    }
}

// Only marks the dialog, so a procedure may go on using its controls after the call.
bool EndDialog(Window* dialogWindow, int result)
{
    Dialog* d = DialogOf(dialogWindow);
    if (!d) return false;
    d->End(result);
    return true;
}

Dialog* DialogOf(const Window* dialogWindow)
{
    if (!dialogWindow) return nullptr;
    for (Dialog* d : Running())
        if (d->GetWindow() == dialogWindow) return d;
    return nullptr;
}

Dialog* DialogOfControl(const Window* controlWindow)
{
    // More than a null check: the window's parent is read next, so it has to be one that still
    // exists.
    if (!IsWindow(controlWindow)) return nullptr;
    return DialogOf(controlWindow->parent);
}

// A copy, so opening or ending a dialog does not upset a caller walking the list.
std::vector<Dialog*> RunningDialogs() { return Running(); }

Window* GetDlgItem(const Window* dialogWindow, int id)
{
    Dialog* d = DialogOf(dialogWindow);
    return d ? d->ControlWindow(id) : nullptr;
}

// 0 when the window is no control of a running dialog, which looks the same as a control whose id
// is 0.
int GetDlgCtrlID(const Window* controlWindow)
{
    Dialog* d = DialogOfControl(controlWindow);
    Dialog::Control* c = d ? d->FindWindow(controlWindow) : nullptr;
    return c ? c->entry->id : 0;
}

// Goes by the class flag and not the running list, so it is also true for the control windows,
// whose class carries the same flag, and for a dialog still being made.
bool IsDialogWindow(const Window* window)
{
    return window && window->windowClass && (window->windowClass->flags & CLASS_DIALOG);
}

} // namespace plat
