// The scene editor: its tool column with the player group, the locked
// states while playing, modes and tools with their hover filters, the edited
// scene, views through cameras and spotlights, the command table with its
// deferred refresh, and the import of scenes.
#include "edit/scene/SceneEditorFixture.h"

#include "app/GuiColors.h"
#include "app/MenuBars.h"
#include "app/ToolbarWindow.h"
#include "edit/base/ToolColumnBuilder.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DocumentDialogs.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "render/FrameSpec.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

ToolButton* FindIn(ToolButton* list, int32_t command)
{
    for (ToolButton* b = list; b; b = b->next)
        if (b->downCommand == command) return b;
    return nullptr;
}

// The captions' y, top to bottom (their text lives only in their pictures).
std::vector<int32_t> CaptionRows(ToolButton* list)
{
    std::vector<int32_t> rows;
    for (ToolButton* b = list; b; b = b->next)
        if (b->kind == TB_CAPTION) rows.push_back(b->y);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int32_t StateOf(ToolbarWindow* tools, int32_t command)
{
    ToolButton* b = tools->FindButton(command);
    return b ? b->state : -1;
}

// The redraws of the deferred refresh, in the order they came.
class RecordingRefresh : public RefreshTarget {
public:
    void ToolbarButtons(EditKx*) override { calls.push_back("toolbar buttons"); }
    void ToolToolbar() override { calls.push_back("tool toolbar"); }
    void Timeline(EditKx*) override { calls.push_back("timeline"); }
    void Status() override { calls.push_back("status"); }
    void TrackWindow(EditKx*) override { calls.push_back("track window"); }
    void TrackRows(EditKx*) override { calls.push_back("track rows"); }
    void SoundWindow() override { calls.push_back("sound window"); }
    void Views() override { calls.push_back("views"); }
    void Highlight() override { calls.push_back("highlight"); }
    std::vector<std::string> calls;
};

}  // namespace

// ---- Tool column -------------------------------------------------------------------------

TEST_F(SceneEditorTest, BothListsCarryThePlayerGroupAtEitherButtonSize)
{
    CreateGuiColorSchemes(true);
    uint32_t& flat = theGuiColors.current->entries[GC_FLAG_FLAT];
    const uint32_t savedFlat = flat;
    flat = 0;  // a gap of one pixel
    struct PlayerButton {
        int32_t command, icon, x, row, width;
    };
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        theSettings.largeToolbarButtons = large;
        const int32_t S = large ? 30 : 20, g = 1, B = large ? 45 : 30;
        ToolButton* edit = editor->BuildToolbarButtons(0);
        EXPECT_EQ(editor->ToolbarWidth(), (large ? 90 : 60) + g);
        // Nine tools flow two a row under "Tools"; "Player" follows the last row.
        // Mode, Coord, Axis, Tools, Player, Visibility, Animation.
        const std::vector<int32_t> captions = CaptionRows(edit);
        ASSERT_EQ(captions.size(), 7u);
        ToolButton* inverse = FindIn(edit, CMD_TOOL_INVERSE_KINEMATICS);
        ASSERT_NE(inverse, nullptr);
        EXPECT_EQ(captions[4], inverse->y + B + g);
        const int32_t top = captions[4] + g + kToolCaptionHeight;
        const PlayerButton group[] = {{CMD_PLAY, 30, 0, 0, 2 * S + g},        {CMD_STOP, 32, 2 * (S + g), 0, S},
                                      {CMD_PREVIOUS_TAB, 33, 0, 1, S},                {CMD_PAUSE, 35, S + g, 1, S},
                                      {CMD_NEXT_TAB, 34, 2 * (S + g), 1, S}};
        for (const PlayerButton& p : group) {
            ToolButton* b = FindIn(edit, p.command);
            ASSERT_NE(b, nullptr) << p.command;
            EXPECT_EQ(b->kind, TB_RADIO);
            EXPECT_EQ(b->icon, p.icon);
            EXPECT_EQ(b->x, p.x) << p.command;
            EXPECT_EQ(b->y, top + p.row * (S + g)) << p.command;
            EXPECT_EQ(b->x2 - b->x, p.width) << p.command;
            EXPECT_EQ(b->y2 - b->y, S) << p.command;
        }
        // "Visibility" sits below the group, "Animation" 10 pixels below its
        // last row, with Animate under it.
        EXPECT_EQ(captions[5], top + 2 * (S + g));
        ToolButton* path = FindIn(edit, CMD_SHOW_PATH);
        ToolButton* animate = FindIn(edit, CMD_ANIMATE);
        ASSERT_TRUE(path && animate);
        EXPECT_EQ(captions[6], path->y + B + g + 10);
        EXPECT_EQ(animate->y, captions[6] + g + kToolCaptionHeight);
        EXPECT_EQ(animate->kind, TB_TOGGLE);
        FreeToolButtonList(edit);

        // Scene/Viewpoint: the view tools, the two pushes, no player and no Animate.
        ToolButton* view = editor->BuildToolbarButtons(2);
        EXPECT_EQ(CaptionRows(view).size(), 5u);
        EXPECT_EQ(FindIn(view, CMD_PLAY), nullptr);
        EXPECT_EQ(FindIn(view, CMD_ANIMATE), nullptr);
        ToolButton* frameView = FindIn(view, CMD_VIEW_FRAME);
        ToolButton* frameAll = FindIn(view, CMD_VIEW_FRAME_ALL);
        ASSERT_TRUE(frameView && frameAll && FindIn(view, CMD_SHOW_CAMERA));
        EXPECT_EQ(frameView->kind, TB_PUSH);
        EXPECT_EQ(frameAll->x, g + B);
        EXPECT_EQ(frameAll->hint, "Frame All Views    <Ctrl+Sh+F>");
        FreeToolButtonList(view);
    }
    flat = savedFlat;
    FreeGuiColorSchemes();
}

