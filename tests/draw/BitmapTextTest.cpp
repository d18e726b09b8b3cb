// Texts of the built-in bitmap font drawn in one go (DrawBitmapTexts) against
// the same texts drawn one at a time with glBitmap (DrawBitmapAlt), on the
// real driver: the same pixels, colour and pen afterwards.
#include "draw/gl/Draw3DOpenGL.h"

#include "OffscreenDrawerTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSurfaceWidth = 220, kSurfaceHeight = 140;
// A pane away from the surface's corner, as the lower right of four views.
constexpr int kPaneLeft = 30, kPaneBottom = 20, kPaneRight = 200, kPaneTop = 130;

class BitmapTextTest : public OffscreenDrawerTest {
protected:
    BitmapTextTest() : OffscreenDrawerTest(kSurfaceWidth, kSurfaceHeight) {}

    // The texts on a cleared pane, one at a time or in one go; the picture.
    std::vector<uint8_t> Draw(const std::vector<BitmapText>& texts, bool together)
    {
        drawer->Begin2D(0, 0, kSurfaceWidth, kSurfaceHeight);
        drawer->Clear(0x402010, true, true);
        drawer->Begin2D(kPaneLeft, kPaneBottom, kPaneRight, kPaneTop);
        if (together) {
            EXPECT_TRUE(drawer->DrawBitmapTexts(texts.data(), int(texts.size())));
        } else {
            for (const BitmapText& t : texts) {
                drawer->SetColourAlt(t.colour);
                drawer->MoveTo2D(t.x, t.y);
                drawer->DrawBitmapAlt(t.text, t.vertical);
            }
        }
        drawer->End2D();
        auto picture = ReadPicture();
        if (!picture) return {};
        std::vector<uint8_t> bytes;
        for (int y = 0; y < kSurfaceHeight; y++) bytes.insert(bytes.end(), picture->Row(y), picture->Row(y) + 3 * kSurfaceWidth);
        return bytes;
    }
    // Where two pictures differ, for the message.
    static std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            if (a[i] != b[i])
                return "pixel (" + std::to_string(i / 3 % kSurfaceWidth) + ", " + std::to_string(i / 3 / kSurfaceWidth) + ")";
        return a.size() == b.size() ? "none" : "sizes";
    }
};

// Every glyph both ways; shadows under texts; texts reaching over each edge
// of the pane; characters without a glyph; an empty text.
std::vector<BitmapText> Texts()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> thirds(3);
        for (int code = 32; code < 128; code++) thirds[size_t(code - 32) / 32] += char(code);
        return thirds;
    }();
    return {
        {kPaneLeft + 4, kPaneBottom + 100, 0xFFFFFF, false, all[0].c_str()},
        {kPaneLeft + 4, kPaneBottom + 84, 0x00FF00, false, all[1].c_str()},
        {kPaneLeft + 4, kPaneBottom + 68, 0x0000FF, false, all[2].c_str()},
        {kPaneLeft + 150, kPaneBottom - 5, 0x000000, true, all[1].c_str()},
        {kPaneLeft + 160, kPaneBottom + 2, 0x80FF80, true, all[0].c_str()},
        {kPaneLeft + 9, kPaneBottom + 39, 0x000000, false, "-150.0000"},
        {kPaneLeft + 10, kPaneBottom + 40, 0xFFFFFF, false, "-150.0000"},
        {kPaneLeft - 6, kPaneBottom + 20, 0xFF8040, false, "W\x01\xC4i left"},
        {kPaneRight - 20, kPaneBottom + 25, 0xE080C0, false, "right edge"},
        {kPaneLeft + 40, kPaneTop - 6, 0xD2D2D2, false, "top"},
        {kPaneLeft + 60, kPaneBottom + 1, 0xD2D2D2, false, "gjpqy"},
        {kPaneLeft + 120, kPaneBottom + 12, 0x123456, true, ""},
    };
}

TEST_F(BitmapTextTest, TextsInOneDrawShowWhatOneAtATimeShows)
{
    const std::vector<BitmapText> texts = Texts();
    const std::vector<uint8_t> apart = Draw(texts, false);
    const Draw3D::State after = drawer->GetState();
    GLfloat colourAfter[4] = {}, colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colourAfter);
    ASSERT_FALSE(apart.empty());
    const std::vector<uint8_t> together = Draw(texts, true);
    EXPECT_TRUE(apart == together) << "first difference at " << FirstDifference(apart, together);
    EXPECT_EQ(drawer->GetState().penX, after.penX);
    EXPECT_EQ(drawer->GetState().penY, after.penY);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (int i = 0; i < 4; i++) EXPECT_EQ(colour[i], colourAfter[i]) << i;
    EXPECT_EQ(drawer->GetState().colourR, 0x56);
    // What the quads needed is switched off again.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));

    // A context made after the first one was destroyed gets the glyphs
    // anew, whatever address it comes at.
    drawer->EndDraw(nullptr);
    plat::DestroyGLContext(context);
    context = plat::CreateOffscreenGLContext(kSurfaceWidth, kSurfaceHeight);
    ASSERT_NE(context, nullptr);
    Draw3DOpenGL::renderingContext = context;
    drawer->BeginDraw(nullptr);
    EXPECT_TRUE(Draw(texts, true) == apart);
}

// Outside a 2D frame, or with a texture unit of the caller's on, the texts
// are left to the caller to draw one at a time: nothing is drawn.
TEST_F(BitmapTextTest, LeavesTextsToTheCallerWhereQuadsWouldDrawOtherPixels)
{
    const std::vector<BitmapText> texts = Texts();
    const std::vector<uint8_t> blank = Draw({}, false);
    drawer->Begin2D(kPaneLeft, kPaneBottom, kPaneRight, kPaneTop);
    drawer->End2D();
    EXPECT_FALSE(drawer->DrawBitmapTexts(texts.data(), int(texts.size())));
    drawer->Begin2D(kPaneLeft, kPaneBottom, kPaneRight, kPaneTop);
    drawer->SetTextureUnitMode(1);
    EXPECT_FALSE(drawer->DrawBitmapTexts(texts.data(), int(texts.size())));
    drawer->SetTextureUnitMode(0);
    drawer->End2D();
    auto picture = ReadPicture();
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < kSurfaceHeight; y++) bytes.insert(bytes.end(), picture->Row(y), picture->Row(y) + 3 * kSurfaceWidth);
    EXPECT_TRUE(bytes == blank);
}

} // namespace
