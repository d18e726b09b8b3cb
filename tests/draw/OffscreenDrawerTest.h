// A test base drawing into an off-screen context (64 x 64 pixels unless the
// test asks for another size) through a GL drawer bound to it, with the
// platform's real extensions read.
#pragma once

#include "draw/gl/Draw3DOpenGL.h"
#include "model/Bitmap.h"
#include "platform/GLContext.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

// The tests that include this header also call the extension entry points.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

class OffscreenDrawerTest : public HeadlessTest {
protected:
    static constexpr int kSize = 64;

    explicit OffscreenDrawerTest(int width = kSize, int height = kSize) : width_(width), height_(height) {}

    void SetUp() override
    {
        HeadlessTest::SetUp();
        context = plat::CreateOffscreenGLContext(width_, height_);
        ASSERT_NE(context, nullptr);
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<Draw3DOpenGL>(nullptr, nullptr);
        drawer->BeginDraw(nullptr);
        ASSERT_TRUE(drawer->IsInitialised());
        drawer->ReadExtensions();
    }
    void TearDown() override
    {
        if (drawer) drawer->EndDraw(nullptr);
        drawer.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        plat::DestroyGLContext(context);
        HeadlessTest::TearDown();
    }

    // An orthographic frame over the whole surface: 100 units across.
    void BeginFrame()
    {
        FrameView view;
        view.x0 = 0, view.y0 = 0, view.x1 = width_, view.y1 = height_;
        view.scale = 100.0f;
        drawer->BeginFrame(&view);
    }

    // The finished picture as an image of the program (rows bottom-up);
    // null when the context cannot be read.
    std::unique_ptr<TBBitmap24> ReadPicture()
    {
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!plat::ReadGLContextPixels(context, &rgba, &w, &h)) return nullptr;
        auto image = std::make_unique<TBBitmap24>(w, h, nullptr, 24);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* s = &rgba[(size_t(y) * w + x) * 4];
                uint8_t* p = image->Row(y) + 3 * x;
                p[0] = s[2], p[1] = s[1], p[2] = s[0];
            }
        return image;
    }

    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> drawer;

private:
    int width_, height_;
};
