/*
 * Checks reading and writing of BMP files, mostly on files built byte by byte. A test fills in a
 * BmpRecipe, MakeBmp turns it into the bytes of a file, WriteBytes puts them in the scratch
 * folder, and ReadFileBMP loads them into an image from Untouched, so that a failed read can be
 * shown to have left it alone. Tests of refusals wrap the read in BeginNotices and EndNotices to
 * see which message appears. The last two exchange pictures with ImageMagick and are skipped where
 * it is not installed.
 */
#include "ImageTestSupport.h"

#include "foundation/ByteOrder.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The parts of a BMP file a test wants to vary; the rest follows from them.
struct BmpRecipe {
    // The tests use 12, 40, 108 and 124; MakeBmp chooses the field layout and the place of the
    // masks by it.
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    // Written as given and not derived from palette, so the two can disagree. The 12-byte header
    // has no place for it.
    uint32_t clrUsed = 0;
    std::vector<uint32_t> palette = {}; // 0x00RRGGBB; 3 bytes each with the 12-byte header
    std::vector<uint32_t> masks = {};   // red, green, blue, alpha: in the header, or after a 40-byte one
    std::vector<uint8_t> pixels = {};   // the pixel data exactly as stored
    std::vector<uint8_t> gap = {};      // bytes between the tables and the pixels
};

// Builds the file front to back: 14 bytes of file header, the info header, masks, palette, gap and
// pixels. Nothing is checked, so a recipe can describe a broken file. 2 by 2 pixels at 24 bits
// give 14 + 40 + 16 = 70 bytes with the pixels at 54.
std::vector<uint8_t> MakeBmp(const BmpRecipe& s)
{
    std::vector<uint8_t> f(14 + s.headerSize, 0);
    PutU32LE(f.data(), f.size(), 14, s.headerSize);
    if (s.headerSize == 12) {
        // This header stores width and height in 16 bits each, which moves planes and bits forward
        // to 22 and 24.
        PutU16LE(f.data(), f.size(), 18, static_cast<uint16_t>(s.width));
        PutU16LE(f.data(), f.size(), 20, static_cast<uint16_t>(s.height));
        PutU16LE(f.data(), f.size(), 22, s.planes);
        PutU16LE(f.data(), f.size(), 24, s.bits);
    } else {
        PutI32LE(f.data(), f.size(), 18, s.width);
        PutI32LE(f.data(), f.size(), 22, s.height);
        PutU16LE(f.data(), f.size(), 26, s.planes);
        PutU16LE(f.data(), f.size(), 28, s.bits);
        PutU32LE(f.data(), f.size(), 30, s.compression);
        PutU32LE(f.data(), f.size(), 34, static_cast<uint32_t>(s.pixels.size()));
        PutI32LE(f.data(), f.size(), 38, 3780);
        PutI32LE(f.data(), f.size(), 42, 3780);
        PutU32LE(f.data(), f.size(), 46, s.clrUsed);
    }
    auto put32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; i++) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Long headers hold the masks themselves, from 54 on, 40 bytes into the header. After a
    // shorter one they are appended, ahead of the palette. An empty list leaves zeros in a long
    // header and adds nothing after a short one.
    if (s.headerSize >= 108)
        for (size_t i = 0; i < s.masks.size(); i++) PutU32LE(f.data(), f.size(), 54 + 4 * i, s.masks[i]);
    else
        for (uint32_t m : s.masks) put32(m);
    for (uint32_t c : s.palette) {
        f.push_back(static_cast<uint8_t>(c));
        f.push_back(static_cast<uint8_t>(c >> 8));
        f.push_back(static_cast<uint8_t>(c >> 16));
        if (s.headerSize != 12) f.push_back(0);
    }
    f.insert(f.end(), s.gap.begin(), s.gap.end());
    // The file ends here for the moment, so its size is the offset of the pixels; this has to stay
    // ahead of the insert below. The total size at offset 2 has to wait until after it.
    PutU32LE(f.data(), f.size(), 10, static_cast<uint32_t>(f.size()));
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    f[0] = 'B';
    f[1] = 'M';
    PutU32LE(f.data(), f.size(), 2, static_cast<uint32_t>(f.size()));
    return f;
}

