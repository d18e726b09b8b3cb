/*
 * Checks the PNG writer and reader against each other, against the chunk layout of the format and
 * against ImageMagick. Pictures are built in memory, written into a scratch folder and read back,
 * while small helpers split a written file into chunks or build one that claims any size. Bitmaps
 * hold their bottom row first and raw ImageMagick output its top row first, so comparisons with
 * the tool flip the rows and swap red and blue. The refusal tests start from an image in a known
 * state and check that a failed read leaves it so. What the code reports is collected between
 * BeginNotices and EndNotices, which have to be called in that order around the call being
 * checked.
 */
#include "ImageTestSupport.h"

#include "model/Bitmap.h"
#include "model/ImageFiles.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

namespace {

// One chunk of a PNG file, its CRC already checked.
struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Each byte is widened before its shift, because a plain int would overflow into its sign bit at
// 24. The caller guarantees four readable bytes.
uint32_t U32BE(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Appends the highest byte first with shifts of 24, 16, 8 and 0, so 5 becomes 0, 0, 0, 5.
void PutU32BE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
}

// The chunks of a well-formed PNG; a failure is added for anything else.
std::vector<PngChunk> Chunks(const std::vector<uint8_t>& f)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<PngChunk> chunks;
    // The size is tested first, so memcmp does not read past the end of a shorter file.
    if (f.size() < 8 || std::memcmp(f.data(), kSignature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    for (size_t p = 8; p < f.size();) {
        // A chunk takes 12 bytes besides its data: length, type and CRC, four each. The length is
        // read only once those 12 are known to be there, and it is compared with what remains
        // rather than added to p, so a huge declared length cannot wrap round. Chunks collected
        // before the break are still returned.
        if (f.size() - p < 12 || f.size() - p - 12 < U32BE(&f[p])) {
            ADD_FAILURE() << "chunk cut short at " << p;
            break;
        }
        const uint32_t length = U32BE(&f[p]);
        PngChunk c{std::string(f.begin() + long(p) + 4, f.begin() + long(p) + 8),
                   {f.begin() + long(p) + 8, f.begin() + long(p + 8 + length)}};
        // The CRC covers the type and the data but not the length field, hence the start at p + 4
        // and the 4 + length bytes. A mismatch is recorded and the chunk is kept all the same.
        EXPECT_EQ(U32BE(&f[p + 8 + length]), crc32(0, &f[p + 4], 4 + length)) << "CRC of " << c.type;
        chunks.push_back(std::move(c));
        p += 12 + length;
    }
    return chunks;
}

// Gives the first chunk of that type, or null. The pointer leads into the caller's vector and is
// good only while that vector lives unchanged.
const PngChunk* Find(const std::vector<PngChunk>& chunks, const std::string& type)
{
    for (const PngChunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

// Gives the position of the first chunk of that type, or the number of chunks when there is none,
// which is greater than any real position.
size_t IndexOf(const std::vector<PngChunk>& chunks, const std::string& type)
{
    for (size_t i = 0; i < chunks.size(); i++)
        if (chunks[i].type == type) return i;
    return chunks.size();
}

// A 5 by 4 picture, bottom row first, with alpha varying when bits is 32.
std::unique_ptr<TBBitmap24> TestImage(int bits)
{
    auto image = std::make_unique<TBBitmap24>(5, 4, nullptr, bits);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) {
            // For x up to 4 and y up to 3 no value wraps: the largest are 200, 190, 255 and 243.
            // Pixel 0,0 has alpha 0 but colour 0, 10, 255, so a round trip with alpha also shows
            // whether colour survives under full transparency.
            uint8_t px[4] = {uint8_t(x * 50), uint8_t(y * 60 + 10), uint8_t(255 - x * 20 - y * 5), uint8_t(x * 60 + y)};
            // Four bytes are passed at either depth; a 24-bit image has no place for the last one.
            image->SetPixelRow(px, x, x, y);
        }
    return image;
}

// The pixel as blue, green, red, alpha; alpha 255 for a 24-bit image.
std::array<uint8_t, 4> Bgra(const TBBitmap24& image, int x, int y)
{
    // The step is 3 or 4 bytes by depth, so pixel 4 starts at byte 12 of a 24-bit row and at byte
    // 16 of a 32-bit one.
    const uint8_t* p = image.Row(y) + size_t(x) * (image.bitsPerPixel / 8);
    return {p[0], p[1], p[2], static_cast<uint8_t>(image.bitsPerPixel == 32 ? p[3] : 255)};
}

// Counts files and folders directly inside, without descending, so a folder with contents counts
// as one.
int FilesIn(const std::filesystem::path& folder)
{
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) entries++;
    return entries;
}

// Adds nothing to its base; it gives these tests their suite name.
class PngFile : public ScratchFolderTest {};

TEST_F(PngFile, WritesResolutionAndReadsBackThirtyTwoBits)
{
    // The second case asks to keep alpha that a 24-bit picture does not have, and still expects
    // plain RGB. The third drops the alpha of a 32-bit picture.
    struct Case {
        const char* name;
        int bits;
        bool keepAlpha;
        float dpi;
        uint8_t colourType; // 2 RGB, 6 RGBA
        // Dots per inch divided by 0.0254 and rounded up: 72 gives 2834.65, so 2835, and 300 gives
        // 11811.02, so 11812. Rounding to the nearest would give 11811 and fail the second case.
        uint32_t pixelsPerMetre; // 0: no pHYs chunk
    } cases[] = {
        {"24 bits at 72 dpi", 24, false, 72, 2, 2835},
        {"24 bits at 300 dpi", 24, true, 300, 2, 11812},
        {"32 bits without alpha", 32, false, 0, 2, 0},
        {"32 bits with alpha", 32, true, 96, 6, 3780},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owned = TestImage(c.bits);
        const TBBitmap24& image = *owned;
        const std::string path = PathOf("out.png");
        BeginNotices();
        // A failed ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_TRUE(WriteFilePNG(image, path, c.keepAlpha, c.dpi));
        EXPECT_EQ(EndNotices(), "");

        const std::vector<PngChunk> chunks = Chunks(ReadBytes(path));
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        // IHDR holds the width at byte 0, the height at 4, the bits per sample at 8 and the colour
        // type at 9.
        EXPECT_EQ(U32BE(&chunks[0].data[0]), 5u);
        EXPECT_EQ(U32BE(&chunks[0].data[4]), 4u);
        EXPECT_EQ(chunks[0].data[8], 8);
        EXPECT_EQ(chunks[0].data[9], c.colourType);
        const PngChunk* phys = Find(chunks, "pHYs");
        if (c.pixelsPerMetre == 0) {
            EXPECT_EQ(phys, nullptr);
        } else {
            ASSERT_NE(phys, nullptr);
            ASSERT_EQ(phys->data.size(), 9u);
            EXPECT_EQ(U32BE(&phys->data[0]), c.pixelsPerMetre);
            EXPECT_EQ(U32BE(&phys->data[4]), c.pixelsPerMetre);
            EXPECT_EQ(phys->data[8], 1); // metre
            // The PNG standard wants the resolution chunk ahead of the image data.
            EXPECT_LT(IndexOf(chunks, "pHYs"), IndexOf(chunks, "IDAT"));
        }
        EXPECT_EQ(chunks.back().type, "IEND");

        TBBitmap24 back = Untouched();
        ASSERT_TRUE(ReadFilePNG(back, path));
        ASSERT_EQ(back.width, 5);
        ASSERT_EQ(back.height, 4);
        // The reader delivers 32 bits even for an RGB file, so the size is 5 x 4 x 4 = 80 bytes in
        // each case.
        EXPECT_EQ(back.bitsPerPixel, 32);
        EXPECT_EQ(back.header->bitCount, 32);
        EXPECT_EQ(back.header->sizeImage, 80u);
        // The resolution is not carried into the bitmap header: zero is expected even where the
        // file has a pHYs chunk.
        EXPECT_EQ(back.header->xPelsPerMeter, 0);
        EXPECT_EQ(back.header->yPelsPerMeter, 0);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 5; x++) {
                auto want = Bgra(image, x, y);
                // An RGB file has no alpha to give back, so every pixel must read as opaque, even
                // when the source picture had varying alpha.
                if (c.colourType == 2) want[3] = 255;
                EXPECT_EQ(Bgra(back, x, y), want) << "pixel " << x << "," << y;
            }
    }
}

// The row stride of a 24-bit image includes its padding.
TEST_F(PngFile, PaddedRowsAreWrittenWithoutTheirPadding)
{
    // These widths fill 3, 6, 9 and 21 bytes of a row, none a multiple of four, so each leaves
    // padding at the row's end.
    for (int width : {1, 2, 3, 7}) {
        SCOPED_TRACE(width);
        TBBitmap24 image(width, 3, nullptr, 24);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < width; x++) {
                // The third byte differs for each pixel, from 100 up to 126, so padding that
                // slipped into the file would shift later pixels and show up in the comparison.
                uint8_t px[4] = {uint8_t(x), uint8_t(y), uint8_t(100 + x + 10 * y), 0};
                image.SetPixelRow(px, x, x, y);
            }
        const std::string path = PathOf("padded.png");
        ASSERT_TRUE(WriteFilePNG(image, path, false, 0));
        TBBitmap24 back = Untouched();
        ASSERT_TRUE(ReadFilePNG(back, path));
        ASSERT_EQ(back.width, width);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < width; x++) EXPECT_EQ(Bgra(back, x, y), Bgra(image, x, y));
    }
}

