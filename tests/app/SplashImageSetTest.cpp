// The title screen's picture set: the built-in picture, the optional library's
// pictures (checked before they are copied), the choice by index, and where
// the library may be loaded from.
#include "app/SplashImageSet.h"
#include "model/Bitmap.h"
#include "platform/System.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int32_t reportedVersion = 100;
std::vector<SplashImageRecord> records;
std::vector<SplashImageRecord*> recordPointers;
constexpr int32_t kRecordCount = INT32_MIN; // report the number of records
int32_t reportedCount = kRecordCount;

int32_t FakeVersion() { return reportedVersion; }

SplashImageRecord** FakeScreens(int32_t* count)
{
    recordPointers.clear();
    for (SplashImageRecord& r : records) recordPointers.push_back(&r);
    *count = reportedCount != kRecordCount ? reportedCount : static_cast<int32_t>(records.size());
    return recordPointers.empty() ? nullptr : recordPointers.data();
}

const uint8_t kBytes[] = {'G', 'I', 'F', '8', '9', 'a', 0, 1};

SplashImageRecord Good(const char* title)
{
    return SplashImageRecord{kBytes, ".gif", "A. Painter", title, static_cast<int32_t>(sizeof kBytes)};
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        reportedVersion = 100;
        reportedCount = kRecordCount;
        records.clear();
        set.getDllVersion = FakeVersion;
        set.getSplashScreens = FakeScreens;
    }
    SplashImageSet set;
};

} // namespace

TEST_F(Splash, WithoutTheLibraryOnlyTheBuiltInPictureIsThere)
{
    SplashImageSet alone;
    ASSERT_TRUE(alone.Collect());
    ASSERT_EQ(alone.images.size(), 1u);
    const SplashImage& builtIn = alone.images[0];
    EXPECT_EQ(builtIn.extension, ".png");
    ASSERT_GT(builtIn.data.size(), 8u);
    EXPECT_EQ(0, std::memcmp(builtIn.data.data(), "\x89PNG\r\n\x1a\n", 8));
    for (int32_t index : {0, 1, 7}) {
        alone.SelectIndex(index);
        EXPECT_EQ(alone.current, &alone.images[0]) << index;
    }
}

TEST_F(Splash, OnlyAValidLibraryOfVersion100Contributes)
{
    records = {Good("one"), Good("two")};
    struct Case {
        const char* what;
        int32_t version;
        bool screens;
        int32_t count;
        size_t want;
    } cases[] = {
        {"version 100", 100, true, kRecordCount, 3},
        {"version 99", 99, true, kRecordCount, 1},
        {"no GetSplashScreens", 100, false, kRecordCount, 1},
        {"a count of 0", 100, true, 0, 1},
        {"a negative count", 100, true, -5, 1},
    };
    for (const Case& c : cases) {
        SplashImageSet s;
        s.getDllVersion = FakeVersion;
        s.getSplashScreens = c.screens ? FakeScreens : nullptr;
        reportedVersion = c.version;
        reportedCount = c.count;
        s.Collect();
        EXPECT_EQ(s.images.size(), c.want) << c.what;
    }
}

TEST_F(Splash, DamagedRecordsAreRefusedBeforeTheyAreCopied)
{
    static char unterminated[400];
    std::memset(unterminated, 'x', sizeof unterminated);
    records = {
        Good("kept first"),
        {nullptr, ".png", "a", "no data", 100},
        {kBytes, ".png", "a", "size zero", 0},
        {kBytes, ".png", "a", "negative size", -8},
        {kBytes, ".png", "a", "too large", SplashImageSet::kMaxImageBytes + 1},
        {kBytes, nullptr, "a", "no extension", 8},
        {kBytes, ".png", "a", unterminated, 8},
        Good("kept last"),
    };
    // The set must not read past a text that has no end: give it a real end
    // beyond the bound so a careless reader still stays inside the buffer.
    unterminated[sizeof unterminated - 1] = 0;
    set.Collect();
    ASSERT_EQ(set.images.size(), 3u);
    EXPECT_EQ(set.images[1].title, "kept first");
    EXPECT_EQ(set.images[2].title, "kept last");
    EXPECT_EQ(set.images[1].data, std::vector<uint8_t>(kBytes, kBytes + sizeof kBytes));
    EXPECT_EQ(set.rejected, 6);
    // The copies stand alone: the library's records may go away.
    records.clear();
    EXPECT_EQ(set.images[2].author, "A. Painter");
    // Absent credits are empty texts.
    records = {{kBytes, ".jpg", nullptr, nullptr, 8}};
    SplashImageSet s;
    s.getDllVersion = FakeVersion;
    s.getSplashScreens = FakeScreens;
    s.Collect();
    ASSERT_EQ(s.images.size(), 2u);
    EXPECT_EQ(s.images[1].author, "");
}

