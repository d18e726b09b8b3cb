// Check marks and enables set when the user opens the menu bar, through each
// editor's UpdateMenus as the menu-initialisation event runs it; and the view
// popup, whose first entry follows the frame's layout.
#include "ShellFixture.h"

#include "foundation/CommandIds.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "program/MainWndProc.h"
#include "app/MaterialPane.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/ToolbarStates.h"
#include "app/ViewPopupMenu.h"
#include "edit/object/Edit3D.h"
#include "edit/base/EditKx.h"
#include "edit/scene/EditScene.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"
#include "app/WinEvent.h"
#include "app/Settings.h"
#include "model/Clipboard.h"
#include "draw/Material.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// An entry by command id, or by position with a leading '@' ("@20").
struct Ref {
    plat::Menu* const* menu;
    uint32_t item;
    bool byPosition = false;
};

class MenuStates : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        plat::ResetMenus();
        ASSERT_NE(Build(800, 600), nullptr);
        BuildMenuBars();
        SetCurrentProject(NewUntitledProject());
    }
    void TearDown() override
    {
        ScenePlaybackRunning = false;
        while (CurrentProject) CloseProject(CurrentProject);
        DestroyMenuBars();
        ShellTest::TearDown();
    }
    // Switches to the editor of the mode and opens its menu bar.
    EditKx* Open(int mode)
    {
        ChangeEditMode(mode, true);
        EditKx* editor = theGraphicsWindow->currentEditor;
        EXPECT_NE(editor, nullptr);
        if (editor) editor->UpdateMenus();
        return editor;
    }
    static uint32_t State(const plat::Menu* menu, uint32_t item, bool byPosition = false)
    {
        return plat::GetMenuState(menu, item, byPosition ? plat::MF_BYPOSITION : plat::MF_BYCOMMAND);
    }
    static bool Greyed(const plat::Menu* menu, uint32_t item, bool byPosition = false)
    {
        const uint32_t state = State(menu, item, byPosition);
        EXPECT_NE(state, 0xFFFFFFFFu) << item;
        return (state & plat::MF_GRAYED) != 0;
    }
    static bool Checked(const plat::Menu* menu, uint32_t item)
    {
        const uint32_t state = State(menu, item);
        EXPECT_NE(state, 0xFFFFFFFFu) << item;
        return (state & plat::MF_CHECKED) != 0;
    }
    // The ids among those given that are greyed (positions as 100000 + position).
    static std::vector<uint32_t> GreyedOf(const plat::Menu* menu, const std::vector<uint32_t>& ids)
    {
        std::vector<uint32_t> greyed;
        for (uint32_t id : ids) {
            const bool position = id >= 100000;
            if (Greyed(menu, position ? id - 100000 : id, position)) greyed.push_back(id);
        }
        return greyed;
    }
};

constexpr uint32_t At(uint32_t position) { return 100000 + position; }

TEST_F(MenuStates, SaveAndPrintEntriesFollowTheEditorAndTheProjectsPath)
{
    const std::vector<uint32_t> fileIds = {CMD_FILE_SAVE, CMD_FILE_SAVE_AS, CMD_FILE_SAVE_ALL, CMD_FILE_PRINT_PREVIEW,
                                           CMD_FILE_PRINT};
    Open(EDIT_TITLE);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), fileIds);
    EXPECT_TRUE(Greyed(theMenus.window, CMD_WINDOW_PROJECT_INFO));
    // Start-up greys the title bar's Mode menu while it opens the first project.
    EnableTitleModeMenu(false);
    EXPECT_TRUE(Greyed(theMenus.titleBar, 2, true));
    EnableTitleModeMenu(true);
    EXPECT_FALSE(Greyed(theMenus.titleBar, 2, true));

    Open(EDIT_OBJECT);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{CMD_FILE_SAVE}));
    EXPECT_FALSE(Greyed(theMenus.window, CMD_WINDOW_PROJECT_INFO));
    CurrentProject->path = "/tmp/saved.vqm";
    Open(EDIT_OBJECT);
    EXPECT_TRUE(GreyedOf(theMenus.file, fileIds).empty());

    Open(EDIT_BROWSER);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{CMD_FILE_PRINT_PREVIEW}));
    Open(EDIT_PREVIEW);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{CMD_FILE_PRINT_PREVIEW}));
    // No renderer with an AA set-up is current.
    EXPECT_TRUE(Greyed(theMenus.previewRender, CMD_RENDER_AA_SETUP));
}

