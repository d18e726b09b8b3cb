#include "ImageTestSupport.h"

#include "model/Bitmap.h"
#include "model/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// A smooth width by height picture (JPEG keeps smooth pictures closely).
std::unique_ptr<TBBitmap24> Smooth(int width, int height, int bits)
{
    auto image = std::make_unique<TBBitmap24>(width, height, nullptr, bits);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t px[4] = {uint8_t(40 + x * 4), uint8_t(200 - y * 3), uint8_t(90 + x + y), 7};
            image->SetPixelRow(px, x, x, y);
        }
    return image;
}

std::array<uint8_t, 3> Bgr(const TBBitmap24& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + size_t(x) * (image.bitsPerPixel / 8);
    return {p[0], p[1], p[2]};
}

int Difference(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b)
{
    int worst = 0;
    for (int k = 0; k < 3; k++) worst = std::max(worst, std::abs(a[size_t(k)] - b[size_t(k)]));
    return worst;
}

// The JFIF segment's density fields: unit, x, y; all -1 without one.
std::array<int, 3> JfifDensity(const std::vector<uint8_t>& f)
{
    if (f.size() < 18 || f[0] != 0xFF || f[1] != 0xD8 || f[2] != 0xFF || f[3] != 0xE0 ||
        std::memcmp(&f[6], "JFIF", 5) != 0)
        return {-1, -1, -1};
    return {f[13], f[14] << 8 | f[15], f[16] << 8 | f[17]};
}

class JpegFile : public ScratchFolderTest {};

TEST_F(JpegFile, WritesDensityAndReadsBack)
{
    struct Case {
        const char* name;
        int bits;
        float dpi;
        std::array<int, 3> density; // in the file
        int32_t pixelsPerMetre;     // read back
    } cases[] = {
        {"300 dpi", 24, 300, {1, 300, 300}, 11811},
        {"72 dpi", 24, 72, {1, 72, 72}, 2834},
        {"no resolution", 24, 0, {0, 1, 1}, 2834},
        {"32 bits, alpha dropped", 32, 150, {1, 150, 150}, 5905},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Smooth(21, 13, c.bits);
        const std::string path = PathOf("out.jpg");
        BeginNotices();
        ASSERT_TRUE(WriteFileJPEG(*image, path, 95, c.dpi));
        EXPECT_EQ(EndNotices(), "");
        EXPECT_EQ(JfifDensity(ReadBytes(path)), c.density);

        TBBitmap24 back = Untouched();
        ASSERT_TRUE(ReadFileJPEG(back, path));
        ASSERT_EQ(back.width, 21);
        ASSERT_EQ(back.height, 13);
        EXPECT_EQ(back.bitsPerPixel, 24);
        EXPECT_EQ(back.header->bitCount, 24);
        EXPECT_EQ(back.header->sizeImage, back.RowSize() * 13);
        EXPECT_EQ(back.header->xPelsPerMeter, c.pixelsPerMetre);
        EXPECT_EQ(back.header->yPelsPerMeter, c.pixelsPerMetre);
        int worst = 0;
        for (int y = 0; y < 13; y++)
            for (int x = 0; x < 21; x++) worst = std::max(worst, Difference(Bgr(back, x, y), Bgr(*image, x, y)));
        EXPECT_LE(worst, 6); // the top row stays on top
    }
}

TEST_F(JpegFile, WriterFailuresLeaveNoFile)
{
    const auto image = Smooth(8, 8, 24);
    BeginNotices();
    EXPECT_FALSE(WriteFileJPEG(*image, PathOf("missing/one.jpg"), 90, 0));
    EXPECT_EQ(EndNotices(), "");

    // An error inside the library: shown in its box, the codec released, no file.
    TBBitmap24 wide(70000, 1, nullptr, 24);
    const std::string good = PathOf("good.jpg");
    ASSERT_TRUE(WriteFileJPEG(*image, good, 90, 0));
    const std::vector<uint8_t> before = ReadBytes(good);
    BeginNotices();
    EXPECT_FALSE(WriteFileJPEG(wide, good, 90, 0));
    ASSERT_EQ(plat::Headless().shownBoxes.size(), 1u);
    EXPECT_EQ(plat::Headless().shownBoxes[0].caption, "JPEG Error");
    EXPECT_NE(plat::Headless().shownBoxes[0].text.find("65500"), std::string::npos);
    EXPECT_EQ(ReadBytes(good), before);

    // A folder in the way of the rename.
    std::filesystem::create_directories(folder / "taken.jpg" / "inside");
    EXPECT_FALSE(WriteFileJPEG(*image, PathOf("taken.jpg"), 90, 0));

    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) entries++;
    EXPECT_EQ(entries, 2); // good.jpg and taken.jpg, no temporary files
}

