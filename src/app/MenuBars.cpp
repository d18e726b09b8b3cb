/*
 * Builds the menus of the main window out of small entry tables, one bar for each edit mode, and
 * later installs or destroys them. The builders return menus that BuildMenuBars keeps in the
 * global theMenus, though some also read sub-menus from that set or store their own there, so the
 * order of building matters. One menu may hang under several bars at once, and some sub-menu
 * entries start without a menu and wait for one. InstallMenuBar puts a bar on the main window and
 * remembers it. DestroyMenuBars therefore collects every reachable menu once and unhooks the
 * sub-menus before it destroys anything.
 */
#include "app/MenuBars.h"

#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/Settings.h"
#include "foundation/OSLayer.h"

#include <cerrno>
#include <initializer_list>
#include <set>
#include <vector>

using plat::Menu;
using plat::MF_DISABLED;
using plat::MF_GRAYED;
using plat::MF_POPUP;
using plat::MF_SEPARATOR;
using plat::MF_STRING;

// Shared state of the whole module: the builders read sub-menus from it while the bars are being
// made, BarFor picks a bar from it and DestroyMenuBars starts its search from it.
MenuSet theMenus;

namespace {

// Edit modes of the graphics window, as the builders take them.
enum : int {
    // The numbers are the interface: BarFor and the builders take a plain int from their callers,
    // so a value changed here must change at the callers too.
    kTitle = 0,
    kObject = 1,
    kTwoD = 2,
    kBrowser = 3,
    kFigure = 4,
    kSequence = 5,
    kScene = 6,
    kPreview = 7,
};

// A copy of the setting taken at the start of BuildMenuBars. A setting changed afterwards has no
// effect on the Debug menus until the bars are built again.
bool debugMenuUnlocked = false;

// One entry of a menu table: a command (id and text, with its creation flags),
// a separator, or a sub-menu entry.
struct MenuEntry {
    // Stays 0 for separators and sub-menu entries. Append passes it on only when the MF_POPUP bit
    // is clear.
    uint32_t id = 0;
    const char* text = nullptr;
    // The MF_POPUP bit decides which of id and subMenu Append hands over, so it must agree with
    // the field that is filled in.
    uint32_t flags = MF_STRING;
    // Not owned by the entry. Several entries, in several bars, may carry the same menu.
    Menu* subMenu = nullptr;
};

// Flags given by a caller replace MF_STRING instead of adding to it, so a grayed entry is passed
// as MF_GRAYED alone.
MenuEntry Item(uint32_t id, const char* text, uint32_t flags = MF_STRING) { return MenuEntry{id, text, flags, nullptr}; }
MenuEntry Separator() { return MenuEntry{0, nullptr, MF_SEPARATOR, nullptr}; }
// A sub-menu entry; a null sub-menu makes an entry that waits for one.
MenuEntry Sub(const char* text, Menu* subMenu, uint32_t flags = 0) { return MenuEntry{0, text, MF_POPUP | flags, subMenu}; }

// Adds the entries at the end of the menu in table order, so a builder can call it several times
// to put mode-dependent groups between common ones. A failed entry is reported by AppendMenuItem
// and the rest are still added.
void Append(Menu* menu, std::initializer_list<MenuEntry> entries)
{
    for (const MenuEntry& e : entries) {
        // One parameter of the menu call serves both as command id and as sub-menu handle, hence
        // the cast of the pointer to an integer. A null sub-menu goes through as 0.
        if (e.flags & MF_POPUP) AppendMenuItem(menu, e.flags, reinterpret_cast<uintptr_t>(e.subMenu), e.text);
        else AppendMenuItem(menu, e.flags, e.id, e.text);
    }
}

// The new menu belongs to no bar yet. The caller must attach it to one or keep it in theMenus
// among the roots of DestroyMenuBars, otherwise it is never found for destruction.
Menu* Popup(std::initializer_list<MenuEntry> entries)
{
    Menu* menu = plat::CreatePopupMenu();
    Append(menu, entries);
    return menu;
}

// Only the four editors have a set of their own. Title, 2D, browser and preview answer null, which
// BuildOptionsMenu and BuildViewMenu use to leave out what belongs to an editor.
EditorMenus* MenusOf(int editMode)
{
    switch (editMode) {
    case kObject: return &theMenus.object;
    case kFigure: return &theMenus.figure;
    case kSequence: return &theMenus.sequence;
    case kScene: return &theMenus.scene;
    default: return nullptr;
    }
}

void ReportMenuFailure()
{
    // A menu call can fail without setting errno, and EINVAL is reported then, so the report never
    // carries the code for success. Without an OS layer the failure passes silently.
    if (OS()) OS()->utils->ReportError(errno ? errno : EINVAL);
}

// Every menu reachable from a root through its sub-menu entries.
void Collect(Menu* menu, std::set<Menu*>& found)
{
    // The first test ends the walk at null roots and at entries still waiting for a sub-menu. The
    // second ends it at menus already seen: the File menu hangs in all eight bars but is entered
    // and walked once. It would also stop a loop of menus.
    if (!plat::IsMenu(menu) || !found.insert(menu).second) return;
    for (const plat::MenuItem& it : menu->items)
        if (it.flags & MF_POPUP) Collect(it.subMenu, found);
}

} // namespace

// ---- Entries ----

void AppendMenuItem(Menu* menu, uint32_t flags, uintptr_t idOrSubmenu, const char* text)
{
    // Cleared first because a successful call need not reset errno. An old value would otherwise
    // be reported as the reason for this failure.
    errno = 0;
    if (!plat::AppendMenu(menu, flags, idOrSubmenu, text)) ReportMenuFailure();
}

// ---- Shared menus ----