TEST_F(MenuStates, ObjectEditorEntriesFollowItsModeAndTheEditedMorphTarget)
{
    const std::vector<uint32_t> editIds = {At(20),
                                           At(21),
                                           At(22),
                                           CMD_EDIT_FIX_NORMALS,
                                           CMD_EDIT_MERGE_POINTS,
                                           CMD_EDIT_EDGE_PROPERTIES,
                                           CMD_EDIT_FILL_HOLES,
                                           CMD_EDIT_FLATTEN,
                                           CMD_EDIT_CONNECT_EDGES,
                                           CMD_SELECT_GROW_FACES,
                                           CMD_SELECT_ORPHANS};
    const std::vector<uint32_t> buildIds = {
        CMD_BUILD_GROUP,        CMD_BUILD_CONVERT_TO_SPLINE, CMD_BUILD_JOIN_SOLIDS,          CMD_BUILD_REFERENCE_IMAGE,
        CMD_BUILD_SPLIT_SOLIDS, CMD_BUILD_SMOOTH_OBJECT,     CMD_BUILD_CONVERT_TO_SUBDIVIDED};
    struct Case {
        const char* name;
        int32_t mode;
        bool morph;
        std::vector<uint32_t> editGreyed, buildGreyed;
    } cases[] = {
        {"edit",
         0,
         false,
         {CMD_EDIT_MERGE_POINTS, CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES, CMD_EDIT_FLATTEN,
          CMD_EDIT_CONNECT_EDGES, CMD_SELECT_GROW_FACES, CMD_SELECT_ORPHANS},
         {}},
        {"edit, morph target",
         0,
         true,
         {CMD_EDIT_MERGE_POINTS, CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES, CMD_EDIT_FLATTEN,
          CMD_EDIT_CONNECT_EDGES, CMD_SELECT_GROW_FACES, CMD_SELECT_ORPHANS},
         {CMD_BUILD_JOIN_SOLIDS, CMD_BUILD_SPLIT_SOLIDS, CMD_BUILD_SMOOTH_OBJECT}},
        {"axis",
         1,
         false,
         {At(20), At(21), CMD_EDIT_MERGE_POINTS, CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES, CMD_EDIT_FLATTEN,
          CMD_EDIT_CONNECT_EDGES, CMD_SELECT_GROW_FACES, CMD_SELECT_ORPHANS},
         buildIds},
        {"viewpoint",
         2,
         false,
         {At(20), At(21), At(22), CMD_EDIT_MERGE_POINTS, CMD_EDIT_EDGE_PROPERTIES, CMD_EDIT_FILL_HOLES,
          CMD_EDIT_FLATTEN, CMD_EDIT_CONNECT_EDGES, CMD_SELECT_GROW_FACES, CMD_SELECT_ORPHANS},
         buildIds},
        {"point edit",
         3,
         false,
         {At(20), At(21), At(22), CMD_EDIT_FIX_NORMALS},
         {CMD_BUILD_GROUP, CMD_BUILD_JOIN_SOLIDS, CMD_BUILD_SPLIT_SOLIDS, CMD_BUILD_SMOOTH_OBJECT,
          CMD_BUILD_CONVERT_TO_SUBDIVIDED}},
        {"point edit, morph target",
         3,
         true,
         {At(20), At(21), At(22), CMD_EDIT_FIX_NORMALS, CMD_EDIT_MERGE_POINTS, CMD_EDIT_CONNECT_EDGES},
         {CMD_BUILD_GROUP, CMD_BUILD_JOIN_SOLIDS, CMD_BUILD_SPLIT_SOLIDS, CMD_BUILD_SMOOTH_OBJECT,
          CMD_BUILD_CONVERT_TO_SUBDIVIDED}},
    };
    auto* editor = dynamic_cast<Edit3D*>(Open(EDIT_OBJECT));
    ASSERT_NE(editor, nullptr);
    auto* object = static_cast<Object*>(editor->object);
    ASSERT_NE(object, nullptr);
    auto target = object->NewMorphTarget();
    target->SetName("smile");
    MorphTarget* smile = target.get();
    ASSERT_TRUE(object->AddMorphTarget(target.release()));
    for (const Case& c : cases) {
        editor->state.mode = c.mode;
        object->SelectMorphTargetQuietly(c.morph ? smile : nullptr);
        editor->UpdateMenus();
        EXPECT_EQ(GreyedOf(theMenus.object.edit, editIds), c.editGreyed) << c.name;
        EXPECT_EQ(GreyedOf(theMenus.objectBuild, buildIds), c.buildGreyed) << c.name;
    }
    object->SelectMorphTargetQuietly(nullptr);
}

