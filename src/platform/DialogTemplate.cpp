/*
 * Turns line-based dialog descriptions into DialogTemplate records, keeps them by name, and works
 * out where each control goes. Tokenize feeds ParseDialogTemplate, and the results go into one
 * Registry shared by the process and guarded by its mutex. ReadBuiltIns fills that registry on
 * first use; AddDialogTemplate, called directly or for each file of a folder, can then replace
 * entries by name. LayoutDialog works from a template alone: it measures the texts in the dialog
 * font, grows the grid's columns and then its rows until they fit, and returns one rectangle per
 * control. Parsing, measuring and layout do not touch the registry, so they run without its lock.
 */
#include "platform/DialogTemplate.h"

#include "platform/Fonts.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace plat {

// The templates built into the program (generated from resources/dialogs/).
namespace resources {
// The name serves as the registry key and also gives the path shown in parse errors: a name
// "about" is reported as resources/dialogs/about.dlg.
struct EmbeddedDialog {
    const char* name;
    const char* text;
};
extern const EmbeddedDialog kDialogTemplates[];
// The array is declared without a size, so loops over it depend on this count matching it.
extern const int kDialogTemplateCount;
} // namespace resources

namespace {

struct KindName {
    ControlKind kind;
    const char* name;
};
// Read in both directions, by ControlKindName and ControlKindFromName. A kind without an entry
// here cannot be written in a template, and its name comes out as "?".
constexpr KindName kKinds[] = {
    {ControlKind::Label, "label"},           {ControlKind::Edit, "edit"},
    {ControlKind::MultiLineEdit, "multi-line-edit"}, {ControlKind::Button, "button"},
    {ControlKind::DefaultButton, "default-button"}, {ControlKind::CheckBox, "check-box"},
    {ControlKind::RadioButton, "radio-button"}, {ControlKind::GroupBox, "group-box"},
    {ControlKind::ListBox, "list-box"},      {ControlKind::ComboBox, "combo-box"},
    {ControlKind::Slider, "slider"},         {ControlKind::Spin, "spin"},
    {ControlKind::OwnerDrawn, "owner-drawn"},
};

constexpr int kMargin = 10; // around the grid
constexpr int kGap = 6;     // between rows and between columns
constexpr int kListScrollBar = 16; // the toolkit's scroll bar width

// For id=5 the key is "id" and the value "5"; for a bare word only the value is set. The quoted
// mark lets the parser tell the caption "resizable" from the setting resizable.
struct Token {
    std::string key;   // empty for a plain word or a quoted text
    std::string value;
    bool quoted = false;
};

// Splits a line into words, key=value pairs and quoted texts.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error)
{
    size_t i = 0;
    const size_t n = line.size();
    // Reads one value from position i, which it shares with the loop below and leaves just past
    // what it took. An unquoted value ends at a space, a tab or '=', so a=b=c gives a=b and then
    // fails on the second '=', which has no name before it.
    auto readValue = [&](std::string* value, bool* quoted) -> bool {
        *quoted = false;
        if (i < n && line[i] == '"') {
            *quoted = true;
            i++;
            for (;;) {
                if (i >= n) {
                    *error = "a text has no closing quote";
                    return false;
                }
                char c = line[i++];
                if (c == '"') break;
                if (c == '\\') {
                    if (i >= n) {
                        *error = "a text has no closing quote";
                        return false;
                    }
                    char e = line[i++];
                    switch (e) {
                    case 'n': *value += '\n'; break;
                    case 'r': *value += '\r'; break;
                    case '"': *value += '"'; break;
                    case '\\': *value += '\\'; break;
                    default: *error = std::string("unknown escape \\") + e; return false;
                    }
                    continue;
                }
                *value += c;
            }
            // Without this check, "OK"id=1 would quietly split into two tokens.
            if (i < n && line[i] != ' ' && line[i] != '\t') {
                *error = "a text must be followed by a space";
                return false;
            }
            return true;
        }
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '=') *value += line[i++];
        return true;
    };
    while (i < n) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            i++;
            continue;
        }
        // A '#' starts a comment only where a token could begin: inside a word such as a#b, or
        // inside quotes, it is ordinary text.
        if (line[i] == '#') break;
        Token t;
        if (!readValue(&t.value, &t.quoted)) return false;
        if (!t.quoted && i < n && line[i] == '=') {
            i++;
            t.key = t.value;
            t.value.clear();
            if (t.key.empty()) {
                *error = "'=' without a name before it";
                return false;
            }
            if (!readValue(&t.value, &t.quoted)) return false;
            // Only an unquoted value may not be empty; text="" is valid and gives an empty text.
            if (!t.quoted && t.value.empty()) {
                *error = "'" + t.key + "=' has no value";
                return false;
            }
        }
        tokens->push_back(std::move(t));
    }
    return true;
}