Menu* BuildFileMenu()
{
    // Built once and hung in all eight bars, so a change to one of its entries shows in every
    // mode.
    return Popup({
        Item(CMD_FILE_NEW, "&New\tCtrl+N"),
        Item(CMD_FILE_OPEN, "&Open ...\tCtrl+O"),
        Item(CMD_FILE_CLOSE, "&Close ..."),
        Separator(),
        Item(CMD_FILE_SAVE, "&Save\tCtrl+S"),
        Item(CMD_FILE_SAVE_AS, "Save &As ..."),
        Item(CMD_FILE_SAVE_ALL, "Save A&ll\tCtrl+Sh+S"),
        Separator(),
        Item(CMD_FILE_BROWSE, "&Browse ..."),
        Separator(),
        Item(CMD_FILE_CONFIGURE, "Con&figure ..."),
        Item(CMD_FILE_CONFIGURE_UI, "Configure &UI ..."),
        Separator(),
        Item(CMD_FILE_PAGE_SETUP, "Pa&ge Setup ..."),
        Item(CMD_FILE_PRINT_PREVIEW, "Print Pre&view..."),
        Item(CMD_FILE_PRINT, "&Print ..."),
        Separator(),
        Item(CMD_FILE_EXIT, "E&xit"),
    });
}

Menu* BuildModeMenu()
{
    // Seven bars share this menu, the 2D bar under the title "Mode (2D)". The preview bar has a
    // plain grayed entry in its place.
    return Popup({
        Item(CMD_MODE_OBJECT, "&Object"),
        Item(CMD_MODE_FIGURE, "&Figure"),
        Item(CMD_MODE_SEQUENCE, "Se&quence"),
        Item(CMD_MODE_SCENE, "&Scene"),
        Separator(),
        Item(CMD_MODE_BROWSER, "&Browser"),
    });
}

Menu* BuildWindowMenu()
{
    // The trailing separator means that entries appended later form a group of their own below the
    // fixed ones. The menus for objects, figures, sequences and scenes end in the same way.
    return Popup({Item(CMD_WINDOW_NEW, "&New"), Item(CMD_WINDOW_PROJECT_INFO, "Project &Info ..."), Separator()});
}

Menu* BuildAboutMenu()
{
    // Help is grayed when no help file path is set at the time of building. A path set later does
    // not enable the entry by itself.
    return Popup({
        Item(CMD_ABOUT_HELP, "&Help ...", theHelpFilePath.empty() ? MF_GRAYED : MF_STRING),
        Separator(),
        Item(CMD_ABOUT_OPENGL_INFO, "&OpenGL Info. ..."),
        Item(CMD_ABOUT_SYSTEM_INFO, "&System Info. ..."),
        Item(CMD_ABOUT_LICENSE, "&License ..."),
        Item(CMD_ABOUT, "&About ..."),
    });
}

// ---- Edit menus ----

Menu* BuildFramesMenu()
{
    // One menu serves both the sequence and the scene editor: BuildEditMenu hangs theMenus.frames
    // under both Edit menus.
    return Popup({
        Item(CMD_FRAMES_INSERT, "&Insert ..."),
        Item(CMD_FRAMES_INSERT_SELECTED, "Insert &Selected ..."),
        Item(CMD_FRAMES_DELETE, "&Delete"),
        Item(CMD_FRAMES_DELETE_SELECTED, "Delete S&elected"),
    });
}

Menu* BuildKeysMenu(bool withMorphTargets)
{
    // The sequence editor takes the short form with two entries and the scene editor the long one
    // with three. CMD_KEYS_SELECTED is the same command in both under a different text, so code
    // looking for the entry should go by id.
    if (!withMorphTargets)
        return Popup(
            {Item(CMD_KEYS_ALL_BONES, "&Key All Bones\tCtrl-K"), Item(CMD_KEYS_SELECTED, "Key &Selected Bones\tk")});
    return Popup({
        Item(CMD_KEYS_ALL_BONES, "&Key All Bones\tCtrl-K"),
        Item(CMD_KEYS_SELECTED, "Key &Selected Bones and Morph Targets\tk"),
        Item(CMD_KEYS_SELECTED_CONTROLLERS, "Key &Selected Controllers"),
    });
}

