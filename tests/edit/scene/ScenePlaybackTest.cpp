// Scene playback through a fake clock, a frame that records what it swaps
// and when, and the headless back end's silent sound player with its clock
// frozen: pacing, looping, pause and stop, following the sound's position,
// closing the sound, and the slices stepping plays.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/FrameWindow.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "edit/base/EditKx.h"
#include "foundation/Trace.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/SilentSoundPlayer.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Shown {
    int32_t frame;
    uint32_t tick;
    int32_t soundState;
};

// Waits for each frame's tick as the frame window does, then records the swap.
class RecordingHost : public ScenePlaybackHost {
public:
    RecordingHost(ManualClock* clock, Scene* scene) : clock(clock), scene(scene) {}
    void DrawViews(uint32_t target) override
    {
        clock->now += drawCost;
        if (target) WaitForTick(target);
        shown.push_back({scene->GetCurrentFrame(), clock->now, sound ? sound->GetState() : -1});
        if (soundAhead) plat::Headless().sound.Advance(soundAhead);
    }
    void PumpMessages() override
    {
        pumps++;
        if (onPump) onPump();
    }
    std::vector<int32_t> Frames() const
    {
        std::vector<int32_t> frames;
        for (const Shown& s : shown) frames.push_back(s.frame);
        return frames;
    }

    ManualClock* clock;
    Scene* scene;
    SoundObject* sound = nullptr;
    uint32_t drawCost = 5;
    int32_t soundAhead = 0;
    int32_t pumps = 0;
    std::vector<Shown> shown;
    std::function<void()> onPump;
};

}  // namespace

class ScenePlaybackTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        previousClock = SetPacingClock(&clock);
        host = std::make_unique<RecordingHost>(&clock, scene);
        editor->playbackHost = host.get();
        savedLoop = LoopPlaybackSetting();
        savedMerged = MergedSoundtrackSetting();
        savedPlaySound = theSettings.playSound;
        LoopPlaybackSetting() = false;
        MergedSoundtrackSetting() = false;
        theSettings.playSound = true;
        silent().Reset();
        silent().Freeze(true);
        project.frameRate = 25;
        project.limitPlayback = true;
        scene->SetFrameCount(30);
        scene->SetCurrentFrame(0);
    }
    void TearDown() override
    {
        if (sound) sound->Close();
        if (editor) editor->playbackHost = nullptr;
        SetPacingClock(previousClock);
        LoopPlaybackSetting() = savedLoop;
        MergedSoundtrackSetting() = savedMerged;
        theSettings.playSound = savedPlaySound;
        silent().Reset();
        SceneEditorTest::TearDown();
        if (!soundPath.empty()) std::remove(soundPath.c_str());
    }
    static plat::SilentSoundPlayer& silent() { return plat::Headless().sound; }

    // A reference at the start frame to a sound of the length; the silent
    // player needs only a regular file of the name.
    SoundEl* AddSound(int32_t start, int32_t lengthMs)
    {
        soundPath = ::testing::TempDir() + "playback-sound.wav";
        if (FILE* f = std::fopen(soundPath.c_str(), "wb")) {
            std::fputs("RIFF", f);
            std::fclose(f);
        }
        silent().SetLength(soundPath, lengthMs);
        sound = std::make_unique<SoundObject>("voice");
        EXPECT_TRUE(sound->SetFileName(soundPath.c_str()));
        sound->Close();
        auto* reference = new SoundEl("sound01", start, project.frameRate);
        reference->SetSound(sound.get());
        scene->AddSoundRef(reference);
        host->sound = sound.get();
        return reference;
    }

    // A few hundred ms before the 32-bit tick wraps.
    ManualClock clock{0xFFFFFF00u};
    PacingClock* previousClock = nullptr;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<SoundObject> sound;
    std::string soundPath;
    bool savedLoop = false, savedMerged = false, savedPlaySound = true;
};

TEST_F(ScenePlaybackTest, PacedFramesLandOnTheirTicksAcrossTheTickWrap)
{
    const uint32_t start = clock.now;
    Command(CMD_PLAY);
    ASSERT_EQ(host->shown.size(), 30u);
    for (size_t n = 0; n < host->shown.size(); n++) {
        EXPECT_EQ(host->shown[n].frame, static_cast<int32_t>(n));  // none dropped
        // Each swap waits for its due tick and no longer.
        EXPECT_EQ(static_cast<uint32_t>(host->shown[n].tick - start), std::max<uint32_t>(40u * n, 5u)) << n;
    }
    EXPECT_EQ(static_cast<uint32_t>(host->shown[24].tick - start), 960u);
    EXPECT_EQ(PlayerState, 0);
    ASSERT_NE(frame->GetStatusWindow(), nullptr);
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "25.9 f/sec");
    EXPECT_EQ(frame->GetStatusWindow()->leftText, "");
}

