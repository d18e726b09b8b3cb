#include "anim/scene/Clipboards.h"
#include "app/AppState.h"
#include "app/AutoSaveLock.h"
#include "app/FileTypeList.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/ToolbarStates.h"
#include "edit/preview/Edit2D.h"
#include "edit/object/Edit3D.h"
#include "edit/preview/EditBrowser.h"
#include "edit/figure/EditFigure.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/preview/EditTitle.h"
#include "edit/base/StandInEditor.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/Clipboard.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Constants.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

// One editor of each kind.
std::vector<std::unique_ptr<EditKx>> AllEditors()
{
    std::vector<std::unique_ptr<EditKx>> editors;
    editors.push_back(std::make_unique<EditTitle>());
    editors.push_back(std::make_unique<EditPreview>());
    editors.push_back(std::make_unique<Edit3D>());
    editors.push_back(std::make_unique<Edit2D>());
    editors.push_back(std::make_unique<EditBrowser>());
    editors.push_back(std::make_unique<EditFigure>());
    editors.push_back(std::make_unique<EditSequence>());
    editors.push_back(std::make_unique<EditScene>());
    return editors;
}

class EditKxTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FrameCommands().clear();
        plat::RegisterClass("Kestrix", RecordingFrameProc);
        frame = std::make_unique<FrameWindow>(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
        theFrame = frame.get();
    }
    void TearDown() override
    {
        theFrame = nullptr;
        frame.reset();
        ScenePlaybackRunning = false;
        thePopupMenuActive = false;
        HeadlessTest::TearDown();
    }

    static WinEvent Event(int kind, int code, intptr_t extra = 0, int buttons = 0)
    {
        WinEvent event;
        event.kind = kind;
        event.code = code;
        event.extra = extra;
        event.buttons = buttons;
        return event;
    }

    std::unique_ptr<FrameWindow> frame;
};

// An editor that hands every event to the editor base, as the title screen
// once did (the title screen now passes its events to the main window).
class BaseEditor : public StandInEditor {
public:
    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    void Activate() override { ActivateViews(); }
    void Deactivate() override {}
};

// Counts the mouse presses the base hands on.
class CountingEditor : public BaseEditor {
public:
    int32_t MouseDown(ViewPane*, int32_t, int32_t, int32_t, bool pressed) override
    {
        if (pressed) presses++;
        return 1;
    }
    int presses = 0;
};

} // namespace

