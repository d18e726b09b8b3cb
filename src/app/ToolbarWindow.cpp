/*
 * Runs the toolbars: keeps their buttons in a linked list, places and paints them, and turns
 * clicks into commands posted to another window. Layout converts each button's x and y, which
 * count from the toolbar's top left corner, into the window rectangle that Draw uses, so it has to
 * run after buttons are added, moved or scrolled. KxWinProc passes a press to
 * ToolButton::MouseDown or to a scroll drag; both fill a global drag record, install a hook and
 * call TrackMouseDown. States set by the editors arrive through ApplyToolbarButtonState, which
 * repaints the matching buttons at once.
 */
#include "app/ToolbarWindow.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarIcons.h"
#include "app/WidgetDrawing.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "platform/Window.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kToolbarBracketFile = "ToolbarWindow.cpp";
constexpr int32_t kWheelStep = 20;

OSutils* Utils()
{
    // Null while there is no OS layer, so callers test the result before they use timers, the
    // cursor or the command queue.
    OScontainer* os = OS();
    return os ? os->utils.get() : nullptr;
}

bool HintsOn() { return (theSettings.guiSettings & GUI_TOOL_TIPS) != 0; }

// The window a toolbar posts its commands to: its owner's, else the main window.
plat::Window* CommandTarget(const ToolbarWindow* toolbar)
{
    if (toolbar && toolbar->toolbarOwner && toolbar->toolbarOwner->GetHwnd()) return toolbar->toolbarOwner->GetHwnd();
    return MainWindowHandle();
}

// Schemes keep red in the low byte, bitmap palettes blue.
// The drag hook's state; one drag runs at a time.
struct ButtonDrag {
    ToolbarWindow* toolbar = nullptr;
    ToolButton* button = nullptr;
    int32_t savedState = 0;
    int32_t toggledState = 0;
};
// Filled by ToolButton::MouseDown for the length of one press and emptied after it; with a null
// button the hook does nothing.
ButtonDrag theButtonDrag;

struct ScrollDrag {
    ToolbarWindow* toolbar = nullptr;
    int32_t startScroll = 0;
    int32_t maximum = 0;
    int32_t pressY = 0;
    // The toolbar's rectangle at the time of the press, handed to ScrollContents at each step of
    // the drag.
    int32_t rect[4] = {0, 0, 0, 0};
};
ScrollDrag theScrollDrag;

int MouseHitToolButton(int kind, int x, int y, int, int)
{
    ButtonDrag& d = theButtonDrag;
    if (!d.button) return 0;
    ToolButton* b = d.button;
    // Kind 0 starts the press: a button in state 0 goes to 1, any other goes to 0, and the new
    // look is painted at once.
    if (kind == 0) {
        d.savedState = b->state;
        d.toggledState = d.savedState == 0 ? 1 : 0;
        b->state = d.toggledState;
        if (d.toolbar) d.toolbar->RedrawButton(b, "MouseHitToolButton");
        return 0;
    }
    if (kind != 1 && kind != 2) return 0;
    // Without TB_RELEASE_INSIDE the button keeps its toggled look wherever the pointer goes. With
    // it, leaving the rectangle brings the saved state back and returning shows the toggled one
    // again.
    const bool shownToggled = b->Contains(x, y) || !(b->kind & TB_RELEASE_INSIDE);
    const int32_t shown = shownToggled ? d.toggledState : d.savedState;
    if (shown != b->state) {
        b->state = shown;
        if (d.toolbar) d.toolbar->RedrawButton(b, "MouseHitToolButton");
    }
    return 0;
}

int ScrollToolbarHook(int kind, int, int y, int, int)
{
    ScrollDrag& d = theScrollDrag;
    ToolbarWindow* t = d.toolbar;
    if (!t || (kind != 1 && kind != 2)) return 0;
    // Dragging up moves the buttons up.
    const int32_t wanted = std::clamp(d.startScroll - d.pressY + y, 0, std::max(d.maximum, 0));
    // With startScroll 0, a press at y 100 and the pointer now at 130, wanted is 30, or maximum if
    // that is less. It is counted from the press and not from the last step, so running into a
    // limit leaves no offset behind.
    if (wanted == t->scroll) return 0;
    const int32_t old = t->scroll;
    t->scroll = wanted;
    // The button rectangles take the new scroll before the picture is brought up to date.
    t->Layout();
    t->ScrollContents(old - wanted, d.rect[0], d.rect[1], d.rect[2], d.rect[3]);
    return 0;
}

} // namespace

