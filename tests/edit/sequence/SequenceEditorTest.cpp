// The sequence editor: activation and its coordinate system, the IK tool's
// overrides, the ghost frames, playback, bone picking, the key and frame
// commands with their undo steps, and the Sequence menu's files.
#include "edit/sequence/SequenceEditorFixture.h"

#include "anim/curves/Knots.h"
#include "anim/scene/Clipboards.h"
#include "anim/scene/UndoSequence.h"
#include "anim/skeleton/IKChain.h"
#include "foundation/CommandIds.h"
#include "app/FrameWindow.h"
#include "app/ToolbarWindow.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/FigureDialogs.h"
#include "platform/headless/HeadlessBackend.h"
#include "projectfile/ProjectFile.h"

#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

// ---- Activation, tools and the player's locks --------------------------------------------

TEST_F(SequenceEditorTest, ActivationWithoutSequencesMakesAnAutomaticOne)
{
    // The fixture adds a figure but no sequence until OpenSequence, so the editor is entered here
    // with nothing to edit and has to supply a sequence itself.
    frame->SetEditMode(EDIT_SEQUENCE, true);
    ASSERT_NE(editor->sequence, nullptr);
    EXPECT_STREQ(editor->sequence->GetName(), "sequence01");
    // It poses the project's figure at once.
    EXPECT_EQ(editor->sequence->figure, figure);
    EXPECT_EQ(editor->sequence->figureName, "figure01");
    EXPECT_TRUE(editor->sequence->untouched);
    EXPECT_EQ(project.currentSequence, editor->sequence);
    // Making the automatic sequence is not a change by the user, so merely entering the mode must
    // leave the project unmodified.
    EXPECT_FALSE(project.modified);
}

// CoordinateSystem is one global shared by the editors, so entering an editor has to put its own
// choice into it. World is set in the scene editor and Screen in the sequence editor, and each
// must come back when its editor is entered again.
TEST_F(SequenceEditorTest, KeepsItsOwnCoordinateSystemAndLeavesTheSceneEditorsAlone)
{
    frame->SetEditMode(EDIT_SCENE, true);
    WinEvent world{};
    world.kind = WE_COMMAND;
    world.code = CMD_COORDINATES_WORLD;
    // The event goes to the scene editor itself, because the fixture's Editor() is the sequence
    // editor.
    graphics->sceneEditor->HandleCommand(&world, nullptr);
    ASSERT_EQ(CoordinateSystem, CMD_COORDINATES_WORLD);
    OpenSequence();
    EXPECT_EQ(CoordinateSystem, CMD_COORDINATES_OBJECT);
    Command(CMD_COORDINATES_SCREEN);
    frame->SetEditMode(EDIT_SCENE, true);
    EXPECT_EQ(CoordinateSystem, CMD_COORDINATES_WORLD);
    frame->SetEditMode(EDIT_SEQUENCE, true);
    EXPECT_EQ(CoordinateSystem, CMD_COORDINATES_SCREEN);
}

// The IK tool holds both switches on and gives them up when another tool is taken. What Animate
// goes back to is the user's own setting from before: off in the first half, on in the second.
// Each half therefore enters and leaves the tool once.
TEST_F(SequenceEditorTest, TheIKToolOverridesAnimateAndShowIKControlsUntilAnotherToolIsChosen)
{
    OpenSequence();
    ASSERT_FALSE(editor->animate);
    editor->SelectTool(SEQUENCE_TOOL_IK, 0);
    EXPECT_TRUE(editor->animate);
    EXPECT_TRUE(FigureDisplay.showIKControls);
    // Animate cannot be turned off while the IK tool holds it.
    Command(CMD_ANIMATE);
    EXPECT_TRUE(editor->animate);
    editor->SelectTool(SEQUENCE_TOOL_SELECT, 0);
    EXPECT_FALSE(editor->animate);
    EXPECT_FALSE(FigureDisplay.showIKControls);

    // A user's Animate survives the IK tool too.
    Command(CMD_ANIMATE);
    ASSERT_TRUE(editor->animate);
    editor->SelectTool(SEQUENCE_TOOL_IK, 0);
    editor->SelectTool(SEQUENCE_TOOL_ROTATE_BONE, 0);
    EXPECT_TRUE(editor->animate);
    EXPECT_FALSE(FigureDisplay.showIKControls);
}

