/*
 * Checks how changed projects are copied to disk in the background: where copies go, how the
 * previous copy is kept until the next is complete, and what happens when a step fails.
 * SetModified marks a project, AutosaveProjects writes the marked ones through the installed
 * writer and returns how many succeeded, and AutosaveTimerTick triggers that run when the interval
 * has passed. The tests work on real files in a temporary folder. A replacement writer numbers its
 * copies, so a file's text shows which run produced it, and message boxes and calls are recorded
 * by the fixture for comparison.
 */
#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Strings = std::vector<std::string>;

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself, so a link counts as present even if its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

unsigned Mode(const std::string& path)
{
    struct stat st;
    // A missing file gives 0. The mask keeps the nine permission bits and drops the file type and
    // the sticky bit.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The backup name is the path with its last character replaced by an underscore, so the path must
// not be empty.
std::string BackupOf(std::string path)
{
    path.back() = '_';
    return path;
}

// The stand-in for the project writer: each copy names its project and how
// many copies were written before it. A test may have it check the disk first
// or fail.
struct CopyWriter {
    // The three accessors hold function-local statics, which persist from test to test; SetUp has
    // to reset them.
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static bool& Fail()
    {
        static bool fail = false;
        return fail;
    }
    static std::function<void(Project*)>& Check()
    {
        static std::function<void(Project*)> check;
        return check;
    }
    static bool Write(Project* project, FILE* stream)
    {
        // The check runs before anything is printed, so it sees the disk as autosave prepared it.
        // A failing write still prints its text and uses up a number, and so leaves a file with
        // contents for autosave to deal with.
        if (Check()) Check()(project);
        std::fprintf(stream, "copy %d of %s\r\n", Count()++, project->name.c_str());
        return !Fail();
    }
};

class Autosave : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        ProjectSettings.autosaveDirectory = folder;
        CopyWriter::Count() = 0;
        CopyWriter::Fail() = false;
        CopyWriter::Check() = nullptr;
        // Static, because its address is installed and has to remain valid after SetUp returns.
        static class : public ProjectCopyWriter {
            bool CanWrite() override { return true; }
            bool Write(Project* project, FILE* stream) override { return CopyWriter::Write(project, stream); }
        } writer;
        theProjectCopyWriter.Install(&writer);
    }
    void TearDown() override
    {
        CopyWriter::Check() = nullptr;
        ProjectTest::TearDown();
        // The folder is removed last, so it is still there while the base class tears down the
        // projects.
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    Strings BoxTexts()
    {
        Strings texts;
        for (const auto& box : Boxes()) texts.push_back(box.text);
        return texts;
    }
    std::string folder;
};

} // namespace

TEST_F(Autosave, TwoChangedProjectsWriteTwoPrivateFiles)
{
    Project* a = NewProject("a");
    Project* b = NewProject("b");
    Project* untouched = NewProject("c");
    a->SetModified(true);
    b->SetModified(true);
    // Discards the calls recorded while the projects were set up, so that the later check sees
    // those made by autosave.
    TakeCalls();

    EXPECT_EQ(AutosaveProjects(), 2);
    EXPECT_EQ(a->lastAutosavePath, folder + "/" + a->autosaveName);
    EXPECT_EQ(b->lastAutosavePath, folder + "/" + b->autosaveName);
    EXPECT_NE(a->lastAutosavePath, b->lastAutosavePath);
    EXPECT_EQ(ReadFile(a->lastAutosavePath), "copy 0 of a\r\n");
    EXPECT_EQ(ReadFile(b->lastAutosavePath), "copy 1 of b\r\n");
    EXPECT_EQ(Mode(a->lastAutosavePath), 0600u);
    EXPECT_TRUE(untouched->lastAutosavePath.empty());
    // This flag, not modified, decides whether the next run writes a copy: modified stays true
    // below, yet the second run writes nothing.
    EXPECT_FALSE(a->autosavePending || b->autosavePending);
    EXPECT_TRUE(a->modified);  // a copy is not a save
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(TakeCalls().empty());

    // Nothing changed since: nothing written.
    EXPECT_EQ(AutosaveProjects(), 0);
    EXPECT_EQ(CopyWriter::Count(), 2);

    // Closing a project takes its copy with it.
    std::string path = a->lastAutosavePath;
    // The path is copied first because the project may not be used after it is closed.
    CloseProject(a);
    EXPECT_FALSE(Exists(path));
}