// A table of keys in every editor: each mapped key sends its command to the
// frame; the keys marked not-while-playing send nothing during playback.
TEST_F(EditKxTest, KeyMapSendsItsCommandsInEveryEditor)
{
    struct Case {
        int key;
        bool playing;
        uintptr_t command;  // 0: nothing sent, the key is not handled
    };
    const Case cases[] = {
        {CtrlShift('V'), false, CMD_EDIT_PASTE_SPECIAL},
        {CtrlShift('S'), false, CMD_FILE_SAVE_ALL},
        {-133, false, CMD_VIEW_FRAME_ALL},
        {CtrlShift('C'), false, CMD_EDIT_COPY_SPECIAL},
        {KEY_SHIFT_LEFT, false, CMD_MODE_PREVIOUS},
        {KEY_SHIFT_DOWN, false, CMD_ITEM_NEXT},
        {KEY_KEYPAD_DECIMAL, false, CMD_VIEW_ONE_OR_ALL},
        {KEY_KEYPAD0, false, CMD_VIEW_PREVIOUS_LAYOUT},
        {Keypad(1), false, CMD_POPUP_CAMERA},
        {Keypad(5), false, CMD_POPUP_FRONT},
        {Keypad(9), false, CMD_POPUP_ORTHO},
        {KEY_DELETE, false, CMD_EDIT_DELETE},
        {Ctrl('A'), false, CMD_EDIT_SELECT_ALL},
        {Ctrl('M'), false, CMD_OPTIONS_MATERIALS},
        {18, false, CMD_ARC_ROTATE},
        {Ctrl('Z'), false, CMD_EDIT_UNDO},
        {KEY_SPACE, false, CMD_EDIT_DESELECT_ALL},
        {'1', false, CMD_VIEW_ONE},
        {'5', false, CMD_VIEW_ONE_PLUS_THREE},
        {'A', false, CMD_MODE_EDIT},
        {'A', true, 0},
        {'F', true, CMD_VIEW_FRAME_SELECTED},
        {'V', true, 0},
        {'m', false, CMD_TOOL_MOVE},
        {'m', true, 0},
        {'j', true, CMD_COORDINATES_SCREEN},
        {'o', false, CMD_COORDINATES_OBJECT},
        {'w', false, CMD_COORDINATES_WORLD},
        {'x', false, CMD_AXIS_X},
        {'z', false, CMD_AXIS_Z},
        {'k', true, 0},
        {'Q', false, 0},
        {5, false, 0},
        {-2, false, 0},
        {'6', false, 0},
    };
    auto editors = AllEditors();
    for (auto& editor : editors) {
        // The title screen hands keys to the main window procedure; the
        // preview has keys of its own (PreviewEditorTest).
        if (editor->GetKind() == EDITOR_KIND_TITLE || editor->GetKind() == EDITOR_KIND_PREVIEW) continue;
        for (const Case& c : cases) {
            // The scene editor's own keys (Enter plays, Left steps a frame)
            // come before the base map (SceneInputTest).
            if (editor->GetKind() == EDITOR_KIND_SCENE && SceneKeyCommand(editor->mode, c.key, c.playing ? 1 : 0))
                continue;
            // Enter plays and Left steps back a frame in the sequence
            // editor (SequenceEditorTest).
            if (editor->GetKind() == EDITOR_KIND_SEQUENCE && (c.key == KEY_ENTER || c.key == KEY_LEFT)) continue;
            FrameCommands().clear();
            ScenePlaybackRunning = c.playing;
            WinEvent key = Event(WE_KEY, c.key);
            const int32_t result = editor->HandleCommand(&key, nullptr);
            if (c.command) {
                EXPECT_EQ(result, 1) << editor->GetKind() << " key " << c.key;
                EXPECT_EQ(FrameCommands(), (std::vector<uintptr_t>{c.command})) << editor->GetKind() << " key " << c.key;
            } else {
                EXPECT_EQ(result, 0) << editor->GetKind() << " key " << c.key;
                EXPECT_TRUE(FrameCommands().empty()) << editor->GetKind() << " key " << c.key;
            }
        }
    }
}

TEST_F(EditKxTest, EventKindsReachTheirOperations)
{
    CountingEditor editor;
    WinEvent press = Event(WE_BUTTON_DOWN, 10, 20, 1);
    EXPECT_EQ(editor.HandleCommand(&press, nullptr), 1);
    EXPECT_EQ(editor.presses, 1);
    // While a view popup menu is tracked, presses go past the editor.
    thePopupMenuActive = true;
    press.message = plat::WM_LBUTTONDOWN;
    editor.HandleCommand(&press, nullptr);
    EXPECT_EQ(editor.presses, 1);
    thePopupMenuActive = false;

    // A user-view command with no user views changes nothing but asks for a redraw.
    WinEvent command = Event(WE_COMMAND, CMD_USER_VIEWPOINT_FIRST);
    EXPECT_EQ(editor.EditKx::HandleCommand(&command, nullptr), 1);
    EXPECT_TRUE(editor.redrawViews);
    // The derived handler acts on the flags and clears them.
    EXPECT_EQ(editor.HandleCommand(&command, nullptr), 1);
    EXPECT_FALSE(editor.redrawViews);
}

