// The menus that list the open projects, a project's items and an object's
// morph targets, driven through the project code as the program drives them.
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "foundation/CommandIds.h"
#include "app/ItemMenus.h"
#include "app/MenuBars.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Menu.h"
#include "projectfile/ProjectFile.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class ProjectMenus : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        plat::ResetMenus();
        BuildMenuBars();
        InstallProjectMenuHooks();
        // Window-menu ids count from the first for each test.
        OpenProjects.lastWindowMenuId = 0;
    }
    void TearDown() override
    {
        while (OpenProjects.first) CloseProject(OpenProjects.first);
        RemoveProjectMenuHooks();
        DestroyMenuBars();
        HeadlessTest::TearDown();
    }

    // The texts of a menu from a position on; separators as "-".
    static Strings Texts(const plat::Menu* menu, size_t from = 0)
    {
        Strings texts;
        for (size_t i = from; i < menu->items.size(); i++) {
            const plat::MenuItem& it = menu->items[i];
            texts.push_back(it.flags & plat::MF_SEPARATOR ? "-" : it.text);
        }
        return texts;
    }
    static bool Checked(const plat::Menu* menu, uint32_t item, uint32_t by = plat::MF_BYCOMMAND)
    {
        const uint32_t state = plat::GetMenuState(menu, item, by);
        return state != 0xFFFFFFFFu && (state & plat::MF_CHECKED);
    }
    static bool Greyed(const plat::Menu* menu, uint32_t item)
    {
        const uint32_t state = plat::GetMenuState(menu, item, plat::MF_BYCOMMAND);
        return state != 0xFFFFFFFFu && (state & plat::MF_GRAYED);
    }
    static Object* AddObject(Project* project, const char* name, const char* folder)
    {
        auto* object = new Object(name);
        object->SetFolder(folder);
        EXPECT_TRUE(project->AddObject(object));
        return object;
    }
};

TEST_F(ProjectMenus, ItemMenuShowsSortedFoldersThenUnfiledItemsAndChecksTheCurrentOnesFolder)
{
    Project* p = NewProject("p");
    SetCurrentProject(p);
    AddObject(p, "b1", "Zeta");
    AddObject(p, "a1", "alpha");
    AddObject(p, "u1", "");
    Object* z2 = AddObject(p, "z2", "Zeta");
    AddObject(p, "c", "Alpha");
    AddObject(p, "u2", nullptr);
    p->SelectObject(z2);
    RebuildObjectMenu(static_cast<EditableScreen*>(p->objects.first), z2);

    plat::Menu* menu = theMenus.objectItems;
    // Byte order: upper case first, and two names that differ in case stay apart.
    EXPECT_EQ(Texts(menu, 8), (Strings{"Alpha", "Zeta", "alpha", "u1", "u2"}));
    EXPECT_EQ(Texts(plat::GetSubMenu(menu, 9)), (Strings{"b1", "z2"}));
    EXPECT_EQ(Texts(plat::GetSubMenu(menu, 10)), (Strings{"a1"}));
    EXPECT_EQ(z2->menuPosition, 9);
    EXPECT_TRUE(Checked(menu, static_cast<uint32_t>(z2->menuId)));
    EXPECT_TRUE(Checked(menu, 9, plat::MF_BYPOSITION));
    EXPECT_FALSE(Checked(menu, 8, plat::MF_BYPOSITION));

    // A rename inside a folder keeps the mark, without a rebuild.
    ASSERT_TRUE(p->RenameObject(z2, "zz"));
    EXPECT_EQ(Texts(plat::GetSubMenu(menu, 9)), (Strings{"b1", "zz"}));
    EXPECT_TRUE(Checked(menu, static_cast<uint32_t>(z2->menuId)));

    // An object added now stands at the end, folder or not, until the next rebuild.
    AddObject(p, "late", "Alpha");
    EXPECT_EQ(Texts(menu, 8), (Strings{"Alpha", "Zeta", "alpha", "u1", "u2", "late"}));
    RebuildObjectMenu(static_cast<EditableScreen*>(p->objects.first), nullptr);
    EXPECT_EQ(Texts(menu, 8), (Strings{"Alpha", "Zeta", "alpha", "u1", "u2"}));
    EXPECT_EQ(Texts(plat::GetSubMenu(menu, 8)), (Strings{"c", "late"}));
    // The fixed part is left alone.
    EXPECT_EQ(Texts(menu, 0).front(), "&New");
    EXPECT_EQ(menu->items.size(), 13u);
}

TEST_F(ProjectMenus, UndoingASceneFolderChangeListsTheScenesAgain)
{
    Project* p = NewProject("p");
    SetCurrentProject(p);
    auto* shot = new Scene(p, "shot");
    ASSERT_TRUE(p->AddScene(shot));
    UndoEditScene step(shot);
    shot->SetFolder("Takes");
    RebuildSceneMenu(static_cast<EditableScreen*>(p->scenes.first), shot);
    step.CaptureAfter(shot, false, true);
    EXPECT_EQ(Texts(theMenus.sceneItems, 9), (Strings{"Takes"}));
    step.Undo(p);
    EXPECT_EQ(Texts(theMenus.sceneItems, 9), (Strings{"shot"}));
    step.Redo(p);
    EXPECT_EQ(Texts(theMenus.sceneItems, 9), (Strings{"Takes"}));
}

