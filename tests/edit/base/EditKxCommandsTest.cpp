#include "app/AppState.h"
#include "qel/QelCamera.h"
#include "qel/QelSettings.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "draw/DrawerRoles.h"
#include "edit/base/GraphicsWindow.h"
#include "app/ProjectFiles.h"
#include "program/Startup.h"
#include "edit/object/Edit3D.h"
#include "edit/preview/EditPreview.h"
#include "edit/base/EditKx.h"
#include "edit/preview/EditTitle.h"
#include "edit/base/StandInEditor.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "dialogs/DialogLauncher.h"
#include "edit/script/ScriptEdit.h"
#include "edit/script/ScriptQueue.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An editor that hands every event to the editor base, as the title screen
// once did (the title screen now passes its events to the main window).
class BaseEditor : public StandInEditor {
public:
    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    void Activate() override { ActivateViews(); }
    void Deactivate() override {}
};

// Sets an int and puts it back.
class SetValueRecord : public UndoObj {
public:
    SetValueRecord(int* target, int after) : target(target), before(*target), after(after) { *target = after; }
    int32_t Undo(Project*) override
    {
        *target = before;
        return 1;
    }
    int32_t Redo(Project*) override
    {
        *target = after;
        return 1;
    }
    int* target;
    int before, after;
};

class EditKxCommands : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        project.editedScreen = &object;
        editor.project = &project;
    }
    void TearDown() override
    {
        project.editedScreen = nullptr;
        theFrame = nullptr;
        SetComponentSelectMask(7);
        theToolbarOptions = ToolbarOptions{};
        SetScriptEditService(nullptr);
        HeadlessTest::TearDown();
    }

    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return editor.HandleCommand(&event, &pane);
    }
    // One recorded step setting the values.
    void Step(const char* name, int* a, int newA, int* b = nullptr, int newB = 0)
    {
        editor.BeginUndo(name);
        editor.AddUndoRecord(std::make_unique<SetValueRecord>(a, newA));
        if (b) editor.AddUndoRecord(std::make_unique<SetValueRecord>(b, newB));
        editor.EndUndo();
    }
    UndoList& Undo() { return *object.undoList; }
    bool CanRedo() { return Undo().current->next != nullptr; }
    std::string StatusLeft() { return frame->GetStatusWindow()->leftText; }

    std::unique_ptr<FrameWindow> frame;
    Project project;
    Object object;
    BaseEditor editor;
    ViewPane pane;
};

} // namespace

// 11040 steps the filters round; the state before each press is the one
// the table lists last.
TEST_F(EditKxCommands, SelectFilterCycle)
{
    SetComponentSelectMask(1);
    const struct {
        int32_t mask;
        bool points, edges, faces;
    } expected[] = {
        {2, false, true, false}, {4, false, false, true}, {7, true, true, true},
        {1, true, false, false}, {2, false, true, false},
    };
    for (const auto& state : expected) {
        EXPECT_EQ(Command(CMD_FILTER_STEP), 1);
        EXPECT_EQ(ComponentSelectMask(), state.mask);
        EXPECT_EQ(theGlobalToolbar.GetState(CMD_SELECT_VERTICES), state.points ? 1 : 0);
        EXPECT_EQ(theGlobalToolbar.GetState(CMD_SELECT_EDGES), state.edges ? 1 : 0);
        EXPECT_EQ(theGlobalToolbar.GetState(CMD_SELECT_FACES), state.faces ? 1 : 0);
    }
    // From two on, the next press gives points only.
    SetComponentSelectMask(6);
    Command(CMD_FILTER_STEP);
    EXPECT_EQ(ComponentSelectMask(), 1);
    // Switching off the last kind leaves points on.
    Command(CMD_FILTER_POINTS);
    EXPECT_EQ(ComponentSelectMask(), 1);
}

