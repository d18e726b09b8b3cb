/*
 * Checks the in-memory image class, the texture holder and the way from a stored or picked file
 * name to a loaded picture. In the lookup tests a blue value marks each copy of a file, so the
 * pixel that comes back tells which one was read. The file tests build their trees in a scratch
 * folder and share the global ImageFiles settings, which the fixture saves and restores. The later
 * ones pass one TextureSearchIndex through several lookups, and the last counts folder openings to
 * show that the index spares repeated walks.
 */
#include "ImageTestSupport.h"

#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/TextureObject.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

TEST(Bitmap, NewImageHeaderAndRowSizes)
{
    // A width and height of 0 become 1, so even this image has a pixel to address.
    TBBitmap24 tiny(0, 0);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);

    // rowBytes is the pixel data rounded up to a multiple of 4: 2 wide at 24 bits needs 6 bytes
    // and gets 8, 5 wide needs 15 and gets 16. Rows at 32 bits come out even without padding.
    struct Case {
        int32_t width, bits;
        size_t rowBytes;
    } cases[] = {{1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16}, {1, 32, 4}, {3, 32, 12}, {3, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " wide, bits " << c.bits);
        TBBitmap24 image(c.width, 2, nullptr, c.bits);
        EXPECT_EQ(image.RowSize(), c.rowBytes);
        EXPECT_EQ(image.pixels.size(), 2 * c.rowBytes);
        EXPECT_EQ(image.pixels, std::vector<uint8_t>(2 * c.rowBytes, 0));
        const BitmapInfoHeader& h = *image.header;
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitCount, image.bitsPerPixel);
        EXPECT_EQ(h.xPelsPerMeter, 2834);
        EXPECT_EQ(h.yPelsPerMeter, 2834);
        EXPECT_EQ(h.compression + h.sizeImage + h.clrUsed + h.clrImportant, 0u);
    }
}

// The channel order depends on the depth: 24-bit pixels come back as 0xFFRRGGBB with alpha filled
// in, 32-bit ones as 0xAABBGGRR with their stored alpha.
TEST(Bitmap, GetPixelPacksEachDepthItsOwnWay)
{
    const uint8_t bgr[] = {200, 150, 100, 0};
    TBBitmap24 image24(1, 1, bgr, 24);
    EXPECT_EQ(image24.GetPixel(0, 0), 0xFF6496C8u); // 255, 100, 150, 200

    const uint8_t bgra[] = {200, 150, 100, 128};
    TBBitmap24 image32(1, 1, bgra, 32);
    EXPECT_EQ(image32.GetPixel(0, 0), 0x80C89664u); // 128, 200, 150, 100

    // Each point lies one step outside. The answer 0 differs from the opaque black 0xFF000000 that
    // a zeroed 24-bit pixel gives.
    for (auto [x, y] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) EXPECT_EQ(image24.GetPixel(x, y), 0u);
}

TEST(Bitmap, CopyPixelsFromConvertsDepthAndClips)
{
    const uint8_t bgra[] = {1, 2, 3, 4, 5, 6, 7, 8, // bottom row
                            9, 10, 11, 12, 13, 14, 15, 16};
    TBBitmap24 source32(2, 2, bgra, 32);

    TBBitmap24 to24(1, 3, nullptr, 24); // narrower and taller: one column, two rows
    // One pixel of each source row fits. Its alpha (4, then 12) is dropped, the fourth byte of
    // each target row is padding, and the third row stays 0.
    EXPECT_TRUE(to24.CopyPixelsFrom(source32, 2, 2));
    EXPECT_EQ(to24.pixels, (std::vector<uint8_t>{1, 2, 3, 0, 9, 10, 11, 0, 0, 0, 0, 0}));

    TBBitmap24 to32(2, 2, nullptr, 32);
    // Now two of the three rows fit, and the missing alpha is filled with 255. Column 1 lies
    // beyond the one column asked for and keeps its zeros.
    EXPECT_TRUE(to32.CopyPixelsFrom(to24, 1, 3));
    EXPECT_EQ(to32.GetPixel(0, 0), 0xFF010203u); // alpha, blue, green, red
    EXPECT_EQ(to32.GetPixel(0, 1), 0xFF090A0Bu);
    EXPECT_EQ(to32.GetPixel(1, 0), 0u);

    TBBitmap24 same(2, 2, nullptr, 32);
    EXPECT_TRUE(same.CopyPixelsFrom(source32, 2, 2));
    EXPECT_EQ(same.pixels, source32.pixels);

    // A zero or negative extent is refused, not treated as an empty copy.
    EXPECT_FALSE(same.CopyPixelsFrom(source32, 0, 2));
    EXPECT_FALSE(same.CopyPixelsFrom(source32, 2, -1));
}

