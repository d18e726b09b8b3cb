/*
 * Checks ReadFileGIF with GIF files built byte by byte and with files written by ImageMagick. A
 * GifRecipe describes a file: LzwCodes and SubBlocks turn colour indices into picture data, and
 * MakeGif joins header, tables, extensions and picture in file order. The fixture's Read writes
 * those bytes to a scratch file, decodes it and hands back the notices shown; ExpectPicture or a
 * test's own loop then compares pixels with the palette. Tests of failing reads start from an
 * Untouched image and require that it stays so. Generated pictures and random changes use fixed
 * seeds, so every run sees the same bytes. Comparisons with ImageMagick are left out where it is
 * not installed.
 */
#include "ImageTestSupport.h"

#include "model/Bitmap.h"
#include "model/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>

namespace {

// ---- Building GIF files ----

// Codes packed least significant bit first.
struct CodeWriter {
    std::vector<uint8_t> bytes;
    // Holds the count pending bits, the oldest lowest. Put leaves fewer than 8 behind, so a code
    // of up to 12 bits needs 19 at most and fits easily.
    uint32_t bits = 0;
    int count = 0;
    void Put(int code, int size)
    {
        // The new code goes above the pending bits. Codes 4, 1 and 2 of 3 bits each give 4 + 8 +
        // 128 = 0x8C as the first byte, with one bit left over.
        bits |= uint32_t(code) << count;
        count += size;
        for (; count >= 8; count -= 8, bits >>= 8) bytes.push_back(static_cast<uint8_t>(bits));
    }
    std::vector<uint8_t> Finish()
    {
        // A last partial byte is filled up with zero bits. A decoder may take those for another
        // code if enough of them remain, which matters to tests that leave out the end code.
        if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
        count = 0;
        return bytes;
    }
};

// The GIF form of LZW. With clearWhenFull off a full table simply stays full.
std::vector<uint8_t> LzwCodes(const std::vector<uint8_t>& indices, int initialSize, bool clearWhenFull = true)
{
    // The codes below clear stand for the colours themselves, clear + 1 ends the data and clear +
    // 2 is the first free entry. For initialSize 2 these are 0 to 3, 4, 5 and 6, written with 3
    // bits at first.
    const int clear = 1 << initialSize;
    // Maps a known string, given by its code, and the index that follows it to the code of the
    // longer string. Strings are thus never stored in full.
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2, size = initialSize + 1;
    CodeWriter w;
    w.Put(clear, size);
    // The code of the longest string matched so far; -1 until the first index arrives. With no
    // indices at all only the clear and end codes are written.
    int prefix = -1;
    for (uint8_t c : indices) {
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        // While the string can still be extended nothing is written. Only when the extended string
        // is unknown does the code of its known part go out.
        if (auto it = table.find({prefix, c}); it != table.end()) {
            prefix = it->second;
            continue;
        }
        w.Put(prefix, size);
        // GIF codes have at most 12 bits, so 4095 is the last entry. After that the table is
        // either cleared or kept as it is, with codes staying at 12 bits.
        if (next < 4096) {
            table[{prefix, c}] = next++;
            // A decoder adds each entry one code later than this writer, so the width grows when
            // next has passed 1 << size, not when it reaches it. With initialSize 2, the first
            // three codes add entries 6, 7 and 8; next is then 9 > 8 and the fourth code is the
            // first of 4 bits. Growing a code earlier would put the two sides out of step.
            if (next > (1 << size) && size < 12) size++;
        } else if (clearWhenFull) {
            // The clear code still has the old width; only codes after it are short again. The
            // index that ended the last string is not lost, as it becomes the first prefix for the
            // new table.
            w.Put(clear, size);
            table.clear();
            next = clear + 2;
            size = initialSize + 1;
        }
        prefix = c;
    }
    if (prefix >= 0) w.Put(prefix, size);
    w.Put(clear + 1, size);
    return w.Finish();
}

// Bytes cut into sub-blocks of at most 255, with the closing empty block.
std::vector<uint8_t> SubBlocks(const std::vector<uint8_t>& bytes, size_t blockSize = 255)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes.size(); i += blockSize) {
        // The length must fit in one byte, so blockSize may not exceed 255, and it may not be 0 or
        // the loop would never advance. 700 bytes with a blockSize of 100 give seven blocks; empty
        // input gives just the closing zero.
        size_t n = std::min(blockSize, bytes.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> Extension(uint8_t label, const std::vector<uint8_t>& data, size_t blockSize = 255)
{
    // 0x21 introduces an extension and the label tells its kind. A smaller blockSize splits the
    // same data over more sub-blocks, which a decoder has to join or skip.
    std::vector<uint8_t> out = {0x21, label};
    std::vector<uint8_t> blocks = SubBlocks(data, blockSize);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

std::vector<uint8_t> Gce(bool transparent, uint8_t index)
{
    // The four data bytes are flags, a delay in two bytes and the transparent index. Bit 0 of the
    // flags says whether the index counts, so it is written even when transparent is false. The
    // whole extension takes 8 bytes.
    return Extension(0xF9, {static_cast<uint8_t>(transparent ? 0x05 : 0x04), 10, 0, index});
}

std::vector<uint8_t> Comment(const std::string& text) { return Extension(0xFE, {text.begin(), text.end()}); }

// Smallest size field whose table (2 << size entries) holds count colours.
int TableBits(size_t count)
{
    // Four colours give 1, since 2 << 1 is 4; five give 2, a table of 8. The field has three bits,
    // so count may not exceed 256.
    int bits = 0;
    while ((size_t(2) << bits) < count) bits++;
    return bits;
}

// What MakeGif needs for a file with one picture. Nothing is checked for consistency, so tests can
// declare sizes, versions or code sizes that do not go with the data. The fields are set by
// designated initialisers, which have to follow the order of declaration.
struct GifRecipe {
    std::string version = "89a";
    std::vector<uint32_t> global = {}; // 0xRRGGBB; none: no global table
    std::vector<uint8_t> before = {};  // extensions between the global table and the picture
    int width = 1;
    int height = 1;
    bool interlaced = false;
    std::vector<uint32_t> local = {};
    std::vector<uint8_t> data = {};    // code size byte and sub-blocks
};

void AppendTable(std::vector<uint8_t>& f, const std::vector<uint32_t>& table)
{
    // The file can only state powers of two, so the table is filled up with black: 200 colours are
    // written as 256 entries. An index past the given colours but inside the table therefore
    // decodes to black.
    const size_t entries = size_t(2) << TableBits(table.size());
    for (size_t i = 0; i < entries; i++) {
        uint32_t c = i < table.size() ? table[i] : 0;
        f.insert(f.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
}

std::vector<uint8_t> MakeGif(const GifRecipe& r)
{
    // The header and screen descriptor take 13 bytes as long as version has three characters, with
    // the table flags at offset 10. Tests that cut files or walk through them count on these
    // positions.
    std::vector<uint8_t> f = {'G', 'I', 'F'};
    f.insert(f.end(), r.version.begin(), r.version.end());
    // Sizes are 16 bits, low byte first. The screen is given the size of the picture.
    f.insert(f.end(), {uint8_t(r.width), uint8_t(r.width >> 8), uint8_t(r.height), uint8_t(r.height >> 8)});
    f.push_back(r.global.empty() ? 0 : static_cast<uint8_t>(0x80 | TableBits(r.global.size())));
    f.insert(f.end(), {0, 0});
    if (!r.global.empty()) AppendTable(f, r.global);
    f.insert(f.end(), r.before.begin(), r.before.end());
    // 0x2C opens the image descriptor, followed by left and top as zeros. With the size and the
    // flags it is 10 bytes long.
    f.insert(f.end(), {0x2C, 0, 0, 0, 0});
    f.insert(f.end(), {uint8_t(r.width), uint8_t(r.width >> 8), uint8_t(r.height), uint8_t(r.height >> 8)});
    uint8_t flags = r.interlaced ? 0x40 : 0;
    if (!r.local.empty()) flags |= static_cast<uint8_t>(0x80 | TableBits(r.local.size()));
    f.push_back(flags);
    if (!r.local.empty()) AppendTable(f, r.local);
    f.insert(f.end(), r.data.begin(), r.data.end());
    // The trailer comes straight after the data. If the data lacks its closing empty block, this
    // byte stands where a decoder expects the next sub-block length.
    f.push_back(0x3B);
    return f;
}

// Picture data for indices in file order.
std::vector<uint8_t> PictureData(const std::vector<uint8_t>& indices, int codeSize, bool clearWhenFull = true)
{
    // The code size is stored on its own ahead of the sub-blocks. It need not match the size of
    // the colour table, which lets tests use indices the table does not hold.
    std::vector<uint8_t> data = {static_cast<uint8_t>(codeSize)};
    std::vector<uint8_t> blocks = SubBlocks(LzwCodes(indices, codeSize, clearWhenFull));
    data.insert(data.end(), blocks.begin(), blocks.end());
    return data;
}

// Rows of a picture (top row first) in the order an interlaced file holds them.
std::vector<uint8_t> InterlaceOrder(const std::vector<uint8_t>& indices, int width, int height)
{
    std::vector<uint8_t> out;
    // First row and step of each pass. A picture of 5 rows is stored as rows 0, 4, 2, 1, 3; passes
    // that start below the picture add nothing.
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            out.insert(out.end(), indices.begin() + long(y) * width, indices.begin() + long(y + 1) * width);
    return out;
}

// A palette without black, so that zero bytes can only mean "never decoded".
std::vector<uint32_t> Palette(int count)
{
    std::vector<uint32_t> p;
    // The remainder is at most 0xFEFEFD, so colours lie between 0x010101 and 0xFFFFFE and none is
    // zero. Colour 0 is 0x010101 and colour 1 is 0x402A18.
    for (int i = 0; i < count; i++) p.push_back(0x010101u + uint32_t(i) * 0x3F2917u % 0xFEFEFE);
    return p;
}

// ---- Checking decoded images ----

// The pixel as blue, green, red, alpha bytes; alpha 255 for a 24-bit image.
std::array<uint8_t, 4> Bgra(const TBBitmap24& image, int x, int yFromTop)
{
    // Row 0 of the bitmap is the bottom one, hence the flip from a row counted from the top.
    const uint8_t* p = image.Row(image.height - 1 - yFromTop) + size_t(x) * (image.bitsPerPixel / 8);
    return {p[0], p[1], p[2], static_cast<uint8_t>(image.bitsPerPixel == 32 ? p[3] : 255)};
}

std::array<uint8_t, 4> Expected(uint32_t rgb, bool transparent)
{
    // A transparent pixel keeps its palette colour and only its alpha becomes 0. That tells it
    // apart from a pixel that was never decoded, whose colour bytes are zero too.
    return {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), static_cast<uint8_t>(transparent ? 0 : 255)};
}

// Compares a decoded picture (indices top row first) with its palette.
void ExpectPicture(const TBBitmap24& image, int width, int height, const std::vector<uint8_t>& indices,
                   const std::vector<uint32_t>& palette, int transparentIndex = -1)
{
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // A transparent index makes the image 32-bit; without one it must be 24-bit. The default of -1
    // also never equals an index in the loop below.
    ASSERT_EQ(image.bitsPerPixel, transparentIndex >= 0 ? 32 : 24);
    ASSERT_EQ(image.header->bitCount, image.bitsPerPixel);
    ASSERT_EQ(image.pixels.size(), image.RowSize() * size_t(height));
    int wrong = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t i = indices[size_t(y) * width + x];
            // Indices past the palette are expected to be black, whether the file's table was
            // padded or is missing altogether.
            uint32_t rgb = i < palette.size() ? palette[i] : 0;
            // Only the first five wrong pixels are reported one by one, but all are counted for
            // the check at the end.
            if (Bgra(image, x, y) != Expected(rgb, i == transparentIndex) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " index " << int(i);
        }
    EXPECT_EQ(wrong, 0);
}

// Indices of a width by height picture that repeat little, so the LZW table grows.
std::vector<uint8_t> Noise(int width, int height, int colours, uint32_t seed = 1)
{
    std::vector<uint8_t> v(size_t(width) * height);
    for (uint8_t& i : v) {
        // A linear congruential generator that wraps at 32 bits. The index is taken from the upper
        // half because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        i = static_cast<uint8_t>((seed >> 16) % uint32_t(colours));
    }
    return v;
}

// Gives each test a folder to write in and one way to decode bytes while catching the notices.
class GifFile : public ScratchFolderTest {
protected:
    // Reads the bytes through a file; the notices shown go to shown.
    bool Read(TBBitmap24& image, const std::vector<uint8_t>& bytes, std::string* shown = nullptr)
    {
        // Each call overwrites the same file. It stays there after the read, so a test can give it
        // to ImageMagick as well.
        const std::string path = WriteBytes("t.gif", bytes);
        // The read has to lie between these two calls, or its notices would not end up in texts.
        BeginNotices();
        bool ok = ReadFileGIF(image, path);
        std::string texts = EndNotices();
        if (shown) *shown = texts;
        return ok;
    }
};

// ---- Decoding ----

TEST_F(GifFile, DecodesLzwPictures)
{
    // In the picture of one colour, each code after the first names the entry that is only just
    // being defined: the writer puts out 3, 6, 7, 8 and so on. A decoder must build such a string
    // from the previous one. The two noise pictures of 12000 pixels are large enough to use up all
    // 4096 codes.
    struct Case {
        const char* name;
        int width, height, colours, codeSize;
        bool clearWhenFull;
        std::vector<uint8_t> indices;
    } cases[] = {
        // 3-bit codes grow to 4 bits once code 7 is given out.
        {"two colours", 4, 4, 2, 2, true, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"runs of one colour", 40, 30, 4, 2, true, std::vector<uint8_t>(1200, 3)},
        // Tables fill up: 12-bit codes, then a clear code and 9-bit codes again.
        {"256 colours, cleared when full", 120, 100, 256, 8, true, Noise(120, 100, 256)},
        // A full table that is never cleared keeps decoding with 12-bit codes.
        {"table left full", 120, 100, 200, 8, false, Noise(120, 100, 200, 7)},
        {"code size 1", 9, 3, 2, 1, true, Noise(9, 3, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> palette = Palette(c.colours);
        GifRecipe r{.global = palette, .width = c.width, .height = c.height};
        r.data = PictureData(c.indices, c.codeSize, c.clearWhenFull);
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(Read(image, MakeGif(r)));
        ExpectPicture(image, c.width, c.height, c.indices, palette);
        EXPECT_EQ(image.header->xPelsPerMeter, 2834);
        EXPECT_EQ(image.header->sizeImage, image.pixels.size());

        // ImageMagick agrees that the file holds that picture (it refuses code
        // size 1, which the format's own rules never produce).
        if (!HaveImageMagick() || c.codeSize < 2) continue;
        // Three bytes per pixel, red first and top row first, so the output can be compared with
        // the indices in their own order.
        const std::string raw = RunTool("convert '" + PathOf("t.gif") + "' -depth 8 rgb:-");
        ASSERT_EQ(raw.size(), c.indices.size() * 3);
        for (size_t i = 0; i < c.indices.size(); i++) {
            const uint32_t rgb = palette[c.indices[i]];
            ASSERT_EQ(uint8_t(raw[3 * i]), uint8_t(rgb >> 16)) << "ImageMagick, pixel " << i;
            ASSERT_EQ(uint8_t(raw[3 * i + 2]), uint8_t(rgb)) << "ImageMagick, pixel " << i;
        }
    }
}

TEST_F(GifFile, TransparentIndexGivesAlphaZero)
{
    const std::vector<uint32_t> palette = Palette(4);
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0};
    // The longer control blocks carry extra bytes after the index. In the split one, sub-blocks of
    // 4 leave {9, 9} in a second block; the index must still be 1, from the first.
    struct Case {
        const char* name;
        std::vector<uint8_t> before;
        int transparent; // -1: a 24-bit image
    } cases[] = {
        {"transparency bit set", Gce(true, 3), 3},
        {"transparency bit clear", Gce(false, 3), -1},
        {"87a without extensions", {}, -1},
        // A longer control block is still read by its length.
        {"control block of 5 bytes", Extension(0xF9, {0x01, 0, 0, 2, 0x77}), 2},
        {"control block split in two", Extension(0xF9, {0x01, 0, 0, 1, 9, 9}, 4), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifRecipe r{.global = palette, .before = c.before, .width = 4, .height = 2};
        // Control blocks came with version 89a, so the case without extensions also covers the
        // older signature.
        if (c.before.empty()) r.version = "87a";
        r.data = PictureData(indices, 2);
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(Read(image, MakeGif(r)));
        ExpectPicture(image, 4, 2, indices, palette, c.transparent);
    }
}

TEST_F(GifFile, InterlacedRowsComeInFourPasses)
{
    const std::vector<uint32_t> palette = Palette(16);
    // Heights from 1 to 17 cover passes with no rows, with one and with several. Height 1 fills
    // only the first pass, the second gets a row from height 5 on, and at 17 the first holds rows
    // 0, 8 and 16.
    for (int height = 1; height <= 17; height++) {
        SCOPED_TRACE(::testing::Message() << height << " rows");
        std::vector<uint8_t> indices; // each row the colour of its number
        // The two pixels of a row run in opposite directions through the palette, so a misplaced
        // row shows. Row 16 has the colours of row 0 again.
        for (int y = 0; y < height; y++) indices.insert(indices.end(), {uint8_t(y % 16), uint8_t(15 - y % 16)});
        GifRecipe r{.global = palette, .width = 2, .height = height, .interlaced = true};
        r.data = PictureData(InterlaceOrder(indices, 2, height), 4);
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(Read(image, MakeGif(r)));
        ExpectPicture(image, 2, height, indices, palette);
    }
}

TEST_F(GifFile, ColourTables)
{
    // All eight indices of code size 3 occur, while the shorter tables below hold two or four
    // colours; the indices beyond them must come out black.
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint32_t> global = Palette(8);
    std::vector<uint32_t> local = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        const char* name;
        std::vector<uint32_t> global, local, expected;
    } cases[] = {
        // Entries past the local table are not taken from the global one.
        {"local table in place of the global one", global, local, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {"local table only", {}, local, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {"no table at all is black", {}, {}, {}},
        {"indices past a short table are black", {0x102030, 0x405060}, {}, {0x102030, 0x405060}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifRecipe r{.global = c.global, .width = 4, .height = 2, .local = c.local};
        r.data = PictureData(indices, 3);
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(Read(image, MakeGif(r)));
        ExpectPicture(image, 4, 2, indices, c.expected);
    }

    // A table left from an earlier file never shows through.
    TBBitmap24 image = Untouched();
    ASSERT_TRUE(Read(image, MakeGif({.global = global, .width = 4, .height = 2, .data = PictureData(indices, 3)})));
    // The second file has no table, so all its pixels must be black although the same image object
    // held coloured pixels just before.
    ASSERT_TRUE(Read(image, MakeGif({.width = 4, .height = 2, .data = PictureData(indices, 3)})));
    ExpectPicture(image, 4, 2, indices, {});
}

// Extensions are skipped by their sub-block lengths, whatever bytes they hold.
TEST_F(GifFile, SkipsExtensionsWhateverTheyHold)
{
    const std::vector<uint32_t> palette = Palette(4);
    const std::vector<uint8_t> indices = {3, 2, 1, 0, 0, 1};
    // Joins blocks into one run of bytes, to go between the global table and the picture.
    auto bytes = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> application = Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
    struct Case {
        const char* name;
        // A comma is 0x2C, the byte that opens a picture, and an exclamation mark is 0x21, the one
        // that opens an extension. A decoder that searched for these bytes instead of following
        // the sub-block lengths would stop inside such a comment.
        std::vector<uint8_t> before;
        int transparent;
    } cases[] = {
        {"comment with commas", Comment("left, top, width, height"), -1},
        {"comment holding both introducers", Comment("!,!,\x2C\x21"), -1},
        {"comment after the control block", bytes({Gce(true, 1), Comment("a, b")}), 1},
        {"control block after a comment", bytes({Comment(","), Gce(true, 2)}), 2},
        {"comment of many sub-blocks", Extension(0xFE, std::vector<uint8_t>(700, ','), 100), -1},
        {"empty comment", Comment(""), -1},
        {"application and plain text", bytes({application, Extension(0x01, std::vector<uint8_t>(13, 0x2C))}), -1},
        {"unknown label", Extension(0x99, {0x2C, 0x2C}), -1},
        {"stray bytes between blocks", bytes({{0x00, 0x3A}, Comment("x"), {0x11}}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifRecipe r{.global = palette, .before = c.before, .width = 3, .height = 2};
        r.data = PictureData(indices, 2);
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(Read(image, MakeGif(r)));
        ExpectPicture(image, 3, 2, indices, palette, c.transparent);
    }
}

TEST_F(GifFile, RefusesFilesItCannotRead)
{
    const std::vector<uint32_t> palette = Palette(4);
    const GifRecipe good{.global = palette, .width = 2, .height = 2, .data = PictureData({0, 1, 2, 3}, 2)};
    // Each case changes its own copy of the good recipe, so exactly one thing is wrong with each
    // file.
    auto with = [&](auto change) {
        GifRecipe r = good;
        change(r);
        return MakeGif(r);
    };
    auto cut = [&](std::vector<uint8_t> f, size_t keep) {
        f.resize(keep);
        return f;
    };
    // 13 bytes of header and 4 colours of 3 bytes, so 25 is where the first extension or the image
    // descriptor starts. Cuts are counted from here: tableEnd + 8 keeps the introducer, label and
    // length of a comment and 5 of its 12 characters, and tableEnd + 9 keeps all but the flags of
    // the image descriptor.
    const size_t tableEnd = 13 + 12;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string notice;
    } cases[] = {
        {"empty file", {}, ""},
        {"version 88a", with([](GifRecipe& r) { r.version = "88a"; }), ""},
        {"version 87b", with([](GifRecipe& r) { r.version = "87b"; }), ""},
        {"not a GIF", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"screen descriptor cut short", cut(MakeGif(good), 10), ""},
        {"global table cut short", cut(MakeGif(good), tableEnd - 1), ""},
        {"no picture before the end", cut(MakeGif(good), tableEnd), ""},
        {"trailer and no picture", [&] {
             auto f = cut(MakeGif(good), tableEnd);
             f.push_back(0x3B);
             return f;
         }(), ""},
        {"extension without its label", [&] {
             auto f = cut(MakeGif(good), tableEnd);
             f.push_back(0x21);
             return f;
         }(), "Can't handle extensions yet!"},
        {"comment cut short", cut(with([](GifRecipe& r) { r.before = Comment("twelve bytes"); }), tableEnd + 8),
         "Can't handle extensions yet!"},
        {"nothing after a comment", cut(with([](GifRecipe& r) { r.before = Comment("c"); }), tableEnd + 5),
         "Can't handle extensions yet!"},
        {"control block cut short", cut(with([](GifRecipe& r) { r.before = Gce(true, 1); }), tableEnd + 5),
         "Can't handle extensions yet!"},
        {"image descriptor cut short", cut(MakeGif(good), tableEnd + 9), ""},
        {"local table cut short", cut(with([](GifRecipe& r) { r.local = {1, 2, 3, 4}; }), tableEnd + 10 + 11), ""},
        {"no code size", cut(MakeGif(good), tableEnd + 10), ""},
        {"width 0", with([](GifRecipe& r) { r.width = 0; }), ""},
        {"height 0", with([](GifRecipe& r) { r.height = 0; }), ""},
        {"code size 12", with([](GifRecipe& r) { r.data[0] = 12; }), ""},
        {"code size 255", with([](GifRecipe& r) { r.data[0] = 255; }), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBBitmap24 image = Untouched();
        std::string shown;
        EXPECT_FALSE(Read(image, c.file, &shown));
        EXPECT_TRUE(IsUntouched(image));
        // The whole text is compared, so a second notice would fail the test, as would any notice
        // from a case that lists none.
        EXPECT_EQ(shown, c.notice.empty() ? "" : c.notice + "\n");
    }

    TBBitmap24 image = Untouched();
    EXPECT_FALSE(ReadFileGIF(image, PathOf("missing.gif")));
    // A directory with a GIF name exists but cannot be read as a file, and must be refused like a
    // missing one.
    std::filesystem::create_directories(folder / "folder.gif");
    EXPECT_FALSE(ReadFileGIF(image, PathOf("folder.gif")));
    EXPECT_TRUE(IsUntouched(image));
}

// Damaged picture data stops the decoder; what it never reached is all zero.
TEST_F(GifFile, DamagedDataStopsAndLeavesZeros)
{
    const std::vector<uint32_t> palette = Palette(4);
    // Writes codes by hand as (code, width) pairs for code size 2: 4 clears, 5 ends and 6 is the
    // first free entry. The widths are up to the caller, who must move to 4 bits after the third
    // code that follows a clear.
    auto codes = [](std::initializer_list<std::pair<int, int>> list, bool zeroBlock = true) {
        CodeWriter w;
        for (auto [code, size] : list) w.Put(code, size);
        std::vector<uint8_t> data = {2};
        std::vector<uint8_t> blocks = SubBlocks(w.Finish());
        if (!zeroBlock) blocks.pop_back();
        data.insert(data.end(), blocks.begin(), blocks.end());
        return data;
    };
    constexpr int Z = -1; // a pixel left zero
    struct Case {
        const char* name;
        // The byte 0x8C holds, from its lowest bit, the codes 4 and 1 and two bits of a third,
        // which is why one pixel is decoded from the sub-block that claims 200 bytes. In the case
        // with a code past the table, 6 is the next free entry when 7 arrives, so decoding stops
        // after one pixel.
        std::vector<uint8_t> data;
        std::vector<int> expected; // 3x2, top row first
    } cases[] = {
        {"end code first", codes({{4, 3}, {5, 3}}), {Z, Z, Z, Z, Z, Z}},
        {"only clear codes", codes({{4, 3}, {4, 3}}), {Z, Z, Z, Z, Z, Z}},
        {"first code not a colour", codes({{4, 3}, {7, 3}, {1, 3}}), {Z, Z, Z, Z, Z, Z}},
        {"code past the table", codes({{4, 3}, {1, 3}, {7, 3}, {0, 3}}), {1, Z, Z, Z, Z, Z}},
        // 16 bits: no padding bits to be taken for one more code.
        {"data without end code", codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}}), {1, 2, 3, 1, Z, Z}},
        {"no zero-length block", codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}}, false), {1, 2, 3, 1, Z, Z}},
        {"no data blocks", {2}, {Z, Z, Z, Z, Z, Z}},
        {"sub-block longer than the file", {2, 200, 0x8C}, {1, Z, Z, Z, Z, Z}},
        {"clear code in the middle", codes({{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {0, 3}, {5, 3}}),
         {1, 2, 3, 0, Z, Z}},
        // Codes 6 and 7 are each defined by their own use; 1 + 2 + 3 indices fill
        // the picture and the rest is ignored.
        {"indices past the picture", codes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {1, 4}, {2, 4}}), {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool transparent : {false, true}) {
            // Each case runs as a 24-bit and as a 32-bit image. Index 0 is made transparent, so a
            // decoded 0 and an unreached pixel both have alpha 0 and differ only in colour.
            GifRecipe r{.global = palette, .before = transparent ? Gce(true, 0) : std::vector<uint8_t>{}, .width = 3,
                        .height = 2, .data = c.data};
            std::vector<uint8_t> f = MakeGif(r);
            // These two cases need the file to end with the data. Otherwise the trailer would be
            // taken for a sub-block length in the one and for more codes in the other.
            if (c.data.size() < 3 || c.data[1] == 200) f.pop_back(); // the file ends inside the data
            TBBitmap24 image = Untouched();
            ASSERT_TRUE(Read(image, f));
            ASSERT_EQ(image.bitsPerPixel, transparent ? 32 : 24);
            for (int i = 0; i < 6; i++) {
                const int e = c.expected[size_t(i)];
                // An unreached pixel is zero in all stored bytes. In a 24-bit image Bgra reports
                // alpha 255 for it, as there is no alpha byte.
                const auto want = e == Z ? std::array<uint8_t, 4>{0, 0, 0, uint8_t(transparent ? 0 : 255)}
                                         : Expected(palette[size_t(e)], transparent && e == 0);
                EXPECT_EQ(Bgra(image, i % 3, i / 3), want) << "pixel " << i;
            }
        }
    }
}

// Every prefix of a good file either fails and leaves the image alone, or reads
// the full size with each pixel right or zero; longer prefixes never decode less.
TEST_F(GifFile, FilesCutShortAtEveryLength)
{
    const int w = 23, h = 11;
    const std::vector<uint32_t> palette = Palette(32);
    const std::vector<uint8_t> indices = Noise(w, h, 32, 3);
    const GifRecipe recipes[] = {
        {.global = palette, .width = w, .height = h, .data = PictureData(indices, 5)},
        {.global = palette, .before = [] {
             auto b = Gce(true, 7);
             auto c = Comment("cut, anywhere");
             b.insert(b.end(), c.begin(), c.end());
             return b;
         }(), .width = w, .height = h, .interlaced = true, .data = PictureData(InterlaceOrder(indices, w, h), 5)},
        {.width = w, .height = h, .local = palette, .data = PictureData(indices, 5)},
    };
    for (const GifRecipe& recipe : recipes) {
        const std::vector<uint8_t> whole = MakeGif(recipe);
        // The one recipe with extensions makes index 7 transparent.
        const int transparent = recipe.before.empty() ? -1 : 7;
        // Correct pixels in the longest prefix read so far. Unreached pixels cannot be counted by
        // chance, because no palette colour is black.
        int lastRight = 0;
        // The last round takes the whole file, which is why the count must reach w * h after the
        // loop.
        for (size_t length = 0; length <= whole.size(); length++) {
            SCOPED_TRACE(::testing::Message() << "cut at " << length << " of " << whole.size());
            TBBitmap24 image = Untouched();
            std::string shown;
            if (!Read(image, {whole.begin(), whole.begin() + long(length)}, &shown)) {
                EXPECT_TRUE(IsUntouched(image));
                EXPECT_TRUE(shown.empty() || shown == "Can't handle extensions yet!\n") << shown;
                // Once a prefix has given any correct pixel, no longer one may be refused.
                ASSERT_EQ(lastRight, 0) << "a longer file failed";
                continue;
            }
            ASSERT_EQ(image.width, w);
            ASSERT_EQ(image.height, h);
            int right = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    uint8_t i = indices[size_t(y) * w + x];
                    auto got = Bgra(image, x, y);
                    if (got == Expected(palette[i], i == transparent))
                        right++;
                    else
                        EXPECT_EQ(got, (std::array<uint8_t, 4>{0, 0, 0, uint8_t(transparent < 0 ? 255 : 0)}));
                }
            EXPECT_GE(right, lastRight);
            lastRight = right;
        }
        EXPECT_EQ(lastRight, w * h);
    }
}

// Random byte changes: any result is fine as long as a read that succeeds gives
// a consistent image, a failed one leaves it alone, and nothing reads out of
// bounds (the sanitizers watch).
TEST_F(GifFile, MutatedFilesStayInBounds)
{
    const std::vector<uint32_t> palette = Palette(64);
    const std::vector<uint8_t> indices = Noise(31, 17, 64, 5);
    std::vector<uint8_t> before = Gce(true, 9);
    std::vector<uint8_t> comment = Comment("mutated, of course");
    before.insert(before.end(), comment.begin(), comment.end());
    const std::vector<uint8_t> files[] = {
        MakeGif({.global = palette, .before = before, .width = 31, .height = 17, .data = PictureData(indices, 6)}),
        MakeGif({.global = palette, .width = 31, .height = 17, .interlaced = true, .local = Palette(4),
                 .data = PictureData(Noise(31, 17, 4), 2)}),
    };
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t n) {
        // The state runs on through all rounds and both files, so adding a draw or a file in front
        // changes every mutation after it.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int succeeded = 0, failed = 0;
    for (const std::vector<uint8_t>& file : files)
        for (int round = 0; round < 400; round++) {
            // Starts from the good file again each round, so changes do not pile up; one to four
            // bytes are overwritten, perhaps with the value they had.
            std::vector<uint8_t> bad = file;
            for (uint32_t k = 0, n = 1 + random(4); k < n; k++)
                bad[random(uint32_t(bad.size()))] = static_cast<uint8_t>(random(256));
            TBBitmap24 image = Untouched();
            if (Read(image, bad)) {
                succeeded++;
                EXPECT_GE(image.width, 1);
                EXPECT_EQ(image.bitsPerPixel, image.header->bitCount);
                EXPECT_EQ(image.pixels.size(), image.RowSize() * size_t(image.height));
            } else {
                failed++;
                EXPECT_TRUE(IsUntouched(image));
            }
        }
    // Shows that the changes were neither so harmless nor so harsh that one of the two branches
    // above never ran.
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(failed, 0);
}

// ---- Files made by ImageMagick ----

// A picture of many colours as a binary PPM.
std::vector<uint8_t> SourcePicture(int w, int h)
{
    // The binary form of PPM has a text header, then red, green and blue bytes with the top row
    // first. The gradients give more colours than a GIF table holds, so the writer has to reduce
    // them.
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> ppm(head.begin(), head.end());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ppm.insert(ppm.end(), {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x * y * 7) & 0xFF)});
    return ppm;
}

// Walking a well-formed GIF: the end of the global table, the end of a run of
// sub-blocks, the first image descriptor.
size_t AfterGlobalTable(const std::vector<uint8_t>& f)
{
    // Bit 7 of the flags says that there is a table and the low three bits give its size. With 256
    // colours the field is 7 and the result 13 + 768 = 781.
    return 13 + ((f[10] & 0x80) ? 3 * (size_t(2) << (f[10] & 7)) : 0);
}
size_t AfterSubBlocks(const std::vector<uint8_t>& f, size_t p)
{
    while (p < f.size() && f[p] != 0) p += 1 + f[p];
    // Starts at a length byte and returns the position after the closing zero. If the data runs
    // out first, the result lies past the end, so callers compare it with the size.
    return p + 1;
}
size_t FirstDescriptor(const std::vector<uint8_t>& f)
{
    size_t p = AfterGlobalTable(f);
    while (p < f.size() && f[p] == 0x21) p = AfterSubBlocks(f, p + 2);
    return p;
}

// The bytes of a GIF with its first picture (and the extensions before it)
// removed, so the second picture, with its local table, comes first.
std::vector<uint8_t> DropFirstPicture(const std::vector<uint8_t>& f)
{
    const size_t start = AfterGlobalTable(f);
    size_t p = FirstDescriptor(f);
    // All 10 bytes of the descriptor must be there, as the flags are its last. An empty result
    // means that no picture was found where one should start.
    if (p + 10 > f.size() || f[p] != 0x2C) return {};
    const uint8_t flags = f[p + 9];
    p += 10;
    if (flags & 0x80) p += 3 * (size_t(2) << (flags & 7));
    p = AfterSubBlocks(f, p + 1); // after the code size
    // The header and global table are kept, then everything after the first picture's data,
    // including the extensions that belong to the second.
    std::vector<uint8_t> out(f.begin(), f.begin() + long(start));
    out.insert(out.end(), f.begin() + long(std::min(p, f.size())), f.end());
    return out;
}

// A picture declared far larger than its data could fill is refused before
// its memory is taken: 26 bytes declaring 8000 x 8000 once read as 186 MB of
// black. Pictures of one colour, the most a file's data can hold, still read.
TEST_F(GifFile, DeclaredSizeTheDataCannotFillIsRefused)
{
    // Found by fuzzing: 5 KB of codes declaring a picture of 149 MB.
    for (const char* name : {"declares-8000x8000.gif", "lzw-data-too-short-1.gif", "lzw-data-too-short-2.gif"}) {
        SCOPED_TRACE(name);
        ExpectKeptFileRefused(ReadFileGIF, std::string(KX_TEST_DATA_DIR) + "/fuzz/gif/" + name, nullptr,
                              size_t(1) << 20);
    }

    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    ExpectFlatPicturesRead(PathOf("flat.gif"),
                           {"convert -size 1500x1000 xc:'rgb(200,30,60)' ", "convert -size 3000x20 xc:'rgb(200,30,60)' "},
                           ReadFileGIF, [](const TBBitmap24& flat) {
                               // The colour rgb(200,30,60) as blue, green, red and alpha, read
                               // from the top right corner.
                               EXPECT_EQ(Bgra(flat, flat.width - 1, 0), (std::array<uint8_t, 4>{60, 30, 200, 255}));
                           });
}

TEST_F(GifFile, DecodesWhatImageMagickWrites)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // One of the commands below spells this size out as 67x45, so the two must be changed
    // together.
    const int w = 67, h = 45;
    const std::string source = WriteBytes("source.ppm", SourcePicture(w, h));
    struct Case {
        const char* name;
        std::string command; // %s: source, %o: output
        bool dropFirst;
    } cases[] = {
        {"plain", "convert %s %o", false},
        {"interlaced", "convert %s -interlace GIF %o", false},
        {"16 colours", "convert %s -colors 16 %o", false},
        {"transparent", "convert %s -colors 32 -fuzz 20% -transparent 'rgb(0,0,0)' %o", false},
        {"comments", "convert %s -set comment 'one, two, three; and !' %o", false},
        {"local colour table",
         "convert -size 67x45 xc:red \\( %s -colors 64 \\) -set comment 'frame, with a comma' %o", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = PathOf("made.gif");
        // Without this, the output of the previous case would hide a command that wrote nothing.
        std::filesystem::remove(made);
        std::string command = c.command;
        // Replaces the first match only, so each command must name its source and output exactly
        // once. The percent sign after the fuzz value is not followed by s or o and stays as it
        // is.
        command.replace(command.find("%s"), 2, "'" + source + "'");
        command.replace(command.find("%o"), 2, "'" + made + "'");
        RunTool(command);
        ASSERT_TRUE(std::filesystem::exists(made)) << command;
        std::string path = made;
        if (c.dropFirst) {
            // This command writes two pictures, the first plain red. Removing that one puts the
            // picture with its own colour table first; the checks below make sure that it really
            // has such a table, in bit 7 of the flags 9 bytes into the descriptor.
            std::vector<uint8_t> second = DropFirstPicture(ReadBytes(made));
            const size_t at = FirstDescriptor(second);
            ASSERT_LT(at + 9, second.size());
            ASSERT_TRUE(second[at + 9] & 0x80) << "the picture has no local table";
            path = WriteBytes("second.gif", second);
        }
        if (c.command.find("comment") != std::string::npos) {
            const std::vector<uint8_t> f = ReadBytes(path);
            // Introducer and label of a comment. If the tool wrote none, the case would pass
            // without testing what its name says.
            const uint8_t mark[] = {0x21, 0xFE};
            EXPECT_NE(std::search(f.begin(), f.end(), mark, mark + 2), f.end()) << "no comment written";
        }
        // [0] picks the first picture, the one compared with the decoded image. The output has
        // red, green, blue and alpha bytes from the top row down.
        const std::string raw = RunTool("convert '" + path + "[0]' -depth 8 rgba:-");
        ASSERT_EQ(raw.size(), size_t(w) * h * 4);

        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileGIF(image, path));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        int wrong = 0, clear = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* t = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(y) * w + x) * 4;
                auto got = Bgra(image, x, y);
                // The bitmap has blue first and the tool's output red first, hence the crossed
                // positions. Where the tool reports full transparency only alpha is compared, as
                // the colour behind it cannot be seen.
                bool same = got[3] == t[3] && (t[3] == 0 || (got[0] == t[2] && got[1] == t[1] && got[2] == t[0]));
                clear += t[3] == 0;
                if (!same && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.bitsPerPixel, clear > 0 ? 32 : 24);
        if (std::string(c.name) == "transparent") {
            // Makes sure that the command really produced transparent pixels; with none, the case
            // would only repeat the plain one.
            EXPECT_GT(clear, 0);
        }
    }
}

} // namespace
