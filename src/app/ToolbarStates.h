// The global toolbar's button states as the editors set them: 0 normal,
// 1 on, 2 disabled, with the icon and highlight of the layer buttons. Each
// change is passed on to the frame's toolbars, whose buttons show it.
#pragma once

#include <cstdint>
#include <map>

// In ToolbarWindow.cpp: the frame's toolbars take the state (icon -1 keeps theirs).
void ApplyToolbarButtonState(int32_t command, int32_t state, int32_t icon, bool highlighted);

struct ToolButtonState {
    int32_t state = 0;
    int32_t icon = -1;  // -1: the button's own icon
    bool highlighted = false;
};

struct GlobalToolbarStates {
    std::map<int32_t, ToolButtonState> buttons;

    void Set(int32_t id, int32_t state, int32_t icon = -1, bool highlighted = false)
    {
        buttons[id] = ToolButtonState{state, icon, highlighted};
        ApplyToolbarButtonState(id, state, icon, highlighted);
    }
    // 0 for a button never set.
    int32_t GetState(int32_t id) const
    {
        auto it = buttons.find(id);
        return it == buttons.end() ? 0 : it->second.state;
    }
    const ToolButtonState* Find(int32_t id) const
    {
        auto it = buttons.find(id);
        return it == buttons.end() ? nullptr : &it->second;
    }
};
extern GlobalToolbarStates theGlobalToolbar;

// Program-wide options the toolbar shows.
struct ToolbarOptions {
    bool materialPane = false;  // the material pane is shown (701)
    bool snapToGrid = false;    // 245
    bool fastSelect = false;    // 151
    bool itemListRunning = false;  // the item list dialog runs (254)
    bool graphEditor = false;   // 708
    bool numericLabels = false; // 720
    bool playSound = false;     // 410
};
extern ToolbarOptions theToolbarOptions;
