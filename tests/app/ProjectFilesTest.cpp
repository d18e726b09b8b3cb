// Opening, saving and closing projects from the shell, the recent lists and
// the command line.
#include "app/FilePaths.h"
#include "formats/ImportExport.h"
#include "app/ProjectFiles.h"
#include "app/RecentFiles.h"
#include "app/SplashImageSet.h"
#include "program/Startup.h"
#include "model/Object.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "support/Headless.h"
#include "SettingsFolders.h"

#include <fstream>
#include <memory>

namespace {

class ProjectFiles : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        folder = MakeTempFolder();
        settings = std::make_unique<SettingsFolders>(folder);
        theRecentScripts = RecentScriptList{};
        theCommandLine = CommandLineOptions{};
        theSplashIndexSetting = -1;
    }
    void TearDown() override
    {
        while (CurrentProject) CloseProject(CurrentProject);
        settings.reset();
        theCommandLine = CommandLineOptions{};
        theSplashIndexSetting = -1;
        HeadlessTest::TearDown();
    }

    // A current project named name holding one object, changed since saved.
    Project* MakeChangedProject(const char* name)
    {
        Project* project = NewProject(name);
        project->AddObject(new Object("hull"));
        SetCurrentProject(project);
        project->SetModified(true);
        return project;
    }
    bool Shown(const std::string& text)
    {
        for (const plat::MessageBoxRecord& box : Boxes())
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string folder;
    std::unique_ptr<SettingsFolders> settings;
};

} // namespace

TEST_F(ProjectFiles, RecentFilesMoveToTheFrontAndMoveTheWorkingFolder)
{
    for (int i = 0; i < 10; i++) AddRecentFile(("/p/f" + std::to_string(i) + ".vqm").c_str());
    EXPECT_EQ(theRecentFiles.entries[0], "/p/f9.vqm");
    // A file already third moves to the front; the others keep their order.
    AddRecentFile("/p/f7.vqm");
    EXPECT_EQ(theRecentFiles.entries[0], "/p/f7.vqm");
    EXPECT_EQ(theRecentFiles.entries[1], "/p/f9.vqm");
    EXPECT_EQ(theRecentFiles.entries[2], "/p/f8.vqm");
    EXPECT_EQ(theRecentFiles.entries[9], "/p/f0.vqm");
    // An eleventh new file drops the oldest.
    AddRecentFile("/q/new.vqm");
    EXPECT_EQ(theRecentFiles.entries[0], "/q/new.vqm");
    EXPECT_EQ(theRecentFiles.entries[9], "/p/f1.vqm");
    EXPECT_EQ(GetWorkingDirectory(), "/q");
    RemoveRecentFile(0);
    EXPECT_EQ(theRecentFiles.entries[0], "/p/f7.vqm");
    EXPECT_EQ(theRecentFiles.entries[9], "");
    EXPECT_EQ(theRecentFiles.Count(), 9);

    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"D:\\work\\ship.vqm", "D:\\work"}, {"D:ship.vqm", "D:"}, {"/home/u/a.vqm", "/home/u"}, {"a.vqm", ""}};
    for (const auto& c : cases) EXPECT_EQ(WorkingFolderOf(c.path), c.folder) << c.path;
}

TEST_F(ProjectFiles, RecentScriptsKeepTheirPlaceAndNames)
{
    AddRecentScript("/s/one.vqs");
    AddRecentScript("/s/two.vqs");
    AddRecentScript("/s/one.vqs");
    ASSERT_EQ(theRecentScripts.paths.size(), 2u);
    EXPECT_EQ(theRecentScripts.paths[0], "/s/two.vqs");
    EXPECT_EQ(theRecentScripts.names[1], "one");
    for (int i = 0; i < 12; i++) AddRecentScript(("/s/x" + std::to_string(i) + ".vqs").c_str());
    EXPECT_EQ(theRecentScripts.paths.size(), 10u);
    EXPECT_EQ(theRecentScripts.names[0], "x11");
}