TEST_F(EditKxCommands, FacingAndCoordinateToggles)
{
    Facing = FacingOptions{};
    Facing.selectFrontFacing = 1;
    Command(CMD_SELECT_FRONT_FACING);
    EXPECT_FALSE(Facing.selectFrontFacing);
    EXPECT_TRUE(Facing.selectBackFacing);
    EXPECT_FALSE(Facing.ignoreFacing);
    Command(CMD_SELECT_FRONT_FACING);
    EXPECT_TRUE(Facing.ignoreFacing);
    Facing = FacingOptions{};

    // The graph editor shows only scenes.
    Command(CMD_OPTIONS_GRAPH_EDITOR_WINDOW);
    EXPECT_FALSE(theToolbarOptions.graphEditor);

    // Straight to the table: the event handler acts on the flags and clears them.
    editor.redrawViews = false;
    EXPECT_TRUE(editor.HandleBaseCommand(CMD_COORDINATES_SCREEN, 0x4000, &pane));
    EXPECT_EQ(CoordinateSystem, COORDINATES_SCREEN);
    EXPECT_FALSE(editor.redrawViews);
    editor.HandleBaseCommand(CMD_COORDINATES_WORLD, 0, &pane);
    EXPECT_EQ(CoordinateSystem, COORDINATES_WORLD);
    EXPECT_TRUE(editor.redrawViews);
    CurrentCoordinateCommand = CMD_COORDINATES_SCREEN;
}

// A named step of two records: one undo takes both back, one redo does both.
TEST_F(EditKxCommands, NamedStepUndoRedoAndDiscard)
{
    int x = 1, y = 2;
    Step("move", &x, 10, &y, 20);
    ASSERT_EQ(Undo().current->previous->previous->previous, Undo().head);  // open, two records, close
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(StatusLeft(), "Undo move");
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    Command(CMD_EDIT_REDO);
    EXPECT_EQ(StatusLeft(), "Redo move");
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    // A live edit that is cancelled, open or just closed, leaves nothing to redo.
    for (bool closeFirst : {false, true}) {
        editor.BeginUndo("drag");
        editor.AddUndoRecord(std::make_unique<SetValueRecord>(&x, 99));
        if (closeFirst) {
            EXPECT_TRUE(editor.EndUndo());
        }
        editor.UndoAndDiscard();
        EXPECT_EQ(x, 10);
        EXPECT_FALSE(CanRedo());
    }
    EXPECT_FALSE(editor.EndUndo());  // none open
}

// Cancelling a step that recorded nothing keeps the user's previous edit.
TEST_F(EditKxCommands, DiscardingAnEmptyStepKeepsThePreviousEdit)
{
    int x = 1;
    Step("move", &x, 5);
    for (bool closeFirst : {false, true}) {
        editor.BeginUndo("drag");
        if (closeFirst) {
            EXPECT_FALSE(editor.EndUndo());
        }
        editor.UndoAndDiscard();
        EXPECT_EQ(x, 5);
        ASSERT_NE(Undo().current, Undo().head);
    }
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(CanRedo());
    // After an undo there is no step of its own to cancel: the redo stays.
    editor.UndoAndDiscard();
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(CanRedo());
}

TEST_F(EditKxCommands, StatusSettersAndSelectionMessage)
{
    editor.SetStatusLeft("%d items", 3);
    EXPECT_EQ(StatusLeft(), "3 items");
    const std::string longText(5000, 'a');
    editor.SetStatusRight("%s", longText.c_str());
    EXPECT_EQ(frame->GetStatusWindow()->rightText.size(), 4095u);
    editor.SetStatusValue("Scale", 2.5);
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "Scale: 2.5");

    // Kind names and actions of any length are kept whole.
    const std::string action(400, 'r');
    EXPECT_EQ(SelectionMessageText(2, nullptr, "bone", action.c_str()), "You must select a single bone to " + action + ".");
    EXPECT_EQ(SelectionMessageText(1, nullptr, "bone", "rotate"), "You have selected a .\n\nYou must select a bone to rotate.");
}

