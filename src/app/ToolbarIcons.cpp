/*
 * Turns the constant two-colour icon records into bitmaps in the current colour scheme and hands
 * them out by number and state. BuildToolbarIcons copies each record, replaces the reference
 * scheme's role colours in the copy with the current scheme's, and stores the bitmap in
 * theToolbarIcons, which owns it. GetToolbarIcon just looks up what the last build left there, so
 * it gives null before one. A build frees the earlier bitmaps first, so a pointer from a lookup
 * must not be kept across it.
 */
#include "app/ToolbarIcons.h"

#include "app/GuiColors.h"
#include "model/Bitmap.h"

#include <algorithm>
#include <vector>

ToolbarIconSet theToolbarIcons;

namespace {

// The pictures by number, looked up once.
const ToolbarIconPicture* PictureOf(int number)
{
    static const ToolbarIconPicture* byNumber[kToolbarIconCount + 1] = {};
    static bool indexed = false;
    // The index is filled on the first call; of two pictures with the same number the later one
    // wins.
    if (!indexed) {
        for (int i = 0; i < kToolbarIconPictureCount; i++) {
            const int n = kToolbarIconPictures[i].number;
            if (n >= 1 && n <= kToolbarIconCount) byNumber[n] = &kToolbarIconPictures[i];
        }
        indexed = true;
    }
    return number >= 1 && number <= kToolbarIconCount ? byNumber[number] : nullptr;
}

// Schemes keep red in the low byte, icon records blue.
} // namespace

uint32_t SwapRedBlue(uint32_t c)
{
    // 0x112233 becomes 0x332211. The top byte is dropped, so the result can be compared with a
    // plain 0x00RRGGBB value.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

const uint32_t* GetToolbarIconRecord(int number, int state)
{
    const ToolbarIconPicture* picture = PictureOf(number);
    return picture && state >= 0 && state < 3 ? picture->records[state] : nullptr;
}

const char* GetToolbarIconName(int number)
{
    const ToolbarIconPicture* picture = PictureOf(number);
    return picture ? picture->name : "";
}

void RecolourIconColours(uint32_t* colours, int count, int state, const GuiColorScheme& reference,
                         const GuiColorScheme& current)
{
    // (light scheme's entry or a literal colour, current scheme's entry)
    struct Rule {
        int from;        // -1: the literal colour below
        uint32_t literal; // 0x00RRGGBB
        int to;
    };
    static const Rule kNormal[] = {{GC_BUTTON_FACE, 0, GC_BUTTON_FACE}, {GC_TEXT, 0, GC_TEXT}};
    static const Rule kPressed[] = {{GC_BUTTON_FACE, 0, GC_BUTTON_PRESSED},
                                    {GC_HIGHLIGHT_TEXT, 0, GC_HIGHLIGHT_TEXT},
                                    {GC_HIGHLIGHT_FACE, 0, GC_HIGHLIGHT_FACE},
                                    {-1, 0x00CC00, GC_HIGHLIGHT_FACE}};
    static const Rule kDisabled[] = {{GC_BUTTON_FACE, 0, GC_BUTTON_FACE}, {GC_DIMMED_TEXT, 0, GC_DIMMED_TEXT}};
    // A state that is neither pressed nor disabled takes the normal rules. ruleCount below must
    // match the length of the chosen table.
    const Rule* rules = state == ICON_PRESSED ? kPressed : state == ICON_DISABLED ? kDisabled : kNormal;
    const int ruleCount = state == ICON_PRESSED ? 4 : 2;
    for (int i = 0; i < count; i++) {
        const uint32_t original = colours[i];
        // Each colour is replaced once, by the first rule it matches.
        for (int r = 0; r < ruleCount; r++) {
            const uint32_t light = rules[r].from < 0 ? rules[r].literal : SwapRedBlue(reference[rules[r].from]);
            // Only an exact match is replaced; a colour that fits no rule keeps its value.
            if (original == light) {
                colours[i] = SwapRedBlue(current[rules[r].to]);
                break;
            }
        }
    }
}

void FreeToolbarIcons()
{
    for (auto& table : theToolbarIcons.bitmaps)
        for (auto& bitmap : table) bitmap.reset();
}

void BuildToolbarIcons()
{
    FreeToolbarIcons();
    const GuiColorScheme light(0);
    const GuiColorScheme* reference = theGuiColors.iconReference ? theGuiColors.iconReference : &light;
    const GuiColorScheme* current = theGuiColors.current ? theGuiColors.current : reference;
    for (int number = 1; number <= kToolbarIconCount; number++) {
        for (int state = 0; state < 3; state++) {
            const uint32_t* record = GetToolbarIconRecord(number, state);
            if (!record) continue;
            // The record stays as it is: the colours are replaced in a copy.
            const int count = int(std::min<uint32_t>(record[2], 256));
            // Three header words, the colours and one word per row: two colours and 16 rows make
            // 21 words.
            const size_t words = 3 + size_t(count) + record[1];
            std::vector<uint32_t> copy(record, record + words);
            RecolourIconColours(copy.data() + 3, count, state, *reference, *current);
            auto bitmap = std::make_unique<TBBitmap>();
            // A failed conversion leaves the slot empty, which GetToolbarIcon returns as null.
            if (bitmap->InitFromIconData(copy.data(), false)) theToolbarIcons.bitmaps[state][number] = std::move(bitmap);
        }
    }
    theToolbarIcons.builtFor = theGuiColors.current;
    theToolbarIcons.builds++;
}

TBBitmap* GetToolbarIcon(int number, int state)
{
    // 0 and kToolbarIconCount + 1 pass the check because the table has slots for them, but a build
    // leaves those empty.
    if (number < 0 || number > kToolbarIconCount + 1 || state < 0 || state > 2) return nullptr;
    return theToolbarIcons.bitmaps[state][number].get();
}