// Each row presses one key in one player state, 0 stopped, 1 playing or 2 paused, and then asks
// its own condition. A playing row only sets the state; no playback loop is running underneath, so
// the key's effect is seen alone.
TEST_F(SequenceEditorTest, KeysActByThePlayerState)
{
    OpenSequence();
    int frames = 0;
    // A key that starts playback returns at the first frame: it pauses there.
    editor->playFrameShown = [&](int32_t) {
        frames++;
        SetPlayerState(2);
    };
    struct Case {
        const char* what;
        int32_t player, key;
        std::function<bool()> done;
    } cases[] = {
        {"R while stopped takes Rotate Bone", 0, 'R', [&] { return editor->tool == SEQUENCE_TOOL_ROTATE_BONE; }},
        {"R while playing keeps the tool", 1, 'R', [&] { return editor->tool == SEQUENCE_TOOL_SELECT; }},
        {"i while paused takes the IK tool", 2, 'i', [&] { return editor->tool == SEQUENCE_TOOL_IK; }},
        {"K while stopped turns Animate on", 0, 'K', [&] { return editor->animate; }},
        {"K while playing leaves Animate off", 1, 'K', [&] { return !editor->animate; }},
        {"Enter while stopped plays", 0, KEY_ENTER, [&] { return frames == 1; }},
        {"Enter while playing plays nothing more", 1, KEY_ENTER, [&] { return frames == 0 && PlayerState == 1; }},
        {"Space while paused plays on", 2, ' ', [&] { return frames == 1; }},
        {"Space while playing pauses", 1, ' ', [] { return PlayerState == 2; }},
        {"Space while stopped leaves the player", 0, ' ', [&] { return frames == 0 && PlayerState == 0; }},
        {"Esc while playing stops", 1, KEY_ESCAPE, [] { return PlayerState == 0; }},
        {"Esc while paused stops", 2, KEY_ESCAPE, [] { return PlayerState == 0; }},
        {"Tab while stopped goes to the last frame", 0, KEY_TAB, [&] { return sequence->currentFrame == 39; }},
        {"Tab while playing does nothing", 1, KEY_TAB, [&] { return sequence->currentFrame == 5; }},
        {"Ctrl+Tab while paused goes to the first frame", 2, KEY_CTRL_TAB,
         [&] { return sequence->currentFrame == 0; }},
        {"G while playing shows the ghosts", 1, 'G', [] { return theSequenceSettings.showGhosts; }},
        {"Right while stopped steps a frame on", 0, KEY_RIGHT, [&] { return sequence->currentFrame == 6; }},
        {"- while paused steps a frame back", 2, '-', [&] { return sequence->currentFrame == 4; }},
        {"Right while playing does not step", 1, KEY_RIGHT, [&] { return sequence->currentFrame == 5; }},
    };
    // Each row starts from the same state, since the row before may have changed the tool,
    // Animate, the ghosts or the player. The tool goes back to Select before Animate is cleared,
    // because leaving the IK tool puts Animate back to its earlier value. Frame 5 is the base for
    // the stepping rows: Right gives 6 and - gives 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPlayerState(0);
        editor->SelectTool(SEQUENCE_TOOL_SELECT, 1);
        editor->SetAnimateMode(false);
        theSequenceSettings.savedAnimate = false;
        theSequenceSettings.showGhosts = false;
        editor->UpdateToolbar();
        editor->GoToFrame(5);
        // Cleared last before the key, so the count holds only frames that the key itself made
        // playback show.
        frames = 0;
        SetPlayerState(c.player);
        editor->KeyPress(pane, c.key, 0);
        EXPECT_TRUE(c.done());
    }
    // The callback refers to the local counter, so the editor must not keep it after the test body
    // ends.
    editor->playFrameShown = nullptr;
}

TEST_F(SequenceEditorTest, WhilePlayingTheLockedButtonsGreyAndDoubleClicksAreRefused)
{
    OpenSequence();
    SetPlayerState(1);
    editor->UpdateToolbar();
    ToolbarWindow* tools = frame->toolToolbar();
    ASSERT_NE(tools, nullptr);
    for (int32_t command : {CMD_MODE_VIEWPOINT, CMD_TOOL_POSE_ROTATE_BONE, CMD_ANIMATE}) {
        // Starts false, so a command that has no button on the bar fails the check just as one
        // whose button is not greyed (state 2) does.
        bool disabled = false;
        for (ToolButton* b = tools->buttons; b; b = b->next)
            if (b->downCommand == command) disabled = b->state == 2;
        EXPECT_TRUE(disabled) << command;
    }
    upper->selected = 1;
    int calls = 0;
    // Counts the call and answers 2, as Cancel does. A count of 0 after the double click means
    // that no dialog was opened, although a bone is selected.
    SetDialogResponder([&](const char*, void*) { return ++calls, 2; });
    editor->DoubleClick(pane, 400, 350, 1);
    EXPECT_EQ(calls, 0);
}

// ---- Ghosts ------------------------------------------------------------------------------

TEST(SequenceGhosts, FramesOfBothKinds)
{
    // Builds the predicate that tells GhostFrames which frames have keys. The list is captured by
    // value because the returned function outlives the argument.
    auto keysAt = [](std::vector<int32_t> keys) {
        return [keys](int32_t f) { return std::find(keys.begin(), keys.end(), f) != keys.end(); };
    };
    // With keyFrames false the ghosts go back from current by step, count times, wrapping at the
    // start: 3 - 5 = -2 is frame 18 of 20, and 3 - 10 = -7 is 13. With keyFrames true they are the
    // nearest earlier keys, also wrapping, so keys 2 and 8 seen from 5 give 2 and then 8. There
    // may be fewer than count, and no frames give no ghosts.
    struct Row {
        bool keyFrames;
        int32_t step, count, frames, current;
        std::vector<int32_t> keys, want;
    } rows[] = {
        {false, 5, 2, 20, 3, {}, {18, 13}},
        {false, 20, 1, 8, 2, {}, {6}},
        {false, 4, 3, 40, 2, {}, {38, 34, 30}},
        // Step times count well past the frame count still lands inside.
        {false, 7, 3, 5, 0, {}, {3, 1, 4}},
        {true, 0, 3, 10, 5, {2, 8}, {2, 8}},
        {true, 0, 2, 10, 5, {1, 2, 3, 8}, {3, 2}},
        {false, 4, 3, 0, 0, {}, {}},
        {true, 0, 3, 0, 0, {0}, {}},
    };
    for (const Row& r : rows) {
        GhostSettings spec{r.keyFrames, r.step, r.count};
        EXPECT_EQ(GhostFrames(spec, r.frames, r.current, keysAt(r.keys)), r.want)
            << r.keyFrames << " " << r.step << " " << r.count << " " << r.frames;
    }
}

