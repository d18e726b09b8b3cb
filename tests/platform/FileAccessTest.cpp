// Replacing a file: the temporary file is ours by its name and never more
// open to other users than the file it becomes.
#include "platform/FileAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string MakeFolder(mode_t mode)
{
    char pattern[] = "/tmp/kx-fileaccess-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    chmod(made, mode);
    return made ? made : "";
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// The umask for the life of one case.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }

private:
    mode_t saved_;
};

} // namespace

// The temporary file has its final permissions from the moment it exists:
// those of the file it replaces (whatever the umask), 0600 in a folder closed
// to everyone else, and otherwise what the umask leaves of 0666. It is named
// with the fixed prefix and the destination's name, beside it.
TEST(FileAccess, TemporaryHasItsFinalPermissionsFromTheStart)
{
    const struct {
        int existing;  // -1: no file yet
        mode_t folder;
        mode_t mask;
        mode_t expected;
    } cases[] = {
        {0600, 0755, 022, 0600}, {0640, 0755, 022, 0640}, {0664, 0755, 022, 0664}, {0444, 0755, 022, 0444},
        {-1, 0700, 022, 0600},   {-1, 0755, 022, 0644},   {-1, 0755, 077, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file " + std::to_string(c.existing) + " folder " + std::to_string(c.folder) + " umask " +
                     std::to_string(c.mask));
        const std::string folder = MakeFolder(c.folder);
        const std::string path = folder + "/private.vqm";
        if (c.existing >= 0) {
            std::ofstream(path) << "old";
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        Umask mask(c.mask);
        plat::ReplacementFile file;
        ASSERT_TRUE(plat::BeginReplacement(path.c_str(), &file));
        EXPECT_EQ(file.temporary.rfind(folder + "/" + plat::kReplacementPrefix + "private.vqm.", 0), 0u)
            << file.temporary;
        EXPECT_EQ(ModeOf(file.temporary), c.expected);
        std::fputs("new", file.stream);
        ASSERT_TRUE(plat::FinishReplacement(&file, true));
        EXPECT_EQ(ModeOf(path), c.expected);
        EXPECT_TRUE(file.placed.exists);
        EXPECT_EQ(file.placed.size, 3);
        EXPECT_TRUE(file.placed.SameContents(plat::StampOfFile(path.c_str())));
        std::filesystem::remove_all(folder);
    }
}

// A private project saved again and again while someone lists the folder and
// looks at every file in it: no file there is ever open to group or others.
TEST(FileAccess, APrivateFileIsNeverSeenOpenWhileItIsSaved)
{
    const std::string folder = MakeFolder(0755);
    const std::string path = folder + "/secret.vqm";
    std::ofstream(path) << "secret";
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    Umask mask(022);
    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, exposed{0};
    std::thread watcher([&] {
        while (!done) {
            DIR* dir = opendir(folder.c_str());
            if (!dir) continue;
            while (struct dirent* entry = readdir(dir)) {
                struct stat st;
                if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                    continue;
                looks++;
                if (st.st_mode & 077) exposed++;
            }
            closedir(dir);
        }
    });
    for (int i = 0; i < 300; i++) {
        plat::ReplacementFile file;
        ASSERT_TRUE(plat::BeginReplacement(path.c_str(), &file));
        std::fputs("secret", file.stream);
        ASSERT_TRUE(plat::FinishReplacement(&file, true));
    }
    done = true;
    watcher.join();
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(exposed.load(), 0);
    std::filesystem::remove_all(folder);
}

// Starting the disk writes part way leaves the old file in place until the
// new one is finished, and a cancelled save removes what was written.
TEST(FileAccess, WritebackStartedPartWayKeepsTheOldFileUntilTheEnd)
{
    const std::string folder = MakeFolder(0755);
    const std::string path = folder + "/big.vqm";
    std::ofstream(path) << "old";
    const std::string block(1 << 20, 'x');
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "cancelled");
        plat::ReplacementFile file;
        ASSERT_TRUE(plat::BeginReplacement(path.c_str(), &file));
        const std::string temporary = file.temporary;
        for (int i = 0; i < 3; i++) {
            std::fwrite(block.data(), 1, block.size(), file.stream);
            plat::StartWriteback(&file);
            std::ifstream old(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
        }
        EXPECT_EQ(plat::FinishReplacement(&file, commit), commit);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        EXPECT_EQ(std::filesystem::file_size(path), commit ? 3 * block.size() : 3u);
    }
    std::filesystem::remove_all(folder);
}
