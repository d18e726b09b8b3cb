/*
 * Builds the two colour tables, keeps track of the current one and answers lookups by entry
 * number. CreateGuiColorSchemes makes the dark scheme current whatever the setting says, so
 * SelectGuiColorScheme has to follow it to apply the user's choice. theGuiColors owns both
 * schemes, while its current and iconReference are plain pointers into them. A scheme takes its
 * view background from shared state when it is constructed, so a change of that state shows only
 * after the schemes are built again.
 */
#include "app/GuiColors.h"

#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/ToolbarIcons.h"

GuiColorSchemes theGuiColors;

namespace {

struct SchemeEntry {
    uint8_t r, g, b;
};

// Entries 10 and 11 are flags, kept in r.
constexpr SchemeEntry kDarkScheme[GuiColorScheme::kEntryCount] = {
    {68, 68, 68},    {50, 50, 50},    {50, 50, 50},    {44, 44, 44},    {36, 36, 36},   {0, 132, 255},
    {255, 132, 0},   {130, 130, 130}, {85, 85, 85},    {204, 105, 0},   {1, 0, 0},      {1, 0, 0},
    {40, 31, 22},    {50, 50, 50},    {50, 50, 50},    {50, 50, 50},    {255, 132, 0},  {50, 50, 50},
    {204, 105, 0},   {51, 51, 51},    {255, 132, 0},   {77, 77, 77},    {102, 102, 102}, {127, 127, 127},
    {178, 178, 178}, {153, 153, 153}, {0, 0, 0},       {36, 36, 36},    {0, 176, 176},  {0, 128, 128},
    {0, 0, 0},       {153, 153, 153}, {77, 77, 77},    {50, 50, 50},
};

constexpr SchemeEntry kLightScheme[GuiColorScheme::kEntryCount] = {
    {102, 102, 153}, {153, 153, 153}, {153, 153, 153}, {153, 153, 153}, {153, 153, 153}, {0, 192, 0},
    {255, 255, 255}, {0, 0, 0},       {102, 102, 102}, {210, 210, 210}, {0, 0, 0},       {0, 0, 0},
    {210, 210, 210}, {102, 102, 102}, {153, 153, 153}, {0, 0, 0},       {210, 210, 210}, {0, 0, 0},
    {153, 153, 153}, {51, 51, 51},    {0, 0, 0},       {153, 153, 153}, {102, 102, 102}, {127, 127, 127},
    {210, 210, 210}, {178, 178, 178}, {0, 0, 0},       {102, 102, 102}, {0, 187, 187},   {0, 176, 176},
    {127, 127, 127}, {51, 51, 51},    {153, 153, 153}, {153, 153, 153},
};

} // namespace

GuiColorScheme::GuiColorScheme(int scheme)
{
    const SchemeEntry* table = scheme == kDark ? kDarkScheme : kLightScheme;
    for (int i = 0; i < kEntryCount; i++)
        entries[i] = i == GC_FLAG_NO_OUTLINE || i == GC_FLAG_FLAT ? table[i].r
                                                                  : GuiRgb(table[i].r, table[i].g, table[i].b);
    // This replaces the table's entry 0: white in both schemes with the switch on, otherwise the
    // shared lightBackground in the light scheme. Only the dark scheme can keep its table value.
    if (Diagnostics.useManualBackground)
        entries[GC_VIEW_BACKGROUND] = GuiRgb(255, 255, 255);
    else if (scheme != kDark)
        entries[GC_VIEW_BACKGROUND] = theGuiColors.lightBackground;
}

void CreateGuiColorSchemes(bool recreate)
{
    // Existing schemes are kept by the tests below, so without this free they would hold on to
    // their old colours.
    if (recreate) FreeGuiColorSchemes();
    if (!theGuiColors.dark) theGuiColors.dark = std::make_unique<GuiColorScheme>(GuiColorScheme::kDark);
    if (!theGuiColors.light) theGuiColors.light = std::make_unique<GuiColorScheme>(0);
    theGuiColors.iconReference = theGuiColors.light.get();
    theGuiColors.current = theGuiColors.dark.get();
}

void SelectGuiColorScheme()
{
    theGuiColors.current = theSettings.colorScheme != 0 ? theGuiColors.dark.get() : theGuiColors.light.get();
    // Has to come after the switch, as the icons are recoloured from the current scheme.
    BuildToolbarIcons();
}

void FreeGuiColorSchemes()
{
    // The plain pointers are cleared first, so they never point at a deleted scheme.
    theGuiColors.current = nullptr;
    theGuiColors.iconReference = nullptr;
    theGuiColors.dark.reset();
    theGuiColors.light.reset();
}

void SetManualBackground(bool on)
{
    Diagnostics.useManualBackground = on;
    theGuiColors.lightBackground = on ? GuiRgb(255, 255, 255) : GuiColorSchemes::kLightBackground;
    // The switch and lightBackground must be set by now, because the constructors read both.
    CreateGuiColorSchemes(true);
    SelectGuiColorScheme();
}

uint32_t GuiColor(int entry)
{
    return theGuiColors.current ? (*theGuiColors.current)[entry] : 0;
}
