// The frame window as the layers below the shell reach it: whether the shell
// has made it yet, and its OS window. Message boxes take it as their owner,
// texture uploads bind the screen drawer to it, a render posts its progress
// to it. The shell installs the real one at start-up; the base answers that
// there is no frame.
#pragma once

#include "foundation/Installed.h"

namespace plat {
struct Window;
}

class FrameLink {
public:
    virtual ~FrameLink() = default;
    virtual bool Exists() { return false; }
    // Null while there is no frame (and for a frame not bound to a window).
    virtual plat::Window* Window() { return nullptr; }
};
extern Installed<FrameLink> theFrameLink;