TEST_F(MenuStates, CopyMaterialNeedsAChosenMaterialAndPasteACopiedOne)
{
    auto* editor = dynamic_cast<Edit3D*>(Open(EDIT_OBJECT));
    ASSERT_NE(editor, nullptr);
    auto* object = static_cast<Object*>(editor->object);
    MaterialWindow* pane = theFrame->materials();
    ASSERT_NE(pane, nullptr);
    SetMaterialClipboard(nullptr);
    pane->objectList = true;
    pane->objectSelection = 0;

    // An empty list: only its "New" row can be chosen.
    editor->UpdateMenus();
    EXPECT_TRUE(Greyed(theMenus.object.edit, CMD_EDIT_COPY_SPECIAL));
    EXPECT_TRUE(Greyed(theMenus.object.edit, CMD_EDIT_PASTE_SPECIAL));

    object->AddMaterial(std::make_unique<Material>("red"));
    editor->UpdateMenus();
    EXPECT_FALSE(Greyed(theMenus.object.edit, CMD_EDIT_COPY_SPECIAL));
    EXPECT_TRUE(Greyed(theMenus.object.edit, CMD_EDIT_PASTE_SPECIAL)) << "nothing copied yet";

    SetMaterialClipboard(pane->GetSelectedMaterial());
    pane->objectSelection = 1; // the "New" row
    editor->UpdateMenus();
    EXPECT_TRUE(Greyed(theMenus.object.edit, CMD_EDIT_COPY_SPECIAL));
    EXPECT_FALSE(Greyed(theMenus.object.edit, CMD_EDIT_PASTE_SPECIAL));
    SetMaterialClipboard(nullptr);
    pane->objectSelection = 0;
}

TEST_F(MenuStates, ViewLayoutChecksItsEntryAndUnknownLayoutsKeepTheMark)
{
    struct Case {
        int32_t layout;
        uint32_t checked;
    } cases[] = {{21, CMD_VIEW_ALL},         {2, CMD_VIEW_RIGHT},        {7, CMD_VIEW_RIGHT},
                 {12, CMD_VIEW_PERSPECTIVE}, {16, CMD_VIEW_PERSPECTIVE}, {18, CMD_VIEW_TWO}};
    Open(EDIT_OBJECT);
    for (const Case& c : cases) {
        theFrame->viewLayout = c.layout;
        UpdateMenuStates();
        for (plat::Menu* view : {theMenus.object.view, theMenus.scene.view, theMenus.browserView})
            for (uint32_t id : {601u, 605u, 609u, 622u})
                EXPECT_EQ(Checked(view, id), id == c.checked) << c.layout << " " << id;
    }
}

TEST_F(MenuStates, PlaybackLeavesOnlyTheAnimationEditorsOwnMode)
{
    struct Case {
        int mode;
        bool playing;
        std::vector<uint32_t> greyed;
    } cases[] = {
        {EDIT_SEQUENCE, true, {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SCENE, CMD_MODE_BROWSER}},
        {EDIT_SEQUENCE, false, {}},
        {EDIT_SCENE, true, {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SEQUENCE, CMD_MODE_BROWSER}},
        {EDIT_SCENE, false, {}},
    };
    for (const Case& c : cases) {
        // Activation stops the player: playback starts once the editor runs.
        EditKx* editor = Open(c.mode);
        SetPlayerState(c.playing ? 1 : 0);
        if (editor) editor->UpdateMenus();
        EXPECT_EQ(GreyedOf(theMenus.mode,
                           {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SEQUENCE, CMD_MODE_SCENE, CMD_MODE_BROWSER}),
                  c.greyed)
            << c.mode << c.playing;
    }
    SetPlayerState(0);
    // The scene has no elements selected: its element entries are greyed.
    EXPECT_EQ(
        GreyedOf(theMenus.scene.edit,
                 {CMD_EDIT_COPY_SPECIAL, CMD_EDIT_DELETE_ELEMENTS, CMD_EDIT_HIDE, CMD_EDIT_ATTRIBUTES}),
        (std::vector<uint32_t>{CMD_EDIT_COPY_SPECIAL, CMD_EDIT_DELETE_ELEMENTS, CMD_EDIT_HIDE, CMD_EDIT_ATTRIBUTES}));
}

