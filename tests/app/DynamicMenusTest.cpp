// The menus whose entries follow lists that change while the program runs:
// recent scripts and installed command scripts, the scene's cameras and
// spotlights, the user viewpoints, and the view popup's first entry.
#include "foundation/CommandIds.h"
#include "app/DynamicMenus.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Menu.h"
#include "support/Headless.h"
#include "model/ViewParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class DynamicMenus : public HeadlessTest {
protected:
    // The menus are global. The bars are built first and the script entries cleared after that, so
    // each test starts with just the fixed entries.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        plat::ResetMenus();
        BuildMenuBars();
        ClearScriptMenuItems();
    }
    void TearDown() override
    {
        ClearScriptMenuItems();
        while (OpenProjects.first) CloseProject(OpenProjects.first);
        DestroyMenuBars();
        HeadlessTest::TearDown();
    }
    // A null menu gives an empty list, so the tests can compare a submenu that does not exist with
    // no texts. Passing from skips the fixed entries at the top of a menu.
    static Strings Texts(const plat::Menu* menu, size_t from = 0)
    {
        Strings texts;
        if (!menu) return texts;
        for (size_t i = from; i < menu->items.size(); i++) {
            const plat::MenuItem& it = menu->items[i];
            texts.push_back(it.flags & plat::MF_SEPARATOR ? "-" : it.text);
        }
        return texts;
    }
    // Needs a real menu, unlike Texts. A separator is listed with its id, 0.
    static std::vector<uint32_t> Ids(const plat::Menu* menu, size_t from = 0)
    {
        std::vector<uint32_t> ids;
        for (size_t i = from; i < menu->items.size(); i++) ids.push_back(menu->items[i].id);
        return ids;
    }
};

TEST_F(DynamicMenus, ScriptsMenuListsInstalledThenRecentScriptsWithDigitsOneToNineAndZero)
{
    AddScriptMenuItem("Bevel All");
    AddScriptMenuItem("Tidy");
    Strings recent;
    for (int i = 1; i <= 10; i++) recent.push_back("script" + std::to_string(i));
    recent[9] = std::string(2000, 's');  // longer than any buffer the texts used to have
    RebuildScriptsMenu(recent);
    // Four fixed entries are skipped. Two installed scripts, a separator and ten recent ones make
    // 13, so the ninth recent script is at index 11 and the tenth, with digit 0, at index 12.
    const Strings texts = Texts(theMenus.scripts, 4);
    ASSERT_EQ(texts.size(), 13u);
    EXPECT_EQ(Strings(texts.begin(), texts.begin() + 4), (Strings{"Bevel All", "Tidy", "-", "&1 script1"}));
    EXPECT_EQ(texts[11], "&9 script9");
    EXPECT_EQ(texts[12], "&0 " + recent[9]);
    EXPECT_EQ(Ids(theMenus.scripts, 4).front(), static_cast<uint32_t>(CMD_INSTALLED_SCRIPT_FIRST));
    EXPECT_EQ(Ids(theMenus.scripts, 4).back(), static_cast<uint32_t>(CMD_RECENT_SCRIPT_FIRST + 9));
    // The rebuilt menu must still be the one that hangs at position 7 of the object bar.
    EXPECT_EQ(plat::GetSubMenu(theMenus.objectBar, 7), theMenus.scripts);
}

