// A toolbar pane and its buttons: the tool toolbar (a column at the frame's
// left edge with the current editor's buttons) and the global toolbar (a row
// along the top with the buttons every editor shares). A click on a button
// becomes a command posted to the frame like a menu pick; the editors keep the
// buttons in step with the program through SetButtonState and SetRadio.
//
// Button layout positions (x, y, x2, y2) count from the toolbar's top-left
// corner with y downward; the rectangles Layout derives from them are window
// coordinates with y up, like every other rectangle of a window.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>
#include <string>

class Draw3D;
class TBBitmap;
class ToolbarWindow;

// Kind flags of a button (any combination).
enum ToolButtonKind : int32_t {
    TB_ACT_WHEN_UP = 1,
    TB_ACT_WHEN_DOWN = 2,
    TB_MOMENTARY = 4,        // back up after its command is posted
    TB_RELEASE_INSIDE = 8,   // acts only on a release inside it
    TB_BAR = 16,             // a bar 3 pixels above the bottom edge
    TB_FLAT = 32,            // flat face, no bevel (section captions)
    TB_RIGHT_GROUP = 64,     // packed against the right edge of a horizontal toolbar
    TB_TEXT_LEFT = 128,
    TB_TEXT_RIGHT = 256,
    // The kinds in use.
    TB_RADIO = TB_ACT_WHEN_UP | TB_RELEASE_INSIDE,     // 9
    TB_TOGGLE = TB_ACT_WHEN_UP | TB_ACT_WHEN_DOWN,     // 3
    TB_PUSH = TB_ACT_WHEN_UP | TB_MOMENTARY,           // 5
    TB_CAPTION = TB_TEXT_LEFT | TB_FLAT,               // 160
};

// Built-in icon numbers are 1..112; 113 has no picture. A button with its own
// pictures has an icon outside 0..113 (kOwnBitmaps).
constexpr int32_t kOwnBitmaps = -1;

// One button. Buttons form a singly linked list per toolbar through next; the
// list belongs to whoever built it (FreeToolButtonList frees it).
class ToolButton {
public:
    ToolButton() = default;
    // A button with a built-in icon.
    ToolButton(int32_t kind, int32_t width, int32_t height, int32_t icon, const char* hint);
    // A text button: three own bitmaps drawn from the label in the GUI font
    // (below 0: font 2), aligned by kind bits 128 and 256, else centred.
    ToolButton(int32_t kind, int32_t width, int32_t height, const char* label, int32_t font);
    ~ToolButton();
    ToolButton(const ToolButton&) = delete;
    ToolButton& operator=(const ToolButton&) = delete;

    // Clears the record: the kind, the size (x2 = width, y2 = height) and a
    // copy of the hint (none for null).
    void Init(int32_t kind, int32_t width, int32_t height, const char* hint);
    // Takes the three bitmaps as its own pictures (freeing earlier own ones)
    // and marks the button for a redraw.
    void SetBitmaps(TBBitmap* normal, TBBitmap* pressed, TBBitmap* disabled);
    // Frees the own bitmaps when the button owns them and forgets them.
    void FreeBitmaps();
    bool HasOwnBitmaps() const { return icon < 0 || icon > 113; }
    // left <= x < right and bottom <= y < top.
    bool Contains(int x, int y) const { return left <= x && x < right && bottom <= y && y < top; }
    void Draw(Draw3D* context);
    // Runs a click of mouse button 1 (left) or 3 (right) in the toolbar; false
    // for a right press on a button without right-button commands.
    bool MouseDown(ToolbarWindow* window, int x, int y, int mouseButton);
    // Moves the layout position, keeping the size.
    void MoveTo(int32_t newX, int32_t newY);

    // Fields in their order.
    ToolButton* next = nullptr;
    int32_t icon = 0;
    TBBitmap* normalBitmap = nullptr;
    TBBitmap* pressedBitmap = nullptr;
    TBBitmap* disabledBitmap = nullptr;
    bool ownsBitmaps = false;
    int32_t x = 0, y = 0;
    int32_t x2 = 0, y2 = 0;
    int32_t left = 0, bottom = 0, right = 0, top = 0;
    int32_t kind = 0;
    int32_t downCommand = 0;
    int32_t upCommand = 0;
    int32_t rightDownCommand = 0;
    int32_t rightUpCommand = 0;
    bool rightClick = false;
    int32_t state = 0;  // 0 up, 1 down, 2 disabled
    bool alternateColour = false;
    std::string hint;
    bool hasHint = false;
    bool needsRedraw = false;
    int32_t width = 0, height = 0;
};

// Frees every button of a list with its hint and own bitmaps.
void FreeToolButtonList(ToolButton* first);