TEST_F(MenuStates, ViewPopupReadsOneViewInTheFourViewLayoutAndAllOtherwise)
{
    EXPECT_FALSE(ShowViewPopupMenu(2, 10, 10));
    EXPECT_FALSE(ShowViewPopupMenu(7, 10, 10));
    EXPECT_TRUE(plat::Headless().shownPopups.empty());
    struct Case {
        int32_t layout;
        const char* text;
        uint32_t id;
    } cases[] = {{21, "1 View", CMD_VIEW_ONE}, {0, "All", CMD_VIEW_FOUR}, {18, "All", CMD_VIEW_FOUR}};
    for (const Case& c : cases) {
        theFrame->viewLayout = c.layout;
        for (int mode : {1, 3, 4, 5, 6}) {
            EXPECT_TRUE(ShowViewPopupMenu(mode, 10, 10));
            const plat::Menu* shown = plat::Headless().shownPopups.back().menu;
            EXPECT_EQ(shown->items.front().text, c.text) << c.layout << " " << mode;
            EXPECT_EQ(shown->items.front().id, c.id) << c.layout << " " << mode;
        }
    }
    EXPECT_FALSE(thePopupMenuActive);
}

// A key whose menu item is greyed or disabled sends nothing, as choosing the
// item cannot; the bar's states are brought up to date first, so a key pressed
// before the menu was ever opened is judged by the present state. Commands no
// menu item carries always go.
TEST_F(MenuStates, AcceleratorsOfGreyedItemsSendNothing)
{
    struct Case {
        const char* name;
        int mode;
        const char* path;   // the project's path ("" never saved)
        uint32_t disable;   // an item disabled (not greyed) by hand, 0 none
        int32_t command;
        bool sent;
    } cases[] = {
        {"save, never saved", EDIT_OBJECT, "", 0, CMD_FILE_SAVE, false},
        {"save, saved before", EDIT_OBJECT, "/tmp/kx-saved.vqm", 0, CMD_FILE_SAVE, true},
        {"save on the title screen", EDIT_TITLE, "/tmp/kx-saved.vqm", 0, CMD_FILE_SAVE, false},
        {"undo with nothing to undo", EDIT_OBJECT, "", 0, CMD_EDIT_UNDO, false},
        {"print preview on the title screen", EDIT_TITLE, "", 0, CMD_FILE_PRINT_PREVIEW, false},
        {"materials", EDIT_OBJECT, "", 0, CMD_OPTIONS_MATERIALS, true},
        {"materials, disabled", EDIT_OBJECT, "", CMD_OPTIONS_MATERIALS, CMD_OPTIONS_MATERIALS, false},
        {"frame view, no menu item", EDIT_OBJECT, "", 0, CMD_VIEW_FRAME, true},
    };
    for (const Case& c : cases) {
        ChangeEditMode(c.mode, true);
        CurrentProject->path = c.path;
        if (c.disable) {
            // An item no menu update touches stays disabled.
            plat::EnableMenuItem(theMenus.installedBar, c.disable, plat::MF_BYCOMMAND | plat::MF_DISABLED);
        }
        EXPECT_EQ(AcceleratorCommandEnabled(c.command), c.sent) << c.name;
        if (c.disable) plat::EnableMenuItem(theMenus.installedBar, c.disable, plat::MF_BYCOMMAND | plat::MF_ENABLED);
    }
    CurrentProject->path.clear();
}

