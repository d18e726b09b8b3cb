// Scene playback and movies in the running program on a real X display.
// A scene with a camera, a light, a moving box and a sound: Enter plays,
// Space pauses, Enter goes on from the paused frame, Esc stops, the arrow
// keys step frames; Render > Render Movie, a file name typed into the movie
// dialog and OK: the preview shows the frames as they render and ffprobe
// reads the movie. Then the pace of playback on 200 keyed elements and a
// figure, 300 frames at 30 a second in four views: the late frames are
// counted and the figures printed (only with KX_PLAYBACK_BENCH set).
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/EditMode.h"
#include "app/GraphicsArea.h"
#include "edit/scene/EditScene.h"
#include "foundation/CommandIds.h"
#include "model/Object.h"
#include "model/UndoList.h"
#include "program/Startup.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kBoxAndArm = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "box"
  cube { name { "cube" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 20 20 20 } }
}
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

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the process so far, every thread's.
double ProcessorMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (double(use.ru_utime.tv_sec) + double(use.ru_stime.tv_sec)) * 1e3 +
           (double(use.ru_utime.tv_usec) + double(use.ru_stime.tv_usec)) * 1e-3;
}

// The frame window's drawing, watched: when each frame was swapped, and a
// hook after each.
class WatchingHost : public ScenePlaybackHost {
public:
    void DrawViews(uint32_t targetTick) override
    {
        const Clock::time_point start = Clock::now();
        ScenePlaybackHost::DrawViews(targetTick);
        swapped.push_back(Clock::now());
        inDraw += swapped.back() - start;
        if (onFrame) onFrame(static_cast<int32_t>(swapped.size()));
    }
    std::vector<Clock::time_point> swapped;
    // The time spent drawing and waiting for the due tick.
    Clock::duration inDraw{};
    std::function<void(int32_t)> onFrame;
};

class FltkScenePlayback : public FltkShellTest {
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
    // The project of the box and the arm opened, a new scene made current,
    // Mode > Scene: the editor. A measurement starts with every service the
    // program installs (meshes then draw through their arrays, as in the
    // program).
    EditScene* OpenScene(bool asTheProgram = false)
    {
        // A machine without a sound card plays on SDL's silent driver.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (asTheProgram) InstallProgramServices();  // as main does
        if (!StartProgram()) return nullptr;
        if (!asTheProgram) InstallAnimationDocuments();  // as main does
        folder = MakeTempFolder();
        const std::string path = folder + "/box.vqm";
        std::ofstream(path) << kBoxAndArm;
        if (!OpenProjectFile(path.c_str())) return nullptr;
        project = CurrentProject;
        box = static_cast<Object*>(project->objects.Find("box"));
        arm = static_cast<Figure*>(project->figures.Find("arm"));
        scene = static_cast<Scene*>(project->NewScene());
        if (!box || !arm || !scene) return nullptr;
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
        PumpFor(800);
        auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
        if (!editor || editor->scene != scene) return nullptr;
        editor->playbackHost = &host;
        return editor;
    }
    void FrontView(float size, const Point3& centre)
    {
        ViewPane* pane = theGraphicsWindow->currentPane;
        pane->shading = 2;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(size);
        pane->SetCenter(centre);
        pane->SetEye({centre.x, centre.y, 500});
        pane->UpdateMatrices();
        theFrame->DrawGraphicsWindows(0);
        PumpFor(300);
    }
    void TearDown() override
    {
        if (theGraphicsWindow && theGraphicsWindow->sceneEditor) theGraphicsWindow->sceneEditor->playbackHost = nullptr;
        Shell("xdotool keyup Return space Escape Right Left alt >/dev/null 2>&1");
        FltkShellTest::TearDown();
    }