TEST_F(ProjectMenus, DocumentsReadFromAFileAreListedByTheirIds)
{
    Project* p = ReadProjectFile(KX_TEST_DATA_DIR "/objects.vqm", nullptr, 0xFF);
    ASSERT_NE(p, nullptr);
    auto* fixture = static_cast<EditableScreen*>(p->objects.first);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->menuId, CMD_OBJECT_ITEM_FIRST);
    SetCurrentProject(p);
    EXPECT_EQ(Texts(theMenus.objectItems, 8), (Strings{"samples"}));
    EXPECT_EQ(Texts(plat::GetSubMenu(theMenus.objectItems, 8)), (Strings{"fixture"}));
    p->SelectObject(fixture);
    EXPECT_TRUE(Checked(theMenus.objectItems, CMD_OBJECT_ITEM_FIRST));
    EXPECT_TRUE(Checked(theMenus.objectItems, 8, plat::MF_BYPOSITION));
    // Becoming current again lists it checked.
    SetCurrentProject(nullptr);
    SetCurrentProject(p);
    EXPECT_TRUE(Checked(theMenus.objectItems, CMD_OBJECT_ITEM_FIRST));
    // A folder of documents without ids (past their block) shows no empty submenu.
    fixture->menuId = 0;
    RebuildObjectMenu(fixture, fixture);
    EXPECT_TRUE(Texts(theMenus.objectItems, 8).empty());
    EXPECT_EQ(fixture->menuPosition, 0);
}

TEST_F(ProjectMenus, WindowMenuGivesFreedIdsAgainOnlyPastItsBlockAndRefusesAProjectThere)
{
    std::vector<Project*> projects;
    for (int i = 0; i < 98; i++) {
        projects.push_back(NewProject(("p" + std::to_string(i)).c_str()));
        ASSERT_NE(projects.back(), nullptr) << i;
    }
    EXPECT_EQ(projects.front()->windowMenuId, kFirstWindowMenuId);
    EXPECT_EQ(projects.back()->windowMenuId, 1100);
    // Render Movie and Render Image keep their ids to themselves.
    const Strings texts = Texts(theMenus.window, 3);
    EXPECT_EQ(texts.size(), 98u);
    EXPECT_EQ(plat::GetMenuState(theMenus.window, CMD_RENDER_MOVIE, plat::MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(plat::GetMenuState(theMenus.window, CMD_RENDER_IMAGE, plat::MF_BYCOMMAND), 0xFFFFFFFFu);

    // The 99th is refused with a message, and nothing is listed for it.
    EXPECT_EQ(NewProject("one too many"), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes().back().text.find("Too many projects"), std::string::npos);
    EXPECT_EQ(Texts(theMenus.window, 3).size(), 98u);

    // Past the block's end a closed project's id is given to the next one,
    // listed last.
    CloseProject(projects[47]);
    Project* again = NewProject("again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowMenuId, kFirstWindowMenuId + 47);
    EXPECT_EQ(Texts(theMenus.window, 3).back(), "again");

    // A rename keeps the current project's check mark.
    SetCurrentProject(again);
    EXPECT_TRUE(Checked(theMenus.window, static_cast<uint32_t>(again->windowMenuId)));
    again->SetPath("/tmp/renamed.vqm");
    EXPECT_EQ(Texts(theMenus.window, 3).back(), "renamed");
    EXPECT_TRUE(Checked(theMenus.window, static_cast<uint32_t>(again->windowMenuId)));
}

TEST_F(ProjectMenus, MorphTargetEntriesCarryDigitPrefixesForTheFirstTen)
{
    Object object("blob");
    RebuildMorphTargetMenu(nullptr);
    EXPECT_EQ(Texts(theMenus.morphTargets), (Strings{"&New ..."}));

    const std::string longName(300, 'm');
    for (int i = 1; i <= 11; i++) {
        auto target = object.NewMorphTarget();
        target->SetName(i == 11 ? longName.c_str() : ("t" + std::to_string(i)).c_str());
        ASSERT_TRUE(object.AddMorphTarget(target.release()));
    }
    RebuildMorphTargetMenu(object.FirstMorphTarget());
    UpdateMorphTargetMenu(object.morphTargetCount, 0);
    const Strings texts = Texts(theMenus.morphTargets);
    ASSERT_EQ(texts.size(), 17u);
    EXPECT_EQ(Strings(texts.begin(), texts.begin() + 7),
              (Strings{"&New ...", "&Edit ...", "&Delete ...", "Delete &All ...", "-", "-- None --", "&0 t1"}));
    EXPECT_EQ(texts[15], "&9 t10");
    // The eleventh has no prefix, and its long name is kept whole.
    EXPECT_EQ(texts[16], longName);
    EXPECT_EQ(plat::GetMenuItemID(theMenus.morphTargets, 16), static_cast<uint32_t>(CMD_MORPH_TARGET_BASE + 11));

    EXPECT_TRUE(Checked(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 1));
    EXPECT_TRUE(Greyed(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 4));
    EXPECT_TRUE(Greyed(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 3));
    EXPECT_FALSE(Greyed(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 2));

    UpdateMorphTargetMenu(object.morphTargetCount, 3);
    EXPECT_FALSE(Checked(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 1));
    EXPECT_FALSE(Greyed(theMenus.morphTargets, CMD_MORPH_TARGET_BASE - 4));
    for (int n = 1; n <= 11; n++)
        EXPECT_EQ(Checked(theMenus.morphTargets, static_cast<uint32_t>(CMD_MORPH_TARGET_BASE + n)), n == 3) << n;
}

} // namespace