TEST_F(PngFile, WriterNeverLeavesAHalfFile)
{
    const auto owned = TestImage(24);
    const TBBitmap24& image = *owned;
    const std::string missing = PathOf("missing/one.png");
    BeginNotices();
    EXPECT_FALSE(WriteFilePNG(image, missing, false, 0));
    // rfind with position 0 looks only at the start of the text, so a result of 0 means the notice
    // begins this way. The reason that follows is left unchecked.
    EXPECT_EQ(EndNotices().rfind("WriteFilePNG(): write " + missing + ": ", 0), 0u);

    // A folder in the way of the rename: the write fails and leaves nothing beside it.
    std::filesystem::create_directories(folder / "taken.png" / "inside");
    BeginNotices();
    EXPECT_FALSE(WriteFilePNG(image, PathOf("taken.png"), false, 72));
    EXPECT_EQ(EndNotices().rfind("WriteFilePNG(): write " + PathOf("taken.png") + ": ", 0), 0u);

    // An existing file is replaced whole.
    const std::string good = WriteBytes("good.png", {1, 2, 3});
    ASSERT_TRUE(WriteFilePNG(image, good, false, 72));
    TBBitmap24 back = Untouched();
    EXPECT_TRUE(ReadFilePNG(back, good));
    // The count also shows that the failed write to missing/one.png did not create its folder.
    EXPECT_EQ(FilesIn(folder), 2); // taken.png and good.png, no temporary files

    // A folder that takes no new files: the old file stays as it was.
    if (geteuid() != 0) {
        // Root is not held back by permission bits, so this part runs only for other users.
        std::filesystem::create_directories(folder / "locked");
        const std::string kept = WriteBytes("locked/kept.png", {9, 9, 9});
        // Without write permission no entry can be created, renamed or removed in the folder,
        // while the file in it can still be reached. The file must therefore be written before
        // this call.
        std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
        BeginNotices();
        EXPECT_FALSE(WriteFilePNG(image, kept, false, 0));
        EXPECT_NE(EndNotices(), "");
        // Write permission has to come back, or the folder's contents could not be deleted
        // afterwards.
        std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{9, 9, 9}));
        EXPECT_EQ(FilesIn(folder / "locked"), 1);
    }
}

