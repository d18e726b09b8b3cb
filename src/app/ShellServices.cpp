#include "app/ShellServices.h"

#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/ItemMenus.h"
#include "app/PaneWindows.h"
#include "app/RenderPumps.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "draw/TessellationDraw.h"
#include "foundation/FrameLink.h"
#include "foundation/OperationProgress.h"
#include "foundation/StatusLine.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/MessageQueue.h"
#include "projectfile/ObjectChunks.h"
#include "render/RenderDriver.h"

#include <algorithm>
#include <string>

namespace {

// Each answers from the shell's program-wide objects as they stand at the call:
// the frame comes and goes, and the settings change while the program runs.

class ShellFrameLink : public FrameLink {
public:
    bool Exists() override { return theFrame != nullptr; }
    plat::Window* Window() override { return theFrame ? theFrame->GetHwnd() : nullptr; }
};

class ShellStatusLine : public StatusLine {
public:
    void ShowText(const char* text) override
    {
        if (StatusWindow* status = Status()) {
            status->leftText = text ? text : "";
            status->rightText.clear();
            theFrame->DrawStatusWindow();
        }
    }
    void ShowReading(const char* name) override { ShowReadingStatus(name); }
    void ShowProgress(int percent) override
    {
        if (StatusWindow* status = Status()) {
            status->progress = percent;
            theFrame->DrawStatusWindow();
        }
    }
    void ClearProgress() override
    {
        if (StatusWindow* status = Status()) {
            status->progressShown = false;
            status->leftText.clear();
            theFrame->DrawStatusWindow();
        }
    }

private:
    static StatusWindow* Status() { return theFrame ? theFrame->GetStatusWindow() : nullptr; }
};

class SettingsUndoMemoryLimit : public UndoMemoryLimit {
public:
    int32_t Megabytes() override { return theSettings.GetUndoBufferSize(); }
};

class SettingsMeshOutputOptions : public MeshOutputOptions {
public:
    bool AllEdges() override { return theSettings.outputEdges; }
    bool Normals() override { return theSettings.outputNormals; }
};

class ShellRenderMessagePump : public RenderMessagePump {
public:
    void PumpProgress() override { PumpRenderProgress(); }
    bool CloseWaiting() override { return RenderCloseWaiting(); }
    void ClearCloseWaiting() override { ClearRenderCloseWaiting(); }
    bool ShowProgressSetting() override { return (theSettings.guiSettings & GUI_HIDE_RENDER_PROGRESS) == 0; }
    void ShowProgress(int32_t percent) override
    {
        StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
        if (!status) return;
        status->progressShown = true;
        status->progress = std::clamp(percent, 0, 100);
        status->Invalidate(nullptr);
    }
    void InvalidateGraphics() override
    {
        if (GraphicsArea* graphics = theFrame ? theFrame->graphics() : nullptr) graphics->Invalidate(nullptr);
    }
    void InvalidateFrame() override
    {
        if (theFrame) theFrame->Invalidate(nullptr);
    }
};

// A long mesh operation: "<text> 45%" on the status line, and an Escape
// pressed meanwhile stops it. The queue is looked at a few times a second at
// most, so the operation's own work keeps nearly all the time.
class ShellOperationProgress : public OperationProgress {
public:
    void Begin(const char* name, int64_t count) override
    {
        text = name ? name : "";
        total = count > 0 ? count : 1;
        shown = -1;
        lastPoll = plat::GetTickCount();
        Show(0);
    }
    bool Step(int64_t done) override
    {
        const int percent = static_cast<int>(done * 100 / total);
        if (percent != shown) Show(percent);
        const uint32_t now = plat::GetTickCount();
        if (now - lastPoll < kPollInterval) return true;
        lastPoll = now;
        plat::Message msg;
        auto escape = [](const plat::Message& m) { return m.message == plat::WM_KEYDOWN && m.wParam == plat::VK_ESCAPE; };
        return !plat::PeekMessageIf(msg, escape, plat::PM_REMOVE);
    }
    void End() override { theStatusLine->ShowText(""); }

private:
    static constexpr uint32_t kPollInterval = 100;
    void Show(int percent)
    {
        shown = percent;
        const std::string line = text + " " + std::to_string(percent) + "%";
        theStatusLine->ShowText(line.c_str());
    }
    std::string text;
    int64_t total = 1;
    int shown = -1;
    uint32_t lastPoll = 0;
};

// The timeline windows as scenes and sequences see them. Each window follows
// the document it shows (the track window's document, the sound window's
// scene, the time slider's edited screen); calls about any other document
// leave it alone, so a sequence made or played elsewhere never cuts the
// scene's frames, and back.
class TimelineSceneWindows : public SceneWindows {
public:
    void SetFrameCount(EditableScreen* document, int32_t count, int32_t playFirst, int32_t playLast) override
    {
        const int32_t n = std::max(count, 1);
        if (TrackWindow* track = Track(document)) {
            track->SetFrameCount(n);
            theFrame->InvalidateTrackWindow();
        }
        if (SoundWindow* sound = Sound(document)) {
            sound->SetFrameCount(n);
            theFrame->InvalidateSoundWindow();
        }
        if (TimeSliderWindow* slider = Slider(document)) {
            slider->ResetFirstFrame(0);
            slider->SetLastFrame(n - 1);
            slider->SetRangeStart(playFirst);
            slider->SetRangeEnd(playLast);
            theFrame->InvalidateTimeSlider();
        }
    }
    int32_t MoveToFrame(EditableScreen* document, int32_t frame) override
    {
        const int32_t f = SceneWindows::MoveToFrame(document, frame);
        // The track window draws the old and the new frame's columns at once
        // (all of it when its visible frames scroll).
        if (TrackWindow* track = Track(document)) {
            if (theFrame->trackShown) track->ShowFrame(f);
            else track->SetCurrentFrame(f);
        }
        if (SoundWindow* sound = Sound(document)) sound->SetCurrentFrame(f);
        if (TimeSliderWindow* slider = Slider(document)) slider->SetFrame(f);
        return f;
    }
    void ShowFrame(EditableScreen* document, int32_t frame, int32_t first, int32_t last) override
    {
        StatusWindow* status = Status(document);
        if (!status) return;
        status->frame = frame;
        status->frameShown = true;
        SetRange(status, first, last);
        theFrame->DrawStatusWindow();
    }
    void ShowRange(EditableScreen* document, int32_t first, int32_t last) override
    {
        StatusWindow* status = Status(document);
        if (!status) return;
        SetRange(status, first, last);
        theFrame->DrawStatusWindow();
    }
    void InvalidateAll() override
    {
        if (!theFrame) return;
        // The panes in the floating container first: they mark it for repaint.
        theFrame->InvalidateTrackWindow();
        theFrame->InvalidateSoundWindow();
        theFrame->InvalidateGraphEditor();
        theFrame->Invalidate(nullptr);
        theFrame->InvalidateFloatingWindow();
    }
    void RebuildSceneMenu(Project* project) override
    {
        // The Scene menu lists the current project's scenes only.
        if (!project || project != CurrentProject) return;
        ::RebuildSceneMenu(static_cast<EditableScreen*>(project->scenes.first), project->currentScene);
    }
    void ShowTrackTree(EditableScreen* document, ::Track* root, ItemListNode* labels) override
    {
        TrackWindow* track = Track(document);
        if (!track) return;
        track->SetLabelRoot(labels);
        track->SetTrack(root);
        RedrawTrackItemTree(labels);
    }
    void UpdateEditorCaption() override
    {
        if (theGraphicsArea) theGraphicsArea->UpdateEditorCaption();
    }
    int32_t SetContentHeight(int32_t content, int32_t visible, bool* barShown) override
    {
        TrackWindow* track = theFrame ? theFrame->track() : nullptr;
        if (!track) return SceneWindows::SetContentHeight(content, visible, barShown);
        // The track window's own scroll bar: the rows follow its value.
        contentHeight = content;
        scrollOffset = track->scrollBar->SetScrollRange(content, track->bottom, track->bottom + visible);
        *barShown = track->scrollBar->shown;
        return scrollOffset;
    }

private:
    static TrackWindow* Track(EditableScreen* document)
    {
        TrackWindow* track = theFrame && document ? theFrame->track() : nullptr;
        return track && track->document == document ? track : nullptr;
    }
    static SoundWindow* Sound(EditableScreen* document)
    {
        SoundWindow* sound = theFrame && document ? theFrame->sound() : nullptr;
        return sound && sound->scene && static_cast<EditableScreen*>(sound->scene) == document ? sound : nullptr;
    }
    static TimeSliderWindow* Slider(EditableScreen* document)
    {
        TimeSliderWindow* slider = theFrame && document ? theFrame->timeSlider() : nullptr;
        return slider && slider->editedScreen == document ? slider : nullptr;
    }
    // The status line shows the frames of the document the timeline shows.
    static StatusWindow* Status(EditableScreen* document)
    {
        StatusWindow* status = theFrame ? theFrame->status() : nullptr;
        return status && (Track(document) || Slider(document)) ? status : nullptr;
    }
    // A span shows when it holds more than one frame; a cleared one (-1) never.
    static void SetRange(StatusWindow* status, int32_t first, int32_t last)
    {
        status->rangeStart = first;
        status->rangeEnd = last;
        status->rangeShown = first >= 0 && first != last;
    }
};

} // namespace

void InstallShellServices()
{
    static ShellFrameLink frameLink;
    static ShellStatusLine statusLine;
    static SettingsUndoMemoryLimit undoMemoryLimit;
    static SettingsMeshOutputOptions meshOutputOptions;
    static ShellRenderMessagePump renderMessagePump;
    static ShellOperationProgress operationProgress;
    static TimelineSceneWindows sceneWindows;
    theFrameLink.Install(&frameLink);
    theStatusLine.Install(&statusLine);
    theUndoMemoryLimit.Install(&undoMemoryLimit);
    theMeshOutputOptions.Install(&meshOutputOptions);
    theRenderMessagePump.Install(&renderMessagePump);
    theOperationProgress.Install(&operationProgress);
    theSceneWindows.Install(&sceneWindows);
    InstallTessellationViewer();
}
