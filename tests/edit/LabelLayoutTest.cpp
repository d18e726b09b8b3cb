// Texts of the object editor's frame laid out so they can be read: toolbar
// captions whole inside their buttons, and the views' grid labels clear of
// the pane's edges, its name label and its axis cross.
#include "app/Settings.h"
#include "app/ToolbarWindow.h"
#include "edit/Edit3D.h"
#include "edit/Edit3DState.h"
#include "model/Bitmap.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LabelLayoutTest : public HeadlessTest {};

// The columns of a one-bit picture that hold ink, as first and last (-1, -1
// when none).
std::pair<int, int> InkColumns(const TBBitmap& picture)
{
    const size_t rowBytes = size_t((picture.width + 31) / 32) * 4;
    int first = -1, last = -1;
    for (int x = 0; x < picture.width; x++)
        for (int y = 0; y < picture.height; y++)
            if (picture.pixels[size_t(y) * rowBytes + size_t(x / 8)] & (0x80 >> (x % 8))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// A label keeps its margin while it fits; one that only fits without it is
// moved in from the edge; one wider than the picture is drawn smaller. In
// every case the ink lies inside the picture and spans the text.
TEST_F(LabelLayoutTest, TextLabelsAreNeverCutOff)
{
    struct Case {
        int width;
        const char* text;
        int alignment;
    } cases[] = {
        {200, "Tools", -1}, {200, "Tools", 0},   {200, "Tools", 1},        {61, "Component", -1},
        {61, "Component", 1}, {61, "Component", 0}, {50, "Components", -1}, {91, "Component", -1},
    };
    for (const Case& c : cases) {
        const TBBitmap::LabelPlacement place = TBBitmap::PlaceLabel(c.width, c.text, -1, c.alignment);
        ASSERT_GT(place.textWidth, 0) << c.text;
        EXPECT_GE(place.x, 1) << c.width << " " << c.text;
        EXPECT_LE(place.x + place.textWidth, c.width - 1) << c.width << " " << c.text;
        if (c.width == 200) {
            // Room enough: the 5-pixel margins hold.
            const int expected = c.alignment < 0 ? 5 : c.alignment > 0 ? 200 - place.textWidth - 5
                                                                      : (200 - place.textWidth) / 2;
            EXPECT_EQ(place.x, expected) << c.alignment;
        }
        TBBitmap picture(c.width, 18, c.text, 0x333333, 0xFFFFFF, -1, c.alignment);
        const auto [first, last] = InkColumns(picture);
        EXPECT_GE(first, 1) << c.width << " " << c.text;
        EXPECT_LE(last, c.width - 2) << c.width << " " << c.text;
        // A cut-off text leaves its last letters out: its ink is much
        // narrower than its measured width.
        EXPECT_GE(last - first + 1, place.textWidth - 3) << c.width << " " << c.text;
    }
}

// Every caption of the object editor's four toolbars, with small and large
// buttons, shows its whole title ("Component" was cut to "Compone").
TEST_F(LabelLayoutTest, ObjectEditorToolbarCaptionsFitTheirColumn)
{
    const bool savedLarge = theSettings.largeToolbarButtons;
    for (const bool large : {false, true}) {
        theSettings.largeToolbarButtons = large;
        Edit3D editor;
        for (int32_t mode : {MODE_EDIT, MODE_AXIS, MODE_VIEWPOINT, MODE_POINT_EDIT}) {
            ToolButton* list = editor.BuildToolbar(mode);
            int captions = 0;
            for (ToolButton* b = list; b; b = b->next) {
                if (b->kind != TB_CAPTION) continue;
                captions++;
                ASSERT_NE(b->normalBitmap, nullptr);
                const auto [first, last] = InkColumns(*b->normalBitmap);
                EXPECT_GE(first, 1) << mode << " " << large;
                EXPECT_LE(last, b->width - 2) << mode << " " << large;
            }
            EXPECT_GE(captions, 4) << mode;
            FreeToolButtonList(list);
        }
    }
    theSettings.largeToolbarButtons = savedLarge;
}
