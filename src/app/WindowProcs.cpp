// The window procedures the program's window classes are registered with.
// Each finds its pane through the frame, turns the message into a WinEvent with
// the pane's laid-out height (so y counts up from the pane's bottom edge) and
// hands it to the pane's dispatcher. Before the frame exists every message goes
// to the main window procedure unchanged.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/KeyTracking.h"
#include "app/MainProcedure.h"
#include "app/MouseDrag.h"
#include "app/PaneWindows.h"
#include "app/ShellState.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "app/WinEvent.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"

using namespace plat;

namespace {

// The program's chosen pixel format as a description; false for none.
bool DescribePixelFormat(int32_t number, GLPixelFormat* format)
{
    if (number < 1) return false;
    *format = GLPixelFormat{};
    format->samples = theShell.samples > 1 ? theShell.samples : 0;
    return true;
}

LRESULT Main(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return MainWndProc(window, message, wParam, lParam);
}

// Create, destroy and size messages that the panes answer with 0.
bool AnsweredByPane(uint32_t message)
{
    return message == WM_CREATE || message == WM_DESTROY || message == WM_SIZE;
}

int HeightOf(const BaseWindow* window) { return window ? window->top - window->bottom : 0; }

// A pane that may sit in the floating container flips y with 0 while it does.
int HostedHeight(const WindowObject* pane) { return pane && !pane->inContainer ? pane->height : 0; }

// The steps of a pane's procedure: the messages it answers with 0, the main
// window procedure before the frame exists, then the event translated with the
// pane's height and handed to the frame's dispatcher.
template <class Height, class Dispatch>
LRESULT RoutePane(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, Height height, Dispatch dispatch)
{
    if (AnsweredByPane(message)) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    WinEvent event;
    event.Translate(height(), window, message, wParam, lParam);
    return dispatch(&event);
}

} // namespace

LRESULT DummyWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (AnsweredByPane(message)) return 0;
    return Main(window, message, wParam, lParam);
}

LRESULT FrameWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!theFrame) {
        if (message != WM_CREATE) return Main(window, message, wParam, lParam);
        const LRESULT result = Main(window, WM_CREATE, wParam, lParam);
        if (result == 0) {
            // In place of a keyboard hook of the thread: the platform's filter
            // sees every key before it is queued.
            SetKeyboardFilter(AltKeyFilter);
            SetWindowValue(window, kKeyFilterIndex, 1);
        }
        return result;
    }
    if (message == WM_DESTROY && window == theFrame->GetHwnd()) {
        if (GetWindowValue(window, kKeyFilterIndex)) {
            if (GetKeyboardFilter() == AltKeyFilter) SetKeyboardFilter(nullptr);
        } else if (OScontainer* os = OS()) {
            os->utils->ReportError(0);
        }
        SetWindowValue(window, kKeyFilterIndex, 0);
    }
    // A command another thread sends (a render's report) waits out a drag as
    // the queued ones do; the drag's own commands, sent on this thread, do not.
    if (message == WM_COMMAND && InSendMessage() && HoldUntilDragEnds(window, message, wParam, lParam)) return 0;
    // The focus left for no window of ours (another program, a box): the key
    // releases go there, so the held keys are let go of here, the editor told
    // first. Moves to the program's own windows keep them: their keys still
    // come through the loop.
    if (message == WM_KILLFOCUS && wParam == 0) ReleaseModifierKeys();
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) UpdateModifierKeys();
    WinEvent event;
    event.Translate(theFrame->height, window, message, wParam, lParam);
    return theFrame->KxWinProc(&event);
}

LRESULT ContainerWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    WinEvent event;
    event.Translate(HeightOf(theFrame->floating()), window, message, wParam, lParam);
    return theFrame->DispatchToFloatingWindow(&event);
}

LRESULT OpenGLWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // The format is set on the window itself: no device context is taken,
        // so a failure leaves nothing of the pane held.
        GLPixelFormat format;
        if (!DescribePixelFormat(theShell.pixelFormat, &format) || !SetWindowPixelFormat(window, format)) {
            DebugPrint("FAIL:  SetPixelFormat() of the OpenGL pane.\n");
            MessageBox(window, "SetPixelFormat() failed in GL", "", MB_OK | MB_ICONWARNING);
            return 1;
        }
        return 0;
    }
    if (message == WM_DESTROY || message == WM_SIZE) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    GraphicsArea* graphics = theFrame->graphics();
    if (!graphics) return Main(window, message, wParam, lParam);
    // Commands sent straight to the editor (the Alt and Ctrl+Shift reports
    // among them) wait for the end of a drag, in order with the queued ones:
    // the drag's callback holds the editor's state meanwhile.
    if (message == WM_COMMAND && HoldUntilDragEnds(window, message, wParam, lParam)) return 0;
    WinEvent event;
    event.Translate(theFrame->graphicsHeight, window, message, wParam, lParam);
    if (graphics->eventHook) return graphics->eventHook(&event);
    return graphics->KxWinProc(&event);
}

LRESULT BrowserWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return theFrame->browserHeight; },
        [](WinEvent* event) { return theFrame->DispatchToBrowser(event); });
}

LRESULT GrowWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return theFrame->growExtent; },
        [](WinEvent* event) { return theFrame->DispatchToGrowBar(event); });
}

LRESULT MaterialsWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return theFrame->materialHeight; },
        [](WinEvent* event) { return theFrame->DispatchToMaterials(event); });
}

LRESULT StatusWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (AnsweredByPane(message)) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    WinEvent event;
    event.Translate(theFrame->statusExtent, window, message, wParam, lParam);
    StatusWindow* status = theFrame->GetStatusWindow();
    if (!status) return Main(window, message, wParam, lParam);
    if (status->eventHook) return status->eventHook(&event);
    return status->KxWinProc(&event);
}

LRESULT ToolbarWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (AnsweredByPane(message)) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    auto* toolbar = reinterpret_cast<ToolbarWindow*>(GetWindowValue(window, 0));
    int paneHeight = 0;
    if (toolbar == theFrame->globalToolbar()) paneHeight = theFrame->globalToolbarHeight;
    else if (toolbar == theFrame->toolToolbar()) paneHeight = theFrame->toolToolbarHeight;
    else toolbar = nullptr;
    WinEvent event;
    event.Translate(paneHeight, window, message, wParam, lParam);
    return theFrame->DispatchToToolbar(toolbar, &event);
}

LRESULT TrackWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return HostedHeight(theFrame->track()); },
        [](WinEvent* event) { return theFrame->DispatchToTrackWindow(event); });
}

LRESULT SoundWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return HostedHeight(theFrame->sound()); },
        [](WinEvent* event) { return theFrame->DispatchToSoundWindow(event); });
}

LRESULT TimeSliderWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return theFrame->timeSliderExtent; },
        [](WinEvent* event) { return theFrame->DispatchToTimeSlider(event); });
}

LRESULT GraphEditorWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return RoutePane(
        window, message, wParam, lParam, [] { return HostedHeight(theFrame->graphEditor()); },
        [](WinEvent* event) { return theFrame->DispatchToGraphEditor(event); });
}

LRESULT ItemListWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) return 0;
    if (!theFrame) return Main(window, message, wParam, lParam);
    WinEvent event;
    event.Translate(HeightOf(theFrame->itemList()), window, message, wParam, lParam);
    return theFrame->DispatchToItemList(&event);
}
