// A save that runs out of memory part way: each allocation of a save of a
// small project fails in turn. The process lives, the old file stays as it
// was, no temporary file is left beside it, and the project keeps its
// changes (unless the file was written whole before the failure). A read
// that runs out of memory is told and leaves no project behind.
//
// The executable's operator new fails on request (support/FailingAllocation).
#include "ShellFixture.h"

#include "app/ProjectFiles.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/FileAccess.h"
#include "projectfile/ProjectFile.h"
#include "script/ScriptObject.h"
#include "SettingsFolders.h"
#include "support/FailingAllocation.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveOutOfMemory : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        folder = MakeTempFolder();
        settings = std::make_unique<SettingsFolders>(folder);
    }
    void TearDown() override
    {
        DisarmFailingAllocation();
        while (CurrentProject) CloseProject(CurrentProject);
        settings.reset();
        ShellTest::TearDown();
    }
    // Temporaries of saves left in the folder.
    int Temporaries() const
    {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(plat::kReplacementPrefix, 0) == 0) found++;
        return found;
    }
    // SaveProject with the allocation numbered n failing (0: none); the
    // number of allocations counted.
    long SaveFailingAt(long n, bool* saved)
    {
        ArmFailingAllocation(n);
        *saved = SaveProject();
        return DisarmFailingAllocation();
    }

    // ReadProjectFile with the allocation numbered n failing (0: none); the
    // number of allocations counted.
    long ReadFailingAt(const std::string& path, long n, Project** read)
    {
        ArmFailingAllocation(n);
        *read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        return DisarmFailingAllocation();
    }

    // Reads the file with each of its allocations failing in turn: a read
    // that fails leaves no project and tells the user.
    void FailEachAllocationOfARead(const std::string& path)
    {
        Project* read = nullptr;
        plat::Headless().shownBoxes.clear();
        const long total = ReadFailingAt(path, 0, &read);
        ASSERT_NE(read, nullptr) << (Boxes().empty() ? "" : Boxes().back().text);
        ASSERT_EQ(read->scenes.Count(), 1);
        CloseProject(read);
        ASSERT_GT(total, 100);
        int failures = 0;
        for (long n = 1; n <= total; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
            plat::Headless().shownBoxes.clear();
            ReadFailingAt(path, n, &read);
            if (read) {
                CloseProject(read);
                continue;
            }
            failures++;
            EXPECT_EQ(CurrentProject, nullptr);
            ASSERT_FALSE(Boxes().empty()) << "the user is told";
        }
        EXPECT_GT(failures, 0);
        // The failures used up nothing a later open needs (a failed project
        // used to keep its Window menu id, and opens stopped at the last one).
        ReadFailingAt(path, 0, &read);
        ASSERT_NE(read, nullptr) << (Boxes().empty() ? "" : Boxes().back().text);
        CloseProject(read);
    }

    std::string folder;
    std::unique_ptr<SettingsFolders> settings;
};

} // namespace