// --- ToolButton ---------------------------------------------------------------------

ToolButton::ToolButton(int32_t kind, int32_t width, int32_t height, int32_t iconNumber, const char* hintText)
{
    Init(kind, width, height, hintText);
    icon = iconNumber;
}

ToolButton::ToolButton(int32_t kind, int32_t width, int32_t height, const char* label, int32_t font)
{
    // Init has to come first: it resets icon and the bitmaps, which SetBitmaps then fills.
    Init(kind, width, height, nullptr);
    // A negative font selects font 2. If both alignment bits are set, TB_TEXT_LEFT wins.
    const int fontIndex = font < 0 ? 2 : font;
    const int alignment = (kind & TB_TEXT_LEFT) ? -1 : (kind & TB_TEXT_RIGHT) ? 1 : 0;
    const uint32_t normalFace = GuiColor((kind & TB_FLAT) ? GC_BAR_FACE : GC_BUTTON_FACE);
    // The colours are read from the scheme here, so a later scheme switch does not reach these
    // bitmaps by itself.
    auto* normal = new TBBitmap(width, height, label, normalFace, GuiColor(GC_TEXT), fontIndex, alignment);
    auto* pressed = new TBBitmap(width, height, label, GuiColor(GC_BUTTON_PRESSED), GuiColor(GC_HIGHLIGHT_TEXT),
                                 fontIndex, alignment);
    auto* disabled = new TBBitmap(width, height, label, GuiColor(GC_BUTTON_FACE), GuiColor(GC_DIMMED_TEXT), fontIndex,
                                  alignment);
    SetBitmaps(normal, pressed, disabled);
    needsRedraw = false;
}

ToolButton::~ToolButton() { FreeBitmaps(); }

void ToolButton::Init(int32_t newKind, int32_t w, int32_t h, const char* hintText)
{
    FreeBitmaps();
    // The link is dropped, so calling Init on a button that is in a list would cut off the buttons
    // after it.
    next = nullptr;
    icon = 0;
    x = y = 0;
    left = bottom = right = top = 0;
    downCommand = upCommand = rightDownCommand = rightUpCommand = 0;
    rightClick = false;
    state = 0;
    alternateColour = false;
    kind = newKind;
    x2 = w;
    y2 = h;
    width = w;
    height = h;
    hasHint = hintText != nullptr;
    hint = hintText ? hintText : "";
    needsRedraw = false;
}

void ToolButton::FreeBitmaps()
{
    // Bitmaps that are not owned are just forgotten. icon is left alone, so the caller has to set
    // it to match.
    if (ownsBitmaps) {
        delete normalBitmap;
        delete pressedBitmap;
        delete disabledBitmap;
    }
    normalBitmap = pressedBitmap = disabledBitmap = nullptr;
    ownsBitmaps = false;
}

// Takes ownership of the three bitmaps. The ones held before are deleted first, so an owned one
// must not be passed in again.
void ToolButton::SetBitmaps(TBBitmap* normal, TBBitmap* pressed, TBBitmap* disabled)
{
    FreeBitmaps();
    normalBitmap = normal;
    pressedBitmap = pressed;
    disabledBitmap = disabled;
    ownsBitmaps = true;
    icon = kOwnBitmaps;
    needsRedraw = true;
}

void ToolButton::MoveTo(int32_t newX, int32_t newY)
{
    // x2 and y2 shift by the same distance as x and y and must do so before those change: with x
    // 0, x2 30 and newX 31, x2 becomes 61. The window rectangle follows at the next Layout.
    x2 += newX - x;
    y2 += newY - y;
    x = newX;
    y = newY;
}

