// The main window procedure driven through the message queue on the headless
// back end: closing the program with changed projects, the File menu's
// project commands, the Mode menu and its check marks, dropped files, sizing,
// the About menu's boxes and help.
#include "ShellFixture.h"

#include "foundation/CommandIds.h"
#include "app/FilePaths.h"
#include "app/KeyTracking.h"
#include "program/MainWndProc.h"
#include "app/MenuBars.h"
#include "app/MouseDrag.h"
#include "app/ProjectFiles.h"
#include "app/RecentFiles.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "platform/SettingsStore.h"
#include "platform/Dialog.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Input.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

plat::LPARAM Size(int w, int h) { return static_cast<plat::LPARAM>(w | (h << 16)); }

std::vector<std::string> ObjectNames(const Project* project)
{
    std::vector<std::string> names;
    for (NamedItem* item = project->objects.first; item; item = item->next) names.push_back(item->name);
    return names;
}

class MainWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        plat::ResetMenus();
        folder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", folder.c_str(), 1);
        savedRecent = theRecentFiles;
        theRecentFiles.Clear();
        ASSERT_NE(Build(800, 600), nullptr);
        BuildMenuBars();
        SetCurrentProject(NewUntitledProject());
    }
    void TearDown() override
    {
        while (CurrentProject) CloseProject(CurrentProject);
        DestroyMenuBars();
        theRecentFiles = savedRecent;
        theHelpFilePath.clear();
        unsetenv("KESTRIX_CONFIG_DIR");
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        ShellTest::TearDown();
    }

    void Post(uint32_t message, plat::WPARAM wParam = 0, plat::LPARAM lParam = 0)
    {
        plat::PostMessage(main, message, wParam, lParam);
        DrainQueue();
    }
    void Command(int id, plat::LPARAM lParam = 0) { Post(plat::WM_COMMAND, static_cast<plat::WPARAM>(id), lParam); }
    int Mode() const { return theFrame->graphics()->editMode; }
    // The Mode-menu commands that carry a check mark.
    std::vector<int> CheckedModes() const
    {
        std::vector<int> ids;
        for (int id = 301; id <= CMD_MODE_BROWSER; id++) {
            const uint32_t state = plat::GetMenuState(theMenus.mode, id, plat::MF_BYCOMMAND);
            if (state != 0xFFFFFFFFu && (state & plat::MF_CHECKED)) ids.push_back(id);
        }
        return ids;
    }
    // A project with one object, written by the program to the path.
    std::string WriteProject(const std::string& name, const char* objectName)
    {
        const std::string path = folder + "/" + name + ".vqm";
        Project* project = NewProject(name.c_str());
        EXPECT_TRUE(project->AddObject(new Object(objectName)));
        EXPECT_TRUE(WriteProjectFile(project, path.c_str(), false));
        CloseProject(project);
        return path;
    }
    // A changed project of that name, current, on the object editor.
    Project* ChangedProject(const std::string& name, const std::string& path = "")
    {
        Project* project = NewProject(name.c_str());
        if (!path.empty()) project->SetPath(path.c_str());
        project->AddObject(new Object("edited"));
        project->SetModified(true);
        SetCurrentProject(project);
        ChangeEditMode(EDIT_OBJECT, true);
        return project;
    }

    std::string folder;
    RecentFileList savedRecent;
};

// --- Closing the program -----------------------------------------------------------

struct CloseRequest {
    const char* name;
    uint32_t message;
    plat::WPARAM wParam;
};
const CloseRequest kCloseRequests[] = {
    {"close box or desktop", plat::WM_CLOSE, 0},
    {"system menu", plat::WM_SYSCOMMAND, plat::SC_CLOSE},
    {"Exit", plat::WM_COMMAND, CMD_FILE_EXIT},
};

TEST_F(MainWindow, EveryCloseRequestAsksToSaveAndCancelKeepsTheProgramAndTheProject)
{
    for (const CloseRequest& request : kCloseRequests) {
        SCOPED_TRACE(request.name);
        plat::Headless().shownBoxes.clear();
        // A name far longer than any fixed buffer of a prompt (the path names it).
        const std::string name = "project-" + std::string(600, 'n');
        Project* project = ChangedProject(name, folder + "/" + name + ".vqm");
        Answer(plat::IDCANCEL);
        Post(request.message, request.wParam);

        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "Yes, No, or Cancel?");
        EXPECT_NE(Boxes()[0].text.find("\"" + name + "\" has been changed"), std::string::npos) << Boxes()[0].text;
        EXPECT_TRUE(plat::IsWindow(main));
        EXPECT_EQ(CurrentProject, project);
        EXPECT_TRUE(project->modified);
        EXPECT_EQ(ObjectNames(project), std::vector<std::string>{"edited"});
        plat::Message quit;
        EXPECT_FALSE(plat::PeekMessage(quit, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_NOREMOVE));
        CloseProject(project);
    }
}