TEST(Bitmap, FlipVertical)
{
    TBBitmap24 one(2, 1, nullptr, 32);
    one.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    one.FlipVertical();
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    const uint8_t rows[] = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
    // With an odd number of rows the outer two trade places and the middle one stays.
    TBBitmap24 three(1, 3, rows, 24);
    three.FlipVertical();
    EXPECT_EQ(three.pixels, (std::vector<uint8_t>{3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0}));
}

TEST(Bitmap, RowSettersWriteInsideOnly)
{
    const uint8_t scan[] = {10, 20, 30, 40, 50, 60, 70, 80};
    TBBitmap24 image24(3, 2, nullptr, 24);
    // The scan line has 4 bytes per pixel even for a 24-bit image, its first pixel lands in the
    // first column named, and the last column is inclusive. So 10, 20, 30 become blue, green, red
    // of column 1, and 40 is dropped.
    image24.SetPixelRow(scan, 1, 2, 1);
    EXPECT_EQ(image24.GetPixel(1, 1), 0xFF1E140Au);
    EXPECT_EQ(image24.GetPixel(2, 1), 0xFF463C32u);
    EXPECT_EQ(image24.GetPixel(0, 1), 0xFF000000u);

    TBBitmap24 image32(3, 2, nullptr, 32);
    // Just the fourth byte of each scan pixel counts here; its inverse is written as an opaque
    // grey.
    image32.SetRowFromAlpha(scan, 0, 1, 0);
    EXPECT_EQ(image32.GetPixel(0, 0), 0xFFD7D7D7u); // 255 - 40
    EXPECT_EQ(image32.GetPixel(1, 0), 0xFFAFAFAFu); // 255 - 80

    // Rows and end columns outside the image change nothing.
    const std::vector<uint8_t> before = image32.pixels;
    // The triples are first column, last column and row. A bad end column cancels the whole call
    // instead of being clipped: {0, 3, 0} leaves columns 0 to 2 alone too.
    for (auto [first, last, row] : {std::tuple{0, 0, 2}, {0, 0, -1}, {-1, 1, 0}, {0, 3, 0}, {3, 3, 0}, {1, -1, 0}}) {
        image32.SetPixelRow(scan, first, last, row);
        image32.SetRowFromAlpha(scan, first, last, row);
    }
    EXPECT_EQ(image32.pixels, before);
}

TEST(Bitmap, CloneCopiesEverything)
{
    const uint8_t bgra[] = {1, 2, 3, 4, 5, 6, 7, 8};
    TBBitmap24 image(2, 1, bgra, 32);
    // Differs from the 2834 a new image starts with, so a copy with a freshly built header would
    // be noticed.
    image.header->xPelsPerMeter = 11812;
    std::unique_ptr<TBBitmap24> copy = image.Clone();
    EXPECT_EQ(copy->width, 2);
    EXPECT_EQ(copy->bitsPerPixel, 32);
    EXPECT_EQ(copy->pixels, image.pixels);
    EXPECT_EQ(copy->header->xPelsPerMeter, 11812);
    EXPECT_NE(copy->header.get(), image.header.get());
}