TEST_F(SceneEditorTest, WhilePlayingModeToolsAndAnimateAreLockedAndOnlySceneIsOffered)
{
    ToolbarWindow* tools = frame->toolToolbar();
    editor->SelectTool(SCENE_TOOL_MOVE, 0);
    SetPlayerState(1);
    editor->UpdateToolbar();
    EXPECT_EQ(StateOf(tools, CMD_MODE_EDIT), 1);
    EXPECT_EQ(StateOf(tools, CMD_MODE_VIEWPOINT), 2);
    EXPECT_EQ(StateOf(tools, CMD_TOOL_MOVE), 1);
    for (int32_t other : {CMD_TOOL_SELECT, CMD_TOOL_ROTATE, CMD_TOOL_SCALE, CMD_TOOL_POSE_ROTATE_BONE})
        EXPECT_EQ(StateOf(tools, other), 2) << other;
    EXPECT_EQ(StateOf(tools, CMD_ANIMATE), 2);
    EXPECT_EQ(StateOf(tools, CMD_PLAY), 1);
    BuildMenuBars();
    editor->UpdateMenus();
    for (int32_t id : {CMD_MODE_OBJECT, CMD_MODE_FIGURE, CMD_MODE_SEQUENCE, CMD_MODE_BROWSER})
        EXPECT_TRUE(plat::GetMenuState(theMenus.mode, id, plat::MF_BYCOMMAND) & plat::MF_GRAYED) << id;
    EXPECT_FALSE(plat::GetMenuState(theMenus.mode, CMD_MODE_SCENE, plat::MF_BYCOMMAND) & plat::MF_GRAYED);
    DestroyMenuBars();

    // Stopped again: everything comes back; an unknown player state beeps
    // and shows Stop.
    SetPlayerState(0);
    editor->UpdateToolbar();
    EXPECT_EQ(StateOf(tools, CMD_MODE_VIEWPOINT), 0);
    EXPECT_EQ(StateOf(tools, CMD_ANIMATE), 0);
    PlayerState = 7;
    const int beeps = plat::Headless().beeps;
    editor->UpdateToolbar();
    EXPECT_EQ(plat::Headless().beeps, beeps + 1);
    EXPECT_EQ(StateOf(tools, CMD_STOP), 1);
    PlayerState = 0;
}

// ---- Modes and tools ---------------------------------------------------------------------