// A ghost is the figure posed at another frame, so drawing has to put the frame, the pose and the
// display switches back afterwards.
TEST_F(SequenceEditorTest, DrawingGhostsLeavesTheCurrentFrameAndTheDisplaySwitches)
{
    OpenSequence();
    Key(upper, 0, 0.0f);
    Key(upper, 19, 90.0f);
    sequence->SetFrameCount(20);
    editor->GoToFrame(3);
    // Every 5 frames, two ghosts: from frame 3 of 20 they fall on 18 and 13, far from the current
    // pose, so a pose left over from a ghost would show in the angle.
    theGhostSettings = GhostSettings{false, 5, 2};
    theSequenceSettings.showGhosts = true;
    // Both are turned on first, so that a draw which switched them off and left them so would be
    // noticed.
    FigureDisplay.showObjects = FigureDisplay.showIKControls = true;
    const float poseAt3 = upper->dofZ.angle;
    editor->DrawShadedView(&screen, pane);
    EXPECT_EQ(sequence->currentFrame, 3);
    EXPECT_FLOAT_EQ(upper->dofZ.angle, poseAt3);
    EXPECT_TRUE(FigureDisplay.showObjects);
    EXPECT_TRUE(FigureDisplay.showIKControls);

    // A sequence read with no frames draws no ghost and returns.
    sequence->SetFrameCount(0);
    editor->DrawShadedView(&screen, pane);
}

// ---- Playback ----------------------------------------------------------------------------

TEST_F(SequenceEditorTest, LoopSequenceRepeatsTheSelectedRangeUntilStopped)
{
    OpenSequence();
    sequence->SetSelectedFrameRange(10, 20);
    // CMD_LOOP_PLAYBACK toggles, so the setting is read before it is sent, and the same test sends
    // it again after playing to leave the setting as it was.
    const bool loop = LoopPlaybackSetting();
    if (!loop) Command(CMD_LOOP_PLAYBACK);
    std::vector<int32_t> shown;
    // CMD_PLAY returns only when playback is over, and a looped range does not end by itself. The
    // callback therefore stops the player at the 25th frame.
    editor->playFrameShown = [&](int32_t f) {
        shown.push_back(f);
        if (shown.size() == 25) SetPlayerState(0);
    };
    Command(CMD_PLAY);
    if (!loop) Command(CMD_LOOP_PLAYBACK);
    ASSERT_EQ(shown.size(), 25u);
    // The range includes both ends, so 10 to 20 is 11 frames. The 11th shown is 20, the 12th is 10
    // again, and the 25 shown make two full rounds and three frames of a third, ending at 12.
    for (size_t i = 0; i < shown.size(); i++) EXPECT_EQ(shown[i], 10 + int32_t(i % 11)) << i;
    EXPECT_EQ(PlayerState, 0);

    // Without the loop the range plays once.
    shown.clear();
    editor->playFrameShown = [&](int32_t f) { shown.push_back(f); };
    if (LoopPlaybackSetting()) Command(CMD_LOOP_PLAYBACK);
    Command(CMD_PLAY);
    EXPECT_EQ(shown.size(), 11u);
    EXPECT_EQ(editor->framesPlayed, 11);
}

// Pausing ends the play command and keeps the current frame, so the next play shows that frame
// again before going on.
TEST_F(SequenceEditorTest, PausedPlayResumesAtTheCurrentFrameAndThePlayRateNeverDividesByZero)
{
    OpenSequence();
    std::vector<int32_t> shown;
    editor->playFrameShown = [&](int32_t f) {
        shown.push_back(f);
        if (f == 5) Command(CMD_PAUSE);
    };
    Command(CMD_PLAY);
    EXPECT_EQ(PlayerState, 2);
    EXPECT_EQ(shown.back(), 5);
    shown.clear();
    // Replaces the callback that pauses at 5; resuming starts at that very frame and would pause
    // again at once.
    editor->playFrameShown = [&](int32_t f) { shown.push_back(f); };
    Command(CMD_PLAY);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(PlayerState, 0);

    // The arguments are frames and milliseconds. A play too short to measure has 0 milliseconds
    // and reads as a rate of 0, whatever the frame count.
    EXPECT_EQ(EditSequence::PlayRateText(0, 0), "0 f/sec");
    EXPECT_EQ(EditSequence::PlayRateText(30, 0), "0 f/sec");
    EXPECT_EQ(EditSequence::PlayRateText(30, 1000), "30 f/sec");
}

TEST_F(SequenceEditorTest, LimitedPlaybackWaitsAStepPerFrameAndBanksNoDelay)
{
    OpenSequence();
    project.limitPlayback = true;
    project.frameRate = 24;
    sequence->SetSelectedFrameRange(0, 9);
    // Stands in for real time: it moves by the waits it is asked for, which it records in slept,
    // and by what the callback adds. The times below are therefore exact.
    ManualClock clock{1000};
    PacingClock* previous = SetPacingClock(&clock);
    editor->playFrameShown = nullptr;
    Command(CMD_PLAY);
    EXPECT_EQ(editor->framesPlayed, 10);
    // 1000 / 24 = 41 ms a frame: the first is due at once.
    EXPECT_EQ(editor->playMilliseconds, 9u * 41u);

    // A frame slower than the step is not made up by rushing the next ones:
    // each still gets its whole step.
    clock.slept.clear();
    // Showing frame 0 takes 100 ms, more than two steps of 41. If the lost time were owed, the
    // waits that follow would shrink; instead all nine stay at 41, and the total is 100 + 369 =
    // 469 ms.
    editor->playFrameShown = [&](int32_t f) { clock.now += f == 0 ? 100 : 0; };
    Command(CMD_PLAY);
    EXPECT_EQ(clock.slept, std::vector<uint32_t>(9, 41u));
    EXPECT_EQ(editor->playMilliseconds, 100u + 9u * 41u);
    // The clock is a local of this test, so the earlier one has to be back in place before it
    // goes.
    SetPacingClock(previous);
    EXPECT_EQ(editor->PlayRateText(10, 1000), "10 f/sec");
}