Menu* BuildEditMenu(int editMode)
{
    // The menu is put together in the order it is shown: common clipboard entries, a special copy
    // and paste pair for some modes, common undo and hide entries, then a tail chosen by mode. For
    // the sequence and scene tails the frames and keys menus must already be in theMenus, because
    // their pointers are read here and a null one would be attached as an entry without a
    // sub-menu.
    Menu* menu = Popup({
        Item(CMD_EDIT_CUT, "&Cut\tCtrl+X"),
        Item(CMD_EDIT_COPY, "C&opy\tCtrl+C"),
        Item(CMD_EDIT_PASTE, "&Paste\tCtrl+V"),
        Item(CMD_EDIT_SELECT_ALL, "Select &All\tCtrl+A"),
        Separator(),
    });
    // The object and scene editors send the same two special commands with different texts,
    // Material here and Elements below. The id alone does not tell which is meant; that depends on
    // the edit mode.
    if (editMode == kObject)
        Append(menu, {Item(CMD_EDIT_COPY_SPECIAL, "Cop&y Material\tCtrl+Sh+C"),
                      Item(CMD_EDIT_PASTE_SPECIAL, "Past&e New Material\tCtrl+Sh+V"), Separator()});
    if (editMode == kScene)
        Append(menu, {Item(CMD_EDIT_COPY_SPECIAL, "Cop&y Elements\tCtrl+Sh+C"),
                      Item(CMD_EDIT_PASTE_SPECIAL, "Paste E&lements\tCtrl+Sh+V"), Separator()});
    Append(menu, {
        Item(CMD_EDIT_UNDO, "&Undo\tCtrl+Z"),
        Item(CMD_EDIT_REDO, "&Redo\tCtrl+Y"),
        Separator(),
        Item(CMD_EDIT_HIDE, "&Hide\th"),
        Item(CMD_EDIT_SHOW_ALL, "&Show All\tH"),
    });
    switch (editMode) {
    case kFigure: Append(menu, {Separator(), Item(CMD_EDIT_CHECK_MISSING, "Check for &Missing ...")}); break;
    case kSequence:
        // Frames is shared with the scene's Edit menu, while Keys is the sequence's own variant
        // without morph targets.
        Append(menu, {Separator(), Sub("&Frames", theMenus.frames), Sub("&Keys", theMenus.sequenceKeys), Separator(),
                      Item(CMD_EDIT_CHECK_MISSING, "Check for &Missing ...")});
        break;
    case kScene:
        Append(menu, {
            Separator(),
            Sub("&Frames", theMenus.frames),
            Sub("&Keys", theMenus.sceneKeys),
            Item(CMD_EDIT_CONTROLLERS, "&Controllers ..."),
            Item(CMD_EDIT_ATTRIBUTES, "&Attributes ..."),
            Item(CMD_EDIT_PHONEME_TRACK, "Edit &Phoneme Track ..."),
            Separator(),
            Item(CMD_EDIT_DELETE_ELEMENTS, "Delete &Elements"),
            Separator(),
            Item(CMD_EDIT_CHECK_MISSING, "Check for &Missing ..."),
        });
        break;
    case kObject: {
        // Of the five sub-menus made in this case only Select is kept in theMenus. The other four
        // are held just by their entries in the Edit menu, which is enough for Collect to reach
        // them from the object bar.
        theMenus.select = Popup({
            Item(CMD_SELECT_INVERT, "&Invert Selection\ti"),
            Item(CMD_SELECT_GROW_FACES, "&Grow Face Selection\tG"),
            Item(CMD_SELECT_CONNECTED, "Select &Connected\tc"),
            Item(CMD_SELECT_BY_MATERIAL, "Select by &Material"),
            Item(CMD_SELECT_FACE_EDGES, "Select Face &Edges\tt"),
            Item(CMD_SELECT_QUAD_LOOP, "&Quad Loop Select\tq"),
            Item(CMD_SELECT_QUAD_RING, "&Quad Ring Select\tQ"),
            Item(CMD_SELECT_MALFORMED_EDGES, "Select Ma&lformed Edges"),
            Item(CMD_SELECT_ORPHANS, "Select &Orphans"),
        });
        Menu* rotate = Popup({
            Item(CMD_ROTATE_X90, "Rotate &X 90"),
            Item(CMD_ROTATE_Y90, "Rotate &Y 90"),
            Item(CMD_ROTATE_Z90, "Rotate &Z 90"),
            Separator(),
            Item(CMD_ROTATE_CUSTOM, "Rotate &Custom ..."),
            Separator(),
            Item(CMD_ROTATE_NONE, "Rotate &None"),
        });
        Menu* scale = Popup({Item(CMD_SCALE_DOUBLE, "Scale by &2"), Item(CMD_SCALE_HALF, "Scale by 0.&5"),
                             Item(CMD_SCALE_CUSTOM, "Scale &Custom ...")});
        Menu* locate = Popup({Item(CMD_LOCATE_STAND_ON_GROUND, "Stand on &Ground"),
                              Item(CMD_LOCATE_STAND_ON_ORIGIN, "Stand on &Origin"),
                              Item(CMD_LOCATE_CENTER_ABOUT_ORIGIN, "&Center about Origin")});
        Menu* pivot =
            Popup({Item(CMD_PIVOT_CENTER, "&Center Pivot"), Item(CMD_PIVOT_ALIGN_WITH_SHAPE, "Align with &Shape"),
                   Item(CMD_PIVOT_ALIGN_WITH_WORLD, "Align with &World")});
        // Check for Missing is grayed here, unlike in the figure, sequence and scene menus, where
        // the same command starts enabled.
        Append(menu, {
            Separator(),
            Sub("S&elect", theMenus.select),
            Separator(),
            Item(CMD_EDIT_CHECK_MISSING, "Check for &Missing", MF_GRAYED),
            Item(CMD_EDIT_DELETE_UNREFERENCED_MATERIALS, "Delete Unreferenced Materials"),
            Separator(),
            Sub("Ro&tate", rotate),
            Sub("&Scale", scale),
            Sub("&Locate", locate),
            Sub("Pi&vot", pivot),
            Separator(),
            Item(CMD_EDIT_FLIP_NORMALS, "&Flip Normals\tN"),
            Item(CMD_EDIT_FIX_NORMALS, "Fi&x Normals\tX"),
            Item(CMD_EDIT_MERGE_POINTS, "Mer&ge Points ...\tL"),
            Item(CMD_EDIT_MOVE_POINTS, "Mo&ve Points ..."),
            Item(CMD_EDIT_EDGE_PROPERTIES, "Edge &Properties ..."),
            Item(CMD_EDIT_FILL_HOLES, "Fi&ll Holes\tJ"),
            Item(CMD_EDIT_DETACH_FACES, "De&tach Faces\tD"),
            Item(CMD_EDIT_BRIDGE, "&Bridge\t="),
            Item(CMD_EDIT_FLATTEN, "F&latten ..."),
            Item(CMD_EDIT_MERGE_FACES, "Merge F&aces\tM"),
            Item(CMD_EDIT_CONNECT_EDGES, "Co&nnect Edges\tj"),
            Item(CMD_EDIT_CUT_EDGES, "C&ut Edges\tZ"),
            Item(CMD_EDIT_SUBDIVIDE_FACES, "Subdi&vide Faces\tU"),
            Item(CMD_EDIT_LOOP_CUT, "L&oop Cut\tl"),
            Item(CMD_EDIT_SPIN_QUADS, "Spin &Quads\t/"),
            Separator(),
            Item(CMD_EDIT_INTERSECT_EDGES_2D, "Intersect Edges (2D)"),
        });
        break;
    }
    default: break; // the 2D editor's ends with Show All
    }
    return menu;
}

// ---- Options and Debug ----