// Accepts a number only when it fills the whole text and lies within low to high, both included.
// "12x", " 12", "+12" and an empty text all fail, as does a number too large for int, and *out is
// then left as it was.
bool ReadInt(const std::string& text, int low, int high, int* out)
{
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    *out = v;
    return true;
}

// Adds the flags of a comma-separated list, such as sorted,hidden, to those already set. Words
// must match exactly, and no spaces are dropped around them. On an unknown word the earlier ones
// are already in *flags, which does no harm in ParseDialogTemplate because it then gives up the
// whole template.
bool ReadFlags(const std::string& text, uint32_t* flags, std::string* error)
{
    std::stringstream list(text);
    std::string word;
    while (std::getline(list, word, ',')) {
        if (word == "sorted") *flags |= CF_SORTED;
        else if (word == "read-only") *flags |= CF_READ_ONLY;
        else if (word == "disabled") *flags |= CF_DISABLED;
        else if (word == "hidden") *flags |= CF_HIDDEN;
        else if (word == "editable") *flags |= CF_EDITABLE;
        else if (word == "digits") *flags |= CF_DIGITS;
        else {
            *error = "unknown flag '" + word + "'";
            return false;
        }
    }
    return true;
}

// The lock covers every other field. Templates are held by pointer so that their addresses stay
// the same while the map changes, since FindDialogTemplate hands those addresses out.
struct Registry {
    std::mutex lock;
    bool builtInRead = false;
    std::string builtInErrors;
    std::map<std::string, std::unique_ptr<DialogTemplate>> templates;
    // Replaced templates are kept: a dialog running on one still reads it.
    std::vector<std::unique_ptr<DialogTemplate>> retired;
};

Registry& Templates()
{
    static Registry registry;
    return registry;
}

// The caller must hold r.lock. The flag is set before the loop, so the built-ins are parsed once,
// and a broken one is recorded in builtInErrors rather than tried again. One that fails does not
// keep the others out.
void ReadBuiltIns(Registry& r)
{
    if (r.builtInRead) return;
    r.builtInRead = true;
    for (int i = 0; i < resources::kDialogTemplateCount; i++) {
        const auto& e = resources::kDialogTemplates[i];
        auto t = std::make_unique<DialogTemplate>();
        std::string error;
        const std::string file = std::string("resources/dialogs/") + e.name + ".dlg";
        if (ParseDialogTemplate(e.name, e.text, file, t.get(), &error)) r.templates[e.name] = std::move(t);
        else r.builtInErrors += error + "\n";
    }
}

} // namespace