TEST_F(ScenePlaybackTest, UnpacedFramesFollowEachOtherAndTheReadOutShowsTheRate)
{
    project.limitPlayback = false;
    const uint32_t start = clock.now;
    Command(CMD_PLAY);
    ASSERT_EQ(host->shown.size(), 30u);
    EXPECT_EQ(static_cast<uint32_t>(host->shown.back().tick - start), 150u);
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "200 f/sec");

    // No tick elapsed at all: the read-out divides by nothing.
    host->shown.clear();
    host->drawCost = 0;
    Command(CMD_PLAY);
    EXPECT_EQ(host->shown.size(), 30u);
    EXPECT_NE(frame->GetStatusWindow()->rightText.find("f/sec"), std::string::npos);
}

// The frame's own drawing and message pump: the pump between frames must not
// paint the views again (each frame drawn and presented once, paced or not),
// while the status line and the timeline panes are drawn for every frame.
TEST_F(ScenePlaybackTest, EachPlayedFrameDrawsTheViewsOnceAndTheTimelinePanesFollow)
{
    ScenePlaybackHost frameHost;
    editor->playbackHost = &frameHost;
    RecordingDrawer panes;
    Draw3D* const savedGdi = theDrawers.gdiDrawer;
    theDrawers.gdiDrawer = &panes;
    frameHost.PumpMessages();  // whatever setting up left pending
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced);
        project.limitPlayback = paced;
        scene->SetCurrentFrame(0);
        frameHost.PumpMessages();
        const int draws = frame->graphicsRedraws, swaps = screen.Count("SwapBuffers");
        const int statusDraws = frame->statusRedraws, paneDraws = panes.Count("BeginDraw");
        Command(CMD_PLAY);
        EXPECT_EQ(scene->GetCurrentFrame(), 29);
        EXPECT_EQ(frame->graphicsRedraws - draws, 30);
        EXPECT_EQ(screen.Count("SwapBuffers") - swaps, 30);
        EXPECT_GE(frame->statusRedraws - statusDraws, 30);
        // The status line, time slider and track pane at least, each frame.
        EXPECT_GE(panes.Count("BeginDraw") - paneDraws, 3 * 30);
        ASSERT_NE(frame->timeSlider(), nullptr);
        EXPECT_EQ(frame->timeSlider()->currentFrame, 29);
    }
    theDrawers.gdiDrawer = savedGdi;
}

