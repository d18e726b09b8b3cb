// The global toolbar: the row of buttons along the top of the main window
// that every editor shares (undo and redo, shading, view toggles, layers and
// the four mode buttons).
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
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
    {"Undo  <Ctrl-Z>", TB_PUSH, 64, 206, 0, 0},
    {"Redo  <Ctrl-Y>", TB_PUSH, 65, 207, 0, 5},
    {"Cut  <Ctrl-X>", TB_PUSH, 69, 201, 0, 15},
    {"Wireframe  <Ctrl-W>", TB_RADIO, 66, 401, 0, 0},
    {"Flat Shaded  <Ctrl-F>", TB_RADIO, 67, 402, 0, 0},
    {"Smooth Shaded  <Ctrl-U>", TB_RADIO, 68, 403, 0, 5},
    {"Draw as Clay", TB_TOGGLE, 107, 406, 406, 15},
    {"Toggle Sound", TB_TOGGLE, 108, 410, 410, 15},
    {"Materials  <Ctrl-M>", TB_TOGGLE, 70, 701, 701, 5},
    {"Arc Rotate  <Ctrl-R>", TB_TOGGLE, 71, 10005, 10005, 5},
    {"Grid Snap  <Ctrl-G>", TB_TOGGLE, 75, 245, 245, 5},
    {"Fast Select  <Ctrl-T>", TB_TOGGLE, 105, 151, 151, 5},
    {"List Items  <Ctrl-L>", TB_TOGGLE, 80, 254, 254, 5},
    {"Graph Editor  <Ctrl-P>", TB_TOGGLE, 87, 708, 708, 5},
    {"CAD Annotations  <Ctrl-D>", TB_TOGGLE, 104, 720, 720, 20},
};

struct ModeButton {
    const char* label;
    int32_t command;
};
const ModeButton kModes[] = {{"Object", 301}, {"Figure", 303}, {"Sequence", 304}, {"Scene", 305}};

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
        b->downCommand = b->upCommand = 420 + n;
        // A right click on a layer posts its command too, with button 3.
        b->rightClick = true;
        b->rightDownCommand = b->rightUpCommand = 420 + n;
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
