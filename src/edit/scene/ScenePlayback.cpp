// Scene playback: the scene's play range shown frame after frame in the
// view panes, paced to the project's frame rate when it asks for that, and
// kept in step with the scene's sound. The loop runs inside the command that
// started it and pumps the messages between frames, so the player buttons
// (and everything else) act while it runs: after each pump the loop checks
// that its scene and its sound reference are still there.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/sound/SoundBase.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/ContainerWindow.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SoundWindow.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Project.h"
#include "platform/Sound.h"

#include <algorithm>
#include <cstdio>

namespace {

// The pacing clock read as 64-bit milliseconds, so that targets never wrap.
class PlaybackClock {
public:
    PlaybackClock() : last(ThePacingClock().Tick()) {}
    uint64_t Now()
    {
        const uint32_t tick = ThePacingClock().Tick();
        now += static_cast<uint32_t>(tick - last);
        last = tick;
        return now;
    }
    // The 32-bit tick of a 64-bit time no more than one interval ahead: a
    // swap never waits longer than one interval, whatever the targets say.
    uint32_t TickFor(uint64_t target, int32_t interval)
    {
        const uint64_t current = Now();
        const uint64_t bounded = std::min(target, current + static_cast<uint64_t>(interval));
        const uint32_t tick = last + static_cast<uint32_t>(bounded > current ? bounded - current : 0);
        return tick ? tick : 1;  // 0 would mean "at once"
    }

private:
    uint32_t last;
    uint64_t now = 0;
};

// The sound that plays at the frame: the merged track from frame 0, or the
// first reference whose frames hold it. Its last frame goes with it: the
// reference may be gone by the time the loop looks again.
struct FrameSound {
    SoundObject* sound = nullptr;
    SoundEl* reference = nullptr;
    int32_t start = 0;
    int32_t end = 0;
};

FrameSound PickFrameSound(Scene* scene, int32_t frame, bool useMerged)
{
    FrameSound picked;
    if (useMerged) {
        picked.sound = scene->GetSoundTrack();
        picked.end = scene->GetFrameCount();
        return picked;
    }
    for (SoundEl* r = scene->soundList.First(); r; r = SoundList::Next(r))
        if (frame >= r->startFrame && frame <= r->endFrame) {
            picked.sound = r->sound;
            picked.reference = r;
            picked.start = r->startFrame;
            picked.end = r->endFrame;
            return picked;
        }
    return picked;
}

bool Listed(Scene* scene, const SoundEl* reference)
{
    for (SoundEl* r = scene->soundList.First(); r; r = SoundList::Next(r))
        if (r == reference) return true;
    return false;
}

}  // namespace

int32_t FrameRateOf(const Project* project) { return project ? std::clamp(project->frameRate, 1, 60) : 30; }

void UpdateControllersInTree(Element* first)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        e->UpdateControllers();
        UpdateControllersInTree(e->firstChild);
    }
}

ScenePlaybackHost theFramePlaybackHost;

void ScenePlaybackHost::DrawViews(uint32_t targetTick)
{
    if (theFrame) theFrame->DrawGraphicsWindows(targetTick);
}

void ScenePlaybackHost::PumpMessages()
{
    if (OScontainer* os = OS(); os && os->utils) os->utils->PumpMessages();
}