TEST_F(EditKxTest, RefreshFlagsAreActedOnAndCleared)
{
    EditTitle editor;
    editor.updateToolbar = editor.redrawToolWindow = editor.updateTimeline = true;
    editor.redrawStatus = editor.redrawTrack = editor.redrawViews = true;
    theGlobalToolbar.buttons.clear();
    editor.ApplyRefreshFlags();
    EXPECT_FALSE(editor.updateToolbar || editor.redrawToolWindow || editor.updateTimeline || editor.redrawStatus ||
                 editor.redrawTrack || editor.redrawViews);
    EXPECT_EQ(frame->statusRedraws, 1);
    // The toolbar states were computed: no document, so no undo and no redo.
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_EDIT_UNDO), 2);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_EDIT_REDO), 2);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_OPTIONS_MATERIALS), 2);
}

// Timer 2 counts ten seconds toward the autosave while the lock is held and
// no preview holds this editor's view; any other timer does nothing.
TEST_F(EditKxTest, AutosaveCounter)
{
    AutoSaveMutex lock;
    lock.active = true;
    theAutoSaveLock = &lock;
    ProjectSettings.autosaveInterval = 1;
    AutosaveElapsedSeconds = 0;
    BaseEditor editor;
    auto tick = [&](int timer) {
        WinEvent event = Event(WE_TIMER, timer);
        return editor.HandleCommand(&event, nullptr);
    };
    for (int i = 0; i < 5; i++) EXPECT_EQ(tick(2), 1);
    EXPECT_EQ(AutosaveElapsedSeconds, 50);
    EXPECT_EQ(tick(3), 1);
    EXPECT_EQ(AutosaveElapsedSeconds, 50);
    editor.previewPending = true;
    tick(2);
    EXPECT_EQ(AutosaveElapsedSeconds, 50);
    editor.previewPending = false;
    lock.active = false;
    tick(2);
    EXPECT_EQ(AutosaveElapsedSeconds, 50);
    lock.active = true;
    tick(2);  // the sixth: the autosave runs and the count starts again
    EXPECT_EQ(AutosaveElapsedSeconds, 0);
    tick(2);
    EXPECT_EQ(AutosaveElapsedSeconds, 10);
    theAutoSaveLock = nullptr;
    AutosaveElapsedSeconds = 0;
}

TEST_F(EditKxTest, PushSelectToolKeepsTheFirstTool)
{
    Edit3D editor;
    editor.tool = ToolNonUniformScale;
    EXPECT_TRUE(editor.PushSelectTool());
    EXPECT_EQ(editor.tool, ToolSelect);
    editor.tool = ToolScale;
    EXPECT_FALSE(editor.PushSelectTool());
    EXPECT_TRUE(editor.PopTool());
    EXPECT_EQ(editor.tool, ToolNonUniformScale);
    EXPECT_FALSE(editor.PopTool());
}

TEST_F(EditKxTest, KindsFrameLimitsAndClipboards)
{
    auto editors = AllEditors();
    const int32_t kinds[] = {1, 2, 4, 5, 6, 7, 8, 9};
    for (size_t i = 0; i < editors.size(); i++) {
        EXPECT_EQ(editors[i]->GetKind(), kinds[i]);
        EXPECT_EQ(editors[i]->NeedsCurrentView(), kinds[i] != 1);
        EXPECT_EQ(editors[i]->IsSceneEditor(), kinds[i] == 9);
        if (kinds[i] != 9) {
            EXPECT_EQ(editors[i]->GetFrameLimit(), 10066329);
        }
        const bool keyframes = kinds[i] == 8 || kinds[i] == 9;
        if (kinds[i] == 4) {
            // The object editor offers its own clipboard, empty at first.
            ASSERT_NE(editors[i]->GetClipboard(), nullptr);
            EXPECT_FALSE(editors[i]->GetClipboard()->HasContents());
            continue;
        }
        EXPECT_EQ(editors[i]->GetClipboard(), keyframes ? theKeyframeClipboard : nullptr);
    }
    EXPECT_NE(theKeyframeClipboard, nullptr);
    EXPECT_EQ(EditBrowser().viewLayout, 21);
}