const char* ControlKindName(ControlKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

bool ControlKindFromName(const std::string& word, ControlKind* kind)
{
    for (const KindName& k : kKinds)
        if (word == k.name) {
            *kind = k.kind;
            return true;
        }
    return false;
}

// Several controls may share the id -1, so a negative id identifies none of them and finds
// nothing.
const ControlTemplate* DialogTemplate::Find(int id) const
{
    if (id < 0) return nullptr;
    for (const ControlTemplate& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Builds the template in a local and moves it to *out only at the end, so *out is unchanged on
// failure. Parsing stops at the first error, reported as file:line: reason; error may be null. The
// 'dialog' line must come before the controls, because their columns are checked against its
// column count.
bool ParseDialogTemplate(const std::string& name, const std::string& text, const std::string& file,
                         DialogTemplate* out, std::string* error)
{
    DialogTemplate t;
    t.name = name;
    t.file = file;
    bool haveHeader = false;
    std::set<int> ids;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::string why;
    // Returns false so that each check can report and leave in one statement. It reads number when
    // called, so the message carries the line being parsed.
    auto fail = [&](const std::string& what) {
        if (error) *error = file + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        number++;
        std::vector<Token> tokens;
        if (!Tokenize(line, &tokens, &why)) return fail(why);
        if (tokens.empty()) continue;
        const Token& head = tokens[0];
        if (!head.key.empty() || head.quoted) return fail("a line must begin with 'dialog' or a control kind");
        if (head.value == "dialog") {
            if (haveHeader) return fail("a second 'dialog' line");
            haveHeader = true;
            int columnWidth = 90;
            bool haveColumns = false;
            std::vector<int> widths;
            for (size_t k = 1; k < tokens.size(); k++) {
                const Token& a = tokens[k];
                if (a.key.empty() && a.quoted) t.caption = a.value;
                else if (a.key.empty() && a.value == "resizable") t.resizable = true;
                else if (a.key == "columns") {
                    if (!ReadInt(a.value, 1, 64, &t.columns)) return fail("columns must be 1 to 64");
                    haveColumns = true;
                } else if (a.key == "width") {
                    if (!ReadInt(a.value, 8, 2000, &columnWidth)) return fail("width must be 8 to 2000");
                } else if (a.key == "height") {
                    if (!ReadInt(a.value, 8, 500, &t.rowHeight)) return fail("height must be 8 to 500");
                } else if (a.key == "widths") {
                    std::stringstream list(a.value);
                    std::string w;
                    while (std::getline(list, w, ',')) {
                        int v = 0;
                        if (!ReadInt(w, 8, 2000, &v)) return fail("widths must be numbers from 8 to 2000");
                        widths.push_back(v);
                    }
                } else if (a.key == "default") {
                    if (!ReadInt(a.value, 1, 65535, &t.defaultButton)) return fail("default must be an id from 1 to 65535");
                } else {
                    return fail("unknown dialog setting '" + (a.key.empty() ? a.value : a.key) + "'");
                }
            }
            if (!haveColumns) return fail("the dialog line needs columns=");
            if (!widths.empty() && static_cast<int>(widths.size()) != t.columns)
                return fail("widths= lists " + std::to_string(widths.size()) + " columns, not " + std::to_string(t.columns));
            // Settled after the whole line is read, so columns=, width= and widths= may come in
            // any order. A widths= list wins over width=; without either, each column is 90 pixels
            // wide.
            t.columnWidths = widths.empty() ? std::vector<int>(t.columns, columnWidth) : widths;
            continue;
        }
        ControlTemplate c;
        if (!ControlKindFromName(head.value, &c.kind)) return fail("unknown control kind '" + head.value + "'");
        if (!haveHeader) return fail("controls must follow the 'dialog' line");
        c.line = number;
        bool haveRow = false, haveColumn = false;
        for (size_t k = 1; k < tokens.size(); k++) {
            const Token& a = tokens[k];
            if (a.key == "id") {
                if (a.value == "-1") c.id = -1;
                else if (!ReadInt(a.value, 1, 65535, &c.id)) return fail("id must be -1 or 1 to 65535");
            } else if (a.key == "row") {
                if (!ReadInt(a.value, 0, 200, &c.row)) return fail("row must be 0 to 200");
                haveRow = true;
            } else if (a.key == "col") {
                if (!ReadInt(a.value, 0, 63, &c.column)) return fail("col must be 0 to 63");
                haveColumn = true;
            } else if (a.key == "rows") {
                if (!ReadInt(a.value, 1, 200, &c.rows)) return fail("rows must be 1 to 200");
            } else if (a.key == "cols") {
                if (!ReadInt(a.value, 1, 64, &c.columns)) return fail("cols must be 1 to 64");
            } else if (a.key == "text") {
                c.text = a.value;
            } else if (a.key == "group") {
                if (!ReadInt(a.value, 0, 65535, &c.group)) return fail("group must be 0 to 65535");
            } else if (a.key == "flags") {
                if (!ReadFlags(a.value, &c.flags, &why)) return fail(why);
            } else if (a.key == "width") {
                if (!ReadInt(a.value, 1, 4000, &c.width)) return fail("width must be 1 to 4000");
            } else if (a.key == "height") {
                if (!ReadInt(a.value, 1, 4000, &c.height)) return fail("height must be 1 to 4000");
            } else {
                return fail("unknown control setting '" + (a.key.empty() ? a.value : a.key) + "'");
            }
        }
        if (!haveRow || !haveColumn) return fail("a control needs row= and col=");
        // With columns=4 the last column is 3, so col=3 cols=2 gives 5 > 4 and fails. LayoutDialog
        // relies on this when it indexes its column widths. Rows need no such check, since the
        // layout makes as many as the controls reach.
        if (c.column + c.columns > t.columns)
            return fail("the control reaches past column " + std::to_string(t.columns - 1));
        if (c.kind == ControlKind::OwnerDrawn && (c.width <= 0 || c.height <= 0))
            return fail("an owner-drawn area needs width= and height=");
        if (c.kind != ControlKind::OwnerDrawn && (c.width || c.height))
            return fail("only owner-drawn areas have a fixed size");
        // Only ids above 0 must be unique; -1 may be repeated, for controls that nobody looks up.
        if (c.id > 0 && !ids.insert(c.id).second) return fail("id " + std::to_string(c.id) + " is used twice");
        t.controls.push_back(std::move(c));
    }
    // Moves past the last line, so that a missing header is reported at the end of the text.
    number++;
    if (!haveHeader) return fail("no 'dialog' line");
    *out = std::move(t);
    return true;
}

// The pointer stays valid after the lock is released, even if the name is replaced later, because
// AddDialogTemplate retires the old template instead of freeing it. A later call may therefore
// return a different pointer for the same name.
const DialogTemplate* FindDialogTemplate(const char* name)
{
    if (!name) return nullptr;
    Registry& r = Templates();
    std::lock_guard<std::mutex> guard(r.lock);
    ReadBuiltIns(r);
    auto it = r.templates.find(name);
    return it == r.templates.end() ? nullptr : it->second.get();
}

// Reports on the built-in templates alone. Calling it again gives the same answer, as they are
// parsed only once.
bool LoadDialogTemplates(std::string* errors)
{
    Registry& r = Templates();
    std::lock_guard<std::mutex> guard(r.lock);
    ReadBuiltIns(r);
    if (errors) *errors = r.builtInErrors;
    return r.builtInErrors.empty();
}

// Adds each *.dlg file under its name without the extension, so about.dlg replaces the template
// "about". A bad file is noted and skipped while the rest still load, so false can mean that some
// templates were added. It must not hold the registry lock itself: AddDialogTemplate takes it, and
// the mutex is not recursive.
bool LoadDialogTemplateFolder(const std::string& folder, std::string* errors)
{
    std::string all;
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string file = e->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dlg") == 0) names.push_back(file);
        }
        closedir(dir);
    } else {
        all += folder + ": the folder cannot be read\n";
    }
    // readdir gives no set order; sorting makes the order of loading and of the error messages
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const std::string path = folder + "/" + file;
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            all += path + ": the file cannot be read\n";
            continue;
        }
        DialogTemplate t;
        std::string error;
        if (!ParseDialogTemplate(file.substr(0, file.size() - 4), text.str(), path, &t, &error)) {
            all += error + "\n";
            continue;
        }
        AddDialogTemplate(t);
    }
    if (errors) *errors = all;
    return all.empty();
}