Menu* BuildDebugMenu()
{
    // Runs once for each of the four editors and makes a separate menu each time. A check mark or
    // state set on an entry in one editor's Debug menu therefore does not appear in the others.
    Menu* menu = Popup({
        Item(CMD_DEBUG_LOG_FILE_IMPORT, "Log File &Import"),
        Item(CMD_DEBUG_CHECK_STRUCTURES, "Check &Structures"),
        Separator(),
        Item(CMD_DEBUG_SHOW_NORMALS, "Show &Normals"),
        Item(CMD_DEBUG_SHOW_BINORMALS, "Show &Binormals"),
        Item(CMD_DEBUG_SHOW_FRAMES, "Show &Frames"),
        Item(CMD_DEBUG_3DS_OFFSETS, "&3DS Offsets"),
        Item(CMD_DEBUG_SPLIT_TEXTURED_3DS_POINTS, "S&plit Textured 3DS Points"),
        Item(CMD_DEBUG_DUMMY_3DS_KDATA, "&Dummy 3DS KData"),
        Item(CMD_DEBUG_SCALE_MTL_COLORS, "Scale .MTL &Colors"),
        Item(CMD_DEBUG_MORPH_NORMALS, "Morph &Normals"),
        Item(CMD_DEBUG_MERGED_SOUNDTRACK, "Use &Merged Soundtrack"),
        Separator(),
        Item(CMD_DEBUG_BLACK_GRID, "&Black Grid"),
        Item(CMD_DEBUG_STEREO_CROSSED, "Stereo &Crossed"),
        Item(CMD_DEBUG_NEW_OGL_RENDERER, "New O&GL Renderer"),
        Item(CMD_DEBUG_SHOW_TESSELLATION, "Show Tessellation"),
        Item(CMD_DEBUG_MANUAL_BACKGROUND, "&Use Manual Bkgnd."),
        Item(CMD_DEBUG_ORIGINAL_ARC_ROTATE, "Use Original Arc Rotate"),
        Separator(),
        Item(CMD_DEBUG_OUTPUT_NORMALS, "Output Nor&mals"),
        Item(CMD_DEBUG_OUTPUT_EDGES, "Output &Edges"),
        Item(CMD_DEBUG_LOCAL_VIEWER, "&Use Local Viewer"),
    });
    // Tested while building, which is why BuildMenuBars copies the setting before it makes any
    // Options menu. The entry falls between the table above and the script group, so the entries
    // after it sit one position lower when it is present; address them by command id, not by
    // position.
    if (debugMenuUnlocked) AppendMenuItem(menu, MF_STRING, CMD_DEBUG_BINARY_RAY_TREES, "&Binary Ray Trees");
    Append(menu, {
        Separator(),
        Item(CMD_DEBUG_TRACE_SCRIPTS, "Trace Script E&xecution"),
        Item(CMD_DEBUG_TRY_CATCH_SCRIPTS, "Try/Catch Scri&pts"),
        Separator(),
        Item(CMD_DEBUG_A, "Debug A"),
        Item(CMD_DEBUG_B, "Debug B"),
        Item(CMD_DEBUG_C, "Debug C"),
        Item(CMD_DEBUG_D, "Debug D"),
    });
    return menu;
}

Menu* BuildOptionsMenu(int editMode)
{
    Menu* menu = nullptr;
    // The four editors leave the switch with a menu and go on to get a Debug sub-menu. The browser
    // and any mode without options return from inside it and get none.
    switch (editMode) {
    case kObject:
        menu = Popup({Item(CMD_OPTIONS_MATERIALS, "&Materials\tCtrl+M"), Item(CMD_OPTIONS_BACKSIDE, "&Backside"),
                      Separator(), Item(CMD_OPTIONS_GRID, "&Grid ..."), Item(CMD_OPTIONS_LAYERS, "&Layers ..."),
                      Separator(), Item(CMD_OPTIONS_INFO, "&Info ..."), Item(CMD_OPTIONS_TOOL_TIPS, "&Tool Tips")});
        break;
    case kBrowser: return Popup({Item(CMD_OPTIONS_BACKSIDE, "&Backside")});
    case kFigure:
        menu = Popup({Item(CMD_OPTIONS_MATERIALS, "&Materials\tCtrl+M"),
                      Item(CMD_OPTIONS_SHOW_DEFAULT_POSE, "Show Default &Pose"),
                      Item(CMD_OPTIONS_NEW_JOINT_LIMITS, "&New Joint Limits ..."), Separator(),
                      Item(CMD_OPTIONS_GRID, "&Grid ..."), Item(CMD_OPTIONS_LAYERS, "&Layers ..."), Separator(),
                      Item(CMD_OPTIONS_TOOL_TIPS, "&Tool Tips")});
        break;
    case kSequence:
        menu = Popup({Item(CMD_OPTIONS_TRACK_WINDOW, "Trac&k Window"),
                      Item(CMD_OPTIONS_TIMESLIDER_WINDOW, "Ti&meslider Window"),
                      Item(CMD_LOOP_PLAYBACK, "&Loop Sequence"),
                      Item(CMD_OPTIONS_GHOST_SETTINGS, "G&host Settings ..."),
                      Item(CMD_OPTIONS_FLOAT_TIME_TRACK, "&Float Time Track"),
                      Item(CMD_OPTIONS_FRAMES_IN_SECONDS, "&Show Frames in Seconds"), Separator(),
                      Item(CMD_OPTIONS_GRID, "&Grid ..."), Item(CMD_OPTIONS_LAYERS, "&Layers ..."), Separator(),
                      Item(CMD_OPTIONS_TOOL_TIPS, "&Tool Tips")});
        break;
    case kScene:
        menu = Popup({Item(CMD_OPTIONS_TRACK_WINDOW, "Trac&k Window"),
                      Item(CMD_OPTIONS_TIMESLIDER_WINDOW, "Ti&meslider Window"),
                      Item(CMD_OPTIONS_GRAPH_EDITOR_WINDOW, "G&raph Editor Window"),
                      Item(CMD_OPTIONS_FLOAT_TIME_TRACK, "&Float Time Track"),
                      Item(CMD_OPTIONS_DEFAULT_LIGHTING, "&Use Default Lighting"),
                      Item(CMD_OPTIONS_FRAMES_IN_SECONDS, "&Show Frames in Seconds"), Separator(),
                      Item(CMD_LOOP_PLAYBACK, "Loo&p Scene"), Separator(), Item(CMD_OPTIONS_GRID, "&Grid ..."),
                      Item(CMD_OPTIONS_LAYERS, "&Layers ..."), Separator(), Item(CMD_OPTIONS_TOOL_TIPS, "&Tool Tips")});
        break;
    // An empty menu instead of null, so a caller can attach the result without a test.
    default: return plat::CreatePopupMenu();
    }
    // Each editor's Options menu ends with its own Debug sub-menu.
    Menu* debug = BuildDebugMenu();
    // The pointer is kept so that the Debug menu can be reached without searching the Options
    // menu. The modes that get this far are exactly the four for which MenusOf has a set, so the
    // Debug menu is recorded for each of them.
    if (EditorMenus* own = MenusOf(editMode)) own->debug = debug;
    AppendMenuItem(menu, MF_POPUP, reinterpret_cast<uintptr_t>(debug), "&Debug");
    return menu;
}

