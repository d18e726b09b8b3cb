// The scene editor's input: the hover of each tool with and without
// FastSelect, presses while playing, double clicks, the key map and the
// frame step. One target stands at the origin of a Front pane (10 pixels a
// unit, its marker 100 pixels wide), drawn shaded so its faces pick.
#include "edit/scene/SceneEditorFixture.h"

#include "app/FrameWindow.h"

#include <functional>

namespace {

class ConfirmingElementDialogs : public ElementDialogs {
public:
    int32_t Run(const char*, Element* element) override
    {
        calls++;
        // The move by one unit gives the confirmed dialog a real change for the "edit element"
        // step to hold.
        element->SetPositionValue(element->position + Point3{0, 1, 0});
        return 1;
    }
    int calls = 0;
};

class SceneInputTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        UseFrontPane();
        target = new Target();
        target->SetName("t");
        scene->AddElement(target);
        scene->EvaluateAtFrame(0);
    }
    void TearDown() override
    {
        // The installed dialogs are a local of one test, while theElementDialogs outlives it, so
        // the pointer is dropped here.
        theElementDialogs.Install(nullptr);
        SceneEditorTest::TearDown();
    }
    // The hover at a pixel from a clean start: whether the views were flagged.
    bool HoverAt(int x, int y)
    {
        // The flag is cleared first because it may still be set from an earlier event; afterwards
        // it tells only about this move.
        editor->redrawViews = false;
        editor->MouseMove(pane, x, y, 0);
        return editor->redrawViews;
    }

    Target* target = nullptr;
};

}  // namespace

TEST_F(SceneInputTest, EachToolHoversWhatItsFilterSetFinds)
{
    // Select highlights the target with either setting. Rotate, Scale, Edit Path and Move do so
    // only with FastSelect on, and Inverse Kinematics passes over a plain target even then.
    struct Case {
        int32_t tool;
        bool fastSelect;
        bool highlights;
    } cases[] = {
        {SCENE_TOOL_SELECT, false, true},       {SCENE_TOOL_SELECT, true, true},
        {SCENE_TOOL_ROTATE, false, false},      {SCENE_TOOL_ROTATE, true, true},
        {SCENE_TOOL_SCALE, false, false},       {SCENE_TOOL_SCALE, true, true},
        {SCENE_TOOL_EDIT_PATH, false, false},   {SCENE_TOOL_EDIT_PATH, true, true},
        {SCENE_TOOL_MOVE, false, false},        {SCENE_TOOL_MOVE, true, true},
        {SCENE_TOOL_ROTATE_BONE, false, false}, {SCENE_TOOL_INVERSE_KINEMATICS, true, false},
    };
    for (const Case& c : cases) {
        FastSelect = c.fastSelect;
        editor->SelectTool(c.tool, 1);
        // Leaving the target first drops the highlight the previous tool made, so the next check
        // depends on this tool alone.
        HoverAt(600, 100);  // away from the target first
        EXPECT_FALSE(target->highlighted);
        HoverAt(400, 300);
        EXPECT_EQ(target->highlighted, c.highlights) << c.tool << " " << c.fastSelect;
        // The editor's own hover record must agree with the flag on the element.
        EXPECT_EQ(editor->hover->highlighted, c.highlights) << c.tool << " " << c.fastSelect;
        if (c.highlights) {
            EXPECT_EQ(frame->status()->leftText, "target: t");
            HoverAt(600, 100);
            EXPECT_FALSE(target->highlighted) << c.tool;
        }
    }
}

// A redraw follows a change in what is highlighted, not the motion of the mouse: entering and
// leaving the target flag the views, while 600 to 601 over empty space does not.
TEST_F(SceneInputTest, HoveringTheSamePixelAgainOrEmptySpaceRedrawsNothing)
{
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    EXPECT_TRUE(HoverAt(400, 300));
    EXPECT_FALSE(HoverAt(400, 300));
    EXPECT_TRUE(HoverAt(600, 100));  // the highlight goes
    EXPECT_FALSE(HoverAt(601, 100));
    EXPECT_FALSE(HoverAt(600, 100));
}

TEST_F(SceneInputTest, APressWhilePlayingDoesNothingWithAnyTool)
{
    SetPlayerState(1);
    for (int32_t tool : {SCENE_TOOL_SELECT, SCENE_TOOL_DRAG_SELECT, SCENE_TOOL_MOVE, SCENE_TOOL_ROTATE,
                         SCENE_TOOL_SCALE}) {
        editor->tool = tool;  // the tool buttons are locked while playing
        // The return value is 1 even though the press changes nothing.
        EXPECT_EQ(editor->MouseDown(pane, 400, 300, 1, true), 1);
        EXPECT_FALSE(target->selected) << tool;
        EXPECT_EQ(target->position, (Point3{0, 0, 0}));
    }
    SetPlayerState(0);
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    // The same press at the same pixel selects once the player is stopped, which proves that the
    // presses above did hit the target.
    editor->MouseDown(pane, 400, 300, 1, true);
    EXPECT_TRUE(target->selected);
}