TEST_F(MainWindow, NoClosesEachChangedProjectUnsavedAndThenTheWindow)
{
    Project* first = ChangedProject("first", folder + "/first.vqm");
    ChangedProject("second", folder + "/second.vqm");
    (void)first;
    Answer(plat::IDNO);
    Answer(plat::IDNO);
    Post(plat::WM_CLOSE);
    EXPECT_EQ(Boxes().size(), 2u); // the untitled project of SetUp closes silently
    EXPECT_EQ(CurrentProject, nullptr);
    EXPECT_FALSE(plat::IsWindow(main));
    EXPECT_FALSE(std::filesystem::exists(folder + "/first.vqm"));
    theShell.mainWindow = nullptr;
}

// What the drag's hook does at the first move, and what it saw at the end.
struct DuringDrag {
    std::function<void()> act;   // at the first move, before the release is posted
    plat::Window* releaseTo = nullptr;
    bool acted = false;
    size_t boxesAtEnd = 0;
    bool windowAtEnd = false;
};
DuringDrag theDuringDrag;

int DuringDragHook(int kind, int, int, int, int)
{
    DuringDrag& d = theDuringDrag;
    if (kind == 1 && !d.acted) {
        d.acted = true;
        d.act();
        plat::PostMessage(d.releaseTo, plat::WM_LBUTTONUP, 0, plat::MakeLParam(30, 30));
    } else if (kind == 2) {
        d.boxesAtEnd = plat::Headless().shownBoxes.size();
        d.windowAtEnd = plat::IsWindow(d.releaseTo);
    }
    return 0;
}

// A close asked for in the middle of a drag (posted or sent, however it is
// asked for) waits for the drag's end: no save prompt over the live drag, the
// window still there when the drag ends; then the prompt comes as it would have.
TEST_F(MainWindow, CloseRequestsDuringADragWaitForItsEnd)
{
    for (const CloseRequest& request : kCloseRequests) {
        for (bool sent : {false, true}) {
            SCOPED_TRACE(std::string(request.name) + (sent ? " sent" : " posted"));
            plat::Headless().shownBoxes.clear();
            Project* project = ChangedProject("p", folder + "/p.vqm");
            Answer(plat::IDCANCEL);
            theDuringDrag = DuringDrag{};
            theDuringDrag.releaseTo = main;
            theDuringDrag.act = [&] {
                if (sent) plat::SendMessage(main, request.message, request.wParam, 0);
                else plat::PostMessage(main, request.message, request.wParam, 0);
            };
            plat::PostMessage(main, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(20, 20));
            theMouseDrag.activeHook = DuringDragHook;
            int x = 10, y = 10;
            TrackMouseDown(nullptr, &x, &y, 1, TrackRect{0, 0, 800, 600});
            EXPECT_TRUE(theDuringDrag.acted);
            EXPECT_EQ(theDuringDrag.boxesAtEnd, 0u) << "a prompt came during the drag";
            EXPECT_TRUE(theDuringDrag.windowAtEnd);
            DrainQueue();
            ASSERT_EQ(Boxes().size(), 1u) << "the close was lost";
            EXPECT_EQ(Boxes()[0].caption, "Yes, No, or Cancel?");
            EXPECT_TRUE(plat::IsWindow(main));
            CloseProject(project);
        }
    }

    // "No" then closes the window, after the drag and not under it.
    ChangedProject("p", folder + "/p.vqm");
    Answer(plat::IDNO);
    theDuringDrag = DuringDrag{};
    theDuringDrag.releaseTo = main;
    theDuringDrag.act = [&] { plat::SendMessage(main, plat::WM_CLOSE, 0, 0); };
    plat::PostMessage(main, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(20, 20));
    theMouseDrag.activeHook = DuringDragHook;
    int x = 10, y = 10;
    TrackMouseDown(nullptr, &x, &y, 1, TrackRect{0, 0, 800, 600});
    EXPECT_TRUE(theDuringDrag.windowAtEnd);
    DrainQueue();
    EXPECT_FALSE(plat::IsWindow(main));
    theShell.mainWindow = nullptr;
}

