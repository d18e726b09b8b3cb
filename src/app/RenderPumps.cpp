/*
 * Drains chosen messages from the GUI thread's queue while a render occupies that thread.
 * PumpRenderProgress runs the control pump, then the key pump, then the upkeep pump unless the
 * editor shows its preview. Each pump asks for its own kinds of message, so whatever none of them
 * asks for stays queued. The shared state is closeWaiting: the upkeep pump sets it, and it stays
 * set until ClearRenderCloseWaiting.
 */
#include "app/RenderPumps.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/KeyTracking.h"
#include "app/ToolbarWindow.h"
#include "app/WinEvent.h"
#include "foundation/CommandIds.h"
#include "platform/Constants.h"
#include "platform/MessageQueue.h"

using namespace plat;

namespace {

bool closeWaiting = false;

// The upkeep range: focus changes through settings changes.
constexpr uint32_t kFirstUpkeep = 7, kLastUpkeep = 26;
// 17 lies inside the upkeep range of 7 to 26, so the filter has to rule it out separately.
constexpr uint32_t kQueryEndSession = 17;

bool IsCloseOrQuit(uint32_t message)
{
    return message == WM_CLOSE || message == WM_QUIT || message == kQueryEndSession;
}

bool IsRenderCommand(int32_t id)
{
    return (id >= CMD_PLAY && id <= CMD_PLAYER_LAST) || id == CMD_PREVIEW_CLOSE ||
           (id >= CMD_PREVIEW_COLOR_CHANNEL && id <= CMD_PREVIEW_DEPTH_CHANNEL);
}

} // namespace

void PumpRenderControls()
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    if (!theFrame || !tools || !theFrame->toolToolbarShown) return;
    Message msg;
    while (PeekMessage(msg, nullptr, WM_LBUTTONDOWN, WM_RBUTTONUP, PM_REMOVE)) {
        if (msg.window != tools->GetHwnd()) continue;
        WinEvent event;
        event.Translate(tools->height, msg.window, msg.message, msg.wParam, msg.lParam);
        const int32_t y = static_cast<int32_t>(event.extra);
        // Presses inside the toolbar pass: with a width of 200, codes 0 to 199 count. Releases are
        // taken out of the queue but go no further.
        if (event.kind == WE_BUTTON_DOWN && event.code >= 0 && event.code < tools->width && y >= 0 &&
            y < tools->height)
            tools->KxWinProc(&event);
    }
    while (PeekMessage(msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        WinEvent event;
        event.Translate(theFrame->height, msg.window, msg.message, msg.wParam, msg.lParam);
        if (event.kind != WE_COMMAND || !IsRenderCommand(event.code)) continue;
        if (GraphicsArea* graphics = theFrame->graphics()) graphics->KxWinProc(&event);
    }
}

void PumpRenderKeys()
{
    Message msg;
    while (PeekMessage(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        // A key for which the filter returns true produces no character message, yet it is still
        // dispatched.
        if (!FilterKeyMessage(msg)) TranslateMessage(msg);
        DispatchMessage(msg);
    }
}

void PumpRenderHousekeeping()
{
    Message msg;
    // Closing or quitting now would destroy the windows under the render:
    // those messages wait for the main loop and the render stops first.
    auto upkeep = [](const Message& m) { return m.message >= kFirstUpkeep && m.message <= kLastUpkeep && !IsCloseOrQuit(m.message); };
    while (PeekMessageIf(msg, upkeep, PM_REMOVE)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    auto closing = [](const Message& m) { return IsCloseOrQuit(m.message); };
    // PM_NOREMOVE leaves the message queued, so a flag cleared too early is set again by the next
    // call.
    if (PeekMessageIf(msg, closing, PM_NOREMOVE)) closeWaiting = true;
}

void PumpRenderProgress()
{
    PumpRenderControls();
    PumpRenderKeys();
    if (!theGraphicsArea || !theGraphicsArea->EditorShowsPreview()) PumpRenderHousekeeping();
}

bool RenderCloseWaiting() { return closeWaiting; }
void ClearRenderCloseWaiting() { closeWaiting = false; }
