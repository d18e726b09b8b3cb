// Dialogs of the toolkit back end: a modal window of widgets built from the
// running dialog (Dialog.h), one widget per control at the rectangle of the
// shared grid layout. The dialog stays the truth: every change to it is shown
// on its widget, and what the user does to a widget becomes the same user
// action a headless script plays, carried out through the dialog's procedure
// from our modal loop, never inside the toolkit's event handling.
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"
#include "platform/MessageQueue.h"
#include "platform/fltk/FltkInternal.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plat::fltk {

namespace {

class Presenter;

// Texts as the toolkit draws them: "@" would start a symbol. Buttons keep
// "&", which the toolkit underlines as our mnemonics mean; plain labels show
// the letter alone ("&&" is an ampersand).
std::string LabelText(const std::string& text, bool mnemonics = true)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '&' && !mnemonics) {
            if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
            continue;
        }
        if (c == '@') out += '@';
        out += c;
    }
    return out;
}

std::string WithoutCarriageReturns(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string WithCarriageReturns(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Where a widget reports to: its presenter and its control's index.
struct Link {
    Presenter* presenter = nullptr;
    int index = -1;
};

void Queue(const Link& link, DialogAction action);
bool Mirroring(const Link& link);

// Widgets tell the dialog when they take the keyboard focus.
template <typename Base>
class Tracked : public Base {
public:
    Tracked(int x, int y, int w, int h) : Base(x, y, w, h, nullptr) {}
    Link link;
    int id = -1;
    int handle(int event) override
    {
        const int used = Base::handle(event);
        if (event == FL_FOCUS && !Mirroring(link)) Queue(link, DialogAction::FocusOn(id));
        return used;
    }
};

// An edit that takes digits only: typed or pasted text holding anything
// else is refused whole; keys that move, select or delete work as ever.
class DigitsInput : public Fl_Input {
public:
    DigitsInput(int x, int y, int w, int h, const char* label) : Fl_Input(x, y, w, h, label) {}
    int handle(int event) override
    {
        const bool typed = event == FL_KEYBOARD && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
        if (typed || event == FL_PASTE) {
            const char* text = Fl::event_text();
            const int length = text ? Fl::event_length() : 0;
            // Keys that type no character (Tab, Enter, Backspace) go on as ever.
            const bool printable = length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f;
            if (event == FL_PASTE || printable)
                for (int i = 0; i < length; i++)
                    if (text[i] < '0' || text[i] > '9') return 1;
        }
        return Fl_Input::handle(event);
    }
};

// An owner-drawn area shows what the dialog's code drew into its control's
// window; a click on it is a click on the control.
class OwnerDrawnArea : public Fl_Box {
public:
    OwnerDrawnArea(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_NO_BOX); }
    Link link;
    int id = -1;
    Window* record = nullptr;

    void draw() override
    {
        PixelRows rows = GetWindowPicture(record);
        if (!rows.Valid()) {
            fl_color(FL_BACKGROUND_COLOR);
            fl_rectf(x(), y(), w(), h());
            return;
        }
        const int w = std::min(rows.width, this->w()), h = std::min(rows.height, this->h());
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
        const int step = rows.bitsPerPixel / 8;
        for (int row = 0; row < h; row++) {
            const uint8_t* src = rows.At(0, rows.height - 1 - row);
            uint8_t* dst = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(w) * 3u;
            for (int col = 0; col < w; col++, src += step, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        fl_draw_image(rgb.data(), x(), y(), w, h, 3, w * 3);
    }

    int handle(int event) override
    {
        const int ex = Fl::event_x() - x(), ey = Fl::event_y() - y();
        if (event == FL_PUSH) {
            Queue(link, DialogAction::PressButton(id));
            if (Fl::event_button() == FL_LEFT_MOUSE) Queue(link, DialogAction::PressAtPoint(id, ex, ey));
            return 1;
        }
        // Drags and the release reach the dialog as mouse messages (the
        // colour picker follows them).
        if (event == FL_DRAG && Fl::event_state(FL_BUTTON1)) {
            Queue(link, DialogAction::DragToPoint(id, ex, ey));
            return 1;
        }
        if (event == FL_RELEASE && Fl::event_button() == FL_LEFT_MOUSE) {
            Queue(link, DialogAction::ReleaseAtPoint(id, ex, ey));
            return 1;
        }
        return Fl_Box::handle(event);
    }
};

class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(int w, int h) : Fl_Double_Window(w, h) {}
    Link link;
    Window* record = nullptr;
    bool paints = false; // it has owner-drawn areas, which draw on paint

    int handle(int event) override
    {
        const int used = Fl_Double_Window::handle(event);
        if (used) return used;
        // Enter presses the default button when no widget took the key.
        if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            Queue(link, DialogAction::PressEnter());
            return 1;
        }
        return 0;
    }

    // The window's picture changed: it is drawn again, without the repaint
    // the dialog's code answers (that answer draws the picture).
    static constexpr uchar kPictureDamage = FL_DAMAGE_USER1;

    void draw() override
    {
        const bool whole = (damage() & (FL_DAMAGE_ALL | FL_DAMAGE_EXPOSE)) != 0;
        PixelRows rows = IsWindow(record) ? GetWindowPicture(record) : PixelRows{};
        if (rows.Valid() && (damage() & ~FL_DAMAGE_CHILD)) {
            // What the dialog drew on itself is its background.
            DrawBackground(rows);
            draw_children();
        } else {
            Fl_Double_Window::draw();
        }
        if (whole && paints) Queue(link, DialogAction::Repaint());
    }

    void DrawBackground(const PixelRows& rows)
    {
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(0, 0, w(), h());
        const int width = std::min(rows.width, w()), height = std::min(rows.height, h());
        if (width <= 0 || height <= 0) return;
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3u);
        const int step = rows.bitsPerPixel / 8;
        for (int row = 0; row < height; row++) {
            const uint8_t* src = rows.At(0, rows.height - 1 - row);
            uint8_t* dst = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 3u;
            for (int col = 0; col < width; col++, src += step, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        fl_draw_image(rgb.data(), 0, 0, width, height, 3, width * 3);
    }

    void resize(int x, int y, int w, int h) override
    {
        Fl_Double_Window::resize(x, y, w, h);
        if (Mirroring(link) || !IsWindow(record) || !shown()) return;
        // The user moved it: the record follows (its procedure reads the place
        // on OK). A new size goes through its procedure, which lays it out.
        record->rect = Rect{x, y, x + record->rect.Width(), y + record->rect.Height()};
        record->normalRect = record->rect;
        if (w != record->rect.Width() || h != record->rect.Height()) Queue(link, DialogAction::ResizeTo(w, h));
    }
};

void WindowClosed(Fl_Widget* widget, void*)
{
    auto* w = static_cast<DialogWindow*>(widget);
    const bool escape = Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
    Queue(w->link, escape ? DialogAction::PressEscape() : DialogAction::CloseBox());
}

class Presenter final : public Dialog::Presenter {
public:
    explicit Presenter(Dialog& dialog) : dialog(dialog) {}
    ~Presenter() override
    {
        // The widgets go before the text buffers they show. Nothing of the
        // toolkit's is handling an event of this window now: it ended from
        // our loop.
        if (window) {
            window->hide();
            delete window;
        }
    }

    Dialog& dialog;
    DialogWindow* window = nullptr;
    std::vector<Fl_Widget*> widgets;                   // by control index
    std::vector<std::unique_ptr<Fl_Text_Buffer>> buffers;
    std::vector<std::vector<Fl_Menu_Item>> menus;      // combo rows, by control index
    std::vector<std::vector<std::string>> menuTexts;
    std::vector<Link> links;                           // by control index
    std::deque<DialogAction> pending;
    int mirroring = 0;

    void Build();
    void Mirror(int index);
    void MirrorFocus();
    void Drain()
    {
        while (!pending.empty() && !dialog.HasEnded()) {
            DialogAction a = std::move(pending.front());
            pending.pop_front();
            dialog.Perform(a);
        }
    }

    void ControlChanged(int index) override { Mirror(index); }
    void FocusChanged() override { MirrorFocus(); }
    void DialogChanged() override
    {
        if (!window) return;
        ++mirroring;
        window->copy_label(GetWindowText(dialog.GetWindow()).c_str());
        const Rect r = dialog.GetWindow()->rect;
        if (window->x() != r.left || window->y() != r.top || window->w() != r.Width() || window->h() != r.Height())
            window->resize(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
        --mirroring;
    }
    void Ended() override
    {
        if (window) window->hide();
    }
    void PictureChanged() override
    {
        if (window && window->shown()) window->damage(DialogWindow::kPictureDamage);
    }
};

void Queue(const Link& link, DialogAction action)
{
    if (link.presenter) link.presenter->pending.push_back(std::move(action));
}

bool Mirroring(const Link& link) { return !link.presenter || link.presenter->mirroring > 0; }

template <typename W>
W* Make(Presenter* p, int index, const Rect& r)
{
    auto* w = new Tracked<W>(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
    w->link = Link{p, index};
    w->id = p->dialog.Controls()[static_cast<size_t>(index)].entry->id;
    return w;
}

int IdOf(const Link* link)
{
    return link->presenter->dialog.Controls()[static_cast<size_t>(link->index)].entry->id;
}

void InputChanged(Fl_Widget* w, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    Queue(*link, DialogAction::TypeText(IdOf(link), static_cast<Fl_Input*>(w)->value()));
}

void TextChanged(int, int inserted, int deleted, int, const char*, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link) || (!inserted && !deleted)) return;
    Presenter* p = link->presenter;
    Fl_Text_Buffer* buffer = p->buffers[static_cast<size_t>(link->index)].get();
    char* text = buffer->text();
    std::string typed = WithCarriageReturns(text ? text : "");
    free(text);
    // A replaced selection comes as a deletion and then an insertion: only
    // the newest text goes to the dialog. Each step mirrored back would put
    // the emptied text into the editor between them, and the keys typed
    // next would land before what was just typed.
    std::deque<DialogAction>& pending = p->pending;
    const int id = IdOf(link);
    if (!pending.empty() && pending.back().kind == DialogAction::Type && pending.back().id == id)
        pending.back().text = std::move(typed);
    else
        Queue(*link, DialogAction::TypeText(id, std::move(typed)));
}

void ButtonPressed(Fl_Widget*, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    // Enter reaches the default button as a shortcut: that is Enter, which
    // leaves the focus where it is.
    if (Fl::event() == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter))
        Queue(*link, DialogAction::PressEnter());
    else
        Queue(*link, DialogAction::PressButton(IdOf(link)));
}

void CheckPressed(Fl_Widget* w, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    const Dialog::Control& c = link->presenter->dialog.Controls()[static_cast<size_t>(link->index)];
    if (c.entry->kind == ControlKind::RadioButton) Queue(*link, DialogAction::SetCheck(c.entry->id, true));
    else Queue(*link, DialogAction::SetCheck(c.entry->id, static_cast<Fl_Button*>(w)->value() != 0));
}

void RowChosen(Fl_Widget* w, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    const int id = IdOf(link);
    if (auto* list = dynamic_cast<Fl_Browser*>(w)) {
        if (list->value() > 0) Queue(*link, DialogAction::Select(id, list->value() - 1));
    } else if (auto* choice = dynamic_cast<Fl_Choice*>(w)) {
        if (choice->value() >= 0) Queue(*link, DialogAction::Select(id, choice->value()));
    }
}

void EditableComboChanged(Fl_Widget* w, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    auto* combo = static_cast<Fl_Input_Choice*>(w);
    Dialog& d = link->presenter->dialog;
    const int id = IdOf(link);
    const std::string text = combo->value() ? combo->value() : "";
    // A row chosen from the list is a selection; anything else was typed.
    const Dialog::Control& c = d.Controls()[static_cast<size_t>(link->index)];
    if (Fl::event() != FL_KEYBOARD)
        for (size_t row = 0; row < c.rows.size(); row++)
            if (c.rows[row] == text) {
                Queue(*link, DialogAction::Select(id, static_cast<int>(row)));
                return;
            }
    Queue(*link, DialogAction::TypeText(id, text));
}

void ValueMoved(Fl_Widget* w, void* data)
{
    auto* link = static_cast<Link*>(data);
    if (Mirroring(*link)) return;
    double value = 0;
    if (auto* slider = dynamic_cast<Fl_Slider*>(w)) value = slider->value();
    else if (auto* spin = dynamic_cast<Fl_Spinner*>(w)) value = spin->value();
    Queue(*link, DialogAction::Slide(IdOf(link), static_cast<int>(value < 0 ? value - 0.5 : value + 0.5)));
}

void Presenter::Build()
{
    const Rect frame = dialog.GetWindow()->rect;
    Fl_Group::current(nullptr);
    window = new DialogWindow(std::max(1, frame.Width()), std::max(1, frame.Height()));
    window->link = Link{this, -1};
    window->record = dialog.GetWindow();
    window->copy_label(GetWindowText(dialog.GetWindow()).c_str());
    std::vector<Dialog::Control>& controls = dialog.Controls();
    widgets.assign(controls.size(), nullptr);
    buffers.resize(controls.size());
    menus.resize(controls.size());
    menuTexts.resize(controls.size());
    // The links live in a vector that is not resized again (widgets point at them).
    links.assign(controls.size(), Link{});
    for (size_t i = 0; i < controls.size(); i++) {
        const Dialog::Control& c = controls[i];
        const Rect r = c.window->rect;
        const int index = static_cast<int>(i);
        links[i] = Link{this, index};
        Link* link = &links[i];
        Fl_Widget* w = nullptr;
        switch (c.entry->kind) {
        case ControlKind::Label: {
            auto* box = new Fl_Box(r.left, r.top, r.Width(), r.Height());
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
            w = box;
            break;
        }
        case ControlKind::GroupBox: {
            auto* box = new Fl_Box(r.left, r.top, r.Width(), r.Height());
            box->box(FL_ENGRAVED_FRAME);
            box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
            w = box;
            break;
        }
        case ControlKind::Edit: {
            Fl_Input* input = (c.entry->flags & CF_DIGITS) ? static_cast<Fl_Input*>(Make<DigitsInput>(this, index, r))
                                                           : static_cast<Fl_Input*>(Make<Fl_Input>(this, index, r));
            input->when(FL_WHEN_CHANGED);
            input->callback(InputChanged, link);
            if (c.entry->flags & CF_READ_ONLY) input->readonly(1);
            w = input;
            break;
        }
        case ControlKind::MultiLineEdit: {
            buffers[i] = std::make_unique<Fl_Text_Buffer>();
            Fl_Text_Display* text = (c.entry->flags & CF_READ_ONLY)
                                        ? static_cast<Fl_Text_Display*>(Make<Fl_Text_Display>(this, index, r))
                                        : static_cast<Fl_Text_Display*>(Make<Fl_Text_Editor>(this, index, r));
            text->buffer(buffers[i].get());
            text->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
            text->textsize(13);
            buffers[i]->add_modify_callback(TextChanged, link);
            w = text;
            break;
        }
        case ControlKind::Button: {
            auto* b = Make<Fl_Button>(this, index, r);
            b->callback(ButtonPressed, link);
            w = b;
            break;
        }
        case ControlKind::DefaultButton: {
            auto* b = Make<Fl_Return_Button>(this, index, r);
            b->callback(ButtonPressed, link);
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = Make<Fl_Check_Button>(this, index, r);
            b->callback(CheckPressed, link);
            w = b;
            break;
        }
        case ControlKind::RadioButton: {
            // The dialog keeps the group: the toolkit's radio groups span a whole window.
            auto* b = Make<Fl_Round_Button>(this, index, r);
            b->type(FL_TOGGLE_BUTTON);
            b->callback(CheckPressed, link);
            w = b;
            break;
        }
        case ControlKind::ListBox: {
            auto* list = Make<Fl_Hold_Browser>(this, index, r);
            list->format_char(0);
            list->callback(RowChosen, link);
            w = list;
            break;
        }
        case ControlKind::ComboBox: {
            const Rect one{r.left, r.top, r.right, r.top + std::min(r.Height(), 26)};
            if (c.entry->flags & CF_EDITABLE) {
                auto* combo = Make<Fl_Input_Choice>(this, index, one);
                combo->when(FL_WHEN_CHANGED);
                combo->callback(EditableComboChanged, link);
                w = combo;
            } else {
                auto* choice = Make<Fl_Choice>(this, index, one);
                choice->callback(RowChosen, link);
                w = choice;
            }
            break;
        }
        case ControlKind::Slider: {
            auto* slider = Make<Fl_Slider>(this, index, r);
            slider->type(FL_HOR_NICE_SLIDER);
            slider->step(1);
            slider->callback(ValueMoved, link);
            w = slider;
            break;
        }
        case ControlKind::Spin: {
            auto* spin = Make<Fl_Spinner>(this, index, r);
            spin->type(FL_INT_INPUT);
            spin->step(1);
            spin->callback(ValueMoved, link);
            w = spin;
            break;
        }
        case ControlKind::OwnerDrawn: {
            auto* area = new OwnerDrawnArea(r.left, r.top, r.Width(), r.Height());
            area->link = *link;
            area->id = c.entry->id;
            area->record = c.window;
            window->paints = true;
            w = area;
            break;
        }
        }
        // The font the layout measured the texts in (the indicator of a check
        // box or radio button is as large as it, too).
        w->labelfont(FL_HELVETICA);
        w->labelsize(static_cast<int>(kDialogFontPixels));
        if (w->user_data() == nullptr) w->user_data(link);
        widgets[i] = w;
        Mirror(index);
    }
    window->end();
    window->callback(WindowClosed);
    window->set_modal();
    window->position(frame.left, frame.top);
    // Children keep their places when it grows (no resizable widget); the
    // dialog's own code moves them.
    window->resizable(nullptr);
    if (dialog.Template().resizable) window->size_range(frame.Width(), frame.Height());
    else window->size_range(frame.Width(), frame.Height(), frame.Width(), frame.Height());
}

void Presenter::Mirror(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= widgets.size() || !widgets[static_cast<size_t>(index)]) return;
    Fl_Widget* w = widgets[static_cast<size_t>(index)];
    const Dialog::Control& c = dialog.Controls()[static_cast<size_t>(index)];
    if (!IsWindow(c.window)) return;
    ++mirroring;
    const std::string text = GetWindowText(c.window);
    switch (c.entry->kind) {
    case ControlKind::Label:
    case ControlKind::GroupBox:
        w->copy_label(LabelText(text, false).c_str());
        break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        w->copy_label(LabelText(text).c_str());
        // A push button whose check is set shows pressed (a choice of two).
        static_cast<Fl_Button*>(w)->value(c.check != BST_UNCHECKED);
        break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        w->copy_label(LabelText(text).c_str());
        static_cast<Fl_Button*>(w)->value(c.check != BST_UNCHECKED);
        break;
    case ControlKind::Edit: {
        auto* input = static_cast<Fl_Input*>(w);
        if (text != (input->value() ? input->value() : "")) input->value(text.c_str());
        break;
    }
    case ControlKind::MultiLineEdit: {
        Fl_Text_Buffer* buffer = buffers[static_cast<size_t>(index)].get();
        char* now = buffer->text();
        const std::string shown = WithoutCarriageReturns(text);
        if (shown != (now ? now : "")) {
            // The text set from the dialog keeps the editor's insert
            // position where it can, as the user's own edits do.
            auto* editor = dynamic_cast<Fl_Text_Editor*>(w);
            const int at = editor ? editor->insert_position() : 0;
            buffer->text(shown.c_str());
            if (editor) editor->insert_position(std::min(at, buffer->length()));
        }
        free(now);
        break;
    }
    case ControlKind::ListBox: {
        auto* list = static_cast<Fl_Hold_Browser*>(w);
        bool same = list->size() == static_cast<int>(c.rows.size());
        for (int k = 0; same && k < list->size(); k++) same = c.rows[static_cast<size_t>(k)] == list->text(k + 1);
        if (!same) {
            list->clear();
            for (const std::string& row : c.rows) list->add(row.c_str());
        }
        list->value(c.selection + 1);
        break;
    }
    case ControlKind::ComboBox: {
        // Rows as menu items of our own, so their texts are shown as they are.
        std::vector<std::string>& texts = menuTexts[static_cast<size_t>(index)];
        std::vector<Fl_Menu_Item>& items = menus[static_cast<size_t>(index)];
        texts.clear();
        for (const std::string& row : c.rows) texts.push_back(LabelText(row));
        items.assign(texts.size() + 1, Fl_Menu_Item{});
        for (size_t k = 0; k < texts.size(); k++) items[k].text = texts[k].c_str();
        if (auto* combo = dynamic_cast<Fl_Input_Choice*>(w)) {
            combo->menubutton()->menu(items.data());
            if (text != (combo->value() ? combo->value() : "")) combo->value(text.c_str());
        } else {
            auto* choice = static_cast<Fl_Choice*>(w);
            choice->menu(items.data());
            if (c.selection >= 0) choice->value(c.selection);
            else choice->value(static_cast<const Fl_Menu_Item*>(nullptr));
            choice->redraw();
        }
        break;
    }
    case ControlKind::Slider: {
        auto* slider = static_cast<Fl_Slider*>(w);
        slider->bounds(c.rangeMin, c.rangeMax);
        slider->value(c.position);
        break;
    }
    case ControlKind::Spin: {
        auto* spin = static_cast<Fl_Spinner*>(w);
        spin->range(c.rangeMin, c.rangeMax);
        spin->value(c.position);
        break;
    }
    case ControlKind::OwnerDrawn:
        w->redraw();
        break;
    }
    const Rect r = c.window->rect;
    if (c.entry->kind != ControlKind::ComboBox && (w->x() != r.left || w->y() != r.top || w->w() != r.Width() || w->h() != r.Height()))
        w->resize(r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()));
    if (c.window->enabled) w->activate();
    else w->deactivate();
    if (c.window->shown) w->show();
    else w->hide();
    w->redraw();
    --mirroring;
}