TEST_F(SceneInputTest, ADoubleClickOpensTheDialogOfASelectedElementOnly)
{
    ConfirmingElementDialogs dialogs;
    theElementDialogs.Install(&dialogs);
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    // DoubleClick is called without a press before it, so nothing has selected the target yet.
    editor->DoubleClick(pane, 400, 300, 1);
    EXPECT_EQ(dialogs.calls, 0);
    target->SetSelectedTree(true, false, true);
    editor->DoubleClick(pane, 400, 300, 1);
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_EQ(NewestStep(scene), "edit element");
    SetPlayerState(1);
    // The confirmed dialog moved the target up one unit, 10 pixels, but its marker reaches about
    // 50 to each side. The pixel still hits it, so only the player state keeps the dialog shut.
    editor->DoubleClick(pane, 400, 300, 1);
    EXPECT_EQ(dialogs.calls, 1);
}

// A playback host that counts the frames drawn and pauses the player at the
// first, so a key that starts playback returns at once.
class PauseAtFirstFrame : public ScenePlaybackHost {
public:
    void DrawViews(uint32_t) override
    {
        frames++;
        SetPlayerState(2);
    }
    void PumpMessages() override {}
    int frames = 0;
};

TEST_F(SceneInputTest, KeysActByThePlayerStateAndTheMode)
{
    scene->SetFrameCount(30);
    PauseAtFirstFrame host;
    editor->playbackHost = &host;
    // Mode 2 is Viewpoint. Player 0 is stopped, 1 playing and 2 paused. Each done is called after
    // the key, so it reads the state the key left, not the state when the table was built.
    struct Case {
        const char* what;
        int32_t mode, player, key;
        std::function<bool()> done;
    } cases[] = {
        {"Esc while playing stops", 0, 1, KEY_ESCAPE, [] { return PlayerState == 0; }},
        {"Esc while paused stops", 0, 2, KEY_ESCAPE, [] { return PlayerState == 0; }},
        {"Space while playing pauses", 0, 1, ' ', [] { return PlayerState == 2; }},
        {"Space while stopped leaves the player", 0, 0, ' ', [&] { return PlayerState == 0 && !host.frames; }},
        {"Enter while stopped plays", 0, 0, '\r', [&] { return host.frames == 1; }},
        {"Space while paused plays on", 0, 2, ' ', [&] { return host.frames == 1; }},
        {"Enter while playing plays nothing more", 0, 1, '\r', [&] { return PlayerState == 1 && !host.frames; }},
        {"Tab while stopped goes to the last frame", 0, 0, KEY_TAB, [&] { return scene->currentFrame == 29; }},
        {"Tab while playing does nothing", 0, 1, KEY_TAB, [&] { return scene->currentFrame == 5; }},
        {"Ctrl+Tab while paused goes to the first frame and stops", 0, 2, KEY_CTRL_TAB,
         [&] { return scene->currentFrame == 0 && PlayerState == 0; }},
        {"K while stopped turns Animate on", 0, 0, 'K', [&] { return editor->animate; }},
        {"K while playing leaves Animate off", 0, 1, 'K', [&] { return !editor->animate; }},
        {"B while playing hides the bones", 0, 1, 'B', [] { return !FigureDisplay.showBones; }},
        {"R while stopped takes Rotate Bone", 0, 0, 'R', [&] { return editor->tool == SCENE_TOOL_ROTATE_BONE; }},
        {"i while playing keeps the tool", 0, 1, 'i', [&] { return editor->tool == SCENE_TOOL_SELECT; }},
        {"Right steps a frame on", 0, 0, KEY_RIGHT, [&] { return scene->currentFrame == 6; }},
        {"- steps a frame back", 0, 0, '-', [&] { return scene->currentFrame == 4; }},
        {"+ while playing does not step", 0, 1, '+', [&] { return scene->currentFrame == 5; }},
        {"s in Viewpoint takes Zoom View", 2, 0, 's', [&] { return editor->tool == SCENE_TOOL_ZOOM_VIEW; }},
        {"n in Viewpoint is swallowed", 2, 0, 'n', [&] { return editor->tool == SCENE_TOOL_MOVE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player is stopped before the mode and tool are set, because tools cannot be changed
        // while playing, and the row's own state is set last.
        SetPlayerState(0);
        editor->SetMode(c.mode, 1);
        // The start tool differs from the one a taking key selects, so both a change and a
        // swallowed key show: in Viewpoint s leaves Move and n keeps it.
        editor->SelectTool(c.mode == 2 ? SCENE_TOOL_MOVE : SCENE_TOOL_SELECT, 1);
        editor->animate = false;
        FigureDisplay.showBones = true;
        editor->UpdateToolbar();
        // Frame 5 of 0 to 29 makes the results distinct: a step gives 6 or 4, Tab 29, Ctrl+Tab 0,
        // and an ignored key stays at 5.
        scene->SetCurrentFrame(5);
        host.frames = 0;
        SetPlayerState(c.player);
        editor->KeyPress(pane, c.key, 0);
        EXPECT_TRUE(c.done());
    }
    SetPlayerState(0);
    // The host is a local of this test, so the editor must let go of it before it is destroyed.
    editor->playbackHost = nullptr;
}

TEST_F(SceneInputTest, TheFrameStepWrapsAtTheEndsOfThePlayRange)
{
    // Ten frames run from 0 to 9, so a step on from 9 gives 0 and a step back from 0 gives 9.
    scene->SetFrameCount(10);
    scene->SetCurrentFrame(9);
    editor->KeyPress(pane, KEY_RIGHT, 0);
    EXPECT_EQ(scene->GetCurrentFrame(), 0);
    editor->KeyPress(pane, '_', 0);
    EXPECT_EQ(scene->GetCurrentFrame(), 9);
    editor->KeyPress(pane, '=', 0);
    EXPECT_EQ(scene->GetCurrentFrame(), 0);
    EXPECT_EQ(frame->status()->frame, 0);
}

TEST_F(SceneInputTest, EscapeInTheFaceTargetPickOnlyLeavesIt)
{
    SetPlayerState(1);
    editor->faceTargetPick = 1;
    // The pick takes the key first; without it, Escape while playing would stop the player.
    EXPECT_TRUE(editor->KeyPress(pane, KEY_ESCAPE, 0));
    EXPECT_EQ(editor->faceTargetPick, 0);
    EXPECT_EQ(PlayerState, 1);  // not stopped
}

TEST_F(SceneInputTest, RotateBoneHoversASelectedBonesRingBeforeTheBoneAndSelectNeverABone)
{
    auto* figure = new Figure("walker");
    ASSERT_TRUE(project.AddFigure(figure));
    auto* arm = new Bone("arm");
    figure->RegisterBone(arm);
    figure->root->AddChild(arm);
    arm->SetLength(20.0f);
    arm->dofX.enabled = arm->dofY.enabled = arm->dofZ.enabled = true;
    EFigure* e = scene->AddFigureElement(figure);
    editor->SetScene(scene);
    ASSERT_TRUE(e && e->instance);
    // The bone to select belongs to the element's instance, so the test looks it up there and does
    // not use arm.
    Bone* shown = e->instance->FindBone("arm");
    e->SetSelectedTree(true, false, true);
    shown->selected = true;
    editor->SelectTool(SCENE_TOOL_ROTATE_BONE, 1);
    scene->EvaluateAtFrame(0);
    // A pixel where the ring and the bone are both drawn.
    int px = -1, py = -1;
    // Scans every third pixel; the px < 0 test in both loops ends the whole search at the first
    // pixel that hits ring and bone alike.
    for (int y = 150; y <= 600 && px < 0; y += 3)
        for (int x = 200; x <= 600 && px < 0; x += 3) {
            Bone* b = nullptr;
            if (scene->PickInMode(pane, x, y, 13, nullptr, nullptr, nullptr) &&
                scene->PickBone(pane, x, y, nullptr, &b, nullptr) && b)
                px = x, py = y;
        }
    // With no such pixel, the hovers below would run at -1,-1 and prove nothing.
    ASSERT_GE(px, 0);
    auto hoverKind = [&] {
        // The same pixel is hovered each time, so the old highlight is cleared to make the result
        // come from the current selection and tool.
        editor->ClearHighlight();
        editor->MouseMove(pane, px, py, 0);
        // The identity is read only while something is highlighted; otherwise the answer is
        // PICK_NOTHING.
        return editor->hover->highlighted ? editor->hover->identity.kind : PICK_NOTHING;
    };
    EXPECT_EQ(hoverKind(), PICK_TRACKBALL_PART);
    shown->selected = false;  // an unselected bone's ring is not taken
    EXPECT_EQ(hoverKind(), PICK_BONE);
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    // Select may still highlight something else here, so only a bone is ruled out.
    EXPECT_NE(hoverKind(), PICK_BONE);
}