// Ctrl+S on a project never saved: the key goes nowhere (no "Cannot write
// project file."); once the project has a path the same key saves it.
TEST_F(MenuStates, CtrlSOnANeverSavedProjectShowsNothingAndSavesOnceItHasAPath)
{
    EditKx* editor = Open(EDIT_OBJECT);
    ASSERT_NE(editor, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    constexpr int32_t kCtrlS = 19;
    EXPECT_TRUE(editor->KeyPress(pane, kCtrlS, 0));
    DrainQueue();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().text;

    const std::string path = MakeTempFolder() + "/saved.vqm";
    CurrentProject->path = path;
    EXPECT_TRUE(editor->KeyPress(pane, kCtrlS, 0));
    DrainQueue();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    CurrentProject->path.clear();
}

// Options > Tool Tips is the settings' tool-tip bit, which the toolbars'
// hints read: the command flips it, and the check mark shows it.
TEST_F(MenuStates, ToolTipsItemFlipsAndShowsTheSettingsBit)
{
    EditKx* editor = Open(EDIT_OBJECT);
    ASSERT_NE(editor, nullptr);
    theSettings.guiSettings |= GUI_TOOL_TIPS;
    for (bool on : {false, true, false}) {
        plat::SendMessage(main, plat::WM_COMMAND, CMD_OPTIONS_TOOL_TIPS, 0);
        EXPECT_EQ((theSettings.guiSettings & GUI_TOOL_TIPS) != 0, on);
        editor->UpdateMenus();
        EXPECT_EQ(Checked(theMenus.object.options, CMD_OPTIONS_TOOL_TIPS), on);
    }
}

// A left press on a view's name label opens the view popup of every editor
// that has one, and reaches no tool; other presses there and presses beside
// it do not open it.
TEST_F(MenuStates, PressOnAViewsNameLabelOpensTheViewPopup)
{
    struct Press {
        int dx, dy, button;
        bool opens;
    } presses[] = {{20, 15, 1, true}, {55, 15, 1, true}, {20, 15, 3, false}, {20, 5, 1, false}, {70, 15, 1, false}};
    for (int mode : {EDIT_OBJECT, EDIT_BROWSER, EDIT_FIGURE, EDIT_SEQUENCE, EDIT_SCENE}) {
        EditKx* editor = Open(mode);
        ASSERT_NE(editor, nullptr);
        ViewPane* pane = theGraphicsWindow->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->labelWidth = 40;
        for (const Press& p : presses) {
            const size_t before = plat::Headless().shownPopups.size();
            WinEvent event;
            event.kind = WE_BUTTON_DOWN;
            event.code = pane->left + p.dx;
            event.extra = pane->top - p.dy;
            event.buttons = p.button;
            // The browser's every tool drags the view: the release waits in
            // the queue for its drag loop.
            if (mode == EDIT_BROWSER && p.button == 1 && !p.opens)
                plat::PostMessage(theGraphicsWindow->GetHwnd(), plat::WM_LBUTTONUP, 0, plat::MakeLParam(0, 0));
            editor->HandleCommand(&event, pane);
            event.kind = WE_BUTTON_UP;
            editor->HandleCommand(&event, pane);
            EXPECT_EQ(plat::Headless().shownPopups.size(), before + (p.opens ? 1 : 0))
                << mode << " at " << p.dx << "," << p.dy << " button " << p.button;
        }
    }
    EXPECT_FALSE(thePopupMenuActive);
}

// When the title screen gives way, the global toolbar shows the new editor's
// states at once (its mode button down, the pane's shading down), not only
// after the next event; the title screen itself sets none.
TEST_F(MenuStates, ModeChangeBringsTheToolbarButtonsUpToDate)
{
    theFrame->SetEditMode(EDIT_TITLE, true);
    theGlobalToolbar.buttons.clear();
    theFrame->SetEditMode(EDIT_TITLE, true);
    EXPECT_TRUE(theGlobalToolbar.buttons.empty());
    struct Case {
        int mode;
        uint32_t modeButton;
    } cases[] = {{EDIT_OBJECT, CMD_MODE_OBJECT}, {EDIT_SCENE, CMD_MODE_SCENE}, {EDIT_FIGURE, CMD_MODE_FIGURE}};
    for (const Case& c : cases) {
        theGlobalToolbar.buttons.clear();
        theFrame->SetEditMode(c.mode, false);
        EXPECT_EQ(theGlobalToolbar.GetState(c.modeButton), 1) << c.mode;
        const int32_t shading = theGraphicsWindow->currentPane->shading;
        ASSERT_GE(shading, 0);
        EXPECT_EQ(theGlobalToolbar.GetState(CMD_VIEW_WIRE + shading), 1) << c.mode;
        theFrame->SetEditMode(EDIT_TITLE, false);
    }
}

} // namespace