// Commands sent straight to the editor's window during a drag (the Alt and
// Ctrl+Shift reports among them) wait with the queued ones and reach it after
// the drag, in the order they would have had without it (sent ones at once,
// the posted one when the queue gives it).
TEST_F(MainWindow, CommandsToTheEditorDuringADragArriveAfterItInOrder)
{
    static std::vector<std::string> seen;
    seen.clear();
    GraphicsArea* graphics = theFrame->graphics();
    ASSERT_NE(graphics, nullptr);
    plat::Window* editor = graphics->GetHwnd();
    ASSERT_NE(editor, nullptr);
    graphics->eventHook = [](WinEvent* e) -> int32_t {
        if (e->kind == WE_COMMAND)
            seen.push_back(std::string(theMouseDrag.running ? "during " : "after ") + std::to_string(e->code));
        return 1;
    };
    theDuringDrag = DuringDrag{};
    theDuringDrag.releaseTo = main;
    theDuringDrag.act = [&] {
        plat::SendMessage(editor, plat::WM_COMMAND, CMD_ALT_DOWN, 0);  // Alt went down
        plat::PostMessage(editor, plat::WM_COMMAND, CMD_FIGURE_NEW, 0);
        plat::SendMessage(editor, plat::WM_COMMAND, CMD_ALT_UP, 0);  // and up
    };
    plat::PostMessage(main, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(20, 20));
    theMouseDrag.activeHook = DuringDragHook;
    int x = 10, y = 10;
    TrackMouseDown(nullptr, &x, &y, 1, TrackRect{0, 0, 800, 600});
    EXPECT_EQ(seen, std::vector<std::string>{}) << "a command reached the editor during the drag";
    DrainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"after 11202", "after 11203", "after 4001"}));
    graphics->eventHook = nullptr;
}

// The focus going to no window of ours (another program) lets go of the
// held keys and tells the editor that waited for Alt or Ctrl+Shift to come
// up; a move to a window of the program keeps them.
TEST_F(MainWindow, FocusLostToAnotherProgramReleasesTheHeldKeys)
{
    static std::vector<int32_t> seen;
    GraphicsArea* graphics = theFrame->graphics();
    ASSERT_NE(graphics, nullptr);
    graphics->eventHook = [](WinEvent* e) -> int32_t {
        if (e->kind == WE_COMMAND) seen.push_back(e->code);
        return 1;
    };
    // Held as the program saw them; the back end lets go of its own held
    // keys when the focus leaves for another program.
    const auto held = [](bool stillDown) {
        theKeyState = KeyStateFlags{true, true, true, false, true};
        for (int vk : {plat::VK_CONTROL, plat::VK_SHIFT, plat::VK_MENU}) plat::SetKeyHeld(vk, stillDown);
    };
    // Posted by the back end, taken by the main loop.
    seen.clear();
    held(false);
    plat::PostMessage(main, plat::WM_KILLFOCUS, 0, 0);
    plat::Message msg;
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) ProcessLoopMessage(msg);
    EXPECT_FALSE(theKeyState.ctrl || theKeyState.shift || theKeyState.alt || theKeyState.ctrlAndShift);
    EXPECT_EQ(seen, (std::vector<int32_t>{CMD_CTRL_SHIFT_UP, CMD_ALT_UP}));
    // Dispatched by another loop than the main one (a box's), it still lets go.
    seen.clear();
    held(false);
    plat::DispatchMessage(plat::Message{main, plat::WM_KILLFOCUS, 0, 0, 0});
    EXPECT_FALSE(theKeyState.ctrl || theKeyState.shift || theKeyState.alt || theKeyState.ctrlAndShift);
    EXPECT_EQ(seen, (std::vector<int32_t>{CMD_CTRL_SHIFT_UP, CMD_ALT_UP}));
    // The focus moving to a pane or to the floating window keeps them.
    for (plat::Window* to : {graphics->GetHwnd(), floating}) {
        seen.clear();
        held(true);
        plat::SendMessage(main, plat::WM_KILLFOCUS, reinterpret_cast<plat::WPARAM>(to), 0);
        EXPECT_TRUE(theKeyState.ctrl && theKeyState.shift && theKeyState.alt && theKeyState.ctrlAndShift);
        EXPECT_EQ(seen, std::vector<int32_t>{});
    }
    theKeyState = KeyStateFlags{};
    plat::ReleaseAllKeys();
    graphics->eventHook = nullptr;
}