// Writes width x 1 CMYK pixels as a JPEG with or without the Adobe marker.
bool WriteCmykJpeg(const std::string& path, const std::vector<std::array<uint8_t, 4>>& pixels, bool adobe)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(pixels.size());
    info.image_height = 1;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    for (const auto& p : pixels) row.insert(row.end(), p.begin(), p.end());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return true;
}

// Ink pictures come out in colour: files with the Adobe marker hold the inks
// inverted, files without it as they are.
TEST_F(JpegFile, ConvertsCmyk)
{
    // 8 wide blocks of one colour each, so that compression keeps them.
    auto blocks = [](std::initializer_list<std::array<uint8_t, 4>> colours) {
        std::vector<std::array<uint8_t, 4>> pixels;
        for (const auto& c : colours) pixels.insert(pixels.end(), 8, c);
        return pixels;
    };
    struct Case {
        const char* name;
        bool adobe;
        std::vector<std::array<uint8_t, 4>> pixels;
        std::vector<std::array<uint8_t, 3>> expected; // blue, green, red per block
    } cases[] = {
        {"Adobe, inverted inks", true,
         blocks({{255, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}, {255, 128, 255, 255}}),
         {{0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 128, 255}}},
        {"plain inks", false, blocks({{0, 255, 255, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 255}}),
         {{0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("cmyk.jpg");
        ASSERT_TRUE(WriteCmykJpeg(path, c.pixels, c.adobe));
        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileJPEG(image, path));
        ASSERT_EQ(image.width, int(c.pixels.size()));
        EXPECT_EQ(image.bitsPerPixel, 24);
        for (size_t b = 0; b < c.expected.size(); b++)
            EXPECT_LE(Difference(Bgr(image, int(b * 8 + 4), 0), c.expected[b]), 3) << "block " << b;
    }
}

TEST_F(JpegFile, ImageMagickReadsWhatWeWrite)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const auto image = Smooth(21, 13, 32);
    const std::string path = PathOf("ours.jpg");
    ASSERT_TRUE(WriteFileJPEG(*image, path, 100, 300));
    EXPECT_EQ(RunTool("identify -format '%w %h' '" + path + "'"), "21 13");
    EXPECT_EQ(RunTool("identify -units PixelsPerInch -format '%x' '" + path + "'").substr(0, 3), "300");
    const std::string raw = RunTool("convert '" + path + "' -depth 8 rgb:-");
    ASSERT_EQ(raw.size(), 21u * 13 * 3);
    int worst = 0;
    for (int y = 0; y < 13; y++)
        for (int x = 0; x < 21; x++) {
            const uint8_t* t = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(12 - y) * 21 + x) * 3;
            worst = std::max(worst, Difference({t[2], t[1], t[0]}, Bgr(*image, x, y)));
        }
    EXPECT_LE(worst, 4);
}

// The picture made in memory is the file the writer makes, byte for byte,
// whatever the buffer's growth; one larger than its bound is given up whole.
TEST_F(JpegFile, InMemoryPictureIsTheFileAndNeverCutShort)
{
    // Noise: a picture larger than the buffer's first size.
    const auto image = std::make_unique<TBBitmap24>(400, 300, nullptr, 32);
    uint32_t seed = 7;
    for (uint8_t& b : image->pixels) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string path = PathOf("file.jpg");
    ASSERT_TRUE(WriteFileJPEG(*image, path, 80, 0));
    const std::vector<uint8_t> file = ReadBytes(path);
    std::vector<uint8_t> memory;
    ASSERT_EQ(EncodeJPEG(*image, 80, file.size(), &memory), JPEG_ENCODED);
    EXPECT_TRUE(memory == file);
    EXPECT_GT(file.size(), size_t(64) << 10);
    EXPECT_EQ(EncodeJPEG(*image, 80, file.size() - 1, &memory), JPEG_TOO_LARGE);
    EXPECT_TRUE(memory.empty());
    // An image whose pixels are cut short is refused.
    image->pixels.resize(100);
    EXPECT_EQ(EncodeJPEG(*image, 80, file.size(), &memory), JPEG_FAILED);
}