TEST_F(SceneEditorTest, ToolChoiceFollowsTheModeAndSetsTheHoverFilters)
{
    struct Case {
        int32_t mode, current, requested, tool;
        SceneHoverFilter a, b;
        bool pathKnots;
    };
    SceneHoverFilter none, elements, parts, elementsAndParts;
    elements.elements = true;
    parts.elementParts = true;
    elementsAndParts.elements = elementsAndParts.elementParts = true;
    const Case cases[] = {
        {0, SCENE_TOOL_SELECT, SCENE_TOOL_SELECT, SCENE_TOOL_SELECT, elements, elements, false},
        {0, SCENE_TOOL_SELECT, SCENE_TOOL_MOVE, SCENE_TOOL_MOVE, parts, elementsAndParts, false},
        {0, SCENE_TOOL_SELECT, SCENE_TOOL_ROTATE, SCENE_TOOL_ROTATE, none, elements, false},
        {0, SCENE_TOOL_SELECT, SCENE_TOOL_EDIT_PATH, SCENE_TOOL_EDIT_PATH, none, elements, true},
        // Zoom View in Scene/Edit is Scale, with Scale's filters.
        {0, SCENE_TOOL_SELECT, SCENE_TOOL_ZOOM_VIEW, SCENE_TOOL_SCALE, none, elements, false},
        // A number Scene/Edit does not offer keeps Move, its filters cleared.
        {0, SCENE_TOOL_MOVE, 12, SCENE_TOOL_MOVE, none, none, false},
        {0, SCENE_TOOL_EDIT_PATH, 12, SCENE_TOOL_SELECT, none, none, false},
        {2, SCENE_TOOL_MOVE, SCENE_TOOL_SCALE, SCENE_TOOL_ZOOM_VIEW, none, none, false},
        {2, SCENE_TOOL_ROTATE, SCENE_TOOL_SELECT, SCENE_TOOL_ROTATE, none, none, false},
    };
    auto same = [](const SceneHoverFilter& x, const SceneHoverFilter& y) {
        return x.elements == y.elements && x.bones == y.bones && x.trackBallParts == y.trackBallParts &&
               x.ikHandles == y.ikHandles && x.elementParts == y.elementParts;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.current << " to " << c.requested);
        editor->SetMode(c.mode, 1);
        editor->SelectTool(c.current, 1);
        editor->SelectTool(c.requested, 1);
        EXPECT_EQ(editor->tool, c.tool);
        EXPECT_TRUE(same(editor->filterA, c.a));
        EXPECT_TRUE(same(editor->filterB, c.b));
        EXPECT_EQ(editor->hoverPathKnots, c.pathKnots);
    }
    // Each mode keeps its tool.
    editor->SetMode(0, 1);
    editor->SelectTool(SCENE_TOOL_ROTATE, 0);
    editor->SetMode(2, 0);
    editor->SelectTool(SCENE_TOOL_ZOOM_VIEW, 0);
    editor->SetMode(0, 0);
    EXPECT_EQ(editor->tool, SCENE_TOOL_ROTATE);
    editor->SetMode(2, 0);
    EXPECT_EQ(editor->tool, SCENE_TOOL_ZOOM_VIEW);
}

TEST_F(SceneEditorTest, RotateBoneShowsBonesAnimatesAndLeavesOnlyTheSelectedBonesJointChannels)
{
    EFigure* element = AddWalker();
    ASSERT_TRUE(element && element->instance);
    Bone* shownLower = element->instance->FindBone("lower");
    ASSERT_NE(shownLower, nullptr);
    Controller* upperX = element->FindJointController(element->instance->FindBone("upper"), 'X');
    ASSERT_NE(upperX, nullptr);
    upperX->selected = true;  // a channel of a bone that is not selected
    shownLower->selected = true;
    FigureDisplay.showBones = SceneDisplay.showBones = false;
    editor->rememberedShowBones = false;

    editor->SelectTool(SCENE_TOOL_ROTATE_BONE, 0);
    EXPECT_TRUE(FigureDisplay.showBones);
    EXPECT_TRUE(editor->animate);
    EXPECT_TRUE(SceneRotateBoneActive && SceneBoneToolActive);
    std::vector<std::string> selected;
    for (Controller* c = element->controllers; c; c = c->Next())
        if (c->selected) selected.push_back(c->GetName());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"joint.lower-X", "joint.lower-Y", "joint.lower-Z"}));
    EXPECT_TRUE(shownLower->selected);
    EXPECT_TRUE(element->selected);
    // The selected bone is the one showing its track ball.
    EXPECT_FALSE(shownLower->inactive);
    EXPECT_TRUE(element->instance->FindBone("upper")->inactive);

    // Back to Select: the remembered choice and the program-wide animate
    // copy come back.
    editor->SelectTool(SCENE_TOOL_SELECT, 0);
    EXPECT_FALSE(FigureDisplay.showBones);
    EXPECT_FALSE(editor->animate);
    EXPECT_FALSE(SceneBoneToolActive);
}

