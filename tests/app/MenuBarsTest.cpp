/*
 * Builds the editor's menu bars without a display and checks their layout, item states, letters,
 * command dispatch and destruction. The tests call BuildMenuBars, which fills the global theMenus,
 * then read that set directly or search its menus through the recursive helpers. The help file
 * path and the debug setting take effect when the bars are built, so changing them means
 * destroying and building again. Dispatch also needs a main window, whose window procedure notes
 * menu messages in a shared list once the message queue has been drained. The fixture clears the
 * globals it uses, because they outlive a single test.
 */
#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/FrameWindow.h"
#include "app/MenuBars.h"
#include "app/Settings.h"
#include "platform/SettingsStore.h"
#include "support/Headless.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace {

// One noted message. What wParam holds depends on the message: the menu bar for WM_INITMENU, the
// command id for WM_COMMAND. lParam is not kept.
struct Seen {
    uint32_t message;
    plat::WPARAM wParam;
};
// At file scope because the window procedure is a plain function and cannot reach the fixture.
// SetUp empties it, and the dispatch test empties it again before each table case.
std::vector<Seen> seen;

// Notes two kinds of message and still hands everything on to the default procedure, so recording
// does not change how the window behaves.
plat::LRESULT Recording(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_INITMENU || message == plat::WM_COMMAND) seen.push_back(Seen{message, wParam});
    return plat::DefWindowProc(w, message, wParam, lParam);
}

// Gives a test empty menus, a settings folder of its own and an empty message list. The main
// window is not made here, since most checks only look at the menu structures.
class MenuBars : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        plat::ResetMenus();
        folder = MakeTempFolder();
        // The variable is set before the settings key is created, so that the key can go into the
        // temporary folder. The last argument, 1, replaces a value already present in the
        // environment.
        setenv("KESTRIX_CONFIG_DIR", folder.c_str(), 1);
        plat::CreateSettingsKey(kSettingsKey);
        seen.clear();
    }
    void TearDown() override
    {
        // Runs while theMainWindow is still set, because destroying the bars also takes the
        // installed one off that window. Tests that have already destroyed their bars reach this
        // call too, so it has to cope with nothing being left.
        DestroyMenuBars();
        // Left set, this path would enable the Help item in the next test, which expects it
        // greyed.
        theHelpFilePath.clear();
        unsetenv("KESTRIX_CONFIG_DIR");
        // With an error code argument remove_all reports a failure there instead of throwing, so
        // the rest of the tear-down still runs.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        // theMainWindow only borrows the window that main owns. It is cleared here because main is
        // released later, when the fixture object itself is destroyed.
        theMainWindow = nullptr;
        HeadlessTest::TearDown();
    }
    // Registers the class with Recording before creating the window, so that the window's messages
    // reach the list. Call it before InstallMenuBar in a test that inspects the window's menu.
    void MakeMainWindow()
    {
        plat::RegisterClass("Kestrix", Recording);
        main = std::make_unique<FrameWindow>(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
        theMainWindow = main.get();
    }

    std::string folder;
    std::unique_ptr<FrameWindow> main;
};

// The texts of a menu's entries, separators as "-".
std::vector<std::string> Texts(const plat::Menu* menu)
{
    // The result has one text per entry, separators included, so an index into it is also the
    // entry's menu position. Sub-menus are listed by their own title and not entered.
    std::vector<std::string> texts;
    for (const plat::MenuItem& it : menu->items) texts.push_back(it.flags & plat::MF_SEPARATOR ? "-" : it.text);
    return texts;
}

// Every command id reachable in a menu, with how often it occurs.
void Ids(const plat::Menu* menu, std::map<uint32_t, int>& ids)
{
    for (const plat::MenuItem& it : menu->items) {
        if (it.flags & plat::MF_SEPARATOR) continue;
        if (it.flags & plat::MF_POPUP) {
            // A popup entry may have no sub-menu yet, as the View menu's User entry does after
            // building.
            if (it.subMenu) Ids(it.subMenu, ids);
        } else {
            // A missing key starts at 0, so the first sighting gives 1. Counts add up over the
            // recursion because all levels share the one map.
            ids[it.id]++;
        }
    }
}