// The shared clipboard and the script types live exactly as long as some
// editor does.
TEST_F(EditKxTest, SharedClipboardAndScriptTypesFollowTheEditors)
{
    // Only this test's editors: the frame's graphics window goes first.
    frame->graphicsWindow.reset();
    ASSERT_EQ(EditKx::instanceCount, 0);
    EXPECT_EQ(theKeyframeClipboard, nullptr);
    {
        auto editors = AllEditors();
        EXPECT_EQ(EditKx::instanceCount, 8);
        KeyframeClipboard* shared = theKeyframeClipboard;
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(EditKx::scriptFileTypes, nullptr);
        const FileTypeList& types = *EditKx::scriptFileTypes;
        ASSERT_EQ(types.entries.size(), 3u);
        EXPECT_EQ(types.filterIndex, 2);
        EXPECT_EQ(types.filter, "Kestrix script (*.vqs)|*.vqs|Text or Kestrix script (*.txt,*.vqs)|*.txt;*.vqs|Any (*.*)|*.*");
        editors.erase(editors.begin());
        EXPECT_EQ(theKeyframeClipboard, shared);
    }
    EXPECT_EQ(EditKx::instanceCount, 0);
    EXPECT_EQ(theKeyframeClipboard, nullptr);
    EXPECT_EQ(EditKx::scriptFileTypes, nullptr);
}

// The preview flag starts false, whatever the memory held before.
TEST_F(EditKxTest, PreviewFlagStartsFalse)
{
    alignas(EditTitle) unsigned char storage[sizeof(EditTitle)];
    std::memset(storage, 0xFF, sizeof storage);
    auto* editor = new (storage) EditTitle;
    EXPECT_FALSE(editor->GetPreviewFlag());
    editor->~EditTitle();
}

TEST_F(EditKxTest, CoordinateCommandsAndShading)
{
    Edit3D editor;
    ViewPane pane;
    WinEvent command = Event(WE_COMMAND, CMD_COORDINATES_OBJECT, 0x4000);
    EXPECT_EQ(editor.HandleCommand(&command, &pane), 1);
    EXPECT_EQ(CurrentCoordinateCommand, CMD_COORDINATES_OBJECT);
    const int32_t keptShading = theDefaultPaneShading;
    command = Event(WE_COMMAND, CMD_VIEW_FLAT);
    editor.HandleCommand(&command, &pane);
    EXPECT_EQ(pane.shading, 1);
    // The program's shading and the pane's saved shading follow it.
    EXPECT_EQ(theDefaultPaneShading, 1);
    EXPECT_EQ(editor.savedShading[editor.currentPane], 1);
    theDefaultPaneShading = keptShading;
    CurrentCoordinateCommand = CMD_COORDINATES_SCREEN;
}

TEST_F(EditKxTest, SelectFilterMask)
{
    const int32_t before = SetSelectFilterMask(5);
    EXPECT_EQ(SetSelectFilterMask(2), 5);
    EXPECT_EQ(SetSelectFilterMask(before), 2);
}

// The caption names the document's class and name, with "*" once modified.
TEST_F(EditKxTest, CaptionFollowsTheModifiedFlag)
{
    Project project;
    Object object("robot");
    Edit3D editor;
    editor.SetOwner(&project);
    editor.SetObject(&object);
    EXPECT_EQ(frame->GetTitle(), "Object: robot");
    editor.SetScreenFlag(true);
    EXPECT_TRUE(object.modified);
    EXPECT_EQ(frame->GetTitle(), "Object: robot*");
    // A name of any length comes whole into the caption.
    const std::string longName(600, 'n');
    Object named(longName.c_str());
    editor.SetObject(&named);
    EXPECT_EQ(frame->GetTitle(), "Object: " + longName);
    // Without an object the object editor's own caption reads "Object:".
    editor.SetObject(nullptr);
    EXPECT_EQ(frame->GetTitle(), "Object:");
    // Without a document the base flag is the project's.
    EditTitle title;
    title.SetOwner(&project);
    project.fresh = true;
    project.modified = false;
    title.SetScreenFlag(true);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.autosavePending);
    EXPECT_FALSE(project.fresh);
}