TEST_F(Autosave, PreviousCopyStaysUntilTheNewOneIsComplete)
{
    Project* a = NewProject("a");
    a->SetModified(true);
    ASSERT_EQ(AutosaveProjects(), 1);
    std::string path = a->lastAutosavePath;

    static std::string seenBackup;
    // Starts as true, so the expectation of false holds only if the check really ran. An empty new
    // file is allowed at that point; one with contents is not.
    static bool newFileThere = true;
    CopyWriter::Check() = [path](Project*) {
        seenBackup = ReadFile(BackupOf(path));
        struct stat st;
        newFileThere = stat(path.c_str(), &st) == 0 && st.st_size > 0;
    };
    // The project is already modified, but setting it again marks it as pending for another copy.
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 1);
    EXPECT_EQ(seenBackup, "copy 0 of a\r\n");
    EXPECT_FALSE(newFileThere);
    EXPECT_EQ(ReadFile(path), "copy 1 of a\r\n");
    // The backup is removed once the new copy is complete.
    EXPECT_FALSE(Exists(BackupOf(path)));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Autosave, FailedWriteKeepsThePreviousCopyAndSwitchesAutosaveOff)
{
    Project* a = NewProject("a");
    a->SetModified(true);
    ASSERT_EQ(AutosaveProjects(), 1);
    std::string path = a->lastAutosavePath;
    TakeCalls();

    CopyWriter::Fail() = true;
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 0);
    // Boxes and calls come in a fixed order: the failed file is named first, then autosave is
    // reported as disabled and switched off.
    EXPECT_EQ(BoxTexts(), (Strings{"Unable to autosave:\n\nfile \"" + path + "\"", "Autosave disabled"}));
    EXPECT_EQ(Boxes()[0].caption, "Just so you'd know...");
    EXPECT_EQ(TakeCalls(), (Strings{"autosave off"}));
    EXPECT_FALSE(Exists(path));  // the broken copy is not left behind
    EXPECT_EQ(ReadFile(BackupOf(path)), "copy 0 of a\r\n");
    EXPECT_EQ(a->lastAutosavePath, path);
    // A failed attempt also clears the pending mark, so the next run needs a new change before it
    // tries again.
    EXPECT_FALSE(a->autosavePending);

    // The next run finds no copy to back up and writes a new one beside the
    // kept backup.
    CopyWriter::Fail() = false;
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 1);
    // The failed write used number 1, so this is copy 2.
    EXPECT_EQ(ReadFile(path), "copy 2 of a\r\n");
    EXPECT_EQ(ReadFile(BackupOf(path)), "copy 0 of a\r\n");
    // The box list is cumulative; a size of 2 means that the successful run added no message.
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Autosave, BackupNameTakenKeepsBothFiles)
{
    Project* a = NewProject("a");
    a->SetModified(true);
    ASSERT_EQ(AutosaveProjects(), 1);
    std::string path = a->lastAutosavePath;
    // Occupies the backup name with a file that autosave did not write. The rename must fail
    // rather than replace it, and no new copy may start while the old one has nowhere to go.
    std::ofstream(BackupOf(path)) << "older";

    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 0);
    EXPECT_EQ(BoxTexts(), (Strings{"Unable to rename backup file from:\n\nfile \"" + path + "\"\n\nto:\n\nfile \"" +
                                       BackupOf(path) + "\"",
                                   "Unable to autosave:\n\nfile \"" + path + "\"", "Autosave disabled"}));
    EXPECT_EQ(ReadFile(path), "copy 0 of a\r\n");
    EXPECT_EQ(ReadFile(BackupOf(path)), "older");
}

// Copies are made only as new files: a link planted under a copy's name is
// neither followed nor replaced.
TEST_F(Autosave, PlantedLinkIsNotFollowed)
{
    Project* a = NewProject("a");
    std::string victim = folder + "/victim";
    std::ofstream(victim) << "keep";
    // No copy exists yet, so the path is put together from the folder and the project's autosave
    // name.
    std::string path = folder + "/" + a->autosaveName;
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 0);
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_TRUE(a->lastAutosavePath.empty());
    // The attempt stops when the file is created, before the writer is called.
    EXPECT_EQ(CopyWriter::Count(), 0);
}

