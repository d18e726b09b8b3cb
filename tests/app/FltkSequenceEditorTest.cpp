// The sequence editor in the running program on a real X display: Mode >
// Sequence on a two-bone figure whose lower bone is keyed at frames 0 and
// 20, the arrow keys step to frame 20 (the pose follows), G shows the ghosts,
// Enter plays with Loop Sequence on and Esc stops it. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/TrackVariable.h"
#include "app/EditMode.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "foundation/CommandIds.h"
#include "model/UndoList.h"

#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr const char* kTwoBones = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      cylinder { name { "cylinder" } length { 40 } diameter { 8 } topdiameter { 8 } }
      bone { "lower"
        length { 30 }
      }
    }
  }
}
)";

class FltkSequenceEditor : public FltkShellTest {
protected:
    // The current pane looks at the arm from the front, 4 pixels a unit.
    void FrontView()
    {
        ViewPane* pane = theGraphicsWindow->currentPane;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(160.0f);
        pane->SetCenter({0, 35, 0});
        pane->SetEye({0, 35, 500});
        pane->UpdateMatrices();
        theFrame->DrawGraphicsWindows(0);
        PumpFor(500);
    }
    // A drag with the button from the world point by (dx, dy) screen pixels.
    void DragFrom(const Point3& p, int dx, int dy, const char* during, int button)
    {
        float out[3] = {0, 0, 0};
        theGraphicsWindow->currentPane->WorldToScreen(p, out);
        DragPixel(int(out[0]), int(out[1]), dx, dy, during, button);
    }
    // A click on the world point until the condition holds.
    bool ClickUntil(const Point3& p, const std::function<bool()>& done)
    {
        for (int i = 0; i < 4 && !done(); i++) {
            Shell("xdotool mousemove " + By(p, 30, 30) + " sleep 0.1 mousemove " + At(p) + " click 1");
            PumpFor(1500, done);
        }
        return done();
    }
    // The program started on the two-bone fixture; its project.
    Project* OpenArm()
    {
        if (!StartProgram()) return nullptr;
        InstallAnimationDocuments();  // as main does
        const std::string path = MakeTempFolder() + "/arm.vqm";
        std::ofstream(path) << kTwoBones;
        return OpenProjectFile(path.c_str()) ? CurrentProject : nullptr;
    }
    // Mode > Sequence on the sequence, the front view set and the views
    // given the keyboard by a click on empty space.
    EditSequence* EnterSequenceEditor(Sequence* sequence)
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SEQUENCE);
        PumpFor(800);
        auto* editor = dynamic_cast<EditSequence*>(theGraphicsWindow->currentEditor);
        if (!editor || editor->sequence != sequence || !theGraphicsWindow->currentPane) return nullptr;
        FrontView();
        Shell("xdotool mousemove " + At({60, 0, 0}) + " click 1");
        PumpFor(300);
        return editor;
    }
    static std::string NewestStep(UndoList* list)
    {
        UndoObj* current = list ? list->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        return static_cast<UndoCheckpoint*>(current)->name;
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    // Presses the key until the condition holds (a key sent before the
    // window takes it is lost); true when it held.
    bool KeyUntil(const char* key, const std::function<bool()>& done, int tries = 4)
    {
        for (int i = 0; i < tries && !done(); i++) {
            Shell(std::string("xdotool key ") + key);
            PumpFor(1500, done);
        }
        return done();
    }
};

}  // namespace