// Rows of 2x2 24-bit pixels: bottom row blue, green; top row red, white.
const std::vector<uint8_t> kTwoByTwo24 = {
    255, 0, 0, 0, 255, 0, 0, 0,       // bottom row, 2 bytes padding
    0, 0, 255, 255, 255, 255, 0, 0};  // top row

class BmpFile : public ScratchFolderTest {};

TEST_F(BmpFile, WritesTwoByTwoAt300DpiAndReadsItBack)
{
    TBBitmap24 image(2, 2, kTwoByTwo24.data(), 24);
    image.pixels[6] = image.pixels[7] = 0xAA; // stray padding must not reach the file
    const std::string path = PathOf("two.bmp");
    ASSERT_TRUE(WriteFileBMP(image, path, 300));

    std::vector<uint8_t> f = ReadBytes(path);
    ASSERT_EQ(f.size(), 70u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    uint32_t v = 0;
    int32_t ppm = 0;
    EXPECT_TRUE(GetU32LE(f.data(), f.size(), 2, v) && v == 70);
    EXPECT_TRUE(GetU32LE(f.data(), f.size(), 10, v) && v == 54);
    EXPECT_TRUE(GetU32LE(f.data(), f.size(), 34, v) && v == 16);
    // 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, rounded up to 11812.
    EXPECT_TRUE(GetI32LE(f.data(), f.size(), 38, ppm) && ppm == 11812);
    EXPECT_TRUE(GetI32LE(f.data(), f.size(), 42, ppm) && ppm == 11812);
    EXPECT_EQ(f[54 + 6], 0);
    EXPECT_EQ(f[54 + 7], 0);

    TBBitmap24 back = Untouched();
    ASSERT_TRUE(ReadFileBMP(back, path));
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.bitsPerPixel, 24);
    EXPECT_EQ(back.header->bitCount, 24);
    EXPECT_EQ(back.header->xPelsPerMeter, 11812);
    EXPECT_EQ(back.header->sizeImage, 16u);
    EXPECT_EQ(back.pixels, kTwoByTwo24);
}

TEST_F(BmpFile, WriterDropsAlphaAndKeepsResolutionWithoutDpi)
{
    // The fourth byte of each pixel (40, 80, 120) has to vanish: three pixels become 9 bytes,
    // padded to 12.
    const uint8_t bgra[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    TBBitmap24 image(3, 1, bgra, 32);
    const std::string path = PathOf("alpha.bmp");
    ASSERT_TRUE(WriteFileBMP(image, path, 0));
    std::vector<uint8_t> f = ReadBytes(path);
    ASSERT_EQ(f.size(), 54u + 12);
    int32_t ppm = 0;
    // With 0 dpi the image's own resolution is written, here the 2834 a new image starts with.
    EXPECT_TRUE(GetI32LE(f.data(), f.size(), 38, ppm) && ppm == 2834);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.end()),
              (std::vector<uint8_t>{10, 20, 30, 50, 60, 70, 90, 100, 110, 0, 0, 0}));

    // 72 dpi is 2834.6 pixels per metre and gives 2835, which can be told from that default.
    ASSERT_TRUE(WriteFileBMP(image, path, 72));
    f = ReadBytes(path);
    EXPECT_TRUE(GetI32LE(f.data(), f.size(), 38, ppm) && ppm == 2835);
}

TEST_F(BmpFile, FailedWriteLeavesTheOldFileAndNoLeftovers)
{
    TBBitmap24 image(2, 2, kTwoByTwo24.data(), 24);
    EXPECT_FALSE(WriteFileBMP(image, PathOf("missing/one.bmp"), 0));

    // A folder in the way of the rename: the write fails and nothing is left beside it.
    std::filesystem::create_directories(folder / "taken.bmp" / "inside");
    EXPECT_FALSE(WriteFileBMP(image, PathOf("taken.bmp"), 0));

    const std::string good = WriteBytes("good.bmp", {1, 2, 3});
    ASSERT_TRUE(WriteFileBMP(image, good, 0));
    EXPECT_EQ(ReadBytes(good).size(), 70u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) entries++;
    EXPECT_EQ(entries, 2); // taken.bmp and good.bmp, no temporary files
}

