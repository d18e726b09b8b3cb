// Helpers shared by the image tests: a scratch folder removed after each test,
// file bytes in and out, the text of the notices shown meanwhile, and ImageMagick
// as a second opinion on image files.
#pragma once

#include "model/Bitmap.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/RunTool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

class ScratchFolderTest : public ::testing::Test {
protected:
    std::filesystem::path folder;

    void SetUp() override
    {
        static int serial = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("kx-" + std::string(info->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
                  std::to_string(serial++));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::path p = folder / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

// The texts of the message boxes shown during one step, one a line.
inline void BeginNotices() { plat::Headless().shownBoxes.clear(); }
inline std::string EndNotices()
{
    std::string texts;
    for (const plat::MessageBoxRecord& box : plat::Headless().shownBoxes) texts += box.text + "\n";
    return texts;
}

// ImageMagick judges our files where it is installed; tests skip without it.
inline bool HaveImageMagick()
{
    FILE* p = popen("identify -version 2>/dev/null", "r");
    if (!p) return false;
    char line[256] = {};
    bool found = std::fgets(line, sizeof line, p) && std::strstr(line, "ImageMagick");
    pclose(p);
    return found;
}


// A 1x1 image that marks "not touched by a failed read".
inline TBBitmap24 Untouched()
{
    static const uint8_t kMark[] = {1, 2, 3, 4};
    return TBBitmap24(1, 1, kMark, 32);
}
inline bool IsUntouched(const TBBitmap24& image)
{
    return image.width == 1 && image.height == 1 && image.bitsPerPixel == 32 &&
           image.pixels == std::vector<uint8_t>{1, 2, 3, 4};
}

// ImageMagick's copy of source written to path, with the options written
// just before the path (so that a format prefix such as "PNG32:" joins it),
// and the raw pixels it reads back from the copy with readOptions, top row
// first; empty when it wrote none.
inline std::string ImageMagickCopy(const std::string& source, const std::string& options, const std::string& path,
                                   const std::string& readOptions)
{
    std::filesystem::remove(path);
    RunTool("convert '" + source + "' " + options + "'" + path + "'");
    if (!std::filesystem::exists(path)) return {};
    return RunTool("convert '" + path + "' " + readOptions);
}

// Reading a missing file, or a folder where the file should be, fails without
// a notice and leaves the image alone; extension names both, as ".png".
inline void ExpectMissingAndFolderRefused(const std::filesystem::path& folder,
                                          bool (*read)(TBBitmap24&, const std::string&), const std::string& extension)
{
    TBBitmap24 image = Untouched();
    BeginNotices();
    EXPECT_FALSE(read(image, (folder / ("missing" + extension)).string()));
    std::filesystem::create_directories(folder / ("folder" + extension));
    EXPECT_FALSE(read(image, (folder / ("folder" + extension)).string()));
    EXPECT_EQ(EndNotices(), "");
    EXPECT_TRUE(IsUntouched(image));
}

// The largest single allocation made while read runs, seen through the
// sanitizer's allocator; nullopt in a build without it. Readers must not
// commit memory a file's data cannot fill.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace imagetest {
inline std::atomic<bool> watching{false};
inline std::atomic<size_t> largest{0};
} // namespace imagetest

inline std::optional<size_t> LargestAllocationDuring(const std::function<void()>& run)
{
#if defined(__SANITIZE_ADDRESS__)
    static const bool hooked = [] {
        // Hooks cannot be removed, so one stays for the whole process.
        return __sanitizer_install_malloc_and_free_hooks(
                   [](const volatile void*, size_t size) {
                       if (!imagetest::watching.load(std::memory_order_relaxed)) return;
                       size_t seen = imagetest::largest.load(std::memory_order_relaxed);
                       while (size > seen && !imagetest::largest.compare_exchange_weak(seen, size)) {
                       }
                   },
                   [](const volatile void*) {}) != 0;
    }();
    if (hooked) {
        imagetest::largest = 0;
        imagetest::watching = true;
        run();
        imagetest::watching = false;
        return imagetest::largest.load();
    }
#endif
    run();
    return std::nullopt;
}

// Reading the kept file fails, leaves the image alone, shows the notice (when
// one is given: "" for none) and takes less than limit bytes at once.
inline void ExpectKeptFileRefused(bool (*read)(TBBitmap24&, const std::string&), const std::string& path,
                                  const char* notice, size_t limit)
{
    TBBitmap24 image = Untouched();
    bool done = true;
    BeginNotices();
    const auto largest = LargestAllocationDuring([&] { done = read(image, path); });
    if (notice) {
        EXPECT_EQ(EndNotices(), notice);
    }
    EXPECT_FALSE(done);
    EXPECT_TRUE(IsUntouched(image));
    if (largest) {
        EXPECT_LT(*largest, limit);
    }
}

// Pictures of one colour, the most a file's data can hold: each that
// ImageMagick writes to path with the convert words before it reads, and
// check looks at what was read.
inline void ExpectFlatPicturesRead(const std::string& path, const std::vector<std::string>& converts,
                                   bool (*read)(TBBitmap24&, const std::string&),
                                   const std::function<void(const TBBitmap24&)>& check)
{
    for (const std::string& convert : converts) {
        SCOPED_TRACE(convert);
        std::filesystem::remove(path);
        RunTool(convert + "'" + path + "'");
        ASSERT_TRUE(std::filesystem::exists(path));
        TBBitmap24 flat = Untouched();
        ASSERT_TRUE(read(flat, path)) << std::filesystem::file_size(path) << " bytes";
        check(flat);
    }
}

// Rounds of copies of whole with one to three bytes from first on set at
// random (the same ones for the same seed), each handed to check.
inline void ForEachDamagedCopy(const std::vector<uint8_t>& whole, size_t first, uint32_t seed, int rounds,
                               const std::function<void(const std::vector<uint8_t>&)>& check)
{
    auto random = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> bad = whole;
        for (uint32_t k = 0, n = 1 + random(3); k < n; k++)
            bad[first + random(uint32_t(bad.size() - first))] = static_cast<uint8_t>(random(256));
        check(bad);
    }
}