// Makes three bitmaps for a button from a picture that a script supplies: the
// picture's two palette colours become the scheme's entries 2 and 7 (normal),
// 3 and 6 (pressed), 2 and 8 (disabled). A picture without a palette of at
// least two colours is copied as it is. The picture itself is left unchanged.
// The caller owns the three bitmaps (SetBitmaps takes them).
void MakeScriptButtonBitmaps(const TBBitmap& picture, TBBitmap** normal, TBBitmap** pressed, TBBitmap** disabled);

// The OS timers of the hint delay.
constexpr uintptr_t kToolToolbarHintTimer = 112;
constexpr uintptr_t kGlobalToolbarHintTimer = 113;
constexpr uint32_t kHintDelay = 250;

class ToolbarWindow : public WindowObject {
public:
    ToolbarWindow(plat::Window* window, TopLevelWindow* owner, int32_t global)
        : WindowObject(window, owner), global(global)
    {
        name = global ? "GlobalToolbar" : "ToolToolbar";
        toolbarOwner = owner;
    }

    const char* GetClassName() const override { return "ToolbarWindow"; }
    int32_t KxWinProc(WinEvent* event) override;
    // Redraws the frame's tool toolbar.
    void Update() override;
    void Draw(Draw3D* context, int flag) override;

    // Places the buttons in the current rectangle: the right-aligned group
    // packed against the right edge, the rectangles from the layout positions
    // and the scroll, and the scroll limit from the content height.
    void Layout();
    // The whole toolbar: background, buttons, the grow bar's indicator.
    void DrawButtons(Draw3D* context);

    // A button at the flow position (x, y), linked at the head of the list;
    // x and y then advance to the next position, wrapping at the wrap width.
    // Side 20 (size class 1), 45 (3) or 30 (any other).
    ToolButton* AddRadioButton(int32_t* x, int32_t* y, int32_t command, int32_t icon, const char* hint,
                               int32_t sizeClass);
    ToolButton* AddPushButton(int32_t* x, int32_t* y, int32_t downCommand, int32_t upCommand, int32_t icon,
                              const char* hint, int32_t sizeClass);
    // Links a button at the head of the list.
    void AddButton(ToolButton* button);

    // Every button with this down command whose state differs (or that needs
    // a redraw) takes the state and is redrawn at once.
    void SetButtonState(int32_t command, int32_t state);
    // Buttons with down commands in first..last: 1 for selected, otherState
    // for the others; changed ones are redrawn at once.
    void SetRadio(int32_t first, int32_t last, int32_t selected, int32_t otherState);
    // Gives buttons with this down command a built-in icon (numbers below
    // 114 only); the next SetButtonState draws it.
    void SetButtonIcon(int32_t command, int32_t icon);
    // The first button with this down command: *down = state != 0.
    bool GetButtonDown(int32_t command, bool* down) const;
    ToolButton* FindButtonAt(int x, int y) const;
    ToolButton* FindButton(int32_t command) const;
    // Draws one button straight into the window, inside its drawing bracket.
    void RedrawButton(ToolButton* button, const char* label);
    // Takes the list out of the toolbar (the caller owns it again).
    ToolButton* TakeButtons();
    int ButtonCount() const;

    // New scroll = scroll - steps * 20, within 0..maximum; true when it changed.
    bool ScrollBySteps(int32_t steps);

    // Fields after the base, in their order.
    TopLevelWindow* toolbarOwner = nullptr;
    // Width at which buttons wrap; also the tool column's width.
    int32_t wrapWidth = 25;
    // Height the frame gives a horizontal toolbar.
    int32_t barHeight = 26;
    int32_t hoverTicks = 0;
    int32_t hintedCommand = -1;
    int32_t contentHeight = 0;
    int32_t scroll = 0;
    int32_t maximumScroll = 0;
    bool rightClicksAllowed = false;
    ToolButton* buttons = nullptr;
    int32_t global = 0;
    // Set while the grow bar is dragged: the toolbar shows where it goes.
    bool resizeIndicator = false;

private:
    ToolButton* AddFlowButton(int32_t kind, int32_t* x, int32_t* y, int32_t downCommand, int32_t upCommand,
                              int32_t icon, const char* hint, int32_t sizeClass);
    void HandleHintTimer();
    void HandleMouseMove(WinEvent* event);
    void HandleWheel(WinEvent* event);
    void StartScrollDrag(int x, int y);
    uintptr_t HintTimerId() const { return global ? kGlobalToolbarHintTimer : kToolToolbarHintTimer; }
};

// The frame's toolbars take an editor's button state: used by the record the
// editors set (GlobalToolbarStates); icon -1 keeps the button's icon.
void ApplyToolbarButtonState(int32_t command, int32_t state, int32_t icon, bool highlighted);