namespace {

// Script viewer answers in order; each edit appends its own text.
class ScriptedViewer : public ScriptEditService {
public:
    bool EditText(std::string* text) override
    {
        shown.push_back(*text);
        if (step >= static_cast<int>(edits.size())) return false;
        const auto& [append, before] = edits[step++];
        if (before) before();
        *text += append;
        return true;
    }
    bool Compile(const std::string& text, int* errorLine) override
    {
        *errorLine = 3;
        return text.find("bad") == std::string::npos;
    }
    std::vector<std::pair<std::string, std::function<void()>>> edits;
    std::vector<std::string> shown;
    int step = 0;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// A parse error: No reopens with the edits, Yes saves anyway.
TEST_F(EditKxCommands, EditScriptReeditThenSaveAnyway)
{
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/a.vqs";
    std::ofstream(path) << "old";
    ScriptedViewer viewer;
    viewer.edits = {{" bad", nullptr}, {" more", nullptr}};
    SetScriptEditService(&viewer);
    Answer(plat::IDNO);
    Answer(plat::IDYES);
    editor.EditScriptFile(path.c_str());
    ASSERT_EQ(viewer.shown.size(), 2u);
    EXPECT_EQ(viewer.shown[1], "old bad");
    EXPECT_EQ(ReadAll(path), "old bad more");
    EXPECT_EQ(StatusLeft(), "Script file updated");
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "a.vqs");
}

// The service's own viewer is the script viewer dialog: it opens on the
// file's text; a parse error asks, naming the line, and No reopens the
// viewer on the edited text.
TEST_F(EditKxCommands, EditScriptFileOpensTheScriptViewer)
{
    class RefusesBadLines : public ScriptEditService {
    public:
        bool Compile(const std::string& text, int* errorLine) override
        {
            *errorLine = 2;
            return text.find("bad") == std::string::npos;
        }
    } service;
    const std::string path = MakeTempFolder() + "/b.vqs";
    std::ofstream(path) << "first";
    SetScriptEditService(&service);
    const DialogResponder responder = SetDialogResponder(nullptr);
    std::vector<std::string> opened;
    auto look = plat::DialogAction::Run([&](plat::Dialog& d) { opened.push_back(d.GetText(1000)); });
    plat::Headless().QueueDialogActions({look, plat::DialogAction::TypeText(1000, "first\nbad"),
                                         plat::DialogAction::PressButton(1), look,
                                         plat::DialogAction::TypeText(1000, "first\nfine"),
                                         plat::DialogAction::PressButton(1)});
    Answer(plat::IDNO);
    editor.EditScriptFile(path.c_str());
    SetDialogResponder(responder);
    SetScriptEditService(nullptr);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_EQ(opened, (std::vector<std::string>{"first", "first\nbad"}));
    bool asked = false;
    for (const auto& box : Boxes()) asked |= box.text.find("Parse error on line 2") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadAll(path), "first\nfine");
}