void EditScene::ShowFrame(int32_t frame, uint32_t targetTick)
{
    if (!scene) return;
    ScenePlaybackHost& host = playbackHost ? *playbackHost : theFramePlaybackHost;
    NewTrackWindow* graph = theFrame && theFrame->graphEditorShown ? theFrame->graphEditor() : nullptr;
    if (theFrame) {
        // The track pane draws only the old and the new frame's columns,
        // unless its visible frames scrolled.
        if (TrackWindow* track = theFrame->track()) {
            if (theFrame->trackShown) track->ShowFrame(frame);
            else track->SetCurrentFrame(frame);
        }
        if (SoundWindow* sound = theFrame->sound()) sound->SetCurrentFrame(frame);
        if (TimeSliderWindow* slider = theFrame->timeSlider()) slider->SetFrame(frame);
        if (graph) graph->RebuildChannels();
    }
    frame = std::clamp(frame, 0, std::max(scene->GetFrameCount() - 1, 0));
    if (frame != scene->GetCurrentFrame()) {
        scene->SetCurrentFrame(frame, 2, true);
        if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
            int32_t first = 0, last = -1;
            scene->GetFrameRange(&first, &last);
            status->frame = frame;
            status->frameShown = true;
            status->rangeStart = first;
            status->rangeEnd = last;
            status->rangeShown = first <= last;
        }
    }
    if (graph) graph->SetScreen(scene);
    if (tool == SCENE_TOOL_ROTATE_BONE) UpdateBoneTrackBalls(false);
    host.DrawViews(targetTick);
    redrawStatus = false;
    if (theFrame) {
        theFrame->DrawStatusWindow();
        // Drawn at once rather than invalidated: an invalidation of any pane
        // of the frame repaints all of them, the views too, so the pump after
        // the frame would draw and present the views a second time.
        theFrame->DrawTimeSliderWindow();
        theFrame->DrawSoundWindow();
        if (graph) {
            if (auto* container = dynamic_cast<ContainerWindow*>(graph->owner)) container->DrawPane(graph);
            else graph->DrawAndPresent("EditScene::ShowFrame");
        }
    }
}

bool EditScene::SoundDeviceReady()
{
    plat::SoundPlayer& device = plat::TheSoundPlayer();
    if (device.HasDevice()) return true;
    if (!toldNoSoundDevice) {
        toldNoSoundDevice = true;
        ShowMessagef("No audio device: the scene plays without sound.\n%s", device.LastError().c_str());
    }
    return false;
}

void EditScene::StopPlaybackSound()
{
    if (playbackSound) playbackSound->Close();
    playbackSound = nullptr;
    if (PlayerState == 1) SetPlayerState(0);
}

