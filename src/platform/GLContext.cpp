/*
 * Puts a null-tolerant layer of free functions over the virtual methods of a context and keeps a
 * record, one per thread, of which context is current. MakeGLContextCurrent and DestroyGLContext
 * are what change that record, so a context bound by calling its own MakeCurrent goes unnoticed
 * here. Entry point lookups follow the recorded context and fall back to the off-screen library
 * when there is none.
 */
#include "platform/GLBackend.h"

#include "platform/Backend.h"

#include <atomic>

namespace plat {

namespace {
thread_local GLContext* currentContext = nullptr;
// Incremented before use, so the first context gets 1 and 0 stays free to mean no context.
std::atomic<uint64_t> lastSerial{0};
}

GLContext::GLContext() : serial(++lastSerial) {}

uint64_t GLContextSerial(const GLContext* context)
{
    return context ? context->serial : 0;
}

GLContext* CreateOffscreenGLContext(int width, int height, const GLPixelFormat& format)
{
    if (width < 1 || height < 1)
        return nullptr;
    return NewOffscreenContext(width, height, format);
}

GLContext* CreateWindowGLContext(Window* window)
{
    if (!IsWindow(window))
        return nullptr;
    return CurrentBackend().NewWindowContext(window, window->pixelFormat);
}

bool MakeGLContextCurrent(GLContext* context)
{
    if (context == currentContext)
        return true;
    if (currentContext)
        currentContext->Release();
    // Cleared before the new bind: if MakeCurrent fails, the thread is left with no context
    // instead of one already released.
    currentContext = nullptr;
    if (!context)
        return true;
    if (!context->MakeCurrent())
        return false;
    currentContext = context;
    return true;
}

void SwapGLBuffers(GLContext* context)
{
    if (context)
        context->Swap();
}

void DestroyGLContext(GLContext* context)
{
    if (!context)
        return;
    // The record is this thread's alone, so a context current on another thread must be let go
    // there first.
    if (context == currentContext) {
        context->Release();
        currentContext = nullptr;
    }
    delete context;
}

void* GetGLProcAddress(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (currentContext)
        return currentContext->ProcAddress(name);
    return OffscreenProcAddress(name);
}

GLContext* CurrentGLContext()
{
    return currentContext;
}

bool GetGLContextSize(GLContext* context, int* width, int* height)
{
    if (!context)
        return false;
    int w = 0, h = 0;
    context->GetSize(&w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

bool ResizeOffscreenGLContext(GLContext* context, int width, int height)
{
    if (!context || width < 1 || height < 1)
        return false;
    if (!context->Resize(width, height))
        return false;
    // The old surface is gone: bind the new one if the context was current.
    if (context == currentContext)
        return context->MakeCurrent();
    return true;
}

bool ReadGLContextPixels(GLContext* context, std::vector<uint8_t>* rgba, int* width, int* height)
{
    if (!context || !rgba)
        return false;
    int w = 0, h = 0;
    if (!context->ReadPixels(rgba, &w, &h))
        return false;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

} // namespace plat
