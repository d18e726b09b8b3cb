#include "app/ShellServices.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/RenderPumps.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "draw/TessellationDraw.h"
#include "foundation/FrameLink.h"
#include "foundation/OperationProgress.h"
#include "foundation/StatusLine.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/MessageQueue.h"
#include "projectfile/ObjectChunks.h"
#include "render/RenderDriver.h"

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

} // namespace

void InstallShellServices()
{
    static ShellFrameLink frameLink;
    static ShellStatusLine statusLine;
    static SettingsUndoMemoryLimit undoMemoryLimit;
    static SettingsMeshOutputOptions meshOutputOptions;
    static ShellRenderMessagePump renderMessagePump;
    static ShellOperationProgress operationProgress;
    theFrameLink.Install(&frameLink);
    theStatusLine.Install(&statusLine);
    theUndoMemoryLimit.Install(&undoMemoryLimit);
    theMeshOutputOptions.Install(&meshOutputOptions);
    theRenderMessagePump.Install(&renderMessagePump);
    theOperationProgress.Install(&operationProgress);
    InstallTessellationViewer();
}