    WatchingHost host;
    // Outlives the project, which the fixture closes.
    std::unique_ptr<SoundObject> sound;
    std::string folder;
    Project* project = nullptr;
    Object* box = nullptr;
    Figure* arm = nullptr;
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(FltkScenePlayback, PlayPauseStopStepAndRenderAMovieFromTheMenu)
{
    EditScene* editor = OpenScene();
    ASSERT_NE(editor, nullptr);
    project->frameRate = 30;
    project->limitPlayback = true;
    project->film.width = 320;
    project->film.height = 240;
    scene->SetFrameCount(90);
    // The box moves from left to right over the scene; a light and the
    // scene's camera stand by; a sound plays from frame 0.
    EObject* moving = scene->AddObjectElement(box);
    ASSERT_NE(moving, nullptr);
    moving->SetPositionKeyed(0, {-60, 0, 0});
    moving->SetPositionKeyed(89, {60, 0, 0});
    auto* light = new Light();
    light->SetName("light01");
    light->position = {0, 100, 100};
    scene->AddElement(light);
    scene->NumberLights();
    Camera* camera = Scene::FindCamera(scene->root, 0);
    ASSERT_NE(camera, nullptr);
    camera->position = {0, 0, -300};
    const std::string wav = folder + "/tone.wav";
    if (Shell("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 1.0 sine 440 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox makes the scene's sound";
    sound = std::make_unique<SoundObject>("tone");
    ASSERT_TRUE(sound->SetFileName(wav.c_str()));
    sound->Close();
    auto* reference = new SoundEl("sound01", 0, project->frameRate);
    reference->SetSound(sound.get());
    ASSERT_TRUE(scene->AddSoundRef(reference));
    editor->SetScene(scene);
    scene->EvaluateAtFrame(0);
    FrontView(200.0f, {0, 0, 0});
    // A click on empty space gives the views the keyboard.
    Shell("xdotool mousemove " + At({0, 40, 0}) + " click 1");
    PumpFor(300);
    Screenshot("scene-playback-0-start");

    // Enter plays; Space, pressed while it runs, pauses.
    bool spaceSent = false;
    host.onFrame = [&](int32_t shown) {
        if (shown == 3 && !spaceSent) {
            spaceSent = true;
            Shell("(sleep 0.2; xdotool key space) &");
        }
        if (shown == 2) Screenshot("scene-playback-1-playing");
    };
    ASSERT_TRUE(KeyUntil("Return", [&] { return !host.swapped.empty(); }));
    PumpFor(5000, [] { return PlayerState != 1; });
    const size_t firstRun = host.swapped.size();
    const int32_t paused = scene->GetCurrentFrame();
    EXPECT_EQ(PlayerState, 2) << "Space paused";
    EXPECT_GT(paused, 0);
    EXPECT_LT(paused, 89) << "paused before the end of the scene";

    // Enter goes on from the paused frame; Esc stops.
    bool escSent = false;
    std::vector<int32_t> frames;
    host.onFrame = [&](int32_t shown) {
        frames.push_back(scene->GetCurrentFrame());
        if (shown > static_cast<int32_t>(firstRun) + 2 && !escSent) {
            escSent = true;
            Shell("(sleep 0.2; xdotool key Escape) &");
        }
    };
    ASSERT_TRUE(KeyUntil("Return", [&] { return host.swapped.size() > firstRun; }));
    PumpFor(5000, [] { return PlayerState == 0; });
    host.onFrame = nullptr;
    EXPECT_EQ(PlayerState, 0) << "Esc stopped";
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), paused) << "play went on from the paused frame";
    EXPECT_LT(scene->GetCurrentFrame(), 89) << "stopped before the end";
    Screenshot("scene-playback-2-stopped");

    // The arrow keys step one frame.
    const int32_t stopped = scene->GetCurrentFrame();
    ASSERT_TRUE(KeyUntil("Right", [&] { return scene->GetCurrentFrame() == stopped + 1; }));
    ASSERT_TRUE(KeyUntil("Left", [&] { return scene->GetCurrentFrame() == stopped; }));

    // Render > Render Movie, the file name and frames 0 to 9 typed, OK.
    const std::string movie = folder + "/walk.avi";
    const UndoObj* newest = scene->undoList ? scene->undoList->current : nullptr;
    ScriptedUser user(300, "xdotool key alt+r; " + WaitForPopupMenus(1) + "; " + KeyWhilePopupMenuShows("m") +
                               " && " + FindWindowWithCaption("Movie Parameters") +
                               ClickOnControl("EditMovieSpec", 1071) + " && " + MovieSpecField(1003, "0") + " && " +
                               MovieSpecField(1004, "9") + " && " + MovieSpecField(1002, movie) + " && sleep 0.3 && " +
                               ScreenshotCommand("scene-playback-3-movie-dialog") + " && xdotool key Return" +
                               " && sleep 1.5 && " + ScreenshotCommand("scene-playback-4-rendering"),
                      30000);
    PumpFor(60000, [&] {
        struct stat st;
        return user.Ran() && !editor->movie.rendering && ::stat(movie.c_str(), &st) == 0 &&
               theGraphicsWindow->currentEditor == editor;
    });
    user.Finish();
    PumpFor(500);
    Screenshot("scene-playback-5-rendered");
    EXPECT_EQ(PlayerState, 0);
    EXPECT_EQ(scene->undoList ? scene->undoList->current : nullptr, newest) << "the history as before";
    FILE* probe = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 '" +
                         movie + "' 2>&1")
                            .c_str(),
                        "r");
    ASSERT_NE(probe, nullptr);
    char answer[128] = {};
    const size_t got = fread(answer, 1, sizeof answer - 1, probe);
    pclose(probe);
    std::string text(answer, got);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text, "320,240,30/1,10");
}

