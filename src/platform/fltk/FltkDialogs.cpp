// Message boxes, file pickers and the font picker of the toolkit back end.
// Boxes and the font picker are windows of ours run in the program's modal
// loop, so its timers and other windows go on while they are up.
#include "platform/Drawing2D.h"
#include "platform/MessageQueue.h"
#include "platform/fltk/FltkInternal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plat::fltk {

namespace {

// The answer must not be 0, because ShowMessageBox reads 0 as "no answer given".
struct BoxButton {
    const char* label;
    int answer;
};

// The order matters: the list runs left to right on screen, the first button takes Enter by
// default, and the last one supplies the close answer when there is no Cancel. A type not handled
// here gets a lone OK, so the list is never empty and buttons.back() in ShowMessageBox is valid.
std::vector<BoxButton> BoxButtons(uint32_t style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNO: return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_YESNOCANCEL: return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    default: return {{"OK", IDOK}};
    }
}

// Carries the result from the callbacks back to ShowMessageBox, which reads it once the box is
// hidden. answer stays 0 until a button or the close box sets it.
class BoxWindow : public Fl_Double_Window {
public:
    BoxWindow(int w, int h, const char* caption) : Fl_Double_Window(w, h, caption) {}
    int answer = 0;
    int closeAnswer = IDOK;
};

// Enter presses the button that has the focus (Tab moves it), as users expect;
// the first button takes Enter when no other button has the focus.
template <typename Base>
class BoxKeyButton : public Base {
public:
    using Base::Base;
    // The key is taken before the base class sees it. Returning 1 marks it as used, so the toolkit
    // does not go on to offer Enter as a shortcut, which would press the first button instead of
    // the focused one.
    int handle(int event) override
    {
        if (event == FL_KEYBOARD && Fl::focus() == this &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            this->do_callback();
            return 1;
        }
        return Base::handle(event);
    }
};

// The answer travels inside the callback's pointer argument as a plain integer, so nothing has to
// be allocated or freed. The cast of window() holds because these buttons are only ever placed
// directly in a BoxWindow.
void BoxButtonPressed(Fl_Widget* button, void* data)
{
    auto* box = static_cast<BoxWindow*>(button->window());
    box->answer = static_cast<int>(reinterpret_cast<intptr_t>(data));
    box->hide();
}

void BoxClosed(Fl_Widget* window, void*)
{
    // The close box and Escape answer Cancel where there is one, else the last button.
    auto* box = static_cast<BoxWindow*>(window);
    box->answer = box->closeAnswer;
    box->hide();
}

} // namespace