// Without a folder of its own, autosave uses the OS layer's temporary folder,
// and only while nobody else can enter it.
TEST_F(Autosave, DefaultFolderIsPrivateToTheUser)
{
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // Copied into a string, because setenv can invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    // Created after the variable is set, so that the OS layer works with the new cache location.
    CreateOSContainer();
    ProjectSettings.autosaveDirectory.clear();

    std::string expected = folder + "/kestrix/temp/";
    EXPECT_EQ(AutosaveFolder(), expected);
    EXPECT_EQ(Mode(expected), 0700u);
    Project* a = NewProject("a");
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 1);
    EXPECT_EQ(a->lastAutosavePath, expected + a->autosaveName);
    EXPECT_EQ(Mode(a->lastAutosavePath), 0600u);

    // Mode 0755 lets other users enter and read the folder, which is enough for it to be refused:
    // the folder comes back empty and nothing is written.
    chmod(expected.c_str(), 0755);
    EXPECT_EQ(AutosaveFolder(), "");
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 0);
    EXPECT_EQ(Boxes().back().text, "Autosave disabled");
    // The run had already renamed the previous copy when the folder was refused, so its text is
    // now under the backup name.
    EXPECT_EQ(ReadFile(BackupOf(expected + a->autosaveName)), "copy 0 of a\r\n");  // kept as the backup

    // An unset variable is unset again instead of being set to an empty string.
    if (saved) setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

// A configured folder that other users can write is refused, once aloud, and
// the copies go to the private folder instead (they used to go there, where
// anyone could replace them).
TEST_F(Autosave, ConfiguredFolderOthersCanWriteIsRefused)
{
    const char* saved = std::getenv("XDG_CACHE_HOME");
    std::string previous = saved ? saved : "";
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    CreateOSContainer();
    const std::string shared = folder + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ProjectSettings.autosaveDirectory = shared;
    EXPECT_EQ(AutosaveFolder(), shared + "/");  // private: taken
    EXPECT_TRUE(Boxes().empty());

    const std::string fallback = folder + "/kestrix/temp/";
    // Write permission for others, the same with the sticky bit, and write permission for the
    // group alone are each enough for refusal.
    for (unsigned mode : {0777u, 01777u, 0770u}) {
        ASSERT_EQ(chmod(shared.c_str(), mode), 0);
        EXPECT_EQ(AutosaveFolder(), fallback) << std::oct << mode;
    }
    // Three refusals produced a single message, and the autosave run below adds none.
    EXPECT_EQ(BoxTexts(), (Strings{"AutoSave folder can be written by other users:\n\n\"" + shared +
                                   "\"\n\nUsing the private temporary folder instead."}));
    Project* a = NewProject("a");
    a->SetModified(true);
    EXPECT_EQ(AutosaveProjects(), 1);
    EXPECT_EQ(a->lastAutosavePath, fallback + a->autosaveName);
    EXPECT_EQ(Boxes().size(), 1u);

    if (saved) setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

TEST_F(Autosave, TimerRunsItOncePerInterval)
{
    ProjectSettings.autosaveInterval = 2;
    Project* a = NewProject("a");
    a->SetModified(true);
    // Each tick stands for ten seconds: an interval of 2 minutes is 120 seconds, so ticks 1 to 11
    // do nothing and the twelfth runs autosave.
    for (int tick = 1; tick < 12; tick++) EXPECT_EQ(AutosaveTimerTick(), 0) << tick;
    EXPECT_EQ(CopyWriter::Count(), 0);
    EXPECT_EQ(AutosaveTimerTick(), 1);
    // The elapsed time starts again from zero after a run, so the next interval is counted in
    // full.
    EXPECT_EQ(AutosaveElapsedSeconds, 0);

    // An interval below one minute counts as one.
    ProjectSettings.autosaveInterval = 0;
    a->SetModified(true);
    // One minute is six ticks, so the first five return 0 and the sixth writes the copy.
    for (int tick = 1; tick < 6; tick++) EXPECT_EQ(AutosaveTimerTick(), 0) << tick;
    EXPECT_EQ(AutosaveTimerTick(), 1);
}
