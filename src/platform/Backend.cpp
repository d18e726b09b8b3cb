/*
 * Chooses the back end on first use and keeps it in one atomic pointer, and supplies the base
 * class's defaults for window contexts, sound and printing. InstallBackend can replace the pointer
 * at any time.
 */
#include "platform/Backend.h"

#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/Print.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <algorithm>

namespace plat {

namespace {
std::atomic<Backend*> installed{nullptr};
}

bool WantsToolkitBackend()
{
    const char* headless = std::getenv("KESTRIX_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The choice of the back end is made here only: no display, or
// KESTRIX_HEADLESS=1, means headless; otherwise the toolkit's, unless it cannot
// open the display.
Backend& CurrentBackend()
{
    Backend* backend = installed.load();
    if (!backend) {
        static std::mutex choosing;
        std::lock_guard<std::mutex> guard(choosing);
        // Read again under the lock, since another thread may have chosen while this one waited;
        // later calls take the first load and skip the lock.
        backend = installed.load();
        if (!backend) {
            backend = WantsToolkitBackend() ? FltkBackendIfDisplay() : nullptr;
            if (!backend) backend = &Headless();
            installed.store(backend);
        }
    }
    return *backend;
}

GLContext* Backend::NewWindowContext(Window* window, const GLPixelFormat& format)
{
    Rect client = GetClientRect(window);
    // An empty client area still asks for a context of 1 by 1.
    return CreateOffscreenGLContext(std::max(1, client.Width()), std::max(1, client.Height()), format);
}

SoundPlayer& Backend::Sound() { return MixerSoundPlayer(); }

PrintService& Backend::Printing()
{
    static PrintService toFiles;
    return toFiles;
}

// Storing null makes the next CurrentBackend call choose again; the previous back end is not
// deleted.
void InstallBackend(Backend* backend) { installed.store(backend); }

} // namespace plat