void ToolButton::Draw(Draw3D* c)
{
    if (!c) return;
    // 1. The outline around the button.
    if (GuiColor(GC_FLAG_NO_OUTLINE) != 1) {
        // The lines run at left - 1 and bottom - 1 but at right and top themselves, so neighbours
        // one pixel apart share a line: a button from 0 to 30 and one from 31 to 61 both draw
        // theirs at 30.
        c->SetColourRGB(GuiColor(GC_SEPARATOR));
        c->MoveTo2D(left - 1, bottom - 1);
        c->LineTo2D(right, bottom - 1);
        c->LineTo2D(right, top);
        c->LineTo2D(left - 1, top);
        c->LineTo2D(left - 1, bottom - 1);
    }
    // 2. The face.
    int face = GC_BUTTON_FACE;
    // TB_FLAT wins over the state: a flat button keeps the bar's face when it is on, and only its
    // picture and bar line can show the change.
    if (kind & TB_FLAT) face = GC_BAR_FACE;
    else if (state == 1) face = alternateColour ? GC_HIGHLIGHT_FACE : GC_BUTTON_PRESSED;
    c->SetColourRGB(GuiColor(face));
    c->FillRect2D(left, bottom, right, top);
    // 3. The picture, centred.
    const int s = std::clamp(state, 0, 2);
    // Stays null for a button without own bitmaps whose icon is below 1 or was not built; then
    // just the face and the lines are drawn.
    TBBitmap* picture = nullptr;
    if (HasOwnBitmaps()) picture = s == 0 ? normalBitmap : s == 1 ? pressedBitmap : disabledBitmap;
    else if (icon >= 1) picture = GetToolbarIcon(icon, s);
    if (picture) {
        // A picture 16 pixels wide in a button of 30 starts 7 pixels from the left edge.
        c->SetRasterPos2D(left + (right - left - picture->width) / 2, bottom + (top - bottom - picture->height) / 2);
        c->DrawImageAlt(picture, false);
    }
    // 4. The bar.
    if (kind & TB_BAR) {
        c->SetColourRGB(GuiColor(state == 0 ? GC_TEXT : state == 1 ? GC_HIGHLIGHT_TEXT : GC_BUTTON_FACE));
        c->MoveTo2D(left + 3, bottom + 3);
        c->LineTo2D(right - 3, bottom + 3);
    }
    // 5. The bevel.
    if (!(kind & TB_FLAT)) DrawButtonBevel(c, state, left, bottom, right, top);
    needsRedraw = false;
}

bool ToolButton::MouseDown(ToolbarWindow* window, int px, int py, int mouseButton)
{
    const bool rightButton = mouseButton == 3;
    // False means the press was not taken. A disabled button, or one that does not act in its
    // present state, still takes it and returns true.
    if (rightButton && !rightClick) return false;
    if (state >= 2) return true;
    // A button with just TB_ACT_WHEN_UP can be switched on by a click but not off again;
    // TB_MOMENTARY acts in state 0 and in state 1.
    const bool acts = (state == 0 && (kind & TB_ACT_WHEN_UP)) || (state == 1 && (kind & TB_ACT_WHEN_DOWN)) ||
                      (kind & TB_MOMENTARY);
    if (!acts) return true;

    // The hook reads this record, so it is filled before tracking starts.
    theButtonDrag = ButtonDrag{window, this, state, state};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = MouseHitToolButton;
    int x = px, y = py;
    const bool inside = TrackMouseDown(window, &x, &y, mouseButton, TrackRect{left, bottom, right, top});
    theButtonDrag = ButtonDrag{};

    if (inside || !(kind & TB_RELEASE_INSIDE)) {
        // The hook has toggled the state by now, so it tells where the button went: from 0 to 1
        // gives the down command, from 1 to 0 the up command.
        int32_t command;
        if (rightButton) command = state == 0 ? rightUpCommand : rightDownCommand;
        else command = state == 0 ? upCommand : downCommand;
        if (OSutils* utils = Utils()) utils->PostCommand(CommandTarget(window), 1, command, mouseButton);
        // A momentary button springs back only after its command was chosen; resetting the state
        // earlier would select the up command instead.
        if (kind & TB_MOMENTARY) {
            state = 0;
            if (window) window->RedrawButton(this, "ToolButton::MouseDown");
        }
    }
    return true;
}

void FreeToolButtonList(ToolButton* first)
{
    while (first) {
        // The link is read before the button that holds it is deleted.
        ToolButton* next = first->next;
        delete first;
        first = next;
    }
}

