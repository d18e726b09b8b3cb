// Window records of the platform layer. A window is a plat::Window*: the handle the
// program's code calls a window. It has a class (whose window procedure receives
// its messages), extra values by index, a parent, a rectangle in its parent's
// client coordinates (y down, as the toolkit keeps it), and shown/enabled flags.
#pragma once

#include "platform/Constants.h"
#include "platform/GLContext.h"

#include <string>
#include <vector>

namespace plat {

struct Window;
using WindowProc = LRESULT (*)(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Class flags: windows of a class with CLASS_OPENGL draw with OpenGL (the
// toolkit back end gives them a GL window of the pixel format set on them).
constexpr uint32_t CLASS_OPENGL = 0x0001;
// Windows of a class with CLASS_DIALOG are dialogs and their controls: the
// back end's dialog code presents them (Dialog.h), not its window code.
constexpr uint32_t CLASS_DIALOG = 0x0002;
// Top-level windows of a class with CLASS_TEXT show their body text
// (AppendWindowBody) scrolled to its end; the back end presents the text and
// lets the user scroll and select it.
constexpr uint32_t CLASS_TEXT = 0x0004;

struct WindowClass {
    std::string name;
    WindowProc proc = nullptr;
    uint32_t flags = 0;
};

struct Menu;

struct Window {
    const WindowClass* windowClass = nullptr;
    WindowProc proc = nullptr; // may be replaced to put a procedure in front of the class's
    std::string text;
    Window* parent = nullptr;
    std::vector<Window*> children;
    Rect rect; // in the parent's client coordinates; the whole client area is (0, 0, width, height)
    bool shown = false;
    bool enabled = true;
    bool destroyed = false;
    std::vector<intptr_t> extra;
    uint32_t style = 0;      // WS_ values: WS_CHILD, WS_POPUP (frameless) or a framed top level
    int clientTop = 0;       // rows above the client area inside rect (a menu bar)
    int minWidth = 0, minHeight = 0; // smallest size the user may give a top level
    bool maximized = false;
    Rect normalRect;         // the rectangle when not maximised (saved placement)
    bool acceptsFiles = false;
    Menu* menu = nullptr;    // the menu bar of a top level
    GLPixelFormat pixelFormat; // for windows of an OpenGL class
    void* backendData = nullptr; // the back end's own object for this window
    std::string body;        // the text a window of a CLASS_TEXT class shows
};

// Registers a class; false when the name is taken or the procedure is null.
bool RegisterClass(const char* name, WindowProc proc, uint32_t classFlags = 0);
bool UnregisterClass(const char* name);
const WindowClass* FindClass(const char* name);

// Creates a window of a registered class and sends it WM_CREATE; null when the
// class is unknown or WM_CREATE answers -1.
Window* CreateWindow(const char* className, const char* text, Window* parent, const Rect& rect, bool shown = false);
// The same with a style (WS_ values; WS_VISIBLE shows it). A top level without
// WS_POPUP is framed and resizable; the other form gives top levels that style
// and child windows WS_CHILD.
Window* CreateWindowStyled(const char* className, const char* text, uint32_t style, Window* parent, const Rect& rect);
// Sends WM_DESTROY to the window and its children (children first) and frees them.
void DestroyWindow(Window* window);
bool IsWindow(const Window* window);

// Extra values by index (index 0 holds the program's window object).
intptr_t GetWindowValue(const Window* window, int index);
intptr_t SetWindowValue(Window* window, int index, intptr_t value);

void ShowWindow(Window* window, bool show);
bool IsWindowVisible(const Window* window); // shown, and every parent shown
void EnableWindow(Window* window, bool enable);
bool IsWindowEnabled(const Window* window);
void SetWindowText(Window* window, const char* text);
std::string GetWindowText(const Window* window);
// The body text of a window of a CLASS_TEXT class: appended to (UI thread) and
// read back. The body keeps its last 1 MB; older text is dropped line-wise.
void AppendWindowBody(Window* window, const std::string& text);
std::string GetWindowBody(const Window* window);
// Moves and sizes; sends WM_MOVE and WM_SIZE when they change.
void MoveWindow(Window* window, int x, int y, int width, int height, bool repaint);
Rect GetClientRect(const Window* window);   // (0, 0, width, height)
Rect GetWindowRect(const Window* window);   // in screen coordinates
// Converts between a window's client coordinates and the screen.
void ClientToScreen(const Window* window, int& x, int& y);
void ScreenToClient(const Window* window, int& x, int& y);
Window* GetParent(const Window* window);
// Moves a window under another parent (null: a top level) keeping its rectangle
// in the new parent's coordinates; false when either is not a window or the new
// parent lies inside the window. Returns the old parent through *old when given.
bool SetParent(Window* window, Window* parent, Window** old = nullptr);
// The smallest size the user may drag a top level to.
void SetMinimumSize(Window* window, int width, int height);
// Maximises a top level over its monitor's work area, or gives it its normal
// rectangle back.
void MaximizeWindow(Window* window, bool maximize);
bool IsWindowMaximized(const Window* window);
// The rectangle the window has when not maximised (what placement saving keeps).
Rect GetNormalRect(const Window* window);
// Files dropped on a window that accepts them arrive as WM_DROPFILES.
void DragAcceptFiles(Window* window, bool accept);
// The pixel format a window of an OpenGL class is shown with; set before it is shown.
bool SetWindowPixelFormat(Window* window, const GLPixelFormat& format);
// The shown, enabled window deepest in the tree under a screen point, among the
// top-level windows (last created on top).
Window* WindowFromPoint(int x, int y);

// Every live top-level window, in creation order.
std::vector<Window*> TopLevelWindows();

// Calls the window's procedure directly (no queue).
LRESULT CallWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
// The default handling of messages a procedure does not handle.
LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Focus and foreground.
Window* GetFocus();
Window* SetFocus(Window* window); // sends WM_KILLFOCUS / WM_SETFOCUS; returns the previous
Window* GetForegroundWindow();
bool SetForegroundWindow(Window* window);

// Marks the window for repainting; the back end decides when it paints.
void InvalidateWindow(Window* window);
// Shows what was drawn into the window's picture (GetWindowContext) on screen;
// called when a drawing of the window ends. The back end shows it again on expose.
void PresentWindowPicture(Window* window);
// Shows a picture in the window's client area at once, through the window
// system rather than the window's own drawing (a GL window's included):
// blue, green, red and a fourth byte a pixel, rows bottom-up, its top left
// corner at (x, top) in client pixels. Whatever the window draws next covers
// it. False where the back end cannot: no screen, a window not on the screen,
// or a pixel layout of the window other than 8 bits of red, green and blue.
bool PutWindowPixels(Window* window, int x, int top, int width, int height, const uint8_t* bgra);
// Rectangles of one colour each, 0xRRGGBB, put the same way.
struct WindowFill {
    int x, top, width, height;
    uint32_t rgb;
};
bool FillWindowRects(Window* window, const WindowFill* fills, size_t count);

// Destroys every window and forgets the classes (tests start clean with it).
void ResetWindows();

} // namespace plat
