// A clean list of open projects for each test, with every shell hook recording
// what it was asked to do.
#pragma once

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "support/Headless.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The least document: counts nothing, holds nothing.
class PlainDocument : public EditableScreen {
public:
    using EditableScreen::EditableScreen;
    int GetScreenKind() override { return SCREEN_OBJECT; }
    const char* GetClassName() override { return "PlainDocument"; }
    int DeselectAll() override { return 0; }
    Animatable* GetItems() override { return nullptr; }
    void Draw(Draw3D*, int, int) override {}
    void ResolveMaterials(Project*) override {}
    void ResolveObjectReferences(Project*) override {}
    void ResolveFigureReferences(Project*) override {}
    void ResolveSequenceReferences(Project*) override {}
    int ReportMissingReferences(bool*) override { return 0; }
    int CountObjectReferences(NamedItem*, bool*) override { return 0; }
    int CountMaterialReferences(Material*, bool*) override { return 0; }
    void DropDanglingObjectReferences(Project*) override {}
};

// Fixture whose recording hooks all append to one shared log, so a test can check the order of
// calls across the menus, the frame and the autosave switch. The log and the shown mode are static
// because the nested hook classes hold no pointer to the fixture.
class ProjectTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = std::make_unique<FrameWindow>();
        // theFrame only borrows the window that the fixture's unique_ptr owns, so TearDown has to
        // null it before freeing the window.
        theFrame = frame.get();
        // Reset must come before InstallHooks, since it installs null for the same hooks and would
        // remove the new ones.
        Reset();
        InstallHooks();
    }
    void TearDown() override
    {
        // The projects are closed while theFrame still points to a live window.
        Reset();
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    // The Window menu and the frame record what they are asked; the item
    // menus and the frame title answer as none were installed.
    class RecordingMenus : public ProjectMenuEntries {
    public:
        bool AddWindowMenuItem(const char* text, int32_t id) override
        {
            // Record returns true, so the code under test sees each menu request succeed.
            return Record("add " + std::string(text) + " " + std::to_string(id));
        }
        bool RemoveWindowMenuItem(int32_t id) override { return Record("remove " + std::to_string(id)); }
        bool RenameWindowMenuItem(const char* text, int32_t id) override
        {
            return Record("rename " + std::string(text) + " " + std::to_string(id));
        }
        bool CheckWindowMenuItem(int32_t id, bool on) override
        {
            return Record((on ? "check " : "uncheck ") + std::to_string(id));
        }
        void RebuildItemMenus(Project* p) override { Record("menus " + p->name); }
    };
    class RecordingFrame : public ProjectFrame {
    public:
        // Answers with the mode SetEditorMode last stored, so a mode change made by project code
        // is visible to its next query.
        int32_t EditorMode() override { return ShownMode(); }
        void SetEditorMode(int32_t mode, bool force) override
        {
            ShownMode() = mode;
            Record("editor " + std::to_string(mode) + (force ? " forced" : ""));
        }
        // A null project is logged as "frame none" instead of being dereferenced.
        void SetFrameProject(Project* p) override { Record("frame " + (p ? p->name : std::string("none"))); }
        void ResetEditors() override { Record("reset editors"); }
    };
    class RecordingAutosaveSwitch : public AutosaveSwitch {
    public:
        void SetAutosaveEnabled(bool on) override { Record(on ? "autosave on" : "autosave off"); }
    };

    static void InstallHooks()
    {
        Calls().clear();
        // Function-local statics outlive each fixture object, so the installed pointers cannot
        // dangle between tests.
        static RecordingMenus menus;
        static RecordingFrame frame;
        static RecordingAutosaveSwitch autosave;
        theProjectMenuEntries.Install(&menus);
        theProjectFrame.Install(&frame);
        theAutosaveSwitch.Install(&autosave);
    }

    // Closes whatever a test left open and restores every program-wide value.
    static void Reset()
    {
        // The hooks go first, so that closing the projects below adds nothing to the log.
        theProjectMenuEntries.Install(nullptr);
        theProjectFrame.Install(nullptr);
        theProjectDocuments.Install(nullptr);
        theAutosaveSwitch.Install(nullptr);
        theProjectCopyWriter.Install(nullptr);
        theMaterialDisplay.Install(nullptr);
        // Cleared before the loop so that it does not name a project that is being closed. The
        // loop takes the list's head each time and ends only because CloseProject unlinks it.
        CurrentProject = nullptr;
        while (OpenProjects.first) CloseProject(OpenProjects.first);
        // A fresh value also resets whatever else the list object holds besides its links.
        OpenProjects = OpenProjectList{};
        ProjectSettings = ProjectSettingValues{};
        ProgramGridSettings = GridSettings{};
        AutosaveElapsedSeconds = 0;
        ShownMode() = 0;
    }

    static std::vector<std::string>& Calls()
    {
        // A static inside a function gives one log without a separate definition in a source file.
        static std::vector<std::string> calls;
        return calls;
    }
    static bool Record(const std::string& call)
    {
        Calls().push_back(call);
        return true;
    }
    static int32_t& ShownMode()
    {
        static int32_t mode = 0;
        return mode;
    }
    // The calls recorded since the last look.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        // Swapping with an empty vector hands over the entries and leaves the shared log empty in
        // one step.
        calls.swap(Calls());
        return calls;
    }

    std::unique_ptr<FrameWindow> frame;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path)
{
    // Binary mode keeps line ends as they are stored. If the file did not open, the insertion
    // below adds no characters and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
