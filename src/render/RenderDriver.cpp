#include "render/RenderDriver.h"

#include "anim/scene/SceneServices.h"
#include "anim/skeleton/FigureDisplay.h"
#include "foundation/CommandIds.h"
#include "foundation/FrameLink.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "model/EditingSettings.h"
#include "platform/MessageQueue.h"
#include "render/Renderer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

Installed<RenderMessagePump> theRenderMessagePump;

RenderImages::RenderImages() = default;
RenderImages::~RenderImages() = default;

void RenderImages::Clear()
{
    for (auto& image : slot) image.reset();
}

void RenderProgress::Reset()
{
    cancel = false;
    slowRedraw = false;
    bandDisplay = false;
    percent = 0;
    for (RenderBand& band : bands) band = RenderBand();
    owner = nullptr;
    argument = 0;
    setupSeconds = renderSeconds = 0.0;
    rays = 0;
}

namespace {

// The render thread and what waits for its end. Only the GUI thread starts
// and joins it.
struct RenderThreadState {
    std::thread thread;
    std::atomic<bool> busy{false};
    bool guiRender = false;
    RenderProgress* running = nullptr;  // the running render's record, if any
    std::mutex deferredLock;
    std::vector<std::pair<plat::Window*, uint32_t>> deferred;
    // A render still running at the program's end is waited for. The record
    // of a render that has ended may be gone with its owner: only a running
    // one is told to stop.
    ~RenderThreadState()
    {
        if (busy && running) running->cancel = true;
        if (thread.joinable()) thread.join();
    }
};
RenderThreadState theRenderThread;

void PostDeferredMessages()
{
    std::vector<std::pair<plat::Window*, uint32_t>> messages;
    {
        std::lock_guard<std::mutex> hold(theRenderThread.deferredLock);
        messages.swap(theRenderThread.deferred);
    }
    for (const auto& [window, message] : messages) plat::PostMessage(window, message, 0, 0);
}

// Commands to the frame window, which shows the render's progress; nothing
// while there is no frame.
void PostToFrame(int32_t id)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (theFrameLink->Exists() && utils) utils->PostCommand(theFrameLink->Window(), 1, id, 0);
}

void SendToFrame(int32_t id)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (theFrameLink->Exists() && utils) utils->SendCommand(theFrameLink->Window(), 1, id, 0);
}

void ReportEnd(bool halted) { PostToFrame(halted ? CMD_RENDER_HALTED : CMD_RENDER_DONE); }

// "Show Bones", "Show Axis" and "Show Camera" are editing aids: a render
// never draws the joint spheres, bone markers or local axes, nor the markers
// of lights, cameras and targets with the cameras' frustums. Taken from the
// moment a render starts, given back when it ends.
class EditingAidsHidden {
public:
    EditingAidsHidden()
        : figureBones(FigureDisplay.showBones), sceneBones(SceneDisplay.showBones), axis(FigureDisplay.showAxis),
          markers(ShowCamera)
    {
        FigureDisplay.showBones = SceneDisplay.showBones = FigureDisplay.showAxis = ShowCamera = false;
    }
    ~EditingAidsHidden()
    {
        FigureDisplay.showBones = figureBones;
        SceneDisplay.showBones = sceneBones;
        FigureDisplay.showAxis = axis;
        ShowCamera = markers;
    }
    EditingAidsHidden(const EditingAidsHidden&) = delete;
    EditingAidsHidden& operator=(const EditingAidsHidden&) = delete;

private:
    bool figureBones, sceneBones, axis, markers;
};

} // namespace

