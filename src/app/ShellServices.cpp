#include "app/ShellServices.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/RenderPumps.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "draw/TessellationDraw.h"
#include "foundation/FrameLink.h"
#include "foundation/StatusLine.h"
#include "model/UndoList.h"
#include "projectfile/ObjectChunks.h"
#include "render/RenderDriver.h"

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

} // namespace

void InstallShellServices()
{
    static ShellFrameLink frameLink;
    static ShellStatusLine statusLine;
    static SettingsUndoMemoryLimit undoMemoryLimit;
    static SettingsMeshOutputOptions meshOutputOptions;
    static ShellRenderMessagePump renderMessagePump;
    theFrameLink.Install(&frameLink);
    theStatusLine.Install(&statusLine);
    theUndoMemoryLimit.Install(&undoMemoryLimit);
    theMeshOutputOptions.Install(&meshOutputOptions);
    theRenderMessagePump.Install(&renderMessagePump);
    InstallTessellationViewer();
}
