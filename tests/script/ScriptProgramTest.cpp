// The statements that act on the program and the queued runs of the main
// loop, in a headless program started as start-up starts it.
#include "ScriptTrees.h"

#include "app/ShellFixture.h"
#include "edit/base/EditKx.h"
#include "edit/base/ViewPane.h"
#include "edit/script/ScriptQueue.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/ViewParams.h"
#include "render/Renderer.h"
#include "script/ScriptProgramCommands.h"

#include <cstdlib>

// Tests the statements that act on the whole program (view, refresh, renderer, render) and the way
// a queued script shares the message loop. The programs are command trees built by hand, so no
// parser is involved. RunOne runs a statement at once, while the queue tests call QueueScript,
// post a message and then pass an empty message to ProcessLoopMessage, at whose end the waiting
// script runs. A counting expression in the loop body tells how many rounds went by before the
// posted message took effect. The fixture starts the program in object mode and collects its error
// output for Console().
TEST(ScriptViewNames, WordsGiveTheirCodesExactly)
{
    const struct {
        const char* word;
        bool found;
        int32_t code;
    } cases[] = {
        {"front", true, 0}, {"one", true, 16},     {"1+3", true, 20},   {"camera", true, 15}, {"perspective", true, 12},
        {"all", true, 21},  {"Front", false, -7},  {"side", false, -7}, {"", false, -7},      {"front ", false, -7},
    };
    for (const auto& c : cases) {
        // Preset to a value that is no view's code, so the failing rows also prove that an unknown
        // word leaves the output untouched.
        int32_t code = -7;
        EXPECT_EQ(ParseViewName(c.word, &code), c.found) << c.word;
        EXPECT_EQ(code, c.code) << c.word;
    }
    // The pane titles stay the words of ViewTypeFromName.
    int32_t type = -1;
    EXPECT_TRUE(ViewTypeFromName("Top", &type));
    EXPECT_FALSE(ParseViewName("Top", &type));
}

namespace {

class ScriptProgram : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        configFolder = MakeTempFolder();
        // Has to be set before InitInstance, so that the program uses the empty temporary folder
        // for its settings.
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        plat::ResetWindows();
        char name[] = "kestrix";
        char* argv[] = {name};
        SplitCommandLine(1, argv);
        ASSERT_TRUE(RegisterWindowClasses() && InitInstance(1));
        // SendMessage returns after the command is handled, so the object editor is current when a
        // test body begins.
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        ASSERT_NE(CurrentProject, nullptr);
        savedFlags = TraceFlags;
        TraceFlags = TRACE_CONSOLE;
        // Starts the capture that Console() reads; script errors are checked by their text there.
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // Ends the capture still open from SetUp or from the last Console() call; the text is
        // dropped.
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        // A test that closed the program itself has left theFrame null, and the instance must not
        // be ended twice.
        if (theFrame) ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        ShellTest::TearDown();
    }
    std::string Console()
    {
        // Reading ends the capture, so a new one starts at once. A call therefore gives just the
        // text written since the previous call.
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }
    EditKx* Editor() { return theGraphicsWindow->currentEditor; }
    bool RunOne(ScriptCommand* statement)
    {
        // Replaces the program of the fixture's one script object, so later calls in a test work
        // on the same script.
        script.SetProgram(statement);
        return script.Run();
    }

    std::string configFolder;
    int32_t savedFlags = 0;
    ScriptObject script;
};

// A window whose commands a loop body watches.
int postedSeen = 0;
plat::LRESULT ProbeProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_COMMAND) postedSeen++;
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// Notes, at each evaluation, the round in which the probe first saw its command.
class FirstSeen : public SCExpr {
public:
    // Both counters belong to the test and are written through these pointers, so they must
    // outlive the run.
    FirstSeen(int* round, int* seenAt) : SCExpr(ST_INT), round(round), seenAt(seenAt) {}
    void Eval(ScriptObject*, ScriptValue* v) override
    {
        // Counting before looking makes the first round 1, which leaves 0 in seenAt to mean not
        // seen yet.
        ++*round;
        if (postedSeen > 0 && *seenAt == 0) *seenAt = *round;
        v->type = ST_INT;
        v->SetInt(0);
    }
    int* round;
    int* seenAt;
};

} // namespace

TEST_F(ScriptProgram, TheViewStatementSetsTheCurrentPaneByItsWord)
{
    EXPECT_TRUE(RunOne(new ViewCommand(StrC("top"))));
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->view.viewType, VIEW_TOP);
    EXPECT_FALSE(RunOne(new ViewCommand(StrC("Front"))));
    EXPECT_NE(Console().find("unknown view"), std::string::npos);
    // 0 is the code of "front", but the statement takes a word and refuses a number.
    EXPECT_FALSE(RunOne(new ViewCommand(IntC(0))));
    EXPECT_NE(Console().find("string value expected"), std::string::npos);
    // Neither failed statement has moved the pane away from the top view.
    EXPECT_EQ(theGraphicsWindow->currentPane->view.viewType, VIEW_TOP);
    // refresh redraws every pane and keeps the view.
    EXPECT_TRUE(RunOne(new RefreshCommand));
    EXPECT_EQ(theGraphicsWindow->currentPane->view.viewType, VIEW_TOP);
}