// Every header size reads the same picture.
TEST_F(BmpFile, ReadsTheFourHeaderSizes)
{
    for (uint32_t headerSize : {12u, 40u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        BmpRecipe s;
        s.headerSize = headerSize;
        s.width = s.height = 2;
        s.pixels = kTwoByTwo24;
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileBMP(image, WriteBytes("h.bmp", MakeBmp(s))));
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.bitsPerPixel, 24);
        EXPECT_EQ(image.pixels, kTwoByTwo24);
        // The 12-byte header has no resolution fields, so 0 is expected for it.
        EXPECT_EQ(image.header->xPelsPerMeter, headerSize == 12 ? 0 : 3780);
    }
}

TEST_F(BmpFile, OldHeaderSizesAreUnsigned)
{
    BmpRecipe s;
    s.headerSize = 12;
    // As a signed 16-bit number 40000 would be -25536. The row takes 40000 * 3 = 120000 bytes, a
    // multiple of 4, so it needs no padding.
    s.width = 40000;
    s.height = 1;
    s.pixels.assign(120000, 7);
    TBBitmap24 image = Untouched();
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("wide.bmp", MakeBmp(s))));
    EXPECT_EQ(image.width, 40000);
    EXPECT_EQ(image.height, 1);
}

// Paletted pictures go through the colour table into 24-bit rows; every source
// row starts on its own 4-byte boundary.
TEST_F(BmpFile, ConvertsPalettedRows)
{
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Narrow pixels fill a byte from its high end: 0x12, 0x30, 0x10 are the indices 1, 2, 3, 0, 1
    // and an unused half byte, and 0xA5 is 1, 0, 1, 0, 0, 1, 0, 1. The 0xEE bytes are padding;
    // taken for an 8-bit pixel, one would be index 238, far beyond the four colours.
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        int32_t width;
        std::vector<uint8_t> pixels; // two rows
        std::vector<int> bottom, top; // palette index per column
    } cases[] = {
        {"8-bit, 3 wide", 40, 8, 3, {1, 2, 3, 0xEE, 3, 0, 1, 0xEE}, {1, 2, 3}, {3, 0, 1}},
        {"4-bit, 5 wide", 40, 4, 5, {0x12, 0x30, 0x10, 0xEE, 0x32, 0x10, 0x20, 0xEE}, {1, 2, 3, 0, 1}, {3, 2, 1, 0, 2}},
        {"1-bit, 10 wide", 40, 1, 10, {0xA5, 0x40, 0xEE, 0xEE, 0x0F, 0x80, 0xEE, 0xEE},
         {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
        {"8-bit, old header", 12, 8, 3, {1, 2, 3, 0xEE, 3, 0, 1, 0xEE}, {1, 2, 3}, {3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe s;
        s.headerSize = c.headerSize;
        s.bits = c.bits;
        s.width = c.width;
        s.height = 2;
        s.palette = c.bits == 1 ? std::vector<uint32_t>{palette[0], palette[1]} : palette;
        s.clrUsed = static_cast<uint32_t>(s.palette.size());
        if (c.headerSize == 12) s.palette.resize(256); // the old header has no colour count
        s.pixels = c.pixels;
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileBMP(image, WriteBytes("p.bmp", MakeBmp(s))));
        ASSERT_EQ(image.width, c.width);
        EXPECT_EQ(image.bitsPerPixel, 24);
        // The result is 24-bit and has no colour table, so the count from the source must not
        // survive in its header.
        EXPECT_EQ(image.header->clrUsed, 0u);
        EXPECT_EQ(image.RowSize(), TBBitmap24::RowBytes(c.width, 24));
        for (int x = 0; x < c.width; x++) {
            EXPECT_EQ(image.GetPixel(x, 0), 0xFF000000u | palette[c.bottom[x]]) << "column " << x;
            EXPECT_EQ(image.GetPixel(x, 1), 0xFF000000u | palette[c.top[x]]) << "column " << x;
        }
    }
}

TEST_F(BmpFile, SixteenBitPixelsFollowTheirMasks)
{
    // Fields are widened by shifting in zeros: five set bits, 31, become 31 * 8 = 0xF8, and six
    // set bits, 63, become 63 * 4 = 0xFC. Where no masks are given 5-5-5 applies, with red at
    // 0x7C00 and green at 0x03E0.
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint16_t pixel;
        uint32_t expected; // 0xFFRRGGBB
    } cases[] = {
        {"124-byte header, 5-6-5 red", 124, 3, {0xF800, 0x07E0, 0x001F, 0}, 0xF800, 0xFFF80000},
        {"124-byte header, 5-6-5 green", 124, 3, {0xF800, 0x07E0, 0x001F, 0}, 0x07E0, 0xFF00FC00},
        {"124-byte header, uncompressed", 124, 0, {0xF800, 0x07E0, 0x001F, 0}, 0x001F, 0xFF0000F8},
        {"40-byte header, default 5-5-5", 40, 0, {}, 0x7C00, 0xFFF80000},
        {"40-byte header, masks after it", 40, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0xFF00FC00},
        {"108-byte header without masks", 108, 0, {}, 0x03E0, 0xFF00F800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe s;
        s.headerSize = c.headerSize;
        s.compression = c.compression;
        s.masks = c.masks;
        s.bits = 16;
        // The pixel goes in low byte first, and two more bytes pad the row to 4.
        s.pixels = {static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8), 0, 0};
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileBMP(image, WriteBytes("s.bmp", MakeBmp(s))));
        EXPECT_EQ(image.bitsPerPixel, 24);
        EXPECT_EQ(image.GetPixel(0, 0), c.expected);
    }
}

