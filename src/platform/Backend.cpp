#include "platform/Backend.h"

#include "platform/headless/HeadlessBackend.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<Backend*> installed{nullptr};
}

// Until a toolkit back end exists, every run is headless; the choice of the
// back end (no display, or KESTRIX_HEADLESS=1, means headless) is made here only.
Backend& CurrentBackend()
{
    Backend* backend = installed.load();
    if (!backend) {
        backend = &Headless();
        installed.store(backend);
    }
    return *backend;
}

void InstallBackend(Backend* backend) { installed.store(backend); }

} // namespace plat
