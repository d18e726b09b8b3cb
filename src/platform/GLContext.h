// The OpenGL service: compatibility-profile contexts, make-current, swap and
// the lookup of extension entry points. Window-bound contexts come from the
// window toolkit's back end; off-screen ones from EGL (tests, thumbnails,
// and wherever no window exists). Callers see only the opaque context.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct GLPixelFormat {
    int colourBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
    int samples = 0;  // off-screen contexts have no multisampling and ignore it
};

struct GLContext;  // opaque
struct Window;

// Off-screen compatibility-profile context of the given size on EGL; null on failure.
GLContext* CreateOffscreenGLContext(int width, int height, const GLPixelFormat& format = {});
// A context drawing into a window of an OpenGL class, with the pixel format set
// on the window (SetWindowPixelFormat). Objects are shared between the program's
// window contexts. Without a screen (headless): an off-screen context of the
// window's client size. Null on failure.
GLContext* CreateWindowGLContext(Window* window);
bool MakeGLContextCurrent(GLContext* context);  // null: no context current
void SwapGLBuffers(GLContext* context);
void DestroyGLContext(GLContext* context);
void* GetGLProcAddress(const char* name);  // extension entry points

// The context current on this thread, or null.
GLContext* CurrentGLContext();
// A number no other context of the process has had or will have (0 for
// null): what a drawer keeps its objects by, where a new context may come
// at a destroyed one's address.
uint64_t GLContextSerial(const GLContext* context);
// Width and height of the context's drawing surface.
bool GetGLContextSize(GLContext* context, int* width, int* height);
// Gives an off-screen context a surface of the new size (its contents are
// lost); false for a window-bound context or a size below 1.
bool ResizeOffscreenGLContext(GLContext* context, int width, int height);
// The finished image of the context (after a swap or glFinish), RGBA bytes,
// rows bottom-up. False when there is nothing to read.
bool ReadGLContextPixels(GLContext* context, std::vector<uint8_t>* rgba, int* width, int* height);

} // namespace plat