TEST_F(BmpFile, ThirtyTwoBitRowsKeepAlpha)
{
    BmpRecipe s;
    s.bits = 32;
    s.width = 2;
    // The alpha values 4 and 8 are not zero, so the rule for all-zero alpha tested further down
    // does not come into play.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    TBBitmap24 image = Untouched();
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("a.bmp", MakeBmp(s))));
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_EQ(image.pixels, s.pixels);

    // Bit fields in another order are moved into blue, green, red, alpha.
    s.headerSize = 124;
    s.compression = 3;
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}; // red in the first byte
    // Stored bytes 1, 2, 3, 4 now mean red, green, blue, alpha and are kept as 3, 2, 1, 4. The
    // image still holds the picture from the first read, which this one replaces.
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("b.bmp", MakeBmp(s))));
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

// Without an alpha mask the fourth byte of a 32-bit pixel is often left 0 by
// writers that mean no alpha at all; 0 everywhere is read as opaque, as every
// other program shows it. Any other alpha, or an alpha mask, is kept.
TEST_F(BmpFile, ThirtyTwoBitRowsWithAlphaZeroEverywhereAreOpaque)
{
    // The decision is made for the whole picture: a single alpha of 1 in the last pixel keeps the
    // zeros of the other three.
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint32_t compression;
        std::vector<uint32_t> masks;
        std::vector<uint8_t> pixels; // 2x2, stored
        std::vector<uint8_t> alpha;  // expected, in stored order
    } cases[] = {
        {"alpha 0 everywhere", 40, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, {255, 255, 255, 255}},
        {"alpha 0 everywhere, long header", 124, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
         {255, 255, 255, 255}},
        {"one pixel with alpha", 40, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}, {0, 0, 0, 1}},
        {"alpha mask, alpha 0 everywhere", 124, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Designated initializers have to follow the order in which BmpRecipe declares its fields.
        BmpRecipe s{.headerSize = c.headerSize, .width = 2, .height = 2, .bits = 32, .compression = c.compression,
                    .masks = c.masks, .pixels = c.pixels};
        const std::string path = WriteBytes("a.bmp", MakeBmp(s));
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileBMP(image, path));
        ASSERT_EQ(image.bitsPerPixel, 32);
        ASSERT_EQ(image.pixels.size(), 16u);
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(image.pixels[4 * i + 3], c.alpha[i]) << "pixel " << i;
            for (size_t k = 0; k < 3; k++) EXPECT_EQ(image.pixels[4 * i + k], c.pixels[4 * i + k]);
        }
        // ImageMagick is consulted just where opaque pixels are expected without a mask; when it
        // is absent the checks above still run.
        if (c.compression == 0 && c.alpha[0] == 255 && HaveImageMagick()) {
            const std::string theirs = RunTool("convert '" + path + "' -depth 8 rgba:-");
            ASSERT_EQ(theirs.size(), 16u) << "ImageMagick";
            // The cast matters where char is signed: the byte 255 would otherwise compare as -1.
            for (size_t i = 0; i < 4; i++) EXPECT_EQ(uint8_t(theirs[4 * i + 3]), 255) << "ImageMagick, pixel " << i;
        }
    }
}