// ---- View, viewpoints and Render ----

Menu* BuildViewpointMenu()
{
    // Belongs to no bar. BuildEditorViews makes one for each editor, and DestroyMenuBars has to
    // name each as a root.
    return Popup({Item(CMD_VIEWPOINT_ADD, "&Add Viewpoint ..."), Item(CMD_VIEWPOINT_DELETE, "&Delete Viewpoint ...")});
}

Menu* BuildViewMenu(int editMode, bool popupForm)
{
    // The popup form is a shorter list without key texts. Its directions send CMD_POPUP_ commands
    // where the bar's menu sends CMD_VIEW_ ones, so the two can be handled differently; All and
    // Stereo send the same command from both.
    if (popupForm) {
        Menu* menu = Popup({
            Item(CMD_VIEW_ALL, "&All"),
            Separator(),
            Item(CMD_POPUP_FRONT, "&Front"),
            Item(CMD_POPUP_BACK, "&Back"),
            Item(CMD_POPUP_LEFT, "&Left"),
            Item(CMD_POPUP_RIGHT, "&Right"),
            Item(CMD_POPUP_TOP, "&Top"),
            Item(CMD_POPUP_BOTTOM, "Botto&m"),
            Item(CMD_POPUP_ORTHO, "&Ortho"),
            Item(CMD_POPUP_PERSPECTIVE, "&Perspective"),
        });
        if (editMode == kScene) Append(menu, {Item(CMD_VIEW_STEREO, "&Stereo"), Item(CMD_POPUP_CAMERA, "&Camera")});
        return menu;
    }
    // Camera keeps its C; Clay, Frame Selected and Default Visuals take
    // letters no other entry of the menu holds, so each can be chosen by its
    // letter.
    Menu* menu = Popup({
        Item(CMD_VIEW_WIRE, "&Wire\tCtrl+W"),
        Item(CMD_VIEW_FLAT, "&Flat\tCtrl+F"),
        Item(CMD_VIEW_SMOOTH, "&Smooth\tCtrl+U"),
        Separator(),
        Item(CMD_VIEW_CLAY, "Draw as Cla&y"),
        Separator(),
        Item(CMD_VIEW_PREFERENCES, "&Preferences ..."),
        Separator(),
        Item(CMD_VIEW_ALL, "&All\t4"),
        Item(CMD_VIEW_TWO, "&2 Views\t2"),
        Item(CMD_VIEW_THREE, "&3 Views\t3"),
        Item(CMD_VIEW_ONE_PLUS_THREE, "&1+3 Views\t5"),
        Separator(),
        Item(CMD_VIEW_FRONT, "&Front\tNum-5"),
        Item(CMD_VIEW_BACK, "&Back\tNum-7"),
        Item(CMD_VIEW_LEFT, "&Left\tNum-4"),
        Item(CMD_VIEW_RIGHT, "&Right\tNum-6"),
        Item(CMD_VIEW_TOP, "&Top\tNum-8"),
        Item(CMD_VIEW_BOTTOM, "Botto&m\tNum-2"),
        Item(CMD_VIEW_ORTHO, "&Ortho\tNum-9"),
        Item(CMD_VIEW_PERSPECTIVE, "&Perspective\tNum-3"),
    });
    // Null for the browser, whose View menu therefore has no User entry. In the scene branch the
    // pointer is used without a test because MenusOf always has a set for that mode.
    EditorMenus* own = MenusOf(editMode);
    if (editMode == kScene) {
        // Both sub-menu pointers are null at this time, since BuildEditorViews clears them just
        // before. The entries only hold the places where the menus are hooked in later. Other is
        // grayed as well, so it cannot be opened until that is changed.
        Append(menu, {Item(CMD_VIEW_STEREO, "&Stereo"), Item(CMD_VIEW_CAMERA, "&Camera\tNum-1"),
                      Sub("Ot&her", theMenus.sceneOther, MF_GRAYED), Sub("&User", own->user)});
    } else if (own) {
        Append(menu, {Sub("&User", own->user)});
    }
    Append(menu, {
        Separator(),
        Item(CMD_VIEW_FRAME, "Fr&ame\tf"),
        Item(CMD_VIEW_FRAME_SELECTED, "Frame Selecte&d\tF"),
        Separator(),
        Item(CMD_VIEW_Z_LIMITS, "&Z Limits"),
        Separator(),
        Item(CMD_VIEW_RESET, "R&eset"),
        Item(CMD_VIEW_RESET_ALL, "Reset &All"),
        Item(CMD_VIEW_DEFAULT_VISUALS, "Default &Visuals"),
    });
    return menu;
}

Menu* BuildRenderMenu(int editMode)
{
    // Built in steps so that Movie, which only the scene has, comes directly after Image. In a
    // scene AA Setup is thus the third entry, in the other modes the second.
    Menu* menu = Popup({Item(CMD_RENDER_IMAGE, "Render &Image ...")});
    if (editMode == kScene) AppendMenuItem(menu, MF_STRING, CMD_RENDER_MOVIE, "Render &Movie ...");
    Append(menu, {Item(CMD_RENDER_AA_SETUP, "&AA Setup ..."), Item(CMD_RENDER_RENDERER, "&Renderer ..."),
                  Item(CMD_RENDER_MULTITHREADED, "Multi&Threaded")});
    return menu;
}

// ---- Item menus ----

