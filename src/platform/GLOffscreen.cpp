// Off-screen GL contexts on OSMesa: the image lives in our own RGBA buffer,
// rows bottom-up, which Mesa renders into directly.
#include "platform/GLBackend.h"

#include <GL/osmesa.h>

#include <cstddef>
#include <new>

namespace plat {

namespace {

class OffscreenContext final : public GLContext {
public:
    OffscreenContext(OSMesaContext context, int width, int height)
        : context(context), width(width), height(height),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0)
    {
    }
    ~OffscreenContext() override { OSMesaDestroyContext(context); }

    bool MakeCurrent() override
    {
        return OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, width, height) == GL_TRUE;
    }
    void Release() override
    {
        // OSMesa unbinds with a null context and buffer.
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    }
    void Swap() override
    {
        if (OSMesaGetCurrentContext() == context)
            glFinish();
    }
    void GetSize(int* w, int* h) const override
    {
        *w = width;
        *h = height;
    }
    bool Resize(int w, int h) override
    {
        std::vector<uint8_t> fresh;
        try {
            fresh.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const bool bound = OSMesaGetCurrentContext() == context;
        if (bound)
            glFinish();
        pixels.swap(fresh);
        width = w;
        height = h;
        return true;
    }
    bool ReadPixels(std::vector<uint8_t>* out, int* w, int* h) override
    {
        if (OSMesaGetCurrentContext() == context)
            glFinish();
        *out = pixels;
        *w = width;
        *h = height;
        return true;
    }
    void* ProcAddress(const char* name) override { return OffscreenProcAddress(name); }

private:
    OSMesaContext context;
    int width, height;
    std::vector<uint8_t> pixels;
};

} // namespace

GLContext* NewOffscreenContext(int width, int height, const GLPixelFormat& format)
{
    const int depth = format.depthBits > 0 ? format.depthBits : 0;
    const int stencil = format.stencilBits > 0 ? format.stencilBits : 0;
    const int attributes[] = {
        OSMESA_FORMAT, OSMESA_RGBA,
        OSMESA_DEPTH_BITS, depth,
        OSMESA_STENCIL_BITS, stencil,
        OSMESA_ACCUM_BITS, 0,
        OSMESA_PROFILE, OSMESA_COMPAT_PROFILE,
        0,
    };
    OSMesaContext context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (!context)
        context = OSMesaCreateContextExt(OSMESA_RGBA, depth, stencil, 0, nullptr);
    if (!context)
        return nullptr;
    try {
        return new OffscreenContext(context, width, height);
    } catch (const std::bad_alloc&) {
        OSMesaDestroyContext(context);
        return nullptr;
    }
}

void* OffscreenProcAddress(const char* name)
{
    return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

} // namespace plat