TEST_F(BmpFile, TopDownRowsAreFlipped)
{
    BmpRecipe s;
    s.width = 2;
    s.height = -2;
    // The same two 8-byte rows in swapped order, top row first, as the negative height says. The
    // reader puts them back bottom row first and stores the height as a positive number.
    s.pixels = {kTwoByTwo24.begin() + 8, kTwoByTwo24.end()};
    s.pixels.insert(s.pixels.end(), kTwoByTwo24.begin(), kTwoByTwo24.begin() + 8);
    TBBitmap24 image = Untouched();
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("t.bmp", MakeBmp(s))));
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.header->height, 2);
    EXPECT_EQ(image.pixels, kTwoByTwo24);
}

TEST_F(BmpFile, PixelsStartAtTheDataOffset)
{
    BmpRecipe s;
    s.width = s.height = 2;
    // Ten filler bytes move the pixels from 54 to 64; a reader that started right after the header
    // would pick up 0x77.
    s.gap.assign(10, 0x77);
    s.pixels = kTwoByTwo24;
    TBBitmap24 image = Untouched();
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("g.bmp", MakeBmp(s))));
    EXPECT_EQ(image.pixels, kTwoByTwo24);

    // An offset pointing into the headers is not believed.
    std::vector<uint8_t> f = MakeBmp(BmpRecipe{.width = 2, .height = 2, .pixels = kTwoByTwo24});
    // With offset 0 the reader falls back to the place right after the headers, 54 here.
    PutU32LE(f.data(), f.size(), 10, 0);
    ASSERT_TRUE(ReadFileBMP(image, WriteBytes("o.bmp", f)));
    EXPECT_EQ(image.pixels, kTwoByTwo24);
}