void AddDialogTemplate(const DialogTemplate& dialogTemplate)
{
    Registry& r = Templates();
    std::lock_guard<std::mutex> guard(r.lock);
    // The built-ins must be in place first. Were they read later, a built-in of the same name
    // would overwrite the template added here.
    ReadBuiltIns(r);
    std::unique_ptr<DialogTemplate>& slot = r.templates[dialogTemplate.name];
    if (slot) r.retired.push_back(std::move(slot));
    slot = std::make_unique<DialogTemplate>(dialogTemplate);
}

std::vector<std::string> BuiltInDialogTemplateNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < resources::kDialogTemplateCount; i++) names.push_back(resources::kDialogTemplates[i].name);
    return names;
}

// Gives the text as it appears on screen, without the '&' marks: "&Save" becomes "Save", "A && B"
// becomes "A & B", and a single '&' at the end disappears. Widths must be measured on this form,
// or the marks would count as drawn letters.
std::string DrawnControlText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

// A failed measurement counts as 0 here and in DialogLineHeight, so a text that cannot be measured
// asks for no extra room in the layout.
int DialogTextWidth(const std::string& text)
{
    TextExtent e;
    return GetTextExtent(text.c_str(), kDialogTypeface, 0, kDialogFontPixels, &e) ? e.width : 0;
}