namespace {

Menu* ItemMenu(uint32_t base)
{
    // The commands are counted from the base, so the ids of the object, figure and sequence menus
    // must keep this spacing: for objects, Properties sends CMD_OBJECT_MENU + 3 and Export
    // CMD_OBJECT_MENU + 6. Renumbering one of them in the id list breaks the match without an
    // error from the compiler.
    return Popup({Item(base + 1, "&New"), Item(base + 2, "&Delete"), Item(base + 3, "&Properties ..."),
                  Item(base + 4, "&Attributes ..."), Separator(), Item(base + 5, "&Import ..."),
                  Item(base + 6, "&Export ..."), Separator()});
}

} // namespace

// This menu hangs in both the object bar and the browser bar, so an entry added to it appears in
// both.
Menu* BuildObjectMenu() { return ItemMenu(CMD_OBJECT_MENU); }
Menu* BuildFigureMenu() { return ItemMenu(CMD_FIGURE_MENU); }
Menu* BuildSequenceMenu() { return ItemMenu(CMD_SEQUENCE_MENU); }

Menu* BuildSceneMenu()
{
    // Written out instead of using ItemMenu because the scene has an Element entry after
    // Attributes, which the fixed offsets leave no room for.
    return Popup({Item(CMD_SCENE_NEW, "&New"), Item(CMD_SCENE_DELETE, "&Delete"),
                  Item(CMD_SCENE_PROPERTIES, "&Properties ..."), Item(CMD_SCENE_ATTRIBUTES, "&Attributes ..."),
                  Item(CMD_SCENE_ELEMENT, "E&lement ..."), Separator(), Item(CMD_SCENE_IMPORT, "&Import ..."),
                  Item(CMD_SCENE_EXPORT, "&Export ..."), Separator()});
}

// ---- Build and Scripts ----

Menu* BuildObjectBuildMenu()
{
    // The four sub-menus made here are stored straight into theMenus as well as being attached
    // below. This must run after BuildMenuBars has reset the set, or the reset would lose the
    // pointers.
    theMenus.modifiers =
        Popup({Item(CMD_MODIFIER_BIND, "&Bind Modifier"), Item(CMD_MODIFIER_UNBIND, "&Unbind Modifier"),
               Item(CMD_MODIFIER_EFFECT, "&Effect Modifier")});
    theMenus.primitives = Popup({
        Item(CMD_PRIMITIVE_SPHERE, "&Sphere"),
        Item(CMD_PRIMITIVE_CYLINDER, "C&ylinder"),
        Item(CMD_PRIMITIVE_RECT_SOLID, "&Rect. Solid"),
        Separator(),
        Item(CMD_PRIMITIVE_TETRAHEDRON, "&Tetrahedron"),
        Item(CMD_PRIMITIVE_CUBE, "&Cube"),
        Item(CMD_PRIMITIVE_OCTAHEDRON, "&Octahedron"),
        Item(CMD_PRIMITIVE_DODECAHEDRON, "&Dodecahedron"),
        Item(CMD_PRIMITIVE_ICOSAHEDRON, "&Icosahedron"),
        Separator(),
        Item(CMD_PRIMITIVE_TRUNCATED_ICOSAHEDRON, "Tr.Icosa."),
        Separator(),
        Item(CMD_PRIMITIVE_GREAT_DODECAHEDRON, "Gr.Dodeca."),
        Item(CMD_PRIMITIVE_GREAT_STELLATED_DODECAHEDRON, "Gr.St.Dodeca."),
        Item(CMD_PRIMITIVE_GREAT_TRUNCATED_ICOSAHEDRON, "Gr.Tr.Icosa."),
        Separator(),
        Item(CMD_PRIMITIVE_NGON, "&N-Gon"),
    });
    // Starts with New alone. The pointer in theMenus gives later code a way to reach the menu and
    // extend it.
    theMenus.morphTargets = Popup({Item(CMD_MORPH_NEW, "&New ...")});
    theMenus.mirrors =
        Popup({Item(CMD_MIRRORS_CONVERT, "Convert to &Mirrored"), Item(CMD_MIRRORS_STOP, "&Stop Mirroring")});
    return Popup({
        Item(CMD_BUILD_GROUP, "&Group\tg"),
        Item(CMD_BUILD_UNGROUP, "&Ungroup\tu"),
        Separator(),
        Item(CMD_BUILD_CONVERT_TO_MESH, "Convert to &Mesh"),
        Item(CMD_BUILD_CONVERT_TO_SUBDIVIDED, "Convert to Su&bdivided"),
        Item(CMD_BUILD_CONVERT_TO_SPLINE, "Convert to &Spline"),
        Item(CMD_BUILD_JOIN_SOLIDS, "&Join Solids"),
        Item(CMD_BUILD_JOIN_SPLINES, "Join Spli&nes"),
        Item(CMD_BUILD_SPLIT_SOLIDS, "Spli&t Solids"),
        Separator(),
        Sub("&Modifiers", theMenus.modifiers),
        Separator(),
        Sub("&Primitives", theMenus.primitives),
        Separator(),
        Sub("Morp&h Targets", theMenus.morphTargets),
        Separator(),
        Sub("Mi&rrors", theMenus.mirrors),
        Separator(),
        Item(CMD_BUILD_REFERENCE_IMAGE, "Reference &Image ..."),
        Separator(),
        Item(CMD_BUILD_LATHE, "&Lathe ..."),
        Item(CMD_BUILD_EXTRUDE, "&Extrude ..."),
        Item(CMD_BUILD_FILL, "&Fill ..."),
        Item(CMD_BUILD_MIRROR_IMAGE, "Mirr&or Image..."),
        Item(CMD_BUILD_SMOOTH_OBJECT, "Smoo&th Object ..."),
    });
}

Menu* BuildFigureBuildMenu()
{
    // Add Object sends the same command here as in the scene's Build menu, so its handler has to
    // look at the edit mode to know where the object goes.
    return Popup({
        Item(CMD_BUILD_ADD_OBJECT, "Add &Object ..."),
        Item(CMD_BUILD_ADD_CYLINDER, "Add &Cylinder"),
        Item(CMD_BUILD_ADD_SPHERE, "Add &Sphere"),
        Separator(),
        Item(CMD_BUILD_INSERT_BONE, "&Insert Bone ..."),
        Item(CMD_BUILD_MIRROR_BONES, "&Mirror Bones"),
        Separator(),
        Item(CMD_BUILD_JOINT_LIMITS, "&Joint Limits ..."),
        Separator(),
        Item(CMD_BUILD_ADD_IK_CHAIN, "Add I&K Chain ..."),
        Separator(),
        Item(CMD_BUILD_WEIGHT_BRUSH, "&Weight Brush ..."),
    });
}

