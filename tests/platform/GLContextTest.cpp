/*
 * Draws into offscreen GL contexts and reads the pixels back to see that the drawing landed in the
 * right one. The order is create, make current, clear to a known colour, swap where the test does
 * so, then read by naming the context. Clearing goes to whichever context the calling thread has
 * current, while reading takes the context as an argument. Resizing, two contexts side by side, a
 * hand-over between threads and refused requests are covered too.
 */
#include "platform/GLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The entry points come through the service's lookup, as the drawer's
// extension loader gets them.
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using GetStringFn = const unsigned char* (*)(unsigned);
constexpr unsigned kColourBufferBit = 0x4000;
constexpr unsigned kVersion = 0x1F02;

// Names no context, so the caller must make one current on its own thread first. The ASSERT macros
// return from this helper alone: a failed lookup is recorded and the null pointer is not called,
// but the calling test carries on.
void ClearTo(float r, float g, float b)
{
    auto clearColor = reinterpret_cast<ClearColorFn>(plat::GetGLProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(plat::GetGLProcAddress("glClear"));
    ASSERT_NE(clearColor, nullptr);
    ASSERT_NE(clear, nullptr);
    clearColor(r, g, b, 1.0f);
    clear(kColourBufferBit);
}

} // namespace

TEST(GLContext, OffscreenContextRendersAndReadsBack)
{
    plat::GLContext* context = plat::CreateOffscreenGLContext(16, 8);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(plat::MakeGLContextCurrent(context));
    EXPECT_EQ(plat::CurrentGLContext(), context);
    auto getString = reinterpret_cast<GetStringFn>(plat::GetGLProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    EXPECT_NE(getString(kVersion), nullptr);

    ClearTo(0.0f, 0.0f, 1.0f);
    plat::SwapGLBuffers(context);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    ASSERT_EQ(rgba.size(), 16u * 8u * 4u);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[2], 255);
    // With four bytes a pixel the size is 512, so index 510 is the blue byte of the last pixel:
    // the clear reached the far corner too.
    EXPECT_EQ(rgba[rgba.size() - 2], 255);

    // A new size keeps the context usable.
    ASSERT_TRUE(plat::ResizeOffscreenGLContext(context, 4, 4));
    ClearTo(1.0f, 0.0f, 0.0f);
    plat::SwapGLBuffers(context);
    ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
    // Both variables still held 16 and 8 from the first read, a product of 128, so 16 shows that
    // the read stored the new size.
    EXPECT_EQ(w * h, 16);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);

    EXPECT_TRUE(plat::MakeGLContextCurrent(nullptr));
    EXPECT_EQ(plat::CurrentGLContext(), nullptr);
    plat::DestroyGLContext(context);
}

TEST(GLContext, TwoContextsKeepTheirOwnImages)
{
    plat::GLContext* a = plat::CreateOffscreenGLContext(4, 4);
    plat::GLContext* b = plat::CreateOffscreenGLContext(4, 4);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(plat::MakeGLContextCurrent(a));
    ClearTo(1.0f, 0.0f, 0.0f);
    plat::SwapGLBuffers(a);
    ASSERT_TRUE(plat::MakeGLContextCurrent(b));
    ClearTo(0.0f, 1.0f, 0.0f);
    plat::SwapGLBuffers(b);
    std::vector<uint8_t> pa, pb;
    int w, h;
    // Here b is still current, so this also shows that a context can be read without being made
    // current.
    ASSERT_TRUE(plat::ReadGLContextPixels(a, &pa, &w, &h));
    ASSERT_TRUE(plat::ReadGLContextPixels(b, &pb, &w, &h));
    EXPECT_EQ(pa[0], 255);
    EXPECT_EQ(pb[1], 255);
    EXPECT_EQ(pb[0], 0);
    // Destroying the current context leaves none current.
    plat::DestroyGLContext(b);
    EXPECT_EQ(plat::CurrentGLContext(), nullptr);
    plat::DestroyGLContext(a);
}

// A context made on one thread and drawn on another: what was drawn is read
// back on the first once the other lets it go; before any drawing the image
// is all zeros.
TEST(GLContext, DrawnOnAnotherThreadReadsBackAfterItsRelease)
{
    plat::GLContext* context = plat::CreateOffscreenGLContext(4, 4);
    ASSERT_NE(context, nullptr);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
    EXPECT_EQ(rgba, std::vector<uint8_t>(4u * 4u * 4u, 0));
    bool drawn = false;
    std::thread([&] {
        // An early return leaves drawn false, and the test thread reports that after the join. The
        // join also makes the plain bool readable there without a lock.
        if (!plat::MakeGLContextCurrent(context)) return;
        ClearTo(0.0f, 1.0f, 0.0f);
        drawn = plat::MakeGLContextCurrent(nullptr);
    }).join();
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[rgba.size() - 3], 255);
    plat::DestroyGLContext(context);
}

TEST(GLContext, BadRequestsAnswerNull)
{
    EXPECT_EQ(plat::CreateOffscreenGLContext(0, 10), nullptr);
    EXPECT_EQ(plat::CreateOffscreenGLContext(10, -1), nullptr);
    EXPECT_EQ(plat::GetGLProcAddress(""), nullptr);
    EXPECT_EQ(plat::GetGLProcAddress(nullptr), nullptr);
    EXPECT_FALSE(plat::ResizeOffscreenGLContext(nullptr, 4, 4));
    plat::DestroyGLContext(nullptr);  // harmless
    plat::SwapGLBuffers(nullptr);
}