// Yes whose save does not happen: the Save As picker cancelled, or a write that fails.
TEST_F(MainWindow, YesWithAFailedSaveKeepsTheProgramAndTheProject)
{
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> expectedBoxes;
    };
    const Case cases[] = {
        {"Save As cancelled", "", {"Yes, No, or Cancel?"}},
        // The writer's own notice, then "Cannot write project file."
        {"write fails", folder + "/missing/folder/p.vqm",
         {"Yes, No, or Cancel?", "Just so you'd know...", "Just so you'd know..."}},
    };
    for (const Case& c : cases) {
        for (int command : {CMD_FILE_EXIT, CMD_FILE_CLOSE}) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(command));
            plat::Headless().shownBoxes.clear();
            Project* project = ChangedProject("p", c.path);
            Answer(plat::IDYES);
            Command(command);
            std::vector<std::string> captions;
            for (const auto& box : Boxes()) captions.push_back(box.caption);
            EXPECT_EQ(captions, c.expectedBoxes);
            EXPECT_TRUE(plat::IsWindow(main));
            EXPECT_EQ(CurrentProject, project);
            EXPECT_TRUE(project->modified);
            EXPECT_EQ(ObjectNames(project), std::vector<std::string>{"edited"});
            EXPECT_EQ(Mode(), EDIT_OBJECT);
            CloseProject(project);
        }
    }
}

// --- Projects through the File menu ------------------------------------------------

TEST_F(MainWindow, OpenEditSaveAsCloseAndReopenGiveTheSameProject)
{
    const std::string original = WriteProject("original", "first");
    const std::string renamed = folder + "/renamed.vqm";

    plat::Headless().QueuePick(original);
    Command(CMD_FILE_OPEN);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->name, "original");
    EXPECT_EQ(Mode(), EDIT_OBJECT);
    EXPECT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_OBJECT});

    CurrentProject->AddObject(new Object("second"));
    CurrentProject->SetModified(true);
    plat::Headless().QueuePick(renamed);
    Command(CMD_FILE_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(CurrentProject->modified);

    // Saved: Close asks nothing and leaves the title screen.
    Command(CMD_FILE_CLOSE);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_TRUE(CurrentProject->fresh);

    // The first recent file is the one saved last.
    ASSERT_EQ(theRecentFiles.entries[0], renamed);
    Command(CMD_RECENT_FILE_FIRST);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->name, "renamed");
    EXPECT_EQ(ObjectNames(CurrentProject), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Mode(), EDIT_OBJECT);
    // Written again, the reopened project gives the same file.
    const std::string again = folder + "/again.vqm";
    ASSERT_TRUE(WriteProjectFile(CurrentProject, again.c_str(), false));
    EXPECT_EQ(ReadFile(again), ReadFile(renamed));
    // The original file was left as it was.
    Project* old = ReadProjectFile(original.c_str(), "old", 0xFFFF);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(ObjectNames(old), std::vector<std::string>{"first"});
    CloseProject(old);
}

TEST_F(MainWindow, ADamagedFileShowsTheReadersMessageAndKeepsTheCurrentProject)
{
    Project* current = ChangedProject("current");
    const std::string good = WriteProject("good", "x");
    std::string bytes = ReadFile(good);
    const std::string damaged = folder + "/damaged.vqm";
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2) << "\x01\x02garbage";
    theRecentFiles.Add(damaged.c_str());

    for (int command : {CMD_FILE_OPEN, CMD_RECENT_FILE_FIRST}) {
        SCOPED_TRACE(command);
        plat::Headless().shownBoxes.clear();
        plat::Headless().QueuePick(damaged);
        Command(command);
        // One box, the reader's, with the file and the line.
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text.rfind("Can't read file:\n\n" + damaged + "\n\n*** Error reading .vqm file", 0), 0u)
            << Boxes()[0].text;
        EXPECT_EQ(CurrentProject, current);
        EXPECT_TRUE(current->modified);
        EXPECT_EQ(ObjectNames(current), std::vector<std::string>{"edited"});
    }
    // A failed recent file leaves the list.
    EXPECT_EQ(theRecentFiles.Count(), 0);
}

TEST_F(MainWindow, CloseOnTheOnlyProjectLeavesAnUntitledOneOnTheTitleScreen)
{
    CloseProject(CurrentProject);
    ChangedProject("only");
    ASSERT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_OBJECT});
    Answer(plat::IDNO);
    Command(CMD_FILE_CLOSE);
    ASSERT_NE(CurrentProject, nullptr);
    // The closed project's memory may hold the new one: compare by name.
    EXPECT_NE(CurrentProject->name, "only");
    EXPECT_TRUE(CurrentProject->fresh);
    EXPECT_EQ(OpenProjects.first, CurrentProject);
    EXPECT_EQ(CurrentProject->next, nullptr);
    EXPECT_EQ(Mode(), EDIT_TITLE);
    EXPECT_TRUE(CheckedModes().empty());
}