Menu* BuildSceneBuildMenu()
{
    return Popup({
        Item(CMD_BUILD_ADD_OBJECT, "Add &Object ..."),
        Item(CMD_BUILD_ADD_FIGURE, "Add &Figure ..."),
        Item(CMD_BUILD_ADD_SEQUENCE, "Add &Sequence ..."),
        Item(CMD_BUILD_ADD_LIGHT, "Add &Light ..."),
        Item(CMD_BUILD_ADD_CAMERA, "Add &Camera ..."),
        Item(CMD_BUILD_ADD_TARGET, "Add &Target ..."),
        Item(CMD_BUILD_ADD_SOUND, "Add Sou&nd ..."),
        Separator(),
        Item(CMD_BUILD_ATTACH_TO_PATH, "Attach to &Path", MF_DISABLED),
        Item(CMD_BUILD_FACE_TARGET, "Face Ta&rget ..."),
    });
}

Menu* BuildScriptsMenu()
{
    // Of the bars, only the object editor's shows this menu.
    return Popup({Item(CMD_SCRIPT_RUN, "Run Script File ..."), Item(CMD_SCRIPT_LOAD, "Load Script File ..."),
                  Item(CMD_SCRIPT_EDIT, "Edit Script File ..."), Separator()});
}

// ---- The bars ----

namespace {

// A bar of the shared and the editor's own menus, left to right.
Menu* Bar(std::initializer_list<MenuEntry> entries)
{
    // A bar needs CreateMenu, which makes the horizontal kind that SetMenu accepts.
    // CreatePopupMenu, used by Popup, makes the drop-down kind.
    Menu* bar = plat::CreateMenu();
    Append(bar, entries);
    return bar;
}

// The View menus get sub-menu entries that wait for their User (and Other) sub-menus.
void BuildEditorViews(int editMode, EditorMenus& own)
{
    // BuildViewMenu reads these pointers, so they must be null before it runs. A menu left here
    // would be attached at once instead of leaving an entry that waits.
    own.user = nullptr;
    if (editMode == kScene) theMenus.sceneOther = nullptr;
    own.view = BuildViewMenu(editMode, false);
    // The popup form has no User or Other entry, so a sub-menu hooked in later concerns own.view
    // only.
    own.viewPopup = BuildViewMenu(editMode, true);
    own.viewpoint = BuildViewpointMenu();
}

} // namespace

// Answers the state the present menus were built with, which can differ from the setting if that
// has changed since.
bool DebugMenuUnlocked() { return debugMenuUnlocked; }

void BuildMenuBars()
{
    MenuSet& m = theMenus;
    // Forgets all pointers without destroying the menus behind them. A rebuild must therefore call
    // DestroyMenuBars first, or the old menus can no longer be found. The note of the installed
    // bar is dropped too, so InstallMenuBar will not take a new bar for the old one.
    m = MenuSet{};
    debugMenuUnlocked = theSettings.debugMenu;

    // The shared menus and sub-menus first.
    m.file = BuildFileMenu();
    m.mode = BuildModeMenu();
    m.window = BuildWindowMenu();
    m.about = BuildAboutMenu();
    // Frames and the two Keys menus must exist before the Edit menus of the sequence and scene are
    // built, because BuildEditMenu takes them from theMenus.
    m.frames = BuildFramesMenu();
    m.sequenceKeys = BuildKeysMenu(false);
    m.sceneKeys = BuildKeysMenu(true);
    m.objectItems = BuildObjectMenu();
    m.figureItems = BuildFigureMenu();
    m.sequenceItems = BuildSequenceMenu();
    m.sceneItems = BuildSceneMenu();
    // Plain values holding a menu pointer, used again in bar after bar. The menus are shared this
    // way, not copied.
    const MenuEntry file = Sub("&File", m.file), mode = Sub("&Mode", m.mode), window = Sub("&Window", m.window),
                about = Sub("&About", m.about);

    // Title screen: its Edit entry is a plain one that does nothing.
    m.titleBar = Bar({file, Item(0, "&Edit", MF_DISABLED), mode, window, about});

    m.previewRender = BuildRenderMenu(kPreview);
    // The four grayed titles are plain entries with one common command and no sub-menu. They
    // cannot be told apart by id, and the search in DestroyMenuBars finds nothing below them.
    m.previewBar = Bar({file, Item(CMD_UNHANDLED, "&Edit", MF_GRAYED), Item(CMD_UNHANDLED, "&Mode", MF_GRAYED),
                        Item(CMD_UNHANDLED, "Ob&ject", MF_GRAYED), Item(CMD_UNHANDLED, "&View", MF_GRAYED),
                        Sub("&Render", m.previewRender), window, about});

    EditorMenus& o = m.object;
    // The statements of an editor's block depend on each other: each menu has to be made before
    // the Bar call that reads its pointer, as Bar copies the pointer at that moment and does not
    // notice a later assignment.
    o.edit = BuildEditMenu(kObject);
    o.options = BuildOptionsMenu(kObject);
    BuildEditorViews(kObject, o);
    m.objectBuild = BuildObjectBuildMenu();
    m.scripts = BuildScriptsMenu();
    o.render = BuildRenderMenu(kObject);
    m.objectBar = Bar({file, Sub("&Edit", o.edit), mode, Sub("Ob&ject", m.objectItems), Sub("&Options", o.options),
                       Sub("&View", o.view), Sub("&Build", m.objectBuild), Sub("S&cripts", m.scripts),
                       Sub("&Render", o.render), window, about});

    // This Edit menu is not kept in the set. It can be reached only through the bar, which is also
    // how DestroyMenuBars finds it.
    m.twoDBar = Bar({file, Sub("&Edit", BuildEditMenu(kTwoD)), Sub("&Mode (2D)", m.mode), window, about});

    // The browser has no EditorMenus, so its menus sit in fields of their own and BuildEditorViews
    // is not used. It thereby gets neither viewpoint menu nor User entry.
    m.browserOptions = BuildOptionsMenu(kBrowser);
    m.browserView = BuildViewMenu(kBrowser, false);
    m.browserViewPopup = BuildViewMenu(kBrowser, true);
    m.browserBar = Bar({file, mode, Sub("Ob&ject", m.objectItems), Sub("&Options", m.browserOptions),
                        Sub("&View", m.browserView), window, about});

    EditorMenus& f = m.figure;
    f.edit = BuildEditMenu(kFigure);
    f.options = BuildOptionsMenu(kFigure);
    BuildEditorViews(kFigure, f);
    m.figureBuild = BuildFigureBuildMenu();
    f.render = BuildRenderMenu(kFigure);
    m.figureBar = Bar({file, Sub("&Edit", f.edit), mode, Sub("Fi&gure", m.figureItems), Sub("&Options", f.options),
                       Sub("&View", f.view), Sub("&Build", m.figureBuild), Sub("&Render", f.render), window, about});

    EditorMenus& s = m.sequence;
    s.edit = BuildEditMenu(kSequence);
    s.options = BuildOptionsMenu(kSequence);
    BuildEditorViews(kSequence, s);
    s.render = BuildRenderMenu(kSequence);
    m.sequenceBar = Bar({file, Sub("&Edit", s.edit), mode, Sub("Se&quence", m.sequenceItems),
                         Sub("&Options", s.options), Sub("&View", s.view), Sub("&Render", s.render), window, about});

    EditorMenus& c = m.scene;
    c.edit = BuildEditMenu(kScene);
    c.options = BuildOptionsMenu(kScene);
    BuildEditorViews(kScene, c);
    // Attached to no bar here, so DestroyMenuBars lists it among its roots. It is a menu of its
    // own, distinct from sceneOther, which is still null at this point.
    m.sceneOtherSpare = Popup({Separator()});
    m.sceneBuild = BuildSceneBuildMenu();
    c.render = BuildRenderMenu(kScene);
    m.sceneBar = Bar({file, Sub("&Edit", c.edit), mode, Sub("Sce&ne", m.sceneItems), Sub("&Options", c.options),
                      Sub("&View", c.view), Sub("&Build", m.sceneBuild), Sub("&Render", c.render), window, about});
}