void MakeScriptButtonBitmaps(const TBBitmap& picture, TBBitmap** normal, TBBitmap** pressed, TBBitmap** disabled)
{
    // Only a picture with a palette of two colours or more has colours to
    // replace; any other is shown as the script made it.
    const bool recolour = picture.colourTable.size() >= 2 && picture.bitsPerPixel >= 1 && picture.bitsPerPixel <= 8;
    const int roles[3][2] = {{GC_BUTTON_FACE, GC_TEXT}, {GC_BUTTON_PRESSED, GC_HIGHLIGHT_TEXT},
                             {GC_BUTTON_FACE, GC_DIMMED_TEXT}};
    TBBitmap** out[3] = {normal, pressed, disabled};
    for (int s = 0; s < 3; s++) {
        TBBitmap* copy;
        // A 24-bit picture is cloned as its own type; copying the base fields, as below, would
        // make a plain TBBitmap of it.
        if (const auto* full = dynamic_cast<const TBBitmap24*>(&picture)) {
            copy = full->Clone().release();
        } else {
            copy = new TBBitmap();
            copy->width = picture.width;
            copy->height = picture.height;
            copy->bitsPerPixel = picture.bitsPerPixel;
            copy->pixels = picture.pixels;
            copy->colourTable = picture.colourTable;
            // The header is duplicated because each state's bitmap is deleted on its own.
            if (picture.header) copy->header = std::make_unique<BitmapInfoHeader>(*picture.header);
        }
        if (recolour) {
            // Entry 0 becomes the face and entry 1 the ink of the state; further entries keep the
            // script's colours. Red and blue are swapped because scheme colours and palettes store
            // them in opposite order.
            copy->colourTable[0] = SwapRedBlue(GuiColor(roles[s][0]));
            copy->colourTable[1] = SwapRedBlue(GuiColor(roles[s][1]));
        }
        // The caller owns each bitmap it receives; a null out pointer means that state is not
        // wanted, and its copy is deleted.
        if (out[s]) *out[s] = copy;
        else delete copy;
    }
}

// --- ToolbarWindow ------------------------------------------------------------------

void ToolbarWindow::Layout()
{
    // 1. The right-aligned group, in list order, and the rightmost other edge.
    std::vector<ToolButton*> group;
    // total counts one pixel of gap after each button of the group, so two buttons 30 pixels wide
    // make 62.
    int32_t total = 0, rightEdge = 0;
    for (ToolButton* b = buttons; b; b = b->next) {
        if (b->kind & TB_RIGHT_GROUP) {
            group.push_back(b);
            total += b->width + 1;
        } else {
            rightEdge = std::max(rightEdge, b->x2);
        }
    }
    // 2. The group packed against the right edge in the order added (the
    // list holds the last added first), or after the others when too narrow.
    if (total > 0) {
        int32_t start = (right - left - total) > rightEdge + 10 ? right - total : rightEdge + 10;
        for (auto it = group.rbegin(); it != group.rend(); ++it) {
            (*it)->MoveTo(start, (*it)->y);
            start += (*it)->width + 1;
        }
    }
    // 3. Rectangles, with the scroll.
    contentHeight = 0;
    for (ToolButton* b = buttons; b; b = b->next) {
        b->left = left + b->x;
        b->right = left + b->x2;
        // y counts down from the toolbar's top while window coordinates grow upwards, so y is
        // subtracted and a larger scroll raises the buttons. With top 200, scroll 20 and y 31, the
        // button's top is at 189.
        b->top = top + scroll - b->y;
        b->bottom = top + scroll - b->y2;
        contentHeight = std::max(contentHeight, b->y2);
    }
    // 4. The scroll limit.
    maximumScroll = std::max(0, contentHeight - (top - bottom));
    // Content 300 pixels high in a window of 200 gives a limit of 100; content that fits gives 0.
    // If the window grew or buttons went away, scroll is pulled back and the heights are set
    // again; the horizontal places do not depend on it.
    if (scroll > maximumScroll) {
        scroll = maximumScroll;
        for (ToolButton* b = buttons; b; b = b->next) {
            b->top = top + scroll - b->y;
            b->bottom = top + scroll - b->y2;
        }
    }
}

void ToolbarWindow::Draw(Draw3D* context, int) { DrawButtons(context); }