TEST_F(MainWindow, DroppedProjectsOpenInTurnAndEndInTheObjectEditor)
{
    std::vector<std::string> paths;
    for (const char* name : {"one", "two", "three"}) paths.push_back(WriteProject(name, name));
    plat::DragAcceptFiles(main, true);
    ASSERT_TRUE(plat::DropFiles(main, paths));
    DrainQueue();
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->name, "three");
    EXPECT_EQ(Mode(), EDIT_OBJECT);
    EXPECT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_OBJECT});
    int open = 0;
    for (Project* p = OpenProjects.first; p; p = p->next) open++;
    EXPECT_EQ(open, 3); // the untitled project gave way to the first
}

TEST_F(MainWindow, WindowMenuIdsSwitchToTheirProjectAndOthersDoNothing)
{
    Project* a = ChangedProject("a");
    Project* b = ChangedProject("b");
    Command(a->windowMenuId);
    EXPECT_EQ(CurrentProject, a);
    Command(CMD_RENDER_IMAGE);
    EXPECT_EQ(CurrentProject, a);
    Command(b->windowMenuId);
    EXPECT_EQ(CurrentProject, b);
}

// The Window menu's projects end at 1100: the Render menu's commands after it
// (Render Movie 1101, Render Image 1102) are not taken for projects; they go on
// to the default procedure, and nothing answers Render Movie there yet.
TEST_F(MainWindow, OnlyTheWindowMenuBlockNamesProjects)
{
    ChangedProject("a");
    EXPECT_EQ(plat::SendMessage(main, plat::WM_COMMAND, static_cast<plat::WPARAM>(CMD_RENDER_MOVIE), 0), 0);
    // An id of the block without a project is handled, and does nothing.
    EXPECT_EQ(plat::SendMessage(main, plat::WM_COMMAND, static_cast<plat::WPARAM>(kLastWindowMenuId), 0), 1);
}

TEST_F(MainWindow, NewMakesACurrentProjectAndBrowseShowsTheChosenFolder)
{
    Project* before = CurrentProject;
    Command(CMD_FILE_NEW);
    ASSERT_NE(CurrentProject, before);
    EXPECT_EQ(CurrentProject->next, nullptr); // listed last
    EXPECT_EQ(Mode(), EDIT_OBJECT);

    // A cancelled folder picker changes nothing.
    const std::string importBefore = GetImportDirectory();
    Command(CMD_FILE_BROWSE);
    EXPECT_EQ(GetImportDirectory(), importBefore);
    EXPECT_EQ(Mode(), EDIT_OBJECT);

    plat::Headless().QueuePick(folder);
    Command(CMD_FILE_BROWSE);
    EXPECT_EQ(GetImportDirectory(), folder);
    EXPECT_EQ(Mode(), EDIT_BROWSER);
    EXPECT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_BROWSER});
    ASSERT_FALSE(plat::Headless().shownPickers.empty());
    SetImportDirectory(importBefore.c_str());
}

// --- Editor modes ------------------------------------------------------------------

TEST_F(MainWindow, ModeCommandsCycleOnlyTheFourAnimationModes)
{
    struct Case {
        int from, next, previous;
    };
    const Case cases[] = {
        {EDIT_OBJECT, EDIT_FIGURE, EDIT_SCENE},       {EDIT_FIGURE, EDIT_SEQUENCE, EDIT_OBJECT},
        {EDIT_SEQUENCE, EDIT_SCENE, EDIT_FIGURE},     {EDIT_SCENE, EDIT_OBJECT, EDIT_SEQUENCE},
        {EDIT_BROWSER, EDIT_BROWSER, EDIT_BROWSER},   {EDIT_2D, EDIT_2D, EDIT_2D},
        {EDIT_TITLE, EDIT_TITLE, EDIT_TITLE},
    };
    // The Mode menu has no item for the 2D editor.
    const int menuOf[] = {0, CMD_MODE_OBJECT, 0, CMD_MODE_BROWSER, CMD_MODE_FIGURE, CMD_MODE_SEQUENCE, CMD_MODE_SCENE,
                          0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        for (auto [command, expected] : {std::pair{321, c.next}, std::pair{320, c.previous}}) {
            ChangeEditMode(c.from, true);
            ASSERT_EQ(Mode(), c.from);
            Command(command);
            EXPECT_EQ(Mode(), expected) << command;
            if (menuOf[expected])
                EXPECT_EQ(CheckedModes(), std::vector<int>{menuOf[expected]}) << command;
            else
                EXPECT_TRUE(CheckedModes().empty()) << command;
        }
    }
}

