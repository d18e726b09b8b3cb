// The script registry in a headless program started as start-up starts it:
// the scripts folder installed, the Scripts menu's entries, the object
// editor's plug-in buttons, and the Scripts menu's commands on each kind.
#include "ScriptTrees.h"

#include "app/MenuBars.h"
#include "app/ShellFixture.h"
#include "app/ShellState.h"
#include "dialogs/DialogLauncher.h"
#include "edit/base/EditKx.h"
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/CommandIds.h"
#include "platform/Menu.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/ScriptRegistry.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Writes small script files into a temporary folder, starts the program over it and checks where
// the scripts end up: in the command, mesh plug-in or export plug-in registry, in the Scripts menu
// and among the object editor's plug-in names. A file meant for start-up has to be written before
// Start, which saves the settings that InitInstance then reads. Later files go through
// ScriptsMenu, which answers the file picker in advance, sends the command and lets a queued run
// finish. The registries are global, so TearDown empties them.
const char kCommand[] = "#command (\"object\");\nint $a;\n$a = 1;\n";
// Registered under the title "Grid" and not under its file name; the two parameters are counted
// after the installation.
const char kGrid[] = "#plugin (\"object\", \"mesh\", \"Grid\");\n"
                     "#parameter (\"rows\", int, 2, 1, 10);\n"
                     "#parameter (\"size\", float, 1, 0, 5, scale);\n"
                     "#return ($shape);\nshape $shape;\n";
const char kExport[] = "#plugin (\"object\", \"export\", \"Points\", \".pts\");\n"
                       "#file ($out, \"text\");\n#return ($done);\nfile $out; int $done, $a;\n$a = 1;\n";
// A declaration takes no initial value in this language, so the parser asks for ';' where the '='
// stands.
const char kBroken[] = "#command (\"object\");\nint $a = 1;\n";

class ScriptRegistryShell : public ShellTest {
protected:
    // Stops short of starting the program, so a test can write its files first and choose the
    // start options.
    void SetUp() override
    {
        ShellTest::SetUp();
        configFolder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        scriptsFolder = MakeTempFolder();
        plat::ResetWindows();
        savedFlags = TraceFlags;
        TraceFlags = TRACE_CONSOLE;
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        if (theFrame) ExitInstance();
        // The registries outlast the program instance and would hand their scripts to the next
        // test.
        ClearScriptRegistries();
        while (CurrentProject) CloseProject(CurrentProject);
        ShellTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // program reads it.
    void Write(const char* name, const char* text) { std::ofstream(scriptsFolder + "/" + name) << text; }
    // Starts the program with the given "Scripts.Preload" over the scripts
    // folder, and the object editor current.
    void Start(bool preload, std::initializer_list<const char*> arguments = {})
    {
        // A first start writes the settings; these are the ones read next.
        AppInitRegistry();
        theSettings.scriptsPreload = preload;
        theSettings.script.configured = scriptsFolder;
        ASSERT_EQ(SaveRegistrySettings(), 0);
        std::vector<std::string> words{"kestrix"};
        for (const char* a : arguments) words.emplace_back(a);
        // The pointers lead into the strings of words, so they are taken after the last word is
        // added; a growing vector would move the strings.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        SplitCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(RegisterWindowClasses() && InitInstance(1));
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    }
    std::string Console()
    {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }
    // The Scripts menu's entries of installed command scripts.
    static std::vector<std::string> InstalledEntries()
    {
        std::vector<std::string> names;
        // Without a Scripts menu there are no entries, and the result is an empty list.
        if (!theMenus.scripts) return names;
        // The menu holds other commands too, so installed scripts are picked out by their range of
        // command ids.
        for (const plat::MenuItem& item : theMenus.scripts->items)
            if (item.id >= CMD_INSTALLED_SCRIPT_FIRST && item.id <= CMD_INSTALLED_SCRIPT_LAST)
                names.push_back(item.text);
        return names;
    }
    // Null when the current editor is of another kind, so tests assert on it before reading its
    // state.
    static Edit3D* ObjectEditor() { return dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor); }
    // A Scripts menu command as the user gives it, the picker answered with
    // the path, and the queued run that follows.
    void ScriptsMenu(int32_t command, const std::string& path)
    {
        // The answer has to be waiting before the command is sent, because the picker opens while
        // SendMessage is still running.
        plat::Headless().QueuePick(path);
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, command, 0);
        // A command that loads or refuses a script leaves nothing pending, and then no message is
        // needed.
        if (thePendingScriptRun.pending) ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
    }

    std::string configFolder, scriptsFolder;
    int32_t savedFlags = 0;
};

} // namespace