// Searches depth first and returns the first command item with this id, or null. Popup entries are
// never returned themselves, only searched. The pointer leads into the menu's own item list, so it
// must not be used after that menu is changed or destroyed.
const plat::MenuItem* Find(const plat::Menu* menu, uint32_t id)
{
    for (const plat::MenuItem& it : menu->items) {
        if ((it.flags & plat::MF_POPUP) && it.subMenu) {
            // An unsuccessful sub-menu search must not end the loop, since the id may still follow
            // in a later entry.
            if (const plat::MenuItem* found = Find(it.subMenu, id)) return found;
        } else if (!(it.flags & (plat::MF_POPUP | plat::MF_SEPARATOR)) && it.id == id) {
            return &it;
        }
    }
    return nullptr;
}

using Strings = std::vector<std::string>;

// The fixed blocks of menu command ids.
bool InABlock(uint32_t id)
{
    // Both ends of a range belong to it. A pair with the same id twice stands for a single
    // command, such as CMD_MORPH_NEW.
    const std::pair<uint32_t, uint32_t> blocks[] = {
        {CMD_FILE_NEW, CMD_FILE_CONFIGURE_UI},
        {CMD_EDIT_CUT, CMD_PIVOT_ALIGN_WITH_WORLD},
        {CMD_MODE_OBJECT, CMD_MODE_OBJECT},
        {CMD_MODE_FIGURE, CMD_MODE_BROWSER},
        {CMD_VIEW_WIRE, CMD_VIEW_CLAY},
        {CMD_VIEW_ALL, CMD_VIEW_DEFAULT_VISUALS},
        {CMD_VIEWPOINT_ADD, CMD_VIEWPOINT_DELETE},
        {CMD_OPTIONS_MATERIALS, CMD_OPTIONS_FRAMES_IN_SECONDS},
        {CMD_BUILD_GROUP, CMD_BUILD_ADD_IK_CHAIN},
        {CMD_WINDOW_NEW, CMD_WINDOW_PROJECT_INFO},
        {CMD_RENDER_MOVIE, CMD_RENDER_MULTITHREADED},
        {CMD_DEBUG_SHOW_NORMALS, CMD_DEBUG_OUTPUT_NORMALS},
        {CMD_ABOUT, CMD_ABOUT_LICENSE},
        {CMD_MORPH_NEW, CMD_MORPH_NEW},
        {CMD_OBJECT_NEW, CMD_OBJECT_EXPORT},
        {CMD_FIGURE_NEW, CMD_FIGURE_EXPORT},
        {CMD_SEQUENCE_NEW, CMD_SEQUENCE_EXPORT},
        {CMD_SCENE_NEW, CMD_SCENE_EXPORT},
        {CMD_SCRIPT_RUN, CMD_SCRIPT_LOAD},
        {CMD_SCRIPT_EDIT, CMD_SCRIPT_EDIT},
        {CMD_VIEW_FRAME, CMD_VIEW_FRAME_SELECTED},
        {CMD_LOOP_PLAYBACK, CMD_LOOP_PLAYBACK},
        {CMD_EDIT_PHONEME_TRACK, CMD_EDIT_PHONEME_TRACK},
    };
    for (auto [low, high] : blocks)
        if (id >= low && id <= high) return true;
    return false;
}

