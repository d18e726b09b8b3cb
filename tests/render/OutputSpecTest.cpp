#include "model/Project.h"
#include "model/RenderImageSize.h"
#include "render/FrameSpec.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A film size: locked or not, at 400 x 300 or 800 wide, 4:3.
RenderImageSize Film(bool locked, int32_t width = 400, int32_t height = 300)
{
    RenderImageSize film;
    film.locked = locked;
    film.width = width;
    film.height = height;
    return film;
}

} // namespace

// The film size's aspect snaps to the named ratios within 0.1 %, its height
// follows the width when locked, and its aspect follows the size when not.
TEST(OutputSpecs, TheFilmSizeSnapsItsAspectAndFollowsItsLock)
{
    struct Case {
        const char* name;
        RenderImageSize film;
        std::function<void(RenderImageSize&)> change;
        int32_t width, height;
        float aspectX, aspectY;
    };
    const Case cases[] = {
        {"1.333 snaps to 4:3", Film(false), [](RenderImageSize& f) { f.SetAspect(1.333f, 1); }, 400, 300, 4, 3},
        {"1.3 stays", Film(false), [](RenderImageSize& f) { f.SetAspect(1.3f, 1); }, 400, 300, 1.3f, 1},
        {"0:0 is 1:1", Film(false), [](RenderImageSize& f) { f.SetAspect(0, 0); }, 400, 300, 1, 1},
        {"locked 800 at 4:3", Film(true, 800, 10), [](RenderImageSize& f) { f.SetAspect(4, 3); }, 800, 600, 4, 3},
        {"locked 800 at 1.85", Film(true, 800, 10), [](RenderImageSize& f) { f.SetAspect(1.85f, 1); }, 800, 432,
         1.85f, 1},
        {"locked 640 at 2.35", Film(true, 640, 10), [](RenderImageSize& f) { f.SetAspect(2.35f, 1); }, 640, 272,
         2.35f, 1},
        {"unlocked width", Film(false), [](RenderImageSize& f) { f.SetWidth(800); }, 800, 300, 800.0f / 300, 1},
        {"locked width", Film(true), [](RenderImageSize& f) { f.SetWidth(640); }, 640, 480, 4, 3},
        {"a pixel short of 4:3", Film(false), [](RenderImageSize& f) { f.SetSize(479, 360); }, 479, 360, 4, 3},
        {"a pixel short of 16:9", Film(false), [](RenderImageSize& f) { f.SetSize(639, 360); }, 639, 360, 16, 9},
        {"locked size to its ratio", Film(true), [](RenderImageSize& f) { f.SetSize(479, 100); }, 479, 100,
         4.79f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderImageSize film = c.film;
        c.change(film);
        EXPECT_EQ(film.width, c.width);
        EXPECT_EQ(film.height, c.height);
        EXPECT_FLOAT_EQ(film.aspectX / film.aspectY, c.aspectX / c.aspectY);
        EXPECT_FLOAT_EQ(film.aspectX, c.aspectX);
    }
    // A new project's film: 400 x 300, locked at 4:3.
    const RenderImageSize fresh;
    EXPECT_TRUE(fresh.locked);
    EXPECT_FALSE(fresh.customAspect);
    EXPECT_EQ(fresh.width * 3, fresh.height * 4);
}

// The frame spec's size clamp and its PNG choice: a movie keeps 24 bits
// unless its files carry the alpha channel; an image renders at 32.
TEST(OutputSpecs, FrameSpecsClampTheirSizeAndChooseTheirDepthForPng)
{
    FrameSpec spec;
    spec.SetSize(10, 30000);
    EXPECT_EQ(spec.width, 20);
    EXPECT_EQ(spec.height, 16384);
    spec.SetSize(5, 5);
    EXPECT_EQ(spec.height, 15);

    struct Case {
        int32_t kind;
        bool fileAlpha;
        int32_t bits;
    } cases[] = {{1, false, 24}, {1, true, 32}, {0, false, 32}, {2, false, 32}};
    for (const Case& c : cases) {
        FrameSpec s(c.kind);
        s.formatJpg = true;
        s.fileAlpha = c.fileAlpha;
        s.SetPngFormat();
        EXPECT_TRUE(s.formatPng && !s.formatJpg && !s.formatAvi);
        EXPECT_EQ(s.bitsPerPixel, c.bits) << c.kind << " " << c.fileAlpha;
    }
    // The print settings have a title and no file names.
    EXPECT_EQ(PrintImageSpec.title, "Print Image Parameters");
    EXPECT_TRUE(PrintImageSpec.fileName.empty() && PrintImageSpec.outputName.empty());
    EXPECT_EQ(PrintImageSpec.kind, 2);
    EXPECT_EQ(MovieImageSpec.bitsPerPixel, 24);
}