// The ends are those of the selected range if there is one, otherwise of the whole sequence, whose
// last frame is 39 of 40. The range counts both ends, so 5 to 9 gives exactly 5 and 9.
TEST_F(SequenceEditorTest, PreviousAndNextGoToTheRangeEndsAndStopThePlayer)
{
    OpenSequence();
    SetPlayerState(2);
    Command(CMD_NEXT_TAB);
    EXPECT_EQ(sequence->currentFrame, 39);
    EXPECT_EQ(PlayerState, 0);
    sequence->SetSelectedFrameRange(5, 9);
    Command(CMD_PREVIOUS_TAB);
    EXPECT_EQ(sequence->currentFrame, 5);
    Command(CMD_NEXT_TAB);
    EXPECT_EQ(sequence->currentFrame, 9);
}

// ---- Picking -----------------------------------------------------------------------------

TEST_F(SequenceEditorTest, LeftClickReplacesRightAddsMiddleRemoves)
{
    OpenSequence();
    editor->SelectTool(SEQUENCE_TOOL_SELECT, 1);
    // Rounds to the nearest pixel, since a plain cast would cut the fraction off.
    auto pixel = [&](const Point3& p) {
        float out[3] = {};
        pane->WorldToScreen(p, out);
        return std::pair<int, int>{int(out[0] + 0.5f), int(out[1] + 0.5f)};
    };
    // The middles of the two bones, upper running from 0 to 10 and lower from 10 to 20. Points
    // near the joint at 10 could pick either bone.
    const auto [ux, uy] = pixel({0, 5, 0});
    const auto [lx, ly] = pixel({0, 15, 0});
    // The fourth argument is the button: 1 left, 2 middle, 3 right.
    editor->MouseDown(pane, ux, uy, 1, true);
    EXPECT_TRUE(upper->selected);
    editor->MouseDown(pane, lx, ly, 3, true);
    EXPECT_TRUE(upper->selected && lower->selected);
    editor->MouseDown(pane, ux, uy, 2, true);
    EXPECT_FALSE(upper->selected);
    EXPECT_TRUE(lower->selected);
    editor->MouseDown(pane, ux, uy, 1, true);
    EXPECT_TRUE(upper->selected);
    EXPECT_FALSE(lower->selected);
    // A click on nothing with the left button clears the selection.
    editor->MouseDown(pane, 50, 50, 1, true);
    EXPECT_FALSE(upper->selected);
}

// ---- Posing: Rotate Bone and IK drags ----------------------------------------------------

