// The toolkit back end: each window record that is shown gets an FLTK window
// (a GL window for OpenGL classes), kept in the record's back-end data; toolkit
// events become the program's messages; menu bars, popups, boxes and pickers
// are toolkit widgets. The records stay the truth: the toolkit windows follow
// them, and what the user does to a top level (size, close) comes back as the
// messages the program expects.
#include "platform/fltk/FltkBackend.h"

#include "platform/Drawing2D.h"
#include "platform/GLBackend.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"
#include "platform/fltk/FltkInternal.h"

#include <cctype>
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <FL/x.H>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {

namespace fltk {

namespace {

constexpr int kMenuBarHeight = 25;
constexpr Fl_Labeltype kMenuLabel = FL_FREE_LABELTYPE;

std::vector<std::function<void()>>& Deferred()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

// Work that calls window procedures is done after the toolkit's event
// handling returns, never inside it (a procedure may destroy the window).
void Defer(std::function<void()> action) { Deferred().push_back(std::move(action)); }

bool menusDirty = false;
int foreignModalDepth = 0;
bool inForeignPump = false;

// Held modifiers follow the toolkit's state at every input event, so a key
// released while another window had the focus is not seen as held.
void SyncModifiers()
{
    int state = Fl::event_state();
    SetKeyHeld(VK_SHIFT, (state & FL_SHIFT) != 0);
    SetKeyHeld(VK_CONTROL, (state & FL_CTRL) != 0);
    SetKeyHeld(VK_MENU, (state & FL_ALT) != 0);
}

// The program's key code of a toolkit key; 0 when it has none.
int VirtualKey(int key)
{
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    if (key >= FL_KP + '0' && key <= FL_KP + '9') return VK_NUMPAD0 + (key - FL_KP - '0');
    if (key >= FL_F + 1 && key <= FL_F + 12) return VK_F1 + (key - FL_F - 1);
    switch (key) {
    case ' ': return VK_SPACE;
    case FL_BackSpace: return VK_BACK;
    case FL_Tab: return VK_TAB;
    case FL_Enter: return VK_RETURN;
    case FL_KP_Enter: return VK_RETURN;
    case FL_Escape: return VK_ESCAPE;
    case FL_Pause: return VK_PAUSE;
    case FL_Caps_Lock: return VK_CAPITAL;
    case FL_Page_Up: return VK_PRIOR;
    case FL_Page_Down: return VK_NEXT;
    case FL_End: return VK_END;
    case FL_Home: return VK_HOME;
    case FL_Left: return VK_LEFT;
    case FL_Up: return VK_UP;
    case FL_Right: return VK_RIGHT;
    case FL_Down: return VK_DOWN;
    case FL_Insert: return VK_INSERT;
    case FL_Delete: return VK_DELETE;
    case FL_Shift_L: case FL_Shift_R: return VK_SHIFT;
    case FL_Control_L: case FL_Control_R: return VK_CONTROL;
    case FL_Alt_L: case FL_Alt_R: return VK_MENU;
    case FL_Num_Lock: return VK_NUMLOCK;
    case FL_Scroll_Lock: return VK_SCROLL;
    case FL_KP + '*': return VK_MULTIPLY;
    case FL_KP + '+': return VK_ADD;
    case FL_KP + '-': return VK_SUBTRACT;
    case FL_KP + '.': return VK_DECIMAL;
    case FL_KP + '/': return VK_DIVIDE;
    case '-': return VK_OEM_MINUS;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '.': return VK_OEM_PERIOD;
    case ';': return VK_OEM_1;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
    }
}

// The character a key-down gave (Latin-1 range), 0 for none.
uint32_t KeyCharacter()
{
    const char* text = Fl::event_text();
    int length = Fl::event_length();
    if (!text || length <= 0) return 0;
    unsigned c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) return c == 0x7F ? 0 : c;
    int used = 0;
    unsigned code = fl_utf8decode(text, text + length, &used);
    return code <= 0xFF ? code : 0;
}

Window* TopRecord(Window* window)
{
    while (window && window->parent) window = window->parent;
    return window;
}

bool Inside(const Window* window, const Window* ancestor)
{
    for (const Window* w = window; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

class KxMenuBar;
bool MenuBarTakesKey(KxMenuBar* bar, int virtualKey);

// What every toolkit window of ours does with events, whatever its kind.
struct Presence {
    Window* record = nullptr;
    KxMenuBar* bar = nullptr;
    bool syncing = false; // geometry is being set from the record: no echo back
};

Presence* PresenceOf(Fl_Window* w);

int ClientTop(const Window* record) { return record ? record->clientTop : 0; }

// The window's X window and visual when it is on the screen and its pixels
// are 8 bits each of red, green and blue (0xRRGGBB as a pixel value, 32 bits
// stored least significant byte first: blue, green, red, spare).
bool TrueColourOnScreen(Window* record, ::Window* xid, Visual** visual)
{
    Fl_Window* w = WindowOf(record);
    if (!w || !w->shown() || !w->visible()) return false;
    *xid = fl_xid(w);
    XWindowAttributes a{};
    if (!*xid || !XGetWindowAttributes(fl_display, *xid, &a) || a.map_state != IsViewable || !a.visual) return false;
    *visual = a.visual;
    return a.depth == 24 && a.visual->c_class == TrueColor && a.visual->red_mask == 0xFF0000 &&
           a.visual->green_mask == 0xFF00 && a.visual->blue_mask == 0xFF;
}

void PostMouse(Window* record, uint32_t message, Fl_Window* self)
{
    Window* target = record;
    int x = Fl::event_x(), y = Fl::event_y() - ClientTop(record);
    Window* capture = GetCapture();
    if (capture && capture != record) {
        target = capture;
        x = Fl::event_x_root();
        y = Fl::event_y_root();
        ScreenToClient(capture, x, y);
    }
    (void)self;
    SetCursorPos(Fl::event_x_root(), Fl::event_y_root());
    PostMessage(target, message, MouseKeyFlags(), MakeLParam(x, y));
}

std::vector<std::string> DroppedPaths(const char* text, int length)
{
    std::vector<std::string> paths;
    std::string all(text ? text : "", text ? static_cast<size_t>(length) : 0);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("file://", 0) == 0) {
            line = line.substr(7);
            size_t slash = line.find('/');
            line = slash == std::string::npos ? std::string() : line.substr(slash);
            std::string decoded;
            for (size_t i = 0; i < line.size(); i++) {
                if (line[i] == '%' && i + 2 < line.size() && isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                    isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                    decoded += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    decoded += line[i];
                }
            }
            line = decoded;
        }
        if (!line.empty()) paths.push_back(line);
    }
    return paths;
}

// Whether the pointer is over a child window of ours, which the toolkit hands
// the event to itself (a top level sees its children's pointer events first).
bool OverChildWindow(Fl_Window* self)
{
    const int x = Fl::event_x(), y = Fl::event_y();
    for (int i = self->children() - 1; i >= 0; i--) {
        Fl_Widget* c = self->child(i);
        if (c->as_window() && c->visible() && x >= c->x() && x < c->x() + c->w() && y >= c->y() && y < c->y() + c->h())
            return true;
    }
    return false;
}

// The toolkit's events become the program's messages.
int HandleEvent(Fl_Window* self, Presence& p, int event)
{
    Window* record = p.record;
    if (!record || !IsWindow(record)) return -1;
    switch (event) {
    case FL_PUSH:
    case FL_MOVE:
    case FL_MOUSEWHEEL:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
    case FL_PASTE:
        if (OverChildWindow(self)) return -1;
        break;
    default:
        break;
    }
    switch (event) {
    case FL_PUSH: {
        if (!record->parent && Fl::event_y() < record->clientTop) return -1; // the menu bar's
        SyncModifiers();
        int button = Fl::event_button();
        int vk = button == FL_LEFT_MOUSE ? VK_LBUTTON : button == FL_MIDDLE_MOUSE ? VK_MBUTTON : VK_RBUTTON;
        SetKeyHeld(vk, true);
        bool twice = Fl::event_clicks() > 0;
        uint32_t message = button == FL_LEFT_MOUSE     ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                           : button == FL_MIDDLE_MOUSE ? (twice ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN)
                                                       : (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
        PostMouse(record, message, self);
        if (Fl::focus() != self) Fl::focus(self);
        return 1;
    }
    case FL_RELEASE: {
        SyncModifiers();
        int button = Fl::event_button();
        int vk = button == FL_LEFT_MOUSE ? VK_LBUTTON : button == FL_MIDDLE_MOUSE ? VK_MBUTTON : VK_RBUTTON;
        SetKeyHeld(vk, false);
        uint32_t message = button == FL_LEFT_MOUSE ? WM_LBUTTONUP : button == FL_MIDDLE_MOUSE ? WM_MBUTTONUP : WM_RBUTTONUP;
        PostMouse(record, message, self);
        return 1;
    }
    case FL_MOVE:
    case FL_DRAG:
        if (event == FL_MOVE && !record->parent && Fl::event_y() < record->clientTop) return -1;
        SyncModifiers();
        PostMouse(record, WM_MOUSEMOVE, self);
        return 1;
    case FL_ENTER:
        // The pointer that comes into a window has moved there: a pointer
        // that jumps in (a tablet, a warp) is otherwise unseen until it moves
        // again.
        if (!OverChildWindow(self) && (record->parent || Fl::event_y() >= record->clientTop)) {
            SyncModifiers();
            PostMouse(record, WM_MOUSEMOVE, self);
        }
        return 1;
    case FL_LEAVE:
        if (TakeMouseLeaveRequest(record)) PostMessage(record, WM_MOUSELEAVE, 0, 0);
        return 1;
    case FL_MOUSEWHEEL: {
        int dy = Fl::event_dy();
        if (!dy) return 0;
        SyncModifiers();
        Window* target = GetCapture() ? GetCapture() : record;
        // One notch away from the user is +120; the toolkit counts it as -1.
        WPARAM wParam = (MouseKeyFlags() & 0xFFFF) | (static_cast<WPARAM>(static_cast<uint16_t>(-dy * WHEEL_DELTA)) << 16);
        PostMessage(target, WM_MOUSEWHEEL, wParam, MakeLParam(Fl::event_x_root(), Fl::event_y_root()));
        return 1;
    }
    case FL_FOCUS: {
        Window* top = TopRecord(record);
        Defer([top] {
            if (IsWindow(top) && !Inside(GetFocus(), top)) SetFocus(top);
        });
        return 1;
    }
    case FL_UNFOCUS: {
        // The keyboard went to another program, or to a box or dialog whose
        // keys the program does not see: the key releases that follow go
        // there. The top level is told it lost the focus (to no window of
        // ours, wParam 0), so that whoever waits for a key to come up lets go
        // of it. The toolkit sends this to every parent of the widget that had
        // the focus, so the top level alone answers it.
        if (record->parent) return 1;
        Window* top = record;
        Defer([top] {
            if (!IsWindow(top)) return;
            Fl_Widget* now = Fl::focus();
            Fl_Window* nowTop = now ? (now->as_window() ? now->as_window() : now->window()) : nullptr;
            if (nowTop) nowTop = nowTop->top_window();
            Presence* p = PresenceOf(nowTop);
            if (p && p->record) return; // to a window of ours: its keys come to the program
            if (!now) {
                // Another program has the keyboard: no modifier is held here.
                SetKeyHeld(VK_SHIFT, false);
                SetKeyHeld(VK_CONTROL, false);
                SetKeyHeld(VK_MENU, false);
            }
            PostMessage(top, WM_KILLFOCUS, 0, 0);
        });
        return 1;
    }
    case FL_KEYDOWN:
    case FL_KEYUP: {
        SyncModifiers();
        int key = Fl::event_key();
        int vk = VirtualKey(key);
        if (!vk) return 0;
        bool down = event == FL_KEYDOWN;
        bool alt = (Fl::event_state() & FL_ALT) != 0;
        Window* top = TopRecord(record);
        Window* focus = GetFocus();
        Window* target = Inside(focus, top) ? focus : top;
        bool system = vk == VK_MENU || vk == VK_F1 + 9; // Alt and F10 are the system keys
        // Alt+letter of a menu's mnemonic opens that menu and is nothing else:
        // the letter must not also reach the program as a key (Alt+R would
        // open the Render menu and pick the tool of R as well).
        if (down && alt && vk != VK_MENU && !(Fl::event_state() & FL_CTRL)) {
            Presence* tp = PresenceOf(self->top_window());
            if (tp && MenuBarTakesKey(tp->bar, vk)) return 0;
        }
        DeliverKey(target, vk, down, system, alt && vk != VK_MENU, down ? KeyCharacter() : 0);
        // With Alt held the toolkit goes on to the menu bar's mnemonics.
        return alt && vk != VK_MENU ? 0 : 1;
    }
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
        return record->acceptsFiles ? 1 : 0;
    case FL_PASTE:
        if (!record->acceptsFiles) return 0;
        DropFiles(record, DroppedPaths(Fl::event_text(), Fl::event_length()));
        return 1;
    default:
        return -1;
    }
}

void CloseRequested(Fl_Widget* widget, void*);
bool MaximizedByManager(Fl_Window* w);

// A toolkit window of ours: 2D (double-buffered, showing the record's picture)
// or GL. Base is Fl_Double_Window or Fl_Gl_Window.
template <typename Base>
class KxWindow : public Base {
public:
    KxWindow(Window* record, int x, int y, int w, int h) : Base(x, y, w, h)
    {
        presence.record = record;
        Base::end();
        Base::resizable(nullptr); // the program lays its children out itself
        Base::callback(CloseRequested);
        Base::box(FL_FLAT_BOX);
    }
    Presence presence;

    int handle(int event) override
    {
        int handled = HandleEvent(this, presence, event);
        if (handled >= 0) return handled;
        return Base::handle(event);
    }

    void resize(int x, int y, int w, int h) override
    {
        Base::resize(x, y, w, h);
        if (presence.syncing) return;
        Window* record = presence.record;
        if (!record || record->parent) return;
        // The user (or the window manager) moved or sized a top level.
        bool maximized = MaximizedByManager(this);
        Defer([record, x, y, w, h, maximized] {
            if (!IsWindow(record)) return;
            if (maximized != record->maximized) {
                if (maximized) record->normalRect = record->rect;
                record->maximized = maximized;
            }
            if (record->rect.left == x && record->rect.top == y && record->rect.Width() == w &&
                record->rect.Height() == h)
                return;
            MoveWindow(record, x, y, w, h, false);
        });
    }

    void draw() override
    {
        if constexpr (std::is_same_v<Base, Fl_Double_Window>) {
            Base::draw();
            DrawPicture();
        }
    }

    void flush() override
    {
        if constexpr (std::is_same_v<Base, Fl_Gl_Window>) {
            // The program paints GL windows itself: an expose asks it to.
            if (presence.record && IsWindow(presence.record)) PostMessage(presence.record, WM_PAINT, 0, 0);
        } else {
            Base::flush();
        }
    }

private:
    void DrawPicture()
    {
        Window* record = presence.record;
        if (!record || !IsWindow(record)) return;
        PixelRows rows = GetWindowPicture(record);
        if (!rows.Valid()) return;
        const int top = ClientTop(record);
        const int w = std::min(rows.width, Base::w());
        const int h = std::min(rows.height, Base::h() - top);
        if (w <= 0 || h <= 0) return;
        // Shown child windows hide the picture where they lie (the frame's
        // views and panes cover most of it): only what shows is converted
        // and sent to the server.
        std::vector<PictureRect> children;
        for (int i = 0; i < Base::children(); i++) {
            const Fl_Window* child = Base::child(i)->as_window();
            if (child && child->visible()) children.push_back({child->x(), child->y() - top, child->w(), child->h()});
        }
        const int step = rows.bitsPerPixel / 8;
        for (const PictureRect& part : UncoveredParts(w, h, children)) {
            // Bottom-up BGR(A) rows become top-down RGB for the toolkit.
            rgb.resize(static_cast<size_t>(part.width) * static_cast<size_t>(part.height) * 3u);
            for (int y = 0; y < part.height; y++) {
                const uint8_t* src = rows.At(part.x, rows.height - 1 - (part.y + y));
                uint8_t* dst = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(part.width) * 3u;
                for (int x = 0; x < part.width; x++, src += step, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            }
            fl_draw_image(rgb.data(), part.x, top + part.y, part.width, part.height, 3, part.width * 3);
        }
    }
    std::vector<uint8_t> rgb;
};

using Kx2D = KxWindow<Fl_Double_Window>;
using KxGL = KxWindow<Fl_Gl_Window>;

// A top level of a CLASS_TEXT class: its record's body in a read-only text
// display that fills it. The display takes its own keys and mouse (scrolling,
// selecting, copying); closing asks the record's procedure as other windows do.
class KxText : public Fl_Double_Window {
public:
    KxText(Window* record, int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h)
    {
        presence.record = record;
        display = new Fl_Text_Display(0, 0, w, h);
        display->buffer(&buffer);
        display->textfont(FL_COURIER);
        display->textsize(13);
        display->box(FL_FLAT_BOX);
        end();
        resizable(display);
        callback(CloseRequested);
    }
    ~KxText() override { display->buffer(nullptr); }

    // Shows what the record's body holds now, scrolled to its end.
    void ShowBody(const std::string& body)
    {
        const char* old = buffer.text();
        const size_t shown = std::strlen(old);
        const bool grows = shown <= body.size() && body.compare(0, shown, old) == 0;
        std::free(const_cast<char*>(old));
        if (grows) buffer.append(body.c_str() + shown);
        else buffer.text(body.c_str());
        display->insert_position(buffer.length());
        display->show_insert_position();
    }

    void resize(int x, int y, int w, int h) override
    {
        Fl_Double_Window::resize(x, y, w, h);
        if (presence.syncing) return;
        Window* record = presence.record;
        Defer([record, x, y, w, h] {
            if (!IsWindow(record)) return;
            if (record->rect.left == x && record->rect.top == y && record->rect.Width() == w &&
                record->rect.Height() == h)
                return;
            MoveWindow(record, x, y, w, h, false);
        });
    }

    Presence presence;
    Fl_Text_Buffer buffer;
    Fl_Text_Display* display = nullptr;
};

void CloseRequested(Fl_Widget* widget, void*)
{
    // The close box asks; the program answers (it may refuse or ask to save).
    // Escape reaches the window as a key, not as a close.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    auto* w = static_cast<Fl_Window*>(widget);
    if (Presence* p = PresenceOf(w); p && p->record && IsWindow(p->record))
        PostMessage(p->record, WM_CLOSE, 0, 0);
}

Presence* PresenceOf(Fl_Window* w)
{
    if (!w) return nullptr;
    if (auto* gl = dynamic_cast<KxGL*>(w)) return &gl->presence;
    if (auto* d = dynamic_cast<Kx2D*>(w)) return &d->presence;
    if (auto* t = dynamic_cast<KxText*>(w)) return &t->presence;
    return nullptr;
}

// --- Menus -------------------------------------------------------------------------

void MenuLabelDraw(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align)
{
    std::string text = label->value ? label->value : "";
    std::string left = MenuLabel(text), right = MenuAccelerator(text);
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(left.c_str(), x, y, w, h, static_cast<Fl_Align>(align | FL_ALIGN_LEFT), nullptr, 0);
    if (!right.empty()) fl_draw(right.c_str(), x, y, w - 4, h, static_cast<Fl_Align>(FL_ALIGN_RIGHT), nullptr, 0);
}

void MenuLabelMeasure(const Fl_Label* label, int& w, int& h)
{
    std::string text = label->value ? label->value : "";
    std::string left = MenuLabel(text), right = MenuAccelerator(text);
    fl_font(label->font, label->size);
    int lw = 0, lh = 0;
    fl_measure(left.c_str(), lw, lh, 0);
    w = lw;
    h = lh;
    if (!right.empty()) {
        int rw = 0, rh = 0;
        fl_measure(right.c_str(), rw, rh, 0);
        w += 30 + rw;
    }
}

struct MenuPick {
    uint32_t id;
    bool disabled;
};

// The toolkit's item array for a menu model: sub-menus inline, separators as
// dividers under the item before them. Picks hold the ids (user data).
void BuildItems(const Menu* menu, std::vector<Fl_Menu_Item>& out, std::vector<std::unique_ptr<MenuPick>>& picks,
                std::vector<std::unique_ptr<std::string>>& texts, Fl_Callback* callback, int depth = 0)
{
    if (!IsMenu(menu) || depth > 16) return;
    for (const MenuItem& it : menu->items) {
        if (it.flags & MF_SEPARATOR) {
            if (!out.empty() && out.back().text) out.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        Fl_Menu_Item item{};
        texts.push_back(std::make_unique<std::string>(it.text));
        item.text = texts.back()->c_str();
        item.labeltype(kMenuLabel);
        if (it.flags & MF_GRAYED) item.flags |= FL_MENU_INACTIVE;
        if (it.flags & MF_CHECKED) item.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if ((it.flags & MF_POPUP) && IsMenu(it.subMenu)) {
            item.flags |= FL_SUBMENU;
            out.push_back(item);
            BuildItems(it.subMenu, out, picks, texts, callback, depth + 1);
            out.push_back(Fl_Menu_Item{}); // ends the sub-menu
            continue;
        }
        if (it.flags & MF_POPUP) {
            // A sub-menu entry still waiting for its sub-menu opens nothing.
            item.flags |= FL_SUBMENU;
            out.push_back(item);
            out.push_back(Fl_Menu_Item{});
            continue;
        }
        picks.push_back(std::make_unique<MenuPick>(MenuPick{it.id, (it.flags & MF_DISABLED) != 0}));
        item.callback_ = callback;
        item.user_data_ = picks.back().get();
        out.push_back(item);
    }
}

void MenuChosen(Fl_Widget* widget, void* data);

class KxMenuBar : public Fl_Menu_Bar {
public:
    KxMenuBar(Window* record, int x, int y, int w, int h) : Fl_Menu_Bar(x, y, w, h), record(record)
    {
        box(FL_FLAT_BOX);
        textsize(14);
    }
    Window* record;

    void Rebuild()
    {
        items.clear();
        picks.clear();
        texts.clear();
        if (IsWindow(record) && IsMenu(record->menu)) BuildItems(record->menu, items, picks, texts, MenuChosen);
        items.push_back(Fl_Menu_Item{});
        menu(items.data());
        redraw();
    }

    int handle(int event) override
    {
        bool opening = event == FL_PUSH ||
                       (event == FL_SHORTCUT && menu() && menu()->find_shortcut(nullptr, true) != nullptr);
        if (opening && IsWindow(record)) {
            // The program sets checks and enables before the bar opens.
            SendMessage(record, WM_INITMENU, reinterpret_cast<WPARAM>(record->menu), 0);
            if (!IsWindow(record)) return 1;
            Rebuild();
        }
        if (event == FL_SHORTCUT && !opening) return 0; // accelerator texts are shown only
        const int used = Fl_Menu_Bar::handle(event);
        if (opening && event == FL_SHORTCUT) ReleaseAltTakenByMenu();
        return used;
    }

private:
    // The open menu takes the key events, the release of the Alt that opened
    // it (Alt+letter) too: the program would go on treating Alt as held (the
    // view's turning ball stays on). Tell it of a release it missed.
    void ReleaseAltTakenByMenu()
    {
        if (Fl::get_key(FL_Alt_L) || Fl::get_key(FL_Alt_R)) return;
        Window* target = IsWindow(record) ? TopRecord(record) : nullptr;
        DeliverKey(target && Inside(GetFocus(), target) ? GetFocus() : target, VK_MENU, false, true, false, 0);
    }

    std::vector<Fl_Menu_Item> items;
    std::vector<std::unique_ptr<MenuPick>> picks;
    std::vector<std::unique_ptr<std::string>> texts;
};

// Whether a title of the bar is marked with this key ("&Render" for R) and
// can open.
bool MenuBarTakesKey(KxMenuBar* bar, int virtualKey)
{
    if (!bar || !bar->visible() || !IsWindow(bar->record) || !IsMenu(bar->record->menu)) return false;
    if (virtualKey > 0xFF || !std::isalnum(virtualKey)) return false;
    for (const MenuItem& it : bar->record->menu->items) {
        if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
        const std::string& t = it.text;
        for (size_t i = 0; i + 1 < t.size(); i++) {
            if (t[i] != '&') continue;
            if (t[i + 1] == '&') { // "&&" is a plain ampersand
                i++;
                continue;
            }
            if (std::toupper(static_cast<unsigned char>(t[i + 1])) == virtualKey) return true;
            break;
        }
    }
    return false;
}

void MenuChosen(Fl_Widget* widget, void* data)
{
    auto* pick = static_cast<MenuPick*>(data);
    auto* bar = dynamic_cast<KxMenuBar*>(widget);
    if (!pick || pick->disabled || !bar || !IsWindow(bar->record)) return;
    PostMessage(bar->record, WM_COMMAND, pick->id, 0);
}

// --- Windows -----------------------------------------------------------------------

Fl_Window* Make(Window* record);

void SetGeometry(Window* record, Fl_Window* w)
{
    Presence* p = PresenceOf(w);
    int x = record->rect.left, y = record->rect.top;
    if (record->parent) y += record->parent->clientTop;
    int width = std::max(1, record->rect.Width()), height = std::max(1, record->rect.Height());
    if (p) p->syncing = true;
    if (w->x() != x || w->y() != y || w->w() != width || w->h() != height) w->resize(x, y, width, height);
    if (p) {
        if (p->bar) p->bar->resize(0, 0, width, kMenuBarHeight);
        p->syncing = false;
    }
}

void ApplyState(Window* record, Fl_Window* w)
{
    Presence* p = PresenceOf(w);
    SetGeometry(record, w);
    if (!record->parent) {
        w->copy_label(record->text.c_str());
        if (record->style & WS_POPUP) {
            if (!w->shown()) w->border(0);
        } else {
            w->size_range(std::max(1, record->minWidth), std::max(1, record->minHeight));
        }
        // The menu bar.
        bool wantBar = IsMenu(record->menu);
        if (wantBar && p && !p->bar) {
            p->bar = new KxMenuBar(record, 0, 0, w->w(), kMenuBarHeight);
            w->add(p->bar);
        } else if (!wantBar && p && p->bar) {
            w->remove(p->bar);
            Fl::delete_widget(p->bar);
            p->bar = nullptr;
        }
        if (p && p->bar) p->bar->Rebuild();
    }
    if (record->enabled) w->activate();
    else w->deactivate();
    // A new window counts as visible before it was ever shown. A child made
    // while its parent is already on the screen must be shown itself; one
    // made earlier comes up with its parent.
    const bool onScreen = w->visible() && w->shown();
    const bool parentUp = !w->parent() || (w->window() && w->window()->shown());
    if (record->shown && !onScreen && parentUp) w->show();
    else if (!record->shown && w->visible()) w->hide();
}

Fl_Window* Make(Window* record)
{
    if (auto* w = static_cast<Fl_Window*>(record->backendData)) return w;
    Fl_Window* parent = record->parent ? Make(record->parent) : nullptr;
    Fl_Group::current(nullptr);
    int x = record->rect.left, y = record->rect.top + (record->parent ? record->parent->clientTop : 0);
    int width = std::max(1, record->rect.Width()), height = std::max(1, record->rect.Height());
    Fl_Window* w;
    if (record->windowClass && (record->windowClass->flags & CLASS_OPENGL)) {
        auto* gl = new KxGL(record, x, y, width, height);
        const GLPixelFormat& f = record->pixelFormat;
        int mode = FL_RGB | FL_DOUBLE | (f.depthBits > 0 ? FL_DEPTH : 0) | (f.stencilBits > 0 ? FL_STENCIL : 0);
        if (f.samples > 1 && Fl_Gl_Window::can_do(mode | FL_MULTISAMPLE)) mode |= FL_MULTISAMPLE;
        if (!Fl_Gl_Window::can_do(mode)) mode &= ~FL_STENCIL;
        gl->mode(mode);
        w = gl;
    } else if (record->windowClass && (record->windowClass->flags & CLASS_TEXT) && !record->parent) {
        auto* text = new KxText(record, x, y, width, height);
        text->ShowBody(record->body);
        w = text;
    } else {
        w = new Kx2D(record, x, y, width, height);
        w->color(FL_BACKGROUND_COLOR);
    }
    if (!record->parent) w->xclass("Kestrix");
    record->backendData = w;
    if (parent) parent->add(w);
    ApplyState(record, w);
    return w;
}

// Forgets the toolkit windows of a record and its children (children first).
void Drop(Window* record)
{
    if (IsDialogWindow(record)) return; // the dialog's own window goes with it
    for (Window* child : record->children) Drop(child);
    auto* w = static_cast<Fl_Window*>(record->backendData);
    if (!w) return;
    record->backendData = nullptr;
    if (Presence* p = PresenceOf(w)) p->record = nullptr;
    w->hide();
    if (Fl_Group* parent = w->parent()) parent->remove(w);
    Fl::delete_widget(w);
}

void Sync(Window* record)
{
    if (!IsWindow(record)) return;
    if (IsDialogWindow(record)) {
        DialogRecordChanged(record);
        return;
    }
    auto* w = static_cast<Fl_Window*>(record->backendData);
    if (!w) {
        if (!record->shown) return;
        Make(record);
        // Children shown before their parent had a toolkit window.
        for (Window* child : record->children) Sync(child);
        return;
    }
    ApplyState(record, w);
}

// Whether the window manager shows the window maximised (both ways).
bool MaximizedByManager(Fl_Window* w)
{
    if (!w->shown() || !fl_display) return false;
    Atom state = XInternAtom(fl_display, "_NET_WM_STATE", True);
    if (state == None) return false;
    Atom vert = XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom horz = XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool v = false, h = false;
    if (XGetWindowProperty(fl_display, fl_xid(w), state, 0, 32, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; i++) {
            v |= atoms[i] == vert;
            h |= atoms[i] == horz;
        }
    }
    if (data) XFree(data);
    return v && h;
}

bool HaveWindowManager()
{
    Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                                    &type, &format, &count, &after, &data) == Success &&
                 data && count == 1;
    if (data) XFree(data);
    return found;
}

} // namespace

Fl_Window* WindowOf(const Window* window)
{
    return IsWindow(window) ? static_cast<Fl_Window*>(window->backendData) : nullptr;
}

Fl_Window* TopWindowOf(const Window* window)
{
    const Window* top = window;
    while (top && top->parent) top = top->parent;
    return WindowOf(top);
}

namespace {

void ForeignPump(void*)
{
    // The toolkit runs its own loop (a native picker, a popup): the program's
    // posted messages and timers still go through its procedures meanwhile.
    if (!inForeignPump) {
        inForeignPump = true;
        Message msg;
        int count = 0;
        while (count++ < 64 && PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
        inForeignPump = false;
    }
    if (foreignModalDepth > 0) Fl::repeat_timeout(0.015, ForeignPump);
}

} // namespace

ForeignModal::ForeignModal()
{
    if (foreignModalDepth++ == 0) Fl::add_timeout(0.015, ForeignPump);
}

ForeignModal::~ForeignModal()
{
    if (--foreignModalDepth == 0) Fl::remove_timeout(ForeignPump);
}

void PlaceOver(Fl_Window* window, const Window* owner)
{
    Fl_Window* top = owner ? TopWindowOf(owner) : nullptr;
    int x, y, w, h;
    if (top && top->shown()) {
        x = top->x();
        y = top->y();
        w = top->w();
        h = top->h();
    } else {
        Fl::screen_xywh(x, y, w, h, 0);
    }
    int left = x + std::max(0, (w - window->w()) / 2), upper = y + std::max(0, (h - window->h()) / 2);
    // Kept on the work area of its screen, its top-left corner first, so
    // that a box over an owner near an edge still shows its buttons.
    int ax, ay, aw, ah;
    Fl::screen_work_area(ax, ay, aw, ah, Fl::screen_num(left + window->w() / 2, upper + window->h() / 2));
    left = std::max(ax, std::min(left, ax + aw - window->w()));
    upper = std::max(ay, std::min(upper, ay + ah - window->h()));
    window->position(left, upper);
}

void RunUntilHidden(Fl_Window* window)
{
    detail::RunModalLoop([](void* w) { return !static_cast<Fl_Window*>(w)->shown(); }, window);
    window->hide();
}

namespace {

// --- GL contexts of windows -------------------------------------------------------------

class WindowContext final : public GLContext {
public:
    explicit WindowContext(Window* record) : record(record) {}

    bool MakeCurrent() override
    {
        Fl_Gl_Window* gl = Gl();
        if (!gl || !gl->shown()) return false;
        if (!gl->context()) gl->make_current(); // the toolkit makes the context, shared with the others
        if (!gl->context()) return false;
        return glXMakeCurrent(fl_display, fl_xid(gl), static_cast<GLXContext>(gl->context())) == True;
    }
    void Release() override { glXMakeCurrent(fl_display, None, nullptr); }
    void Swap() override
    {
        Fl_Gl_Window* gl = Gl();
        if (gl && gl->shown()) glXSwapBuffers(fl_display, fl_xid(gl));
    }
    void GetSize(int* w, int* h) const override
    {
        Fl_Gl_Window* gl = Gl();
        *w = gl ? gl->w() : 0;
        *h = gl ? gl->h() : 0;
    }
    void* ProcAddress(const char* name) override
    {
        return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

private:
    Fl_Gl_Window* Gl() const
    {
        if (!IsWindow(record)) return nullptr;
        return dynamic_cast<Fl_Gl_Window*>(static_cast<Fl_Window*>(record->backendData));
    }
    Window* record;
};

Fl_Cursor ToolkitCursor(PointerShape shape)
{
    switch (shape) {
    case PointerShape::Cross: return FL_CURSOR_CROSS;
    case PointerShape::SizeWE: return FL_CURSOR_WE;
    case PointerShape::SizeNS: return FL_CURSOR_NS;
    case PointerShape::SizeAll: return FL_CURSOR_MOVE;
    case PointerShape::SizeNWSE: return FL_CURSOR_NWSE;
    case PointerShape::SizeNESW: return FL_CURSOR_NESW;
    case PointerShape::Hand: return FL_CURSOR_HAND;
    case PointerShape::Wait: return FL_CURSOR_WAIT;
    case PointerShape::IBeam: return FL_CURSOR_INSERT;
    default: return FL_CURSOR_DEFAULT;
    }
}

class FltkBackend final : public Backend {
public:
    const char* Name() const override { return "fltk"; }

    void PumpToolkitEvents(bool wait, uint32_t timeoutMs) override
    {
        if (inForeignPump) return;
        if (wait) Fl::wait(timeoutMs / 1000.0);
        else Fl::check();
        RunDeferred();
    }

    void WakeUp() override
    {
        if (!IsUIThread()) Fl::awake();
    }

    int ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style) override
    {
        return fltk::ShowMessageBox(owner, text, caption, style);
    }

    std::string PickFile(PickMode mode, Window*, const char* title, const char* filter, const char* initialFolder,
                         int32_t* filterIndex) override
    {
        return fltk::PickFile(mode, title, filter, initialFolder, filterIndex);
    }

    bool ChooseFont(Window* owner, FontChoice* choice) override { return fltk::ChooseFont(owner, choice); }
    PrintService& Printing() override { return fltk::Printing(); }

    void WindowCreated(Window* window) override { Sync(window); }
    void WindowDestroyed(Window* window) override { Drop(window); }
    void WindowChanged(Window* window) override { Sync(window); }
    void WindowBodyChanged(Window* window) override
    {
        if (auto* text = dynamic_cast<KxText*>(static_cast<Fl_Window*>(window->backendData)))
            text->ShowBody(window->body);
    }
    void WindowReparented(Window* window) override
    {
        // The toolkit window is made again under its new parent.
        Drop(window);
        Sync(window);
        std::function<void(Window*)> again = [&](Window* w) {
            for (Window* child : w->children) {
                Sync(child);
                again(child);
            }
        };
        again(window);
    }

    void RunDialog(Dialog& dialog) override { fltk::RunDialog(dialog); }
    void ShowModeless(Dialog& dialog) override { fltk::ShowModeless(dialog); }
    void ServeModeless(Dialog& dialog) override { fltk::ServeModeless(dialog); }
    void HideModeless(Dialog& dialog) override { fltk::HideModeless(dialog); }

    void Invalidate(Window* window) override
    {
        if (IsDialogWindow(window)) return DialogRecordChanged(window);
        if (Fl_Window* w = WindowOf(window)) w->redraw();
    }

    void PresentPicture(Window* window) override
    {
        if (IsDialogWindow(window)) {
            DialogPictureChanged(window);
            Fl::flush();
            return;
        }
        Fl_Window* w = WindowOf(window);
        if (!w || !w->shown()) return;
        w->redraw();
        Fl::flush();
    }

    bool PutPixels(Window* window, int x, int top, int width, int height, const uint8_t* bgra) override
    {
        ::Window xid = 0;
        Visual* visual = nullptr;
        if (!TrueColourOnScreen(window, &xid, &visual)) return false;
        const size_t row = static_cast<size_t>(width) * 4u;
        std::vector<char> rows;
        try {
            rows.resize(row * static_cast<size_t>(height));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int y = 0; y < height; y++)
            std::memcpy(rows.data() + static_cast<size_t>(y) * row, bgra + static_cast<size_t>(height - 1 - y) * row, row);
        XImage* image = XCreateImage(fl_display, visual, 24, ZPixmap, 0, rows.data(), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, static_cast<int>(row));
        if (!image) return false;
        const bool fits = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        if (fits) {
            GC gc = XCreateGC(fl_display, xid, 0, nullptr);
            XPutImage(fl_display, xid, gc, image, 0, 0, x, ClientTop(window) + top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            XFreeGC(fl_display, gc);
            // On the screen when this returns, as a swap of a GL window is.
            XSync(fl_display, False);
        }
        // The rows are ours, not the image's to free.
        image->data = nullptr;
        XDestroyImage(image);
        return fits;
    }

    bool FillRects(Window* window, const WindowFill* fills, size_t count) override
    {
        ::Window xid = 0;
        Visual* visual = nullptr;
        if (!TrueColourOnScreen(window, &xid, &visual)) return false;
        const int top = ClientTop(window);
        GC gc = XCreateGC(fl_display, xid, 0, nullptr);
        std::vector<XRectangle> run;
        for (size_t i = 0; i < count;) {
            // One request for each run of rectangles of one colour.
            const uint32_t rgb = fills[i].rgb & 0xFFFFFF;
            run.clear();
            for (; i < count && (fills[i].rgb & 0xFFFFFF) == rgb; i++) {
                const WindowFill& f = fills[i];
                if (f.width < 1 || f.height < 1) continue;
                run.push_back({static_cast<short>(std::clamp(f.x, -32768, 32767)),
                               static_cast<short>(std::clamp(top + f.top, -32768, 32767)),
                               static_cast<unsigned short>(std::min(f.width, 65535)),
                               static_cast<unsigned short>(std::min(f.height, 65535))});
            }
            XSetForeground(fl_display, gc, rgb);
            if (!run.empty()) XFillRectangles(fl_display, xid, gc, run.data(), static_cast<int>(run.size()));
        }
        XFreeGC(fl_display, gc);
        XSync(fl_display, False);
        return true;
    }

    bool MaximizeWindow(Window* window, bool maximize) override
    {
        Fl_Window* w = WindowOf(window);
        if (!w || !w->shown() || !HaveWindowManager()) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = fl_xid(w);
        e.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = maximize ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 1;
        XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(fl_display);
        return true;
    }

    void MenuBarChanged(Window* window) override
    {
        if (!IsWindow(window) || window->parent) return;
        int top = IsMenu(window->menu) ? kMenuBarHeight : 0;
        if (window->clientTop != top) {
            window->clientTop = top;
            if (Fl_Window* w = WindowOf(window)) ApplyState(window, w);
            for (Window* child : window->children)
                if (Fl_Window* cw = WindowOf(child)) SetGeometry(child, cw);
            Rect client = GetClientRect(window);
            CallWindowProc(window, WM_SIZE, 0, MakeLParam(client.Width(), client.Height()));
        } else if (Fl_Window* w = WindowOf(window)) {
            ApplyState(window, w);
        }
    }

    void MenuChanged(const Menu*) override { menusDirty = true; }
    void MenuDestroyed(const Menu*) override { menusDirty = true; }

    uint32_t TrackPopupMenu(Menu* menu, int x, int y, Window* owner) override
    {
        std::vector<Fl_Menu_Item> items;
        std::vector<std::unique_ptr<MenuPick>> picks;
        std::vector<std::unique_ptr<std::string>> texts;
        BuildItems(menu, items, picks, texts, nullptr);
        items.push_back(Fl_Menu_Item{});
        if (items.size() < 2) return 0;
        Fl_Window* top = owner ? TopWindowOf(owner) : nullptr;
        if (!top || !top->shown()) top = Fl::first_window();
        if (!top) return 0;
        // The popup is placed through a button inside a window of ours.
        Fl_Group::current(nullptr);
        auto* anchor = new Fl_Menu_Button(0, 0, 1, 1);
        anchor->hide();
        top->add(anchor);
        const Fl_Menu_Item* chosen;
        {
            ForeignModal pump;
            chosen = items[0].popup(x - top->x(), y - top->y(), nullptr, nullptr, anchor);
        }
        top->remove(anchor);
        delete anchor;
        if (!chosen || !chosen->user_data_) return 0;
        auto* pick = static_cast<MenuPick*>(chosen->user_data_);
        return pick->disabled ? 0 : pick->id;
    }

    void CursorChanged(PointerShape shape) override
    {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(ToolkitCursor(shape));
    }

    void Beep(int, int) override { fl_beep(); }

    GLContext* NewWindowContext(Window* window, const GLPixelFormat&) override
    {
        if (!window->windowClass || !(window->windowClass->flags & CLASS_OPENGL)) return nullptr;
        return new WindowContext(window);
    }

private:
    void RunDeferred()
    {
        // Actions may defer more; take them in rounds.
        for (int round = 0; round < 8 && !Deferred().empty(); round++) {
            std::vector<std::function<void()>> now;
            now.swap(Deferred());
            for (auto& action : now) action();
        }
        if (menusDirty) {
            menusDirty = false;
            for (Window* w : TopLevelWindows())
                if (Presence* p = PresenceOf(WindowOf(w)); p && p->bar) p->bar->Rebuild();
        }
    }
};

} // namespace

} // namespace fltk

namespace {

// Loads the GLX vendor library and the software driver it will open for the
// first GL context, on a thread of its own while start-up goes on: mapping
// and relocating them takes tens of milliseconds that would otherwise come
// between making the windows and the first context. The context later finds
// both already loaded (the same files, so the same objects), and makes them
// exactly as it would have. A driver that is not there is left to the
// context's own search and its own failure.
void LoadGLDriverAhead()
{
    // A display handed to another vendor's library gets nothing loaded.
    if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && std::strcmp(vendor, "mesa") != 0)
        return;
    try {
        std::thread([] {
            void* vendor = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
            if (!vendor) return;
            std::string folder;
            if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
                folder.assign(paths, std::strcspn(paths, ":"));
            } else {
                char origin[4096] = {};
                if (dlinfo(vendor, RTLD_DI_ORIGIN, origin) != 0) return;
                folder = std::string(origin) + "/dri";
            }
            dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        }).detach();
    } catch (const std::system_error&) {
        // Without the thread the first context loads them itself.
    }
}

} // namespace

Backend* FltkBackendIfDisplay()
{
    static std::vector<MonitorInfo> monitors;
    static fltk::FltkBackend* backend = [] () -> fltk::FltkBackend* {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return nullptr;
        fl_open_display(display);
        // Other threads post messages: their wake-ups reach the toolkit's wait.
        Fl::lock();
        Fl::set_labeltype(fltk::kMenuLabel, fltk::MenuLabelDraw, fltk::MenuLabelMeasure);
        Fl::visual(FL_DOUBLE | FL_RGB);
        for (int i = 0; i < Fl::screen_count(); i++) {
            int x, y, w, h;
            Fl::screen_xywh(x, y, w, h, i);
            monitors.push_back(MonitorInfo{x, y, w, h});
        }
        // After the toolkit's own loading of display extensions, which would
        // wait for the driver's.
        LoadGLDriverAhead();
        return new fltk::FltkBackend;
    }();
    // The monitors are the display's again each time its back end is asked
    // for, whatever another back end set in the meantime.
    if (backend) SetMonitors(monitors);
    return backend;
}

std::vector<uint32_t> CaptureScreen(int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    if (!fl_display || width < 1 || height < 1) return pixels;
    // The server refuses (and the toolkit's error handler ends the program
    // on) a request reaching past the root window: only the part on the
    // screen is asked for, what lies off it stays black.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, DisplayWidth(fl_display, fl_screen));
    const int bottom = std::min(y + height, DisplayHeight(fl_display, fl_screen));
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (right <= left || bottom <= top) return pixels;
    XImage* image = XGetImage(fl_display, RootWindow(fl_display, fl_screen), left, top,
                              static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes,
                              ZPixmap);
    if (!image) return {};
    for (int row = top; row < bottom; row++)
        for (int col = left; col < right; col++) {
            unsigned long p = XGetPixel(image, col - left, row - top);
            uint32_t r = static_cast<uint32_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            uint32_t g = static_cast<uint32_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            uint32_t b = static_cast<uint32_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            pixels[static_cast<size_t>(row - y) * static_cast<size_t>(width) + static_cast<size_t>(col - x)] =
                (r << 16) | (g << 8) | b;
        }
    XDestroyImage(image);
    return pixels;
}

bool SendCloseRequest(Window* window)
{
    Fl_Window* w = fltk::WindowOf(window);
    if (!w || !w->shown()) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = fl_xid(w);
    e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, fl_xid(w), False, NoEventMask, &e);
    XFlush(fl_display);
    return true;
}

void SyncScreen()
{
    if (!fl_display) return;
    Fl::flush();
    glXWaitGL();
    XSync(fl_display, False);
}

} // namespace plat