// A failed save keeps the file and reopens the viewer with the edits; a file
// that cannot be read is never offered for editing.
TEST_F(EditKxCommands, EditScriptFailuresLoseNothing)
{
    const std::string folder = MakeTempFolder() + "/scripts";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/a.vqs";
    std::ofstream(path) << "old";
    std::string kept;
    ScriptedViewer viewer;
    // The folder goes away while the viewer is open, so the save fails.
    viewer.edits = {{" new",
                     [&] {
                         kept = ReadAll(path);
                         std::filesystem::remove_all(folder);
                     }},
                    {"", [&] {
                         std::filesystem::create_directory(folder);
                     }}};
    SetScriptEditService(&viewer);
    editor.EditScriptFile(path.c_str());
    ASSERT_EQ(viewer.shown.size(), 2u);
    EXPECT_EQ(viewer.shown[1], "old new");
    EXPECT_EQ(ReadAll(path), "old new");
    bool unableShown = false;
    for (const auto& box : Boxes()) unableShown |= box.text.find("Unable to write file:") != std::string::npos;
    EXPECT_TRUE(unableShown);

    ScriptedViewer second;
    second.edits = {{"text", nullptr}};
    SetScriptEditService(&second);
    const std::string missing = folder + "/missing.vqs";
    editor.EditScriptFile(missing.c_str());
    EXPECT_TRUE(second.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_THAT(Boxes().back().text, ::testing::HasSubstr("Can't read file:"));
}

namespace {

// A drawer with three shading techniques, as a GL drawer with both kinds of
// shader programs lists them.
class TechniqueDrawer : public Draw3D {
public:
    int GetProgramKindCount() override { return 3; }
    int GetProgramKindIndex() override { return index; }
    bool ClearMaterialKind(int value) override
    {
        index = value;
        return true;
    }
    int GetCurrentProgramKind() override { return kinds[index]; }
    const char* GetMaterialPassName() override { return names[index]; }
    bool SelectProgramKind(int kind) override
    {
        preferred = kind;
        return true;
    }
    int index = 0, preferred = 0;
    const int kinds[3] = {0, 3, 2};
    const char* names[3] = {"OpenGL Materials", "GLSL", "ARB fragment program"};
};

} // namespace

// 405 steps the view drawer through its techniques and back to the first;
// the display options follow, and the status line names the technique.
TEST_F(EditKxCommands, ShadingTechniqueStepsAndWraps)
{
    TechniqueDrawer drawer;
    Draw3D* savedScreen = theDrawers.screenDrawer;
    const ViewOptions savedOptions = theViewOptions.workspace;
    theDrawers.screenDrawer = &drawer;
    const struct {
        int index;
        const char* status;
        bool shaders, glsl;
    } steps[] = {
        {1, "Using GLSL", true, true},
        {2, "Using ARB fragment program", true, false},
        {0, "Using OpenGL Materials", false, false},
        {1, "Using GLSL", true, true},
    };
    for (const auto& step : steps) {
        frame->GetStatusWindow()->rightText = "old";
        EXPECT_EQ(Command(CMD_VIEW_STEP_SHADING), 1);
        EXPECT_EQ(drawer.index, step.index);
        EXPECT_EQ(StatusLeft(), step.status);
        EXPECT_EQ(frame->GetStatusWindow()->rightText, "");
        EXPECT_EQ(theViewOptions.workspace.useShaders, step.shaders) << step.status;
        EXPECT_EQ(theViewOptions.workspace.preferGLSL, step.glsl) << step.status;
    }
    // Shader programs switched back on later take the technique last chosen.
    EXPECT_EQ(drawer.preferred, 3);
    theDrawers.screenDrawer = savedScreen;
    theViewOptions.workspace = savedOptions;
}

namespace {

class PreviewRequest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FrameCommands().clear();
        plat::RegisterClass("Kestrix", RecordingFrameProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* main = plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true);
        frame = std::make_unique<FrameWindow>(main);
        theFrame = frame.get();
        plat::Window* views = plat::CreateWindow("Kestrix-OpenGL", "", main, plat::Rect{0, 0, 401, 301}, true);
        graphics = std::make_unique<GraphicsWindow>(views, nullptr);
        theGraphicsWindow = graphics.get();
    }
    void TearDown() override
    {
        theGraphicsWindow = nullptr;
        graphics.reset();
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<GraphicsWindow> graphics;
};

} // namespace

// Print and render requests name the requester, take the current pane's view
// and clay flag, and switch to the preview editor.
TEST_F(PreviewRequest, PrintAndRenderRequests)
{
    EditKx* editor = graphics->objectEditor.get();
    EditPreview* preview = graphics->previewEditor.get();
    ViewPane* pane = graphics->currentPane;
    ASSERT_TRUE(editor && preview && pane);
    pane->clay = true;
    pane->view.size = 77;

    editor->StartPrint();
    EXPECT_EQ(preview->requester, editor);
    EXPECT_TRUE(preview->printPreview);
    EXPECT_TRUE(preview->printWhenDone);
    EXPECT_TRUE(preview->askOutputSettings);
    EXPECT_TRUE(preview->savedClay[0]);
    EXPECT_EQ(preview->firstView.size, 77);
    EXPECT_TRUE(editor->previewPending);
    EXPECT_NE(std::find(FrameCommands().begin(), FrameCommands().end(), 307u), FrameCommands().end());

    pane->clay = false;
    EXPECT_TRUE(editor->PrepareRenderPreview(false, 42));
    EXPECT_FALSE(preview->printPreview);
    EXPECT_FALSE(preview->printWhenDone);
    EXPECT_FALSE(preview->askOutputSettings);
    EXPECT_FALSE(preview->savedClay[0]);
    EXPECT_EQ(preview->requestArgument, 42);
    EXPECT_EQ(preview->pageSetupState, 2);  // page set-up is for printing only
    editor->StartPrintPreview();
    EXPECT_EQ(preview->pageSetupState, 0);
}