TEST_F(MenuBars, EachEditorsBarHasItsMenusInOrder)
{
    BuildMenuBars();
    const MenuSet& m = theMenus;
    // The number is the edit mode given to BarFor, and the strings are the bar's top-level titles
    // from left to right. The modes are listed out of numeric order, which has no effect because
    // each case looks up its own bar.
    struct Case {
        int editMode;
        Strings entries;
    } cases[] = {
        {0, {"&File", "&Edit", "&Mode", "&Window", "&About"}},
        {7, {"&File", "&Edit", "&Mode", "Ob&ject", "&View", "&Render", "&Window", "&About"}},
        {1, {"&File", "&Edit", "&Mode", "Ob&ject", "&Options", "&View", "&Build", "S&cripts", "&Render", "&Window", "&About"}},
        {2, {"&File", "&Edit", "&Mode (2D)", "&Window", "&About"}},
        {3, {"&File", "&Mode", "Ob&ject", "&Options", "&View", "&Window", "&About"}},
        {4, {"&File", "&Edit", "&Mode", "Fi&gure", "&Options", "&View", "&Build", "&Render", "&Window", "&About"}},
        {5, {"&File", "&Edit", "&Mode", "Se&quence", "&Options", "&View", "&Render", "&Window", "&About"}},
        {6, {"&File", "&Edit", "&Mode", "Sce&ne", "&Options", "&View", "&Build", "&Render", "&Window", "&About"}},
    };
    // Collects the bar pointers. Eight distinct ones after the loop show that no two edit modes
    // share a bar, even though the bars share sub-menus.
    std::set<const plat::Menu*> bars;
    for (const Case& c : cases) {
        const plat::Menu* bar = m.BarFor(c.editMode);
        // Stops the test here on a missing bar, because the next lines dereference it.
        ASSERT_NE(bar, nullptr) << c.editMode;
        EXPECT_TRUE(bar->bar);
        EXPECT_EQ(Texts(bar), c.entries) << "edit mode " << c.editMode;
        bars.insert(bar);
        // The shared menus are the same menus in every bar.
        EXPECT_EQ(plat::GetSubMenu(bar, 0), m.file);
        // Counted from the end because the bars differ in length: About is at position 4 of the
        // title bar's 5 entries and at 10 of the object bar's 11, with Window one before it.
        EXPECT_EQ(plat::GetSubMenu(bar, plat::GetMenuItemCount(bar) - 1), m.about);
        EXPECT_EQ(plat::GetSubMenu(bar, plat::GetMenuItemCount(bar) - 2), m.window);
        // Within a bar an id names one item.
        std::map<uint32_t, int> ids;
        // The map is new for each bar, so a command may appear in several bars but only once
        // within one.
        Ids(bar, ids);
        for (auto [id, count] : ids) {
            // These two values mark entries without a command and may repeat: the preview bar
            // alone has four entries with CMD_UNHANDLED.
            if (id == 0 || id == CMD_UNHANDLED) continue;
            EXPECT_EQ(count, 1) << "id " << id << " in edit mode " << c.editMode;
            EXPECT_TRUE(InABlock(id)) << "id " << id;
        }
    }
    EXPECT_EQ(bars.size(), 8u);
    EXPECT_EQ(m.BarFor(8), nullptr);

    EXPECT_EQ(plat::GetSubMenu(m.titleBar, 2), m.mode);
    // The 2D bar titles this entry "&Mode (2D)" yet opens the shared menu. The title belongs to
    // the bar's entry, not to the sub-menu.
    EXPECT_EQ(plat::GetSubMenu(m.twoDBar, 2), m.mode);
    EXPECT_EQ(plat::GetSubMenu(m.objectBar, 7), m.scripts);
    EXPECT_EQ(plat::GetSubMenu(m.objectBar, 3), m.objectItems);
    EXPECT_EQ(plat::GetSubMenu(m.browserBar, 2), m.objectItems);
    EXPECT_EQ(plat::GetSubMenu(m.previewBar, 5), m.previewRender);

    // Plain entries: the title's Edit is disabled but drawn normally, the
    // preview's four are greyed placeholders.
    EXPECT_EQ(m.titleBar->items[1].flags, plat::MF_DISABLED);
    EXPECT_EQ(m.titleBar->items[1].id, 0u);
    // Positions 1 to 4 are Edit, Mode, Object and View. File before them and Render after them
    // stay real menus.
    for (int i = 1; i <= 4; i++) {
        EXPECT_EQ(m.previewBar->items[static_cast<size_t>(i)].flags, plat::MF_GRAYED);
        EXPECT_EQ(m.previewBar->items[static_cast<size_t>(i)].id, CMD_UNHANDLED);
    }
}

