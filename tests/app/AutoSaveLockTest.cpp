// Only one of the user's copies of the program autosaves: the one holding the
// lock. The others say so; a copy that dies, even by kill -9, frees it.
#include "app/AutoSaveLock.h"
#include "SettingsFolders.h"
#include "model/Project.h"
#include "support/Headless.h"

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kInUse = "AutoSave in use by another Kestrix session:\n\nCurrently unavailable for this session.";

class AutoSaveLockTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        folders = std::make_unique<SettingsFolders>(MakeTempFolder());
    }
    void TearDown() override
    {
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        folders.reset();
        HeadlessTest::TearDown();
    }
    // Another copy of the program that enables autosave and then waits to be
    // killed; false when it could not take the lock.
    bool StartHolder()
    {
        int ready[2];
        if (pipe(ready) != 0) return false;
        holder = fork();
        if (holder == 0) {
            close(ready[0]);
            AutoSaveMutex other;
            other.SetEnabled(true);
            const char answer = other.active ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char answer = 0;
        const bool got = read(ready[0], &answer, 1) == 1;
        close(ready[0]);
        return got && answer == 'y';
    }
    void KillHolder()
    {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = -1;
    }
    std::unique_ptr<SettingsFolders> folders;
    pid_t holder = -1;
};

} // namespace

TEST_F(AutoSaveLockTest, SecondCopyDoesNotAutosaveUntilTheFirstEnds)
{
    ASSERT_TRUE(StartHolder());
    AutoSaveMutex* mine = CreateAutoSaveLock();
    EXPECT_TRUE(Boxes().empty());
    mine->SetEnabled(true);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kInUse);
    EXPECT_TRUE(mine->enabled);
    EXPECT_FALSE(mine->owned);
    EXPECT_FALSE(AutoSaveActive());

    // Switching it off gives nothing up and says nothing; the same value twice
    // does nothing.
    mine->SetEnabled(false);
    mine->SetEnabled(false);
    EXPECT_EQ(Boxes().size(), 1u);

    // The first copy dies without letting go: the lock is free all the same,
    // and this copy takes it the next time autosave is switched on.
    KillHolder();
    mine->SetEnabled(true);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(mine->owned);
    EXPECT_TRUE(AutoSaveActive());
    mine->SetEnabled(true);
    EXPECT_EQ(Boxes().size(), 1u);

    // Held here now: another copy is refused, and gets it once this one lets go.
    EXPECT_FALSE(StartHolder());
    KillHolder();
    mine->SetEnabled(false);
    EXPECT_FALSE(mine->owned || AutoSaveActive());
    EXPECT_TRUE(StartHolder());
}

// A copy that crashed while it held the lock leaves it free: the next copy's
// first attempt owns it.
TEST_F(AutoSaveLockTest, CrashedHolderLeavesTheLockFree)
{
    ASSERT_TRUE(StartHolder());
    KillHolder();
    AutoSaveMutex* next = CreateAutoSaveLock();
    next->SetEnabled(true);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(next->active);
    // A copy that could not be written switches autosave off through it.
    theAutosaveSwitch->SetAutosaveEnabled(false);
    EXPECT_FALSE(next->enabled || next->owned || AutoSaveActive());

    // The lock file is the user's alone.
    struct stat st;
    ASSERT_EQ(stat(plat::NamedLockPath("Kestrix.AutoSave").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(plat::NamedLockPath("Kestrix.AutoSave"), folders->base + "/runtime/kestrix/Kestrix.AutoSave.lock");
}

// A lock file that cannot be opened (here a symbolic link in its place, which
// is never followed): the user is told once at start and once when enabling,
// and autosave stays off.
TEST_F(AutoSaveLockTest, LockThatCannotBeOpened)
{
    const std::string path = plat::NamedLockPath("Kestrix.AutoSave");
    ASSERT_EQ(mkdir((folders->base + "/runtime/kestrix").c_str(), 0700), 0);
    ASSERT_EQ(symlink((folders->base + "/elsewhere").c_str(), path.c_str()), 0);
    AutoSaveMutex* mine = CreateAutoSaveLock();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "AutoSave mutex failure:\n\nerror = 0x00000028");  // ELOOP
    mine->SetEnabled(true);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Unable to access AutoSave mutex.\n\nAutoSave unavailable.");
    EXPECT_TRUE(mine->enabled);
    EXPECT_FALSE(AutoSaveActive());
    EXPECT_NE(plat::GetFileKind((folders->base + "/elsewhere").c_str()), plat::FILE_REGULAR);
}

// Without a usable runtime folder the lock lives in the user's cache folder.
TEST_F(AutoSaveLockTest, CacheFolderWhenNoRuntimeFolder)
{
    ASSERT_EQ(chmod((folders->base + "/runtime").c_str(), 0755), 0);  // not private: not used
    EXPECT_EQ(plat::NamedLockPath("Kestrix.AutoSave"), folders->base + "/cache/kestrix/Kestrix.AutoSave.lock");
    CreateAutoSaveLock()->SetEnabled(true);
    EXPECT_TRUE(AutoSaveActive());
}