namespace {

// Gives the pixel as MouseDown takes it. Window messages count y the other way, which QueueDrag
// allows for.
std::pair<int, int> PixelOf(ViewPane* pane, const Point3& p)
{
    float out[3] = {};
    pane->WorldToScreen(p, out);
    return {int(std::lround(out[0])), int(std::lround(out[1]))};
}

// Queues a left drag from the pixel to the other in four steps, released
// there or outside the pane.
void QueueDrag(FrameWindow* frame, GraphicsWindow* graphics, ViewPane* pane, std::pair<int, int> from,
               std::pair<int, int> to, bool outside, bool middle = false)
{
    // MouseDown counts y from the bottom and window messages from the top, so y is flipped: in a
    // height of 600, 350 is sent as 249. The button's flag goes with each message, as a move
    // during a drag reports the button held.
    const auto post = [&](uint32_t message, int x, int y) {
        plat::PostMessage(graphics->GetHwnd(), message,
                          plat::MouseKeyFlags() | (middle ? plat::MK_MBUTTON : plat::MK_LBUTTON),
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    };
    // Multiplies before dividing, so that the last step lands exactly on the target: a drag of 40
    // pixels moves to 10, 20, 30 and 40.
    for (int step = 1; step <= 4; step++)
        post(plat::WM_MOUSEMOVE, from.first + (to.first - from.first) * step / 4,
             from.second + (to.second - from.second) * step / 4);
    // Moves 20 pixels beyond the pane's right edge before the release there, which is how a drag
    // is cancelled.
    if (outside) post(plat::WM_MOUSEMOVE, pane->right + 20, to.second);
    post(middle ? plat::WM_MBUTTONUP : plat::WM_LBUTTONUP, outside ? pane->right + 20 : to.first, to.second);
}

}  // namespace

TEST_F(SequenceEditorTest, RotateBoneTurnsTheSelectedBoneAndKeysTheFrameAsOneStep)
{
    OpenSequence();
    editor->SelectTool(SEQUENCE_TOOL_ROTATE_BONE, 1);
    // With Animate on, the turned pose is written as a key at the current frame; the track has no
    // keys before, so the drag must leave exactly the one at 3.
    editor->animate = true;
    sequence->SetCurrentFrame(3);
    upper->selected = true;
    // The middle button turns about the bone's own Z, the one free axis.
    const auto from = PixelOf(pane, {0, 5, 0});
    // The whole drag is queued before the button goes down, because MouseDown follows the drag
    // itself and returns only after the release.
    QueueDrag(frame, graphics, pane, from, {from.first + 40, from.second}, false, true);
    editor->MouseDown(pane, from.first, from.second, 2, true);
    EXPECT_NE(upper->dofZ.angle, 0.0f);
    EXPECT_EQ(KeyFrames(upper), std::vector<int32_t>{3});
    EXPECT_EQ(NewestStep(), "rotate bone");
}

// Makes one drag that is kept and one that is cancelled, then undoes. The cancel has to return to
// the first drag's result and the undo to the state before it, so the two values at frame 6 must
// differ.
TEST_F(SequenceEditorTest, AnIKDragIsOneStepAndACancelPutsBackTheKeyThatWasThere)
{
    // The chain runs from upper to lower. It is given its bones and joined to the figure before
    // PrepareIKChains, after which lower has to know its chain for the IK tool to have something
    // to drag.
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    figure->PrepareIKChains();
    OpenSequence();
    ASSERT_EQ(lower->ikChain, chain);
    editor->SelectTool(SEQUENCE_TOOL_IK, 1);
    sequence->SetCurrentFrame(6);
    // Upper has a key at the dragged frame and one after it, while lower has none. Undo must
    // therefore restore a value on one bone and remove a key on the other.
    Key(upper, 6, 0.0f);
    Key(upper, 12, 30.0f);

    // lower's middle dragged 10 right and 10 down: the tip follows.
    const auto from = PixelOf(pane, {0, 15, 0});
    // Taking lower at (0, 15) and moving it by (10, -10) asks the tip to go from (0, 20) to (10,
    // 10). That is about 14.1 from the root, within the 20 the two bones reach.
    QueueDrag(frame, graphics, pane, from, PixelOf(pane, {10, 5, 0}), false);
    editor->MouseDown(pane, from.first, from.second, 1, true);
    Point3 tip;
    Bone::GetTipPosition(&tip, lower);
    EXPECT_NEAR(tip.x, 10.0f, 0.5f);
    EXPECT_NEAR(tip.y, 10.0f, 0.5f);
    EXPECT_EQ(NewestStep(), "IK edit");
    EXPECT_EQ(StepCount(), 1);
    EXPECT_EQ(KeyFrames(lower), std::vector<int32_t>{6});
    // The value after the kept drag. It must not be 0, or the cancel and the undo below could not
    // be told apart.
    const float kept = Track(upper)->GetFloatValue(6);
    EXPECT_NE(kept, 0.0f);

    // Released outside: the key at the frame keeps the value it had, the
    // pose is what it was.
    const float before = upper->dofZ.angle;
    Point3 joint;
    Bone::GetTipPosition(&joint, upper);
    // Lower has moved, so its middle is found again, halfway between upper's tip and its own.
    const auto middle = PixelOf(pane, (joint + tip) * 0.5f);
    QueueDrag(frame, graphics, pane, middle, PixelOf(pane, {-8, 8, 0}), true);
    editor->MouseDown(pane, middle.first, middle.second, 1, true);
    EXPECT_FLOAT_EQ(Track(upper)->GetFloatValue(6), kept);
    EXPECT_FLOAT_EQ(upper->dofZ.angle, before);
    // A cancelled drag leaves no step, so the undo that follows takes back the first drag.
    EXPECT_EQ(StepCount(), 1);

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(KeyFrames(lower), std::vector<int32_t>{});
    EXPECT_FLOAT_EQ(Track(upper)->GetFloatValue(6), 0.0f);
}

// ---- Keys and frames ---------------------------------------------------------------------

TEST_F(SequenceEditorTest, CopyWithoutSelectionTakesTheCurrentFrameAlone)
{
    OpenSequence();
    Key(upper, 9, 1.0f);
    Key(upper, 10, 2.0f);
    Key(upper, 11, 3.0f);
    // Copy takes the tracks of the selected bones only, hence one track. With no range selected it
    // takes frame 10 alone and leaves the neighbouring keys at 9 and 11.
    upper->selected = 1;
    editor->GoToFrame(10);
    Command(CMD_EDIT_COPY);
    ASSERT_TRUE(theKeyframeClipboard->HasContents());
    EXPECT_EQ(theKeyframeClipboard->span, 1);
    EXPECT_EQ(theKeyframeClipboard->trackCount, 1);
    // Frame 39 is the last of 40, so a span of one still fits and the paste must not ask about
    // extending.
    editor->GoToFrame(39);
    Command(CMD_EDIT_PASTE);
    EXPECT_FALSE(Asked("Paste extends"));
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{9, 10, 11, 39}));
    EXPECT_EQ(NewestStep(), "paste keys");
}

TEST_F(SequenceEditorTest, PastePastTheEndAsksToExtend)
{
    // What each answer leaves when six frames are pasted at 37. Yes grows the sequence to 37 + 6 =
    // 43 and keeps both keys, 0 landing on 37 and 5 on 42. No keeps 40 frames and drops the key at
    // 42. Cancel pastes nothing and records no step.
    struct Row {
        int answer;
        int32_t frames;
        std::vector<int32_t> keys;
        int steps;
    } rows[] = {{plat::IDYES, 43, {0, 5, 37, 42}, 1}, {plat::IDNO, 40, {0, 5, 37}, 1}, {plat::IDCANCEL, 40, {0, 5}, 0}};
    OpenSequence();
    upper->selected = 1;
    Key(upper, 0, 1.0f);
    Key(upper, 5, 2.0f);
    sequence->SyncTrackRowSelection();
    sequence->SetSelectedFrameRange(0, 5);
    Command(CMD_EDIT_COPY);
    ASSERT_EQ(theKeyframeClipboard->span, 6);
    for (const Row& r : rows) {
        // Each answer starts from the same 40 frames with no range selected and an empty undo
        // list, so one row's outcome cannot carry over into the next.
        sequence->SetFrameCount(40);
        sequence->SetSelectedFrameRange(-1, -1);
        editor->GoToFrame(37);
        sequence->undoList->Clear();
        const int before = StepCount();
        // Given before the command, which asks its question and finishes within the same call.
        Answer(r.answer);
        Command(CMD_EDIT_PASTE);
        EXPECT_TRUE(Asked("Paste extends past end of Sequence."));
        EXPECT_EQ(sequence->frameCount, r.frames) << r.answer;
        EXPECT_EQ(KeyFrames(upper), r.keys) << r.answer;
        EXPECT_EQ(StepCount() - before, r.steps) << r.answer;
        // Undo takes the paste and the extension back together.
        if (r.steps) Command(CMD_EDIT_UNDO);
        EXPECT_EQ(sequence->frameCount, 40);
        EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{0, 5}));
    }
}