void ToolbarWindow::DrawButtons(Draw3D* c)
{
    if (!c) return;
    // Scrolled buttons can reach past the window's edges, so drawing is clipped to them, and the
    // caller's clip is restored at the end.
    const DrawRect saved = c->GetClipRect();
    c->SetClipRect({left, bottom, right, top});
    c->SetColourRGB(GuiColor(GC_PANE));
    c->FillRect2D(left, bottom, right, top);
    for (ToolButton* b = buttons; b; b = b->next) b->Draw(c);
    if (resizeIndicator && theFrame && theFrame->grow()) {
        const BaseWindow* grow = theFrame->grow();
        // The middle of the grow bar, moved into this window's coordinates: a bar from 100 to 500
        // at origin 0 and a toolbar at origin 200 give 100.
        const int centre = grow->originX + (grow->left + grow->right) / 2 - originX;
        DrawIndicatorArrowV(c, centre, 0, false);
    }
    c->SetClipRect(saved);
}

void ToolbarWindow::Update()
{
    if (theFrame) theFrame->DrawToolbarWindow();
}

void ToolbarWindow::AddButton(ToolButton* button)
{
    if (!button) return;
    // New buttons go to the front, so the list runs from the last added to the first. Layout walks
    // its right-aligned group backwards because of this, and FindButtonAt meets the newest button
    // first.
    button->next = buttons;
    buttons = button;
}

namespace {

int32_t SideOf(int32_t sizeClass) { return sizeClass == 1 ? 20 : sizeClass == 3 ? 45 : 30; }

// The gap between buttons: one pixel with raised bevels, none with flat ones.
int32_t ButtonGap() { return GuiColor(GC_FLAG_FLAT) == 0 ? 1 : 0; }

} // namespace

ToolButton* ToolbarWindow::AddFlowButton(int32_t kind, int32_t* x, int32_t* y, int32_t downCommand,
                                         int32_t upCommand, int32_t iconNumber, const char* hintText,
                                         int32_t sizeClass)
{
    const int32_t side = SideOf(sizeClass), gap = ButtonGap();
    auto* b = new ToolButton(kind, side, side, iconNumber, hintText);
    b->downCommand = downCommand;
    b->upCommand = upCommand;
    b->MoveTo(*x, *y);
    AddButton(b);
    *x += side + gap;
    // The step to a new row prepares the place of the next button. With wrapWidth 62, side 30 and
    // gap 1, buttons start at 0 and 31; then x goes back to 0 and y grows by 31.
    if (*x >= wrapWidth) {
        *x = 0;
        *y += side + gap;
    }
    return b;
}

ToolButton* ToolbarWindow::AddRadioButton(int32_t* x, int32_t* y, int32_t command, int32_t iconNumber,
                                          const char* hintText, int32_t sizeClass)
{
    return AddFlowButton(TB_RADIO, x, y, command, 0, iconNumber, hintText, sizeClass);
}

ToolButton* ToolbarWindow::AddPushButton(int32_t* x, int32_t* y, int32_t downCommand, int32_t upCommand,
                                         int32_t iconNumber, const char* hintText, int32_t sizeClass)
{
    return AddFlowButton(TB_TOGGLE, x, y, downCommand, upCommand, iconNumber, hintText, sizeClass);
}

void ToolbarWindow::RedrawButton(ToolButton* b, const char* label)
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    // Without a drawer or a window nothing is painted and needsRedraw keeps its value; the
    // button's fields are already set, so the next full draw shows them.
    if (!b || !gdi || !hwnd) return;
    // Paints at once instead of waiting for a paint event. The calls close in the reverse order of
    // their opening, and the picture is presented after the bracket has ended.
    BeginDrawing(gdi, kToolbarBracketFile, __LINE__, label);
    gdi->BeginDraw(hwnd);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    gdi->SetClipRect({left, bottom, right, top});
    b->Draw(gdi);
    gdi->End2D();
    gdi->EndDraw(hwnd);
    EndDrawing(kToolbarBracketFile, __LINE__, label);
    plat::PresentWindowPicture(hwnd);
}

void ToolbarWindow::SetButtonState(int32_t command, int32_t newState)
{
    for (ToolButton* b = buttons; b; b = b->next) {
        // needsRedraw lets a button through whose state is the same but whose icon or highlight
        // changed; ApplyToolbarButtonState relies on this. Buttons are matched by their down
        // command alone.
        if (b->downCommand != command || (b->state == newState && !b->needsRedraw)) continue;
        b->state = newState;
        RedrawButton(b, "ToolbarWindow::SetButtonState");
    }
}

