// Project files made to stall the reader or to take all the memory: each one
// opens, or is refused with a message that says why, within a time and a
// memory bound, and never waits for ever. The small ones are kept under
// data/hostile/; the big ones and what git cannot hold (pipes, links) are made
// here at run time.
#include "model/ProjectTestSupport.h"

#include "model/Bitmap.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// No row may take longer or grow the process's peak memory by more. The
// reads are small once bounded; the bounds leave room for the sanitizers.
constexpr auto kTimeBound = std::chrono::seconds(20);
constexpr long kMemoryBoundKB = 512 * 1024;

// A read that hangs would hang the test run: past this the process ends,
// naming the row.
constexpr auto kHangBound = std::chrono::seconds(120);

class Watchdog {
public:
    explicit Watchdog(std::string what)
        : what_(std::move(what)), thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, kHangBound, [this] { return finished_; })) {
                  std::fprintf(stderr, "hung reading %s\n", what_.c_str());
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

long PeakMemoryKB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// head, then size bytes in all: the rest is a hole (zeros) that takes no
// room on the disk.
void MakeSparse(const std::string& path, const std::string& head, off_t size)
{
    std::ofstream(path, std::ios::binary) << head;
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// head, then count copies of filler, written a megabyte at a time.
void MakeStreamed(const std::string& path, const std::string& head, char filler, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string block(size_t(1) << 20, filler);
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

constexpr off_t kTwoGB = off_t(2) << 30;
constexpr size_t kPastLimit = size_t(kMaxProjectTokenBytes) + (size_t(1) << 20);

struct HostileCase {
    const char* name;  // under data/hostile/, or the file made
    std::function<void(const std::string& path)> make;  // null: the kept file
    bool opens;
    const char* told;  // a text one of the message boxes holds; null: none shown
};

class HostileFilesTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        textureFolder = ImageFiles.textureFolder;
        TextureWarningsEnabled = true;
    }
    void TearDown() override
    {
        ImageFiles.textureFolder = textureFolder;
        TextureWarningsEnabled = true;
        std::error_code ignored;
        for (const std::string& folder : folders) fs::remove_all(folder, ignored);
        ProjectTest::TearDown();
    }

    // A folder for one row: pipes named like every image and sound kind the
    // project may name, and a tree that a search following links would
    // never leave (each folder links to itself twice) with a few thousand
    // files in it.
    std::string MakeCaseFolder()
    {
        std::string folder = MakeTempFolder();
        folders.push_back(folder);
        for (const char* name : {"fifo.bmp", "fifo.gif", "fifo.png", "fifo.jpg", "fifo.wav"})
            EXPECT_EQ(mkfifo((folder + "/" + name).c_str(), 0600), 0) << name;
        std::string level = folder + "/sprawl";
        for (int depth = 0; depth < 8; depth++, level += "/deeper") {
            fs::create_directories(level);
            EXPECT_EQ(symlink(".", (level + "/a").c_str()), 0);
            EXPECT_EQ(symlink("..", (level + "/b").c_str()), 0);
        }
        for (int i = 0; i < 3000; i++) std::ofstream(folder + "/sprawl/file" + std::to_string(i));
        return folder;
    }

    std::string textureFolder;
    std::vector<std::string> folders;
};

TEST_F(HostileFilesTest, EachOpensOrIsRefusedWithAMessageInBoundedTimeAndMemory)
{
    const HostileCase cases[] = {
        // A comment that runs to the end: the file was cut short.
        {"unterminated-comment.vqm", nullptr, false, "A comment that is never closed"},
        {"unterminated-comment-after-chunks.vqm", nullptr, false, "A comment that is never closed"},
        // Pipes named as textures, a sound and a reference image: the reader
        // used to wait for a writer for ever.
        {"fifo-files.vqm", nullptr, true, "Can't open texture files:"},
        // Missing textures searched for below a folder of link loops: once
        // per name, and told in one message.
        {"missing-textures.vqm", nullptr, true, "C:\\old\\maps\\missing-11.bmp"},
        // The project file itself a pipe.
        {"pipe.vqm", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false,
         "Not a regular file"},
        // One string, wide string, name or number that never ends.
        {"long-string.vqm", [](const std::string& path) { MakeSparse(path, "texture { \"", kTwoGB + 4096); },
         false, "A string longer than 16 MB"},
        {"long-wide-string.vqm", [](const std::string& path) { MakeSparse(path, "description { L\"", kTwoGB); },
         false, "A string longer than 16 MB"},
        {"long-name.vqm", [](const std::string& path) { MakeStreamed(path, "object { \"o\" ", 'n', kPastLimit); },
         false, "A name longer than 16 MB"},
        {"long-number.vqm",
         [](const std::string& path) { MakeStreamed(path, "environment { framerate { ", '7', kPastLimit); }, false,
         "A number longer than 16 MB"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeCaseFolder();
        const std::string path = folder + "/" + c.name;
        if (c.make) {
            c.make(path);
            if (HasFatalFailure()) return;
        } else {
            fs::copy_file(fs::path(KX_TEST_DATA_DIR) / "hostile" / c.name, path);
        }
        ImageFiles.textureFolder = folder + "/sprawl";
        TextureWarningsEnabled = true;
        const size_t boxes = Boxes().size();
        const long memoryBefore = PeakMemoryKB();
        const auto start = std::chrono::steady_clock::now();
        Project* project = nullptr;
        {
            Watchdog watchdog(c.name);
            project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeBound);
        EXPECT_LT(PeakMemoryKB() - memoryBefore, kMemoryBoundKB);
        EXPECT_EQ(project != nullptr, c.opens);
        if (project) CloseProject(project);
        std::string told;
        for (size_t i = boxes; i < Boxes().size(); i++) told += Boxes()[i].text + "\n--\n";
        if (!c.told) {
            EXPECT_EQ(told, "");
        } else {
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
        if (!c.opens) {
            EXPECT_EQ(OpenProjects.first, nullptr);
        }
    }
}

// Thousands of missing files (2,000 opened from "/" froze the window for over
// a minute): one message, which counts every file, named by one texture or by
// several.
TEST_F(HostileFilesTest, EveryMissingTextureIsCountedInTheMessage)
{
    const std::string folder = MakeTempFolder();
    folders.push_back(folder);
    const std::string path = folder + "/many-missing.vqm";
    {
        std::ofstream out(path);
        for (int i = 0; i < 2000; i++)
            out << "texture { \"t" << i << "\" file { \"maps/missing" << i % 1500 << ".bmp\" } }\n";
    }
    ImageFiles.textureFolder = folder;
    const size_t boxes = Boxes().size();
    Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(project, nullptr);
    CloseProject(project);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    const std::string& text = Boxes().back().text;
    EXPECT_NE(text.find("maps/missing19.bmp\n(and 1480 more)"), std::string::npos) << text;
}

// Each name missing from many textures is listed once, in one message.
TEST_F(HostileFilesTest, MissingTexturesAreToldInOneMessage)
{
    const std::string folder = MakeCaseFolder();
    const std::string path = folder + "/missing-textures.vqm";
    fs::copy_file(fs::path(KX_TEST_DATA_DIR) / "hostile" / "missing-textures.vqm", path);
    ImageFiles.textureFolder = folder + "/sprawl";
    const size_t boxes = Boxes().size();
    Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(project, nullptr);
    for (int i = 0; i < 40; i++) EXPECT_NE(project->textures.Find(("t" + std::to_string(i)).c_str()), nullptr) << i;
    CloseProject(project);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    const std::string& text = Boxes().back().text;
    EXPECT_EQ(text.rfind("Can't open texture files:", 0), 0u) << text;
    for (int i = 0; i < 12; i++) {
        const std::string name = "C:\\old\\maps\\missing-" + std::to_string(i) + ".bmp\n";
        const size_t at = (text + "\n").find(name);
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(at, (text + "\n").rfind(name)) << name;
    }
}

} // namespace