TEST_F(ScriptRegistryShell, StartUpInstallsTheScriptsFolderByKind)
{
    Write("bevel.vqs", kCommand);
    Write("grid.vqs", kGrid);
    Write("points.vqs", kExport);
    Write("broken.vqs", kBroken);
    Write("SHOUT.VQS", kCommand);
    Write("notes.txt", kCommand);
    Start(true);
    const std::string console = Console();
    // Of the two .vqs command files, the one with the capital extension is left out, which leaves
    // bevel alone.
    EXPECT_EQ(theCommandScripts.records.size(), 1u);
    EXPECT_EQ(theMeshPlugInScripts.records.size(), 1u);
    EXPECT_EQ(theExportPlugInScripts.records.size(), 1u);
    // The broken file's listing is on the console; the capitals' file was
    // found by the search but not installed.
    EXPECT_NE(console.find("broken.vqs"), std::string::npos);
    EXPECT_NE(console.find("';' expected"), std::string::npos) << console;
    EXPECT_EQ(console.find("SHOUT.VQS"), std::string::npos);
    EXPECT_EQ(InstalledEntries(), std::vector<std::string>{"bevel"});
    ASSERT_NE(ObjectEditor(), nullptr);
    EXPECT_EQ(ObjectEditor()->state.plugInNames, std::vector<std::string>{"Grid"});

    // The search goes by the plug-in's title and minds capitals: "Grid" is found and "grid" below
    // is not.
    ScriptObject* grid = FindMeshPlugInScript("Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->parameters.size(), 2u);
    EXPECT_NE(grid->FindParameter("size"), nullptr);
    EXPECT_EQ(FindMeshPlugInScript("grid"), nullptr);
    EXPECT_EQ(theExportPlugInScripts.records[0]->name, "Points");
    EXPECT_EQ(GetScriptEditService()->ExportPlugIn(0).extension, std::string(".pts"));

    // The search counts the capitals' file too.
    ClearScriptRegistries();
    // Files found are counted, not scripts installed: bevel, grid, points, broken and SHOUT make
    // 5, and notes.txt is passed over.
    EXPECT_EQ(InstallScriptsFrom(scriptsFolder), 5);
}

TEST_F(ScriptRegistryShell, WithoutPreloadNothingIsInstalled)
{
    Write("bevel.vqs", kCommand);
    Start(false);
    EXPECT_TRUE(theCommandScripts.records.empty());
}

TEST_F(ScriptRegistryShell, NoScriptsOnTheCommandLineInstallsNothing)
{
    Write("bevel.vqs", kCommand);
    // Preload is on here, so the empty registry is the work of the switch alone.
    Start(true, {"-noscripts"});
    EXPECT_TRUE(theCommandScripts.records.empty());
    EXPECT_TRUE(InstalledEntries().empty());
}

TEST_F(ScriptRegistryShell, LoadingAFileTwiceRegistersItTwiceAndEachEntryRunsIt)
{
    // Started without preload, so the registries hold nothing but what the menu commands load.
    Start(false);
    Write("tidy.vqs", kCommand);
    Write("grid.vqs", kGrid);
    const std::string tidy = scriptsFolder + "/tidy.vqs";
    ScriptsMenu(CMD_SCRIPT_LOAD, tidy);
    ScriptsMenu(CMD_SCRIPT_LOAD, tidy);
    EXPECT_EQ(InstalledEntries(), (std::vector<std::string>{"tidy", "tidy"}));
    ASSERT_EQ(theCommandScripts.records.size(), 2u);
    // The index is the position in the registry, counted from 0, and ties a menu entry to its
    // record.
    EXPECT_EQ(theCommandScripts.records[1]->index, 1);
    ScriptsMenu(CMD_SCRIPT_LOAD, scriptsFolder + "/grid.vqs");
    ScriptsMenu(CMD_SCRIPT_LOAD, scriptsFolder + "/grid.vqs");
    ASSERT_EQ(theMeshPlugInScripts.records.size(), 2u);
    // With two plug-ins of one title the search gives the one registered first.
    EXPECT_EQ(FindMeshPlugInScript("Grid"), theMeshPlugInScripts.records[0]->script.get());

    // The second entry runs the second registration, queued, and the
    // registry keeps it.
    Console();
    // The offset from the first id selects the record, so FIRST + 1 means records[1], even though
    // both entries read "tidy".
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_INSTALLED_SCRIPT_FIRST + 1, 0);
    ASSERT_TRUE(thePendingScriptRun.pending);
    EXPECT_EQ(thePendingScriptRun.script, theCommandScripts.records[1]->script.get());
    // Not owned by the queue: the script belongs to its registry record and must survive the run
    // to be used again.
    EXPECT_FALSE(thePendingScriptRun.owned);
    ProcessLoopMessage(plat::Message{theShell.mainWindow, plat::WM_NULL, 0, 0});
    EXPECT_NE(Console().find("exit script \"" + tidy + "\""), std::string::npos);
    EXPECT_EQ(theCommandScripts.records.size(), 2u);
    // An entry without a script says so.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_INSTALLED_SCRIPT_FIRST + 5, 0);
    // Offset 5 is past the two records, so the command ends in a message box and queues nothing.
    EXPECT_EQ(Boxes().back().text, "Unable to locate script...");
    EXPECT_FALSE(thePendingScriptRun.pending);
}