void ToolbarWindow::SetRadio(int32_t first, int32_t last, int32_t selected, int32_t otherState)
{
    for (ToolButton* b = buttons; b; b = b->next) {
        // Both ends of the range belong to it. For 10 to 12 with 11 selected, 11 gets state 1
        // while 10 and 12 get otherState; a selection outside the range gives otherState to the
        // whole group.
        if (b->downCommand < first || b->downCommand > last) continue;
        const int32_t wanted = b->downCommand == selected ? 1 : otherState;
        if (b->state == wanted) continue;
        b->state = wanted;
        RedrawButton(b, "ToolbarWindow::SetRadio");
    }
}

void ToolbarWindow::SetButtonIcon(int32_t command, int32_t iconNumber)
{
    // Numbers from 114 up have no slot in the icon table and are ignored.
    if (iconNumber >= 114) return;
    for (ToolButton* b = buttons; b; b = b->next) {
        if (b->downCommand != command) continue;
        b->FreeBitmaps();
        b->icon = iconNumber;
        // Nothing is painted here; the mark stays until SetButtonState or a full draw paints the
        // button.
        b->needsRedraw = true;
    }
}

bool ToolbarWindow::GetButtonDown(int32_t command, bool* down) const
{
    const ToolButton* b = FindButton(command);
    // Without such a button *down is left untouched. Otherwise a state other than 0 counts as
    // down, 2 included.
    if (!b) return false;
    if (down) *down = b->state != 0;
    return true;
}

ToolButton* ToolbarWindow::FindButton(int32_t command) const
{
    for (ToolButton* b = buttons; b; b = b->next)
        if (b->downCommand == command) return b;
    return nullptr;
}

ToolButton* ToolbarWindow::FindButtonAt(int x, int y) const
{
    for (ToolButton* b = buttons; b; b = b->next)
        if (b->Contains(x, y)) return b;
    return nullptr;
}

ToolButton* ToolbarWindow::TakeButtons()
{
    // The toolbar lets go of the list without deleting it, so the caller must keep it or free it,
    // for instance with FreeToolButtonList.
    ToolButton* list = buttons;
    buttons = nullptr;
    return list;
}

int ToolbarWindow::ButtonCount() const
{
    int n = 0;
    for (const ToolButton* b = buttons; b; b = b->next) n++;
    return n;
}

bool ToolbarWindow::ScrollBySteps(int32_t steps)
{
    const int32_t old = scroll;
    // Positive steps lower the scroll: from 50, one step gives 30 and three steps stop at 0.
    scroll = std::clamp(scroll - steps * kWheelStep, 0, std::max(maximumScroll, 0));
    Layout();
    // Nothing is painted here; true tells the caller to do it.
    return scroll != old;
}

// --- Events -------------------------------------------------------------------------

int32_t ToolbarWindow::KxWinProc(WinEvent* event)
{
    switch (event->kind) {
    case WE_PAINT: DrawAndPresent("ToolbarWindow::KxWinProc"); return 0;
    case WE_BUTTON_DOWN: {
        // With Ctrl and Shift both held the press is swallowed before a button sees it.
        if (theKeyState.ctrl && theKeyState.shift) return 1;
        const int x = event->code, y = int(event->extra), mouseButton = event->buttons;
        ToolButton* b = FindButtonAt(x, y);
        const bool rightButton = mouseButton == 3;
        // A right press goes to a button only if both the toolbar and the button allow it.
        // Otherwise it drags the contents, provided they are taller than the window.
        if (rightButton && (!rightClicksAllowed || !b || !b->rightClick)) {
            if (maximumScroll > 0) StartScrollDrag(x, y);
            return 1;
        }
        if (b) b->MouseDown(this, x, y, mouseButton);
        return 1;
    }
    case WE_MOUSE_MOVE:
        HandleMouseMove(event);
        return 1;
    case WE_WHEEL:
        if (thePopupMenuActive) return BaseWindow::KxWinProc(event);
        HandleWheel(event);
        return 1;
    case WE_TIMER:
        // Ticks of other timers go on to the base class.
        if (uintptr_t(event->code) == HintTimerId()) {
            HandleHintTimer();
            return 1;
        }
        break;
    default:
        break;
    }
    return BaseWindow::KxWinProc(event);
}