TEST_F(ScriptProgram, TheRendererStatementChoosesByNameAndFailsOnAnUnknownOne)
{
    // The renderer list and the current choice are global and would otherwise keep pointing at the
    // local probe after this test.
    const std::vector<Renderer*> saved = RendererList;
    Renderer* const savedCurrent = CurrentRenderer;
    const int32_t savedIndex = CurrentRendererIndex;
    Renderer probe("Probe", nullptr);
    RegisterRenderer(&probe);
    EXPECT_TRUE(RunOne(new RendererCommand(StrC("Probe"))));
    EXPECT_EQ(CurrentRenderer, &probe);
    // Registering appends, so the probe's index is the last one.
    EXPECT_EQ(CurrentRendererIndex, static_cast<int32_t>(RendererList.size()) - 1);
    EXPECT_FALSE(RunOne(new RendererCommand(StrC("Nobody"))));
    EXPECT_NE(Console().find("unknown renderer"), std::string::npos);
    // A failed choice leaves the earlier renderer current.
    EXPECT_EQ(CurrentRenderer, &probe);
    RendererList = saved;
    CurrentRenderer = savedCurrent;
    CurrentRendererIndex = savedIndex;
}

TEST_F(ScriptProgram, AQueuedRunStepsBetweenTheWaitingMessages)
{
    ASSERT_TRUE(plat::RegisterClass("ScriptProbe", ProbeProc));
    plat::Window* probe = plat::CreateWindowStyled("ScriptProbe", "", 0, nullptr, plat::Rect{0, 0, 10, 10});
    postedSeen = 0;
    int round = 0, seenAt = 0;
    // One symbol serves the whole tree: the condition, the assignments and the script's scope
    // refer to the same variable.
    auto* i = new SCSymbol("$i", ST_INT);
    script.globalScope.Insert(i);
    // $i = 0; while ($i < 500) { $i = $i + 1; <probe> }
    auto* loop = new WhileCommand(new SCLT(V(i), IntC(500)));
    loop->SetBody(List({Set(V(i), new SCAdd(V(i), IntC(1))), Do(new FirstSeen(&round, &seenAt))}));
    script.SetProgram(List({Set(V(i), IntC(0)), loop}));
    ASSERT_TRUE(QueueScript(&script, false));
    // A command posted by the message during which the script was queued.
    plat::PostMessage(probe, plat::WM_COMMAND, CMD_SET_EDIT_MODE, 0);
    EXPECT_EQ(round, 0) << "the script waits for the message's end";
    // The empty message does nothing itself; its end is what starts the queued script, and the
    // call comes back after all 500 rounds.
    ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
    EXPECT_EQ(round, 500);
    EXPECT_GE(seenAt, 1);
    // The limit allows the command to be seen in round 1 or 2, which a script that held up the
    // loop until its end would miss.
    EXPECT_LT(seenAt, 3) << "the command was handled between the first steps";
    EXPECT_FALSE(thePendingScriptRun.pending);
    EXPECT_FALSE(script.running);
}

TEST_F(ScriptProgram, ClosingTheProjectDuringAQueuedRunEndsTheRunWithAnError)
{
    int round = 0, seenAt = 0;
    // The condition is always true, so nothing but the closing of the project can end this run.
    auto* loop = new WhileCommand(IntC(1));
    loop->SetBody(List({Do(new FirstSeen(&round, &seenAt))}));
    script.SetProgram(loop);
    ASSERT_TRUE(QueueScript(&script, false));
    plat::PostMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_FILE_CLOSE, 0);
    ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
    EXPECT_FALSE(script.running);
    // A small bound instead of an exact count, since the close may be handled a few steps into the
    // loop.
    EXPECT_LT(round, 5);
    EXPECT_NE(Console().find("error on line 0: the project, document or item the script works on has gone"),
              std::string::npos);
}

TEST_F(ScriptProgram, TheRenderStatementWaitsForThePreviewAndComesBack)
{
    EditableScreen* document = CurrentProject->editedScreen;
    ASSERT_NE(document, nullptr);
    // The undo list is noted so that the test can tell that rendering gives the document back with
    // the same history.
    UndoList* history = document->GetActiveUndoList();
    EXPECT_TRUE(RunOne(new RenderCommand)) << Console();
    EXPECT_EQ(document->GetActiveUndoList(), history);
    ASSERT_NE(script.renderedImages[0], nullptr);
    EXPECT_GT(script.renderedImages[0]->width, 0);
    // Mode and editor kind are both checked, because the statement leaves for the preview and has
    // to restore the two.
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_OBJECT);
    EXPECT_EQ(Editor()->GetKind(), EDITOR_KIND_OBJECT);
}

TEST_F(ScriptProgram, ClosingTheProgramDuringAQueuedRunWaitsForTheRunsEnd)
{
    int round = 0, seenAt = 0;
    auto* loop = new WhileCommand(IntC(1));
    loop->SetBody(List({Do(new FirstSeen(&round, &seenAt))}));
    script.SetProgram(loop);
    ASSERT_TRUE(QueueScript(&script, false));
    // The close arrives while the endless loop runs, so it must stop the script first and cannot
    // take the window away under it.
    plat::PostMessage(theShell.mainWindow, plat::WM_CLOSE, 0, 0);
    ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
    EXPECT_FALSE(script.running);
    EXPECT_LT(round, 5);
    EXPECT_NE(Console().find("script stopped: the program is closing"), std::string::npos);
    EXPECT_NE(theFrame, nullptr) << "the window outlived the run";
    // The close comes again after the run and ends the program.
    EXPECT_EQ(RunMessageLoop(), 0);
    // The frame is gone at this point, which is why TearDown tests it before ending the instance.
    EXPECT_EQ(theFrame, nullptr);
}