// Measures the text first, derives the box's size from it and the button row, then builds the
// widgets and waits until a callback hides the box. The text is not copied for the plain label, so
// it must stay valid until the call returns.
int ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style)
{
    std::vector<BoxButton> buttons = BoxButtons(style);
    const char* icon = nullptr;
    Fl_Color iconColour = FL_BLUE;
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: icon = "X"; iconColour = FL_RED; break;
    case MB_ICONQUESTION: icon = "?"; break;
    case MB_ICONWARNING: icon = "!"; iconColour = FL_DARK_YELLOW; break;
    case MB_ICONINFORMATION: icon = "i"; break;
    default: break;
    }
    // The text's size decides the box's: wrapped at 480 pixels.
    fl_font(FL_HELVETICA, 14);
    // tw goes in as the wrap width and comes back as the width really used. The measuring uses the
    // current font, so the font set above must match the one given to the message widget below.
    int tw = 480, th = 0;
    fl_measure(text, tw, th, 0);
    tw = std::max(tw + 12, 120); // room for the label's own margins
    const int iconW = icon ? 60 : 0;
    const int bw = 90, bh = 28, gap = 10;
    // The gap after the last button is taken off again: two buttons need 2 * 100 - 10 = 190
    // pixels.
    int rowW = static_cast<int>(buttons.size()) * (bw + gap) - gap;
    // The box never outgrows the screen's work area (less room for the
    // window's frame), so its buttons can always be reached: a longer text
    // scrolls in a box of its own.
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    const Fl_Window* ownerTop = TopWindowOf(owner);
    Fl::screen_work_area(areaX, areaY, areaW, areaH, ownerTop ? Fl::screen_num(ownerTop->x(), ownerTop->y()) : 0);
    // The lower limits keep the layout sums positive on a tiny or unreported work area: with maxH
    // at 150, textRoom is still 150 - 28 - 40 = 82.
    const int maxW = std::max(areaW - 40, 200), maxH = std::max(areaH - 60, 150);
    const int textRoom = maxH - bh - 4 * gap;
    const bool scrolls = th > textRoom;
    if (scrolls) {
        th = textRoom;
        // The scroll bar takes its width from the text's area, so the box grows by that much to
        // keep the measured wrapping.
        tw += Fl::scrollbar_size() + 8;
    }
    tw = std::min(tw, maxW - iconW - 3 * gap);
    // The wider of the text row and the button row decides. Without an icon, a short text gives
    // 120 + 30 = 150, but three buttons need 290 + 20 = 310, so the box is 310 wide.
    int w = std::min(std::max(iconW + tw + 3 * gap, rowW + 2 * gap), maxW);
    // The four gaps are one above the text, two between text and buttons and one below the
    // buttons. textRoom subtracts the same amounts, so a scrolling box comes out exactly maxH
    // high.
    int h = std::max(th, icon ? 50 : 0) + bh + 4 * gap;
    Fl_Text_Buffer shown; // outlives the box, whose text display shows it
    // Clears any group still open, so the box is a window of its own. From its construction until
    // box.end(), each widget made with new joins the box, which also deletes it.
    Fl_Group::current(nullptr);
    BoxWindow box(w, h, caption);
    // For a Yes/No box this leaves IDNO as the answer to closing; the loop below puts Cancel first
    // wherever it is offered.
    box.closeAnswer = buttons.back().answer;
    for (const BoxButton& b : buttons)
        if (b.answer == IDCANCEL) box.closeAnswer = IDCANCEL;
    if (icon) {
        auto* i = new Fl_Box(gap, gap, 50, 50, icon);
        i->box(FL_THIN_UP_BOX);
        i->labelfont(FL_TIMES_BOLD);
        i->labelsize(34);
        i->labelcolor(iconColour);
    }
    if (scrolls) {
        // The buffer takes its own copy of the text, unlike the label in the other branch.
        shown.text(text);
        auto* message = new Fl_Text_Display(iconW + 2 * gap, gap, tw, th);
        message->buffer(&shown);
        message->box(FL_THIN_DOWN_BOX);
        message->color(FL_BACKGROUND_COLOR);
        message->textfont(FL_HELVETICA);
        message->textsize(14);
        message->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
        // Enter and Escape stay the buttons'; the wheel and the bar scroll.
        message->visible_focus(0);
    } else {
        auto* message = new Fl_Box(iconW + 2 * gap, gap, tw, std::max(th, icon ? 50 : 0), text);
        message->labelfont(FL_HELVETICA);
        message->labelsize(14);
        message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    }
    // The row is aligned to the right edge: in a box 310 wide, three buttons start at 10, 110 and
    // 210, and the last ends 10 pixels short of the edge.
    int x = w - gap - rowW;
    for (size_t i = 0; i < buttons.size(); i++, x += bw + gap) {
        // Enter presses the first button; Escape closes.
        Fl_Button* b = i == 0 ? static_cast<Fl_Button*>(new BoxKeyButton<Fl_Return_Button>(x, h - gap - bh, bw, bh, buttons[i].label))
                              : new BoxKeyButton<Fl_Button>(x, h - gap - bh, bw, bh, buttons[i].label);
        b->callback(BoxButtonPressed, reinterpret_cast<void*>(static_cast<intptr_t>(buttons[i].answer)));
    }
    box.end();
    box.callback(BoxClosed);
    box.set_modal();
    PlaceOver(&box, owner);
    box.show();
    RunUntilHidden(&box);
    // Falls back to the close answer if the box was hidden without either callback running.
    return box.answer ? box.answer : box.closeAnswer;
}