// The render command asks with the element bound to the pane: none in the
// base, never a number the preview would take for an element.
TEST_F(PreviewRequest, RenderCommandPassesThePanesBoundElement)
{
    EditKx* editor = graphics->objectEditor.get();
    EditPreview* preview = graphics->previewEditor.get();
    ViewPane* pane = graphics->currentPane;
    ASSERT_TRUE(editor && preview && pane);
    editor->HandleBaseCommand(CMD_RENDER_IMAGE, 0, pane);
    EXPECT_EQ(preview->requestArgument, 0);
    EXPECT_TRUE(preview->askOutputSettings);
    int camera = 0;
    pane->boundElement = &camera;
    editor->HandleBaseCommand(CMD_RENDER_IMAGE, 0, pane);
    EXPECT_EQ(preview->requestArgument, reinterpret_cast<intptr_t>(&camera));
    // Binding or dropping a user view drops the element.
    editor->BindUserView(0, nullptr, nullptr);
    EXPECT_EQ(pane->boundElement, nullptr);
}

// The bar shows the shared options as the commands leave them.
TEST_F(EditKxCommands, MenuStatesFollowTheCommands)
{
    plat::Menu* bar = plat::CreateMenu();
    plat::Menu* options = plat::CreatePopupMenu();
    plat::AppendMenu(options, 0, CMD_OPTIONS_BACKSIDE, "&Backside");
    plat::AppendMenu(options, 0, CMD_EDIT_UNDO, "&Undo\tCtrl+Z");
    plat::AppendMenu(options, 0, CMD_DEBUG_SHOW_NORMALS, "Show &Normals");
    plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<uintptr_t>(options), "&Options");
    const bool backSides = DrawBackSides;
    Command(CMD_OPTIONS_BACKSIDE);
    Command(CMD_DEBUG_SHOW_NORMALS);
    editor.UpdateBaseMenuStates(bar);
    EXPECT_EQ((plat::GetMenuState(bar, CMD_OPTIONS_BACKSIDE, 0) & plat::MF_CHECKED) != 0, !backSides);
    EXPECT_TRUE(plat::GetMenuState(bar, CMD_DEBUG_SHOW_NORMALS, 0) & plat::MF_CHECKED);
    EXPECT_TRUE(plat::GetMenuState(bar, CMD_EDIT_UNDO, 0) & plat::MF_GRAYED);  // nothing to undo
    int x = 0;
    Step("move", &x, 1);
    editor.UpdateBaseMenuStates(bar);
    EXPECT_FALSE(plat::GetMenuState(bar, CMD_EDIT_UNDO, 0) & plat::MF_GRAYED);
    Command(CMD_OPTIONS_BACKSIDE);
    Command(CMD_DEBUG_SHOW_NORMALS);
    plat::DestroyMenu(bar);
}

// The foreign-file options start as the formats expect them: offsets kept and
// textured points split, no import log and no dummy keyframer; each command
// flips its switch and the bar shows it.
TEST_F(EditKxCommands, ImportOptionsStartAsTheFormatsExpectAndFollowTheirCommands)
{
    plat::Menu* bar = plat::CreateMenu();
    plat::Menu* debug = plat::CreatePopupMenu();
    const std::pair<int32_t, bool*> options[] = {{CMD_DEBUG_LOG_FILE_IMPORT, &LogFileImport},
                                                 {CMD_DEBUG_3DS_OFFSETS, &Keep3DSOffsets},
                                                 {CMD_DEBUG_SPLIT_TEXTURED_3DS_POINTS, &SplitTextured3DSPoints},
                                                 {CMD_DEBUG_DUMMY_3DS_KDATA, &Dummy3DSKData},
                                                 {CMD_DEBUG_SCALE_MTL_COLORS, &ScaleMTLColors}};
    for (const auto& [id, flag] : options) plat::AppendMenu(debug, 0, id, "option");
    plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<uintptr_t>(debug), "&Debug");
    editor.UpdateBaseMenuStates(bar);
    const bool atStart[] = {false, true, true, false, false};
    for (size_t i = 0; i < std::size(options); i++) {
        EXPECT_EQ(*options[i].second, atStart[i]) << options[i].first;
        EXPECT_EQ((plat::GetMenuState(bar, options[i].first, 0) & plat::MF_CHECKED) != 0, atStart[i]);
        Command(options[i].first);
        EXPECT_EQ(*options[i].second, !atStart[i]);
        Command(options[i].first);
    }
    plat::DestroyMenu(bar);
}