TEST_F(PngFile, ImageMagickReadsWhatWeWrite)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    for (bool keepAlpha : {false, true}) {
        SCOPED_TRACE(keepAlpha ? "with alpha" : "without alpha");
        const auto owned = TestImage(32);
        const TBBitmap24& image = *owned;
        const std::string path = PathOf(keepAlpha ? "alpha.png" : "opaque.png");
        ASSERT_TRUE(WriteFilePNG(image, path, keepAlpha, 72));
        EXPECT_EQ(RunTool("identify -format '%w %h' '" + path + "'"), "5 4");
        // Only two characters are compared because the stored 2835 pixels per metre convert back
        // to about 72.009 dpi, not exactly 72.
        EXPECT_EQ(RunTool("identify -units PixelsPerInch -format '%x' '" + path + "'").substr(0, 2), "72");
        const std::string raw = RunTool("convert '" + path + "' -depth 8 rgba:-");
        ASSERT_EQ(raw.size(), 80u);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 5; x++) {
                // The tool's top row comes first, so row y of the bitmap is its row 3 - y: pixel
                // 0,0 is found at byte (3 x 5 + 0) x 4 = 60.
                const uint8_t* t = reinterpret_cast<const uint8_t*>(raw.data()) + ((3 - y) * 5 + x) * 4;
                const auto want = Bgra(image, x, y);
                // The raw bytes are red, green, blue, alpha; they are reordered here to match
                // Bgra.
                EXPECT_EQ((std::array<uint8_t, 4>{t[2], t[1], t[0], t[3]}),
                          (std::array<uint8_t, 4>{want[0], want[1], want[2], uint8_t(keepAlpha ? want[3] : 255)}))
                    << "pixel " << x << "," << y;
            }
    }
}