TEST_F(SequenceEditorTest, FrameCommandsInsertAtTheCurrentFrameAndKeepAtLeastOneFrame)
{
    OpenSequence();
    Key(upper, 0, 0.0f);
    Key(upper, 20, 10.0f);
    Key(lower, 0, 0.0f);
    Key(lower, 20, 10.0f);
    sequence->SetSelectedFrameRange(5, 9);
    editor->GoToFrame(12);
    // Inserts as many frames as the range holds, five for 5 to 9, but at the current frame 12. The
    // count becomes 45, the keys at 20 move to 25, and those at 0 lie before the insertion and
    // stay.
    Command(CMD_FRAMES_INSERT);
    EXPECT_EQ(sequence->frameCount, 45);
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{0, 25}));
    EXPECT_EQ(NewestStep(), "insert frames");

    // Delete Selected keeps the frame count; only the selected bone's keys move.
    upper->selected = 1;
    Command(CMD_FRAMES_DELETE_SELECTED);
    EXPECT_EQ(sequence->frameCount, 45);
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(KeyFrames(lower), (std::vector<int32_t>{0, 25}));

    // The range now covers the whole sequence, yet one frame has to remain after the delete.
    sequence->SetFrameCount(5);
    sequence->SetSelectedFrameRange(0, 4);
    editor->GoToFrame(0);
    Command(CMD_FRAMES_DELETE);
    EXPECT_EQ(sequence->frameCount, 1);
    EXPECT_EQ(NewestStep(), "delete frames");
}

// A sequence is no longer than the frames a key may have: growing it past
// that is refused with the reason, and keys pushed past the end go.
TEST_F(SequenceEditorTest, FrameCommandsKeepTheSequenceWithinTheFramesKeysMayHave)
{
    const std::string refused = "A sequence can't be longer than 1000000 frames.";
    OpenSequence();
    // One frame over the limit is cut back to it rather than accepted.
    sequence->SetFrameCount(kMaxFrameCount + 1);
    EXPECT_EQ(sequence->frameCount, kMaxFrameCount);
    // Leaves room for only two more frames, while the range copied or inserted below has five. The
    // key at last sits on the final frame, where any push would move it off the end.
    const int32_t frames = kMaxFrameCount - 2, near = kMaxFrameCount - 100, last = kMaxFrameCount - 3;
    sequence->SetFrameCount(frames);
    upper->selected = 1;
    Key(upper, near, 1.0f);
    Key(upper, last, 2.0f);
    sequence->SyncTrackRowSelection();
    sequence->SetSelectedFrameRange(near, near + 4);
    Command(CMD_EDIT_COPY);
    ASSERT_EQ(theKeyframeClipboard->span, 5);
    for (const LengtheningCommand& c : kLengtheningCommands) {
        SCOPED_TRACE(c.what);
        sequence->SetSelectedFrameRange(near, near + 4);
        // A paste lengthens the sequence only near its end: five frames from frames - 2 would
        // reach kMaxFrameCount + 1, just over the limit. The other commands act in the middle,
        // after the key at near and before the one at last.
        editor->GoToFrame(c.command == CMD_EDIT_PASTE ? frames - 2 : kMaxFrameCount - 50);
        // Counted before the command, so that the refusal checked below is a new box and not the
        // one from the row before.
        const size_t boxes = Boxes().size();
        const int steps = StepCount();
        if (c.answer) Answer(c.answer);
        Command(c.command);
        EXPECT_EQ(sequence->frameCount, frames);
        EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{near, last}));
        // A refused command leaves nothing to undo, just as it leaves the frame count and the keys
        // alone.
        EXPECT_EQ(StepCount(), steps);
        ASSERT_GT(Boxes().size(), boxes);
        EXPECT_EQ(Boxes().back().text, refused);
    }
    sequence->SetSelectedFrameRange(near, near + 4);
    editor->GoToFrame(kMaxFrameCount - 50);
    // No keeps the length, so the insertion is allowed and pushes frames off the end. The key at
    // last moves five frames on and is lost; the one at near lies before the insertion and stays.
    Answer(plat::IDNO);
    Command(CMD_FRAMES_INSERT_SELECTED);
    EXPECT_EQ(sequence->frameCount, frames);
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{near}));
}

// Inserting 20 frames at 100 would stretch the segment from 0 to 4990 into one of 5010 frames, so
// the keys must stay where they are.
TEST_F(SequenceEditorTest, NoInsertionMakesASegment5000FramesLong)
{
    OpenSequence();
    sequence->SetFrameCount(6000);
    Key(upper, 0, 0.0f);
    Key(upper, 4990, 10.0f);
    sequence->SetSelectedFrameRange(0, 19);
    editor->GoToFrame(100);
    Command(CMD_FRAMES_INSERT);
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{0, 4990}));
}

// The step is recorded even though no bone is selected and no key is made. Keying all bones then
// ignores the selection, and one undo takes back only that newer step.
TEST_F(SequenceEditorTest, KeySelectedBonesWithNothingSelectedStillRecordsItsStep)
{
    OpenSequence();
    Command(CMD_KEYS_SELECTED);
    EXPECT_EQ(NewestStep(), "key selected bones");
    EXPECT_TRUE(KeyFrames(upper).empty());
    editor->GoToFrame(7);
    Command(CMD_KEYS_ALL_BONES);
    EXPECT_EQ(NewestStep(), "key all bones");
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{7}));
    EXPECT_EQ(KeyFrames(lower), (std::vector<int32_t>{7}));
    Command(CMD_EDIT_UNDO);
    EXPECT_TRUE(KeyFrames(upper).empty());
}

