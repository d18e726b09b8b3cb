// Project files open with this program: the desktop entry and MIME type in the
// user's data folder, judged by the freedesktop tools themselves.
#include "app/FileAssociation.h"
#include "app/Settings.h"
#include "platform/Process.h"
#include "SettingsFolders.h"
#include "support/Headless.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class FileAssociation : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        folders = std::make_unique<SettingsFolders>(MakeTempFolder());
    }
    void TearDown() override
    {
        folders.reset();
        HeadlessTest::TearDown();
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        return whole.str();
    }
    std::string EntryPath() { return AssociationDataFolder() + "/applications/kestrix-vqmfile.desktop"; }
    std::unique_ptr<SettingsFolders> folders;
};

} // namespace

// The Exec line holds the program's absolute path, quoted; whatever blanks,
// quotes and shell characters the path has, the entry is valid and launching
// it runs that program with the file, not another program.
TEST_F(FileAssociation, DesktopEntryRunsTheProgramItNames)
{
    if (plat::FindProgram("desktop-file-validate").empty() || plat::FindProgram("gio").empty())
        GTEST_SKIP() << "desktop-file-utils and libglib2.0-bin are needed";
    ASSERT_TRUE(RegisterFileClass());
    const std::string base = folders->base + "/bin";
    const char* const folderNames[] = {
        "plain", "with blank", "it's \"quoted\"", "back\\slash", "dollar $HOME `id`", "semi;colon & amp", "100%"};
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    int run = 0;
    for (const char* name : folderNames) {
        SCOPED_TRACE(name);
        const std::string folder = base + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // The program: writes its own path and its argument.
        const std::string program = folder + "/kestrix";
        const std::string output = folders->base + "/ran" + std::to_string(run++);
        std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > '" << output << "'\n";
        ASSERT_EQ(chmod(program.c_str(), 0700), 0);

        ASSERT_TRUE(RegisterOpenCommand(program.c_str()));
        EXPECT_EQ(plat::RunProgram("desktop-file-validate", {EntryPath()}), 0) << ReadFile(EntryPath());
        EXPECT_EQ(plat::CanonicalPath(OpenCommandProgram()), plat::CanonicalPath(program));

        const std::string project = folders->base + "/my project.vqm";
        std::ofstream(project) << "x";
        EXPECT_EQ(plat::RunProgram("gio", {"launch", EntryPath(), project}), 0);
        std::string ran;
        for (int wait = 0; wait < 100 && ran.empty(); wait++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = ReadFile(output);
        }
        // A path with a '%' runs through a link to the program.
        const size_t bar = ran.find('|');
        ASSERT_NE(bar, std::string::npos) << ReadFile(EntryPath());
        EXPECT_EQ(plat::CanonicalPath(ran.substr(0, bar)), plat::CanonicalPath(program)) << ReadFile(EntryPath());
        EXPECT_EQ(ran.substr(bar + 1), project);
    }

    // The path is the running program's own, absolute; other paths are refused.
    EXPECT_FALSE(RegisterOpenCommand("kestrix"));
    EXPECT_FALSE(RegisterOpenCommand("/opt/new\nline/kestrix"));
    EXPECT_FALSE(RegisterOpenCommand((base + "/no such program").c_str()));
    EXPECT_EQ(plat::GetProgramPath().front(), '/');
}

// The MIME packages are understood by the shared MIME database: after the
// registration its tool lists *.vqm (and *.3ds while associated) under our
// type. The ".3ds" option's messages.
TEST_F(FileAssociation, ExtensionsJoinAndLeaveTheClass)
{
    const bool tool = !plat::FindProgram("update-mime-database").empty();
    const std::string globs = AssociationDataFolder() + "/mime/globs2";

    EXPECT_FALSE(SetFileAssociation("vqmfile", ".vqm"));  // no class yet
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "No such filekind registered:\n\nvqmfile");

    RegisterProjectFiles();
    EXPECT_TRUE(OpenClassKey("vqmfile"));
    EXPECT_TRUE(OpenClassKey(".vqm"));
    EXPECT_FALSE(OpenClassKey(".3ds"));
    EXPECT_EQ(Get3dsFileClass(), "");
    EXPECT_NE(ReadFile(EntryPath()).find("Exec=\"" + plat::GetProgramPath() + "\" %f\n"), std::string::npos);
    if (tool) {
        EXPECT_NE(ReadFile(globs).find("application/x-kestrix-vqmfile:*.vqm"), std::string::npos);
    }

    EXPECT_TRUE(SetFileAssociation("vqmfile", ".3ds"));
    EXPECT_EQ(Get3dsFileClass(), "vqmfile");
    if (tool) {
        EXPECT_NE(ReadFile(globs).find("application/x-kestrix-vqmfile:*.3ds"), std::string::npos);
    }
    EXPECT_TRUE(SetFileAssociation(nullptr, ".3ds"));
    EXPECT_EQ(Get3dsFileClass(), "");
    if (tool) {
        EXPECT_EQ(ReadFile(globs).find("*.3ds"), std::string::npos);
    }
    EXPECT_EQ(Boxes().size(), 1u);

    EXPECT_FALSE(SetFileAssociation(nullptr, ".3ds"));  // nothing to remove
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Unregister failed");
}

// The entry follows the program that runs: one naming another program (the
// build tree that ran first) or a program since removed is written again at
// start-up; one naming this program is left alone, and a removed running
// program is never named.
TEST_F(FileAssociation, OpenCommandFollowsTheRunningProgram)
{
    RegisterProjectFiles();
    const std::string running = plat::CanonicalPath(plat::GetProgramPath());
    EXPECT_EQ(plat::CanonicalPath(OpenCommandProgram()), running);
    EXPECT_FALSE(UpdateOpenCommand());

    const std::string other = folders->base + "/build tree/kestrix";
    ASSERT_EQ(mkdir((folders->base + "/build tree").c_str(), 0700), 0);
    std::ofstream(other) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(other.c_str(), 0700), 0);
    ASSERT_TRUE(RegisterOpenCommand(other.c_str()));
    EXPECT_EQ(OpenCommandProgram(), other);
    EXPECT_TRUE(UpdateOpenCommand());
    EXPECT_EQ(plat::CanonicalPath(OpenCommandProgram()), running);

    // Named program removed; the start-up check puts this one in.
    ASSERT_TRUE(RegisterOpenCommand(other.c_str()));
    ASSERT_EQ(std::remove(other.c_str()), 0);
    ASSERT_EQ(AppInitRegistry(), 0);
    EXPECT_EQ(plat::CanonicalPath(OpenCommandProgram()), running);
    EXPECT_TRUE(Boxes().empty());
}
