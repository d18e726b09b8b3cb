// The built-in toolbar icons: 112 two-colour pictures, each in three icon
// records (normal, pressed, disabled) drawn in the light scheme's colours, and
// the bitmaps built from them in the current scheme's colours. The records
// never change; a scheme switch only rebuilds the bitmaps.
#pragma once

#include <cstdint>
#include <memory>

class GuiColorScheme;
class TBBitmap;

// The states a built-in icon is drawn in.
enum ToolbarIconState : int { ICON_NORMAL = 0, ICON_PRESSED = 1, ICON_DISABLED = 2 };

// Icon numbers run from 1 to kToolbarIconCount; 0 is no picture and 113 has none.
constexpr int kToolbarIconCount = 112;

// One picture of the program's data (generated from resources/icons/).
struct ToolbarIconPicture {
    int number;
    const char* name;
    // The icon records by state: width, height, colour count 2, background
    // and ink (0x00RRGGBB), then one word per row, top row first.
    const uint32_t* records[3];
};
extern const ToolbarIconPicture kToolbarIconPictures[];
extern const int kToolbarIconPictureCount;

// The icon record of a number and state; null outside 1..112.
const uint32_t* GetToolbarIconRecord(int number, int state);
// The picture's name (for contact sheets and diagnostics); "" when none.
const char* GetToolbarIconName(int number);

struct ToolbarIconSet {
    // The scheme the icons were last built in, and how often they were built.
    const GuiColorScheme* builtFor = nullptr;
    int builds = 0;
    // The recoloured bitmaps by state and number (0..113; 1..112 filled).
    std::unique_ptr<TBBitmap> bitmaps[3][kToolbarIconCount + 2];
};
extern ToolbarIconSet theToolbarIcons;

// Builds the icons again in the current scheme's colours (the light ones
// when no scheme exists).
void BuildToolbarIcons();
// Deletes every built icon.
void FreeToolbarIcons();
// The built icon of a number and state; null when none was built.
TBBitmap* GetToolbarIcon(int number, int state);

// Replaces, in a copy of an icon record's colours, every colour that equals
// the light scheme's colour of a role with the current scheme's colour of the
// matching role (the rules of the built-in icons). Exposed for tests.
void RecolourIconColours(uint32_t* colours, int count, int state, const GuiColorScheme& reference,
                         const GuiColorScheme& current);

// A 0xRRGGBB colour as 0xBBGGRR, and back.
uint32_t SwapRedBlue(uint32_t c);