TEST_F(PngFile, ReadsWhatImageMagickWrites)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 9, h = 7;
    // A source with varying alpha.
    const std::string source = PathOf("source.png");
    // Alpha falls from 1 at the top to 0.2 at the bottom, so no source pixel is fully transparent.
    RunTool("convert -size 9x7 gradient:'rgba(255,0,0,1)-rgba(0,64,255,0.2)' '" + source + "'");
    ASSERT_TRUE(std::filesystem::exists(source));
    struct Case {
        const char* name;
        const char* options;
        int tolerance; // 16-bit samples may round differently
    } cases[] = {
        {"8-bit RGBA", "PNG32:", 0},
        {"8-bit RGB", "-alpha off PNG24:", 0},
        {"palette", "-alpha off -colors 12 PNG8:", 0},
        {"grey", "-alpha off -colorspace Gray -depth 8 PNG:", 0},
        {"grey with alpha", "-colorspace Gray -depth 8 PNG:", 0},
        {"16 bits per channel", "-depth 16 PNG64:", 1},
        {"interlaced", "-interlace PNG PNG32:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("theirs.png");
        const std::string raw = ImageMagickCopy(source, c.options, path, "-depth 8 rgba:-");
        ASSERT_TRUE(std::filesystem::exists(path));
        // 9 x 7 x 4 = 252 bytes; the pixel loop below indexes into this text and relies on its
        // size.
        ASSERT_EQ(raw.size(), size_t(w) * h * 4);

        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFilePNG(image, path));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        EXPECT_EQ(image.bitsPerPixel, 32);
        // Keeps the largest difference of any channel, so a bad file gives one failure instead of
        // one for each pixel.
        int worst = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Flips the rows as above: with h = 7 and w = 9, pixel 0,0 is at byte 6 x 9 x 4 =
                // 216.
                const uint8_t* t = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(h - 1 - y) * w + x) * 4;
                const auto got = Bgra(image, x, y);
                const int want[4] = {t[2], t[1], t[0], t[3]};
                // Colour under full transparency carries no meaning.
                for (int k = want[3] == 0 ? 3 : 0; k < 4; k++) worst = std::max(worst, std::abs(got[k] - want[k]));
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

