// The one-bit form of TBBitmap: pictures from icon records, text labels,
// pixel lookup and GL display lists.
#include "model/Bitmap.h"

#include "draw/DrawerRoles.h"
#include "foundation/OSWindowObject.h"
#include "model/GuiFonts.h"
#include "platform/Drawing2D.h"

#include <algorithm>
#include <cstring>

// Builds one-bit pictures from packed icon records or from a line of text, looks up their pixels
// and keeps a GL display list for each. The text constructor reuses InitFromIconData for the
// common fields and then replaces size, pixels and colours. Rows are stored bottom first, padded
// to four bytes, with the leftmost pixel in the highest bit; the writers and GetPixel share that
// layout. GetDisplayList makes the list on first request, and it must be released before the
// pixels change.
Installed<BitmapLists> theBitmapLists;

namespace {

// The top byte is zero here, while GetPaletteColour sets it to 0xFF, so a white entry (0xFFFFFFFF)
// stays distinct from no colour.
constexpr uint32_t kNoColour = 0xffffff;

// A packed 0x00BBGGRR colour to a colour-table entry 0x00RRGGBB.
uint32_t TableEntry(uint32_t colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

size_t OneBitRowBytes(int32_t width)
{
    // Rounds up to whole 32-bit words: width 32 gives 4 bytes, width 33 gives 8.
    return size_t((width + 31) / 32) * 4;
}

} // namespace

TBBitmap::~TBBitmap()
{
    if (displayList != 0) ReleaseDisplayList();
    header.reset();
    pixels.clear();
    width = height = 0;
}

// The record holds width, height, an optional colour count with that many colours, then one word
// per row, top row first. Its length is not passed, so the caller must supply every row; with
// blank set the rows are not read and three words are enough. A refused record leaves the bitmap
// empty.
bool TBBitmap::InitFromIconData(const uint32_t* record, bool blank)
{
    ReleaseDisplayList();
    width = height = bitsPerPixel = 0;
    header.reset();
    pixels.clear();
    colourTable.clear();
    if (!record) return false;
    const int32_t w = int32_t(record[0]), h = int32_t(record[1]);
    // One word per row holds at most 32 pixels.
    if (w < 1 || w > 32 || h < 1) return false;
    int32_t count = int32_t(record[2]);
    const uint32_t* rows;
    // A third word from 2 to 16 is a colour count; otherwise the rows already start at that word.
    if (count >= 2 && count <= 16) {
        colourTable.assign(record + 3, record + 3 + count);
        for (uint32_t& c : colourTable) c &= 0xFFFFFF;
        rows = record + 3 + count;
    } else {
        count = 2;
        colourTable.assign(2, 0);
        rows = record + 2;
    }
    width = w;
    height = h;
    bitsPerPixel = 1;
    const size_t rowBytes = OneBitRowBytes(w);
    pixels.assign(rowBytes * size_t(h), 0);
    if (!blank) {
        // The pixels sit in the low w bits, so they move up to bit 31: for w = 16, 0x8001 becomes
        // 0x80010000 and is stored as bytes 80 01 00 00.
        const int shift = (32 - w) % 32;
        for (int32_t r = 0; r < h; r++) {
            // The record's last row is the picture's bottom row, stored first.
            const uint32_t word = rows[h - 1 - r] << shift;
            uint8_t* out = pixels.data() + size_t(r) * rowBytes;
            out[0] = uint8_t(word >> 24);
            out[1] = uint8_t(word >> 16);
            out[2] = uint8_t(word >> 8);
            out[3] = uint8_t(word);
        }
    }
    header = std::make_unique<BitmapInfoHeader>();
    header->width = w;
    header->height = h;
    header->planes = 1;
    header->bitCount = 1;
    header->compression = 0;
    header->sizeImage = 0;
    header->xPelsPerMeter = header->yPelsPerMeter = 2834;
    header->clrUsed = header->clrImportant = uint32_t(count);
    return true;
}

int TBBitmap::MeasureText(const char* text)
{
    if (!text || !*text) return 0;
    plat::DrawingContext dc;
    dc.SelectFont(GuiFontTable[1]);
    plat::TextExtent extent;
    return dc.TextExtent(text, &extent) ? extent.width : 0;
}

TBBitmap::LabelPlacement TBBitmap::PlaceLabel(int32_t width, const char* text, int fontIndex, int alignment)
{
    constexpr int kMargin = 5;
    LabelPlacement place;
    // A negative index means font 2; one past the table keeps the placement's default font.
    if (fontIndex < 0) fontIndex = 2;
    if (fontIndex < kGuiFontCount) place.font = GuiFontTable[fontIndex];
    if (!text || !*text) return place;
    plat::DrawingContext dc;
    auto measure = [&] {
        dc.SelectFont(place.font);
        plat::TextExtent extent;
        place.textWidth = dc.TextExtent(text, &extent) ? extent.width : 0;
    };
    measure();
    // A text wider than the bitmap less a pixel each side is drawn smaller.
    const int room = std::max(width - 2, 0);
    while (place.textWidth > room && place.font.EmPixels() > kSmallestLabelPixels) {
        const int smaller = static_cast<int>(place.font.EmPixels()) - 1;
        place.font.height = place.font.height < 0 ? -smaller : smaller;
        place.font.width = 0;
        measure();
    }
    // The sign of alignment picks left, centre or right: a 60 pixel text in a width of 100 starts
    // at 5, 20 or 35. With 46 pixels in 50, left asks for 5 and is clamped to 3.
    if (alignment < 0)
        place.x = kMargin;
    else if (alignment == 0)
        place.x = (width - place.textWidth) >> 1;  // odd negative differences go one lower
    else
        place.x = width - place.textWidth - kMargin;
    // The margin gives way before the text does.
    if (place.textWidth <= room) place.x = std::clamp(place.x, 1, width - 1 - place.textWidth);
    return place;
}

TBBitmap::TBBitmap(int32_t w, int32_t h, const char* text, uint32_t background, uint32_t textColour,
                   int fontIndex, int alignment)
{
    // The size is clamped to what InitFromIconData accepts, so it succeeds and the header exists
    // when it is written below.
    const uint32_t blank[3] = {uint32_t(std::clamp(w, 1, 32)), uint32_t(std::max(h, 1)), 0};
    InitFromIconData(blank, true);
    // Labels may be wider than one word per row.
    width = std::max(w, 1);
    height = std::max(h, 1);
    header->width = width;
    header->height = height;
    const size_t rowBytes = OneBitRowBytes(width);
    pixels.assign(rowBytes * size_t(height), 0);
    colourTable = {0x0000FF00, TableEntry(textColour)};

    plat::MemoryBitmap picture(width, height, 32);
    plat::DrawingContext dc(picture.Rows());
    const LabelPlacement place = PlaceLabel(width, text, fontIndex, alignment);
    dc.SelectFont(place.font);
    dc.FillRect(0, 0, width, height, {false, 0xFFFFFF});
    dc.SetTransparentText(true);
    dc.SetTextColour(0);
    dc.SetTextAlign(plat::TextAlign::BaselineLeft);
    if (text && *text) dc.TextOut(place.x, (height >> 1) + 4, text);

    // Text pixels (anything not white) become 1.
    for (int32_t row = 0; row < height; row++) {
        uint8_t* out = pixels.data() + size_t(row) * rowBytes;
        for (int32_t col = 0; col < width; col++) {
            // Storage row 0 is the drawing's bottom line. Column 10 sets bit 0x20 of byte 1.
            if (dc.GetPixel(col, height - 1 - row) != 0xFFFFFF) out[col / 8] |= uint8_t(0x80 >> (col % 8));
        }
    }
    colourTable = {TableEntry(background), TableEntry(textColour)};
}

uint32_t TBBitmap::GetPaletteColour(int index) const
{
    if (bitsPerPixel >= 8 || bitsPerPixel < 1 || index < 0 || index >= (1 << bitsPerPixel) ||
        size_t(index) >= colourTable.size())
        return kNoColour;
    return 0xFF000000 | (colourTable[size_t(index)] & 0xFFFFFF);
}

// Here y counts storage rows, so 0 is the bottom row.
uint32_t TBBitmap::GetPixel(int32_t x, int32_t y) const
{
    if (bitsPerPixel != 1 || x < 0 || y < 0 || x >= width || y >= height) return kNoColour;
    const size_t at = size_t(y) * OneBitRowBytes(width) + size_t(x / 8);
    if (at >= pixels.size()) return kNoColour;
    return GetPaletteColour((pixels[at] >> (7 - x % 8)) & 1);
}

uint32_t TBBitmap::GetDisplayList()
{
    if (displayList == 0 && bitsPerPixel == 1) displayList = theBitmapLists->Make(*this);
    return displayList;
}

void TBBitmap::ReleaseDisplayList()
{
    if (displayList == 0) return;
    Draw3D* drawer = theDrawers.current;
    plat::Window* frame = MainWindowHandle();
    // GL deletes lists in the current context, so the release runs inside a begin and end of
    // drawing when there is a drawer.
    if (drawer) drawer->BeginDraw(frame);
    theBitmapLists->Release(displayList);
    displayList = 0;
    if (drawer) drawer->EndDraw(frame);
}