TEST(TextureObjectShell, HoldsSixFaces)
{
    TextureObject plain("wood", std::make_unique<TBBitmap24>(2, 2));
    EXPECT_FALSE(plain.cubeMap);
    ASSERT_NE(plain.GetImage(0), nullptr);
    EXPECT_EQ(plain.GetImage(0)->width, 2);

    // Giving a face number is what makes the object a cube map; the other faces stay null.
    TextureObject cube("sky", std::make_unique<TBBitmap24>(1, 1), 4);
    EXPECT_TRUE(cube.cubeMap);
    EXPECT_EQ(cube.GetImage(0), nullptr);
    EXPECT_NE(cube.GetImage(4), nullptr);
    // Valid faces are 0 to 5, so an image set at 6 is not kept.
    cube.SetImage(std::make_unique<TBBitmap24>(1, 1), 6);
    EXPECT_EQ(cube.GetImage(6), nullptr);
    cube.SetImage(nullptr, 4);
    EXPECT_EQ(cube.GetImage(4), nullptr);
    EXPECT_EQ(TextureObject(true).name, "NoName");
}

// ---- Files ----

class ImageFilesTest : public ScratchFolderTest {
protected:
    // Taken before each test, because tests and ChooseImageFile change the folders and the filter
    // index, which would otherwise carry over into the next test.
    ImageFileSettings saved;
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        saved = ImageFiles;
    }
    void TearDown() override
    {
        ImageFiles = saved;
        ScratchFolderTest::TearDown();
    }

    // A 1x1 BMP file of the given blue value.
    std::string MakeImageFile(const std::string& name, uint8_t blue)
    {
        // Three pixel bytes and one of padding, the 4 bytes a 1-wide 24-bit row takes.
        const uint8_t bgr[] = {blue, 0, 0, 0};
        TBBitmap24 image(1, 1, bgr, 24);
        std::filesystem::create_directories((folder / name).parent_path());
        EXPECT_TRUE(WriteFileBMP(image, PathOf(name), 0));
        return PathOf(name);
    }
};

TEST_F(ImageFilesTest, ReaderFollowsTheExtension)
{
    // All copies hold the same valid BMP bytes, so an existing file that is refused is refused for
    // its name. PIC.BMP shows that case does not matter.
    const std::string bmp = MakeImageFile("pic.bmp", 9);
    std::filesystem::copy_file(bmp, PathOf("PIC.BMP"));
    for (const char* other : {"pic.jpeg", "pic", "pic.tga"}) std::filesystem::copy_file(bmp, PathOf(other));

    // Starts at 32 bits; the read replaces it with a 24-bit image, which is why blue is found in
    // the low byte.
    TBBitmap24 image(1, 1, nullptr, 32);
    EXPECT_TRUE(ReadImageFile(image, PathOf("PIC.BMP")));
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000009u);

    TBBitmap24 untouched(1, 1, nullptr, 32);
    for (const char* other : {"pic.jpeg", "pic", "pic.tga", "missing.png", "missing.gif", "missing.jpg"}) {
        EXPECT_FALSE(ReadImageFile(untouched, PathOf(other))) << other;
        EXPECT_EQ(untouched.bitsPerPixel, 32);
    }
}