// ---- The edited scene --------------------------------------------------------------------

TEST_F(SceneEditorTest, ActivationWithoutScenesMakesSceneOneFlaggedAsAutomatic)
{
    Project empty;
    graphics->SetProject(&empty);
    frame->SetEditMode(EDIT_OBJECT, true);
    frame->SetEditMode(EDIT_SCENE, true);
    ASSERT_NE(editor->scene, nullptr);
    EXPECT_STREQ(editor->scene->GetName(), "scene01");
    EXPECT_TRUE(editor->scene->untouched);
    EXPECT_FALSE(empty.modified);
    EXPECT_EQ(editor->mode, 0);
    graphics->SetProject(&project);
}

TEST_F(SceneEditorTest, EachSceneKeepsItsOwnUndoHistory)
{
    auto* second = static_cast<Scene*>(project.NewScene());
    ASSERT_NE(second, nullptr);
    AddTargetStep("add a", "a");
    editor->SetScene(second);
    EXPECT_EQ(frame->track()->document, second);  // the rows follow the scene
    EXPECT_EQ(project.currentScene, second);
    AddTargetStep("add b", "b");
    editor->SetScene(scene);
    EXPECT_EQ(NewestStep(scene), "add a");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(scene->FindElement("a"), nullptr);
    EXPECT_NE(second->FindElement("b"), nullptr);
    editor->SetScene(second);
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(second->FindElement("b"), nullptr);
    Command(CMD_EDIT_REDO);
    EXPECT_NE(second->FindElement("b"), nullptr);
}

TEST_F(SceneEditorTest, TheHoverItemIsForgottenBeforeSceneChangesAndUndo)
{
    EFigure* element = AddWalker();
    ASSERT_TRUE(element && element->instance);
    auto hoverOver = [&](Bone* bone) {
        PickIdentity pick;
        pick.MakeBone(PICK_BONE, bone, 0);
        editor->SetHover(pick);
        ASSERT_TRUE(editor->hover->highlighted);
        ASSERT_TRUE(bone->highlighted);
    };
    // Making the current scene current again releases every working
    // instance: the hovered bone goes with it.
    hoverOver(element->instance->FindBone("lower"));
    editor->SetScene(scene);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.bone, nullptr);
    EXPECT_EQ(editor->lastHoverX, -1);
    ASSERT_TRUE(element->instance);
    EXPECT_FALSE(element->instance->FindBone("lower")->highlighted);
    // Undo may delete what the hover item names.
    hoverOver(element->instance->FindBone("upper"));
    Command(CMD_EDIT_UNDO);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.bone, nullptr);
}

// ---- Views through cameras and spotlights -------------------------------------------------

TEST_F(SceneEditorTest, OtherViewsBindThePaneToACameraOrSpotlightByName)
{
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    camera->position = {10, 20, 300};
    scene->EvaluateAtFrame(0);
    const int32_t index = editor->GetCurrentPaneIndex();
    Command(CMD_CAMERA_FIRST + camera->cameraNumber);
    EXPECT_EQ(pane->GetViewType(), VIEW_USER1 + index);
    EXPECT_EQ(editor->FindViewElement(index), camera);
    EXPECT_STREQ(editor->GetUserViewName(index), camera->GetName());
    EXPECT_EQ(pane->boundElement, camera);
    ViewParams* stored = nullptr;
    ASSERT_TRUE(project.GetViewpoint(&stored, 6, VIEW_USER1 + index));
    EXPECT_FLOAT_EQ(stored->eyepoint.z, camera->GetWorldPosition().z);
    EXPECT_TRUE(stored->camera);
    // The pane looks from the camera, along its view axis, and keeps doing so
    // as the camera moves.
    EXPECT_FLOAT_EQ(pane->view.eyepoint.z, 300.0f);
    camera->position = {10, 20, 250};
    scene->EvaluateAtFrame(0);
    frame->DrawGraphicsWindows(0);
    EXPECT_FLOAT_EQ(pane->view.eyepoint.z, 250.0f);
    EXPECT_FLOAT_EQ(pane->view.eyepoint.x, 10.0f);

    // A rename keeps the binding, and a re-binding finds it under the new name.
    const std::string oldName = camera->GetName();
    camera->SetName("closeup");
    editor->RenameViewBinding(oldName.c_str(), "closeup");
    editor->RebindUserViews();
    EXPECT_EQ(editor->FindViewElement(index), camera);
    EXPECT_EQ(pane->name, "closeup");

    // A layout keeps the binding; a view type drops it.
    Command(CMD_VIEW_TWO);
    EXPECT_EQ(editor->FindViewElement(editor->GetCurrentPaneIndex()), camera);
    Command(CMD_VIEW_ONE);
    Command(CMD_VIEW_FRONT);
    EXPECT_EQ(editor->FindViewElement(editor->GetCurrentPaneIndex()), nullptr);

    // A spotlight binds; once it is no spotlight the next re-binding unbinds it.
    Light* spot = AddLight("spot", LIGHT_SPOT);
    Command(CMD_SPOTLIGHT_FIRST + spot->GetLightNumber());
    const int32_t now = editor->GetCurrentPaneIndex();
    EXPECT_EQ(editor->FindViewElement(now), spot);
    spot->parameters.kind = LIGHT_LOCAL;
    editor->RebindUserViews();
    EXPECT_EQ(editor->FindViewElement(now), nullptr);
    EXPECT_EQ(editor->GetUserViewName(now), nullptr);
    // Numbers nothing answers to change nothing.
    Command(CMD_CAMERA_FIRST + 40);
    Command(CMD_SPOTLIGHT_FIRST + 40);
    EXPECT_EQ(editor->FindViewElement(now), nullptr);
}

