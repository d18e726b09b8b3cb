// The editors' dialog commands: each asks for its dialog by template, and
// only an OK changes what the dialog edits.
#include "app/AppState.h"
#include "anim/sound/SoundObject.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "draw/ViewOverlays.h"
#include "draw/soft/ScanlineRenderer.h"
#include "edit/base/EditKx.h"
#include "edit/preview/EditTitle.h"
#include "edit/base/ViewPane.h"
#include "foundation/Trace.h"
#include "model/GlobalData.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "render/Renderer.h"
#include "render/ScanlineBase.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives editor commands that open dialogs or file pickers without a screen and checks what each
// leaves behind. A test installs a responder, Command sends an id to the editor's base command
// table, and the responder receives the template name and the dialog as an untyped pointer, edits
// the dialog through As, and returns the button pressed. The test then compares project, object
// and program-wide settings with what that button should give. Those settings outlive a test, so
// SetUp copies them and TearDown puts them back; renderer globals are saved by the tests that
// change them.
class DialogCommands : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        CreateGlobalData();
        project.editedScreen = &object;
        editor.project = &project;
        savedGui = theSettings;
        savedOptions = theGuiOptions;
        savedViews = theViewOptions;
        savedGrid = ProgramGridSettings;
        savedTrace = theTraceSettings;
        savedGhosts = theGhostSettings;
        savedFilter = theAAFilterIndex;
    }
    void TearDown() override
    {
        // Responders are lambdas that capture a test's locals by reference. Those locals are gone
        // by now, so the responder must not stay installed for a later dialog.
        SetDialogResponder(nullptr);
        // object is declared after project and so is destroyed before it; clearing the pointer
        // keeps project from holding the address of a dead object.
        project.editedScreen = nullptr;
        theFrame = nullptr;
        theSettings = savedGui;
        theGuiOptions = savedOptions;
        theViewOptions = savedViews;
        ProgramGridSettings = savedGrid;
        theTraceSettings = savedTrace;
        theGhostSettings = savedGhosts;
        theAAFilterIndex = savedFilter;
        // Not among the saved copies: the toolbar options go back to their defaults, whatever they
        // were before the test.
        theToolbarOptions = ToolbarOptions{};
        HeadlessTest::TearDown();
    }

    // Straight to the table, so that the refresh flags can be seen before an
    // event handler acts on them.
    void Command(int32_t id)
    {
        // Cleared first so that a true flag afterwards can only come from this command.
        editor.redrawViews = false;
        // A failed ASSERT here returns from Command only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(editor.HandleBaseCommand(id, 0, &pane)) << id;
    }

    std::unique_ptr<FrameWindow> frame;
    Project project;
    Object object;
    EditTitle editor;
    ViewPane pane;
    AppSettings savedGui;
    GUISettings savedOptions;
    ViewOptionSets savedViews;
    GridSettings savedGrid;
    TraceSettings savedTrace;
    GhostSettings savedGhosts;
    int32_t savedFilter = 1;
};

// The subject must have been turned into a void pointer from a BaseDialog pointer, because the
// static_cast undoes exactly that conversion. The dynamic_cast then checks the real kind. A
// mismatch throws, since a reference result leaves no way to return nothing.
template <typename T>
T& As(void* subject)
{
    T* dialog = dynamic_cast<T*>(static_cast<BaseDialog*>(subject));
    if (!dialog) throw std::runtime_error("the dialog is not of the expected kind");
    return *dialog;
}

// One command: the template it shows, what the user changes in the dialog,
// the value that shows whether the change arrived, and whether an OK redraws.
struct DialogCase {
    int32_t command;
    const char* templateName;
    // Runs for Cancel as well as OK, so a Cancel pass proves that an edited dialog is dropped, not
    // merely an untouched one.
    std::function<void(void*)> change;
    // Must be false before the case starts, because the Cancel pass comes first and expects false.
    std::function<bool()> changed;
    bool redraws;
};

} // namespace

