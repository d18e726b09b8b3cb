#include "render/RenderDriver.h"

#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/skeleton/FigureDisplay.h"
#include "draw/Draw3D.h"
#include "foundation/CommandIds.h"
#include "foundation/FrameLink.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/EditingSettings.h"
#include "model/ProjectedView.h"
#include "platform/MessageQueue.h"
#include "render/FrameSpec.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

Installed<RenderMessagePump> theRenderMessagePump;
Installed<RenderThreadStarter> theRenderThreadStarter;
Installed<RenderImageAllocator> theRenderImageAllocator;

RenderImages::RenderImages() = default;
RenderImages::~RenderImages() = default;

void RenderImages::Clear()
{
    for (auto& image : slot) image.reset();
}

namespace {

// The render in progress, its thread and what waits for its end. Only the
// GUI thread starts and joins the thread.
struct RenderThreadState {
    std::thread thread;
    std::thread::id guiThread;
    std::atomic<bool> busy{false};  // a body runs (either thread)
    RenderProgress* running = nullptr;  // the running render's record, if any
    // What the body needs besides the renderer.
    std::unique_ptr<ProjectedView> pane;
    Draw3D* drawer = nullptr;
    bool sentStart = false;
    bool clay = false;
    bool savedLaunchFlag = false;
    bool savedPointEditing = false;
    RenderImages* outputs = nullptr;
    void (*atEnd)(void*) = nullptr;
    void* atEndContext = nullptr;
    std::mutex deferredLock;
    std::vector<std::pair<plat::Window*, uint32_t>> deferred;
    // A render still running at the program's end is waited for. The record
    // of a render that has ended may be gone with its owner: only a running
    // one is told to stop.
    ~RenderThreadState()
    {
        if (busy && running) running->abortRequested = true;
        if (thread.joinable()) thread.join();
    }
};
RenderThreadState theRender;

bool OnGuiThread() { return std::this_thread::get_id() == theRender.guiThread; }

void PostDeferredMessages()
{
    std::vector<std::pair<plat::Window*, uint32_t>> messages;
    {
        std::lock_guard<std::mutex> hold(theRender.deferredLock);
        messages.swap(theRender.deferred);
    }
    for (const auto& [window, message] : messages) plat::PostMessage(window, message, 0, 0);
}

// Step 5 of the set-up and step 6 of the body: the editing aids (axes,
// bones, the object editor's display state, the markers of lights and
// cameras) are never drawn into a render.
void HideDisplayFlags(Renderer* r)
{
    r->savedDisplayFlags[0] = FigureDisplay.showAxis;
    r->savedDisplayFlags[1] = FigureDisplay.showBones;
    r->savedDisplayFlags[2] = LaunchRenderDisplayFlag;
    r->savedDisplayFlags[3] = ShowCamera;
    theRender.savedLaunchFlag = SceneDisplay.showBones;
    theRender.savedPointEditing = MeshEditing.pointEditing;
    FigureDisplay.showAxis = FigureDisplay.showBones = SceneDisplay.showBones = false;
    MeshEditing.pointEditing = false;
    LaunchRenderDisplayFlag = ShowCamera = false;
}

void RestoreDisplayFlags(Renderer* r)
{
    FigureDisplay.showAxis = r->savedDisplayFlags[0];
    FigureDisplay.showBones = r->savedDisplayFlags[1];
    LaunchRenderDisplayFlag = r->savedDisplayFlags[2];
    ShowCamera = r->savedDisplayFlags[3];
    SceneDisplay.showBones = theRender.savedLaunchFlag;
    MeshEditing.pointEditing = theRender.savedPointEditing;
}

// Step 1 of the body, which sends to the frame window: always on the GUI
// thread, before a render thread starts.
void AnnounceStart(Renderer* r)
{
    RenderProgress* progress = r->progress;
    theRender.sentStart = false;
    if (!progress) return;
    theRenderMessagePump->SendCommand(CMD_RENDER_STARTED);
    theRender.sentStart = true;
    progress->pumpMultiplier = 1;
    if (progress->owner) {
        progress->suppressDisplay = !theRenderMessagePump->ShowProgressSetting();
        theRenderMessagePump->SendCommand(CMD_RENDER_PROGRESS);
        theRenderMessagePump->InvalidateFrame();
    }
}

// Steps 6 to 8 of the body, also what a render that could not start undoes.
void EndRender(Renderer* r, int32_t endCommand)
{
    RenderProgress* progress = r->progress;
    RestoreDisplayFlags(r);
    r->ReleaseScene();
    r->project = nullptr;
    r->progress = nullptr;
    r->document = nullptr;
    const bool sent = theRender.sentStart;
    theRender.sentStart = false;
    theRender.pane.reset();
    theRender.drawer = nullptr;
    theRender.outputs = nullptr;
    if (theRender.atEnd) theRender.atEnd(theRender.atEndContext);
    theRender.atEnd = nullptr;
    // The owner hears of the end only once everything is over.
    if (progress) progress->rendering = false;
    theRender.busy = false;
    if (sent) theRenderMessagePump->PostCommand(endCommand);
    PostDeferredMessages();
}

// The part of a render that may run on the render thread.
void RenderFrameBody(Renderer* r)
{
    RenderProgress* progress = r->progress;
    Draw3D* drawer = theRender.drawer;
    // 2-3. The document hands its geometry to the drawer; the end of the
    // frame renders it.
    if (drawer && r->document && !(progress && progress->abortRequested)) {
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = theRender.pane.get();
        context.drawnDocument = context.editedDocument = r->document;
        context.clay = theRender.clay;
        drawer->SetRendering(true);
        context.render = true;
        context.renderViewType = theRender.pane ? theRender.pane->view.viewType : 0;
        r->document->DrawInPasses(drawer, &context, 2);
    }
    if (drawer) drawer->EndFrame();
    if (drawer) drawer->SetRendering(false);
    // The engine outlives the document: it keeps no pointer into it.
    if (drawer) drawer->SetAttributes(nullptr);
    // 4.
    if (drawer) drawer->SetDepthRange(r->savedDepthNear, r->savedDepthFar);
    const bool whole = r->ReadImage();
    r->FinishFrame();
    // 5.
    int32_t endCommand = CMD_RENDER_DONE;
    if (progress) {
        progress->setupSeconds = r->GetElapsedSeconds();
        progress->renderSeconds = r->GetElapsedSeconds2();
        progress->rayCount = r->GetCount();
        if (progress->abortRequested) progress->aborted = true;
        endCommand = progress->aborted ? CMD_RENDER_HALTED : CMD_RENDER_DONE;
        progress->suppressDisplay = false;
        progress->running = false;
    }
    // A stopped render that left its picture unfinished leaves no picture.
    if (!whole && progress && progress->aborted && theRender.outputs) theRender.outputs->Clear();
    // 6-8.
    EndRender(r, endCommand);
}

// The first render thread's entry: the body with the renderer.
void RenderThreadEntry(Renderer* r) { RenderFrameBody(r); }

} // namespace