void DestroyMenuBars()
{
    plat::Window* main = MainWindowHandle();
    if (main) {
        // The window must let go of its bar before the menus are destroyed, or it would keep a
        // handle to a dead menu. Without a main window there is nothing to detach and the menus
        // are destroyed all the same.
        plat::SetMenu(main, nullptr);
        plat::DrawMenuBar(main);
    }
    MenuSet& m = theMenus;
    // Menus are shared between bars and sub-menus are swapped in later: find
    // every menu once, unhook the sub-menus, then destroy each by itself.
    std::set<Menu*> all;
    // The bars lead to everything attached to them. The popup views and viewpoint menus hang in no
    // bar, and the User and Other menus may be unattached when this runs, so they are named as
    // well. A new menu that is kept in the set but not attached must be added here. Null roots are
    // skipped by Collect.
    for (Menu* root : {m.titleBar, m.previewBar, m.objectBar, m.twoDBar, m.browserBar, m.figureBar, m.sequenceBar,
                       m.sceneBar, m.object.viewPopup, m.figure.viewPopup, m.sequence.viewPopup, m.scene.viewPopup,
                       m.browserViewPopup, m.object.viewpoint, m.figure.viewpoint, m.sequence.viewpoint,
                       m.scene.viewpoint, m.object.user, m.figure.user, m.sequence.user, m.scene.user, m.sceneOther,
                       m.sceneOtherSpare})
        Collect(root, all);
    // DestroyMenu also destroys the sub-menus still attached, so a shared menu such as File would
    // go with the first bar and be destroyed again with the next. RemoveMenu detaches a sub-menu
    // without destroying it. All menus are unhooked before the first is destroyed. Positions are
    // counted down because a removal moves the later entries up: with five entries i runs 4, 3, 2,
    // 1, 0 and none is skipped.
    for (Menu* menu : all)
        for (int i = plat::GetMenuItemCount(menu); i-- > 0;)
            if (plat::GetMenuState(menu, static_cast<uint32_t>(i), plat::MF_BYPOSITION) & MF_POPUP)
                plat::RemoveMenu(menu, static_cast<uint32_t>(i), plat::MF_BYPOSITION);
    // No menu holds another by now, so each call destroys exactly one, and the set holds each only
    // once.
    for (Menu* menu : all) plat::DestroyMenu(menu);
    // Leaves no pointer to a destroyed menu behind, including that of the installed bar, so bars
    // built later can be installed even if they get the same addresses.
    m = MenuSet{};
}

plat::Menu* MenuSet::BarFor(int editMode) const
{
    // An unknown mode answers null, which InstallMenuBar ignores, so the bar on the window stays
    // as it is.
    switch (editMode) {
    case kTitle: return titleBar;
    case kObject: return objectBar;
    case kTwoD: return twoDBar;
    case kBrowser: return browserBar;
    case kFigure: return figureBar;
    case kSequence: return sequenceBar;
    case kScene: return sceneBar;
    case kPreview: return previewBar;
    default: return nullptr;
    }
}

void InstallMenuBar(plat::Menu* bar)
{
    plat::Window* main = MainWindowHandle();
    // Setting the same bar again would only redraw it, so that call ends here. Without a main
    // window nothing is recorded either, and the same bar can still be installed once the window
    // exists.
    if (!bar || bar == theMenus.installedBar || !main) return;
    if (!plat::SetMenu(main, bar)) ReportMenuFailure();
    // A change of the menu does not by itself guarantee that the visible bar is repainted, so it
    // is drawn explicitly.
    if (!plat::DrawMenuBar(main)) ReportMenuFailure();
    theMenus.installedBar = bar;
}
