// The sequence editor in the running program on a real X display: Mode >
// Sequence on a two-bone figure whose lower bone is keyed at frames 0 and
// 20, the arrow keys step to frame 20 (the pose follows), G shows the ghosts,
// Enter plays with Loop Sequence on and Esc stops it. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/tracks/TrackVariable.h"
#include "app/EditMode.h"
#include "edit/EditScene.h"
#include "edit/EditSequence.h"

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
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    Project* project = nullptr;
    {
        const std::string path = MakeTempFolder() + "/arm.vqm";
        std::ofstream(path) << kTwoBones;
        ASSERT_TRUE(OpenProjectFile(path.c_str()));
        project = CurrentProject;
    }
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

    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_SEQUENCE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditSequence*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->sequence, walk);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(160.0f);
    pane->SetCenter({0, 35, 0});
    pane->SetEye({0, 35, 500});
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    // A click on empty space gives the views the keyboard.
    Shell("xdotool mousemove " + At({60, 0, 0}) + " click 1");
    PumpFor(300);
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
    if (!loop) plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 11028, 0);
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
    if (!loop) plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 11028, 0);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("sequence-3-stopped");
}