// Sixteen-bit files without a gamma chunk, plain and interlaced (PngSuite's,
// see data/png16/README), read as ImageMagick reads them: their samples are
// sRGB, scaled to 8 bits, every pass of an interlaced file in its place.
TEST_F(PngFile, SixteenBitFilesReadAsImageMagickReadsThem)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::filesystem::path data = std::filesystem::path(KX_TEST_DATA_DIR) / "png16";
    int files = 0;
    for (const char* name : {"basn0g16", "basn2c16", "basn4a16", "basn6a16"})
        for (const char* kind : {"-nogamma.png", "-interlaced.png"}) {
            const std::string path = (data / (std::string(name) + kind)).string();
            SCOPED_TRACE(path);
            const std::string raw = RunTool("convert '" + path + "' -depth 8 rgba:-");
            TBBitmap24 image = Untouched();
            ASSERT_TRUE(ReadFilePNG(image, path));
            // Compares the tool's pixel count with the size the reader found, before that size is
            // used to index the raw bytes.
            ASSERT_EQ(raw.size(), size_t(image.width) * image.height * 4);
            int worst = 0;
            for (int y = 0; y < image.height; y++)
                for (int x = 0; x < image.width; x++) {
                    const uint8_t* t =
                        reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(image.height - 1 - y) * image.width + x) * 4;
                    const auto got = Bgra(image, x, y);
                    const int want[4] = {t[2], t[1], t[0], t[3]};
                    // Where the tool reports alpha 0, k starts at 3 and only the alpha is
                    // compared.
                    for (int k = want[3] == 0 ? 3 : 0; k < 4; k++) worst = std::max(worst, std::abs(got[k] - want[k]));
                }
            // A difference of one allows for the two sides rounding 16 bits to 8 differently.
            EXPECT_LE(worst, 1);
            files++;
        }
    // Four names in two kinds make eight files, so a loop that skipped some would not pass
    // unnoticed.
    EXPECT_EQ(files, 8);
}

