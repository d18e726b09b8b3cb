// A scene's own frames in the running program on a real X display, driven
// by xdotool: Mode > Scene (72 frames), Mode > Sequence (which makes the
// 40-frame "sequence01"), Mode > Scene again. The arrow keys, a click on the
// track window's frames, the time slider and playback each reach the frame
// they aim at, up to the scene's last, and the track window's current-frame
// band stands at that frame on the screen. A movie of the scene's 72 frames
// holds 72 different pictures (ffprobe and ffmpeg read our AVI), and, rendered
// with Show Bones on, it is the movie rendered with it off: no joint sphere
// or bone marker in any frame. Screenshots go to KX_SCREENSHOT_DIR when set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/tracks/Track.h"
#include "app/EditMode.h"
#include "app/GuiColors.h"
#include "app/PaneWindows.h"
#include "app/SliderBar.h"
#include "app/TimelineWindows.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/scene/SceneEditorServices.h"
#include "foundation/CommandIds.h"
#include "model/Project.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A figure whose upper bone carries a cylinder; the joint of the lower bone
// stands inside the cylinder's length.
constexpr const char* kArm = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      cylinder { name { "cylinder" } length { 70 } diameter { 8 } topdiameter { 8 } }
      bone { "lower"
        length { 30 }
      }
    }
  }
}
)";

