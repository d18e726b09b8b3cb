// Check marks and enables set when the user opens the menu bar, through each
// editor's UpdateMenus as the menu-initialisation event runs it; and the view
// popup, whose first entry follows the frame's layout.
#include "ShellFixture.h"

#include "app/CommandIds.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "program/MainWndProc.h"
#include "app/MaterialPane.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/ViewPopupMenu.h"
#include "edit/Edit3D.h"
#include "edit/EditKx.h"
#include "model/Clipboard.h"
#include "draw/Material.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Menu.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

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
    const std::vector<uint32_t> fileIds = {104, 105, 106, 109, 110};
    Open(EDIT_TITLE);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), fileIds);
    EXPECT_TRUE(Greyed(theMenus.window, 1002));
    // Start-up greys the title bar's Mode menu while it opens the first project.
    EnableTitleModeMenu(false);
    EXPECT_TRUE(Greyed(theMenus.titleBar, 2, true));
    EnableTitleModeMenu(true);
    EXPECT_FALSE(Greyed(theMenus.titleBar, 2, true));

    Open(EDIT_OBJECT);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{104}));
    EXPECT_FALSE(Greyed(theMenus.window, 1002));
    CurrentProject->path = "/tmp/saved.vqm";
    Open(EDIT_OBJECT);
    EXPECT_TRUE(GreyedOf(theMenus.file, fileIds).empty());

    Open(EDIT_BROWSER);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{109}));
    Open(EDIT_PREVIEW);
    EXPECT_EQ(GreyedOf(theMenus.file, fileIds), (std::vector<uint32_t>{109}));
    // No renderer with an AA set-up is current.
    EXPECT_TRUE(Greyed(theMenus.previewRender, 1103));
}

TEST_F(MenuStates, ObjectEditorEntriesFollowItsModeAndTheEditedMorphTarget)
{
    const std::vector<uint32_t> editIds = {At(20), At(21), At(22), 232, 233, 234, 235, 238, 250, 242, 258};
    const std::vector<uint32_t> buildIds = {801, 804, 805, 818, 824, 858, 859};
    struct Case {
        const char* name;
        int32_t mode;
        bool morph;
        std::vector<uint32_t> editGreyed, buildGreyed;
    } cases[] = {
        {"edit", 0, false, {233, 234, 235, 238, 250, 242, 258}, {}},
        {"edit, morph target", 0, true, {233, 234, 235, 238, 250, 242, 258}, {805, 824, 858}},
        {"axis", 1, false, {At(20), At(21), 233, 234, 235, 238, 250, 242, 258}, buildIds},
        {"viewpoint", 2, false, {At(20), At(21), At(22), 233, 234, 235, 238, 250, 242, 258}, buildIds},
        {"point edit", 3, false, {At(20), At(21), At(22), 232}, {801, 805, 824, 858, 859}},
        {"point edit, morph target", 3, true, {At(20), At(21), At(22), 232, 233, 250}, {801, 805, 824, 858, 859}},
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
    CopyMaterialToClipboard(nullptr);
    pane->objectList = true;
    pane->objectSelection = 0;

    // An empty list: only its "New" row can be chosen.
    editor->UpdateMenus();
    EXPECT_TRUE(Greyed(theMenus.object.edit, 216));
    EXPECT_TRUE(Greyed(theMenus.object.edit, 217));

    object->AddMaterial(std::make_unique<Material>("red"));
    editor->UpdateMenus();
    EXPECT_FALSE(Greyed(theMenus.object.edit, 216));
    EXPECT_TRUE(Greyed(theMenus.object.edit, 217)) << "nothing copied yet";

    CopyMaterialToClipboard(pane->GetSelectedMaterial());
    pane->objectSelection = 1; // the "New" row
    editor->UpdateMenus();
    EXPECT_TRUE(Greyed(theMenus.object.edit, 216));
    EXPECT_FALSE(Greyed(theMenus.object.edit, 217));
    CopyMaterialToClipboard(nullptr);
    pane->objectSelection = 0;
}

TEST_F(MenuStates, ViewLayoutChecksItsEntryAndUnknownLayoutsKeepTheMark)
{
    struct Case {
        int32_t layout;
        uint32_t checked;
    } cases[] = {{21, 601}, {2, 605}, {7, 605}, {12, 609}, {16, 609}, {18, 622}};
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
        {EDIT_SEQUENCE, true, {301, 303, 305, 306}},
        {EDIT_SEQUENCE, false, {}},
        {EDIT_SCENE, true, {301, 303, 304, 306}},
        {EDIT_SCENE, false, {}},
    };
    for (const Case& c : cases) {
        ScenePlaybackRunning = c.playing;
        Open(c.mode);
        EXPECT_EQ(GreyedOf(theMenus.mode, {301, 303, 304, 305, 306}), c.greyed) << c.mode << c.playing;
    }
    // The scene has no elements selected: its element entries are greyed.
    EXPECT_EQ(GreyedOf(theMenus.scene.edit, {216, 214, 208, 256}), (std::vector<uint32_t>{216, 214, 208, 256}));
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
    } cases[] = {{21, "1 View", 621}, {0, "All", 624}, {18, "All", 624}};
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

} // namespace
