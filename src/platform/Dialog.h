// The dialog service: a modal dialog built from a template (DialogTemplate.h),
// run with a dialog procedure that receives the messages the program handles.
//
// A running dialog is one back-end-neutral Dialog: a window record for the
// dialog (its procedure is the dialog procedure) and one child window record
// per control, holding the control's text, rectangle, shown and enabled
// state; the rest of each control's live state (check, rows and their data,
// selection, range and position) is kept here by id. The back ends only
// present it: the toolkit's shows it as widgets and turns what the user does
// into the same user actions a headless test scripts (DialogAction).
//
// Messages the dialog procedure receives:
//   WM_INITDIALOG                  before the dialog shows; wParam: the control that
//                                  gets the focus when the answer is not 0
//   WM_COMMAND (id, BN_CLICKED)    a button, check box, radio button or owner-drawn
//                                  area was clicked; Enter gives the default button's
//                                  id, Escape and the close box IDCANCEL (2)
//   WM_COMMAND (id, EN_SETFOCUS / EN_KILLFOCUS)  an edit gained or lost the focus
//   WM_COMMAND (id, LBN_SELCHANGE / CBN_SELCHANGE)  the user chose a row
//   WM_HSCROLL (TB_THUMBPOSITION | position << 16, control)  a slider moved
//   WM_VSCROLL (SB_THUMBPOSITION | position << 16, control)  a spin changed
//   WM_PAINT                       the owner-drawn areas are to be drawn again
//   WM_LBUTTONDOWN / WM_MOUSEMOVE / WM_LBUTTONUP (MK_ flags, client point)
//                                  the left button pressed, dragged or released
//                                  on an owner-drawn area
// lParam of WM_COMMAND is the control's window.
#pragma once

#include "platform/DialogTemplate.h"
#include "platform/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace plat {

// The dialogs' face colour (0x00BBGGRR): a dialog window's background. Its
// picture (GetWindowContext) starts in it and is shown beneath the controls,
// so what a dialog draws there lies round its controls.
constexpr uint32_t kDialogFaceColour = 0x00C0C0C0;

constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t TB_THUMBPOSITION = 4;
constexpr uint16_t TB_ENDTRACK = 8;
constexpr uint16_t SB_THUMBPOSITION = 4;