// The two keys are on neighbouring frames, so each command also shows that it takes the key at the
// current frame and not the one beside it.
TEST_F(SequenceEditorTest, CutAndDeleteKeysAreStepsOfTheirOwnNames)
{
    OpenSequence();
    Key(upper, 3, 1.0f);
    Key(upper, 4, 2.0f);
    upper->selected = 1;
    editor->GoToFrame(3);
    Command(CMD_EDIT_CUT);
    EXPECT_EQ(NewestStep(), "cut keys");
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{4}));
    EXPECT_TRUE(theKeyframeClipboard->HasContents());
    editor->GoToFrame(4);
    Command(CMD_EDIT_DELETE);
    EXPECT_EQ(NewestStep(), "delete keys");
    EXPECT_TRUE(KeyFrames(upper).empty());
}

// ---- Dialogs that change the tracks -------------------------------------------------------

TEST_F(SequenceEditorTest, TheBoneDialogLeavesAStepWhenItsKeysChangedEvenOnCancel)
{
    OpenSequence();
    upper->selected = 1;
    // The flag is cleared so that the check after the dialog sees only what the dialog's change
    // did.
    sequence->ClearModified();
    // The dialog's key buttons act at once; then the user cancels.
    SetDialogResponder([&](const char*, void*) {
        Key(upper, 8, 45.0f);
        return 2;
    });
    // The dialog is answered with Cancel, but a key was set while it was open. The step depends on
    // whether the keys changed, not on the answer; without it the user could not undo that key.
    editor->EditBoneInSequence(upper);
    EXPECT_EQ(StepCount(), 1);
    EXPECT_TRUE(sequence->modified);
    Command(CMD_EDIT_UNDO);
    EXPECT_TRUE(KeyFrames(upper).empty());
    Command(CMD_EDIT_REDO);
    EXPECT_EQ(KeyFrames(upper), (std::vector<int32_t>{8}));

    // Cancel without a change records nothing.
    SetDialogResponder([](const char*, void*) { return 2; });
    editor->EditBoneInSequence(upper);
    EXPECT_EQ(StepCount(), 1);

    // The key dialog of a joint-angle row (a double click on it) likewise.
    SetDialogResponder([&](const char* name, void* subject) {
        EXPECT_STREQ(name, "EditKeyJointAngle");
        static_cast<KeyJointAngleDialog*>(subject)->track->SetKey(30, 5.0f, true);
        return 2;
    });
    // The command carries the row's track as its parameter, and that same track reaches the
    // dialog.
    Command(CMD_TIMELINE_JOINT_DOUBLE_CLICK, reinterpret_cast<intptr_t>(Track(lower)));
    EXPECT_EQ(StepCount(), 2);
    EXPECT_EQ(KeyFrames(lower), (std::vector<int32_t>{30}));
    Command(CMD_EDIT_UNDO);
    EXPECT_TRUE(KeyFrames(lower).empty());
}

// ---- The Sequence menu -------------------------------------------------------------------

TEST_F(SequenceEditorTest, DeleteAsksWithTheReferenceCountAndLeavesACurrentSequence)
{
    EXPECT_EQ(EditSequence::DeleteSequenceQuestion("s", 2),
              "There are 2 references to this Sequence.\n\nAre you sure you want to delete:\n\n\"s\"");
    // The name has to appear in full however long it is, without being cut to some fixed length.
    const std::string longName(5000, 'n');
    EXPECT_NE(EditSequence::DeleteSequenceQuestion(longName.c_str(), 0).find(longName), std::string::npos);

    OpenSequence();
    Answer(plat::IDCANCEL);
    Command(CMD_SEQUENCE_DELETE);
    EXPECT_EQ(editor->sequence, sequence);
    Answer(plat::IDOK);
    Command(CMD_SEQUENCE_DELETE);
    EXPECT_TRUE(Asked("Are you sure you want to delete:\n\n\"seq01\""));
    ASSERT_NE(editor->sequence, nullptr);
    // Compared by name and not by pointer, since sequence may no longer point to a live object
    // once it is deleted.
    EXPECT_NE(std::string(editor->sequence->GetName()), "seq01");
    EXPECT_EQ(project.sequences.Find("seq01"), nullptr);
}

// Sequence > New opens the new sequence's properties with the figure last
// edited filled in, so OK alone makes a sequence that poses it.
TEST_F(SequenceEditorTest, NewStartsWithTheFigureLastEdited)
{
    // A second figure beside figure01, which the open sequence uses. Only the project's current
    // figure can lead to this one, so finding it in the new sequence shows where the default came
    // from.
    auto* edited = new Figure("walker");
    ASSERT_TRUE(project.AddFigure(edited));
    project.currentFigure = edited;
    OpenSequence();
    // Takes the responder away so that the dialog really runs and is worked by the queued press of
    // button 1, OK.
    SetDialogResponder(nullptr);
    plat::Headless().QueueDialogActions({plat::DialogAction::PressButton(1)});
    Command(CMD_SEQUENCE_NEW);
    // Nothing left in the queue means that the dialog did open and used the press.
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_FALSE(Asked("No such Figure"));
    ASSERT_NE(editor->sequence, sequence);
    ASSERT_NE(editor->sequence, nullptr);
    EXPECT_EQ(editor->sequence->figure, edited);
    EXPECT_EQ(editor->sequence->figureName, "walker");
}