// Files the reader must refuse, with the notice each gives (empty: silent).
TEST_F(BmpFile, RefusesBadHeaders)
{
    // The table gets as many entries as clrUsed claims, so a refusal is due to the count or the
    // index and not to missing entries.
    auto eightBit = [](int32_t width, int32_t height, uint32_t clrUsed, std::vector<uint8_t> pixels) {
        BmpRecipe s;
        s.bits = 8;
        s.width = width;
        s.height = height;
        s.clrUsed = clrUsed;
        s.palette.assign(clrUsed, 0x123456);
        s.pixels = std::move(pixels);
        return s;
    };
    // Builds a good file of 58 bytes and overwrites just the header size. With 124, the headers
    // alone would need 14 + 124 = 138 bytes.
    auto withHeader = [](uint32_t headerSize) {
        BmpRecipe s;
        s.pixels = {0, 0, 0, 0};
        std::vector<uint8_t> f = MakeBmp(s);
        PutU32LE(f.data(), f.size(), 14, headerSize);
        return f;
    };
    // Formats that are not supported give a notice; impossible sizes and missing bytes fail
    // silently. Some limits in numbers: 2 by 3 pixels need 24 bytes and 16 are there; even the
    // last padding byte must be present, so 15 of 16 are too few; INT32_MIN has no positive
    // counterpart, so it cannot be turned into a top-down height; index 2 is past a table of two
    // colours.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string notice;
    } cases[] = {
        {"header size 64", withHeader(64), "Unknown .bmp header size: 64 bytes."},
        {"header size 0", withHeader(0), "Unknown .bmp header size: 0 bytes."},
        {"header past the end", withHeader(124), ""},
        {"2 bits per pixel", MakeBmp({.bits = 2, .pixels = {0, 0, 0, 0}}), "Unsupported .BMP format: 2 bits/pixel."},
        {"0 bits per pixel", MakeBmp({.bits = 0, .pixels = {0, 0, 0, 0}}), "Unsupported .BMP format: 0 bits/pixel."},
        {"two planes", MakeBmp({.planes = 2, .pixels = {0, 0, 0, 0}}), "Unsupported .BMP format: 24 bits/pixel."},
        {"run-length 8-bit", MakeBmp({.bits = 8, .compression = 1, .palette = {0}, .pixels = {1, 0, 0, 1}}),
         "Unsupported .BMP format: compressed pixel data (type 1)."},
        {"run-length 4-bit", MakeBmp({.bits = 4, .compression = 2, .palette = {0}, .pixels = {1, 0, 0, 1}}),
         "Unsupported .BMP format: compressed pixel data (type 2)."},
        {"bit fields at 24 bits", MakeBmp({.compression = 3, .pixels = {0, 0, 0, 0}}),
         "Unsupported .BMP format: compressed pixel data (type 3)."},
        {"embedded JPEG", MakeBmp({.compression = 4, .pixels = {0, 0, 0, 0}}),
         "Unsupported .BMP format: compressed pixel data (type 4)."},
        {"width 0", MakeBmp({.width = 0, .pixels = {0, 0, 0, 0}}), ""},
        {"negative width", MakeBmp({.width = -1, .pixels = {0, 0, 0, 0}}), ""},
        {"height 0", MakeBmp({.height = 0, .pixels = {0, 0, 0, 0}}), ""},
        {"lowest height", MakeBmp({.height = INT32_MIN, .pixels = {0, 0, 0, 0}}), ""},
        {"huge picture", MakeBmp({.width = INT32_MAX, .height = INT32_MAX, .pixels = {0, 0, 0, 0}}), ""},
        {"rows missing", MakeBmp({.width = 2, .height = 3, .pixels = kTwoByTwo24}), ""},
        {"last padding missing",
         MakeBmp({.width = 2, .height = 2, .pixels = {kTwoByTwo24.begin(), kTwoByTwo24.end() - 1}}), ""},
        {"more colours than the depth has", MakeBmp(eightBit(1, 1, 257, {0, 0, 0, 0})), ""},
        {"index past the colour table", MakeBmp(eightBit(1, 1, 2, {2, 0, 0, 0})), ""},
        {"colour table cut short", [&] {
             // A count of 0 stands for the full table of the depth, 256 entries or 1024 bytes, of
             // which 100 are left.
             auto f = MakeBmp(eightBit(1, 1, 0, {}));
             f.resize(54 + 100);
             return f;
         }(), ""},
        {"bit-field masks cut short", [&] {
             // Three masks take 12 bytes after the header; the cut leaves 8.
             auto f = MakeBmp({.bits = 16, .compression = 3, .masks = {1, 2, 3}, .pixels = {0, 0, 0, 0}});
             f.resize(54 + 8);
             return f;
         }(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBytes("bad.bmp", c.file);
        TBBitmap24 image = Untouched();
        BeginNotices();
        bool read = ReadFileBMP(image, path);
        std::string shown = EndNotices();
        EXPECT_FALSE(read);
        EXPECT_TRUE(IsUntouched(image));
        // Silence is compared exactly, while a notice may have more text around the expected part.
        if (c.notice.empty())
            EXPECT_EQ(shown, "");
        else
            EXPECT_NE(shown.find(c.notice), std::string::npos) << shown;
    }
}

TEST_F(BmpFile, NoticesStayQuietWhileTextureWarningsAreOff)
{
    BmpRecipe s;
    s.bits = 2;
    s.pixels = {0, 0, 0, 0};
    const std::string path = WriteBytes("quiet.bmp", MakeBmp(s));
    TBBitmap24 image = Untouched();
    // A depth of 2 bits gives a notice while this global switch is on. It is set back before the
    // results are checked, so later tests get their notices again.
    TextureWarningsEnabled = false;
    BeginNotices();
    bool read = ReadFileBMP(image, path);
    std::string shown = EndNotices();
    TextureWarningsEnabled = true;
    EXPECT_FALSE(read);
    EXPECT_EQ(shown, "");
}

TEST_F(BmpFile, MissingFileOrFolderFails)
{
    TBBitmap24 image = Untouched();
    EXPECT_FALSE(ReadFileBMP(image, PathOf("nothing.bmp")));
    EXPECT_FALSE(ReadFileBMP(image, folder.string()));
    EXPECT_TRUE(IsUntouched(image));
}

// Every prefix of a good file fails cleanly; the whole file reads.
TEST_F(BmpFile, FilesCutShortAtEveryLength)
{
    // The recipes differ in what a cut can split: the plain 24-bit layout, a full table of 3-byte
    // entries, a short table, masks after the header with top-down rows, and masks inside a long
    // header.
    const BmpRecipe files[] = {
        {.width = 2, .height = 2, .pixels = kTwoByTwo24},
        {.headerSize = 12, .width = 3, .height = 1, .bits = 8, .palette = std::vector<uint32_t>(256, 0x102030),
         .pixels = {1, 2, 3, 0}},
        {.width = 5, .height = 2, .bits = 4, .clrUsed = 4, .palette = {1, 2, 3, 4},
         .pixels = {0x12, 0x30, 0x10, 0, 0x32, 0x10, 0x20, 0}},
        {.width = 1, .height = -2, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
         .pixels = {0, 0xF8, 0, 0, 0x1F, 0, 0, 0}},
        {.headerSize = 124, .width = 1, .height = 1, .bits = 32, .compression = 3,
         .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .pixels = {1, 2, 3, 4}},
    };
    for (const BmpRecipe& recipe : files) {
        const std::vector<uint8_t> whole = MakeBmp(recipe);
        // Starts with an empty file and ends with the whole one. The second recipe makes 14 + 12 +
        // 768 + 4 = 798 bytes, so it alone is written and read 799 times.
        for (size_t length = 0; length <= whole.size(); length++) {
            SCOPED_TRACE(::testing::Message() << recipe.bits << "-bit file cut at " << length);
            const std::string path =
                WriteBytes("cut.bmp", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
            TBBitmap24 image = Untouched();
            BeginNotices();
            bool read = ReadFileBMP(image, path);
            std::string shown = EndNotices();
            if (length == whole.size()) {
                EXPECT_TRUE(read);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_TRUE(IsUntouched(image));
            // A cut inside the header must be silent too: half a field is not to be reported as an
            // unknown size or format.
            EXPECT_EQ(shown, "");
        }
    }
}

// ---- Interchange with ImageMagick ----

// A 5 by 4 picture of 20 different colours, as top-down RGB bytes.
std::vector<uint8_t> TestPictureRGB()
{
    std::vector<uint8_t> rgb;
    // Red rises to 228 and green falls to 122, so neither leaves the range of a byte; blue is
    // masked because it would. Red alone differs in every pixel, so a misplaced one shows.
    for (int i = 0; i < 20; i++) {
        rgb.push_back(static_cast<uint8_t>(i * 12));
        rgb.push_back(static_cast<uint8_t>(255 - i * 7));
        rgb.push_back(static_cast<uint8_t>((i * 53) & 0xFF));
    }
    return rgb;
}

// The colour our image holds for a top-down RGB pixel, 0xFFRRGGBB.
uint32_t Expected24(const std::vector<uint8_t>& rgb, int width, int x, int yFromTop)
{
    // There is no row padding here: column 1 of the second row, 5 wide, is pixel 6 and starts at
    // byte 18.
    const uint8_t* p = &rgb[(static_cast<size_t>(yFromTop) * width + x) * 3];
    return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST_F(BmpFile, ImageMagickReadsWhatWeWrite)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 5, h = 4;
    const std::vector<uint8_t> rgb = TestPictureRGB();
    TBBitmap24 image(w, h, nullptr, 32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Image rows count from the bottom and the RGB bytes from the top, so image row 0
            // takes row 3 of the picture.
            uint32_t c = Expected24(rgb, w, x, h - 1 - y);
            // Takes 0xFFRRGGBB apart from its lowest byte into the blue, green, red order of a
            // scan line. The alpha of 17 has to be lost on writing.
            uint8_t px[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 17};
            image.SetPixelRow(px, x, x, y);
        }
    const std::string path = PathOf("ours.bmp");
    ASSERT_TRUE(WriteFileBMP(image, path, 300));

    EXPECT_EQ(RunTool("identify -format '%w %h' '" + path + "'"), "5 4");
    // 11812 pixels per metre convert back to 300.02 dpi, so just the first three characters are
    // compared.
    EXPECT_EQ(RunTool("identify -units PixelsPerInch -format '%x' '" + path + "'").substr(0, 3), "300");
    const std::string raw = RunTool("convert '" + path + "' -depth 8 rgb:-");
    EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), rgb);
}

TEST_F(BmpFile, ReadsWhatImageMagickWrites)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 5, h = 4;
    const std::vector<uint8_t> rgb = TestPictureRGB();
    std::vector<uint8_t> ppm;
    // A binary PPM is a short text header followed by the raw RGB bytes, top row first, so the
    // source picture needs no encoder.
    const std::string head = "P6\n5 4\n255\n";
    ppm.assign(head.begin(), head.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    const std::string source = WriteBytes("source.ppm", ppm);

    // Some options reduce the colours and so change the picture. The result is therefore compared
    // with ImageMagick's own decoding of each file and not with the source bytes.
    struct Case {
        const char* options; // between the source and the output
        const char* output;
        int tolerance;       // per channel: 0 exact; 5-6-5 fields are widened differently
    } cases[] = {
        {"", "BMP2:", 0},                                    // 12-byte header
        {"", "BMP3:", 0},                                    // 40-byte header
        {"", "BMP:", 0},                                     // 124-byte header
        {"-type palette -compress None", "BMP3:", 0},        // 8-bit colour table
        {"-colors 8 -compress None", "BMP3:", 0},            // 4-bit colour table
        {"-monochrome -compress None", "BMP3:", 0},          // 1-bit colour table
        {"-define bmp:subtype=RGB565", "BMP:", 8},           // 16-bit bit fields
        {"-alpha set -define bmp:subtype=ARGB8888", "BMP:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.output);
        const std::string path = PathOf("theirs.bmp");
        // The path is the same in each round, so a file left from the one before would hide a
        // failed conversion.
        std::filesystem::remove(path);
        RunTool(std::string("convert '") + source + "' " + c.options + " " + c.output + "'" + path + "'");
        ASSERT_TRUE(std::filesystem::exists(path));
        // What the file holds, as ImageMagick itself decodes it.
        const std::string raw = RunTool("convert '" + path + "' -depth 8 rgb:-");
        ASSERT_EQ(raw.size(), rgb.size());
        const std::vector<uint8_t> theirs(raw.begin(), raw.end());

        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileBMP(image, path));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t want = Expected24(theirs, w, x, h - 1 - y);
                uint32_t got = image.GetPixel(x, y);
                // Swaps red and blue and sets alpha to 255, so both depths compare as 0xFFRRGGBB:
                // 0x80C89664 becomes 0xFF6496C8.
                if (image.bitsPerPixel == 32) // 0xAABBGGRR
                    got = 0xFF000000u | ((got & 0xFF) << 16) | (got & 0xFF00) | ((got >> 16) & 0xFF);
                // Compares blue, green and red in turn and leaves alpha out. The tolerance of 8
                // covers the 16-bit case: a full five-bit field is 31 * 8 = 248 here but 255 when
                // scaled to the whole range, 7 apart.
                for (int k = 0; k < 3; k++) {
                    int g = (got >> (8 * k)) & 0xFF, v = (want >> (8 * k)) & 0xFF;
                    EXPECT_LE(std::abs(g - v), c.tolerance) << "pixel " << x << "," << y << " channel " << k;
                }
            }
    }
}

} // namespace
