// The global toolbar: the row of buttons along the top of the main window
// that every editor shares (undo and redo, shading, view toggles, layers and
// the four mode buttons).
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
#include "foundation/CommandIds.h"
#include "model/Bitmap.h"

// What the editors set and the frame's toolbars and the settings dialog read.
GlobalToolbarStates theGlobalToolbar;
ToolbarOptions theToolbarOptions;

namespace {

struct GlobalButton {
    const char* hint;
    int32_t kind;
    int32_t icon;
    int32_t downCommand;
    int32_t upCommand;
    int32_t gapAfter;  // extra pixels after the button, separating the groups
};

const GlobalButton kButtons[] = {
    {"Undo  <Ctrl-Z>", TB_PUSH, 64, CMD_EDIT_UNDO, 0, 0},
    {"Redo  <Ctrl-Y>", TB_PUSH, 65, CMD_EDIT_REDO, 0, 5},
    {"Cut  <Ctrl-X>", TB_PUSH, 69, CMD_EDIT_CUT, 0, 15},
    {"Wireframe  <Ctrl-W>", TB_RADIO, 66, CMD_VIEW_WIRE, 0, 0},
    {"Flat Shaded  <Ctrl-F>", TB_RADIO, 67, CMD_VIEW_FLAT, 0, 0},
    {"Smooth Shaded  <Ctrl-U>", TB_RADIO, 68, CMD_VIEW_SMOOTH, 0, 5},
    {"Draw as Clay", TB_TOGGLE, 107, CMD_VIEW_CLAY, CMD_VIEW_CLAY, 15},
    {"Toggle Sound", TB_TOGGLE, 108, CMD_PLAY_SOUND, CMD_PLAY_SOUND, 15},
    {"Materials  <Ctrl-M>", TB_TOGGLE, 70, CMD_OPTIONS_MATERIALS, CMD_OPTIONS_MATERIALS, 5},
    {"Arc Rotate  <Ctrl-R>", TB_TOGGLE, 71, CMD_ARC_ROTATE, CMD_ARC_ROTATE, 5},
    {"Grid Snap  <Ctrl-G>", TB_TOGGLE, 75, CMD_GRID_SNAP, CMD_GRID_SNAP, 5},
    {"Fast Select  <Ctrl-T>", TB_TOGGLE, 105, CMD_FAST_SELECT, CMD_FAST_SELECT, 5},
    {"List Items  <Ctrl-L>", TB_TOGGLE, 80, CMD_ITEM_LIST, CMD_ITEM_LIST, 5},
    {"Graph Editor  <Ctrl-P>", TB_TOGGLE, 87, CMD_OPTIONS_GRAPH_EDITOR_WINDOW, CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 5},
    {"CAD Annotations  <Ctrl-D>", TB_TOGGLE, 104, CMD_OPTIONS_CAD_ANNOTATIONS, CMD_OPTIONS_CAD_ANNOTATIONS, 20},
};

struct ModeButton {
    const char* label;
    int32_t command;
};
const ModeButton kModes[] = {{"Object", CMD_MODE_OBJECT},
                             {"Figure", CMD_MODE_FIGURE},
                             {"Sequence", CMD_MODE_SEQUENCE},
                             {"Scene", CMD_MODE_SCENE}};

constexpr int32_t kLayerCount = 8;
constexpr int32_t kModeLabelFont = 5;

// The state the editors last gave the button's command, if any.
void ShowKnownState(ToolButton* b)
{
    const ToolButtonState* known = theGlobalToolbar.Find(b->downCommand);
    if (!known) return;
    b->state = known->state;
    if (known->icon >= 0 && known->icon < 114) b->icon = known->icon;
    b->alternateColour = known->highlighted;
}

} // namespace

void FrameWindow::BuildGlobalToolbar()
{
    ToolbarWindow* bar = globalToolbarWindow.get();
    if (!bar) return;
    const bool large = theSettings.largeToolbarButtons;
    const int32_t S = large ? 30 : 22;    // square buttons, and the height of all
    const int32_t L = large ? 22 : 18;    // layer buttons' width
    bar->rightClicksAllowed = true;
    bar->barHeight = S + 4;

    int32_t x = 2;
    for (const GlobalButton& g : kButtons) {
        auto* b = new ToolButton();
        b->Init(g.kind, S, S, g.hint);
        b->icon = g.icon;
        b->downCommand = g.downCommand;
        b->upCommand = g.upCommand;
        b->MoveTo(x, 2);
        ShowKnownState(b);
        bar->AddButton(b);
        x += S + 1 + g.gapAfter;
    }
    int32_t lastLayerX = x;
    for (int32_t n = 0; n < kLayerCount; n++) {
        const std::string hint = "Layer " + std::to_string(n);
        auto* b = new ToolButton();
        b->Init(TB_TOGGLE, L, S, hint.c_str());
        b->icon = 88 + n;
        b->downCommand = b->upCommand = CMD_LAYER_FIRST + n;
        // A right click on a layer posts its command too, with button 3.
        b->rightClick = true;
        b->rightDownCommand = b->rightUpCommand = CMD_LAYER_FIRST + n;
        b->MoveTo(x, 2);
        ShowKnownState(b);
        bar->AddButton(b);
        lastLayerX = x;
        x += L + 1;
    }
    // The mode buttons: a right-aligned group; Layout gives their final x.
    x = lastLayerX + 100;
    for (const ModeButton& m : kModes) {
        const int32_t w = TBBitmap::MeasureText(m.label);
        auto* b = new ToolButton(TB_TOGGLE, w + 12, S, m.label, kModeLabelFont);
        b->kind = (b->kind & ~TB_ACT_WHEN_DOWN) | TB_RIGHT_GROUP;
        b->downCommand = b->upCommand = m.command;
        b->MoveTo(x, 2);
        ShowKnownState(b);
        bar->AddButton(b);
        x += b->width + 1;
    }
    bar->Layout();
}

void FrameWindow::RebuildGlobalToolbar()
{
    ToolbarWindow* bar = globalToolbarWindow.get();
    if (!bar) return;
    ToolButton* old = bar->TakeButtons();
    bar->rightClicksAllowed = false;
    bar->scroll = 0;
    bar->Layout();
    FreeToolButtonList(old);
    BuildGlobalToolbar();
}