TEST_F(MainWindow, ModeFromTheParameterChecksItsItemAloneAndIgnoresUnknownModes)
{
    Command(CMD_MODE_SCENE);
    EXPECT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_SCENE});
    // The preview has no Mode item: no item stays checked.
    Command(CMD_SET_EDIT_MODE, EDIT_PREVIEW);
    EXPECT_EQ(Mode(), EDIT_PREVIEW);
    EXPECT_TRUE(CheckedModes().empty());
    for (plat::LPARAM bad : {plat::LPARAM{-1}, plat::LPARAM{8}, plat::LPARAM{1000}}) {
        Command(CMD_SET_EDIT_MODE, bad);
        EXPECT_EQ(Mode(), EDIT_PREVIEW) << bad;
    }
    Command(CMD_SET_EDIT_MODE, EDIT_OBJECT);
    EXPECT_EQ(Mode(), EDIT_OBJECT);
    EXPECT_EQ(CheckedModes(), std::vector<int>{CMD_MODE_OBJECT});
}

// --- Window messages ---------------------------------------------------------------

TEST_F(MainWindow, SizingKeepsAtLeast400By250AndEdgesDraggedPastItPushTheOtherEdge)
{
    struct Case {
        plat::Rect dragged, kept;
    };
    const Case cases[] = {
        {{100, 100, 300, 200}, {100, 100, 500, 350}}, // right and bottom edges stop
        {{450, 300, 500, 320}, {450, 300, 850, 550}}, // left and top dragged past: the far edges move along
        {{0, 0, 400, 250}, {0, 0, 400, 250}},
        {{10, 20, 1010, 820}, {10, 20, 1010, 820}},
    };
    for (const Case& c : cases) {
        plat::Rect r = c.dragged;
        EXPECT_EQ(plat::SendMessage(main, plat::WM_SIZING, 0, reinterpret_cast<plat::LPARAM>(&r)), 0);
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({c.kept.left, c.kept.top, c.kept.right, c.kept.bottom}));
    }
}

TEST_F(MainWindow, SizingRecordsWhetherTheWindowIsMaximisedAndMovingItsOuterRectangle)
{
    theSettings.windowMaximized = false;
    Post(plat::WM_SIZE, plat::SIZE_MAXIMIZED, Size(900, 700));
    EXPECT_TRUE(theSettings.windowMaximized);
    EXPECT_TRUE(theFrame->maximized);
    Post(plat::WM_SIZE, plat::SIZE_MINIMIZED, 0);
    EXPECT_TRUE(theSettings.windowMaximized);
    Post(plat::WM_SIZE, plat::SIZE_RESTORED, Size(640, 480));
    EXPECT_FALSE(theSettings.windowMaximized);
    EXPECT_EQ(theFrame->right - theFrame->left, 640);

    plat::MoveWindow(main, 30, 40, 700, 500, false);
    DrainQueue();
    EXPECT_EQ(std::vector<int>({theFrame->outerLeft, theFrame->outerTop, theFrame->outerRight, theFrame->outerBottom}),
              std::vector<int>({30, 40, 730, 540}));
    EXPECT_EQ(plat::SendMessage(main, plat::WM_MOVE, 0, 0), 1);
}

// --- The About menu ----------------------------------------------------------------

TEST_F(MainWindow, AboutAndLicenseBoxesShowTheirTextsAndEndWithOne)
{
    Command(CMD_ABOUT);
    Command(CMD_ABOUT_LICENSE);
    const auto& dialogs = plat::Headless().shownDialogs;
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].templateName, "AboutBox");
    for (int id : {1079, 1080, 1081}) {
        ASSERT_NE(dialogs[0].Opened(id), nullptr) << id;
        EXPECT_FALSE(dialogs[0].Opened(id)->text.empty()) << id;
    }
    EXPECT_EQ(dialogs[1].templateName, "License");
    ASSERT_NE(dialogs[1].Opened(1000), nullptr);
    const std::string terms = dialogs[1].Opened(1000)->text;
    size_t at = 0;
    for (const char* heading : {"1. OWNERSHIP:", "2. LICENSE:", "3. COPIES:", "4. WARRANTY:"}) {
        const size_t found = terms.find(std::string("\r\n") + heading, at);
        ASSERT_NE(found, std::string::npos) << heading;
        at = found;
    }
    EXPECT_LT(terms.size(), 10000u);
    // Escape and OK both end the boxes with 1.
    for (const auto& dialog : dialogs) EXPECT_EQ(dialog.result, 1) << dialog.templateName;
}