TEST_F(ImageFilesTest, ChooserReadsThePickedFile)
{
    auto& headless = plat::Headless();
    headless.Reset();
    const std::string bmp = MakeImageFile("sub/pick.bmp", 5);
    ImageFiles.imageFolder = "/start";
    std::string path = "old";

    // Cancelled.
    EXPECT_EQ(ChooseImageFile(path), nullptr);
    EXPECT_EQ(path, "");
    ASSERT_EQ(headless.shownPickers.size(), 1u);
    EXPECT_EQ(headless.shownPickers[0].title, "Pick a File:");
    EXPECT_EQ(headless.shownPickers[0].initialFolder, "/start");
    // rfind with position 0 matches at the start alone, so this is a prefix test.
    EXPECT_EQ(headless.shownPickers[0].filter.rfind(
                  "Any Image (*.bmp,*.gif,*.jpg,*.png)|*.bmp;*.gif;*.jpg;*.png|BitMap (*.bmp)|", 0),
              0u);

    // An unknown extension is reported as such, in lower case, although the file does not exist
    // either. A known extension with no readable file behind it gives the full path.
    struct Refusal {
        std::string picked, notice;
    } refusals[] = {
        {PathOf("pic.JPEG"), "Unknown file type:\n\njpeg"},
        {PathOf("pic"), "Unknown file type:\n\n"},
        {PathOf("missing.bmp"), "File failed to load:\n\n" + PathOf("missing.bmp")},
        {PathOf("missing.png"), "File failed to load:\n\n" + PathOf("missing.png")},
    };
    for (const Refusal& r : refusals) {
        headless.QueuePick(r.picked);
        BeginNotices();
        EXPECT_EQ(ChooseImageFile(path), nullptr) << r.picked;
        EXPECT_NE(EndNotices().find(r.notice), std::string::npos) << r.picked;
        EXPECT_EQ(path, "");
        EXPECT_EQ(ImageFiles.imageFolder, "/start");
    }

    // A successful pick is remembered: its folder, ending in a slash, and the filter index go into
    // ImageFiles.
    headless.QueuePick(bmp, 2);
    std::unique_ptr<TBBitmap24> image = ChooseImageFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000005u);
    EXPECT_EQ(path, bmp);
    EXPECT_EQ(ImageFiles.imageFolder, PathOf("sub/"));
    EXPECT_EQ(ImageFiles.filterIndex, 2);
}

TEST_F(ImageFilesTest, TextureLookupOrder)
{
    // wood.bmp exists in both folders, with blue 1 and 2, so the value read shows which folder
    // won.
    MakeImageFile("project/wood.bmp", 1);
    MakeImageFile("textures/wood.bmp", 2);
    MakeImageFile("textures/bark.bmp", 3);
    const std::string elsewhere = MakeImageFile("elsewhere/leaf.bmp", 4);
    ImageFiles.textureFolder = PathOf("textures");

    // The project's folder first, whatever folder the stored path names.
    std::string stored = "C:\\Users\\someone\\maps\\wood.bmp";
    // The file name is taken from behind the last separator, and a backslash counts as one. On
    // success the stored path is rewritten to the place found.
    auto image = LoadTextureImage(stored, PathOf("project"), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000001u);
    EXPECT_EQ(stored, PathOf("project/wood.bmp"));

    // Then the texture folder.
    stored = "maps/bark.bmp";
    image = LoadTextureImage(stored, PathOf("project/"), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000003u);
    EXPECT_EQ(stored, PathOf("textures/bark.bmp"));

    // Then the stored path itself, which stays.
    stored = elsewhere;
    image = LoadTextureImage(stored, PathOf("project"), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(stored, elsewhere);

    stored = "gone/none.bmp";
    // A miss leaves the stored path alone even with the search on, so the name the project held is
    // not lost.
    EXPECT_EQ(LoadTextureImage(stored, PathOf("project"), true), nullptr);
    EXPECT_EQ(stored, "gone/none.bmp");
}

TEST_F(ImageFilesTest, SearchFindsAMovedTextureBelowTheTextureFolder)
{
    const std::string moved = MakeImageFile("textures/stone/old/rock.bmp", 7);
    MakeImageFile("textures/other/unrelated.bmp", 8);
    ImageFiles.textureFolder = PathOf("textures");

    std::string stored = "C:\\old\\rock.bmp";
    // Without the search flag the direct places are tried and no more; rock.bmp lies two folders
    // below textures. The project folder does not exist here, which must not keep the search from
    // going on to the texture folder.
    EXPECT_EQ(LoadTextureImage(stored, PathOf("project"), false), nullptr);
    auto image = LoadTextureImage(stored, PathOf("project"), true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000007u);
    EXPECT_EQ(std::filesystem::canonical(stored), std::filesystem::canonical(moved));
}

TEST_F(ImageFilesTest, SearchGoesWideBeforeDeep)
{
    // This copy is two levels down and the one in b is one level down, so the nearer wins although
    // a sorts before b.
    MakeImageFile("root/a/deep/x.bmp", 1);
    MakeImageFile("root/b/x.bmp", 2);
    MakeImageFile("root/x.bmp", 3); // the folder itself is not searched
    TBBitmap24 image(1, 1, nullptr, 32);
    std::string found;
    ASSERT_TRUE(FindFileInFolders(image, found, PathOf("root"), "x", "bmp"));
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF000002u);
    EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(PathOf("root/b/x.bmp")));

    EXPECT_FALSE(FindFileInFolders(image, found, PathOf("root/b"), "x", "bmp"));
}

