// The interface colours: two tables of 34 entries, a dark and a light scheme,
// of which one is current. Every pane, button and view background reads the
// current table when it draws, so a switch shows at the next redraw. Colours
// are 0x00BBGGRR (red in the low byte); entries 10 and 11 are flags.
#pragma once

#include <cstdint>
#include <memory>

// What each entry is drawn for.
enum GuiColorEntry : int {
    GC_VIEW_BACKGROUND = 0,   // 3D views of every editor and the render preview
    GC_PANE = 1,              // pane backgrounds
    GC_BUTTON_FACE = 2,       // buttons, tabs and rows; browser; thumbnail renders
    GC_BUTTON_PRESSED = 3,    // pressed button, shown tab, selected material row
    GC_BAR_FACE = 4,          // resize bars, grow bar, flat toolbar buttons
    GC_HIGHLIGHT_FACE = 5,    // highlighted pressed toolbar button, icon highlights
    GC_HIGHLIGHT_TEXT = 6,    // selected rows, shown tab, small arrows, rubber band
    GC_TEXT = 7,
    GC_DIMMED_TEXT = 8,
    GC_ITEM_LIST_ROW = 9,
    GC_FLAG_NO_OUTLINE = 10,  // 1: toolbar buttons get no outline; 0: outlined in entry 15
    GC_FLAG_FLAT = 11,        // 1: flat one-pixel outlines; 0: raised and sunken bevels
    GC_OUTLINE_PRESSED = 12,
    GC_OUTLINE = 13,
    GC_OUTLINE_DISABLED = 14,
    GC_SEPARATOR = 15,        // material pane separators, toolbar button outlines
    GC_VIEW_OVERLAY = 16,     // view labels, axis triad; graph editor
    GC_AXIS = 17,
    GC_GRID = 18,
    GC_GRID_LABEL = 19,
    GC_STATUS_TEXT = 20,      // status window and value labels
    GC_TIMELINE_1 = 21,
    GC_TIMELINE_2 = 22,
    GC_TIMELINE_3 = 23,
    GC_TIMELINE_4 = 24,
    GC_TRACK_ROW_1 = 25,
    GC_TRACK_ROW_2 = 26,
    GC_TRACK_ROW_3 = 27,
    GC_CURVE = 28,
    GC_CURVE_2 = 29,
    GC_GRAPH_1 = 30,
    GC_GRAPH_2 = 31,
    GC_SLIDER_TRACK = 32,
    GC_SLIDER_THUMB = 33,
};

constexpr uint32_t GuiRgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

class GuiColorScheme {
public:
    static constexpr int kEntryCount = 34;
    static constexpr int kDark = 1;

    // Scheme 1 the dark values, any other the light ones. Entry 0 is white
    // while the manual background is on.
    explicit GuiColorScheme(int scheme);

    uint32_t operator[](int entry) const { return entry >= 0 && entry < kEntryCount ? entries[entry] : 0; }

    uint32_t entries[kEntryCount] = {};
};

// The program-wide schemes. The light scheme's view background is a colour of
// its own, which the manual background switches to white.
struct GuiColorSchemes {
    std::unique_ptr<GuiColorScheme> dark;
    std::unique_ptr<GuiColorScheme> light;
    GuiColorScheme* current = nullptr;
    // The toolbar icons are drawn in the light scheme's colours and
    // recoloured from the current one.
    GuiColorScheme* iconReference = nullptr;
    uint32_t lightBackground = kLightBackground;

    static constexpr uint32_t kLightBackground = GuiRgb(102, 102, 153);
};
extern GuiColorSchemes theGuiColors;

// Builds the schemes that do not exist (all of them again after a free when
// recreate is set); the current scheme becomes the dark one.
void CreateGuiColorSchemes(bool recreate);
// The current scheme by the setting "GUI.ColorScheme" (dark unless 0); the
// toolbar icons are rebuilt in it.
void SelectGuiColorScheme();
// Deletes both schemes; nothing is current until they are created again.
void FreeGuiColorSchemes();
// The manual-background option: sets it, the light view background (white
// when on), recreates the schemes and selects the current one again.
void SetManualBackground(bool on);
// The current scheme's entry; 0 when no scheme exists.
uint32_t GuiColor(int entry);
