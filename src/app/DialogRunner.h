// The modal dialog runner and the control helpers dialog code reads and writes
// its controls with. Every dialog is a BaseDialog shown with RunDialog; its
// window's messages reach DialogProc, which places the dialog when it opens and
// hands every message to the dialog's HandleEvent as an event record. Dialogs
// nest up to ten deep; the one on top is the current dialog, which most
// helpers act on.
#pragma once

#include "app/WinEvent.h"
#include "platform/Window.h"

#include <cstdint>
#include <optional>
#include <string>

class BaseDialog;

struct DialogStackEntry {
    plat::Window* window = nullptr; // null until WM_INITDIALOG reaches it
    BaseDialog* dialog = nullptr;
    plat::Window* owner = nullptr;  // as given to RunDialog
};

struct DialogStack {
    static constexpr int kMaxDepth = 10;
    plat::Window* currentWindow = nullptr;
    BaseDialog* currentDialog = nullptr;
    int depth = 0;
    DialogStackEntry entries[kMaxDepth];

    // Removes the top entry and makes the one below current.
    void Pop();
};
extern DialogStack theDialogStack;

// Shows the dialog modally, owned by the owner window (may be null), and
// returns the result it was ended with; 0 when ten dialogs are open already
// (nothing is shown), -1 when its template cannot be shown. The toolbars'
// hints are off while it runs.
int RunDialog(BaseDialog* dialog, plat::Window* owner);
// Ends the current dialog with the result (nothing when the dialog is not the
// current one). On OK (1) a dialog of a position group remembers where it is
// relative to its owner.
void EndModalDialog(BaseDialog* dialog, int result);
// The default answer to a dialog event: 1 for the opening; OK ends the dialog
// with 1 and Cancel (also Escape and the close box) with 2, both answering 1;
// 0 for anything else.
int DefaultDialogEvent(WinEvent* event);
// The one dialog procedure of every dialog.
plat::LRESULT DialogProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);

// List box 1021 of the current dialog.
void AddListString(const char* text);
int GetListSelection();                 // -1 when none
std::string GetListItemText(int row);   // empty when there is no such row
// Combo boxes of the current dialog, by control id.
void ResetComboBox(int control);
inline void ClearCombo(int control) { ResetComboBox(control); }
int AddComboString(int control, const char* text); // the row's index, -1 on failure
// The row whose text equals the text (case ignored); the search starts after
// row 0 and wraps round, so row 0 is looked at last; -1 when none.
int FindComboString(int control, const char* text);
int GetComboSelection(int control);     // -1 when none
// The row's text; false with an empty text when there is no such row.
bool GetComboItemText(int control, int row, std::string* text);
bool SetComboItemData(int control, int row, uint32_t value);
bool GetComboItemData(int control, int row, uint32_t* value);
// Selects a row of a combo box of the current dialog (-1: none).
bool SetComboSelection(int control, int row);

// The dialog's window: the current window for the current dialog, else the
// window of the entry nearest the top that holds it; null when not open.
plat::Window* GetDialogWindow(const BaseDialog* dialog);
// A control's rectangle in its dialog's client area with y counted up from the
// bottom (bottom = H - rectangle bottom, top = H - rectangle top).
bool GetControlRect(plat::Window* control, int* left, int* right, int* bottom, int* top);
bool SetControlRect(plat::Window* control, int left, int right, int bottom, int top);
// The control's whole text; empty when the dialog is not the current one.
std::string GetDialogItemText(const BaseDialog* dialog, int control);
// Sets a check state when the dialog is current: 1 when set, else 0.
int CheckDialogButton(const BaseDialog* dialog, int control, int state);
inline void SetDialogItemCheck(const BaseDialog* dialog, int control, int state)
{
    CheckDialogButton(dialog, control, state);
}
void EnableDialogItem(const BaseDialog* dialog, int control, bool enable);
// A folder typed into a text control: "." for an empty text; the folder (with
// its separator) of an existing file; a folder that can be entered as typed;
// nothing otherwise.
std::optional<std::string> GetDialogFolderText(const BaseDialog* dialog, int control);