TEST_F(MenuBars, MenusHoldTheirItemsAtTheirPositions)
{
    BuildMenuBars();
    const MenuSet& m = theMenus;
    EXPECT_EQ(Texts(m.file), (Strings{"&New\tCtrl+N", "&Open ...\tCtrl+O", "&Close ...", "-", "&Save\tCtrl+S",
                                      "Save &As ...", "Save A&ll\tCtrl+Sh+S", "-", "&Browse ...", "-", "Con&figure ...",
                                      "Configure &UI ...", "-", "Pa&ge Setup ...", "Print Pre&view...", "&Print ...",
                                      "-", "E&xit"}));
    // Separators take up positions as well: the five in this menu are at 3, 7, 9, 12 and 16, which
    // puts Exit at 17.
    EXPECT_EQ(plat::GetMenuItemID(m.file, 17), CMD_FILE_EXIT);
    EXPECT_EQ(Texts(m.mode), (Strings{"&Object", "&Figure", "Se&quence", "&Scene", "-", "&Browser"}));
    EXPECT_EQ(plat::GetMenuItemID(m.mode, 1), 303u);

    // The View menu's positions; the scene's adds Stereo, Camera and a greyed
    // Other before User, the browser's has no User.
    const plat::Menu* view = m.object.view;
    EXPECT_EQ(plat::GetMenuItemID(view, 0), CMD_VIEW_WIRE);
    EXPECT_EQ(plat::GetMenuItemID(view, 8), CMD_VIEW_ALL);
    EXPECT_EQ(plat::GetMenuItemID(view, 13), CMD_VIEW_FRONT);
    EXPECT_EQ(plat::GetMenuItemID(view, 20), CMD_VIEW_PERSPECTIVE);
    EXPECT_EQ(plat::GetMenuString(view, 13, plat::MF_BYPOSITION), "&Front\tNum-5");
    // The accelerator is the part after the tab, so "&Front\tNum-5" gives "Num-5".
    EXPECT_EQ(plat::MenuAccelerator(plat::GetMenuString(view, 13, plat::MF_BYPOSITION)), "Num-5");
    for (const plat::Menu* v : {m.object.view, m.figure.view, m.sequence.view}) {
        EXPECT_EQ(plat::GetMenuString(v, 21, plat::MF_BYPOSITION), "&User");
        EXPECT_EQ(plat::GetMenuState(v, 21, plat::MF_BYPOSITION), plat::MF_POPUP);
        // Position 21 is a popup entry with a null sub-menu, so code walking these menus must test
        // for null. The entry keeps its place so that a sub-menu can be put in by position.
        EXPECT_EQ(plat::GetSubMenu(v, 21), nullptr) << "the User sub-menu comes later";
        EXPECT_EQ(plat::GetMenuItemCount(v), 31);
    }
    // Stereo, Camera and Other take 21 to 23 here, which moves User to 24. Code that replaces the
    // User entry by position must therefore treat the scene's View menu differently.
    EXPECT_EQ(Texts(m.scene.view)[21], "&Stereo");
    EXPECT_EQ(Texts(m.scene.view)[23], "Ot&her");
    EXPECT_EQ(plat::GetMenuState(m.scene.view, 23, plat::MF_BYPOSITION), plat::MF_POPUP | plat::MF_GRAYED);
    EXPECT_EQ(Texts(m.scene.view)[24], "&User");
    EXPECT_EQ(Texts(m.browserView)[21], "-");
    EXPECT_EQ(Texts(m.browserView).back(), "Default &Visuals");
    EXPECT_EQ(Texts(m.scene.viewPopup), (Strings{"&All", "-", "&Front", "&Back", "&Left", "&Right", "&Top", "Botto&m",
                                                 "&Ortho", "&Perspective", "&Stereo", "&Camera"}));
    EXPECT_EQ(plat::GetMenuItemCount(m.object.viewPopup), 10);
    EXPECT_FALSE(m.object.viewPopup->bar);

    // The object editor's Edit menu: its sub-menus at 14 and 19 to 22.
    const plat::Menu* edit = m.object.edit;
    EXPECT_EQ(plat::GetSubMenu(edit, 14), m.select);
    EXPECT_EQ(Texts(edit)[20], "&Scale");
    EXPECT_EQ(Texts(edit)[21], "&Locate");
    EXPECT_EQ(Texts(edit)[22], "Pi&vot");
    EXPECT_EQ(Texts(plat::GetSubMenu(edit, 20)), (Strings{"Scale by &2", "Scale by 0.&5", "Scale &Custom ..."}));
    EXPECT_EQ(Texts(edit).back(), "Intersect Edges (2D)");
    EXPECT_EQ(plat::GetMenuItemCount(plat::GetSubMenu(m.twoDBar, 1)), 10) << "the 2D Edit menu ends with Show All";
    // The same frames menu hangs in the sequence's and the scene's Edit menus, at different
    // positions. Changing one of its items shows in both.
    EXPECT_EQ(plat::GetSubMenu(m.sequence.edit, 11), m.frames);
    EXPECT_EQ(plat::GetSubMenu(m.scene.edit, 14), m.frames);
    EXPECT_EQ(plat::GetSubMenu(m.scene.edit, 15), m.sceneKeys);
    EXPECT_EQ(Texts(m.sceneKeys)[1], "Key &Selected Bones and Morph Targets\tk");

    // Each editor's Options menu ends with its own Debug sub-menu, no separator before.
    std::set<const plat::Menu*> debugs;
    // Finds Debug as the last entry, since the Options menus need not be equally long. The set of
    // four distinct pointers afterwards shows that the editors do not share one Debug menu.
    for (const EditorMenus* e : {&m.object, &m.figure, &m.sequence, &m.scene}) {
        int last = plat::GetMenuItemCount(e->options) - 1;
        EXPECT_EQ(plat::GetSubMenu(e->options, last), e->debug);
        EXPECT_EQ(Texts(e->options)[static_cast<size_t>(last)], "&Debug");
        EXPECT_NE(Texts(e->options)[static_cast<size_t>(last - 1)], "-");
        debugs.insert(e->debug);
    }
    EXPECT_EQ(debugs.size(), 4u);
    EXPECT_EQ(Texts(m.browserOptions), Strings{"&Backside"});

    // Item menus: the items follow from position 8, the scene's from 9.
    EXPECT_EQ(plat::GetMenuItemCount(m.objectItems), 8);
    EXPECT_EQ(plat::GetMenuItemID(m.figureItems, 5), CMD_FIGURE_IMPORT);
    EXPECT_EQ(plat::GetMenuItemID(m.sequenceItems, 6), CMD_SEQUENCE_EXPORT);
    EXPECT_EQ(plat::GetMenuItemCount(m.sceneItems), 9);
    EXPECT_EQ(plat::GetMenuItemID(m.sceneItems, 4), CMD_SCENE_ELEMENT);

    // Render menus: Movie only in the scene editor's.
    EXPECT_EQ(Texts(m.previewRender), (Strings{"Render &Image ...", "&AA Setup ...", "&Renderer ...", "Multi&Threaded"}));
    EXPECT_EQ(Texts(m.scene.render)[1], "Render &Movie ...");
    EXPECT_EQ(Texts(m.scripts), (Strings{"Run Script File ...", "Load Script File ...", "Edit Script File ...", "-"}));
    EXPECT_EQ(plat::GetMenuItemID(m.scripts, 2), CMD_SCRIPT_EDIT);
    EXPECT_EQ(Texts(m.morphTargets), Strings{"&New ..."});
    EXPECT_EQ(Texts(m.sceneOtherSpare), Strings{"-"});
    EXPECT_EQ(Texts(m.object.viewpoint), (Strings{"&Add Viewpoint ...", "&Delete Viewpoint ..."}));
}

