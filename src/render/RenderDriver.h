// The render driver: renders one frame of a document, as a view sees it,
// with the current renderer into the caller's colour, alpha and depth
// images, on the render thread or on the GUI thread, and reports its
// progress to the frame window.
#pragma once

#include "foundation/Installed.h"
#include "model/ViewParams.h"

#include <atomic>
#include <cstdint>
#include <memory>

class EditableScreen;
class Project;
class Renderer;
class TBBitmap24;
struct FrameSpec;

namespace plat { struct Window; }

// The caller's images: colour, alpha and depth. A render keeps an image of
// the wanted size and depth, replaces any other, and deletes one it does not
// make (its slot null). They belong to the caller between renders.
struct RenderImages {
    std::unique_ptr<TBBitmap24> slot[3];
    RenderImages();
    ~RenderImages();
    TBBitmap24* colour() const { return slot[0].get(); }
    void Clear();
};

// The last span a worker reported; the preview marks it.
struct RenderWorker {
    std::atomic<int32_t> first{0}, end{0}, row{0};
    std::atomic<bool> active{false};
};

// What the owner of a render, the driver, the engines and their workers
// share while it runs. Everything the workers change is atomic; the GUI
// thread stops a render only through abortRequested, which the engines poll.
struct RenderProgress {
    static constexpr int32_t kWorkers = 16;

    void* owner = nullptr;  // the editor that shows the render; may be null
    TBBitmap24* images[3] = {};
    intptr_t paneTag = 0;
    float setupSeconds = 0.0f, renderSeconds = 0.0f;
    int64_t rayCount = 0;
    std::atomic<bool> running{false};
    RenderWorker workers[kWorkers];
    int32_t height = 0;
    int64_t total = 1;  // pixels in the frame
    std::atomic<int64_t> done{0};
    std::atomic<int32_t> lastPercent{0};
    std::atomic<uint32_t> lastPumpTick{0};
    std::atomic<int32_t> pumpMultiplier{1};  // the pumps' interval is this x 50 ms
    std::atomic<int32_t> stereoPass{0};      // 0 none, 1 left half, 2 right half
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> showProgress{false};
    std::atomic<bool> threaded{false};
    // The owner's flags: a render runs, and the partial image is not shown
    // (the pumps are slow, or "Show Progress" is off).
    std::atomic<bool> rendering{false};
    std::atomic<bool> suppressDisplay{false};
    bool bandDisplay = false;  // the preview marks the workers' spans

    // Everything but the images back to its start: total 1, the pump
    // multiplier 1, the rest 0.
    void Reset();
    // An engine finished columns first..end-1 of a row, on any thread:
    // worker 0..15 records it as its last span. Percentages go to the frame
    // in steps of 4; at the pump interval the graphics pane is redrawn and,
    // on the GUI thread of an unthreaded render with an owner, the render
    // pumps run. Window work off the GUI thread becomes a posted 1106.
    void Update(int32_t first, int32_t end, int32_t row, int32_t worker);
};

// Renders through the current renderer, which the caller has installed
// (Install, then End once the render has ended). With a progress record the
// frame window is told of the start (1110, and 1106 with an owner) and
// 1111 (completed) or 1112 (stopped) is posted at the end. Without a
// record, or when the drawer cannot render off the GUI thread, or when
// allowThread is false, the render runs before the call returns; otherwise
// on the render thread, and the images, the record and the document must
// stay alive until the record's rendering flag clears. atEnd (when given)
// runs after the render on the thread that rendered. False when nothing was
// rendered or started: no renderer, a render running, an image that could
// not be made, or a thread that did not start (each but the first two with
// its message, and 1112 posted when 1110 was sent).
bool LaunchRender(Project* project, RenderProgress* progress, EditableScreen* document, const FrameSpec* spec,
                  const ViewParams* view, const ViewOptions* viewOptions, RenderImages* outputs, uint8_t paneFlag,
                  bool showProgress, bool allowThread = true, void (*atEnd)(void*) = nullptr,
                  void* atEndContext = nullptr);

// Whether a render runs now, on either thread. While one does, nothing may
// switch editor or project, close or exit.
bool RenderInProgress();
// Asks the running render to stop.
void CancelRunningRender();
// Keeps a close message for the window until the running render has ended,
// then posts it again; the render is asked to stop.
void DeferUntilRenderEnds(plat::Window* window, uint32_t message);
// Waits for the render thread to end (the program's end, or a test's).
void JoinRenderThread();
// The pumps' interval unit (milliseconds), and the longest interval.
constexpr uint32_t kRenderPumpInterval = 50;
constexpr uint32_t kLongestPumpInterval = 1600;

// How a render reaches the windows: the message pumps of a render on the
// GUI thread (while it runs the main loop does not), the progress bar and
// the redraws, the commands to the frame window, the clock. The shell
// installs its own at start-up. The base pumps and draws nothing, sends and
// posts to the frame through the OS layer and reads the system tick.
class RenderMessagePump {
public:
    virtual ~RenderMessagePump() = default;
    // The command, keyboard and (unless the preview is shown) paint pumps.
    virtual void PumpProgress() {}
    // Whether a close or quit was seen waiting for the main loop during the
    // render; cleared when the render ends.
    virtual bool CloseWaiting() { return false; }
    virtual void ClearCloseWaiting() {}
    // The setting "Show Progress".
    virtual bool ShowProgressSetting() { return true; }
    // GUI thread only: the status pane's progress bar (0..100), and the
    // redraws of the graphics pane and of the whole frame.
    virtual void ShowProgress(int32_t percent) { (void)percent; }
    virtual void InvalidateGraphics() {}
    virtual void InvalidateFrame() {}
    // Send waits for the frame to handle the command (GUI thread only);
    // Post queues it from any thread.
    virtual void SendCommand(int32_t id);
    virtual void PostCommand(int32_t id);
    virtual uint32_t Tick();
};
extern Installed<RenderMessagePump> theRenderMessagePump;

// Starts the render thread; a test installs one that fails. Answers false,
// with the system's error code, when no thread was started.
class RenderThreadStarter {
public:
    virtual ~RenderThreadStarter() = default;
    virtual bool Start(void (*entry)(Renderer*), Renderer* renderer, int* errorCode);
};
extern Installed<RenderThreadStarter> theRenderThreadStarter;

// Makes the driver's images; a test installs one that refuses (null).
class RenderImageAllocator {
public:
    virtual ~RenderImageAllocator() = default;
    virtual std::unique_ptr<TBBitmap24> Make(int32_t width, int32_t height, int32_t bitsPerPixel);
};
extern Installed<RenderImageAllocator> theRenderImageAllocator;