TEST_F(ScriptRegistryShell, RunScriptFileRefusesAPlugInAndStopsAnExportWithoutItsFile)
{
    Start(false);
    Write("grid.vqs", kGrid);
    Write("points.vqs", kExport);
    Write("plain.vqs", "int $a;\n$a = 2;\n");
    ScriptsMenu(CMD_SCRIPT_RUN, scriptsFolder + "/grid.vqs");
    EXPECT_EQ(Boxes().back().text, "Parameteric mesh plug-in scripts cannot be run from the menu");
    EXPECT_FALSE(thePendingScriptRun.pending);
    // The plug-in is refused before a run begins, so not even the opening line is written.
    EXPECT_EQ(Console().find("begin script"), std::string::npos);

    // With the statements traced: none of them runs.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_DEBUG_TRACE_SCRIPTS, 0);
    // The trace command is a toggle, sent once before and once after this run so that the later
    // run is untraced.
    ScriptsMenu(CMD_SCRIPT_RUN, scriptsFolder + "/points.vqs");
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_DEBUG_TRACE_SCRIPTS, 0);
    const std::string console = Console();
    EXPECT_NE(console.find(": ScriptObject::InitExecution(): missing file descriptor"), std::string::npos) << console;
    // The run does begin and then stops while being set up, so the opening line appears although
    // no statement follows.
    EXPECT_NE(console.find("begin script"), std::string::npos) << console;
    // The trace puts the line number before a statement; "5: " at the start of a line would mean
    // that $a = 1 had run.
    EXPECT_EQ(console.find("\n5: "), std::string::npos) << console;

    ScriptsMenu(CMD_SCRIPT_RUN, scriptsFolder + "/plain.vqs");
    // An ordinary script given to the same command runs through to its end.
    EXPECT_NE(Console().find("exit script"), std::string::npos);
}

TEST_F(ScriptRegistryShell, EditScriptFileReportsTheLineOfTheFirstError)
{
    Start(false);
    Write("edit.vqs", "int $a;\n$a = 1;\n$a = ;\n$b = 2;\n");
    // The viewer is accepted as it is; the question is answered Cancel.
    const DialogResponder responder = SetDialogResponder(nullptr);
    // The button press and the answer are queued ahead, because the dialog and the question both
    // come up inside the menu command.
    plat::Headless().QueueDialogActions({plat::DialogAction::PressButton(1)});
    Answer(plat::IDCANCEL);
    ScriptsMenu(CMD_SCRIPT_EDIT, scriptsFolder + "/edit.vqs");
    // Restored before the assertions, since a failed ASSERT leaves the test at once and would keep
    // the changed responder.
    SetDialogResponder(responder);
    ASSERT_FALSE(Boxes().empty());
    // Searching backwards from position 0 can match at the start only, so this tests the beginning
    // of the text and leaves the rest open.
    EXPECT_EQ(Boxes().back().text.rfind("Parse error on line 3\n\n", 0), 0u) << Boxes().back().text;
}