TEST_F(DialogCommands, OKAppliesTheChangeAndCancelLeavesEverything)
{
    Renderer first("Scanline", nullptr), second("OpenGL", nullptr);
    const std::vector<Renderer*> savedList = RendererList;
    Renderer* const savedCurrent = CurrentRenderer;
    const int32_t savedIndex = CurrentRendererIndex;

    // Each change has to pick a value that differs from the starting one, or the Cancel pass would
    // fail. For the layers, ~8 clears bit 3 of the mask (1 << 3 is 8), which is why layer 3 is the
    // one tested.
    const std::vector<DialogCase> cases = {
        {CMD_FILE_CONFIGURE_UI, "ConfigureGUI", [](void* s) { As<ConfigureGUIDialog>(s).values.Flag(1031) = false; },
         [] { return !theGuiOptions.ShowGrid && !(theSettings.guiSettings & GUI_SHOW_GRID); }, false},
        {CMD_VIEW_PREFERENCES, "EditViewport", [](void* s) { As<EditViewportDialog>(s).workspace.fog = true; },
         [] { return theViewOptions.workspace.fog; }, true},
        {CMD_VIEW_Z_LIMITS, "EditEnvironmentAdv", [](void* s) { As<EnvironmentDialogAdv>(s).nearClip = 5.0f; },
         [this] { return project.nearClip == 5.0f; }, true},
        {CMD_OPTIONS_GHOST_SETTINGS, "EditGhostSettings", [](void* s) { As<GhostSettingsDialog>(s).values.count = 7; },
         [] { return theGhostSettings.count == 7; }, true},
        {CMD_OPTIONS_GRID, "EditGridSettings", [](void* s) { As<GridSettingsDialog>(s).values.objectSpacing = 25.0f; },
         [] { return ProgramGridSettings.objectSpacing == 25.0f; }, true},
        {CMD_OPTIONS_LAYERS, "EditLayers", [](void* s) { As<EditLayersDialog>(s).visibleMask &= ~8; },
         [this] { return !object.GetLayerTable()->IsVisible(3); }, true},
        {CMD_WINDOW_PROJECT_INFO, "ProjectDescription",
         [](void* s) { As<ProjectDescriptionDialog>(s).description = "Two cubes"; },
         [this] { return project.description == "Two cubes"; }, false},
        {CMD_RENDER_RENDERER, "EDITRENDERER", [](void* s) { As<PickRendererDialog>(s).current = 1; },
         [&second] { return CurrentRenderer == &second && CurrentRendererIndex == 1; }, false},
        {CMD_DEBUG_TRACE_LOG, "EditTraceLog", [](void* s) { As<TraceLogDialog>(s).values.level = 3; },
         [] { return theTraceSettings.level == 3; }, false},
        {CMD_EDIT_DEFAULT_MATERIAL, "EditMaterialAdvanced",
         [](void* s) { As<MaterialDialog>(s).front->ambientFactor = 0.9f; },
         [] { return theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT)->front->ambientFactor == 0.9f; }, false},
    };
    for (const DialogCase& c : cases) {
        // Cancel has to come before OK: nothing undoes an accepted change between passes. With the
        // ghost count, Cancel must leave it other than 7 and OK then makes it 7; in the reverse
        // order the Cancel pass would still find 7.
        for (int answer : {DIALOG_CANCEL, DIALOG_OK}) {
            SCOPED_TRACE(std::string(c.templateName) + (answer == DIALOG_OK ? " OK" : " Cancel"));
            // Set afresh for each pass, because OK in the renderer case moves the current renderer
            // to index 1, which is second in this list.
            RendererList = {&first, &second};
            CurrentRenderer = &first;
            CurrentRendererIndex = 0;
            std::vector<std::string> asked;
            SetDialogResponder([&](const char* name, void* subject) {
                asked.push_back(name);
                c.change(subject);
                return answer;
            });
            Command(c.command);
            // Comparing the whole list checks the template name and also that the dialog was asked
            // for exactly once.
            EXPECT_EQ(asked, std::vector<std::string>{c.templateName});
            EXPECT_EQ(c.changed(), answer == DIALOG_OK);
            EXPECT_EQ(editor.redrawViews, answer == DIALOG_OK && c.redraws);
        }
    }
    // first and second live on this test's stack, so the globals must stop pointing at them before
    // it returns.
    RendererList = savedList;
    CurrentRenderer = savedCurrent;
    CurrentRendererIndex = savedIndex;
}

// The statistics dialog shows the document and changes nothing either way.
TEST_F(DialogCommands, ObjectInfoShowsTheDocument)
{
    auto* mesh = new MeshCom;
    object.AddComponent(mesh);
    object.SetName("Box");
    for (int answer : {DIALOG_OK, DIALOG_CANCEL}) {
        // Starts empty in each pass, so a command that never shows the dialog fails the comparison
        // below.
        std::string title;
        SetDialogResponder([&](const char* name, void* subject) {
            EXPECT_STREQ(name, "ShowObjectInfo");
            auto& dialog = As<ObjectInfoDialog>(subject);
            title = dialog.className + ": " + dialog.name;
            return answer;
        });
        Command(CMD_OPTIONS_INFO);
        EXPECT_EQ(title, std::string(object.GetClassName()) + ": Box");
        EXPECT_FALSE(editor.redrawViews);
    }
}

