// Dialog templates: one text file per resource name in resources/dialogs/
// ("AboutBox.dlg"), built into the program. A template lists its controls by
// id, kind, text and a place in a grid of rows and columns; both back ends lay
// the grid out the same way (LayoutDialog), so a control's pixel rectangle is
// the same on the screen and headless.
//
// The format, one statement a line, "#" starts a comment:
//   dialog "Caption" columns=4 [width=90] [height=24] [widths=90,120,...] [default=1]
//          [resizable]  (the user may make it larger; its code lays it out again)
//   <kind> [id=N] row=R col=C [rows=N] [cols=N] [text="..."] [group=N]
//          [flags=sorted,read-only,disabled,hidden,editable] [width=W height=H]
// Kinds: label, edit, multi-line-edit, button, default-button, check-box,
// radio-button (group=N), group-box, list-box, combo-box, slider, spin,
// owner-drawn (width= and height= in pixels). Texts are quoted; \" \\ \n and
// \r stand for themselves. Controls without an id (or id=-1) cannot be named.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ControlKind {
    Label,
    Edit,
    MultiLineEdit,
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ListBox,
    ComboBox,
    Slider,
    Spin,
    OwnerDrawn,
};

// The template's spelling of a kind, and back (false for an unknown word).
const char* ControlKindName(ControlKind kind);
bool ControlKindFromName(const std::string& word, ControlKind* kind);

enum ControlFlag : uint32_t {
    CF_SORTED = 1u << 0,    // list and combo rows are kept in order (case ignored)
    CF_READ_ONLY = 1u << 1, // edits show their text and refuse typing
    CF_DISABLED = 1u << 2,
    CF_HIDDEN = 1u << 3,
    CF_EDITABLE = 1u << 4,  // a combo box with a text field of its own
    CF_DIGITS = 1u << 5,    // edits take digits only
};

struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int row = 0, column = 0, rows = 1, columns = 1;
    int group = 0;           // radio buttons: the group they switch within
    uint32_t flags = 0;
    int width = 0, height = 0; // owner-drawn areas: their fixed size
    int line = 0;            // where it stands in its file
};

struct DialogTemplate {
    std::string name;    // the resource name
    std::string file;    // where it was read from
    std::string caption;
    int columns = 1;
    std::vector<int> columnWidths; // one per column
    int rowHeight = 24;
    int defaultButton = 1; // the id Enter presses
    bool resizable = false;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* Find(int id) const;
};

// Reads one template; on failure *error says "file:line: what is wrong".
bool ParseDialogTemplate(const std::string& name, const std::string& text, const std::string& file,
                         DialogTemplate* out, std::string* error);

// The template of a resource name, or null. The built-in templates are read the
// first time one is asked for; a damaged one is left out and its error kept.
const DialogTemplate* FindDialogTemplate(const char* name);
// Reads the built-in templates now (start-up); false with the errors, one a
// line, when any was damaged.
bool LoadDialogTemplates(std::string* errors);
// Reads every "*.dlg" file of a folder, replacing built-in templates of the
// same names; false with the errors when a file was damaged or unreadable.
bool LoadDialogTemplateFolder(const std::string& folder, std::string* errors);
// Adds or replaces one template (tests).
void AddDialogTemplate(const DialogTemplate& dialogTemplate);
// The names of the templates built into the program.
std::vector<std::string> BuiltInDialogTemplateNames();

// The font every dialog draws its texts in (the toolkit's sans-serif face at
// its normal size), so the layout measures texts as they are drawn.
constexpr const char* kDialogTypeface = "sans";
constexpr double kDialogFontPixels = 14;

// A control's text as drawn: a single "&" marks the mnemonic and is not shown,
// "&&" shows one ampersand.
std::string DrawnControlText(const std::string& templateText);

// A text in the dialog font, broken into lines the way labels wrap: at "\n"
// and, when wrapWidth > 0, at the last space before a line grows wider than
// wrapWidth (a single word wider than that stands alone on its line).
struct DialogTextSize {
    int width = 0;      // the widest line
    int height = 0;     // lines · lineHeight
    int lines = 0;
    int lineHeight = 0;
};
DialogTextSize MeasureDialogText(const std::string& drawnText, int wrapWidth = 0);

// Where a control of a kind draws its text inside its rectangle: inside the
// frame of a button (left of a default button's return arrow), right of a check
// box's or radio button's indicator, inside a label's padding, along the top of
// a group box. Empty for kinds whose template text is not drawn as a caption.
Rect ControlTextArea(ControlKind kind, const Rect& control);

// The one grid layout: the client size and each control's rectangle (client
// coordinates, y down), in template order. Columns and rows grow where a
// control's text (measured in the dialog font) would not fit its text area,
// and where an owner-drawn area is larger than its cells.
struct DialogLayout {
    int width = 0, height = 0;
    std::vector<Rect> controls;
};
// shownTexts, when given, holds a text for each control in template order to
// measure instead of the template's: what a dialog shows once it has set its
// texts (for a list or combo box its widest row).
DialogLayout LayoutDialog(const DialogTemplate& dialogTemplate, const std::vector<std::string>* shownTexts = nullptr);

} // namespace plat