void EditScene::PlayScene(bool fromCurrent)
{
    Scene* const playing = scene;
    if (!playing) return;
    ScenePlaybackHost& host = playbackHost ? *playbackHost : theFramePlaybackHost;
    StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
    if (status) {
        status->SetLeftText("Playing scene...");
        status->rightText.clear();
    }
    if (theFrame) theFrame->DrawStatusWindow();
    UpdateToolbar();
    UpdateMenus();

    for (Element* e = playing->root; e; e = e->NextSibling()) {
        e->UpdateControllers();
        UpdateControllersInTree(e->firstChild);
    }

    const int32_t rate = FrameRateOf(project);
    PlaybackClock clock;
    const uint64_t t0 = clock.Now();
    const int32_t interval = project && project->limitPlayback ? 1000 / rate : 0;
    uint64_t target = t0;

    int32_t first = 0, last = 0;
    playing->GetPlayRange(&first, &last);
    int32_t frame = fromCurrent ? playing->GetCurrentFrame() : first;
    int32_t shown = 0;
    int32_t previous = frame - 1;

    playing->BuildSoundTrack();
    const bool useMerged = MergedSoundtrackSetting() && playing->GetSoundTrack();
    playbackScene = playing;
    FrameSound current;  // the sound now playing, when current.sound is set
    bool silent = false;  // no audio device: the frames go on without sound
    auto forget = [&](bool close) {
        if (close && playbackSound) playbackSound->Close();
        playbackSound = nullptr;
        current = FrameSound{};
    };

    while (frame <= last) {
        if (PlayerState != 1) break;
        const bool wanted = theSettings.playSound && playing->HasSounds();
        if (wanted && !silent && !playbackSound && !SoundDeviceReady()) silent = true;
        if (wanted && !silent) {
            if (!playbackSound) {
                FrameSound pick = PickFrameSound(playing, frame, useMerged);
                SoundObject* sound = pick.sound;
                bool ok = sound && sound->Open();
                const int32_t offset = (frame - pick.start) * 1000 / rate;
                if (ok && offset > 0) ok = sound->GetPlayer() && sound->GetPlayer()->Seek(offset);
                if (ok && sound->GetState() == SOUND_OPENED) ok = sound->Play();
                if (ok) {
                    current = pick;
                    playbackSound = sound;
                }
            } else if (playbackSound->GetState() == SOUND_PLAYING) {
                if (playbackSound->UpdateState() == SOUND_PLAYING) {
                    const int32_t position = playbackSound->GetPlayPosition();
                    const int32_t soundFrame =
                        static_cast<int32_t>(int64_t(rate) * position / 1000) + current.start;
                    // A sound ahead of the play range's end does not take
                    // the loop to frames past it.
                    if (frame < soundFrame) frame = std::min(soundFrame, last);
                    else if (frame > soundFrame + 1) frame -= 1;
                }
            }
        } else if (playbackSound) {
            forget(true);
        }

        if (frame != previous + 1) DebugPrint("frame <-- %d -- skiped %d\n", frame, frame - previous - 1);
        previous = frame;
        ShowFrame(frame, interval ? clock.TickFor(target, interval) : 0);
        host.PumpMessages();
        // What the pump may have taken away: the scene (switched or freed,
        // which closed the sound first), the merged track (rebuilt) or the
        // playing reference (removed; its sound belongs to the project).
        if (scene != playing) break;
        if (playbackSound && (useMerged ? playing->GetSoundTrack() != playbackSound
                                        : !Listed(playing, current.reference))) {
            forget(!useMerged);
        }

        target += static_cast<uint64_t>(interval);
        shown += 1;
        frame += 1;
        playing->GetPlayRange(&first, &last);
        bool wrapped = false;
        if (LoopPlaybackSetting() && frame > last && PlayerState == 1) {
            frame = first;
            wrapped = true;
        }
        if (playbackSound && (wrapped || frame >= current.end)) forget(true);
        if (wrapped) {
            // The first frame stays on screen about half a second between passes.
            for (int i = 0; i < 10 && scene == playing; i++) {
                ThePacingClock().Sleep(25);
                host.PumpMessages();
            }
            if (scene != playing) break;
            ShowFrame(first, interval ? clock.TickFor(target, interval) : 0);
            for (int i = 0; i < 10 && scene == playing; i++) {
                ThePacingClock().Sleep(25);
                host.PumpMessages();
            }
            if (scene != playing) break;
        }
    }
    if (playbackSound) forget(true);
    playbackScene = nullptr;
    const uint64_t elapsed = clock.Now() - t0;
    if (PlayerState == 1) SetPlayerState(0);
    if (scene != playing) return;  // the scene went: its windows were reset with it

    if (status) {
        status->SetLeftText("");
        char text[64];
        std::snprintf(text, sizeof text, "%.3g f/sec",
                      shown > 0 ? shown * 1000.0 / static_cast<double>(std::max<uint64_t>(elapsed, 1)) : 0.0);
        status->rightText = text;
    }
    if (theFrame) {
        if (theFrame->graphEditorShown)
            if (NewTrackWindow* graph = theFrame->graphEditor()) graph->SetScreen(scene);
        UpdateToolbar();
        UpdateMenus();
        theFrame->DrawStatusWindow();
        theFrame->InvalidateTrackWindow();
        theFrame->InvalidateTimeSlider();
        if (theFrame->graphEditorShown) theFrame->InvalidateGraphEditor();
        theFrame->DrawToolbarWindow();
    }
}

void EditScene::PlayFrameSound(int32_t frame)
{
    if (!scene) return;
    scene->BuildSoundTrack();
    const bool useMerged = MergedSoundtrackSetting() && scene->GetSoundTrack();
    const FrameSound pick = PickFrameSound(scene, frame, useMerged);
    SoundObject* sound = pick.sound;
    if (!sound || !SoundDeviceReady() || !sound->Open()) return;
    const int32_t rate = FrameRateOf(project);
    const int32_t from = (frame - pick.start) * 1000 / rate;
    const int32_t to = ((frame - pick.start) * 1000 + 1000) / rate;
    if (sound->GetState() == SOUND_OPENED && sound->GetPlayer() && sound->GetPlayer()->Play(from, to))
        sound->SetState(SOUND_PLAYING);
    if (from < to) {
        // A player whose position stops moving ends the wait two seconds past
        // the slice at the latest.
        PacingClock& clock = ThePacingClock();
        const uint32_t started = clock.Tick();
        const uint32_t limit = static_cast<uint32_t>(to - from) + 2000;
        while (sound->GetState() == SOUND_PLAYING) {
            const int32_t state = sound->UpdateState();
            if (state != SOUND_PLAYING) break;
            if (sound->GetPlayPosition() >= to || clock.Tick() - started > limit) break;
            clock.Sleep(5);
        }
    }
    sound->Close();
}