TEST_F(SaveOutOfMemory, EachFailedAllocationKeepsTheOldFileAndTheChanges)
{
    // The fixture with a component of every kind, opened as a user opens it.
    const std::string path = folder + "/ark.vqm";
    for (const char* name : {"objects.vqm", "backdrop.bmp"})
        std::filesystem::copy_file(std::string(KX_TEST_DATA_DIR) + "/" + name, folder + "/" + name);
    std::filesystem::rename(folder + "/objects.vqm", path);
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    Project* project = CurrentProject;
    ASSERT_NE(project, nullptr);
    project->AddObject(new Object("sail"));
    project->SetModified(true);

    bool saved = false;
    plat::Headless().shownBoxes.clear();
    const long total = SaveFailingAt(0, &saved);
    ASSERT_TRUE(saved);
    ASSERT_GT(total, 10);
    const std::string newBytes = FileBytes(path);
    ASSERT_NE(newBytes.find("\"sail\""), std::string::npos);

    // Every allocation up to a few hundred, then a sample spread over the rest.
    const long step = total > 400 ? total / 200 : 1;
    int failures = 0;
    for (long n = 1; n <= total; n += n < 200 ? 1 : step) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        project->AddObject(new Object(("extra" + std::to_string(n)).c_str()));
        project->SetModified(true);
        const std::string before = FileBytes(path);
        plat::Headless().shownBoxes.clear();
        SaveFailingAt(n, &saved);
        EXPECT_EQ(Temporaries(), 0);
        EXPECT_EQ(CurrentProject, project);
        // A failure after the file was put in place (the recent files, the
        // caption) does not undo the save.
        EXPECT_EQ(saved, !project->modified);
        if (saved) {
            EXPECT_NE(FileBytes(path).find("extra" + std::to_string(n)), std::string::npos);
            continue;
        }
        failures++;
        EXPECT_TRUE(project->modified);
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_FALSE(Boxes().empty()) << "the user is told";
    }
    EXPECT_GT(failures, 0);
}

// The rows of a scene were built in the destructor of the read's hold on
// them: an allocation failing there ended the program (a destructor may not
// throw), and an exception leaving the read built them while it unwound.
TEST_F(SaveOutOfMemory, EachFailedAllocationOfAReadIsToldAndLeavesNoProject)
{
    // A scene of nested nulls, a camera and keyed channels.
    const std::string path = folder + "/stage.vqm";
    {
        std::ofstream out(path, std::ios::binary);
        out << "scene { \"stage\"\n  frames { 40 }\n  camera { \"eye\"\n    loc { (0 0 100) }\n    fov { 45 }\n  }\n";
        for (int i = 0; i < 3; i++) {
            out << "  null { \"n" << i << "\"\n    loc { (" << i << " 0 0) }\n";
            out << "    controller { \"position\"\n      track {\n";
            for (int k = 0; k < 4; k++)
                out << "        pointkey { " << 10 * k << " (" << k << " 1 2) (-1 -1 -1) (1 1 1) \"S\" }\n";
            out << "      }\n    }\n    null { \"c" << i << "\"\n      loc { (0 1 0) }\n    }\n  }\n";
        }
        out << "}\n";
    }
    FailEachAllocationOfARead(path);
}

// Expressions compile as the scene is read, in the program's own language:
// an allocation failing in the compiler, or in a run the read starts, frees
// what the compilation held (the leak check at exit sees the rest).
TEST_F(SaveOutOfMemory, EachFailedAllocationOfAReadWithExpressionsFreesWhatItMade)
{
    const std::string path = folder + "/expressions.vqm";
    {
        std::ofstream out(path, std::ios::binary);
        out << "scene { \"stage\"\n  frames { 10 }\n  camera { \"eye\" loc { (0 0 100) } }\n"
               "  null { \"a\" controller { \"scale\" track { floatkey { 0 1 } floatkey { 9 4 } } } }\n"
               "  null { \"b\" controller { \"position\" script { \"$position = (frame () * 2.0, 0, 0);\" } }\n"
               "    controller { \"scale\" script { \"float $k; $k = GetAttributeFloat (\\\"a\\\", "
               "\\\"scale\\\"); $scale = $k * 2;\" } } }\n"
               "}\n";
    }
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    FailEachAllocationOfARead(path);
    theControllerScripts.Install(before);
}

// The figure of every kind of bone content, its sequence and a scene of every
// element kind: the figure element's instance, its joint channels and its
// placed sequences are made as the read resolves the scene. The sanitizer's
// leak check at exit sees whatever a failure there leaves behind.
TEST_F(SaveOutOfMemory, EachFailedAllocationOfAFigureElementsReadFreesWhatItMade)
{
    const std::string path = folder + "/animation.vqm";
    std::filesystem::copy_file(std::string(KX_TEST_DATA_DIR) + "/animation.vqm", path);
    FailEachAllocationOfARead(path);
}
