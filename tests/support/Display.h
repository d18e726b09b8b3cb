// For the suites that run the toolkit on a real X display (./test.sh gives
// them Xvfb): the check that a display is there, and the loop that lets the
// program and the toolkit run while a test waits.
#pragma once

#include "platform/Backend.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

// In a test or its SetUp: skips it without a display, or fails it when
// KX_REQUIRE_DISPLAY=1 promised one.
#define KX_SKIP_WITHOUT_DISPLAY()                                                                            \
    do {                                                                                                     \
        const char* kxDisplay = std::getenv("DISPLAY");                                                      \
        if (!kxDisplay || !*kxDisplay) {                                                                     \
            const char* kxRequire = std::getenv("KX_REQUIRE_DISPLAY");                                       \
            if (kxRequire && std::string(kxRequire) == "1") FAIL() << "no DISPLAY, though KX_REQUIRE_DISPLAY=1"; \
            GTEST_SKIP() << "no X display";                                                                  \
        }                                                                                                    \
    } while (0)

// Translates and dispatches our messages and runs the toolkit until done()
// or the time is up; whether done() held.
inline bool PumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
        }
        if (done()) return true;
        plat::CurrentBackend().PumpToolkitEvents(true, 10);
    }
    return done();
}