TEST_F(MainWindow, HelpOpensTheHelpDocumentWithTheDesktopsOpenerOrSaysWhyNot)
{
    // No document: nothing at all.
    Command(CMD_ABOUT_HELP);
    EXPECT_TRUE(Boxes().empty());

    const std::string bin = folder + "/bin";
    std::filesystem::create_directory(bin);
    const std::string opener = bin + "/xdg-open";
    const std::string marker = folder + "/opened";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    theHelpFilePath = folder + "/help with spaces.html";

    setenv("PATH", bin.c_str(), 1);
    Command(CMD_ABOUT_HELP);
    for (int i = 0; i < 500 && ReadFile(marker) != theHelpFilePath; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(marker), theHelpFilePath);
    EXPECT_TRUE(Boxes().empty());

    setenv("PATH", folder.c_str(), 1); // no opener there
    Command(CMD_ABOUT_HELP);
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(theHelpFilePath), std::string::npos);
}

} // namespace

// Configure UI from the main window: an OK writes the settings, a Cancel
// writes nothing.
TEST_F(MainWindow, ConfigureUIWritesTheSettingsOnOK)
{
    const uint32_t savedBits = theSettings.guiSettings;
    const GUISettings savedOptions = theGuiOptions;
    auto stored = [] {
        plat::SettingsKey key;
        if (!key.Open(kSettingsKey, false)) return -1;
        const plat::SettingValue value = key.Query("GUI.Settings");
        return value.kind == plat::SETTING_NUMBER ? static_cast<int>(value.number) : -1;
    };
    {
        plat::SettingsKey key;  // the store as start-up leaves it
        ASSERT_TRUE(key.Open(kSettingsKey, true));
    }
    theSettings.guiSettings |= GUI_SHOW_LABELS;
    theGuiOptions.showLabels = true;
    plat::Headless().QueueDialogActions({plat::DialogAction::SetCheck(1032, false), plat::DialogAction::PressButton(2)});
    MainWndProc(main, plat::WM_COMMAND, CMD_FILE_CONFIGURE_UI, 0);
    EXPECT_EQ(stored(), -1);
    EXPECT_TRUE(theGuiOptions.showLabels);

    plat::Headless().QueueDialogActions({plat::DialogAction::SetCheck(1032, false), plat::DialogAction::PressButton(1)});
    MainWndProc(main, plat::WM_COMMAND, CMD_FILE_CONFIGURE_UI, 0);
    ASSERT_EQ(plat::Headless().shownDialogs.back().templateName, "ConfigureGUI");
    EXPECT_FALSE(theGuiOptions.showLabels);
    EXPECT_NE(stored(), -1);
    EXPECT_EQ(stored() & GUI_SHOW_LABELS, 0);
    theSettings.guiSettings = savedBits;
    theGuiOptions = savedOptions;
}

