// The window-object family: each object is bound to one OS window (which it
// does not own) and receives that window's events as WinEvent records, through
// its event hook when one is set (a modal loop taking the window over for a
// while), otherwise through KxWinProc. Rectangles count y up from the bottom.
#pragma once

#include "app/WinEvent.h"
#include "foundation/OSWindowObject.h"
#include "platform/Window.h"

#include <cstdint>

class Draw3D;
class EditableScreen;
class SplitPaneLayout;
class TopLevelWindow;

using WinEventHook = int32_t (*)(WinEvent* event);

class BaseWindow : public OSWindowObject {
public:
    BaseWindow() = default;
    explicit BaseWindow(plat::Window* window) : hwnd(window) {}
    virtual ~BaseWindow() = default;

    virtual const char* GetClassName() const { return "BaseWIndow"; }
    // Attaches a drawing context until EndDrawing and points it at this
    // object's height, width and rectangle, so that it flips y with this
    // window's height; EndDrawing gives the context its previous extent back.
    // The trailing arguments only label the bracket (source file, line,
    // function; or "", -1, nullptr).
    virtual void BeginDrawing(Draw3D* context, const char* file, int line, const char* function);
    virtual void EndDrawing(const char* file, int line, const char* function);
    // Repaints the whole window (the rectangle is not used).
    virtual void Invalidate(const plat::Rect* rect);
    virtual void Paint();
    virtual void Draw(Draw3D* context, int flag);
    virtual void Redraw();
    // Draws the whole window now with the GDI drawer, in 2D over its own
    // rectangle, and puts the picture on screen; label names the bracket in
    // the trace (null: unnamed). Nothing without a drawer or a window.
    void DrawAndPresent(const char* label);
    virtual void SetRect(int x, int y, int width, int height);
    virtual int32_t KxWinProc(WinEvent* event);
    plat::Window* GetHwnd() const override { return hwnd; }
    virtual void SetSize(int width, int height);
    virtual void SetOuterRect(int left, int top, int width, int height);
    virtual bool IsWindowObject() const { return false; }
    virtual bool GetFlag() const { return closeQuits; }

    void SetHwnd(plat::Window* window) { hwnd = window; }
    // left <= x < right and bottom <= y < top.
    bool ContainsPoint(int x, int y) const { return left <= x && x < right && bottom <= y && y < top; }
    // Moves the window's pixels inside the rectangle (bottom-up coordinates,
    // right and top excluded) by dy rows downwards (dy < 0: upwards), through
    // the GDI drawer's bracket; pixels from outside the rectangle never come
    // in, and the window is then repainted to fill the uncovered strip
    // (repaint false: the caller draws the strip itself).
    void ScrollContents(int dy, int rectLeft, int rectBottom, int rectRight, int rectTop, bool repaint = true);

    plat::Window* hwnd = nullptr;
    WinEventHook eventHook = nullptr;
    const char* name = "BaseWindow";
    bool closeQuits = false;
    int32_t height = 0;
    int32_t width = 0;
    int32_t left = 0, bottom = 0, right = 100, top = 100;
    int32_t restoredLeft = 0, restoredTop = 0;
    bool maximized = false;
    int32_t originX = 0, originY = 0;
    int32_t shownState = -1; // -1 undecided, 0 hidden, 1 shown
    Draw3D* drawContext = nullptr;
    bool highlighted = false;

private:
    void* keptExtentSource = nullptr; // the attached context's own, until EndDrawing
};

class WindowObject : public BaseWindow {
public:
    WindowObject(plat::Window* window, TopLevelWindow* owner);

    // Also selects the context's back buffer.
    void BeginDrawing(Draw3D* context, const char* file, int line, const char* function) override;
    bool IsWindowObject() const override { return true; }

    virtual void SetEditMode(int mode, bool force) { (void)mode; (void)force; }
    virtual void SetViewLayout(int layout) { (void)layout; }
    virtual void SetScreen(EditableScreen* screen) { (void)screen; }
    virtual void* GetTrack() { return nullptr; }
    virtual void SetSplitSize(int size) { (void)size; }
    virtual SplitPaneLayout* GetSplitLayout() { return nullptr; }
    virtual void PlaceScrollBar() {}
    virtual void UpdateVisibleSpan() {}
    virtual void Update() {}
    virtual int32_t GetHeight() const { return top - bottom; }
    virtual void SetUserData(int32_t value) { preferredHeight = value; }
    virtual void SetFirstVisibleFrame(int32_t frame) { (void)frame; }
    // Hands a pointer move at (x, y) of this pane to the frame, whose pass
    // lights the splitter bar under it; false without a frame.
    bool TellFrameOfPointer(int32_t x, int32_t y);

    TopLevelWindow* owner = nullptr;
    bool fixedHeight = false;
    bool takesOutsideMoves = false;
    int32_t drawBuffer = 1;
    bool inContainer = false;
    int32_t preferredHeight = 100;
};

class TopLevelWindow : public WindowObject {
public:
    explicit TopLevelWindow(plat::Window* window);

    const char* GetClassName() const override { return "TopLevelWindow"; }
    void SetOuterRect(int left, int top, int width, int height) override;
    // Lays the panes out again in the current rectangle.
    virtual void Relayout() { SetRect(left, bottom, right - left, top - bottom); }

    int32_t outerLeft = 0, outerTop = 0, outerRight = 0, outerBottom = 0;
    bool repaintPending = false;
    bool leaveTrackingArmed = false;
};