TEST_F(FltkScenePlayback, TwoHundredKeyedElementsAndAFigurePlayOnTime)
{
    // Ten seconds of playback at the least, far more on a loaded machine:
    // measured on demand, not in every run of the suite.
    if (!std::getenv("KX_PLAYBACK_BENCH")) GTEST_SKIP() << "set KX_PLAYBACK_BENCH=1 to measure";
    EditScene* editor = OpenScene(true);
    ASSERT_NE(editor, nullptr);
    project->frameRate = 30;
    project->limitPlayback = true;
    scene->SetFrameCount(300);
    for (int i = 0; i < 200; i++) {
        EObject* e = scene->AddObjectElement(box);
        ASSERT_NE(e, nullptr);
        const Point3 at{float(i % 20) * 30.0f - 300.0f, float(i / 20) * 30.0f, 0.0f};
        e->SetPositionKeyed(0, at);
        e->SetPositionKeyed(299, {at.x, at.y + 60.0f, at.z});
        e->SetOrientationKeyed(0, Quaternion{});
        Quaternion turned;
        turned.SetAxisAngle({0, 1, 0}, 3.0f);
        e->SetOrientationKeyed(299, turned);
    }
    EFigure* figure = scene->AddFigureElement(arm);
    ASSERT_NE(figure, nullptr);
    figure->SetPositionKeyed(0, {0, -60, 0});
    figure->SetPositionKeyed(299, {0, 300, 0});
    editor->SetScene(scene);
    editor->playbackHost = &host;
    theGraphicsWindow->SetViewLayout(LAYOUT_FOUR);
    theFrame->RefreshLayout();
    FrontView(700.0f, {0, 150, 0});

    // One evaluation and one draw of the four views, apart.
    const Clock::time_point e0 = Clock::now();
    for (int f = 0; f < 300; f++) scene->EvaluateAtFrame(f);
    const double evaluate = Ms(Clock::now() - e0) / 300;
    const Clock::time_point d0 = Clock::now();
    for (int i = 0; i < 20; i++) theFrame->DrawGraphicsWindows(0);
    const double draw = Ms(Clock::now() - d0) / 20;

    host.onFrame = [&](int32_t shown) {
        if (shown == 150) Screenshot("scene-playback-6-two-hundred");
    };
    const double cpu0 = ProcessorMs();
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_PLAY, 0);
    PumpFor(30000, [] { return PlayerState == 0; });
    const double cpuPerFrame = (ProcessorMs() - cpu0) / 300;
    host.onFrame = nullptr;
    ASSERT_EQ(host.swapped.size(), 300u) << "no frame dropped";
    // Each frame is due one interval after the one before, from the first.
    const double interval = 1000.0 / 30;
    int late = 0;
    double worst = 0;
    for (size_t n = 0; n < host.swapped.size(); n++) {
        const double behind = Ms(host.swapped[n] - host.swapped[0]) - interval * double(n);
        worst = std::max(worst, behind);
        if (behind > interval) late++;
    }
    const double frameTime = Ms(host.swapped.back() - host.swapped.front()) / double(host.swapped.size() - 1);
    std::printf("playback of 200 keyed elements and a figure, 300 frames at 30/s: %d late, worst %.1f ms behind, "
                "%.1f ms a frame (%.1f ms of it drawing and waiting); one EvaluateAtFrame %.3f ms, one draw of the "
                "four views %.1f ms\n",
                late, worst, frameTime, Ms(host.inDraw) / double(host.swapped.size()), evaluate, draw);
    RecordProperty("late_frames", late);
    EXPECT_LE(evaluate, 5.0) << "one evaluation of the scene";

    // The same frames unpaced: how long a frame takes when nothing waits
    // (the least and the median from one swap to the next).
    const std::vector<Clock::time_point> paced = host.swapped;
    host.swapped.clear();
    project->limitPlayback = false;
    scene->SetCurrentFrame(0, 2, true);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_PLAY, 0);
    PumpFor(30000, [] { return PlayerState == 0; });
    std::vector<double> steps;
    for (size_t n = 1; n < host.swapped.size(); n++) steps.push_back(Ms(host.swapped[n] - host.swapped[n - 1]));
    std::sort(steps.begin(), steps.end());
    if (!steps.empty())
        std::printf("  unpaced: %zu frames, %.1f ms least, %.1f ms median a frame; paced: %.1f ms of processor "
                    "time a frame (all threads)\n",
                    host.swapped.size(), steps.front(), steps[steps.size() / 2], cpuPerFrame);
}