void ToolbarWindow::HandleMouseMove(WinEvent* event)
{
    OSutils* utils = Utils();
    if (HintsOn()) {
        // hoverTicks 0 stands for no running hint timer, so a series of moves starts it once.
        // After the hints are switched off, the next move stops it.
        if (hoverTicks == 0 && utils) {
            utils->SetTimer(this, HintTimerId(), kHintDelay);
            hoverTicks = 1;
        }
    } else if (hoverTicks != 0) {
        if (utils) utils->KillTimer(this, HintTimerId());
        hoverTicks = 0;
    }
    // The pointer is passed on in the frame's coordinates, hence the added origin.
    if (theFrame) theFrame->UpdateSplitterHover(hwnd, originX + event->code, originY + int(event->extra));
}

void ToolbarWindow::HandleHintTimer()
{
    OSutils* utils = Utils();
    int32_t x = -1, y = -1;
    // With hints off or no cursor position the timer ends; hoverTicks 0 lets a later mouse move
    // start it again.
    if (!HintsOn() || !utils || !utils->GetCursorPos(this, &x, &y)) {
        if (utils) utils->KillTimer(this, HintTimerId());
        hoverTicks = 0;
        return;
    }
    hoverTicks++;
    if (hoverTicks < 2) return;
    const ToolButton* b = FindButtonAt(x, y);
    // Null means nothing changed since the last tick, while "" clears the status text.
    // hintedCommand is -1 when no button is hinted, and moving between two buttons with the same
    // down command leaves the text as it is.
    const char* shown = nullptr;
    if (b && b->downCommand != hintedCommand) {
        hintedCommand = b->downCommand;
        shown = b->hint.c_str();
    } else if (!b && hintedCommand != -1) {
        hintedCommand = -1;
        shown = "";
    }
    if (!shown) return;
    StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
    if (!status) return;
    status->SetLeftText(shown);
    theFrame->DrawStatusWindow();
}

void ToolbarWindow::HandleWheel(WinEvent* event)
{
    // The wheel goes to the window with the focus: act only when the pointer
    // is over this toolbar.
    if (shownState == 0) return;
    OSutils* utils = Utils();
    int32_t fx = -1, fy = -1;
    if (!utils || !theFrame || !utils->GetCursorPos(theFrame, &fx, &fy)) return;
    // The cursor was asked for in the frame's coordinates; taking off the origin gives this
    // window's own.
    const int x = fx - originX, y = fy - originY;
    if (!ContainsPoint(x, y)) return;
    if (ScrollBySteps(event->code) && theFrame) {
        if (this == theFrame->toolToolbar()) theFrame->DrawToolbarWindow();
        else theFrame->DrawGlobalToolbarWindow();
    }
}

void ToolbarWindow::StartScrollDrag(int x, int y)
{
    // The hook measures from these values, so they are recorded before tracking starts; the empty
    // record afterwards makes it do nothing.
    theScrollDrag = ScrollDrag{this, scroll, maximumScroll, y, {left, bottom, right, top}};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = ScrollToolbarHook;
    int px = x, py = y;
    TrackMouseDown(this, &px, &py, 3, TrackRect{left, bottom, right, top});
    theScrollDrag = ScrollDrag{};
}

void ApplyToolbarButtonState(int32_t command, int32_t state, int32_t iconNumber, bool highlighted)
{
    // Without a frame nothing can be shown, but GlobalToolbarStates::Set has stored the state
    // before calling here.
    if (!theFrame) return;
    for (ToolbarWindow* toolbar : {theFrame->globalToolbar(), theFrame->toolToolbar()}) {
        if (!toolbar) continue;
        for (ToolButton* b = toolbar->buttons; b; b = b->next) {
            if (b->downCommand != command) continue;
            // A new icon or highlight only marks the button. SetButtonState after the loop does
            // the painting, so a button that changes icon, highlight and state together is painted
            // once.
            if (iconNumber >= 0 && b->icon != iconNumber) toolbar->SetButtonIcon(command, iconNumber);
            if (b->alternateColour != highlighted) {
                b->alternateColour = highlighted;
                b->needsRedraw = true;
            }
        }
        toolbar->SetButtonState(command, state);
    }
}