// ---- Progress ----

void RenderProgress::Reset()
{
    owner = nullptr;
    paneTag = 0;
    setupSeconds = renderSeconds = 0.0f;
    rayCount = 0;
    running = false;
    for (RenderWorker& w : workers) {
        w.first = w.end = w.row = 0;
        w.active = false;
    }
    height = 0;
    total = 1;
    done = 0;
    lastPercent = 0;
    lastPumpTick = 0;
    pumpMultiplier = 1;
    stereoPass = 0;
    abortRequested = aborted = showProgress = threaded = false;
    rendering = suppressDisplay = false;
    bandDisplay = false;
}

void RenderProgress::Update(int32_t first, int32_t end, int32_t row, int32_t worker)
{
    if (worker >= 0 && worker < kWorkers) {
        RenderWorker& w = workers[worker];
        w.first = first;
        w.end = end;
        w.row = row;
        w.active = true;
    }
    const int64_t now = done.fetch_add(int64_t(end) - first) + (int64_t(end) - first);
    // In 64 bits: an 8192 x 8192 frame has 67 million pixels.
    int64_t percent = total > 0 ? now * 100 / total : 100;
    percent = std::clamp<int64_t>(percent - percent % 4, 0, 100);
    const bool gui = OnGuiThread();
    // Only ever upwards: workers finish their spans in any order.
    int32_t shown = lastPercent.load();
    bool changed = false;
    while (percent > shown && !(changed = lastPercent.compare_exchange_weak(shown, int32_t(percent)))) {
    }
    if (changed && showProgress) {
        if (gui) theRenderMessagePump->ShowProgress(int32_t(percent));
        else theRenderMessagePump->PostCommand(CMD_RENDER_PROGRESS);
    }

    RenderMessagePump& pump = *theRenderMessagePump;
    const uint32_t tick = pump.Tick();
    uint32_t last = lastPumpTick.load();
    const uint32_t interval = uint32_t(pumpMultiplier.load()) * kRenderPumpInterval;
    if (tick - last <= interval) return;
    // One caller pumps for all.
    if (!lastPumpTick.compare_exchange_strong(last, tick)) return;
    if (!gui) {
        pump.PostCommand(CMD_RENDER_PROGRESS);
        return;
    }
    pump.InvalidateGraphics();
    if (threaded || !owner) return;
    pump.PumpProgress();
    const uint32_t after = pump.Tick();
    if (pump.ShowProgressSetting() && after - tick > interval) {
        if (2 * interval < 2000) pumpMultiplier = pumpMultiplier * 2;
        // Pumps this slow at the longest interval: the partial image is no
        // longer drawn while the render runs.
        if (interval >= 1000) suppressDisplay = true;
    }
    // A close or quit waits in the queue for the main loop; the render ends first.
    if (pump.CloseWaiting()) abortRequested = true;
    lastPumpTick = after;
}