// Adds a temporary folder and points the global CurrentProject at the fixture's project for as
// long as a test runs. Export gives the tests a file to read back.
class SequenceFilesTest : public SequenceEditorTest {
protected:
    void SetUp() override
    {
        SequenceEditorTest::SetUp();
        savedCurrent = CurrentProject;
        CurrentProject = &project;
        folder = MakeTempFolder();
    }
    void TearDown() override
    {
        // The global outlives the test, so it must not go on pointing at this fixture's project.
        CurrentProject = savedCurrent;
        SequenceEditorTest::TearDown();
    }
    // The sequence with a key on each bone, exported with its figure.
    std::string Export()
    {
        OpenSequence();
        Key(upper, 0, 10.0f);
        Key(lower, 20, -30.0f);
        const std::string path = folder + "/walk.vqm";
        // The file choice and the answer to the question about the figure are queued first,
        // because the export command asks for both before it returns.
        plat::Headless().QueuePick(path, 2);
        Answer(plat::IDYES);
        Command(CMD_SEQUENCE_EXPORT);
        return path;
    }

    Project* savedCurrent = nullptr;
    std::string folder;
};

TEST_F(SequenceFilesTest, ExportAndImportRoundTripWithTheFigure)
{
    const std::string path = Export();
    const std::string written = FileBytes(path);
    ASSERT_FALSE(written.empty());

    // Into an empty project: the automatic sequence goes, the keys and the
    // figure come.
    Project empty;
    graphics->SetProject(&empty);
    CurrentProject = &empty;
    // Leaves the sequence mode and enters it again, so that the editor starts afresh on the empty
    // project and makes its automatic sequence there.
    frame->SetEditMode(EDIT_SCENE, true);
    frame->SetEditMode(EDIT_SEQUENCE, true);
    ASSERT_TRUE(editor->sequence && editor->sequence->untouched);
    plat::Headless().QueuePick(path);
    Answer(plat::IDYES);
    Command(CMD_SEQUENCE_IMPORT);
    ASSERT_NE(empty.sequences.Find("seq01"), nullptr);
    // The automatic sequence was still untouched, so the import replaces it instead of leaving it
    // beside the imported one.
    EXPECT_EQ(empty.sequences.Find("sequence01"), nullptr);
    auto* imported = static_cast<Sequence*>(empty.sequences.Find("seq01"));
    EXPECT_EQ(editor->sequence, imported);
    ASSERT_NE(imported->figure, nullptr);
    EXPECT_STREQ(imported->figure->GetName(), "figure01");
    JointAngle* lowerZ = imported->FindJointAngle("lower", 'Z');
    ASSERT_TRUE(lowerZ && lowerZ->track);
    EXPECT_FLOAT_EQ(lowerZ->track->GetFloatValue(20), -30.0f);

    // Writing the imported sequence again, with its figure, must give the same bytes. That covers
    // everything the file holds, beyond the few values checked above.
    const std::string again = folder + "/again.vqm";
    ASSERT_TRUE(WriteSequenceFile(imported, again.c_str(), true));
    EXPECT_EQ(FileBytes(again), written);
    // The project made here ends with the test, so neither the window nor the global may keep
    // pointing at it.
    graphics->SetProject(&project);
    CurrentProject = &project;
}

TEST_F(SequenceFilesTest, ANameClashAnsweredNoThenCancelAddsNothing)
{
    const std::string path = Export();
    const int before = project.sequences.Count();
    plat::Headless().QueuePick(path);
    Answer(plat::IDNO);  // the figures
    Answer(plat::IDNO);  // replace
    // After No to replacing, the import asks for another name; 2 cancels that dialog and with it
    // the whole import.
    SetDialogResponder([](const char*, void*) { return 2; });
    Command(CMD_SEQUENCE_IMPORT);
    EXPECT_EQ(project.sequences.Count(), before);
    EXPECT_EQ(editor->sequence, sequence);

    // A new name that is still taken asks again; the sequence is never added
    // under it.
    auto* taken = new Sequence("taken");
    ASSERT_TRUE(project.AddSequence(taken));
    int dialogs = 0;
    // The first dialog offers a name that is also in use and the second a free one. Each clash
    // asks about replacing before it asks for a name, hence three answers of No but only two
    // dialogs.
    SetDialogResponder([&](const char*, void* subject) {
        static_cast<DocumentDialogSubject*>(subject)->name = ++dialogs == 1 ? "taken" : "fresh";
        return 1;
    });
    plat::Headless().QueuePick(path);
    Answer(plat::IDNO);  // the figures
    Answer(plat::IDNO);  // replace seq01
    Answer(plat::IDNO);  // replace taken
    Command(CMD_SEQUENCE_IMPORT);
    EXPECT_EQ(dialogs, 2);
    // The same object as before, so the sequence already there was neither replaced nor removed.
    EXPECT_EQ(project.sequences.Find("taken"), taken);
    ASSERT_NE(project.sequences.Find("fresh"), nullptr);
    EXPECT_EQ(editor->sequence, static_cast<Sequence*>(project.sequences.Find("fresh")));
}

TEST_F(SequenceFilesTest, UnknownExtensionsAreRefused)
{
    OpenSequence();
    plat::Headless().QueuePick(folder + "/walk.txt");
    Command(CMD_SEQUENCE_EXPORT);
    EXPECT_TRUE(Asked("Unknown file extension: \"txt\""));
    plat::Headless().QueuePick(folder + "/walk.txt");
    Command(CMD_SEQUENCE_IMPORT);
    EXPECT_TRUE(Asked("Unknown file extension"));

    // A damaged file: the reader's box alone says why.
    std::ofstream(folder + "/damaged.vqm") << "sequence { \"cut\"\n  frobnicate { 1\n";
    const size_t boxes = Boxes().size();
    plat::Headless().QueuePick(folder + "/damaged.vqm");
    Command(CMD_SEQUENCE_IMPORT);
    // Exactly one more box: the import must not add a message of its own to the reader's.
    ASSERT_EQ(Boxes().size(), boxes + 1);
    // A position of 0 means that the text starts with this; the reason may follow it.
    EXPECT_EQ(Boxes().back().text.rfind("Can't read file:\n\n" + folder + "/damaged.vqm", 0), 0u);
}