TEST_F(FltkSequenceEditor, ArrowKeysStepGhostsShowAndEscStopsALoopedPlay)
{
    Project* project = OpenArm();
    ASSERT_NE(project, nullptr);
    auto* figure = static_cast<Figure*>(project->figures.Find("arm"));
    ASSERT_NE(figure, nullptr);
    Bone* lower = figure->FindBone("lower");
    ASSERT_NE(lower, nullptr);
    lower->EnableJointDOF('Z');
    auto* walk = new Sequence("walk");
    walk->figureName = "arm";
    walk->SetFrameCount(30);
    ASSERT_TRUE(project->AddSequence(walk));
    walk->SetFigure(figure);
    JointAngle* bend = walk->FindJointAngle("lower", 'Z');
    ASSERT_TRUE(bend && bend->track);
    bend->track->SetKey(0, 0.0f, true);
    bend->track->SetKey(20, 60.0f, true);
    project->currentSequence = walk;

    EditSequence* editor = EnterSequenceEditor(walk);
    ASSERT_NE(editor, nullptr);
    Screenshot("sequence-0-frame0");
    EXPECT_NEAR(lower->dofZ.angle, 0.0f, 1e-3f);

    ASSERT_TRUE(KeyUntil("Right", [&] { return walk->currentFrame >= 1; }));
    for (int guard = 0; guard < 40 && walk->currentFrame < 20; guard++) {
        Shell("xdotool key Right");
        PumpFor(600, [&, before = walk->currentFrame] { return walk->currentFrame != before; });
    }
    ASSERT_EQ(walk->currentFrame, 20);
    EXPECT_NEAR(lower->dofZ.angle, 60.0f, 1e-3f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("sequence-1-frame20");

    ASSERT_TRUE(KeyUntil("shift+g", [] { return theSequenceSettings.showGhosts; }));
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("sequence-2-ghosts");
    EXPECT_EQ(walk->currentFrame, 20);

    // Enter plays (looping, so only Esc ends it); Esc arrives while it runs.
    const bool loop = LoopPlaybackSetting();
    if (!loop) plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_LOOP_PLAYBACK, 0);
    int played = 0;
    const auto started = std::chrono::steady_clock::now();
    editor->playFrameShown = [&](int32_t) {
        if (++played == 1) Shell("(sleep 1; xdotool key Escape) &");
        // Should Esc never arrive, the test ends the loop itself.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) SetPlayerState(0);
    };
    ASSERT_TRUE(KeyUntil("Return", [&] { return played > 0; }));
    PumpFor(10000, [] { return PlayerState == 0; });
    editor->playFrameShown = nullptr;
    EXPECT_EQ(PlayerState, 0);
    EXPECT_GT(played, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "Esc stopped the player";
    if (!loop) plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_LOOP_PLAYBACK, 0);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("sequence-3-stopped");
}