// "Png (*.png)|*.png;*.PNG|Any (*.*)|*.*" becomes the toolkit's
// "Png\t{*.png,*.PNG}\nAny\t*\n". The choosers show each name followed by
// its patterns in brackets, so the brackets our names carry are dropped.
std::string ToolkitFilter(const char* filter)
{
    // A null or empty filter offers every file.
    std::string in = filter && *filter ? filter : "Any (*.*)|*.*";
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = in.find('|', start);
        // The piece after the last bar is stored before the loop ends, so names sit at even
        // indexes and their pattern lists at odd ones.
        parts.push_back(in.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string out;
    // Works in pairs; a name left over without a pattern list is dropped, as is the empty piece
    // after a trailing bar.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        size_t s = 0;
        const std::string& list = parts[i + 1];
        for (;;) {
            size_t semi = list.find(';', s);
            std::string p = list.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
            if (p == "*.*") p = "*"; // every file, with or without a dot
            // Skips the empty pieces a stray semicolon leaves, so "*.png;" counts as one pattern
            // and gets no braces.
            if (!p.empty()) patterns.push_back(p);
            if (semi == std::string::npos) break;
            s = semi + 1;
        }
        std::string name = parts[i];
        // A tab separates name from pattern in the toolkit's format, so one inside the name would
        // cut it short.
        std::replace(name.begin(), name.end(), '\t', ' ');
        const size_t open = name.rfind(" (");
        // "Png (*.png)" becomes "Png". A name that starts with the bracket is kept whole, as
        // cutting it would leave nothing.
        if (open != std::string::npos && open > 0 && name.back() == ')') name.erase(open);
        out += name + "\t";
        if (patterns.size() == 1) {
            out += patterns[0];
        } else {
            out += "{";
            for (size_t k = 0; k < patterns.size(); k++) out += (k ? "," : "") + patterns[k];
            out += "}";
        }
        out += "\n";
    }
    return out;
}