namespace {

// Compiles every file to a script of one kind.
class KindCompiler : public ScriptEditService {
public:
    std::unique_ptr<MenuScript> CompileFile(const char*, int* kind) override
    {
        *kind = compiledKind;
        return std::make_unique<MenuScript>();
    }
    int compiledKind = SCRIPT_PLAIN;
};

} // namespace

// Which kinds the Scripts menu runs, in the object editor and elsewhere.
TEST_F(EditKxCommands, MenuScriptKinds)
{
    KindCompiler compiler;
    SetScriptEditService(&compiler);
    const struct {
        int kind;
        bool objectDocument;
        const char* refusal;  // null: accepted
    } cases[] = {
        {SCRIPT_PLAIN, false, nullptr},
        {SCRIPT_OBJECT_COMMAND, true, nullptr},
        {SCRIPT_OBJECT_COMMAND, false, "Object command scripts can only run in the object editor"},
        {SCRIPT_OBJECT_EXPORT, true, nullptr},
        {SCRIPT_OBJECT_EXPORT, false, "Object export scripts can only run in the object editor"},
        {SCRIPT_PARAMETRIC_MESH, true, "Parameteric mesh plug-in scripts cannot be run from the menu"},
        {SCRIPT_CONTROLLER_EXPRESSION, true, "Controller expression scripts cannot be run from the menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        compiler.compiledKind = c.kind;
        project.editedScreen = c.objectDocument ? &object : nullptr;
        const size_t boxes = Boxes().size();
        std::unique_ptr<MenuScript> script = editor.LoadMenuScript("x.vqs");
        EXPECT_EQ(script == nullptr, c.refusal != nullptr);
        if (c.refusal) {
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.refusal);
        }
    }

    // Run from the object editor: queued and first among the recent scripts.
    compiler.compiledKind = SCRIPT_OBJECT_COMMAND;
    project.editedScreen = &object;
    editor.RunScriptCommand(CMD_SCRIPT_RUN, "/tmp/run.vqs");
    EXPECT_TRUE(thePendingScriptRun.pending);
    ASSERT_FALSE(theRecentScripts.paths.empty());
    EXPECT_EQ(theRecentScripts.paths[0], "/tmp/run.vqs");
    delete thePendingScriptRun.script;
    thePendingScriptRun = PendingScriptRunRecord{};
}

// The Debug menu's counters live with the program-wide switches, where the
// ray tracer reads them; each command raises one and reports it.
TEST_F(EditKxCommands, DebugCountersAreRaisedWhereTheRayTracerReadsThem)
{
    const DebugCounters before = theDebugCounters;
    Command(CMD_DEBUG_A);
    EXPECT_EQ(StatusLeft(), "DebugA = " + std::to_string(before.a + 1));
    Command(CMD_DEBUG_C);
    Command(CMD_DEBUG_C);
    EXPECT_EQ(StatusLeft(), "DebugC = " + std::to_string(before.c + 2));
    EXPECT_EQ(theDebugCounters.a, before.a + 1);
    EXPECT_EQ(theDebugCounters.c, before.c + 2);
    EXPECT_EQ(theDebugCounters.b, before.b);
    EXPECT_NE(StatusWindow::VersionText().find("C=" + std::to_string(before.c + 2)), std::string::npos);
    theDebugCounters = before;
}

TEST_F(EditKxCommands, MultiThreadedSwitchesTheRayTracersThreadsWhereItReadsThem)
{
    const bool before = theQelRenderSettings.multiThreaded;
    Command(CMD_RENDER_MULTITHREADED);
    EXPECT_NE(theQelRenderSettings.multiThreaded, before);
    EXPECT_EQ(QelThreadCount(8, 0, theQelRenderSettings.multiThreaded), before ? 0 : 8);
    Command(CMD_RENDER_MULTITHREADED);
    EXPECT_EQ(theQelRenderSettings.multiThreaded, before);
}