int DialogLineHeight()
{
    TextExtent e;
    return GetTextExtent("", kDialogTypeface, 0, kDialogFontPixels, &e) ? e.height : 0;
}

} // namespace

// Width is that of the widest line, height the line count times the line height. With wrapWidth 0
// or less, only '\n' breaks lines. An empty text has no lines and height 0. A word wider than
// wrapWidth is not split, so the width returned can exceed wrapWidth and callers have to check it.
DialogTextSize MeasureDialogText(const std::string& text, int wrapWidth)
{
    DialogTextSize size;
    size.lineHeight = DialogLineHeight();
    auto addLine = [&](const std::string& line) {
        size.width = std::max(size.width, DialogTextWidth(line));
        size.lines++;
    };
    std::stringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph, '\n')) {
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (wrapWidth <= 0) {
            addLine(paragraph);
            continue;
        }
        // Greedy, as the toolkit wraps: a line takes words while it fits.
        std::string line;
        size_t i = 0;
        // The <= lets an empty paragraph go round once, and the addLine after the loop then counts
        // it as a blank line.
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            if (space == std::string::npos) space = paragraph.size();
            const std::string word = paragraph.substr(i, space - i);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && DialogTextWidth(longer) > wrapWidth) {
                addLine(line);
                line = word;
            } else {
                line = longer;
            }
            i = space + 1;
        }
        addLine(line);
    }
    size.height = size.lines * size.lineHeight;
    return size;
}