TEST_F(Splash, TheIndexChoosesModuloTheCountAndNegativeChoosesNone)
{
    records = {Good("one"), Good("two")};
    set.Collect();
    ASSERT_EQ(set.images.size(), 3u);
    set.SelectIndex(7); // 7 modulo 3
    EXPECT_EQ(set.current, &set.images[1]);
    theSplashIndexSetting = 2;
    set.Select();
    EXPECT_EQ(set.current, &set.images[2]);
    theSplashIndexSetting = -1;
    set.Select();
    EXPECT_EQ(set.current, nullptr);
    EXPECT_FALSE(set.WriteCurrent("/tmp/never-written.png"));

    set.SelectIndex(0);
    char path[] = "/tmp/kestrix-splash-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(set.WriteCurrent(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, set.images[0].data);
    std::remove(path);
}

TEST_F(Splash, TheLibraryIsLoadedOnlyFromTheProgramsFolderByItsFullPath)
{
    // No search path decides: a bare or relative name is refused even for a
    // library the search path would find.
    EXPECT_EQ(plat::OpenLibrary("libm.so.6"), nullptr);
    EXPECT_EQ(plat::OpenLibrary("./KestrixSplash.so"), nullptr);
    for (const char* path : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"}) {
        if (plat::GetFileKind(path) != plat::FILE_REGULAR) continue;
        plat::Library* libm = plat::OpenLibrary(path);
        ASSERT_NE(libm, nullptr) << path;
        EXPECT_NE(plat::LibrarySymbol(libm, "cos"), nullptr);
        EXPECT_EQ(plat::LibrarySymbol(libm, "GetSplashScreens"), nullptr);
        plat::CloseLibrary(libm);
        break;
    }
    const std::string folder = plat::GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');

    // A relative folder is refused; a folder without the library gives none,
    // and a damaged file of that name is not loaded either.
    SplashImageSet s;
    EXPECT_EQ(LoadSplashLibrary(&s, "."), nullptr);
    char dir[] = "/tmp/kestrix-splashdir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EQ(LoadSplashLibrary(&s, dir), nullptr);
    const std::string damaged = std::string(dir) + "/KestrixSplash.so";
    std::ofstream(damaged) << "not a library";
    EXPECT_EQ(LoadSplashLibrary(&s, dir), nullptr);
    EXPECT_EQ(s.getDllVersion, nullptr);
    EXPECT_EQ(s.getSplashScreens, nullptr);
    std::remove(damaged.c_str());
    rmdir(dir);
}

// The picture is read back through a folder of the process's own: a file or
// link that someone else planted under the name the picture would have in
// the shared temporary folder is neither written through nor read.
TEST_F(Splash, ReadingThePictureLeavesTheSharedTemporaryFolderAlone)
{
    SplashImageSet s;
    s.Collect();
    s.SelectIndex(0);
    char dir[] = "/tmp/kestrix-splashtmp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = dir;
    const std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep";
    const std::string planted = folder + "/splash_" + std::to_string(plat::GetProcessId()) + ".png";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

    TBBitmap24 image(1, 1);
    ASSERT_TRUE(s.ReadCurrent(image, folder));
    EXPECT_EQ(image.width, 480);
    EXPECT_EQ(image.height, 300);
    std::ifstream in(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "keep");
    // Nothing is left behind but what was there.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries += entry.path() == victim || entry.path() == planted ? 1 : 100;
    EXPECT_EQ(entries, 2);

    // No current record, or a record no reader takes: nothing is read.
    s.SelectIndex(-1);
    EXPECT_FALSE(s.ReadCurrent(image, folder));
    EXPECT_EQ(image.width, 480);
    std::remove(planted.c_str());
    std::remove(victim.c_str());
    rmdir(dir);
}
