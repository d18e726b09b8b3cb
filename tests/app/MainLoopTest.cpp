// The message loop's key tracking and modifier commands, queued scripts, the
// OpenGL pane's creation and the whole life of the program on the headless
// back end: start-up, the loop, closing the window, shutdown.
#include "ShellFixture.h"

#include "app/RecentFiles.h"
#include "app/WinEvent.h"
#include "edit/base/EditKx.h"
#include "draw/Draw3D.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "foundation/CommandIds.h"
#include "foundation/Trace.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "app/Settings.h"
#include "platform/SettingsStore.h"
#include "render/Renderer.h"
#include "edit/script/ScriptQueue.h"

#include "platform/Drawing2D.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Commands the graphics window received, in order.
std::vector<int32_t> commands;

int32_t NoteCommands(WinEvent* event)
{
    if (event->kind == WE_COMMAND) commands.push_back(event->code);
    return 1;
}

class MainLoop : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        commands.clear();
    }
    FrameWindow* BuildNoting()
    {
        FrameWindow* frame = Build(800, 600);
        frame->graphics()->eventHook = NoteCommands;
        plat::SetFocus(main);
        return frame;
    }
    // The loop's turn for a key message as the keyboard delivers it.
    void Key(int vk, bool down)
    {
        plat::SetKeyHeld(vk, down);
        ProcessLoopMessage(plat::Message{main, down ? plat::WM_KEYDOWN : plat::WM_KEYUP,
                                         static_cast<plat::WPARAM>(vk), 0});
    }
};

// A script that tries to queue another while it runs.
struct QueueingScript : MenuScript {
    bool RunQueued() override
    {
        ran = true;
        queuedAgain = QueueScript(&other, false);
        return true;
    }
    bool ran = false;
    bool queuedAgain = true;
    MenuScript other;
};

} // namespace

TEST_F(MainLoop, CtrlAndShiftTogetherSendTheirCommandsOnce)
{
    BuildNoting();
    struct Step {
        int vk;
        bool down;
        std::vector<int32_t> sent; // what this step sends
    } steps[] = {
        {plat::VK_CONTROL, true, {}},
        {plat::VK_CONTROL, true, {}}, // auto-repeat
        {plat::VK_SHIFT, true, {CMD_CTRL_SHIFT_DOWN}},
        {plat::VK_SHIFT, true, {}},
        {plat::VK_CONTROL, false, {CMD_CTRL_SHIFT_UP}},
        {plat::VK_SHIFT, false, {}},
        {plat::VK_SHIFT, true, {}}, // Shift alone
        {plat::VK_SHIFT, false, {}},
    };
    int i = 0;
    for (const Step& s : steps) {
        commands.clear();
        Key(s.vk, s.down);
        EXPECT_EQ(commands, s.sent) << "step " << i++;
    }
    // Losing the focus clears the held keys.
    Key(plat::VK_CONTROL, true);
    Key(plat::VK_SHIFT, true);
    commands.clear();
    plat::ReleaseAllKeys(); // the toolkit forgets them as the window loses the keyboard
    ProcessLoopMessage(plat::Message{main, plat::WM_KILLFOCUS, 0, 0});
    EXPECT_FALSE(theKeyState.ctrl || theKeyState.shift || theKeyState.ctrlAndShift);
    EXPECT_EQ(commands, std::vector<int32_t>{CMD_CTRL_SHIFT_UP});
}

TEST_F(MainLoop, AltIsSwallowedAndTellsTheViewsOnEveryChange)
{
    BuildNoting(); // the main window's creation installed the filter
    ASSERT_EQ(plat::GetKeyboardFilter(), AltKeyFilter);
    plat::InjectKey(plat::VK_MENU, true, true);
    plat::InjectKey(plat::VK_MENU, true, true); // auto-repeat
    EXPECT_TRUE(theKeyState.alt);
    plat::InjectKey(plat::VK_MENU, false, true);
    EXPECT_FALSE(theKeyState.alt);
    EXPECT_EQ(commands, (std::vector<int32_t>{CMD_ALT_DOWN, CMD_ALT_DOWN, CMD_ALT_UP}));
    // The keystroke never reaches the queue, so the menu bar never sees Alt alone.
    EXPECT_EQ(plat::QueuedMessageCount(), 0);
    // Other keys pass.
    plat::InjectKey('A', true);
    EXPECT_EQ(plat::QueuedMessageCount(), 1);
}