// Gives the part of a control's rectangle that is free for its text. Kinds without a case get an
// empty area, which LayoutDialog takes to mean that their text needs no fitting.
Rect ControlTextArea(ControlKind kind, const Rect& r)
{
    // These follow the toolkit's drawing of each widget: a label's text keeps 3
    // pixels off its sides; a button's stays inside its 2-pixel raised frame
    // (with 2 to spare); a default button's return arrow takes the right
    // min(height, width / 3) of it; the indicator of a check box or radio
    // button is a square of the font size 2 pixels in, and its text starts 2
    // pixels after it; a group box's title stands inside the frame's top-left.
    Rect area{r.left, r.top, r.left, r.top};
    switch (kind) {
    case ControlKind::Label:
        area = Rect{r.left + 3, r.top, r.right - 3, r.bottom};
        break;
    case ControlKind::GroupBox:
        area = Rect{r.left + 5, r.top + 2, r.right - 5, r.top + 2 + DialogLineHeight()};
        break;
    case ControlKind::Button:
        area = Rect{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
        break;
    case ControlKind::DefaultButton: {
        // For a button 60 wide and 24 high, the arrow takes min(24, 20) = 20, labelRight is 44,
        // and the text area runs from 10 to 34, 24 pixels.
        const int arrow = std::min(r.Height(), r.Width() / 3);
        const int labelRight = r.right - arrow + 4; // the text is centred left of the arrow
        area = Rect{r.left + 10, r.top + 1, labelRight - 10, r.bottom - 1};
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        area = Rect{r.left + 2 + static_cast<int>(kDialogFontPixels) + 2, r.top, r.right - 1, r.bottom};
        break;
    case ControlKind::ComboBox:
        // The chosen row stands left of the arrow button, at most a square
        // of the box's height.
        area = Rect{r.left + 3, r.top, r.right - std::min(r.Height(), r.Width() / 3) - 3, r.bottom};
        break;
    case ControlKind::ListBox:
        // Rows keep clear of the frame and of the vertical scroll bar.
        area = Rect{r.left + 3, r.top, r.right - 3 - kListScrollBar, std::min(r.bottom, r.top + DialogLineHeight())};
        break;
    default:
        break;
    }
    // In a very small control the insets can cross; this turns a negative size into 0.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

// With shownTexts, entry i replaces the text of control i, and controls past its end keep the
// template's text. Columns and rows only grow from the template's sizes, so room made for one
// control is not taken back by a later one. The rectangles come back in the order of t.controls.
DialogLayout LayoutDialog(const DialogTemplate& t, const std::vector<std::string>* shownTexts)
{
    auto textOf = [&](const ControlTemplate& c) {
        const size_t i = static_cast<size_t>(&c - t.controls.data());
        return shownTexts && i < shownTexts->size() ? (*shownTexts)[i] : c.text;
    };
    // Rows are the template's row height, columns their widths; an owner-drawn
    // area larger than its cells widens its last column and heightens its last
    // row, and so does a text wider or taller than its control's text area.
    int rowCount = 0;
    for (const ControlTemplate& c : t.controls) rowCount = std::max(rowCount, c.row + c.rows);
    std::vector<int> heights(static_cast<size_t>(rowCount), t.rowHeight);
    std::vector<int> widths = t.columnWidths;
    widths.resize(static_cast<size_t>(t.columns), 90);
    auto spanWidth = [&](const ControlTemplate& c) {
        int w = kGap * (c.columns - 1);
        for (int k = 0; k < c.columns; k++) w += widths[static_cast<size_t>(c.column + k)];
        return w;
    };
    auto spanHeight = [&](const ControlTemplate& c) {
        int h = kGap * (c.rows - 1);
        for (int k = 0; k < c.rows; k++) h += heights[static_cast<size_t>(c.row + k)];
        return h;
    };
    // With two 90-pixel columns, a span is 90 + 6 + 90 = 186; an area 200 wide adds the missing 14
    // to the second column.
    for (const ControlTemplate& c : t.controls) {
        if (c.kind != ControlKind::OwnerDrawn) continue;
        const int spanW = spanWidth(c), spanH = spanHeight(c);
        if (spanW < c.width) widths[static_cast<size_t>(c.column + c.columns - 1)] += c.width - spanW;
        if (spanH < c.height) heights[static_cast<size_t>(c.row + c.rows - 1)] += c.height - spanH;
    }

    // A control's rectangle as placed from the top-left of its cells.
    auto placed = [&](const ControlTemplate& c) {
        Rect r{0, 0, spanWidth(c), spanHeight(c)};
        if (c.kind == ControlKind::GroupBox) r = Rect{-kGap / 2, -kGap / 2, r.right + kGap / 2, r.bottom + kGap / 2};
        return r;
    };
    // Controls of one column first, then wider spans: a span grows only by
    // what its columns still lack.
    std::vector<const ControlTemplate*> texts;
    // The 1000 by 1000 rectangle is only a probe, large enough that a zero width means the kind
    // has no text area, not that the control is small.
    for (const ControlTemplate& c : t.controls)
        if (!DrawnControlText(textOf(c)).empty() && ControlTextArea(c.kind, Rect{0, 0, 1000, 1000}).Width() > 0)
            texts.push_back(&c);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const ControlTemplate* a, const ControlTemplate* b) { return a->columns < b->columns; });
    for (const ControlTemplate* c : texts) {
        const std::string text = DrawnControlText(textOf(*c));
        const Rect area = ControlTextArea(c->kind, placed(*c));
        const DialogTextSize line = MeasureDialogText(text);
        int need = line.width;
        if (c->kind == ControlKind::Label) {
            // A label wraps: it needs only the width at which its lines fit
            // the height it has.
            const DialogTextSize wrapped = MeasureDialogText(text, area.Width());
            if (wrapped.width <= area.Width() && wrapped.height <= area.Height()) continue;
            // Searches for the narrowest width that works. Wrapping at 1 puts each word on its own
            // line, so low starts as the widest word; high is the unwrapped width. From 40 and
            // 200, the middle 120 fits and becomes high, then 80 is too tall and low becomes 81.
            // If even the full width is too tall, the search ends there and the height pass adds
            // the rest.
            int low = MeasureDialogText(text, 1).width, high = line.width;
            while (low < high) {
                const int mid = (low + high) / 2;
                const DialogTextSize at = MeasureDialogText(text, mid);
                if (at.width <= mid && at.height <= area.Height()) high = mid;
                else low = mid + 1;
            }
            need = low;
        }
        const size_t last = static_cast<size_t>(c->column + c->columns - 1);
        // One step may not be enough, because the arrow of a default button or combo box grows
        // with the width. A default button 60 by 24 has 24 pixels for text; if it needs 40, adding
        // 16 gives only 36, and adding 4 more gives 40. The count bounds the loop.
        for (int guard = 0; guard < 4000; guard++) {
            const int have = ControlTextArea(c->kind, placed(*c)).Width();
            if (have >= need) break;
            widths[last] += need - have;
        }
    }
    // Then heights, at the widths found.
    for (const ControlTemplate* c : texts) {
        // A group box's title stands in its first row; a list's and a combo
        // box's rows are one line each, and a list scrolls.
        if (c->kind == ControlKind::GroupBox || c->kind == ControlKind::ListBox || c->kind == ControlKind::ComboBox)
            continue;
        const std::string text = DrawnControlText(textOf(*c));
        const Rect area = ControlTextArea(c->kind, placed(*c));
        // Labels wrap at their final width, which is why heights wait for the widths; other kinds
        // break only at '\n'.
        const int need = MeasureDialogText(text, c->kind == ControlKind::Label ? area.Width() : 0).height;
        if (area.Height() < need) heights[static_cast<size_t>(c->row + c->rows - 1)] += need - area.Height();
    }

    // Each entry is the start of a column or row, with one extra past the end. Widths 90 and 90
    // give 10, 106 and 202, so column 1 runs from 106 to 202 - 6 = 196 and the dialog is 196 + 10
    // = 206 wide.
    std::vector<int> xs(widths.size() + 1, kMargin), ys(heights.size() + 1, kMargin);
    for (size_t k = 0; k < widths.size(); k++) xs[k + 1] = xs[k] + widths[k] + kGap;
    for (size_t k = 0; k < heights.size(); k++) ys[k + 1] = ys[k] + heights[k] + kGap;
    DialogLayout layout;
    layout.width = xs.back() - kGap + kMargin;
    // Without controls there are no rows and so no trailing gap to take off; the height is then
    // just the two margins.
    layout.height = (heights.empty() ? kMargin : ys.back() - kGap) + kMargin;
    for (const ControlTemplate& c : t.controls) {
        Rect r;
        r.left = xs[static_cast<size_t>(c.column)];
        r.top = ys[static_cast<size_t>(c.row)];
        r.right = xs[static_cast<size_t>(c.column + c.columns)] - kGap;
        r.bottom = ys[static_cast<size_t>(c.row + c.rows)] - kGap;
        // Keeps its exact size at the top-left of its cells, even where other controls have made
        // those cells larger.
        if (c.kind == ControlKind::OwnerDrawn) {
            r.right = r.left + c.width;
            r.bottom = r.top + c.height;
        } else if (c.kind == ControlKind::GroupBox) {
            // The frame stands half a gap outside its cells, so that the
            // controls placed in the same cells sit inside it.
            r.left -= kGap / 2;
            r.top -= kGap / 2;
            r.right += kGap / 2;
            r.bottom += kGap / 2;
        }
        layout.controls.push_back(r);
    }
    return layout;
}

} // namespace plat