// What the shell command prints, the line ends at its end cut off.
std::string OutputOf(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The picture digest of every frame of the movie, as ffmpeg decodes it.
std::vector<std::string> FrameDigests(const std::string& movie)
{
    std::vector<std::string> digests;
    std::istringstream lines(OutputOf("ffmpeg -v error -i '" + movie + "' -map 0:v -f framemd5 - 2>&1"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

class FltkSceneFrames : public FltkShellTest {
protected:
    void TearDown() override
    {
        theSceneViews.Install(nullptr);
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
        Shell("xdotool keyup shift keyup ctrl keyup alt mouseup 1 >/dev/null 2>&1");
        FltkShellTest::TearDown();
    }
    template <class T> T* Editor() { return dynamic_cast<T*>(theGraphicsWindow->currentEditor); }
    // xdotool's "x y" of a point of a window (y up in the window).
    static std::string OnWindow(BaseWindow* w, int x, int y)
    {
        int sx = x, sy = w->height - 1 - y;
        plat::ClientToScreen(w->GetHwnd(), sx, sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // The visible frame whose column of the track window shows most of the
    // current-frame band's colour on the screen; -1 when none does.
    int32_t BandOnScreen()
    {
        TrackWindow* track = theFrame->track();
        theFrame->DrawTrackWindow();
        PumpFor(200);
        plat::Window* w = track->GetHwnd();
        int x0 = 0, y0 = 0;
        plat::ClientToScreen(w, x0, y0);
        const plat::Rect client = plat::GetClientRect(w);
        plat::SyncScreen();
        const std::vector<uint32_t> pixels = plat::CaptureScreen(x0, y0, client.Width(), client.Height());
        // The colours are kept red in the low byte; the screen's red is high.
        auto screen = [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
        const uint32_t band = screen(GuiColor(GC_TIMELINE_2)), selectedBand = screen(GuiColor(GC_TIMELINE_2 + 2));
        int32_t best = -1, most = 0;
        for (int32_t f = track->firstVisibleFrame; f <= track->lastVisibleFrame; f++) {
            const int left = track->labelWidth + Track::kMargin + (f - track->firstVisibleFrame) * TrackWindow::kFrameWidth;
            int count = 0;
            for (int y = 0; y < client.Height(); y++)
                for (int x = left + 1; x < left + TrackWindow::kFrameWidth && x < client.Width(); x++) {
                    const uint32_t p = pixels[size_t(y) * size_t(client.Width()) + size_t(x)];
                    count += p == band || p == selectedBand;
                }
            if (count > most) most = count, best = f;
        }
        return best;
    }
    // Render > Render Movie through its dialog: an AVI file of all frames,
    // 160 by 120; true once the file is written.
    bool RenderMovie(EditScene* editor, const std::string& movie, const char* screenshot)
    {
        const std::string dialog = FindWindowWithCaption("Movie Parameters");
        ScriptedUser user(300, PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus(1) + "; " +
                                   KeyWhilePopupMenuShows("m") + " && " + dialog +
                                   ClickOnControl("EditMovieSpec", 1062) + " && " + dialog +
                                   ClickOnControl("EditMovieSpec", 1070) + " && " + MovieSpecField(1000, "160") +
                                   " && " + MovieSpecField(1001, "120") + " && " + MovieSpecField(1002, movie) +
                                   " && sleep 0.3 && xdotool key Return && sleep 1 && " +
                                   ScreenshotCommand(screenshot),
                          30000);
        PumpFor(90000, [&] {
            struct stat st;
            return user.Ran() && !editor->movie.rendering && ::stat(movie.c_str(), &st) == 0 &&
                   theGraphicsWindow->currentEditor == editor;
        });
        user.Finish();
        PumpFor(300);
        struct stat st;
        return !editor->movie.rendering && ::stat(movie.c_str(), &st) == 0;
    }
};

}  // namespace

TEST_F(FltkSceneFrames, TheSceneKeepsItsFramesAfterASequenceIsMade)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();   // as main does
    InstallSceneEditorServices();  // the camera's views follow it, as in the program
    const std::string folder = MakeTempFolder();
    std::ofstream(folder + "/arm.vqm") << kArm;
    ASSERT_TRUE(OpenProjectFile((folder + "/arm.vqm").c_str()));
    Project* project = CurrentProject;
    auto* figure = static_cast<Figure*>(project->figures.Find("arm"));
    ASSERT_NE(figure, nullptr);

    // Mode > Scene makes the 72-frame scene; Mode > Sequence the 40-frame
    // "sequence01"; Mode > Scene shows the scene again.
    ASSERT_TRUE(MenuUntil("m", "s", [&] { return Editor<EditScene>() && Editor<EditScene>()->scene; }));
    EditScene* editor = Editor<EditScene>();
    Scene* scene = editor->scene;
    ASSERT_EQ(scene->GetFrameCount(), 72);
    ASSERT_TRUE(MenuUntil("m", "q", [&] { return Editor<EditSequence>() && Editor<EditSequence>()->sequence; }));
    ASSERT_EQ(Editor<EditSequence>()->sequence->name, "sequence01");
    EXPECT_EQ(Editor<EditSequence>()->sequence->frameCount, 40);
    ASSERT_TRUE(MenuUntil("m", "s", [&] { return Editor<EditScene>() != nullptr; }));
    ASSERT_EQ(Editor<EditScene>(), editor);
    ASSERT_EQ(editor->scene, scene);
    EXPECT_EQ(scene->GetFrameCount(), 72);

    // The figure walks across the camera's picture over all 72 frames, lit.
    Camera* camera = AimCameraAtOrigin(scene);
    ASSERT_NE(camera, nullptr);
    camera->SetPositionKeyed(0, {0, 35, -110});
    EFigure* element = scene->AddFigureElement(figure);
    ASSERT_NE(element, nullptr);
    element->SetPositionKeyed(0, {-60, 0, 0});
    element->SetPositionKeyed(71, {60, 0, 0});
    auto* light = new Light();
    light->SetName("light01");
    light->position = {0, 100, 100};
    scene->AddElement(light);
    scene->NumberLights();
    editor->SetScene(scene);
    scene->SetCurrentFrame(0, 0, true);
    PumpFor(500);
    TrackWindow* track = theFrame->track();
    EXPECT_EQ(track->frameCount, 72);
    EXPECT_EQ(BandOnScreen(), 0);

    // The arrow keys: Right to the scene's last frame, one Left back.
    auto current = [&] { return scene->currentFrame; };
    Shell(PointerInViews() + " key --delay 40 --repeat 71 Right");
    PumpFor(6000, [&] { return current() == 71; });
    for (int guard = 0; guard < 8 && current() != 71; guard++)
        KeyUntil("Right", [&, was = current()] { return current() != was; });
    ASSERT_EQ(current(), 71) << "the Right arrow stopped short of the scene's last frame";
    EXPECT_EQ(track->currentFrame, 71);
    EXPECT_EQ(BandOnScreen(), 71);
    Screenshot("scene-frames-1-arrows");
    ASSERT_TRUE(KeyUntil("Left", [&] { return current() == 70; }));
    EXPECT_EQ(BandOnScreen(), 70);

    // A click on the frames of the scene's row in the track window.
    const Track& row = scene->sceneTrack;
    auto frameX = [&](int32_t f) {
        return track->labelWidth + Track::kMargin + (f - track->firstVisibleFrame) * TrackWindow::kFrameWidth + 4;
    };
    const int32_t clicked = track->firstVisibleFrame + 5;
    for (int attempt = 0; attempt < 3 && current() != clicked; attempt++) {
        Shell("xdotool mousemove " + OnWindow(track, frameX(clicked), (row.rowRect.bottom + row.rowRect.top) / 2) +
              " sleep 0.1 click 1");
        PumpFor(2000, [&] { return current() == clicked; });
    }
    ASSERT_EQ(current(), clicked);
    EXPECT_EQ(BandOnScreen(), clicked);

    // The time slider's thumb dragged past its right end.
    TimeSliderWindow* slider = theFrame->timeSlider();
    ASSERT_TRUE(slider && theFrame->timeSliderShown);
    for (int attempt = 0; attempt < 3 && current() != 71; attempt++) {
        const SliderBar& bar = *slider->slider;
        const int y = (bar.thumbBottom + bar.thumbTop) / 2, x = (bar.thumbLeft + bar.thumbRight) / 2;
        ScriptedUser user(0, "xdotool mousemove " + OnWindow(slider, x, y) + " sleep 0.2 mousedown 1 sleep 0.2" +
                                 " mousemove " + OnWindow(slider, (x + bar.right) / 2, y) + " sleep 0.2" +
                                 " mousemove " + OnWindow(slider, bar.right + 40, y) + " sleep 0.3 mouseup 1");
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(500);
    }
    ASSERT_EQ(current(), 71) << "the time slider stopped short of the scene's last frame";
    EXPECT_EQ(slider->currentFrame, 71);
    EXPECT_EQ(BandOnScreen(), 71);

    // Played from the first frame: the band stands at the frame it stops at.
    scene->SetCurrentFrame(0);
    PumpFor(300);
    struct CountingHost : ScenePlaybackHost {
        void DrawViews(uint32_t targetTick) override
        {
            drawn++;
            ScenePlaybackHost::DrawViews(targetTick);
        }
        int drawn = 0;
    } host;
    editor->playbackHost = &host;
    const bool played = KeyUntil("Return", [&] { return host.drawn > 0; });
    PumpFor(30000, [] { return PlayerState == 0; });
    editor->playbackHost = nullptr;
    ASSERT_TRUE(played);
    ASSERT_EQ(PlayerState, 0);
    EXPECT_GE(host.drawn, 72);
    EXPECT_EQ(current(), 71);
    EXPECT_EQ(track->currentFrame, current());
    EXPECT_EQ(BandOnScreen(), current());

    // The joint spheres and bone markers show in the views while Show Bones is on.
    ASSERT_TRUE(KeyUntil("KP_1", [] { return theGraphicsWindow->currentPane->GetViewType() == VIEW_CAMERA; }));
    ASSERT_TRUE(FigureDisplay.showBones);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("scene-frames-2-bones-shown");

    // The movie of the 72 frames, rendered with Show Bones on.
    const std::string shown = folder + "/shown.avi", hidden = folder + "/hidden.avi";
    ASSERT_TRUE(RenderMovie(editor, shown, "scene-frames-3-rendered"));
    EXPECT_TRUE(FigureDisplay.showBones) << "Show Bones is given back after the render";
    EXPECT_EQ(OutputOf("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,nb_read_frames -of csv=p=0 '" + shown + "' 2>&1"),
              "160,120,72");
    const std::vector<std::string> frames = FrameDigests(shown);
    ASSERT_EQ(frames.size(), 72u);
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()).size(), 72u)
        << "frames alike where the scene moves";

    // The same movie with Show Bones off: frame for frame the same pictures.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_FLIP_SHOW_BONES, 0);  // Show Bones, as its key
    PumpFor(500);
    ASSERT_FALSE(FigureDisplay.showBones);
    ASSERT_TRUE(RenderMovie(editor, hidden, "scene-frames-4-rendered-without-bones"));
    const std::vector<std::string> plain = FrameDigests(hidden);
    ASSERT_EQ(plain.size(), 72u);
    int marked = 0;
    for (size_t i = 0; i < frames.size(); i++) marked += frames[i] != plain[i];
    EXPECT_EQ(marked, 0) << "frames of the movie show bone markers";
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR"))
        Shell("ffmpeg -v error -y -i '" + shown + "' -vf 'select=eq(n\\,40)' -frames:v 1 '" + dir +
              "/scene-frames-5-movie-40.png'");
}