// A picture, or a chunk, declared far larger than the file could fill is
// refused before its memory is taken; pictures of one colour, the most a
// file's data can hold, still read.
TEST_F(PngFile, DeclaredSizeTheDataCannotFillIsRefused)
{
    // This local name hides the scratch folder that the other tests use; the files here are kept
    // test data.
    const std::string folder = std::string(KX_TEST_DATA_DIR) + "/fuzz/png/";
    struct Case {
        const char* name;
        bool told; // the picture's size was read: the failure is told
    } cases[] = {
        {"declares-8000x8000.png", true},
        {"chunk-declares-1.6GB.png", false},
        {"chunk-declares-1.8GB.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = folder + c.name;
        // The notice ends in a line break of its own.
        const std::string notice = c.told ? "ReadFilePNG(): read " + kept + ": Not enough image data\n\n" : "";
        // The last argument is 16 MiB, far below the 8000 x 8000 x 4 = 256,000,000 bytes that the
        // first file's picture would need.
        ExpectKeptFileRefused(ReadFilePNG, kept, notice.c_str(), size_t(16) << 20);
    }

    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string white = "convert -size 1200x800 xc:white ";
    // At one bit a pixel, 1200 x 800 is 120,000 bytes of samples before compression but 3,840,000
    // once expanded to 32 bits. A size check that is too strict would turn such files away.
    ExpectFlatPicturesRead(PathOf("flat.png"),
                           {white + "-type bilevel PNG:", white + "-interlace PNG -type bilevel PNG:", white + "PNG24:"},
                           ReadFilePNG, [](const TBBitmap24& flat) {
                               // The far corner is the last pixel stored, so it is right only if
                               // the picture was filled to its end.
                               EXPECT_EQ(Bgra(flat, 1199, 799), (std::array<uint8_t, 4>{255, 255, 255, 255}));
                           });
}

// A small PNG whose header claims the given size (the data does not matter).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Writes length, type, data and CRC in that order. The length counts the data alone, while the
    // CRC runs over type and data, which is why the two are first joined in body.
    auto chunk = [&f](const char* type, const std::vector<uint8_t>& data) {
        PutU32BE(f, static_cast<uint32_t>(data.size()));
        // Takes exactly four characters, leaving out the terminating zero.
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        f.insert(f.end(), body.begin(), body.end());
        PutU32BE(f, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> ihdr;
    PutU32BE(ihdr, width);
    PutU32BE(ihdr, height);
    // Eight bits a sample and colour type 2, RGB; the zeros are the compression, filter and
    // interlace methods.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    // The same few bytes go in whatever size is claimed, so even the 3 x 3 picture is expected to
    // fail in reading.
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return f;
}

// The oversized case expects 100000 x 100000 x 4 = 40000000000 bytes in its notice, a number that
// does not fit in 32 bits, so the size has to be worked out in a wider type.
TEST_F(PngFile, RefusesWhatItCannotRead)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string notice; // the start of the notice; empty: none
    } cases[] = {
        {"empty file", {}, ""},
        {"not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"too large to hold", PngClaiming(100000, 100000), "ReadFilePNG(): out of memory: 40000000000 bytes\n"},
        {"data missing", PngClaiming(3, 3), "ReadFilePNG(): read "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBytes("bad.png", c.file);
        TBBitmap24 image = Untouched();
        BeginNotices();
        EXPECT_FALSE(ReadFilePNG(image, path));
        const std::string shown = EndNotices();
        // A refused file must leave the caller's image as it was, whether or not a notice was
        // given.
        EXPECT_TRUE(IsUntouched(image));
        if (c.notice.empty())
            EXPECT_EQ(shown, "");
        else
            EXPECT_EQ(shown.rfind(c.notice, 0), 0u) << shown;
    }

    ExpectMissingAndFolderRefused(folder, ReadFilePNG, ".png");
}

// Cut short at every length and with bytes changed at random, a file either
// reads whole or fails with no notice or the reader's own, leaving the image
// alone; the sanitizers watch for reads out of bounds.
TEST_F(PngFile, DamagedFilesFailCleanly)
{
    TBBitmap24 source(13, 9, nullptr, 32);
    // Gives the bytes a varied pattern, cut to 8 bits: i = 5 gives 185 + 1 = 186, and i = 7 gives
    // 259 + 1 = 260, stored as 4.
    for (size_t i = 0; i < source.pixels.size(); i++) source.pixels[i] = static_cast<uint8_t>(i * 37 + i / 5);
    const std::string goodPath = PathOf("good.png");
    ASSERT_TRUE(WriteFilePNG(source, goodPath, true, 72));
    const std::vector<uint8_t> whole = ReadBytes(goodPath);
    const std::string path = PathOf("bad.png");
    // With mustFail set, a successful read is an error. Without it either outcome is accepted, but
    // a picture that reads must have a pixel buffer matching its size, and one that fails must
    // leave the image alone.
    auto check = [&](const std::vector<uint8_t>& bytes, bool mustFail) {
        WriteBytes("bad.png", bytes);
        TBBitmap24 image = Untouched();
        BeginNotices();
        bool read = ReadFilePNG(image, path);
        const std::string shown = EndNotices();
        if (read) {
            EXPECT_FALSE(mustFail);
            EXPECT_EQ(image.bitsPerPixel, 32);
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4);
            return;
        }
        EXPECT_TRUE(IsUntouched(image));
        EXPECT_TRUE(shown.empty() || shown.rfind("ReadFilePNG(): read " + path + ": ", 0) == 0 ||
                    shown.rfind("ReadFilePNG(): out of memory: ", 0) == 0)
            << shown;
    };
    // Once the image data is whole the missing end chunk does not matter.
    const size_t endChunk = whole.size() - 12;
    // Starts with the empty file and stops one byte short of the whole one. Cuts before endChunk
    // must fail; from there on either outcome passes.
    for (size_t length = 0; length < whole.size(); length++) {
        SCOPED_TRACE(::testing::Message() << "cut at " << length);
        check({whole.begin(), whole.begin() + long(length)}, length < endChunk);
    }
    // A changed byte may still leave a readable file, so failure is not demanded here.
    ForEachDamagedCopy(whole, 8, 99, 300, [&](const std::vector<uint8_t>& bad) { check(bad, false); });
}

} // namespace