TEST_F(MainLoop, KeypadDigitsAreNotTranslated)
{
    BuildNoting();
    for (int vk : {plat::VK_NUMPAD0 + 5, static_cast<int>('5')}) {
        plat::ResetQueue();
        const plat::Message msg{main, plat::WM_KEYDOWN, static_cast<plat::WPARAM>(vk), 0, 0, '5'};
        EXPECT_EQ(FilterKeyMessage(msg), vk != '5');
    }
}

TEST_F(MainLoop, AQueuedScriptRunsAfterItsMessageAndRefusesASecond)
{
    FrameWindow* frame = BuildNoting();
    Draw3D views; // the redraw after the run draws the views with it
    theDrawers.openGLDrawing = true;
    theDrawers.screenDrawer = &views;
    QueueingScript script;
    ASSERT_TRUE(QueueScript(&script, false));
    EXPECT_FALSE(script.ran);
    // The message during which it was queued is dispatched first; then the
    // script runs, every pane is redrawn and the views hear 10999.
    ProcessLoopMessage(plat::Message{frame->graphics()->GetHwnd(), plat::WM_COMMAND, CMD_FIGURE_ITEM_FIRST + 313, 0});
    EXPECT_TRUE(script.ran);
    EXPECT_FALSE(script.queuedAgain);
    EXPECT_EQ(commands, (std::vector<int32_t>{4321, CMD_REFRESH}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Attempt to queue script with active script");
    EXPECT_EQ(Boxes()[0].caption, "Just so you'd know...");
    EXPECT_FALSE(thePendingScriptRun.pending);
    EXPECT_EQ(thePendingScriptRun.script, nullptr);
    // Once it is done a new one may be queued; an owned one is freed by the loop.
    ASSERT_TRUE(QueueScript(new MenuScript, true));
    ProcessLoopMessage(plat::Message{main, plat::WM_NULL, 0, 0});
    EXPECT_FALSE(thePendingScriptRun.pending);
}

TEST_F(MainLoop, OpenGLPaneWithoutAPixelFormatSaysSo)
{
    theShell.pixelFormat = 0; // none could be chosen
    plat::Window* pane = plat::CreateWindowStyled("Kestrix-OpenGL", "", plat::WS_CHILD, nullptr,
                                                  plat::Rect{0, 0, 100, 75});
    EXPECT_NE(pane, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "SetPixelFormat() failed in GL");
    // With a format the pane takes it and says nothing.
    theShell.pixelFormat = 1;
    theShell.samples = 1;
    plat::Window* good = plat::CreateWindowStyled("Kestrix-OpenGL", "", plat::WS_CHILD, nullptr,
                                                  plat::Rect{0, 0, 100, 75});
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MainLoop, BeforeTheFrameExistsEveryPaneMessageGoesOnUnchanged)
{
    plat::Window* pane = plat::CreateWindowStyled("Kestrix-Browser", "", plat::WS_CHILD, nullptr,
                                                  plat::Rect{0, 0, 100, 75});
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(theFrame, nullptr);
    EXPECT_EQ(plat::SendMessage(pane, plat::WM_SIZE, 0, 0), 0);
    // A command goes to the main window procedure, which switches nothing
    // without a frame and answers it as handled.
    EXPECT_EQ(plat::SendMessage(pane, plat::WM_COMMAND, CMD_MODE_OBJECT, 0), 1);
}

// --- The whole program on the headless back end ------------------------------------

namespace {

class ProgramLife : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        configFolder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        plat::ResetWindows(); // RegisterWindowClasses is start-up's own first step here
    }
    void TearDown() override
    {
        if (theFrame) ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        ShellTest::TearDown();
    }
    bool Start(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        SplitCommandLine(static_cast<int>(argv.size()), argv.data());
        return RegisterWindowClasses() && InitInstance(1);
    }
    std::string configFolder;
};

} // namespace

