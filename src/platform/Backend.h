// What differs between the back ends: presentation and toolkit events. The
// queue, window records, input state and system facts are shared.
#pragma once

#include "platform/FilePicker.h"
#include "platform/FontPicker.h"
#include "platform/GLContext.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <cstdint>

namespace plat {

class Dialog;
class PrintService;
class SoundPlayer;

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // Turns pending toolkit events into messages; waits at most timeoutMs for
    // one when wait is set (the queue calls this while it has nothing to give).
    virtual void PumpToolkitEvents(bool wait, uint32_t timeoutMs) = 0;
    // Called from any thread after a message was queued, so that a back end
    // waiting in its toolkit wakes up.
    virtual void WakeUp() {}
    // Runs a modal message box and returns the button pressed.
    virtual int ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style) = 0;
    // Runs a file picker; the chosen path, or empty when cancelled.
    virtual std::string PickFile(PickMode mode, Window* owner, const char* title, const char* filter,
                                 const char* initialFolder, int32_t* filterIndex) = 0;
    // Runs the font picker from *choice; true with *choice changed on OK. A back
    // end without one answers as if cancelled.
    virtual bool ChooseFont(Window*, FontChoice*) { return false; }
    // Presents a running dialog until it has ended (Dialog::HasEnded); the
    // base cancels it as Escape would (Dialog.cpp).
    virtual void RunDialog(Dialog& dialog);
    // A modeless dialog shown, served (what the user did since the last
    // call carried out through Dialog::Perform) and taken down; the base
    // shows nothing and has nothing to carry out.
    virtual void ShowModeless(Dialog&) {}
    virtual void ServeModeless(Dialog&) {}
    virtual void HideModeless(Dialog&) {}
    // Window life cycle and state, so the toolkit can follow.
    virtual void WindowCreated(Window*) {}
    virtual void WindowDestroyed(Window*) {}
    virtual void WindowChanged(Window*) {}
    virtual void Invalidate(Window*) {}
    // The body text of a window of a CLASS_TEXT class changed (AppendWindowBody).
    virtual void WindowBodyChanged(Window*) {}
    virtual void Beep(int, int) {}
    // A window moved under another parent (SetParent).
    virtual void WindowReparented(Window* window) { WindowChanged(window); }
    // Maximises or restores a top level; false leaves it to the caller, which
    // moves the window over the first monitor or back to its normal rectangle.
    virtual bool MaximizeWindow(Window*, bool) { return false; }
    // What was drawn into the window's picture is to be shown.
    virtual void PresentPicture(Window*) {}
    // PutWindowPixels: false where the back end has no screen to put them on.
    virtual bool PutPixels(Window*, int, int, int, int, const uint8_t*) { return false; }
    virtual bool FillRects(Window*, const WindowFill*, size_t) { return false; }
    // A window's menu bar was installed, removed or redrawn; a menu's items changed.
    virtual void MenuBarChanged(Window*) {}
    virtual void MenuChanged(const Menu*) {}
    virtual void MenuDestroyed(const Menu*) {}
    // Tracks a popup at a screen point; the chosen id or 0.
    virtual uint32_t TrackPopupMenu(Menu* menu, int x, int y, Window* owner) = 0;
    virtual void CursorChanged(PointerShape) {}
    virtual void CaptureChanged(Window*) {}
    // A context drawing into a window of an OpenGL class; null when none can be
    // made. Without a screen: an off-screen context of the window's client size.
    virtual GLContext* NewWindowContext(Window* window, const GLPixelFormat& format);
    // Page set-up and printing; the base knows no printer and prints to files.
    virtual PrintService& Printing();
    // The player of sound files; the base plays through SDL2_mixer.
    virtual SoundPlayer& Sound();
};

// The back end in use: headless when there is no display or KESTRIX_HEADLESS=1.
Backend& CurrentBackend();
// Whether the toolkit back end is to be used: a display, and KESTRIX_HEADLESS not 1.
bool WantsToolkitBackend();
// Replaces the back end (the previous one is kept by the caller or freed here
// when owned is true). Tests use it only through the headless back end's API.
void InstallBackend(Backend* backend);

} // namespace plat
