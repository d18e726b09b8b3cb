// A test base drawing into an off-screen context (64 x 64 pixels unless the
// test asks for another size) through a GL drawer bound to it, with the
// platform's real extensions read.
#pragma once

#include "draw/gl/Draw3DOpenGL.h"
#include "platform/GLContext.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>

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

    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> drawer;

private:
    int width_, height_;
};