// The letter after "&" in an entry's text, upper case; 0 for none.
char Mnemonic(const std::string& text)
{
    // Comparing i + 1 with the size keeps an empty text and a final "&" from reading past the end;
    // size() - 1 would wrap round for an empty string.
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&') continue;
        // A doubled "&&" is a literal ampersand, so both characters are skipped: "A&&B &C" gives
        // C. The cast to unsigned char is needed because toupper is undefined for negative values.
        if (text[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        i++;
    }
    return 0;
}

// An open menu takes a letter to its first entry of that letter: in every
// View menu, Clay, Camera, Frame Selected and Default Visuals each have a
// letter of their own.
TEST_F(MenuBars, TheViewMenusEntriesOfTheirOwnLetterCanBeChosenByIt)
{
    BuildMenuBars();
    const MenuSet& m = theMenus;
    for (const plat::Menu* view : {m.object.view, m.figure.view, m.sequence.view, m.scene.view, m.browserView,
                                   m.scene.viewPopup}) {
        // Counts how many entries of this one menu claim each letter. Sub-menu titles count too,
        // as they compete for the same key press, and entries without a letter gather under 0.
        std::map<char, int> holders;
        for (const plat::MenuItem& it : view->items)
            if (!(it.flags & plat::MF_SEPARATOR)) holders[Mnemonic(it.text)]++;
        for (uint32_t id : {CMD_VIEW_CLAY, CMD_VIEW_CAMERA, CMD_POPUP_CAMERA, CMD_VIEW_FRAME_SELECTED,
                            CMD_VIEW_DEFAULT_VISUALS}) {
            const plat::MenuItem* it = Find(view, id);
            // Not all the menus hold all five commands, so an absent one is passed over rather
            // than failed.
            if (!it) continue;
            const char letter = Mnemonic(it->text);
            EXPECT_NE(letter, 0) << it->text;
            // A count of 1 means that the entry itself is the letter's sole holder. With 2, the
            // letter could lead to the other entry first.
            EXPECT_EQ(holders[letter], 1) << it->text << " shares its letter " << letter;
        }
    }
    EXPECT_EQ(Find(m.scene.view, CMD_VIEW_CAMERA)->text, "&Camera\tNum-1");
}

TEST_F(MenuBars, CreationStatesAndTheFixedGaps)
{
    BuildMenuBars();
    const MenuSet& m = theMenus;
    // Without a help file, Help is greyed in every bar (one shared menu).
    EXPECT_EQ(plat::GetMenuState(m.about, CMD_ABOUT_HELP, 0), plat::MF_GRAYED);
    EXPECT_EQ(Find(m.objectBar, CMD_EDIT_CHECK_MISSING)->flags, plat::MF_GRAYED);
    EXPECT_EQ(Find(m.objectBar, CMD_EDIT_CHECK_MISSING)->text, "Check for &Missing");
    for (const plat::Menu* bar : {m.figureBar, m.sequenceBar, m.sceneBar}) {
        EXPECT_EQ(Find(bar, CMD_EDIT_CHECK_MISSING)->flags, 0u);
        EXPECT_EQ(Find(bar, CMD_EDIT_CHECK_MISSING)->text, "Check for &Missing ...");
    }
    EXPECT_EQ(Find(m.sceneBar, CMD_BUILD_ATTACH_TO_PATH)->flags, plat::MF_DISABLED);
    // Modes 0 to 7 are the ones that have a bar. Find returning null means the id is absent from
    // the whole bar, not merely greyed.
    for (int editMode = 0; editMode <= 7; editMode++) {
        EXPECT_EQ(Find(m.BarFor(editMode), CMD_MODE_2D), nullptr);
        EXPECT_EQ(Find(m.BarFor(editMode), 7002), nullptr);
        EXPECT_EQ(Find(m.BarFor(editMode), CMD_DEBUG_BINARY_RAY_TREES), nullptr) << "locked";
    }
    EXPECT_EQ(plat::GetMenuItemCount(m.object.debug), 31);

    // With the help file and the developer setting.
    DestroyMenuBars();
    // The old bars are destroyed first, and both values are set before the rebuild, because they
    // decide how the items are created.
    theHelpFilePath = "/usr/share/doc/kestrix/help.html";
    theSettings.debugMenu = true;
    BuildMenuBars();
    EXPECT_TRUE(DebugMenuUnlocked());
    EXPECT_EQ(plat::GetMenuState(theMenus.about, CMD_ABOUT_HELP, 0), 0u);
    for (const EditorMenus* e : {&theMenus.object, &theMenus.figure, &theMenus.sequence, &theMenus.scene}) {
        // Unlocking adds one item, taking the count from 31 to 32. It goes in at position 23, so
        // the entries after it move down by one.
        EXPECT_EQ(plat::GetMenuItemCount(e->debug), 32);
        EXPECT_EQ(plat::GetMenuString(e->debug, 23, plat::MF_BYPOSITION), "&Binary Ray Trees");
    }
    DestroyMenuBars();
    // The fixture does not reset this setting, so the test turns it off itself. The rebuild then
    // shows that the lock follows the setting back.
    theSettings.debugMenu = false;
    BuildMenuBars();
    EXPECT_FALSE(DebugMenuUnlocked());
}

TEST_F(MenuBars, ChoosingAnItemPostsItsIdToTheMainWindow)
{
    MakeMainWindow();
    BuildMenuBars();
    plat::HeadlessBackend& headless = plat::Headless();
    EXPECT_FALSE(headless.ChooseMenuItem(main->GetHwnd(), CMD_FILE_NEW)) << "no bar yet";

    InstallMenuBar(theMenus.titleBar);
    EXPECT_EQ(plat::GetMenu(main->GetHwnd()), theMenus.titleBar);
    EXPECT_EQ(theMenus.installedBar, theMenus.titleBar);
    EXPECT_FALSE(headless.ChooseMenuItem(main->GetHwnd(), 0)) << "the title screen's Edit does nothing";
    ASSERT_TRUE(headless.ChooseMenuItem(main->GetHwnd(), CMD_MODE_SCENE));
    // The command is posted, not sent, so it reaches the window procedure only when the queue is
    // drained.
    DrainQueue();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, plat::WM_INITMENU);
    // The message carries the bar's handle as an integer, hence the cast before comparing.
    EXPECT_EQ(seen[0].wParam, reinterpret_cast<plat::WPARAM>(theMenus.titleBar));
    EXPECT_EQ(seen[2].message, plat::WM_COMMAND);
    EXPECT_EQ(seen[2].wParam, CMD_MODE_SCENE);

    // A choice fails for one of two reasons. The item may be greyed or disabled, like Attach to
    // Path in mode 6, or the bar may lack it, like Movie in mode 1 or Undo in mode 3, whose bar
    // has no Edit menu. Help in mode 0 is greyed because no help file path is set.
    struct Case {
        int editMode;
        uint32_t id;
        bool chosen;
    } cases[] = {
        {7, CMD_UNHANDLED, false},           {7, CMD_RENDER_IMAGE, true},
        {1, CMD_PRIMITIVE_NGON, true},         {1, CMD_EDIT_CHECK_MISSING, false},
        {1, CMD_DEBUG_D, true},                {1, CMD_RENDER_MOVIE, false},
        {6, CMD_BUILD_ATTACH_TO_PATH, false},  {6, CMD_EDIT_CHECK_MISSING, true},
        {6, CMD_KEYS_SELECTED_CONTROLLERS, true}, {2, CMD_EDIT_UNDO, true},
        {3, CMD_EDIT_UNDO, false},             {3, CMD_OBJECT_IMPORT, true},
        {0, CMD_ABOUT_HELP, false},
    };
    for (const Case& c : cases) {
        InstallMenuBar(theMenus.BarFor(c.editMode));
        seen.clear();
        EXPECT_EQ(headless.ChooseMenuItem(main->GetHwnd(), c.id), c.chosen) << c.editMode << " " << c.id;
        DrainQueue();
        // Looks only at the last message, since opening the menu can leave a WM_INITMENU before
        // the command. The empty test comes first because back() on an empty vector is undefined.
        const bool posted = !seen.empty() && seen.back().message == plat::WM_COMMAND && seen.back().wParam == c.id;
        EXPECT_EQ(posted, c.chosen) << c.editMode << " " << c.id;
    }

    // Installing the bar that is there changes nothing.
    plat::SetMenu(main->GetHwnd(), nullptr);
    // The last table case left the title bar installed, and SetMenu then emptied the window
    // directly. InstallMenuBar compares with installedBar, not with the window, so asking for mode
    // 0 again does nothing and the window stays bare. Mode 1 is a different bar and is set.
    InstallMenuBar(theMenus.BarFor(0));
    EXPECT_EQ(plat::GetMenu(main->GetHwnd()), nullptr);
    InstallMenuBar(theMenus.BarFor(1));
    EXPECT_EQ(plat::GetMenu(main->GetHwnd()), theMenus.objectBar);

    // The window must let go of the bar before its menus are freed. Clearing installedBar matters
    // too, or a later install could be mistaken for a repeat and skipped.
    DestroyMenuBars();
    EXPECT_EQ(plat::GetMenu(main->GetHwnd()), nullptr);
    EXPECT_EQ(theMenus.installedBar, nullptr);
}