TEST_F(ScenePlaybackTest, StopDuringTheLoopPauseEndsPlaybackAndPauseResumesFromTheCurrentFrame)
{
    LoopPlaybackSetting() = true;
    scene->SetSelectedFrameRange(2, 4);
    // Stop pressed during the half-second pause after the first pass.
    host->onPump = [&] {
        if (host->shown.size() == 4 && host->pumps > 6) Command(CMD_STOP);
    };
    const uint32_t start = clock.now;
    Command(CMD_PLAY);
    EXPECT_EQ(host->Frames(), (std::vector<int32_t>{2, 3, 4, 2}));
    EXPECT_GE(static_cast<uint32_t>(clock.now - start), 2 * 40u + 500u);
    EXPECT_EQ(PlayerState, 0);

    // Pause after frame 3, then Play: on from frame 3, not the range's start.
    LoopPlaybackSetting() = false;
    host->shown.clear();
    host->onPump = [&] {
        if (host->shown.size() == 2 && PlayerState == 1) Command(CMD_PAUSE);
    };
    Command(CMD_PLAY);
    EXPECT_EQ(PlayerState, 2);
    EXPECT_EQ(scene->GetCurrentFrame(), 3);
    host->shown.clear();
    host->onPump = nullptr;
    Command(CMD_PLAY);
    EXPECT_EQ(host->Frames(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(PlayerState, 0);

    // From a current frame past the play range nothing is shown.
    host->shown.clear();
    scene->SetCurrentFrame(9);
    Command(CMD_RESUME);
    EXPECT_TRUE(host->shown.empty());
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "0 f/sec");
    EXPECT_EQ(PlayerState, 0);
}

TEST_F(ScenePlaybackTest, TheLoopFollowsTheSoundsPosition)
{
    AddSound(0, CMD_FIGURE_MENU);
    // The sound runs two frames a frame: the loop jumps forward.
    host->soundAhead = 80;
    const int32_t flags = TraceFlags;
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    Command(CMD_PLAY);
    const std::string trace = testing::internal::GetCapturedStderr();
    TraceFlags = flags;
    // One trace line for each jump.
    EXPECT_NE(trace.find("frame <-- 2 -- skiped 1\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("frame <-- 3 "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("frame <-- 30 "), std::string::npos) << trace;  // past the play range
    const std::vector<int32_t> ahead = host->Frames();
    ASSERT_GE(ahead.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(ahead.begin(), ahead.begin() + 3), (std::vector<int32_t>{0, 2, 4}));

    // The sound stands still: the drawing loop shows its previous frame again.
    host->shown.clear();
    host->soundAhead = 0;
    host->onPump = [&] {
        if (host->shown.size() == 5) Command(CMD_STOP);
    };
    Command(CMD_PLAY);
    EXPECT_EQ(host->Frames(), (std::vector<int32_t>{0, 1, 1, 1, 1}));
    EXPECT_EQ(sound->GetState(), SOUND_CLOSED);
}

TEST_F(ScenePlaybackTest, TheSoundIsClosedWhenTheFrameLeavesItsReferenceAndAtEachWrap)
{
    AddSound(2, 200);  // frames 2..6
    host->soundAhead = 40;
    Command(CMD_PLAY);
    ASSERT_EQ(host->shown.size(), 30u);
    EXPECT_EQ(host->shown[1].soundState, SOUND_CLOSED);
    EXPECT_EQ(host->shown[3].soundState, SOUND_PLAYING);
    EXPECT_EQ(host->shown[7].soundState, SOUND_CLOSED);
    EXPECT_EQ(silent().openedPath, soundPath);

    // Looping over frames 3..4: the sound starts again on every pass.
    LoopPlaybackSetting() = true;
    scene->SetSelectedFrameRange(3, 4);
    host->shown.clear();
    const int32_t opens = silent().opens;
    host->onPump = [&] {
        if (host->shown.size() >= 8) Command(CMD_STOP);
    };
    Command(CMD_PLAY);
    EXPECT_GE(silent().opens - opens, 3);
    EXPECT_EQ(sound->GetState(), SOUND_CLOSED);
}

TEST_F(ScenePlaybackTest, ARemovedReferenceOrASwitchedSceneEndsWhatPlaybackHeld)
{
    SoundEl* reference = AddSound(0, CMD_FIGURE_MENU);
    host->soundAhead = 40;
    host->onPump = [&] {
        if (host->shown.size() == 3 && reference) {
            scene->RemoveSoundRef(reference);
            reference = nullptr;
        }
    };
    Command(CMD_PLAY);
    EXPECT_EQ(sound->GetState(), SOUND_CLOSED);
    EXPECT_EQ(host->shown.size(), 30u);

    AddSound(0, CMD_FIGURE_MENU);
    Scene* other = static_cast<Scene*>(project.NewScene());
    editor->SetScene(scene);
    host->shown.clear();
    host->onPump = [&] {
        if (host->shown.size() == 3) editor->SetScene(other);
    };
    Command(CMD_PLAY);
    EXPECT_EQ(host->shown.size(), 3u);
    EXPECT_EQ(sound->GetState(), SOUND_CLOSED);
    EXPECT_EQ(PlayerState, 0);
}

TEST_F(ScenePlaybackTest, SteppingPlaysTheSliceOfOneFrame)
{
    project.frameRate = 24;
    AddSound(0, 2000);
    clock.soundFollows = true;
    const int32_t slices[][2] = {{0, 41}, {41, 83}, {83, 125}};
    for (int32_t f = 0; f < 3; f++) {
        const uint32_t before = clock.now;
        editor->PlayFrameSound(f);
        EXPECT_EQ(silent().playedFrom, slices[f][0]) << f;
        EXPECT_EQ(silent().playedTo, slices[f][1]) << f;
        // It returns once the slice was heard.
        EXPECT_GE(static_cast<uint32_t>(clock.now - before), static_cast<uint32_t>(slices[f][1] - slices[f][0]));
        EXPECT_EQ(sound->GetState(), SOUND_CLOSED);
    }
    // A player whose position never moves does not hold the editor.
    clock.soundFollows = false;
    const uint32_t before = clock.now;
    editor->PlayFrameSound(1);
    EXPECT_LE(static_cast<uint32_t>(clock.now - before), 2100u);
}

// Without an audio device every frame plays without sound, and the user is
// told once: neither a second playback nor stepping tells again.
TEST_F(ScenePlaybackTest, WithoutAnAudioDeviceTheFramesPlaySilentlyAndItIsToldOnce)
{
    AddSound(0, CMD_FIGURE_MENU);
    silent().deviceMissing = true;
    const size_t boxes = plat::Headless().shownBoxes.size();
    const int32_t opens = silent().opens;
    Command(CMD_PLAY);
    EXPECT_EQ(host->shown.size(), 30u);
    scene->SetCurrentFrame(0);
    Command(CMD_PLAY);
    editor->PlayFrameSound(3);
    EXPECT_EQ(host->shown.size(), 60u);
    ASSERT_EQ(plat::Headless().shownBoxes.size(), boxes + 1);
    EXPECT_EQ(plat::Headless().shownBoxes.back().text.rfind("No audio device: the scene plays without sound.\n", 0), 0u)
        << plat::Headless().shownBoxes.back().text;
    EXPECT_EQ(silent().opens, opens);
    EXPECT_NE(sound->GetState(), SOUND_PLAYING);
}