// Save As to a new name, close, open again: the same project comes back, and
// opening a damaged file leaves the current project as it was.
TEST_F(ProjectFiles, SavedProjectsOpenAgainAndDamagedFilesChangeNothing)
{
    MakeChangedProject("boat");
    const std::string path = folder + "/boat two.vqm";
    plat::Headless().QueuePick(path);
    ASSERT_TRUE(SaveProjectAs());
    EXPECT_EQ(CurrentProject->path, path);
    EXPECT_FALSE(CurrentProject->modified);
    EXPECT_EQ(theRecentFiles.entries[0], path);
    EXPECT_EQ(CloseCurrentProject(), CLOSE_SAVED);
    EXPECT_EQ(CurrentProject, nullptr);

    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    Project* reopened = CurrentProject;
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->name, "boat two");
    ASSERT_NE(reopened->objects.first, nullptr);
    EXPECT_STREQ(reopened->objects.first->GetName(), "hull");

    const std::string damaged = folder + "/damaged.vqm";
    std::ofstream(damaged) << "not a project at all";
    EXPECT_FALSE(OpenProjectFile(damaged.c_str()));
    EXPECT_TRUE(Shown("Can't read file:"));
    EXPECT_EQ(CurrentProject, reopened);
    EXPECT_EQ(theRecentFiles.entries[0], path);
}

// A refused open is told in one box, the reader's, which says why: no second
// "Error in reading file" follows it.
TEST_F(ProjectFiles, EveryRefusedOpenShowsOneBoxSayingWhy)
{
    Project* current = MakeChangedProject("keep");
    const std::string damaged = folder + "/damaged.vqm";
    std::ofstream(damaged) << "object { \"hull\"\n  frobnicate { 1 2\n";
    const struct {
        std::string path;
        const char* first;
        const char* why;
    } cases[] = {
        {folder + "/missing.vqm", "Can't open file:", "No such file or directory"},
        {folder, "Can't open file:", "Is a directory"},
        {damaged, "Can't read file:", "*** Error reading .vqm file on line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t boxes = Boxes().size();
        EXPECT_FALSE(OpenProjectFile(c.path.c_str()));
        ASSERT_EQ(Boxes().size(), boxes + 1);
        const std::string& text = Boxes().back().text;
        EXPECT_EQ(text.rfind(std::string(c.first) + "\n\n" + c.path, 0), 0u) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(CurrentProject, current);
    }
}

// Yes in the save prompt must not lose the changes when the save does not
// happen: the project stays open and the close is cancelled.
TEST_F(ProjectFiles, AFailedOrCancelledSaveKeepsTheProjectOpen)
{
    Project* project = MakeChangedProject("raft");
    // Never saved: Save As is asked for, and the picker is cancelled.
    Answer(plat::IDYES);
    EXPECT_EQ(CloseCurrentProject(), CLOSE_CANCELLED);
    EXPECT_EQ(CurrentProject, project);
    EXPECT_TRUE(project->modified);
    EXPECT_TRUE(Shown("Project \"raft\" has been changed."));

    // A path that cannot be written.
    project->path = folder + "/no such folder/raft.vqm";
    Answer(plat::IDYES);
    EXPECT_EQ(CloseCurrentProject(), CLOSE_CANCELLED);
    EXPECT_TRUE(Shown("Cannot write project file."));
    EXPECT_EQ(CurrentProject, project);
    EXPECT_TRUE(project->modified);

    // No closes it without saving.
    Answer(plat::IDNO);
    EXPECT_EQ(CloseCurrentProject(), CLOSE_DISCARDED);
    EXPECT_EQ(CurrentProject, nullptr);
}

TEST_F(ProjectFiles, SaveWithoutAPathSaysSo)
{
    MakeChangedProject("dinghy");
    EXPECT_FALSE(SaveProject());
    EXPECT_TRUE(Shown("Cannot write project file."));
}

TEST_F(ProjectFiles, CommandLineOptionsAndFiles)
{
    MakeChangedProject("first");
    CurrentProject->SetModified(false);
    const std::string spaced = folder + "/with blank/ship.vqm";
    ASSERT_EQ(system(("mkdir -p '" + folder + "/with blank'").c_str()), 0);
    {
        Project* saved = NewProject("ship");
        saved->AddObject(new Object("keel"));
        ASSERT_TRUE(WriteProjectFile(saved, spaced.c_str(), false));
        CloseProject(saved);
    }
    theCommandLine.arguments = {"kestrix", "-NoSplash", "-noscripts", "-splash", "3", spaced, "model.3DS", "-manual"};
    ParseCommandLine(0);
    EXPECT_FALSE(theCommandLine.noSplash) << "options are compared exactly";
    EXPECT_TRUE(theCommandLine.noScripts);
    EXPECT_TRUE(theCommandLine.manual);
    EXPECT_EQ(theSplashIndexSetting, 3);
    EXPECT_EQ(CurrentProject->name, "first") << "files wait for the second pass";

    ParseCommandLine(1);
    EXPECT_EQ(CurrentProject->name, "ship");
    EXPECT_TRUE(Shown("Error reading file:\n\nmodel.3DS")) << "a missing model file is told by name";

    // "-splash" as the last argument changes nothing.
    theSplashIndexSetting = -1;
    theCommandLine.arguments = {"kestrix", "-splash"};
    ParseCommandLine(0);
    EXPECT_EQ(theSplashIndexSetting, -1);
}

namespace {

// A format that reads any ".obj" file as two objects, chained.
class TwoObjectFormat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".obj"; }
    Project* OpenAsProject(const char*, const char*, const char*, const char*) override { return nullptr; }
    Object* Import(Project*, const char*, const char*, const char*, const char*) override
    {
        Object* first = new Object("part");
        first->next = new Object("part");
        return first;
    }
};

} // namespace