TEST_F(FltkSequenceEditor, RotateBoneKeysTwoPosesThenTheSceneEditorPosesTheElementAndDragsAnIKGoal)
{
    Project* project = OpenArm();
    ASSERT_NE(project, nullptr);
    auto* figure = static_cast<Figure*>(project->figures.Find("arm"));
    ASSERT_NE(figure, nullptr);
    Bone* upper = figure->FindBone("upper");
    Bone* lower = figure->FindBone("lower");
    ASSERT_TRUE(upper && lower);
    upper->EnableJointDOF('Z');
    lower->EnableJointDOF('Z');
    upper->dofZ.unlimited = lower->dofZ.unlimited = true;
    // The arm's chain, whose goal the scene editor drags at the end.
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    figure->PrepareIKChains();
    auto* walk = new Sequence("walk");
    walk->figureName = "arm";
    walk->SetFrameCount(30);
    ASSERT_TRUE(project->AddSequence(walk));
    walk->SetFigure(figure);
    project->currentSequence = walk;

    EditSequence* editor = EnterSequenceEditor(walk);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(KeyUntil("shift+k", [&] { return editor->animate; }));

    // Rotate Bone: a click selects "lower", a middle drag turns it about Z.
    editor->SelectTool(SEQUENCE_TOOL_ROTATE_BONE, 1);
    const Point3 middle{0, 55, 0};
    ASSERT_TRUE(ClickUntil(middle, [&] { return lower->selected; }));
    DragFrom(middle, 40, 0, "pose-0-turning", 2);
    JointAngle* bend = walk->FindJointAngle("lower", 'Z');
    ASSERT_TRUE(bend && bend->track);
    const float atZero = bend->track->GetFloatValue(0);
    EXPECT_GT(std::fabs(atZero), 5.0f);
    EXPECT_EQ(NewestStep(walk->undoList.get()), "rotate bone");
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("pose-1-frame0");

    for (int guard = 0; guard < 40 && walk->currentFrame < 20; guard++) {
        Shell("xdotool key Right");
        PumpFor(600, [&, before = walk->currentFrame] { return walk->currentFrame != before; });
    }
    ASSERT_EQ(walk->currentFrame, 20);
    Point3 lowerMiddle, lowerBase;
    Bone::GetTipPosition(&lowerMiddle, lower);
    Bone::GetTipPosition(&lowerBase, upper);
    lowerMiddle = (lowerMiddle + lowerBase) * 0.5f;
    DragFrom(lowerMiddle, -80, 0, "pose-2-turning-back", 2);
    const float atTwenty = bend->track->GetFloatValue(20);
    EXPECT_GT(std::fabs(atTwenty - atZero), 5.0f) << atZero << " " << atTwenty;
    EXPECT_NEAR(bend->track->GetFloatValue(0), atZero, 1e-3f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("pose-3-frame20");

    ASSERT_TRUE(KeyUntil("shift+g", [] { return theSequenceSettings.showGhosts; }));
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("pose-4-ghosts");

    // Enter plays, Esc stops (a second after the first frame).
    int played = 0;
    const auto started = std::chrono::steady_clock::now();
    editor->playFrameShown = [&](int32_t) {
        if (++played == 1) Shell("(sleep 1; xdotool key Escape) &");
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(15)) SetPlayerState(0);
    };
    ASSERT_TRUE(KeyUntil("Return", [&] { return played > 0; }));
    PumpFor(10000, [] { return PlayerState == 0; });
    editor->playFrameShown = nullptr;
    EXPECT_EQ(PlayerState, 0);
    EXPECT_GT(played, 1);

    // The scene editor: a figure element of the arm, Rotate Bone, then the
    // IK tool drags the goal at the lower bone's tip.
    auto* scene = static_cast<Scene*>(project->NewScene());
    ASSERT_NE(scene, nullptr);
    EFigure* element = scene->AddFigureElement(figure);
    ASSERT_NE(element, nullptr);
    scene->groundGrid = false;
    project->currentScene = scene;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
    PumpFor(800);
    auto* sceneEditor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(sceneEditor, nullptr);
    ASSERT_EQ(sceneEditor->scene, scene);
    scene->EvaluateAtFrame(0);
    FrontView();
    ASSERT_TRUE(element->instance);
    Bone* posed = element->instance->FindBone("lower");
    ASSERT_NE(posed, nullptr);
    sceneEditor->SelectTool(SCENE_TOOL_ROTATE_BONE, 1);
    ASSERT_TRUE(ClickUntil(middle, [&] { return posed->selected; }));
    DragFrom(middle, 40, 0, "pose-5-scene-turning", 2);
    EXPECT_GT(std::fabs(posed->dofZ.angle), 5.0f);
    EXPECT_EQ(NewestStep(scene->undoList.get()), "rotate bone");
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("pose-6-scene-turned");

    sceneEditor->SelectTool(SCENE_TOOL_INVERSE_KINEMATICS, 1);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Point3 tip;
    element->GetBoneTipWorldPosition(&tip, posed);
    DragFrom(tip, 40, 40, "pose-7-ik-dragging", 1);
    EXPECT_EQ(NewestStep(scene->undoList.get()), "IK edit");
    Point3 moved;
    element->GetBoneTipWorldPosition(&moved, posed);
    EXPECT_GT((moved - tip).Length(), 3.0f) << tip.x << " " << tip.y << " -> " << moved.x << " " << moved.y;
    EXPECT_EQ(posed->ikChain != nullptr, true);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("pose-8-ik-done");
}
