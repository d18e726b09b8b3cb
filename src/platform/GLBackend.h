// What a kind of GL context does: the off-screen one (EGL) and the
// window-bound ones of the toolkit back ends each derive from GLContext.
#pragma once

#include "platform/GLContext.h"

namespace plat {

struct GLContext {
    GLContext();
    virtual ~GLContext() = default;
    // Different for every context the process makes, never reused.
    const uint64_t serial;
    // Binds the context to this thread; Release undoes it.
    virtual bool MakeCurrent() = 0;
    virtual void Release() = 0;
    virtual void Swap() = 0;
    virtual void GetSize(int* width, int* height) const = 0;
    virtual bool Resize(int, int) { return false; }
    virtual bool ReadPixels(std::vector<uint8_t>*, int*, int*) { return false; }
    // Entry point lookup of the library behind this kind of context.
    virtual void* ProcAddress(const char* name) = 0;
};

// Made by the off-screen back end; null when EGL cannot make a context.
GLContext* NewOffscreenContext(int width, int height, const GLPixelFormat& format);
// Entry points of the off-screen library, for lookups with no context current.
void* OffscreenProcAddress(const char* name);

} // namespace plat