TEST_F(JpegFile, ReadsWhatImageMagickWrites)
{
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 24, h = 17;
    const std::string source = PathOf("source.png");
    RunTool("convert -size 24x17 gradient:'rgb(250,40,10)-rgb(20,90,240)' '" + source + "'");
    ASSERT_TRUE(std::filesystem::exists(source));
    struct Case {
        const char* name;
        const char* options;
        int32_t pixelsPerMetre;
        int tolerance;
    } cases[] = {
        {"colour", "-quality 95", 2834, 2},
        {"300 dots per inch", "-units PixelsPerInch -density 300", 11811, 2},
        {"dots per centimetre", "-units PixelsPerCentimeter -density 40x20", 4000, 2},
        {"grey", "-colorspace Gray", 2834, 2},
        {"progressive", "-interlace JPEG", 2834, 2},
        {"CMYK", "-colorspace CMYK", 2834, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("theirs.jpg");
        const std::string raw =
            ImageMagickCopy(source, std::string(c.options) + " ", path, "-colorspace sRGB -depth 8 rgb:-");
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_EQ(raw.size(), size_t(w) * h * 3);

        TBBitmap24 image = Untouched();
        ASSERT_TRUE(ReadFileJPEG(image, path));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        EXPECT_EQ(image.bitsPerPixel, 24);
        EXPECT_EQ(image.header->xPelsPerMeter, c.pixelsPerMetre);
        if (std::string(c.name) == "dots per centimetre") {
            EXPECT_EQ(image.header->yPelsPerMeter, 2000);
        }
        int worst = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* t = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(h - 1 - y) * w + x) * 3;
                const auto got = Bgr(image, x, y);
                worst = std::max(worst, Difference(got, {t[2], t[1], t[0]}));
                if (std::string(c.name) == "grey") {
                    EXPECT_TRUE(got[0] == got[1] && got[1] == got[2]);
                }
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(JpegFile, RefusesWhatItCannotRead)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty file", {}},
        {"not a JPEG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"start of image only", {0xFF, 0xD8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBBitmap24 image = Untouched();
        EXPECT_FALSE(ReadFileJPEG(image, WriteBytes("bad.jpg", c.file)));
        EXPECT_TRUE(IsUntouched(image));
    }
    // A picture too large to hold is the one failure the reader tells.
    const auto small = Smooth(8, 8, 24);
    ASSERT_TRUE(WriteFileJPEG(*small, PathOf("small.jpg"), 90, 0));
    std::vector<uint8_t> huge = ReadBytes(PathOf("small.jpg"));
    for (size_t i = 0; i + 9 < huge.size(); i++)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            for (size_t k : {i + 5, i + 6, i + 7, i + 8}) huge[k] = 0xFD; // 65021 by 65021
            break;
        }
    TBBitmap24 image = Untouched();
    BeginNotices();
    EXPECT_FALSE(ReadFileJPEG(image, WriteBytes("huge.jpg", huge)));
    EXPECT_EQ(EndNotices(), "Can't allocate buffer for jpeg image\n");
    EXPECT_TRUE(IsUntouched(image));

    ExpectMissingAndFolderRefused(folder, ReadFileJPEG, ".jpg");
}

// A progressive file keeps every coefficient of its picture, and the library
// allocated them for the declared size before the reader checked it: 1.4 KB
// declaring 64250 x 64250 took over 22 GB. A declared size the program's limit
// refuses, or one the file's data cannot fill, is refused before that;
// pictures of one colour, the most a file's data can hold, still read.
TEST_F(JpegFile, DeclaredSizeTheDataCannotFillIsRefused)
{
    struct Case {
        const char* name;
        const char* notice;
    } cases[] = {
        {"progressive-declares-8000x8000.jpg", ""},
        {"progressive-declares-64250x64250.jpg", "Can't allocate buffer for jpeg image\n"},
        // Arithmetic coding holds any size in a few bytes: these took 22 and
        // 38 seconds and 0.7 and 1.4 GB decoding nothing, the last (found by
        // fuzzing) a quarter of a gigabyte at once.
        {"arithmetic-declares-14000x14000.jpg", ""},
        {"arithmetic-progressive-declares-14000x14000.jpg", ""},
        {"arithmetic-progressive-found.jpg", "Corrupt JPEG data: 20 extraneous bytes before marker 0xdb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectKeptFileRefused(ReadFileJPEG, std::string(KX_TEST_DATA_DIR) + "/fuzz/jpeg/" + c.name, c.notice,
                              size_t(1) << 20);
    }

    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string grey = "convert -size 2000x1500 xc:'rgb(128,128,128)' -quality 10 ";
    ExpectFlatPicturesRead(PathOf("flat.jpg"), {grey, grey + "-interlace JPEG ", grey + "-sampling-factor 1x1 "},
                           ReadFileJPEG, [](const TBBitmap24& flat) {
                               EXPECT_LE(Difference(Bgr(flat, 1999, 1499), {128, 128, 128}), 2);
                           });
}