void Presenter::MirrorFocus()
{
    Dialog::Control* c = dialog.FindWindow(GetFocus());
    if (!c || !window || !window->shown()) return;
    Fl_Widget* w = widgets[static_cast<size_t>(dialog.IndexOf(c))];
    if (auto* combo = dynamic_cast<Fl_Input_Choice*>(w)) w = combo->input();
    if (!w || Fl::focus() == w) return;
    ++mirroring;
    w->take_focus();
    // A text field the dialog puts the focus in holds its whole text
    // selected, so what the user types replaces it (a click in the field
    // places the caret instead: that focus is the user's, not mirrored).
    if (auto* input = dynamic_cast<Fl_Input_*>(w); input && Fl::focus() == w) input->position(input->size(), 0);
    --mirroring;
}

} // namespace

void RunDialog(Dialog& dialog)
{
    auto presenter = std::make_unique<Presenter>(dialog);
    presenter->Build();
    dialog.SetPresenter(presenter.get());
    presenter->window->show();
    presenter->MirrorFocus();
    detail::RunModalLoop(
        [](void* p) {
            auto* presenter = static_cast<Presenter*>(p);
            presenter->Drain();
            return presenter->dialog.HasEnded();
        },
        presenter.get());
    // A quit ends the loop early: the dialog is cancelled.
    if (!dialog.HasEnded()) dialog.End(2);
    dialog.SetPresenter(nullptr);
}