// ---- The seams' bases ----

void RenderMessagePump::SendCommand(int32_t id)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (theFrameLink->Exists() && utils) utils->SendCommand(theFrameLink->Window(), 1, id, 0);
}

void RenderMessagePump::PostCommand(int32_t id)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (theFrameLink->Exists() && utils) utils->PostCommand(theFrameLink->Window(), 1, id, 0);
}

uint32_t RenderMessagePump::Tick() { return plat::GetTickCount(); }

bool RenderThreadStarter::Start(void (*entry)(Renderer*), Renderer* renderer, int* errorCode)
{
    try {
        theRender.thread = std::thread(entry, renderer);
    } catch (const std::system_error& error) {
        if (errorCode) *errorCode = error.code().value();
        return false;
    }
    return true;
}

std::unique_ptr<TBBitmap24> RenderImageAllocator::Make(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    try {
        auto image = std::make_unique<TBBitmap24>(width, height, nullptr, bitsPerPixel);
        if (image->pixels.empty()) return nullptr;
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- The driver ----

bool LaunchRender(Project* project, RenderProgress* progress, EditableScreen* document, const FrameSpec* spec,
                  const ViewParams* view, const ViewOptions* viewOptions, RenderImages* outputs, uint8_t paneFlag,
                  bool showProgress, bool allowThread, void (*atEnd)(void*), void* atEndContext)
{
    Renderer* r = CurrentRenderer;
    // One render at a time: a second would write into the same images.
    if (!outputs || !r || RenderInProgress()) {
        if (atEnd) atEnd(atEndContext);
        return false;
    }
    if (theRender.thread.joinable()) theRender.thread.join();
    theRender.guiThread = std::this_thread::get_id();

    // 1.
    r->project = project;
    r->progress = progress;
    r->document = document;
    r->frameBackground = r->background;
    // 2. The caller's images, kept when they fit.
    const bool wanted[3] = {r->wantColour, r->wantAlpha, r->wantDepth};
    const int32_t w = std::max(r->width, 1), h = std::max(r->height, 1);
    const int32_t bits = r->bitsPerPixel == 24 ? 24 : 32;
    bool refused = false;
    for (int i = 0; i < 3; i++) {
        std::unique_ptr<TBBitmap24>& image = outputs->slot[i];
        if (!wanted[i]) {
            image.reset();
            continue;
        }
        if (image && image->width == w && image->height == h && image->bitsPerPixel == bits) continue;
        image.reset();
        image = theRenderImageAllocator->Make(w, h, bits);
        refused = refused || !image;
    }
    if (refused) {
        // No writer is left pointing at a missing image: the render fails.
        for (auto& image : outputs->slot) image.reset();
        r->project = nullptr;
        r->progress = nullptr;
        r->document = nullptr;
        ShowMessagef("Not enough memory for a %d x %d image: the render was not made.", w, h);
        if (atEnd) atEnd(atEndContext);
        return false;
    }
    // 3.
    if (progress) {
        for (int i = 0; i < 3; i++) progress->images[i] = outputs->slot[i].get();
        progress->total = int64_t(w) * h;
        progress->done = 0;
    }
    // 4.
    r->output = std::make_unique<RenderOutput>();
    RenderOutput& out = *r->output;
    out.colour = outputs->slot[0].get();
    out.alpha = outputs->slot[1].get();
    out.depth = outputs->slot[2].get();
    if (out.colour) out.WriteColourRow = StoreColourRow;
    if (out.alpha) out.WriteAlphaRow = StoreAlphaRow;
    if (out.depth) out.WriteDepthRow = StoreDepthRow;
    // 5.
    HideDisplayFlags(r);
    // 6. The view's depth range is the output settings'.
    ViewParams copy;
    if (view) copy.Assign(*view);
    const float depthNear = spec ? spec->depthNear : r->depthNear;
    const float depthFar = spec ? spec->depthFar : r->depthFar;
    theRender.drawer = nullptr;
    out.depthNear = depthNear;
    out.depthFar = depthFar;
    out.flag = copy.perspective ? 1 : 0;
    // 7. The temporary pane: the whole image, or one eye's half of it.
    theRender.pane = std::make_unique<ProjectedView>();
    ProjectedView& pane = *theRender.pane;
    pane.view.Assign(copy);
    const int32_t paneWidth = progress && progress->stereoPass != 0 ? std::max(w / 2, 1) : w;
    pane.SetPaneSize(paneWidth, h);
    pane.ComputeMatrices();
    theRender.clay = paneFlag != 0;
    // 8.
    Scene* scene = document && document->GetScreenKind() == SCREEN_SCENE ? dynamic_cast<Scene*>(document) : nullptr;
    const bool throughCamera = copy.viewType == VIEW_LEFT_EYE || copy.viewType == VIEW_RIGHT_EYE || copy.viewType == VIEW_CAMERA;
    r->sceneBackground = scene && throughCamera ? scene->GetBackground() : nullptr;
    // 9. Under an alpha image the frame is black, so that the colour is the
    // picture already weighed by its alpha.
    if (r->wantAlpha) r->frameBackground = 0;
    else if (scene && viewOptions && viewOptions->fog && copy.viewType == VIEW_CAMERA && scene->fogOn)
        r->frameBackground = scene->BlendFogColor(r->background);
    // 10.
    if (progress) {
        progress->height = h;
        progress->running = true;
        progress->rendering = true;
        progress->showProgress = showProgress;
        progress->lastPumpTick = theRenderMessagePump->Tick();
    }
    theRender.busy = true;
    theRender.running = progress;
    theRender.outputs = outputs;
    theRender.atEnd = atEnd;
    theRender.atEndContext = atEndContext;
    // 11. The renderer may give the render a drawer of its own.
    r->PrepareScene();
    Draw3D* drawer = r->FrameDrawer();
    theRender.drawer = drawer;
    if (drawer) {
        r->savedDepthNear = drawer->GetState().perspectiveNear;
        r->savedDepthFar = drawer->GetState().perspectiveFar;
        drawer->SetDepthRange(depthNear, depthFar);
        pane.SetupDrawer(drawer, viewOptions ? *viewOptions : ViewOptions());
        // 12.
        drawer->SetFieldOfView(copy.fov);
    }
    // 13.
    r->movieHeight = MovieImageSpec.height;
    r->movieWidth = MovieImageSpec.width;
    // 14.
    if (drawer) {
        const FrameView frame = pane.GetFrameView();
        drawer->BeginFrame(&frame);
        // The engines read their options from the document's attributes.
        drawer->SetAttributes(document ? &document->attributes : nullptr);
    }
    r->StartFrame();
    if (drawer) drawer->Clear(r->frameBackground, true, true);

    // 15.
    const bool threaded = progress && allowThread && drawer && drawer->CanRenderOnThread();
    AnnounceStart(r);
    if (threaded) {
        progress->threaded = true;
        int error = 0;
        if (theRenderThreadStarter->Start(RenderThreadEntry, r, &error)) return true;
        // Nothing rendered: everything set up is undone and the owner hears
        // of a stopped render.
        progress->threaded = false;
        if (drawer) {
            drawer->SetAttributes(nullptr);
            drawer->SetDepthRange(r->savedDepthNear, r->savedDepthFar);
        }
        r->FinishFrame();
        progress->running = false;
        progress->suppressDisplay = false;
        progress->aborted = true;
        EndRender(r, CMD_RENDER_HALTED);
        ShowMessagef("Error %d creating render thread.", error);
        return false;
    }
    if (progress) progress->threaded = false;
    RenderFrameBody(r);
    theRender.running = nullptr;
    theRenderMessagePump->ClearCloseWaiting();
    return !(progress && progress->aborted);
}

bool RenderInProgress() { return theRender.busy; }

void CancelRunningRender()
{
    if (RenderInProgress() && theRender.running) theRender.running->abortRequested = true;
}

void DeferUntilRenderEnds(plat::Window* window, uint32_t message)
{
    {
        std::lock_guard<std::mutex> hold(theRender.deferredLock);
        bool known = false;
        for (const auto& entry : theRender.deferred) known = known || entry == std::make_pair(window, message);
        if (!known) theRender.deferred.emplace_back(window, message);
    }
    CancelRunningRender();
    // The render may have ended in the meantime: nothing would post it then.
    if (!RenderInProgress()) PostDeferredMessages();
}

void JoinRenderThread()
{
    if (theRender.thread.joinable()) theRender.thread.join();
    theRender.running = nullptr;
}