// Arithmetic-coded files (see data/jpeg-arithmetic), whole and good, are
// refused without a notice, as the codec the reader was made for refused them.
TEST_F(JpegFile, ArithmeticCodingReadsUpToABoundedSize)
{
    for (const char* name : {"sequential.jpg", "progressive.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(KX_TEST_DATA_DIR) + "/jpeg-arithmetic/" + name;
        TBBitmap24 image = Untouched();
        BeginNotices();
        ASSERT_TRUE(ReadFileJPEG(image, path));
        EXPECT_EQ(EndNotices(), "");
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 24);
        // The same picture declared 14000 x 14000 (a few hundred bytes that
        // once cost half a minute and gigabytes) is refused untouched.
        std::vector<uint8_t> bytes = ReadBytes(path);
        bool patched = false;
        for (size_t i = 0; i + 9 < bytes.size(); i++) {
            if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC9 || bytes[i + 1] == 0xCA)) {
                bytes[i + 5] = 14000 >> 8, bytes[i + 6] = 14000 & 255;  // height
                bytes[i + 7] = 14000 >> 8, bytes[i + 8] = 14000 & 255;  // width
                patched = true;
                break;
            }
        }
        ASSERT_TRUE(patched);
        WriteBytes("huge.jpg", bytes);
        TBBitmap24 huge = Untouched();
        EXPECT_FALSE(ReadFileJPEG(huge, PathOf("huge.jpg")));
        EXPECT_TRUE(IsUntouched(huge));
    }
}

// Cut short at every length and with bytes changed at random: a read either
// fails and leaves the image alone, or gives a whole 24-bit image; the codec's
// errors end the read without a message and its warnings go to the "JPEG Error"
// box. A file whose picture data is cut short still reads, with a warning.
TEST_F(JpegFile, DamagedFilesNeverEndTheProcess)
{
    const auto source = Smooth(19, 11, 24);
    const std::string goodPath = PathOf("good.jpg");
    ASSERT_TRUE(WriteFileJPEG(*source, goodPath, 80, 72));
    const std::vector<uint8_t> whole = ReadBytes(goodPath);
    const std::string path = PathOf("bad.jpg");
    auto check = [&](const std::vector<uint8_t>& bytes) {
        WriteBytes("bad.jpg", bytes);
        TBBitmap24 image = Untouched();
        BeginNotices();
        bool read = ReadFileJPEG(image, path);
        for (const plat::MessageBoxRecord& box : plat::Headless().shownBoxes)
            EXPECT_TRUE(box.caption == "JPEG Error" || box.text == "Can't allocate buffer for jpeg image")
                << box.caption << ": " << box.text;
        if (!read) {
            EXPECT_TRUE(IsUntouched(image));
            return false;
        }
        EXPECT_EQ(image.bitsPerPixel, 24);
        EXPECT_EQ(image.pixels.size(), image.RowSize() * size_t(image.height));
        return true;
    };

    // The picture data starts after the start-of-scan segment.
    size_t scan = 0;
    for (size_t i = 0; i + 1 < whole.size(); i++)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    for (size_t length = 0; length < whole.size(); length++) {
        SCOPED_TRACE(::testing::Message() << "cut at " << length);
        bool read = check({whole.begin(), whole.begin() + long(length)});
        if (length > scan + 20) {
            EXPECT_TRUE(read);
            ASSERT_FALSE(plat::Headless().shownBoxes.empty());
            EXPECT_EQ(plat::Headless().shownBoxes[0].text, "Premature end of JPEG file");
        } else if (length < scan) {
            EXPECT_FALSE(read);
        }
    }

    ForEachDamagedCopy(whole, 2, 4242, 300, [&](const std::vector<uint8_t>& bad) { check(bad); });
}

} // namespace