TEST_F(SceneEditorTest, TheCameraPaneOfTheOverlayPassClearsToTheScenesBackground)
{
    CreateGuiColorSchemes(true);
    scene->backgroundColour = 0x123456;
    struct Case {
        int32_t type;
        bool overlayPass;
        uint32_t clear;
    } cases[] = {{VIEW_CAMERA, true, 0x123456},
                 {VIEW_FRONT, true, GuiColor(GC_VIEW_BACKGROUND)},
                 {VIEW_CAMERA, false, GuiColor(GC_VIEW_BACKGROUND)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pane->SetViewType(c.type);
        screen.ClearCalls();
        if (c.overlayPass) editor->DrawViewOverlayPass(&screen, pane);
        else editor->DrawView(&screen, pane);
        const std::vector<DrawCall> clears = screen.Calls("Clear");
        ASSERT_FALSE(clears.empty());
        EXPECT_EQ(static_cast<uint32_t>(clears.front().args[0]), c.clear);
    }
    EXPECT_EQ(editor->GetBackgroundColor(), 0x123456u);
    FreeGuiColorSchemes();
}

// ---- Commands and the deferred refresh -----------------------------------------------------

// The families of the scene editor's commands each have their behaviour
// tests (the Scene menu and its list, the timeline notices, the other views,
// the Build menu, the player and display toggles, movies); here the two the
// time slider and the Sound menu send, and ids inside the families' ranges
// that the scene editor leaves to the base.
TEST_F(SceneEditorTest, TheSliderAndSoundCommandsReachTheSceneAndItsGapsTheBase)
{
    scene->SetFrameCount(30);
    scene->SetCurrentFrame(7);
    Command(EditScene::kFrameChangedCommand);
    EXPECT_TRUE(frame->status()->frameShown);
    EXPECT_EQ(frame->status()->frame, 7);

    std::vector<std::string> dialogs;
    SetDialogResponder([&](const char* name, void*) {
        dialogs.push_back(name ? name : "");
        return 2;
    });
    Command(CMD_EDIT_PHONEME_TRACK);
    EXPECT_EQ(dialogs.size(), 1u);

    // Show Ghosts (button and key) is the sequence editor's: here the base
    // passes it on and the scene is left as it was.
    dialogs.clear();
    scene->ClearModified();
    for (int32_t ghosts : {CMD_SHOW_GHOSTS, CMD_FLIP_SHOW_GHOSTS}) {
        Command(ghosts);
        EXPECT_FALSE(scene->modified) << ghosts;
    }
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(SceneEditorTest, EachCommandRedrawsWhatItFlaggedOnceInOrder)
{
    RecordingRefresh refresh;
    editor->refreshTarget = &refresh;
    scene->SetFrameCount(30);
    scene->SetSelectedFrameRange(10, 20);
    struct Case {
        int32_t command;
        std::vector<std::string> redraws;
    } cases[] = {
        {CMD_ANIMATE, {"views"}},
        {CMD_NEXT_TAB, {"timeline", "status", "track window", "views"}},
        {CMD_PAUSE, {}},
        {CMD_VIEW_DRAGGED, {"views"}},
        {CMD_FILE_PRINT_PREVIEW, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        refresh.calls.clear();
        if (c.command == CMD_FILE_PRINT_PREVIEW) SetDialogResponder([](const char*, void*) { return 2; });
        Command(c.command);
        EXPECT_EQ(refresh.calls, c.redraws);
    }
    EXPECT_EQ(scene->currentFrame, 20);  // Next Tab went to the range's end
    EXPECT_EQ(PlayerState, 2);

    // Printing shows the scene at its frame even when nothing evaluated it
    // since its last change.
    auto* target = new Target();
    target->SetName("keyed");
    scene->AddElement(target);
    ASSERT_TRUE(scene->KeyPoint3Channel(nullptr, target, "position", {5, 0, 0}, 20, nullptr));
    target->position = {99, 0, 0};
    Command(CMD_FILE_PRINT);
    EXPECT_FLOAT_EQ(target->position.x, 5.0f);

    // Every flag raised: each redraw once, in the fixed order; the rows in
    // place give way to the whole track window.
    refresh.calls.clear();
    editor->updateToolbar = editor->redrawToolWindow = editor->updateTimeline = editor->redrawStatus = true;
    editor->redrawTrack = editor->redrawTrackRows = editor->redrawSoundWindow = editor->redrawViews = true;
    Command(CMD_CTRL_SHIFT_UP);
    EXPECT_EQ(refresh.calls, (std::vector<std::string>{"toolbar buttons", "tool toolbar", "timeline", "status",
                                                       "track window", "sound window", "views"}));
    // An input event runs the refresh too.
    refresh.calls.clear();
    editor->redrawTrackRows = true;
    WinEvent move{};
    move.kind = WE_MOUSE_MOVE;
    move.code = 5;
    move.extra = 5;
    editor->HandleCommand(&move, pane);
    EXPECT_EQ(refresh.calls, (std::vector<std::string>{"track rows"}));
}

TEST_F(SceneEditorTest, PlayerAndDisplayToggleCommands)
{
    ToolbarWindow* tools = frame->toolToolbar();
    // Previous Tab without a range goes to the slider's or the scene's start.
    scene->SetFrameCount(40);
    scene->SetCurrentFrame(12);
    SetPlayerState(2);
    Command(CMD_PREVIOUS_TAB);
    EXPECT_EQ(scene->currentFrame, 0);
    EXPECT_EQ(PlayerState, 0);
    EXPECT_EQ(StateOf(tools, CMD_STOP), 1);
    Command(CMD_PAUSE);
    EXPECT_EQ(PlayerState, 2);
    EXPECT_EQ(StateOf(tools, CMD_PAUSE), 1);
    Command(CMD_STOP);
    EXPECT_EQ(PlayerState, 0);

    // Animate flips the flag, its program-wide copy and the button.
    Command(CMD_ANIMATE);
    EXPECT_TRUE(editor->animate && SceneAnimateSetting);
    EXPECT_EQ(StateOf(tools, CMD_ANIMATE), 1);

    // Each key flips its setting and the button follows; twice gives it back.
    struct Toggle {
        int32_t key, button;
        bool* setting;
    } toggles[] = {{CMD_FLIP_SHOW_AXIS, CMD_SHOW_AXIS, &FigureDisplay.showAxis},
                   {CMD_FLIP_SHOW_BONES, CMD_SHOW_BONES, &FigureDisplay.showBones},
                   {CMD_FLIP_SHOW_OBJECTS, CMD_SHOW_OBJECTS, &FigureDisplay.showObjects},
                   {CMD_FLIP_SHOW_CAMERA, CMD_SHOW_CAMERA, &ShowCamera},
                   {CMD_FLIP_SHOW_PATH, CMD_SHOW_PATH, &EditKxDisplay.showPath},
                   {CMD_FLIP_SHOW_IK_CONTROLS, CMD_SHOW_IK_CONTROLS, &FigureDisplay.showIKControls}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.key);
        const bool first = *t.setting;
        Command(t.key);
        EXPECT_EQ(*t.setting, !first);
        EXPECT_EQ(StateOf(tools, t.button), first ? 0 : 1);
        Command(t.key);
        EXPECT_EQ(*t.setting, first);
        EXPECT_EQ(StateOf(tools, t.button), first ? 1 : 0);
    }
    Command(CMD_FLIP_SHOW_BONES);
    EXPECT_EQ(editor->rememberedShowBones, FigureDisplay.showBones);
    Command(CMD_FLIP_SHOW_IK_CONTROLS);
    EXPECT_EQ(SavedShowIKControls, FigureDisplay.showIKControls);

    // Ctrl+Shift lends the Select tool in Scene/Edit only.
    editor->SelectTool(SCENE_TOOL_MOVE, 0);
    Command(CMD_CTRL_SHIFT_DOWN);
    EXPECT_EQ(editor->tool, SCENE_TOOL_SELECT);
    Command(CMD_CTRL_SHIFT_UP);
    EXPECT_EQ(editor->tool, SCENE_TOOL_MOVE);
}

TEST_F(SceneEditorTest, ControllersCancelTakesBackOnlyWhatTheDialogRecorded)
{
    AddTargetStep("add a", "a");
    AddTargetStep("add b", "b");
    Command(CMD_EDIT_UNDO);  // "add b" waits in the redo tail
    ASSERT_EQ(NewestStep(scene), "add a");
    UndoObj* redoTail = scene->undoList->current->next;
    ASSERT_NE(redoTail, nullptr);

    SetDialogResponder([](const char*, void*) { return 2; });
    Command(CMD_EDIT_CONTROLLERS);
    EXPECT_EQ(NewestStep(scene), "add a");
    EXPECT_NE(scene->FindElement("a"), nullptr);
    EXPECT_EQ(scene->undoList->current->next, redoTail);

    // A dialog that recorded something and is cancelled leaves nothing of it.
    SetDialogResponder([this](const char*, void*) {
        auto* target = new Target();
        target->SetName("made in the dialog");
        scene->AddElement(target);
        return 2;
    });
    Command(CMD_EDIT_CONTROLLERS);
    EXPECT_EQ(scene->FindElement("made in the dialog"), nullptr);
    EXPECT_EQ(NewestStep(scene), "add a");
    EXPECT_NE(scene->FindElement("a"), nullptr);

    // Confirmed, it is one "edit controllers" step.
    SetDialogResponder([](const char*, void*) { return 1; });
    Command(CMD_EDIT_CONTROLLERS);
    EXPECT_TRUE(scene->modified);
}

TEST_F(SceneEditorTest, SceneDialogsFlagTheSceneOnlyWhenConfirmed)
{
    project.film.width = 640;
    project.film.height = 480;
    MovieImageSpec.SetSize(400, 300);
    struct Case {
        int32_t command;
        const char* dialog;
        int answer;
        bool modified;
    } cases[] = {
        {CMD_SCENE_ENVIRONMENT, "EditEnvironment", 1, true},    {CMD_SCENE_ENVIRONMENT, "EditEnvironment", 2, false},
        {CMD_SCENE_LIGHTING, "EditLighting", 1, true},       {CMD_SCENE_LIGHTING, "EditLighting", 2, false},
        {CMD_SCENE_MOVIE_IMAGE_SIZE, "EditMovieImageSize", 2, false}, {CMD_SCENE_MOVIE_IMAGE_SIZE, "EditMovieImageSize", 1, true},
        {CMD_SCENE_SOUND_SETTINGS, "EditSoundSpec", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        scene->SetModified(false);
        std::string shown;
        SetDialogResponder([&](const char* name, void*) {
            shown = name;
            return c.answer;
        });
        Command(c.command);
        EXPECT_EQ(shown, c.dialog);
        EXPECT_EQ(scene->modified, c.modified);
    }
    // The movie's frame takes the size confirmed.
    EXPECT_EQ(MovieImageSpec.width, 640);
    EXPECT_EQ(MovieImageSpec.height, 480);
}

// ---- Import --------------------------------------------------------------------------------

TEST_F(SceneEditorTest, ImportAsksAndReplacesTheAutomaticScene)
{
    auto source = [] {
        auto p = std::make_unique<Project>();
        p->AddScene(Scene::MakeNew(p.get(), "one"));
        p->AddScene(Scene::MakeNew(p.get(), "two"));
        return p;
    };
    // Cancel at the first question adds nothing.
    auto cancelled = source();
    Answer(plat::IDCANCEL);
    EXPECT_EQ(editor->ImportScenes(cancelled.get()), 0);
    EXPECT_EQ(project.scenes.Find("one"), nullptr);
    EXPECT_NE(cancelled->scenes.Find("one"), nullptr);

    // The only scene, made for the editor and never touched, gives way.
    scene->untouched = true;
    const std::string automatic = scene->GetName();
    auto file = source();
    Answer(plat::IDNO);  // no need to approve each
    EXPECT_EQ(editor->ImportScenes(file.get()), 2);
    EXPECT_EQ(project.scenes.Find(automatic.c_str()), nullptr);
    scene = nullptr;
    ASSERT_NE(editor->scene, nullptr);
    EXPECT_STREQ(editor->scene->GetName(), "one");
    EXPECT_NE(project.scenes.Find("two"), nullptr);

    // A file without scenes says so.
    Project none;
    const size_t boxes = Boxes().size();
    EXPECT_EQ(editor->ImportScenes(&none), 0);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_NE(Boxes().back().text.find("This file does not contain any Scenes."), std::string::npos);
}

TEST_F(SceneEditorTest, AnImportedSceneRenamedToATakenNameIsAskedAgainOrDropped)
{
    auto* taken = static_cast<Scene*>(project.NewScene());
    ASSERT_NE(taken, nullptr);
    const std::string takenName = taken->GetName();
    auto file = std::make_unique<Project>();
    file->AddScene(Scene::MakeNew(file.get(), scene->GetName()));
    // Not replaced; the name first given in the scene dialog is taken too,
    // then the user gives up.
    int asked = 0;
    SetDialogResponder([&](const char* name, void* subject) {
        if (std::string(name) != "EditScene") return 2;
        static_cast<SceneDialog*>(subject)->newName = takenName;
        return asked++ == 0 ? 1 : 2;
    });
    Answer(plat::IDNO);
    Scene* edited = editor->scene;
    EXPECT_EQ(editor->ImportScenes(file.get()), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(editor->scene, edited);
    int count = 0;
    for (NamedItem* item = project.scenes.first; item; item = item->next) count++;
    EXPECT_EQ(count, 2);
}

TEST_F(SceneEditorTest, SetSceneSortsJointControllersAndFigureElementsPassTheirSettingsOn)
{
    EFigure* element = AddWalker();
    ASSERT_TRUE(element && element->instance);
    element->EnsureJointControllers();
    auto jointNames = [&] {
        std::vector<std::string> names;
        for (Controller* c = element->controllers; c; c = c->Next())
            if (c->angleChannel) names.push_back(c->GetName());
        return names;
    };
    std::vector<std::string> sorted = jointNames();
    ASSERT_GE(sorted.size(), 2u);
    std::sort(sorted.begin(), sorted.end());  // bone names, then axes
    // The first joint controller moved to the end of the list, as an edit
    // that does not sort might leave it.
    Controller* previous = nullptr;
    Controller* moved = element->controllers;
    while (moved && !moved->angleChannel) previous = moved, moved = moved->Next();
    ASSERT_NE(moved, nullptr);
    if (previous) previous->next = moved->next;
    else element->controllers = moved->Next();
    Controller* last = element->controllers;
    while (last->Next()) last = last->Next();
    last->next = moved;
    moved->next = nullptr;
    ASSERT_NE(jointNames(), sorted);
    editor->SetScene(scene);
    EXPECT_EQ(jointNames(), sorted);

    // The instance takes the element's place and bone marks.
    element->boneFlags.push_back({"upper", false});
    element->SetPosition({4, 5, 6});
    element->ApplySettingsToFigure();
    EXPECT_TRUE(element->instance->FindBone("upper")->inactive);
    EXPECT_EQ(element->instance->scenePosition.x, element->GetWorldPosition().x);
}

TEST_F(SceneEditorTest, EnteringShowsAHiddenFrameAndPutsAShownOneFirst)
{
    plat::Window* window = frame->GetHwnd();
    ASSERT_NE(window, nullptr);
    frame->SetEditMode(EDIT_OBJECT, true);
    plat::ShowWindow(window, false);
    frame->SetEditMode(EDIT_SCENE, true);
    EXPECT_TRUE(plat::IsWindowVisible(window));
    frame->SetEditMode(EDIT_OBJECT, true);
    frame->SetEditMode(EDIT_SCENE, true);
    EXPECT_EQ(plat::GetForegroundWindow(), window);
}
