// Off-screen GL contexts on EGL with no window system: each context draws
// into a pbuffer of its own size, and its finished image is read back into
// our own RGBA buffer, rows bottom-up.
//
// The GL entry points the drawer calls are the vendor-neutral ones, which
// follow whichever context is current, EGL's or the window toolkit's GLX.
// Nothing here is loaded before the first off-screen context: the software
// driver and its compiler take tens of milliseconds to map, and a start of
// the program with a window loads them on a thread of their own instead.
#include "platform/GLBackend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {

namespace {

// The display off-screen contexts come from: Mesa's surfaceless platform,
// which needs neither a screen nor a device; else whatever the default is.
EGLDisplay OffscreenDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay found = EGL_NO_DISPLAY;
        if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
            found = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (found == EGL_NO_DISPLAY || !eglInitialize(found, nullptr, nullptr)) {
            found = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (found != EGL_NO_DISPLAY && !eglInitialize(found, nullptr, nullptr))
                found = EGL_NO_DISPLAY;
        }
        display = found;
    });
    return display;
}

class OffscreenContext final : public GLContext {
public:
    OffscreenContext(EGLDisplay display, EGLConfig config, EGLContext context)
        : display(display), config(config), context(context)
    {
    }
    ~OffscreenContext() override
    {
        if (Bound())
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
    }

    // A surface of the given size, the image cleared as a fresh one is.
    bool MakeSurface(int w, int h)
    {
        const EGLint attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
        EGLSurface fresh = eglCreatePbufferSurface(display, config, attributes);
        if (fresh == EGL_NO_SURFACE)
            return false;
        std::vector<uint8_t> image;
        try {
            image.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0);
        } catch (const std::bad_alloc&) {
            eglDestroySurface(display, fresh);
            return false;
        }
        const bool bound = Bound();
        if (bound) {
            // The old surface goes; the caller binds the new one.
            glFinish();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        surface = fresh;
        pixels.swap(image);
        width = w;
        height = h;
        // A new pbuffer's image is undefined until drawn: the first binding
        // clears it, as the zeroed copy says.
        cleared = false;
        return true;
    }

    bool MakeCurrent() override
    {
        BindDesktopGL();
        if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
            return false;
        if (!cleared) {
            cleared = true;
            ClearSurface();
        }
        return true;
    }
    void Release() override
    {
        // What was drawn stays readable once the context is let go.
        if (Bound())
            Snapshot();
        // (Bound bound this thread to desktop GL: the release lets go of
        // that API's context.)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    void Swap() override
    {
        if (Bound())
            glFinish();
    }
    void GetSize(int* w, int* h) const override
    {
        *w = width;
        *h = height;
    }
    bool Resize(int w, int h) override { return MakeSurface(w, h); }
    bool ReadPixels(std::vector<uint8_t>* out, int* w, int* h) override
    {
        if (Bound())
            Snapshot();
        *out = pixels;
        *w = width;
        *h = height;
        return true;
    }
    void* ProcAddress(const char* name) override { return OffscreenProcAddress(name); }

private:
    // EGL keeps the current context of each API apart, and a thread starts
    // out on OpenGL ES: each question and release here is about desktop GL.
    static void BindDesktopGL() { eglBindAPI(EGL_OPENGL_API); }
    bool Bound() const
    {
        BindDesktopGL();
        return eglGetCurrentContext() == context && eglGetCurrentSurface(EGL_DRAW) == surface;
    }

    // Clears the image to zero, leaving the context's state as it was.
    void ClearSurface()
    {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }

    // The surface's image into `pixels`, whatever pixel-store and read
    // buffer the drawing left set.
    void Snapshot()
    {
        glFinish();
        GLint readBuffer = GL_BACK;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glReadBuffer(static_cast<GLenum>(readBuffer));
        glPopClientAttrib();
    }

    EGLDisplay display;
    EGLConfig config;
    EGLContext context;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0, height = 0;
    bool cleared = false;
    std::vector<uint8_t> pixels;
};

} // namespace

GLContext* NewOffscreenContext(int width, int height, const GLPixelFormat& format)
{
    EGLDisplay display = OffscreenDisplay();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return nullptr;
    const EGLint depth = format.depthBits > 0 ? format.depthBits : 0;
    const EGLint stencil = format.stencilBits > 0 ? format.stencilBits : 0;
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, depth,
        EGL_STENCIL_SIZE, stencil,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (eglChooseConfig(display, wanted, &config, 1, &found) != EGL_TRUE || found < 1)
        return nullptr;
    const EGLint compatibility[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
    if (context == EGL_NO_CONTEXT)
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    OffscreenContext* made = new (std::nothrow) OffscreenContext(display, config, context);
    if (!made) {
        eglDestroyContext(display, context);
        return nullptr;
    }
    if (!made->MakeSurface(width, height)) {
        delete made;
        return nullptr;
    }
    return made;
}

void* OffscreenProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace plat