namespace {

std::vector<std::unique_ptr<Presenter>>& ModelessPresenters()
{
    static std::vector<std::unique_ptr<Presenter>> presenters;
    return presenters;
}

} // namespace

void ShowModeless(Dialog& dialog)
{
    auto presenter = std::make_unique<Presenter>(dialog);
    presenter->Build();
    // Above its owner, while the owner's own windows go on taking input.
    presenter->window->clear_modal_states();
    presenter->window->set_non_modal();
    dialog.SetPresenter(presenter.get());
    presenter->window->show();
    presenter->MirrorFocus();
    ModelessPresenters().push_back(std::move(presenter));
}

void ServeModeless(Dialog& dialog)
{
    // Its widgets' events were queued while the caller's pump ran the toolkit.
    for (auto& p : ModelessPresenters())
        if (&p->dialog == &dialog) p->Drain();
}

void HideModeless(Dialog& dialog)
{
    auto& all = ModelessPresenters();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (&(*it)->dialog != &dialog) continue;
        dialog.SetPresenter(nullptr);
        all.erase(it);
        return;
    }
}

void DialogRecordChanged(Window* record)
{
    Dialog* d = DialogOf(record);
    if (d) {
        if (Dialog::Presenter* p = d->GetPresenter()) p->DialogChanged();
        return;
    }
    d = DialogOfControl(record);
    if (!d || !d->GetPresenter()) return;
    if (Dialog::Control* c = d->FindWindow(record)) d->GetPresenter()->ControlChanged(d->IndexOf(c));
}

void DialogPictureChanged(Window* record)
{
    Dialog* d = DialogOf(record);
    if (!d) return DialogRecordChanged(record);
    if (Dialog::Presenter* p = d->GetPresenter()) p->PictureChanged();
}

} // namespace plat::fltk