// Returns the chosen path, or an empty string on cancel or failure. filterIndex may be null; it
// counts from 1 both ways and is written only when a file was picked.
std::string PickFile(PickMode mode, const char* title, const char* filter, const char* initialFolder,
                     int32_t* filterIndex)
{
    // The desktop's own chooser where it has one (the toolkit looks for GTK),
    // the toolkit's otherwise; KESTRIX_TOOLKIT_CHOOSER=1 asks for the toolkit's.
    const char* own = std::getenv("KESTRIX_TOOLKIT_CHOOSER");
    Fl::option(Fl::OPTION_FNFC_USES_GTK, !(own && std::string(own) == "1"));
    Fl_Native_File_Chooser chooser;
    switch (mode) {
    case PickMode::Open: chooser.type(Fl_Native_File_Chooser::BROWSE_FILE); break;
    case PickMode::Save:
        chooser.type(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
        // No overwrite question here: the caller asks about the name it will
        // really write, which may yet get an extension.
        chooser.options(Fl_Native_File_Chooser::NEW_FOLDER);
        break;
    case PickMode::Folder: chooser.type(Fl_Native_File_Chooser::BROWSE_DIRECTORY); break;
    }
    if (title && *title) chooser.title(title);
    if (initialFolder && *initialFolder) chooser.directory(initialFolder);
    std::string toolkitFilter;
    if (mode != PickMode::Folder) {
        toolkitFilter = ToolkitFilter(filter);
        chooser.filter(toolkitFilter.c_str());
        // The filter has to be set first, since filters() counts its entries. The toolkit counts
        // from 0, so index 3 selects entry 2; an index out of range leaves the chooser's default.
        if (filterIndex && *filterIndex > 0 && *filterIndex <= chooser.filters()) chooser.filter_value(*filterIndex - 1);
    }
    int result;
    {
        // The inner block limits pump's lifetime to the time the chooser is up.
        ForeignModal pump;
        result = chooser.show();
    }
    // show() gives 0 for a pick, 1 for cancel and -1 for an error; the last two both end as an
    // empty string.
    if (result != 0 || !chooser.filename() || !*chooser.filename()) return std::string();
    if (filterIndex && mode != PickMode::Folder) *filterIndex = chooser.filter_value() + 1;
    return chooser.filename();
}

// --- Font picker -------------------------------------------------------------------

namespace {

// The set sorts the names and drops repeats, so a family with several faces is listed once. If
// fontconfig cannot start, the list is empty and the picker opens with nothing to select.
std::vector<std::string> ScalableFamilies()
{
    std::set<std::string> names;
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; i++) {
            FcChar8* family = nullptr;
            // The string belongs to the font set, so it is copied into names before the set is
            // destroyed below.
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return std::vector<std::string>(names.begin(), names.end());
}

// The sample drawn by our own font service, so it shows the face as the program draws it.
class Sample : public Fl_Box {
public:
    Sample(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_DOWN_BOX); }
    FontChoice choice;

    // Renders into an off-screen 24-bit bitmap, then converts its pixels for the toolkit. The 4
    // pixels taken off each dimension leave a 2-pixel margin for the frame, matched by the offset
    // in the final draw call.
    void draw() override
    {
        Fl_Box::draw();
        const int w = this->w() - 4, h = this->h() - 4;
        if (w < 1 || h < 1) return;
        MemoryBitmap picture(w, h, 24);
        DrawingContext dc(picture.Rows());
        dc.FillRect(0, 0, w, h, Paint{false, 0xFFFFFF});
        LogicalFont font;
        font.face = choice.face;
        // choice.size is in tenths of a point, turned into pixels at 96 per inch: 120 (12 points)
        // gives 120 * 96 / 720 = 16, so the height is -16. The lower limit keeps very small sizes
        // from rounding to 0.
        font.height = -std::max(1, choice.size * 96 / 720);
        font.weight = choice.bold ? 700 : 400;
        font.italic = choice.italic;
        dc.SelectFont(font);
        dc.SetTextColour(0);
        dc.SetTransparentText(true);
        dc.TextOut(6, 4, "AaBbYyZz 0123");
        PixelRows rows = picture.Rows();
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
        for (int y = 0; y < h; y++) {
            // The picture is read from its last row up, because the toolkit wants the top row
            // first; the copy below also swaps blue-green-red into red-green-blue.
            const uint8_t* src = rows.At(0, h - 1 - y);
            uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3u;
            for (int x = 0; x < w; x++, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        fl_draw_image(rgb.data(), x() + 2, y() + 2, w, h, 3, w * 3);
    }
};

// The state shared by the dialog's callbacks, each of which gets its address as data. The widgets
// belong to the window, so the pointers are good only while ChooseFont's local window lives.
struct FontPicker {
    Fl_Double_Window* window = nullptr;
    Fl_Hold_Browser* families = nullptr;
    Fl_Spinner* size = nullptr;
    Fl_Check_Button* bold = nullptr;
    Fl_Check_Button* italic = nullptr;
    Sample* sample = nullptr;
    bool ok = false;

    FontChoice Current() const
    {
        FontChoice c;
        // Browser lines count from 1 and 0 means no selection, which yields an empty face.
        int line = families->value();
        c.face = line > 0 ? families->text(line) : std::string();
        // The spinner shows whole points and FontChoice holds tenths, so 12 becomes 120.
        c.size = static_cast<int32_t>(size->value() * 10);
        c.bold = bold->value() != 0;
        c.italic = italic->value() != 0;
        return c;
    }
};

void FontPickerChanged(Fl_Widget*, void* data)
{
    auto* picker = static_cast<FontPicker*>(data);
    picker->sample->choice = picker->Current();
    picker->sample->redraw();
}

void FontPickerOk(Fl_Widget*, void* data)
{
    auto* picker = static_cast<FontPicker*>(data);
    // OK with no family selected counts as a cancel, so the caller never receives an empty face.
    picker->ok = picker->families->value() > 0;
    picker->window->hide();
}

void FontPickerCancel(Fl_Widget*, void* data) { static_cast<FontPicker*>(data)->window->hide(); }

} // namespace

// choice supplies the initial selection and must not be null. It is overwritten only when the user
// accepts; otherwise it stays as it was and the result is false.
bool ChooseFont(Window* owner, FontChoice* choice)
{
    FontPicker picker;
    Fl_Group::current(nullptr);
    Fl_Double_Window window(420, 330, "Font");
    picker.window = &window;
    picker.families = new Fl_Hold_Browser(10, 25, 220, 255, "Font:");
    picker.families->align(FL_ALIGN_TOP_LEFT);
    picker.size = new Fl_Spinner(290, 25, 70, 25, "Size:");
    picker.size->range(4, 144);
    picker.size->step(1);
    picker.bold = new Fl_Check_Button(240, 60, 100, 25, "Bold");
    picker.italic = new Fl_Check_Button(240, 90, 100, 25, "Italic");
    picker.sample = new Sample(240, 125, 170, 60);
    auto* ok = new Fl_Return_Button(240, 290, 80, 28, "OK");
    auto* cancel = new Fl_Button(330, 290, 80, 28, "Cancel");
    window.end();

    std::vector<std::string> names = ScalableFamilies();
    // Holds a browser line, counted from 1, so index i in names is line i + 1 and 0 means not
    // found yet.
    int select = 0;
    for (size_t i = 0; i < names.size(); i++) {
        picker.families->add(names[i].c_str());
        if (!choice->face.empty() && names[i] == choice->face) select = static_cast<int>(i) + 1;
    }
    if (!select && !names.empty()) {
        // A name the fonts do not list (a Windows typeface) shows its stand-in.
        TypefaceInfo info;
        if (FindTypeface(choice->face.c_str(), 0, &info))
            for (size_t i = 0; i < names.size(); i++)
                if (names[i] == info.family) select = static_cast<int>(i) + 1;
        if (!select) select = 1;
    }
    if (select) {
        picker.families->value(select);
        picker.families->middleline(select);
    }
    // Back from tenths to whole points, held to the spinner's range: 5 becomes 4, and 125 shows as
    // 12, which OK returns as 120.
    picker.size->value(std::clamp(choice->size / 10, 4, 144));
    picker.bold->value(choice->bold);
    picker.italic->value(choice->italic);
    for (Fl_Widget* w : {static_cast<Fl_Widget*>(picker.families), static_cast<Fl_Widget*>(picker.size),
                         static_cast<Fl_Widget*>(picker.bold), static_cast<Fl_Widget*>(picker.italic)}) {
        w->callback(FontPickerChanged, &picker);
        w->when(FL_WHEN_CHANGED);
    }
    ok->callback(FontPickerOk, &picker);
    cancel->callback(FontPickerCancel, &picker);
    // The close box and Escape take the same path as Cancel.
    window.callback(FontPickerCancel, &picker);
    // Setting values in code does not run the callbacks, so the first sample has to be filled in
    // by hand.
    picker.sample->choice = picker.Current();
    window.set_modal();
    PlaceOver(&window, owner);
    window.show();
    RunUntilHidden(&window);
    // The window is hidden by now but not destroyed, so its widgets can still be read for the
    // final choice.
    if (!picker.ok) return false;
    *choice = picker.Current();
    return true;
}

} // namespace plat::fltk