// --- Saving ------------------------------------------------------------------------

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool BoxShown(const std::vector<plat::MessageBoxRecord>& boxes, const std::string& text)
{
    for (const plat::MessageBoxRecord& box : boxes)
        if (box.text.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// A name typed without ".vqm" is checked with the extension it gets: the
// question comes whatever the picker did, No shows the picker again (here
// cancelled), and only Yes replaces the file.
TEST_F(MainWindow, SaveAsAsksBeforeReplacingTheNameWithItsExtension)
{
    const std::string existing = WriteProject("boat", "old");
    const std::string before = FileBytes(existing);
    Project* project = ChangedProject("raft");

    plat::Headless().shownBoxes.clear();
    plat::Headless().shownPickers.clear();
    plat::Headless().QueuePick(folder + "/boat");
    Answer(plat::IDNO);
    Command(CMD_FILE_SAVE_AS);
    EXPECT_TRUE(BoxShown(Boxes(), "\"" + existing + "\" already exists.")) << (Boxes().empty() ? "" : Boxes()[0].text);
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_TRUE(project->path.empty());
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(plat::Headless().shownPickers.size(), 2u) << "No shows the picker again";

    plat::Headless().shownBoxes.clear();
    plat::Headless().QueuePick(folder + "/boat");
    Answer(plat::IDYES);
    Command(CMD_FILE_SAVE_AS);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(project->path, existing);
    EXPECT_FALSE(project->modified);
    EXPECT_NE(FileBytes(existing).find("\"edited\""), std::string::npos);

    // A new name is not asked about.
    plat::Headless().shownBoxes.clear();
    project->SetModified(true);
    plat::Headless().QueuePick(folder + "/dinghy");
    Command(CMD_FILE_SAVE_AS);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    EXPECT_EQ(project->path, folder + "/dinghy.vqm");
}

// Save All (Ctrl+Shift+S) saves every changed project: one with a file in
// place, one never saved through a picker named after it. Unchanged projects
// are not written.
TEST_F(MainWindow, SaveAllSavesEveryChangedProject)
{
    const std::string firstPath = WriteProject("first", "old");
    const std::string keptPath = WriteProject("kept", "old");
    ASSERT_TRUE(OpenProjectFile(keptPath.c_str()));
    Project* kept = CurrentProject;
    ASSERT_NE(kept, nullptr);
    const std::string keptBefore = FileBytes(keptPath);
    struct stat keptStat;
    ASSERT_EQ(stat(keptPath.c_str(), &keptStat), 0);

    Project* first = ChangedProject("first", firstPath);
    Project* second = ChangedProject("second");
    plat::Headless().shownPickers.clear();
    plat::Headless().QueuePick(folder + "/second");
    Command(CMD_FILE_SAVE_ALL);

    EXPECT_FALSE(first->modified);
    EXPECT_FALSE(second->modified);
    EXPECT_EQ(second->path, folder + "/second.vqm");
    EXPECT_NE(FileBytes(firstPath).find("\"edited\""), std::string::npos);
    EXPECT_NE(FileBytes(second->path).find("\"edited\""), std::string::npos);
    ASSERT_EQ(plat::Headless().shownPickers.size(), 1u);
    EXPECT_EQ(plat::Headless().shownPickers[0].title, "Save \"second\" As");
    struct stat keptAfter;
    ASSERT_EQ(stat(keptPath.c_str(), &keptAfter), 0);
    EXPECT_EQ(keptAfter.st_ino, keptStat.st_ino) << "an unchanged project is not written";
    EXPECT_EQ(FileBytes(keptPath), keptBefore);
    EXPECT_FALSE(kept->modified);

    // A cancelled picker leaves that project changed and saves the others.
    first->SetModified(true);
    second->path.clear();
    second->SetModified(true);
    plat::Headless().QueuePick("");
    Command(CMD_FILE_SAVE_ALL);
    EXPECT_FALSE(first->modified);
    EXPECT_TRUE(second->modified);
}

// Save replaces its own file only when the user agrees where the file is
// read-only or someone else wrote it since it was read or saved; No writes
// nothing and keeps the changes. Save As to another name always works.
TEST_F(MainWindow, SaveAsksBeforeReplacingAReadOnlyOrChangedFile)
{
    const struct {
        const char* name;
        const char* question;
        bool readOnly;
    } cases[] = {
        {"locked", "is read-only.", true},
        {"shared", "has been changed on the disk since it was read or saved.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteProject(c.name, "old");
        ASSERT_TRUE(OpenProjectFile(path.c_str()));
        Project* project = CurrentProject;
        ASSERT_EQ(project->path, path);
        project->AddObject(new Object("edited"));
        project->SetModified(true);
        if (c.readOnly) {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        } else {
            // Another copy of the program saved the file meanwhile.
            std::ofstream(path, std::ios::binary | std::ios::app) << "object { \"theirs\" }\r\n";
        }
        const std::string before = FileBytes(path);

        plat::Headless().shownBoxes.clear();
        Answer(plat::IDNO);
        Command(CMD_FILE_SAVE);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].text.find(c.question), std::string::npos) << Boxes()[0].text;
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_TRUE(project->modified);

        plat::Headless().shownBoxes.clear();
        Answer(plat::IDYES);
        Command(CMD_FILE_SAVE);
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_FALSE(project->modified);
        EXPECT_NE(FileBytes(path).find("\"edited\""), std::string::npos);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (c.readOnly) {
            EXPECT_EQ(st.st_mode & 0777, 0444u) << "the file keeps its permissions";
        }

        // Saved by this copy: the next save asks nothing more (a read-only
        // file still is asked about).
        plat::Headless().shownBoxes.clear();
        project->SetModified(true);
        Command(CMD_FILE_SAVE);
        EXPECT_EQ(Boxes().size(), c.readOnly ? 1u : 0u);

        // Save As to another name: no question.
        plat::Headless().shownBoxes.clear();
        project->SetModified(true);
        plat::Headless().QueuePick(folder + "/" + c.name + "-copy");
        Command(CMD_FILE_SAVE_AS);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(project->modified);
        chmod(path.c_str(), 0644);
    }
}
