// One script of keystrokes, typed on the toolkit back end by xdotool and
// injected on the headless back end, and the pump that turns the queued key
// messages into key events the way the main loop does (the key filter, then
// translation unless it says no). Both back ends must give the same events.
#pragma once

#include "program/Startup.h"
#include "app/WinEvent.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"

#include <utility>
#include <vector>

struct KeyStroke {
    const char* xdotool;                      // the keys as xdotool names them
    std::vector<std::pair<int, bool>> keys;   // virtual keys down (true) and up, in order
    bool alt = false;                         // Alt held for the keys after the Alt key
};

// Shift+Left, Ctrl+A, Ctrl+Shift+Z, keypad 5 and +, Tab, Shift+Tab, Escape, Backspace,
// Enter, F3, a, Shift+B, Alt+X, Delete, Home, Page Down, keypad Enter, F10,
// Ctrl+Shift+A.
inline std::vector<KeyStroke> KeyScript()
{
    using namespace plat;
    auto tap = [](int vk) { return std::vector<std::pair<int, bool>>{{vk, true}, {vk, false}}; };
    auto with = [](std::vector<int> mods, int vk) {
        std::vector<std::pair<int, bool>> k;
        for (int m : mods) k.push_back({m, true});
        k.push_back({vk, true});
        k.push_back({vk, false});
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) k.push_back({*it, false});
        return k;
    };
    return {
        {"shift+Left", with({VK_SHIFT}, VK_LEFT)},
        {"ctrl+a", with({VK_CONTROL}, 'A')},
        {"ctrl+shift+z", with({VK_CONTROL, VK_SHIFT}, 'Z')},
        {"KP_5", tap(VK_NUMPAD0 + 5)},
        {"KP_Add", tap(VK_ADD)},
        {"Tab", tap(VK_TAB)},
        {"shift+Tab", with({VK_SHIFT}, VK_TAB)},
        {"Escape", tap(VK_ESCAPE)},
        {"BackSpace", tap(VK_BACK)},
        {"Return", tap(VK_RETURN)},
        {"F3", tap(VK_F1 + 2)},
        {"a", tap('A')},
        {"shift+b", with({VK_SHIFT}, 'B')},
        {"alt+x", with({VK_MENU}, 'X'), true},
        {"Delete", tap(VK_DELETE)},
        {"Home", tap(VK_HOME)},
        {"Next", tap(VK_NEXT)},
        {"KP_Enter", tap(VK_RETURN)},
        {"F10", tap(VK_F10)},
        {"ctrl+shift+a", with({VK_CONTROL, VK_SHIFT}, 'A')},
    };
}

// The key events the script gives (code, extra).
inline std::vector<std::pair<int, int>> KeyScriptEvents()
{
    return {
        {KEY_SHIFT_LEFT, 0}, {1, 0}, {-153, 0}, {-15, 0}, {KEY_KEYPAD_ADD, 0}, {'+', 0},
        {KEY_TAB, 0}, {9, 0}, {KEY_TAB, 0}, {-136, 0},
        {KEY_ESCAPE, 0}, {KEY_BACKSPACE, 0}, {13, 0}, {-33, 0}, {'a', 0}, {'B', 0}, {'x', 32},
        {KEY_DELETE, 0}, {KEY_HOME, 0}, {KEY_PAGE_DOWN, 0},
        {13, 0}, {-128, 0}, // keypad Enter; F10 is a system key and gives nothing; Ctrl+Shift+A
    };
}

// Takes every waiting key message through the loop's steps and translation;
// the key events found, in order.
inline std::vector<std::pair<int, int>> PumpKeyEvents(int height)
{
    std::vector<std::pair<int, int>> events;
    plat::Message msg;
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (!FilterKeyMessage(msg)) plat::TranslateMessage(msg);
        WinEvent e;
        if (e.Translate(height, msg.window, msg.message, msg.wParam, msg.lParam) && e.kind == WE_KEY)
            events.emplace_back(e.code, static_cast<int>(e.extra));
    }
    return events;
}

// Injects one stroke on the headless back end.
inline void InjectKeyStroke(const KeyStroke& stroke)
{
    bool altHeld = false;
    for (auto [vk, down] : stroke.keys) {
        const bool isAlt = vk == plat::VK_MENU;
        plat::DeliverKey(nullptr, vk, down, isAlt, altHeld && !isAlt, 0);
        if (isAlt) altHeld = down && stroke.alt;
    }
}

// Injects the script on the headless back end.
inline void InjectKeyScript()
{
    for (const KeyStroke& stroke : KeyScript()) InjectKeyStroke(stroke);
}
