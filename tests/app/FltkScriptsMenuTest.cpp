// The Scripts menu in the running program, driven as a user drives it: the
// menu bar's Scripts menu, the toolkit's picker, the script viewer. "Run
// Script File ..." runs a script that prints to "$console" (the console is
// the program's standard error), "Load Script File ..." adds a menu item that
// runs its script, and "Edit Script File ..." on a script with an error names
// the line of that error. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/FilePaths.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/Trace.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class FltkScriptsMenu : public FltkShellTest {
protected:
    void SetUp() override
    {
        FltkShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
        folder = MakeTempFolder();
        savedFlags = TraceFlags;
        testing::internal::CaptureStderr();
        capturing = true;
    }
    void TearDown() override
    {
        if (capturing) testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        FltkShellTest::TearDown();
    }
    // What the console showed since the test began.
    const std::string& Console()
    {
        console += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return console;
    }
    bool ConsoleHas(const std::string& text) { return Console().find(text) != std::string::npos; }
    void Write(const char* name, const char* text) { std::ofstream(folder + "/" + name) << text; }
    // The Scripts menu (Alt+C, which opens with nothing highlighted), its
    // item at that place (Down pressed once more than that), then the file
    // typed into the picker that the item opens, then what the user does
    // next (the shell words after), until done() holds. A picker still
    // showing is cancelled and the whole tried again, more slowly.
    bool ChooseScriptFile(int place, const char* pickerTitle, const char* file, const char* screenshot,
                          const std::function<bool()>& done, const std::string& after = "true")
    {
        SetScriptDirectory(folder.c_str());
        std::string keys;
        for (int i = 0; i <= place; i++) keys += "Down ";
        const std::string picker = "--onlyvisible --name '^" + std::string(pickerTitle) + "$'";
        for (const char* settle : {"0.5", "1.5"}) {
            ScriptedUser user(300, PointerInViews() + "; xdotool key alt+c; " + WaitForPopupMenus() +
                                       "; sleep 0.3; xdotool key " + keys + "; " + KeyWhilePopupMenuShows("Return") +
                                       "; timeout 20 xdotool search --sync " + picker + " >/dev/null; sleep " + settle +
                                       "; " + PointInto(picker, 40, 12) + "; xdotool key End type --delay 20 '" + file +
                                       "'; sleep 0.3; " + ScreenshotCommand(screenshot) +
                                       "; xdotool key Return; "
                                       "for i in $(seq 20); do xdotool search " + picker +
                                       " >/dev/null || break; sleep 0.5; done; "
                                       "if xdotool search " + picker + " >/dev/null; then " + PointInto(picker, 40, 12) +
                                       "; xdotool key Escape Escape; else " + after + "; fi");
            PumpFor(60000, [&] { return user.Ran() && done(); });
            user.Finish();
            PumpFor(1500, done);
            if (done()) return true;
        }
        return false;
    }

    std::string folder;
    std::string console;
    bool capturing = false;
    int32_t savedFlags = 0;
};

} // namespace

TEST_F(FltkScriptsMenu, RunLoadAndEditScriptFiles)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);

    // Run Script File ...: the script's line shows on the console.
    Write("hello.vqs", "file $c; $c.open (\"$console\", \"w\");\n"
                       "$c.print (\"%s %d\\n\", \"printed by a script:\", 6 * 7);\n$c.close ();\n");
    EXPECT_TRUE(ChooseScriptFile(0, "Run Script File", "hello.vqs", "scripts-1-run-picker",
                                 [&] { return ConsoleHas("printed by a script: 42\n"); }))
        << Console();
    Screenshot("scripts-2-after-run");

    // Load Script File ...: a command script becomes an item of the Scripts
    // menu, after the separator and the recent script just run, and the item
    // runs it.
    Write("greet.vqs", "#command (\"object\");\nfile $c; $c.open (\"$console\", \"w\");\n"
                       "$c.print (\"%s\\n\", PrintToString (\"printed by a menu item: %5.2f\", 3.14159));\n"
                       "$c.close ();\n");
    const int32_t before = GetScriptEditService()->CommandScript(0) ? 1 : 0;
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(ChooseScriptFile(1, "Load Script File", "greet.vqs", "scripts-3-load-picker",
                                 [&] { return GetScriptEditService()->CommandScript(0) != nullptr; }))
        << Console();
    EXPECT_TRUE(UserDoes(PointerInViews() + "; xdotool key alt+c; " + WaitForPopupMenus() + "; sleep 0.3; " +
                             ScreenshotCommand("scripts-4-menu-item") + "; xdotool key Down Down Down Down Down Down; " +
                             KeyWhilePopupMenuShows("Return"),
                         [&] { return ConsoleHas("printed by a menu item:  3.14\n"); }, 20000))
        << Console();

    // Edit Script File ...: the script viewer shows the text; OK compiles
    // it, and the error's line is named on the console and in the question
    // that follows ("Yes, No, or Cancel?"). Cancel leaves the file as it was.
    const char* broken = "int $a;\n$a = ;\n";
    Write("broken.vqs", broken);
    const std::string question = "--onlyvisible --name '^Yes, No, or Cancel\\?$'";
    const std::string confirmAndCancel =
        FindWindowWithCaption("Script Viewer") + " >/dev/null; sleep 0.5; " + ScreenshotCommand("scripts-6-viewer") +
        "; " + FindWindowWithCaption("Script Viewer") + ClickOnControl("ScriptViewer", 1) +
        " >/dev/null 2>&1; timeout 10 xdotool search --sync " + question + " >/dev/null; sleep 0.5; " +
        ScreenshotCommand("scripts-7-parse-error") + "; touch '" + folder + "/asked'; " + PointInto(question, 40, 40) +
        "; xdotool key Escape";
    // The compiler's listing shows on the console when it is switched on.
    TraceFlags |= TRACE_CONSOLE;
    EXPECT_TRUE(ChooseScriptFile(2, "Edit Script File", "broken.vqs", "scripts-5-edit-picker",
                                 [&] { return std::filesystem::exists(folder + "/asked"); }, confirmAndCancel));
    EXPECT_TRUE(ConsoleHas("error on line 2")) << Console();
    PumpFor(500);
    EXPECT_NE(Shell("xdotool search " + question + " >/dev/null 2>&1"), 0);
    std::ifstream in(folder + "/broken.vqs");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, broken);
}