// Every object a model file holds joins the current project under a free
// name, and the project counts as changed.
TEST_F(ProjectFiles, ModelFilesOnTheCommandLineAddEveryObjectTheyHold)
{
    TwoObjectFormat format;
    RegisterImportFormat(&format);
    MakeChangedProject("yard");
    CurrentProject->SetModified(false);
    theCommandLine.arguments = {"kestrix", "/nowhere/parts.OBJ"};
    ParseCommandLine(1);
    UnregisterImportFormat(&format);
    int parts = 0;
    for (NamedItem* item = CurrentProject->objects.first; item; item = item->next)
        parts += std::string(item->GetName()).rfind("part", 0) == 0;
    EXPECT_EQ(parts, 2);
    EXPECT_TRUE(CurrentProject->modified);
    EXPECT_FALSE(CurrentProject->fresh);
}

namespace {

// A .3ds file of one triangle mesh named "tri".
std::string TriangleFile()
{
    auto chunk = [](uint16_t id, const std::string& inner) {
        std::string out{char(id & 0xFF), char(id >> 8)};
        const uint32_t length = uint32_t(inner.size() + 6);
        for (int i = 0; i < 4; i++) out += char((length >> (8 * i)) & 0xFF);
        return out + inner;
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    std::string points = u16(3);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) points += std::string(reinterpret_cast<char*>(&v), 4);
    const std::string faces = u16(1) + u16(0) + u16(1) + u16(2) + u16(0);
    const std::string mesh = chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces));
    return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("tri", 4) + mesh)));
}

int OpenProjectCount()
{
    int n = 0;
    for (Project* p = OpenProjects.first; p; p = p->next) n++;
    return n;
}

} // namespace

// File > Open makes a .3ds file a project of its own named after the file;
// a damaged one says so and leaves no project behind.
TEST_F(ProjectFiles, AModelFileOpensAsAProjectNamedAfterIt)
{
    const std::string path = folder + "/Truck.3DS";
    std::ofstream(path, std::ios::binary) << TriangleFile();
    ASSERT_TRUE(OpenProjectFile(path.c_str()));
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->name, "Truck");
    EXPECT_EQ(CurrentProject->path, path);
    ASSERT_NE(CurrentProject->objects.first, nullptr);
    EXPECT_STREQ(CurrentProject->objects.first->GetName(), "Truck");

    const std::string damaged = folder + "/broken.3ds";
    std::ofstream(damaged, std::ios::binary) << TriangleFile().substr(0, 30);
    const int before = OpenProjectCount();
    EXPECT_FALSE(OpenProjectFile(damaged.c_str()));
    EXPECT_TRUE(Shown("Error in reading file"));
    EXPECT_EQ(OpenProjectCount(), before);
}

// A .3ds argument joins the current project.
TEST_F(ProjectFiles, AModelFileOnTheCommandLineJoinsTheCurrentProject)
{
    const std::string path = folder + "/wheel.3ds";
    std::ofstream(path, std::ios::binary) << TriangleFile();
    Project* yard = MakeChangedProject("yard");
    theCommandLine.arguments = {"kestrix", path};
    ParseCommandLine(1);
    EXPECT_EQ(CurrentProject, yard);
    bool found = false;
    for (NamedItem* item = yard->objects.first; item; item = item->next) found |= std::string(item->GetName()) == "wheel";
    EXPECT_TRUE(found);
}
