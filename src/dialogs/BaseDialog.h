// The base of every dialog: the template it is built from, its client size,
// and the remembered-position group it shares with its family of dialogs.
// The runner (app/DialogRunner.h) shows it modally and hands it its window's
// messages as events; HandleEvent answers, by default with DefaultDialogEvent.
#pragma once

#include "app/WinEvent.h"

#include <cstdint>
#include <string>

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

    // Control operations; they act only while this dialog is the current one.
    // True when the check box or radio button is in any state but unchecked.
    bool IsChecked(int control) const;
    void FocusControl(int control) const;
    void SetControlText(int control, const char* text) const;
    // The control's rectangle in the dialog's client area, y counted up from
    // the bottom; false when the dialog is not shown or has no such control.
    // Works for a dialog open below the current one too.
    bool GetControlBounds(int control, int* left, int* bottom, int* right, int* top) const;

    std::string templateName;
    int32_t materialRowCount = 0;
    int32_t clientHeight = 0;
    int32_t clientWidth = 0;
    int32_t* groupXOffset = nullptr;
    int32_t* groupYOffset = nullptr;
    uint8_t* groupRemembered = nullptr;
};