bool RenderJob::Poll(int32_t percent)
{
    if (progress && percent >= 0) progress->percent = std::min(percent, 100);
    // The first call acts at once; then every interval.
    const uint32_t tick = plat::GetTickCount() | 1u;
    if (lastPumpTick == 0 || tick - lastPumpTick >= kRenderPumpInterval) {
        lastPumpTick = tick;
        OSutils* utils = OS() ? OS()->utils.get() : nullptr;
        const int32_t done = progress ? progress->percent.load() : 0;
        if (final && progress && done != reportedPercent && theFrameLink->Exists() && utils) {
            reportedPercent = done;
            if (onRenderThread) PostToFrame(CMD_RENDER_PROGRESS);
            else SendToFrame(CMD_RENDER_PROGRESS);
        }
        if (!onRenderThread) {
            theRenderMessagePump->PumpProgress();
            // The pumps paint: when a round of them is slow, the preview
            // stops drawing the image while the render runs.
            if (progress && (plat::GetTickCount() | 1u) - tick >= kSlowPumpTime) progress->slowRedraw = true;
            // A close or quit waits in the queue for the main loop; the
            // render ends first.
            if (theRenderMessagePump->CloseWaiting() && progress) progress->cancel = true;
        }
    }
    return !(progress && progress->cancel);
}

bool LaunchRender(Project* project, bool threaded, EditableScreen* document, FrameSpec* spec, const ViewParams* view,
                  const ViewOptions* options, RenderImages* images, bool clay, int32_t final, RenderProgress* progress,
                  void (*atEnd)(void*), void* atEndContext)
{
    auto finish = [&] {
        if (atEnd) atEnd(atEndContext);
    };
    Renderer* renderer = CurrentRenderer;
    // One render at a time: a second would write into the same images.
    if (!images || !renderer || RenderInProgress()) {
        finish();
        return false;
    }
    images->Clear();

    RenderJob job;
    job.project = project;
    job.document = document;
    job.spec = spec;
    if (view) job.view.Assign(*view);
    if (options) job.options = *options;
    job.images = images;
    job.clay = clay;
    job.final = final != 0;
    job.progress = progress;

    if (progress) {
        progress->percent = 0;
        progress->rendering = true;
    }
    if (job.final) {
        SendToFrame(CMD_RENDER_STARTED);
        SendToFrame(CMD_RENDER_PROGRESS);
    }
    const bool displayFlag = LaunchRenderDisplayFlag;

    if (threaded && progress && renderer->AllowsThreads()) {
        if (theRenderThread.thread.joinable()) theRenderThread.thread.join();
        job.onRenderThread = true;
        theRenderThread.busy = true;
        theRenderThread.running = progress;
        // The aids stay hidden until the thread's render is done: the views
        // drawn meanwhile show them off too.
        theRenderThread.thread = std::thread([renderer, job, atEnd, atEndContext,
                                              hidden = std::make_shared<EditingAidsHidden>()]() mutable {
            renderer->Render(job);
            hidden.reset();
            if (atEnd) atEnd(atEndContext);
            const bool halted = job.progress->cancel;
            const bool final = job.final;
            job.progress->rendering = false;
            theRenderThread.busy = false;
            if (final) ReportEnd(halted);
            PostDeferredMessages();
        });
        LaunchRenderDisplayFlag = displayFlag;
        return true;
    }

    theRenderThread.guiRender = true;
    theRenderThread.running = progress;
    bool rendered = false;
    {
        EditingAidsHidden hidden;
        rendered = renderer->Render(job) && images->colour();
    }
    theRenderThread.guiRender = false;
    theRenderThread.running = nullptr;
    finish();
    LaunchRenderDisplayFlag = displayFlag;
    const bool halted = progress && progress->cancel;
    if (progress) progress->rendering = false;
    if (job.final) ReportEnd(halted);
    theRenderMessagePump->ClearCloseWaiting();
    PostDeferredMessages();
    return rendered;
}

bool RenderInProgress() { return theRenderThread.guiRender || theRenderThread.busy; }

void CancelRunningRender()
{
    if (RenderInProgress() && theRenderThread.running) theRenderThread.running->cancel = true;
}

void DeferUntilRenderEnds(plat::Window* window, uint32_t message)
{
    {
        std::lock_guard<std::mutex> hold(theRenderThread.deferredLock);
        bool known = false;
        for (const auto& entry : theRenderThread.deferred) known = known || entry == std::make_pair(window, message);
        if (!known) theRenderThread.deferred.emplace_back(window, message);
    }
    CancelRunningRender();
    // The render may have ended in the meantime: nothing would post it then.
    if (!RenderInProgress()) PostDeferredMessages();
}

void JoinRenderThread()
{
    if (theRenderThread.thread.joinable()) theRenderThread.thread.join();
    theRenderThread.running = nullptr;
}