// The list shows every item; OK selects those the user chose and deselects
// the rest. While the list runs the "List Items" button shows pressed.
TEST_F(DialogCommands, ItemListSelectsByName)
{
    auto* a = new MeshCom;
    auto* b = new MeshCom;
    a->SetName("zeta");
    b->SetName("alpha");
    object.AddComponent(a);
    object.AddComponent(b);
    // The starting selection is the opposite of what the responder chooses, so OK must both
    // deselect a and select b, while Cancel must leave a selected and b not.
    a->SetSelected(true);
    for (int answer : {DIALOG_CANCEL, DIALOG_OK}) {
        bool pressed = false;
        SetDialogResponder([&](const char* name, void* subject) {
            EXPECT_STREQ(name, "EDITITEMLIST");
            // Sampled inside the responder because the pressed state lasts only while the dialog
            // runs; after the command both the flag and the button must be back to off.
            pressed = theToolbarOptions.itemListRunning && theGlobalToolbar.GetState(CMD_ITEM_LIST) == 1;
            auto& dialog = As<ItemListDialog>(subject);
            EXPECT_EQ(dialog.items.size(), 2u);
            // selected runs parallel to items. Matching by pointer avoids relying on the order in
            // which the dialog lists them.
            for (size_t i = 0; i < dialog.items.size(); i++) dialog.selected[i] = dialog.items[i] == b;
            return answer;
        });
        Command(CMD_ITEM_LIST);
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(theToolbarOptions.itemListRunning);
        EXPECT_EQ(theGlobalToolbar.GetState(CMD_ITEM_LIST), 0);
        EXPECT_EQ(a->IsSelected(), answer != DIALOG_OK);
        EXPECT_EQ(b->IsSelected(), answer == DIALOG_OK);
        EXPECT_EQ(editor.redrawViews, answer == DIALOG_OK);
    }
}

// AA Setup runs the filter dialog of the scanline renderer only.
TEST_F(DialogCommands, AASetupRunsTheCurrentRenderersFilter)
{
    const std::vector<Renderer*> savedList = RendererList;
    Renderer* const savedCurrent = CurrentRenderer;
    const int32_t savedIndex = CurrentRendererIndex;
    ScanlineRenderer scanline("Scanline", nullptr, nullptr);
    Renderer plain("OpenGL", nullptr);
    int asked = 0;
    SetDialogResponder([&](const char* name, void* subject) {
        EXPECT_STREQ(name, "EDITAAFILTER");
        asked++;
        As<AAFilterDialog>(subject).filter = 3;
        return DIALOG_OK;
    });
    // The current pointer and index are always changed together to match this list: plain is 0,
    // scanline is 1.
    RendererList = {&plain, &scanline};
    CurrentRenderer = &plain;
    CurrentRendererIndex = 0;
    Command(CMD_RENDER_AA_SETUP);
    EXPECT_EQ(asked, 0);
    // savedFilter still holds the value from SetUp, so this shows the command left the filter
    // alone. TearDown restores it after the change to 3.
    EXPECT_EQ(theAAFilterIndex, savedFilter);
    CurrentRenderer = &scanline;
    CurrentRendererIndex = 1;
    Command(CMD_RENDER_AA_SETUP);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(theAAFilterIndex, 3);
    RendererList = savedList;
    CurrentRenderer = savedCurrent;
    CurrentRendererIndex = savedIndex;
}

// The developers' play commands on the silent player: a file that does not
// open, and one that plays to its end.
TEST_F(DialogCommands, PlaySoundReportsWhatWentWrong)
{
    const std::string missing = std::string(KX_TEST_DATA_DIR) + "/sound/missing.wav";
    // The pick is queued before the command, which takes it as the answer to its file picker.
    plat::Headless().QueuePick(missing);
    Command(CMD_DEBUG_PLAY_SOUND_FILE);
    // An ASSERT, because the next line indexes the first box and must not run on an empty list.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Can't open sound file \"" + missing + "\"");
    ASSERT_FALSE(plat::Headless().shownPickers.empty());
    EXPECT_EQ(plat::Headless().shownPickers.back().filter, "WAV (*.wav)|*.wav");

    const std::string tone = std::string(KX_TEST_DATA_DIR) + "/sound/tone.wav";
    plat::Headless().sound.SetLength(tone, 250);
    plat::Headless().QueuePick(tone);
    Command(CMD_DEBUG_PLAY_SOUND_FILE);
    // Still the one box from the missing file: playing the tone adds none.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(plat::Headless().sound.IsOpen());

    // The sound test shows why a file does not open, and plays one that does.
    plat::Headless().QueuePick(missing);
    Command(CMD_DEBUG_SOUND_TEST);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Can't open sound file \"" + missing + "\".\n");
    plat::Headless().QueuePick(tone);
    Command(CMD_DEBUG_SOUND_TEST);
    plat::Headless().QueuePick("");
    Command(CMD_DEBUG_SOUND_TEST);
    EXPECT_EQ(Boxes().size(), 2u);
    // The tone was opened once by each of the two commands; the attempts on the missing file do
    // not count.
    EXPECT_EQ(plat::Headless().sound.opens, 2);
}