TEST_F(MenuBars, DestroyingFreesEveryMenuOnceWithSwappedSubmenus)
{
    BuildMenuBars();
    // The handles are copied out beforehand so that they can still be checked afterwards. The list
    // mixes sharing: file hangs in all eight bars and frames in two Edit menus, so freeing bar by
    // bar without care would reach them repeatedly.
    std::vector<plat::Menu*> kept = {theMenus.file, theMenus.frames, theMenus.object.viewPopup,
                                     theMenus.object.viewpoint, theMenus.sceneOtherSpare, theMenus.object.debug};
    // A User sub-menu swapped in later, as the user views come and go.
    plat::Menu* user = plat::CreatePopupMenu();
    // With MF_POPUP the id argument carries the sub-menu's handle, which is why the pointer is
    // cast to an integer. The entry at 21 had no sub-menu until now.
    ASSERT_TRUE(plat::ModifyMenu(theMenus.object.view, 21, plat::MF_BYPOSITION | plat::MF_POPUP,
                                 reinterpret_cast<uintptr_t>(user), "&User"));
    // The menu can now be reached in two ways, through the View entry and through this member, yet
    // it must be freed only once.
    theMenus.object.user = user;
    kept.push_back(user);
    DestroyMenuBars();
    for (plat::Menu* menu : kept) EXPECT_FALSE(plat::IsMenu(menu));
    DestroyMenuBars(); // nothing left to destroy
}

} // namespace