constexpr WPARAM MakeWParam(int low, int high)
{
    return static_cast<WPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

// Check states of check boxes and radio buttons.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

class Dialog;

// What a user does to a dialog: scripted by headless tests, and what the
// toolkit's widgets report. Each goes through the dialog's own procedure.
struct DialogAction {
    enum Kind { Type, Check, SelectRow, MoveSlider, Press, Focus, Enter, Escape, Close, Paint, Resize, Call, PressAt, DragTo, ReleaseAt };
    Kind kind = Press;
    int id = 0;
    std::string text;
    int value = 0;
    int value2 = 0;
    std::function<void(Dialog&)> call; // Call: runs with the dialog on top (tests look or act)

    static DialogAction TypeText(int id, std::string text);
    static DialogAction SetCheck(int id, bool checked = true);
    static DialogAction Select(int id, int row);
    static DialogAction Slide(int id, int position);
    static DialogAction PressButton(int id);
    static DialogAction FocusOn(int id);
    static DialogAction PressEnter();
    static DialogAction PressEscape();
    static DialogAction CloseBox();
    static DialogAction Repaint(); // the dialog was uncovered: WM_PAINT
    // The user gave a resizable dialog another client size: WM_SIZE.
    static DialogAction ResizeTo(int width, int height);
    static DialogAction Run(std::function<void(Dialog&)> call);
    // The left button on an owner-drawn area at (x, y), its pixels counted
    // from its top-left corner: pressed, dragged with the button held, and
    // released. The dialog procedure receives WM_LBUTTONDOWN, WM_MOUSEMOVE and
    // WM_LBUTTONUP at that point in its client area.
    static DialogAction PressAtPoint(int id, int x, int y);
    static DialogAction DragToPoint(int id, int x, int y);
    static DialogAction ReleaseAtPoint(int id, int x, int y);
};

// One control's state as shown, for records and checks.
struct ControlSnapshot {
    int id = -1;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int check = 0;
    bool enabled = true;
    bool shown = true;
    bool focused = false;
    std::vector<std::string> rows;
    int selection = -1;
    int rangeMin = 0, rangeMax = 0, position = 0;
    Rect rect;
};

class Dialog {
public:
    // The presentation of a back end, told of every change (null headless).
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual void ControlChanged(int index) = 0; // any state of control [index]
        virtual void FocusChanged() = 0;
        virtual void DialogChanged() = 0;           // caption, place, shown
        virtual void PictureChanged() {}            // the dialog window's picture
        virtual void Ended() = 0;
    };

    struct Control {
        const ControlTemplate* entry = nullptr; // its line of the template
        Window* window = nullptr;
        int check = 0;
        std::vector<std::string> rows;
        std::vector<intptr_t> rowData;
        int selection = -1;
        int rangeMin = 0, rangeMax = 100, position = 0;
    };

    const DialogTemplate& Template() const { return *templ; }
    Window* GetWindow() const { return window; }
    Window* Owner() const { return owner; }
    // Ended, or its window was destroyed under it.
    bool HasEnded() const { return ended || !IsWindow(window); }
    int Result() const { return result; }

    // The control of an id, or null. An id the template lacks is noted in
    // UnknownIds.
    Control* Find(int id);
    // Ids above 0 asked of the dialog (by its procedure or a script) that its
    // template does not hold, each once, in the order first asked: a
    // procedure and its template out of step.
    const std::vector<int>& UnknownIds() const { return unknownIds; }
    Control* FindWindow(const Window* controlWindow);
    std::vector<Control>& Controls() { return controls; }
    int IndexOf(const Control* control) const { return static_cast<int>(control - controls.data()); }
    Window* ControlWindow(int id);

    // Control state by id. Setters return false when there is no such control
    // (or it cannot hold the state); getters give the empty value then.
    bool SetText(int id, const std::string& text);
    std::string GetText(int id);
    bool SetCheck(int id, int state);
    int GetCheck(int id);
    bool Enable(int id, bool enable);
    bool IsEnabled(int id);
    bool Show(int id, bool show);
    bool IsShown(int id);
    bool SetRect(int id, const Rect& rect); // client coordinates of the dialog, y down
    Rect GetRect(int id);
    // Rows of list and combo boxes. AddRow keeps a sorted box in order (case
    // ignored) and returns the row's index, -1 on failure.
    int AddRow(int id, const std::string& text);
    // Replaces the rows with these, in the order AddRow one by one would give
    // (a sorted box sorted once, equal texts in their given order), nothing
    // selected; false when the control has no rows. With order, each row's
    // index into texts.
    bool SetRows(int id, const std::vector<std::string>& texts, std::vector<size_t>* order = nullptr);
    bool ResetRows(int id);
    int RowCount(int id);
    bool GetRow(int id, int row, std::string* text);
    bool SetRowData(int id, int row, intptr_t value);
    bool GetRowData(int id, int row, intptr_t* value);
    // The row whose whole text equals the text, case ignored, searching from
    // the row after start and wrapping round (start -1: from row 0); -1 when none.
    int FindRowExact(int id, int start, const std::string& text);
    // Selects a row (-1: none); a combo box shows the row's text.
    bool SetSelection(int id, int row);
    int GetSelection(int id);
    bool SetRange(int id, int low, int high);
    bool SetPosition(int id, int position); // kept inside the range
    int GetPosition(int id);
    // Gives the control the keyboard focus (the edits' focus notifications follow).
    bool Focus(int id);
    int FocusedId();
    void SetCaption(const std::string& caption);

    // Ends the dialog with the result once its procedure returns.
    void End(int resultCode);
    // Carries out a user action through the dialog's procedure; false (with
    // the reason) when the user could not have done it: no such control, or a
    // hidden, disabled or read-only one.
    bool Perform(const DialogAction& action, std::string* why = nullptr);

    std::vector<ControlSnapshot> Snapshot();
    void SetPresenter(Presenter* p) { presenter = p; }
    Presenter* GetPresenter() const { return presenter; }

    // Sends a message to the dialog procedure.
    LRESULT Send(uint32_t message, WPARAM wParam, LPARAM lParam);

private:
    friend int DialogBox(const char*, Window*, WindowProc);
    friend Window* CreateModelessDialog(const char*, Window*, WindowProc);
    friend bool ServeModelessDialog(Window*);
    friend void DestroyModelessDialog(Window*);
    bool Open(const DialogTemplate* t, Window* owner, WindowProc dialogProcedure);
    // After the procedure has set its texts on opening: when a text or a row
    // it set would not fit, the grid is laid out again for what is shown and
    // the dialog grows.
    void FitShownTexts(const DialogLayout& opening);
    friend LRESULT DialogWindowProc(Window*, uint32_t, WPARAM, LPARAM);
    friend LRESULT DialogControlProc(Window*, uint32_t, WPARAM, LPARAM);
    void Changed(const Control* control);
    void Notify(const Control* control, uint16_t code);

    const DialogTemplate* templ = nullptr;
    Window* window = nullptr;
    Window* owner = nullptr;
    WindowProc procedure = nullptr;
    std::vector<Control> controls;
    std::vector<int> unknownIds;
    bool ended = false;
    int result = 0;
    Presenter* presenter = nullptr;
};

// The window procedures of the dialog and control records.
LRESULT DialogWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT DialogControlProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Shows the template modally with the procedure and returns the result given
// to EndDialog; -1 when there is no such template or the window cannot be
// made. The owner may be null.
int DialogBox(const char* templateName, Window* owner, WindowProc dialogProcedure);
// A modeless dialog: made and shown as DialogBox makes it (its procedure gets
// WM_INITDIALOG), then left up while the caller goes on. What the user does
// to it is carried out when the caller serves it, from the caller's own
// message pump. Null when there is no such template or no window.
Window* CreateModelessDialog(const char* templateName, Window* owner, WindowProc dialogProcedure);
// Carries out what the user did to the modeless dialog since the last call,
// through its procedure; false when it is no modeless dialog or has ended.
bool ServeModelessDialog(Window* dialogWindow);
// Takes a modeless dialog down (nothing when the window is not one).
void DestroyModelessDialog(Window* dialogWindow);
// Ends a running dialog with the result (false when the window is not one).
bool EndDialog(Window* dialogWindow, int result);
// The running dialog of a dialog window, or null.
Dialog* DialogOf(const Window* dialogWindow);
// The dialog a control window belongs to, or null.
Dialog* DialogOfControl(const Window* controlWindow);
// The running dialogs, the innermost last.
std::vector<Dialog*> RunningDialogs();
// The control window of an id in a dialog window, and back (0 when none).
Window* GetDlgItem(const Window* dialogWindow, int id);
int GetDlgCtrlID(const Window* controlWindow);
// Whether the window belongs to the dialog service (dialog or control): the
// back ends present those through their dialog code.
bool IsDialogWindow(const Window* window);

} // namespace plat