TEST_F(ProgramLife, StartsInTheTitleModeAndEndsWithCodeZeroWhenClosed)
{
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Start({"kestrix", "-traceinit"}));
    const std::string trace = testing::internal::GetCapturedStderr();
    // The start-up trace in the order of its steps.
    const char* const lines[] = {
        "begin: InitInstance()",        " *** System information read ***", "call:  AppInitRegistry()",
        "Checking for .vqm association.", "AppInitRegistry() successful.",
        "creating main window.",        "main window created.",             "UsingDummyWindow = false.",
        "creating floating window",     "creating child windows.",          "child windows created.",
        "final OpenGL context created", "splash screen created.",           "Window class elements created.",
        "MakeCurrent(hdc, glContext)",  "MakeCurrent() successful.",        "Initializing toolbars.",
        "ShowWindow(mainWnd, nCmdShow)", "Window shown.",                   "Timer started.",
        "end:   InitInstance().",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = trace.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << trace;
        at = found;
    }

    ASSERT_NE(theFrame, nullptr);
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_TITLE);
    EXPECT_TRUE(theFrame->status()->GetHwnd()->shown);
    EXPECT_TRUE(theFrame->graphics()->GetHwnd()->shown);
    EXPECT_FALSE(theFrame->toolToolbar()->GetHwnd()->shown);
    EXPECT_TRUE(theShell.mainWindow->shown);
    EXPECT_GT(theShell.titleTimerMs, 0u);
    EXPECT_LE(theShell.titleTimerMs, kTitleScreenMs);
    EXPECT_NE(CurrentProject, nullptr);
    EXPECT_TRUE(theShell.saveSettings);
    // The splash set holds the built-in picture, chosen.
    ASSERT_NE(theShell.splashImages, nullptr);
    EXPECT_EQ(theShell.splashImages->images.size(), 1u);
    EXPECT_EQ(theShell.splashImages->current, &theShell.splashImages->images[0]);

    // The title editor's answer to its timer switches to the object editor.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_OBJECT);
    EXPECT_TRUE(theFrame->toolToolbar()->GetHwnd()->shown);
    // The frame draws its panes straight into their windows.
    theFrame->RedrawAll();
    for (BaseWindow* pane : {static_cast<BaseWindow*>(theFrame->toolToolbar()),
                             static_cast<BaseWindow*>(theFrame->globalToolbar()),
                             static_cast<BaseWindow*>(theFrame->status())}) {
        const plat::PixelRows rows = plat::GetWindowPicture(pane->GetHwnd());
        ASSERT_TRUE(rows.Valid()) << pane->GetClassName();
        std::set<uint32_t> colours;
        for (int y = 0; y < rows.height; y++)
            for (int x = 0; x < rows.width; x++) {
                const uint8_t* p = rows.At(x, y);
                colours.insert(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16));
            }
        EXPECT_GT(colours.size(), 1u) << pane->GetClassName();
    }
    // Sizing the window lays the panes out again.
    plat::MoveWindow(theShell.mainWindow, 10, 10, 900, 700, false);
    EXPECT_EQ(theFrame->status()->GetHwnd()->rect.top, plat::GetClientRect(theShell.mainWindow).Height() - 19);

    // Closing the window ends the loop with 0; shutdown releases everything.
    plat::PostMessage(theShell.mainWindow, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(theFrame, nullptr);
    EXPECT_EQ(theDrawers.screenDrawer, nullptr);
    EXPECT_EQ(Draw3DOpenGL::renderingContext, nullptr);
    EXPECT_TRUE(plat::TopLevelWindows().empty());
    // Shutdown asked nothing and reported nothing.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProgramLife, StartsQuietlyAndNeverSmallerThanTheFrameCanLayOut)
{
    theSettings.userWindowLocation = true;
    theSettings.windowSizeX = 150;
    theSettings.windowSizeY = 100;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Start({"kestrix"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("InitInstance"), std::string::npos);
    const plat::Rect client = plat::GetClientRect(theShell.mainWindow);
    EXPECT_GE(client.Width(), kMinimumFrameWidth);
    EXPECT_GE(client.Height(), kMinimumFrameHeight);
    EXPECT_EQ(theShell.mainWindow->minWidth, kMinimumFrameWidth);
    EXPECT_EQ(theShell.mainWindow->minHeight, kMinimumFrameHeight);
}

// Start-up makes the renderer the settings saved current when one of that name
// is listed; a name none has leaves the first listed current. Shutdown
// deletes them all.
TEST_F(ProgramLife, TheSavedRendererIsCurrentAfterStartUp)
{
    auto startWith = [this](const char* saved) {
        {
            plat::SettingsKey key;
            if (!key.Open(kSettingsKey, true) || !key.SetText("Rendering.Renderer", saved)) return false;
        }
        return Start({"kestrix"});
    };
    ASSERT_TRUE(startWith("No Such Renderer"));
    ASSERT_FALSE(RendererList.empty());
    EXPECT_EQ(RendererList.front()->name, "Scanline");
    EXPECT_EQ(CurrentRendererIndex, 0);
    EXPECT_EQ(CurrentRenderer, RendererList.front());
    const std::string last = RendererList.back()->name;
    const int32_t lastIndex = int32_t(RendererList.size()) - 1;
    ExitInstance();
    EXPECT_TRUE(RendererList.empty());
    EXPECT_EQ(CurrentRenderer, nullptr);
    while (CurrentProject) CloseProject(CurrentProject);
    plat::ResetWindows();

    ASSERT_TRUE(startWith(last.c_str()));
    ASSERT_NE(CurrentRenderer, nullptr);
    EXPECT_EQ(CurrentRenderer->name, last);
    EXPECT_EQ(CurrentRendererIndex, lastIndex);
}

TEST_F(MainLoop, ADroppedProjectWithALongPathOpensWhole)
{
    BuildNoting();
    // A path well past 257 characters.
    std::string path = MakeTempFolder();
    for (int i = 0; i < 6; i++) {
        path += "/" + std::string(50, static_cast<char>('a' + i));
        ASSERT_TRUE(plat::MakeFolder(path.c_str()));
    }
    path += "/dropped.vqm";
    ASSERT_GT(path.size(), 300u);
    Project* made = NewProject("dropped");
    ASSERT_TRUE(WriteProjectFile(made, path.c_str(), false));
    CloseProject(made);
    SetCurrentProject(NewUntitledProject());

    plat::DragAcceptFiles(main, true);
    ASSERT_TRUE(plat::DropFiles(main, {path}));
    DrainQueue();
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_FALSE(CurrentProject->fresh);
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_OBJECT);
    while (CurrentProject) CloseProject(CurrentProject);
}

// A project named on the command line is open when the title screen's time is
// up, and the object editor shows its object.
TEST_F(ProgramLife, OpensTheProjectNamedOnTheCommandLine)
{
    const std::string path = std::string(KX_TEST_DATA_DIR) + "/objects.vqm";
    ASSERT_TRUE(Start({"kestrix", path}));
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->path, path);
    EXPECT_EQ(theRecentFiles.entries[0], path);
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_TITLE);

    // Timer 1 ends the title screen.
    plat::SendMessage(theShell.mainWindow, plat::WM_TIMER, 1, 0);
    DrainQueue();
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_OBJECT);
    EditKx* editor = theGraphicsWindow->currentEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(CurrentProject->objects.first, nullptr);
    EXPECT_EQ(editor->GetScreen(), dynamic_cast<EditableScreen*>(CurrentProject->objects.first));
    // Its plug-in shape's script is not installed here: told once, when the
    // shape is first built.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Unable to locate script for Parameteric Plug-in:\n\ngear"), std::string::npos);
}
