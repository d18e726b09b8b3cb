// The render driver: renders one frame of a document as a view sees it
// through the current renderer into image slots, on the GUI thread or on the
// render thread.
#pragma once

#include "foundation/Installed.h"
#include "model/ViewParams.h"

#include <atomic>
#include <cstdint>
#include <memory>

class EditableScreen;
class Project;
class TBBitmap24;
struct FrameSpec;

namespace plat { struct Window; }

// The images a render fills: colour, alpha and depth. A slot the renderer
// does not make stays null; the colour slot is null when nothing was
// rendered.
struct RenderImages {
    std::unique_ptr<TBBitmap24> slot[3];
    RenderImages();
    ~RenderImages();
    TBBitmap24* colour() const { return slot[0].get(); }
    void Clear();
};

// One row segment a renderer is working on, relative to the image's
// lower-left corner; the preview marks it.
struct RenderBand {
    int32_t start = 0, end = 0, row = 0;
    bool valid = false;
};

// What the renderer and the preview share during a render. The GUI thread
// asks for a stop only through the cancel flag, which the renderer polls; the
// driver clears the rendering flag when the render body has ended.
struct RenderProgress {
    std::atomic<int32_t> passNumber{0};  // 1, 2: the eyes of a stereo pair
    std::atomic<bool> cancel{false};
    std::atomic<bool> rendering{false};
    std::atomic<bool> slowRedraw{false};
    std::atomic<bool> bandDisplay{false};
    std::atomic<int32_t> percent{0};  // the share of the render done so far
    RenderBand bands[16];
    void* owner = nullptr;
    intptr_t argument = 0;
    double setupSeconds = 0.0, renderSeconds = 0.0;
    int64_t rays = 0;
    // Clears everything but the pass number and the rendering flag.
    void Reset();
};

// What one render is asked to do; the renderers read it.
struct RenderJob {
    Project* project = nullptr;
    EditableScreen* document = nullptr;
    FrameSpec* spec = nullptr;  // the installed frame spec
    ViewParams view;
    ViewOptions options;
    RenderImages* images = nullptr;
    bool clay = false;
    bool final = false;
    RenderProgress* progress = nullptr;  // may be null
    bool onRenderThread = false;

    // Renderers call this now and then, with the share done in percent
    // when they know it: at intervals it reports the progress to the frame
    // window (1106; sent on the GUI thread, posted from the render thread)
    // and, on the GUI thread, keeps the program responsive through the
    // render pumps, setting the progress record's slow-redraw flag when a
    // round of them takes a second or more. False when the render is to
    // stop.
    bool Poll(int32_t percent = -1);
    uint32_t lastPumpTick = 0;
    int32_t reportedPercent = -1;
};

// Renders through the current renderer, which the caller has installed with
// the frame spec (none: the renderer's own size and background). A final
// render tells the frame window that it starts (1110, then 1106) and posts
// 1111 when it is done, 1112 when it was halted. The object editor's display
// flag is kept across the render. Answers whether a render was made (or, on
// the render thread, started).
//
// With the threaded flag, a progress record and a renderer that allows it,
// the render runs on the render thread: the images, the frame spec and
// the progress record must then stay alive until the progress record's
// rendering flag clears, and atEnd (when given) runs on that thread after the
// render (the caller's End of the renderer). Without a thread, atEnd runs
// before the call returns.
bool LaunchRender(Project* project, bool threaded, EditableScreen* document, FrameSpec* spec, const ViewParams* view,
                  const ViewOptions* options, RenderImages* images, bool clay, int32_t final,
                  RenderProgress* progress = nullptr, void (*atEnd)(void*) = nullptr, void* atEndContext = nullptr);

// Whether a render runs now, on either thread. While one does, nothing may
// switch editor or project, close or exit.
bool RenderInProgress();
// Asks the running render to stop (its cancel flag).
void CancelRunningRender();
// Keeps a close message for the window until the running render has ended,
// then posts it again; the render is asked to stop.
void DeferUntilRenderEnds(plat::Window* window, uint32_t message);
// Waits for the render thread to end (the program's end, or a test's).
void JoinRenderThread();
// Milliseconds between two rounds of the render pumps on the GUI thread, and
// between two progress reports.
constexpr uint32_t kRenderPumpInterval = 100;
// A round of the render pumps this long (milliseconds) makes the redraw slow.
constexpr uint32_t kSlowPumpTime = 1000;

// The message pumps of a render on the GUI thread: while it runs the main
// loop does not, so every round of progress lets the render controls, the
// keys and the windows' upkeep through. The shell installs its pumps at
// start-up; the base pumps nothing and sees no close waiting.
class RenderMessagePump {
public:
    virtual ~RenderMessagePump() = default;
    virtual void PumpProgress() {}
    // Whether a close or quit was seen waiting for the main loop during the
    // render; cleared when the render ends.
    virtual bool CloseWaiting() { return false; }
    virtual void ClearCloseWaiting() {}
};
extern Installed<RenderMessagePump> theRenderMessagePump;
