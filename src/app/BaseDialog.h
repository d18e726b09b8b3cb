// The base of every dialog: the template it is built from, its client size,
// and the remembered-position group it shares with its family of dialogs.
// The runner (app/DialogRunner.h) shows it modally and hands it its window's
// messages as events; HandleEvent answers, by default with DefaultDialogEvent.
#pragma once

#include "app/WinEvent.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the last dialog of a family was closed with OK, as an offset from its
// owner's top-left corner (screen pixels). Kept while the program runs only.
struct DialogPositionGroup {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t remembered = 0;
};

// The six families of dialogs that remember their place.
struct DialogPositionGroups {
    DialogPositionGroup general;
    DialogPositionGroup colour;
    DialogPositionGroup document;
    DialogPositionGroup component;
    DialogPositionGroup location;
    DialogPositionGroup surfaceTextures;
};
extern DialogPositionGroups theDialogPositions;

namespace plat {
class Dialog;
}

class BaseDialog {
public:
    explicit BaseDialog(const char* templateName);
    virtual ~BaseDialog() = default;
    BaseDialog(const BaseDialog&) = delete;
    BaseDialog& operator=(const BaseDialog&) = delete;

    // The answer to an event of the dialog's window; DefaultDialogEvent here.
    virtual int32_t HandleEvent(WinEvent* event);
    virtual void SetHeight(int32_t height);
    virtual void SetWidth(int32_t width);
    virtual void Relayout() {}

    // Points the three group fields at a family's cells.
    void SetPositionGroup(DialogPositionGroup& group);

    // The buttons every settings form has.
    static constexpr int kOK = 1, kCancel = 2, kReset = 3;
    // A command event from the control.
    static bool IsCommand(const WinEvent* event, int id) { return event->kind == WE_COMMAND && event->code == id; }
    // The events of a settings form: the fields are filled when it opens
    // (then focusOnOpen, when not 0, gets the focus) and again on Reset; OK
    // ends the dialog once read() accepts the fields; Cancel ends it. Any
    // other event goes to DefaultDialogEvent (paint is left to the window).
    int32_t HandleFormEvent(WinEvent* event, const std::function<void()>& fill, const std::function<bool()>& read,
                            int focusOnOpen = 0);
    // The running dialog of this object while it is the current one, else null.
    plat::Dialog* RunningDialog() const;
    // A list of choices: its rows replaced by the texts, the focus on it.
    void FillChoiceList(int list, const std::vector<std::string>& rows) const;
    // The text of the list's selected row; without one the user is told
    // "Selection required" and the answer is false.
    bool ChosenRow(int list, std::string* text) const;

    // Control operations; they act only while this dialog is the current one.
    // True when the check box or radio button is in any state but unchecked.
    bool IsChecked(int control) const;
    void FocusControl(int control) const;
    void SetControlText(int control, const char* text) const;
    // The control's rectangle in the dialog's client area, y counted up from
    // the bottom; false when the dialog is not shown or has no such control.
    // Works for a dialog open below the current one too.
    bool GetControlBounds(int control, int* left, int* bottom, int* right, int* top) const;

    // Field helpers of the dialogs that edit settings; like the operations
    // above they act on the current dialog only.
    std::string GetControlText(int control) const;
    void SetIntText(int control, int32_t value) const;
    void SetCheck(int control, bool checked) const;
    void EnableControl(int control, bool enable) const;
    void ShowControl(int control, bool show) const;
    // A decimal count with a comma between each group of three digits.
    void SetCountText(int control, int32_t count) const;
    // A size in bytes, scaled to K, M or G (powers of 1000) past 999.
    void SetByteCountText(int control, int32_t bytes) const;
    // Mode 0 writes the value ("%.5g" from magnitude 1 on, else the given
    // decimals), mode 1 an empty text, any other mode "***".
    void SetFloatText(int control, int decimals, int mode, float value) const;
    // 0 with the number; 1 for an empty field (value untouched); 2 for a
    // leading asterisk; -1 when malformed or outside the 32-bit range.
    int ReadInteger(int control, int32_t* value) const;
    // Clamps a number outside min..max and writes it back; 1 when the number
    // equals *value, 0 when it replaced it; -1 when unreadable: the held value
    // is written back and the field focused.
    int ReadIntegerInRange(int control, int32_t* value, int32_t minimum, int32_t maximum) const;
    // 0 with the number read from the first non-blank character; 1 for an
    // empty field (0.0); 2 for a leading asterisk; -1 when no number.
    int ReadDouble(int control, double* value) const;
    // With check on: "%s: malformed number" or "%s: out of range: %.3g to
    // %.3g" (label) and -1 or 2; an empty field counts as 0. With check off:
    // the value only when it reads, else the result without a message. The
    // field is focused on every failure.
    int ReadFloatChecked(int control, double* value, bool check, const char* label, float minimum,
                         float maximum) const;

    std::string templateName;
    int32_t materialRowCount = 0;
    int32_t clientHeight = 0;
    int32_t clientWidth = 0;
    int32_t* groupXOffset = nullptr;
    int32_t* groupYOffset = nullptr;
    uint8_t* groupRemembered = nullptr;
};