TEST_F(DynamicMenus, ListsStopAtTheEndOfTheirIdBlocks)
{
    // Command scripts: 980 ids from 7020; the 981st would be the first camera's.
    for (int i = 0; i < 981; i++) AddScriptMenuItem(("s" + std::to_string(i)).c_str());
    const std::vector<uint32_t> scriptIds = Ids(theMenus.scripts, 4);
    // 7020 + 979 is 7999, the last id of the block. The 981st script is dropped rather than given
    // an id that belongs to a camera.
    ASSERT_EQ(scriptIds.size(), 980u);
    EXPECT_EQ(scriptIds.back(), static_cast<uint32_t>(CMD_INSTALLED_SCRIPT_LAST));
    // A rebuild with no recent scripts keeps the installed ones, so index 979 is still the last
    // script and the separator follows it.
    RebuildScriptsMenu({});
    EXPECT_EQ(Ids(theMenus.scripts, 4).size(), 981u);  // 980 and the separator
    EXPECT_EQ(Ids(theMenus.scripts, 4)[979], static_cast<uint32_t>(CMD_INSTALLED_SCRIPT_LAST));

    // Cameras and spotlights numbered 500 on would read as the next block's.
    std::vector<OtherViewEntry> cameras{{"cam0", 0}, {"cam499", 499}, {"cam500", 500}};
    std::vector<OtherViewEntry> spots{{"spot1", 1}, {"spot500", 500}};
    // An id is the block's first id plus the entry's own number, not its place in the list: spot1
    // is the first spotlight shown but gets CMD_SPOTLIGHT_FIRST + 1. Numbers 0 to 499 fit, and 500
    // is left out.
    BuildOtherViewsMenu(&cameras, &spots);
    EXPECT_EQ(Texts(theMenus.sceneOther), (Strings{"cam0", "cam499", "-", "spot1"}));
    EXPECT_EQ(Ids(theMenus.sceneOther),
              (std::vector<uint32_t>{CMD_CAMERA_FIRST, CMD_CAMERA_LAST, 0, CMD_SPOTLIGHT_FIRST + 1}));
}

TEST_F(DynamicMenus, OtherSubmenuHasASeparatorOnlyBetweenCamerasAndSpotlights)
{
    struct Case {
        const char* name;
        std::vector<OtherViewEntry> cameras, spots;
        Strings texts;
        bool submenu;
    } cases[] = {
        {"cameras only", {{"main", 0}, {"side", 1}}, {}, {"main", "side"}, true},
        {"spotlights only", {}, {{"key", 2}}, {"key"}, true},
        {"neither", {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        BuildOtherViewsMenu(&c.cameras, &c.spots);
        EXPECT_EQ(theMenus.sceneOther != nullptr, c.submenu) << c.name;
        EXPECT_EQ(Texts(theMenus.sceneOther), c.texts) << c.name;
        // The view menu must hold the same submenu as theMenus, or none when both lists are empty.
        // Otherwise an entry could still point to the submenu of the case before.
        EXPECT_EQ(plat::GetSubMenu(theMenus.scene.view, 23), theMenus.sceneOther) << c.name;
    }
    // No scene: the entry keeps no submenu.
    BuildOtherViewsMenu(nullptr, nullptr);
    EXPECT_EQ(theMenus.sceneOther, nullptr);
}

TEST_F(DynamicMenus, UserSubmenuListsTheViewpointsInNameOrder)
{
    Project* p = NewProject("p");
    // The viewpoints are stored in the project, so it must be the current one before the menu is
    // rebuilt.
    SetCurrentProject(p);
    Object object("o");
    RebuildUserViewMenu(&object);
    EXPECT_EQ(Texts(theMenus.object.user), (Strings{"&Add Viewpoint ...", "&Delete Viewpoint ..."}));
    EXPECT_EQ(plat::GetSubMenu(theMenus.object.view, 21), theMenus.object.user);

    ViewParams view;
    // Added against name order, so a menu that kept the order of adding would fail. The ids follow
    // the sorted list: "back" gets the first one.
    p->AddUserViewpoint(view, "top corner");
    p->AddUserViewpoint(view, "back");
    RebuildUserViewMenu(&object);
    EXPECT_EQ(Texts(theMenus.object.user),
              (Strings{"&Add Viewpoint ...", "&Delete Viewpoint ...", "-", "back", "top corner"}));
    EXPECT_EQ(Ids(theMenus.object.user, 3),
              (std::vector<uint32_t>{CMD_USER_VIEWPOINT_FIRST, CMD_USER_VIEWPOINT_FIRST + 1}));
    // The menu keeps its two fixed entries, the separator and both viewpoints, five in all.
    RebuildUserViewMenu(nullptr);  // nothing to do
    EXPECT_EQ(Texts(theMenus.object.user).size(), 5u);
}

} // namespace