TEST_F(ImageFilesTest, SearchStopsAtLongPaths)
{
    // Each round adds 41 characters, so at most seven rounds take the folder past 260.
    std::string deep = "root";
    while ((folder / deep).string().size() <= 260) deep += "/" + std::string(40, 'd');
    MakeImageFile(deep + "/far.bmp", 1);
    TBBitmap24 image(1, 1, nullptr, 32);
    std::string found;
    EXPECT_FALSE(FindFileInFolders(image, found, PathOf("root"), "far", "bmp"));
    EXPECT_EQ(found, "");
}

} // namespace

// The search is bounded: so deep below its folder, so many folder entries
// looked at, and links to folders are not taken (a link back up used to make
// the search run for ever, a crowded folder for minutes).
TEST_F(ImageFilesTest, SearchStaysInsideItsBounds)
{
    // deep.bmp lies exactly kTextureSearchDepth folders below its root and must be found;
    // deeper.bmp is one further and must not.
    std::string deepest = "depth";
    for (int i = 0; i < kTextureSearchDepth; i++) deepest += "/d";
    MakeImageFile(deepest + "/deep.bmp", 1);
    MakeImageFile(deepest + "/d/deeper.bmp", 2);
    MakeImageFile("elsewhere/inner/linked.bmp", 3);
    std::filesystem::create_directories(folder / "links");
    // From links, linked.bmp can be reached through a link alone: away names its folder directly,
    // and up leads to the scratch folder, which contains links again, a cycle.
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "links/away");
    std::filesystem::create_directory_symlink("..", folder / "links/up");
    MakeImageFile("crowded/inner/x.bmp", 4);
    MakeImageFile("roomy/inner/x.bmp", 5);
    // With inner, crowded itself holds one entry more than kTextureSearchEntries, so the allowance
    // is used up there. The 100 files in roomy leave enough to reach inner.
    for (int i = 0; i < kTextureSearchEntries; i++) std::ofstream(PathOf("crowded/f" + std::to_string(i)));
    for (int i = 0; i < 100; i++) std::ofstream(PathOf("roomy/f" + std::to_string(i)));

    const struct {
        const char* root;
        const char* name;
        bool found;
    } rows[] = {
        {"depth", "deep", true},     {"depth", "deeper", false}, {"links", "linked", false},
        {"crowded", "x", false},     {"roomy", "x", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.root) + " " + row.name);
        TBBitmap24 image(1, 1, nullptr, 32);
        std::string found;
        EXPECT_EQ(FindFileInFolders(image, found, PathOf(row.root), row.name, "bmp"), row.found);
    }
}

