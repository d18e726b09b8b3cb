// Window procedures the timeline pane tests register: the frame's keeps what
// it is sent, a pane's hands its events to the window object it holds.
#pragma once

#include "app/BaseWindow.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/WinEvent.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What the frame window was sent: (command, parameter).
inline std::vector<std::pair<int32_t, intptr_t>>& Sent()
{
    static std::vector<std::pair<int32_t, intptr_t>> sent;
    return sent;
}

inline plat::LRESULT FrameProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_COMMAND) {
        Sent().push_back({static_cast<int32_t>(wParam), static_cast<intptr_t>(lParam)});
        return 0;
    }
    return plat::DefWindowProc(w, message, wParam, lParam);
}

// A pane's window: the object's hook while a drag runs, else its KxWinProc.
// The windows outlive their objects: a test's end destroys them.
inline plat::LRESULT PaneProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_DESTROY) return 0;
    auto* object = reinterpret_cast<BaseWindow*>(plat::GetWindowValue(w, 0));
    if (!object) return plat::DefWindowProc(w, message, wParam, lParam);
    WinEvent e;
    e.Translate(object->height, w, message, wParam, lParam);
    return object->eventHook ? object->eventHook(&e) : object->KxWinProc(&e);
}

// The frame of a pane test, 1000 x 600, made the program's frame: the light
// colour scheme, nothing sent yet, no drag running, the frame's window
// keeping what it is sent and panes' windows handing events to their objects.
inline std::unique_ptr<FrameWindow> MakePaneTestFrame()
{
    CreateGuiColorSchemes(true);
    Sent().clear();
    theMouseDrag = MouseDragState{};
    plat::RegisterClass("Kestrix", FrameProc);
    plat::RegisterClass("Kx-Pane", PaneProc);
    auto frame = std::make_unique<FrameWindow>(
        plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 1000, 600}, true));
    theFrame = frame.get();
    return frame;
}

