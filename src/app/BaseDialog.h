// The base of every dialog: the template it is built from, its client size,
// and the remembered-position group it shares with its family of dialogs.
// The runner (app/DialogRunner.h) shows it modally and hands it its window's
// messages as events; HandleEvent answers, by default with DefaultDialogEvent.
#pragma once

#include "app/WinEvent.h"
#include "foundation/Installed.h"
#include "platform/Dialog.h"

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

// The dialogs' face colour (0x00BBGGRR).
using plat::kDialogFaceColour;

namespace plat {
class Dialog;
}
class EditableScreen;
class Material;
class NamedItem;
class NameTree;
class UndoList;
struct Point3;

// The undo list of the document being edited while an undo step is open on
// it, else null: dialogs that record steps while they run append to it. The
// base answers null; the editors install the current editor's list.
class OpenUndoListSource {
public:
    virtual ~OpenUndoListSource() = default;
    virtual UndoList* OpenList() { return nullptr; }
};
extern Installed<OpenUndoListSource> theOpenUndoList;
UndoList* GetOpenUndoList();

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
    // The combo box the list and material helpers fill.
    static constexpr int kMaterialCombo = 1054;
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
    // The text SetFloatText writes in mode 0.
    static std::string FloatText(int decimals, float value);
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
    // ReadDouble stored as a float on 0; any other result stores nothing and
    // focuses the field.
    int ReadFloat(int control, float* value) const;
    // As ReadInteger, in hexadecimal: an optional minus sign, then "0x", "x"
    // or nothing before the digits.
    int ReadHex(int control, int32_t* value) const;
    // As ReadIntegerInRange in hexadecimal ("%02X") over 0..maximum; the
    // minimum is not used.
    int ReadHexInRange(int control, int32_t* value, int32_t minimum, int32_t maximum) const;

    // Frames as the program shows them: "%d", or with frames shown in seconds
    // the time at the current project's rate with a point before the frame
    // within the second ("0:03.10" for frame 100 at 30 a second).
    void SetFrameText(int control, int32_t frame) const;
    // A frame typed either way; a negative one reads as 0. False after
    // focusing the field when it does not read.
    bool ReadFrame(int control, int32_t* frame) const;
    // ReadFrame, the frame then clamped into minimum..maximum.
    bool ReadFrameInRange(int control, int32_t* frame, int32_t maximum, int32_t minimum) const;

    // SetFloatText (mode 0) into first and the two ids after it.
    void SetPoint3Text(int first, int decimals, float x, float y, float z) const;
    // ReadDouble on first and the two ids after it, an empty field counting
    // as 0: the common result when the three agree, else 0 when none failed,
    // else -1; the first field that failed (2 or -1) is focused. The point is
    // written only on 0.
    int ReadPoint3(int first, Point3& value) const;
    // The red, green and blue fields 1010, 1011 and 1012 in decimal.
    void SetColorFields(uint8_t red, uint8_t green, uint8_t blue) const;
    // ReadInteger on the three fields, each value clamped into 0..255 (alpha
    // 255): their common result, else -1.
    int ReadColorFields(uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) const;

    // The text without the spaces around it; false when nothing remains.
    bool ReadTrimmedText(int control, std::string* text) const;
    // The trimmed text of 1000 when it is an identifier (letters, digits and
    // underscores, not beginning with a digit).
    bool ReadIdentifier(std::string* text) const;
    // The trimmed text of 1000 when it is not empty ("Malformed name") and no
    // item of the tree but one named currentName holds it ("Name already
    // taken"). The caller focuses 1000.
    bool ReadUniqueName(const char* currentName, std::string* text, const NameTree* tree) const;

    // Combo box 1054 emptied, then the first text (when given) and the names
    // of the list's items in order.
    void FillComboFromList(const char* firstText, const NamedItem* first) const;
    void FillComboFromArray(NamedItem* const* items, int count) const;

    // The material combo box 1054: " -- default --", " -- multiple --" (more
    // than one item), " -- new --", the global materials no document material
    // shadows, the document's materials; the current material's row (or
    // " -- multiple --") selected.
    void FillMaterialCombo(const char* currentName, int32_t itemCount);
    // Runs the material dialog on the selected row of 1054 (a new document
    // material for " -- new --"), with its list for the name check, and
    // records the step when an undo step is open. 1 when a material was
    // edited or made: materialName is then its name now, and oldName its name
    // before when nameChanged. 0 (outputs cleared) for no row, " -- default
    // --", " -- multiple --" or a cancelled dialog.
    int EditComboMaterial(bool* nameChanged, std::string* oldName, std::string* materialName);
    // The document whose materials the combo box offers besides the global
    // ones and which takes a new one: the object in the object editor, the
    // figure in the figure editor, else none.
    virtual EditableScreen* MaterialDocument() const;
    // The materials offered: the document's.
    virtual Material* DocumentMaterials() const;

    // Owner-drawn controls, also of a dialog open below the current one. The
    // swatch fills the control one pixel in from its edges (colour
    // 0x00BBGGRR). The frame is a one-pixel outline on the dialog, two pixels
    // outside the control (a pixel of face between): black when on, the
    // dialog face colour, which erases it, when off.
    void DrawColorSwatch(int control, uint32_t colour) const;
    void DrawControlFrame(int control, bool on) const;

    std::string templateName;
    int32_t materialRowCount = 0;
    int32_t clientHeight = 0;
    int32_t clientWidth = 0;
    int32_t* groupXOffset = nullptr;
    int32_t* groupYOffset = nullptr;
    uint8_t* groupRemembered = nullptr;
};
