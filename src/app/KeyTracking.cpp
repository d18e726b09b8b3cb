/*
 * Keeps theKeyState in step with the keyboard and tells the graphics window about modifier
 * changes. FilterKeyMessage derives the flags from messages, AltKeyFilter maintains the Alt flag
 * from the platform's filter, and ReleaseModifierKeys clears them all and reports what was held.
 * Both of the latter send through SendToGraphics.
 */
#include "app/KeyTracking.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "platform/Input.h"

using namespace plat;

void SendToGraphics(int32_t command)
{
    GraphicsArea* g = theFrame ? theFrame->graphics() : nullptr;
    if (g && g->GetHwnd()) SendMessage(g->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

bool FilterKeyMessage(const Message& msg)
{
    bool untranslated = false;
    const int vk = static_cast<int>(msg.wParam);
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (vk == VK_SHIFT) theKeyState.shift = true;
        else if (vk == VK_CONTROL) theKeyState.ctrl = true;
        else if (vk == VK_MENU) theKeyState.alt = true;
        else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) untranslated = true;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (vk == VK_SHIFT) theKeyState.shift = false;
        else if (vk == VK_CONTROL) theKeyState.ctrl = false;
        else if (vk == VK_MENU) theKeyState.alt = false;
        break;
    case WM_KILLFOCUS:
        theKeyState.shift = theKeyState.ctrl = theKeyState.alt = false;
        break;
    default:
        break;
    }
    // Derived again after each message, whichever branch ran: with both keys held, releasing Shift
    // alone makes it false at once.
    theKeyState.ctrlAndShift = theKeyState.ctrl && theKeyState.shift;
    return untranslated;
}

void ReleaseModifierKeys()
{
    // Copied before the clearing because the sends depend on the old values; the state is already
    // clear when the graphics window gets the commands.
    const bool ctrlAndShift = theKeyState.ctrlAndShift;
    const bool alt = theKeyState.alt;
    theKeyState.shift = theKeyState.ctrl = theKeyState.alt = theKeyState.space = false;
    theKeyState.ctrlAndShift = false;
    if (ctrlAndShift) SendToGraphics(CMD_CTRL_SHIFT_UP);
    if (alt) SendToGraphics(CMD_ALT_UP);
}

bool AltKeyFilter(uint32_t, int virtualKey, bool keyUp)
{
    if (virtualKey != VK_MENU) return false;
    // Down (auto-repeat too) and up each tell the graphics window.
    theKeyState.alt = !keyUp;
    SendToGraphics(keyUp ? CMD_ALT_UP : CMD_ALT_DOWN);
    return true;
}