// A lookup searches below the project's folder as well as below the texture
// folder, and within one read each name is looked up once.
TEST_F(ImageFilesTest, LookupSearchesTheProjectFolderOncePerName)
{
    MakeImageFile("project/maps/old/rock.bmp", 6);
    std::filesystem::create_directories(folder / "textures");
    ImageFiles.textureFolder = PathOf("textures");
    // Its found map leads from a file name to the path found, or to an empty string after a failed
    // search.
    TextureSearchIndex search;

    std::string stored = "C:\\old\\rock.bmp";
    auto image = LoadTextureImage(stored, PathOf("project"), true, &search);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000006u);
    EXPECT_EQ(search.found["rock.bmp"], stored);
    EXPECT_EQ(std::filesystem::canonical(stored), std::filesystem::canonical(PathOf("project/maps/old/rock.bmp")));

    std::string gone = "C:\\old\\gone.bmp";
    EXPECT_EQ(LoadTextureImage(gone, PathOf("project"), true, &search), nullptr);
    // Has to come before the next check, because operator[] would itself create an empty entry and
    // hide a missing one.
    ASSERT_EQ(search.found.count("gone.bmp"), 1u);
    EXPECT_EQ(search.found["gone.bmp"], "");
    // Put where a search would find it: this read does not look again, the
    // next one does.
    MakeImageFile("textures/later/gone.bmp", 7);
    EXPECT_EQ(LoadTextureImage(gone, PathOf("project"), true, &search), nullptr);
    EXPECT_EQ(gone, "C:\\old\\gone.bmp");
    TextureSearchIndex nextRead;
    EXPECT_NE(LoadTextureImage(gone, PathOf("project"), true, &nextRead), nullptr);
}

namespace {

// Counts the openings of the watched folders, as the kernel reports them: a
// listing opens its folder, reading a file in it does not count.
class FolderOpenings {
public:
    // IN_NONBLOCK makes read fail instead of waiting once the queue is empty, which ends the loop
    // in Count. A folder that cannot be watched clears watching, so the test is skipped rather
    // than judged on too few events.
    explicit FolderOpenings(const std::vector<std::string>& folders) : fd(inotify_init1(IN_NONBLOCK))
    {
        for (const std::string& watched : folders)
            if (fd >= 0 && inotify_add_watch(fd, watched.c_str(), IN_OPEN) < 0) watching = false;
    }
    ~FolderOpenings()
    {
        if (fd >= 0) close(fd);
    }
    bool Watching() const { return fd >= 0 && watching; }
    // Empties the event queue, so a second call would count just what happened since the first.
    int Count()
    {
        int openings = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                // Opening project/a is reported twice when its parent is watched too: on project
                // with the name a, and on project/a without a name. Requiring len 0 counts the
                // second alone.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The watched folder itself opened: no name, a folder.
                if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0) openings++;
                // Events vary in size: a fixed header, then len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return openings;
    }

private:
    int fd;
    bool watching = true;
};

} // namespace

// A project naming hundreds of missing files (2,000 opened from "/" froze the
// window for over a minute) walks the folders once: each is listed once for
// all of them, and a file the walk saw is still found.
TEST_F(ImageFilesTest, ManyMissingFilesOfAReadListEachFolderOnce)
{
    // The folders must exist before the watches are set, which also keeps their creation out of
    // the count.
    MakeImageFile("project/a/b/found.bmp", 3);
    std::filesystem::create_directories(folder / "project/c");
    std::filesystem::create_directories(folder / "textures/t");
    ImageFiles.textureFolder = PathOf("textures");
    const std::vector<std::string> folders = {PathOf("project"),   PathOf("project/a"), PathOf("project/a/b"),
                                              PathOf("project/c"), PathOf("textures"),  PathOf("textures/t")};
    FolderOpenings openings(folders);
    if (!openings.Watching()) GTEST_SKIP() << "inotify is not available";

    TextureSearchIndex search;
    // The names all differ, so no lookup can be answered from an earlier miss; the listings made
    // by the first one have to serve the rest.
    for (int i = 0; i < 300; i++) {
        std::string stored = "C:\\maps\\missing" + std::to_string(i) + ".bmp";
        EXPECT_EQ(LoadTextureImage(stored, PathOf("project"), true, &search), nullptr);
    }
    // Looked up after the walk is over, so the path has to come from the index: another walk would
    // raise the count.
    std::string stored = "C:\\maps\\found.bmp";
    auto image = LoadTextureImage(stored, PathOf("project"), true, &search);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF000003u);
    EXPECT_EQ(openings.Count(), static_cast<int>(folders.size()));
}
