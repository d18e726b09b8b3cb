#include "draw/gl/Draw3DOpenGL.h"

#include "draw/DrawerRoles.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "model/GlobalData.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "platform/Fonts.h"
#include "platform/GLContext.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"
#include "OffscreenDrawerTest.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A texture of two RGBA texels side by side, drawn unfiltered in place of
// the colour, bound and enabled; its name.
GLuint EnableTwoTexelTexture(const uint8_t texels[8])
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    return texture;
}

void DisableTexture(GLuint texture)
{
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
}

class GLDrawerTest : public OffscreenDrawerTest {
protected:
    // A frame cleared to the background and set up for one pass of every
    // kind of drawing (pass must live until the frame is drawn).
    void BeginPassFrame(uint32_t background, PassContext& pass)
    {
        BeginFrame();
        drawer->Clear(background, true, true);
        drawer->SetupPass(&pass, 0, 31);
    }
    void TearDown() override
    {
        theDrawers.showTextures = false;
        OffscreenDrawerTest::TearDown();
    }

    // Red in diffuse and ambient light, with no highlight.
    static void MakeMatteRed(Material& material)
    {
        material.front->SetDiffuseColor(1.0f, 0.0f, 0.0f);
        material.front->SetAmbientColor(1.0f, 0.0f, 0.0f);
        material.front->SetSpecularColor(0.0f, 0.0f, 0.0f);
    }

    // Red, green, blue of a pixel (y from the bottom).
    std::array<int, 3> Pixel(int x, int y)
    {
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    // Ends the frame and answers its finished picture, RGBA rows bottom-up.
    std::vector<uint8_t> FinishedPicture()
    {
        drawer->EndFrame();
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        return rgba;
    }

};

} // namespace

TEST_F(GLDrawerTest, ClearTakesTheProgramsPackedColour)
{
    BeginFrame();
    drawer->Clear(0x00FF0000, true, true);
    EXPECT_EQ(Pixel(5, 5), (std::array<int, 3>{0, 0, 255}));
    drawer->Clear(0x000000FF, true, false);
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));
    // Neither buffer asked for: nothing changes.
    drawer->Clear(0x0000FF00, false, false);
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(GLDrawerTest, RedMaterialQuadUnderOneLight)
{
    BeginFrame();
    drawer->Clear(0x00FF0000, true, true);
    LightParameters light;
    light.direction = {0.0f, 0.0f, 1.0f};
    drawer->SetLight(0.0f, 0.0f, 0.0f, &light);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));  // the first scene light replaces the default pair

    Material red("red");
    MakeMatteRed(red);
    PassContext pass;
    drawer->SetupPass(&pass, 2, 0);
    ASSERT_EQ(drawer->GetMaterialPassMask(&red, 0) & 1, 1);
    drawer->ApplyMaterial(&red);
    const float n[3] = {0.0f, 0.0f, 1.0f};
    drawer->Begin(DRAW_QUADS);
    drawer->NormalV(n);
    drawer->Vertex(-20, -20, 0);
    drawer->Vertex(-20, 20, 0);
    drawer->Vertex(20, 20, 0);
    drawer->Vertex(20, -20, 0);
    drawer->End();
    drawer->EndFrame();

    auto centre = Pixel(kSize / 2, kSize / 2);
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);
    EXPECT_EQ(Pixel(0, 0), (std::array<int, 3>{0, 0, 255}));
}

// The image component switches the lights off after it draws: the scene
// lights set so far go dark, later lights take the next slots, and a frame
// with only the default pair keeps it.
TEST_F(GLDrawerTest, SwitchOffLightsDarkensTheSceneLightsAndKeepsTheirCount)
{
    BeginFrame();
    drawer->SwitchOffLights();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));

    drawer->Clear(0x00000000, true, true);
    LightParameters light;
    light.direction = {0.0f, 0.0f, 1.0f};
    drawer->SetLight(0.0f, 0.0f, 0.0f, &light);
    Material red("red");
    MakeMatteRed(red);
    PassContext pass;
    drawer->SetupPass(&pass, 2, 0);
    auto quad = [&](float x0, float x1) {
        drawer->ApplyMaterial(&red);
        const float n[3] = {0.0f, 0.0f, 1.0f};
        drawer->Begin(DRAW_QUADS);
        drawer->NormalV(n);
        drawer->Vertex(x0, -20, 0);
        drawer->Vertex(x0, 20, 0);
        drawer->Vertex(x1, 20, 0);
        drawer->Vertex(x1, -20, 0);
        drawer->End();
    };
    quad(-40, -5);
    drawer->SwitchOffLights();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    quad(5, 40);
    drawer->EndFrame();
    const int lit = Pixel(kSize / 4, kSize / 2)[0], unlit = Pixel(3 * kSize / 4, kSize / 2)[0];
    EXPECT_GT(lit, 150);
    EXPECT_LT(unlit, lit / 2);

    // The count stays: the next scene light is the second one.
    drawer->SetLight(0.0f, 0.0f, 0.0f, &light);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(drawer->GetLightsAdded(), 2);
}

TEST_F(GLDrawerTest, BuiltInFontAdvancesThePenAndDraws)
{
    drawer->Begin2D(0, 0, kSize, kSize);
    drawer->Clear(0x000000, true, false);
    drawer->MoveTo2D(100, 50);
    EXPECT_EQ(drawer->DrawBitmapAlt("AB", false), 18);
    EXPECT_EQ(drawer->GetState().penX, 118);
    EXPECT_EQ(drawer->GetState().penY, 50);

    drawer->MoveTo2D(10, 10);
    // Characters without a glyph are skipped without advancing.
    EXPECT_EQ(drawer->DrawBitmapAlt("W\x01\xC4i", true), 14 + 4);
    EXPECT_EQ(drawer->GetState().penY, 28);
    EXPECT_EQ(drawer->DrawBitmapAlt(nullptr, false), 0);
    // The measure that lays labels out agrees with what is drawn.
    for (const char* text : {"AB", "W\x01\xC4i", "-100.0000", ""}) {
        drawer->MoveTo2D(10, 10);
        EXPECT_EQ(drawer->GetBitmapAltExtent(text), drawer->DrawBitmapAlt(text, false)) << text;
    }

    // Glyphs really reach the surface, in the current colour.
    drawer->SetColourRGB(0xFFFFFF);
    drawer->MoveTo2D(20, 20);
    drawer->DrawBitmapAlt("HH", false);
    int lit = 0;
    for (int y = 17; y < 31; y++)
        for (int x = 20; x < 40; x++) lit += Pixel(x, y)[0] > 128;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(Pixel(50, 50)[0], 0);
}

TEST_F(GLDrawerTest, DisplayListFontsMoveBetweenSlots)
{
    EXPECT_EQ(drawer->CreateFont("Arial", 16, 0, 400, 0), 1);
    EXPECT_TRUE(drawer->StoreFont(3));
    EXPECT_EQ(drawer->GetCurrentFont(), 3);
    EXPECT_TRUE(drawer->SelectFont(3));
    EXPECT_FALSE(drawer->SelectFont(4));
    EXPECT_FALSE(drawer->SelectFont(10));
    EXPECT_EQ(drawer->GetCurrentFont(), 3);
    const int wide = drawer->GetTextExtent("WW"), narrow = drawer->GetTextExtent("ii");
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 0);

    // A font stored in slot 0 stays current but leaves the slot empty.
    drawer->CreateFont("Arial", 16, 0, 400, 0);
    EXPECT_TRUE(drawer->StoreFont(0));
    EXPECT_FALSE(drawer->SelectFont(0));
    EXPECT_EQ(drawer->GetTextExtent("WW"), 0);
    EXPECT_FALSE(drawer->StoreFont(-1));
    drawer->Release();
}

// Display-list fonts render their glyphs when first measured or drawn: what
// reaches the surface and the widths are still the font service's glyphs.
TEST_F(GLDrawerTest, DisplayListFontGlyphsAreMadeWhenFirstUsed)
{
    const auto litPixels = [&] {
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 128;
        return lit;
    };
    const auto glyph = [](char code) {
        plat::GlyphBitmap bitmap;
        EXPECT_TRUE(plat::GetGlyphBitmap(static_cast<uint8_t>(code), "Arial", 0, 16, plat::GlyphBitmapFormat::Mono1,
                                         &bitmap));
        int ink = 0;
        for (int y = 0; y < bitmap.height; y++)
            for (int x = 0; x < bitmap.width; x++) ink += bitmap.IsSet(x, y);
        return std::make_pair(static_cast<int>(std::lround(bitmap.advance)), ink);
    };
    const auto [advanceW, inkW] = glyph('W');
    const auto [advanceI, inkI] = glyph('i');
    ASSERT_GT(inkW, 0);

    drawer->CreateFont("Arial", -16, 0, 400, 0);
    ASSERT_TRUE(drawer->StoreFont(2));
    // Measured before anything is drawn, then drawn: the ink of each glyph once.
    EXPECT_EQ(drawer->GetTextExtent("WiW"), 2 * advanceW + advanceI);
    drawer->Begin2D(0, 0, kSize, kSize);
    drawer->Clear(0x000000, true, false);
    drawer->SetColourRGB(0xFFFFFF);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    drawer->SetRasterPos2D(2, 40);
    drawer->DrawText("Wi");
    EXPECT_EQ(litPixels(), inkW + inkI);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // what the drawer found, not the glyphs' own

    // A glyph already made is drawn again from its list; a font left current
    // after its slot gave it up still draws.
    drawer->Clear(0x000000, true, false);
    drawer->SetRasterPos2D(2, 40);
    drawer->DrawText("W");
    EXPECT_EQ(litPixels(), inkW);
    drawer->CreateFont("Arial", -16, 0, 400, 0);
    ASSERT_TRUE(drawer->StoreFont(0));
    drawer->Clear(0x000000, true, false);
    drawer->SetRasterPos2D(2, 40);
    drawer->DrawText("i");
    EXPECT_EQ(litPixels(), inkI);

    // Released lists draw nothing, and nothing is compiled into them again.
    ASSERT_TRUE(drawer->SelectFont(2));
    drawer->Release();
    drawer->Clear(0x000000, true, false);
    drawer->SetRasterPos2D(2, 40);
    drawer->DrawText("Wi");
    EXPECT_EQ(litPixels(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A glyph lands where the font service places it, pixel for pixel, whatever
// padding its bitmap gets on the way to the GL: small sizes and the title
// screen's large one, glyphs with a descender and one left of the pen.
class GLDrawerTextTest : public OffscreenDrawerTest {
protected:
    static constexpr int kTextSize = 160;
    GLDrawerTextTest() : OffscreenDrawerTest(kTextSize, kTextSize) {}
};

TEST_F(GLDrawerTextTest, DisplayListGlyphsLandWhereTheFontServicePlacesThem)
{
    struct Case {
        const char* typeface;
        int height;
        char code;
    };
    const Case cases[] = {{"Arial", 16, 'W'}, {"Arial", 16, 'g'}, {"Arial", 13, 'j'},
                          {"Times New Roman Bold", 96, 'K'}, {"Times New Roman Bold", 96, 'y'}};
    const int rx = 60, ry = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeface) + " " + std::to_string(c.height) + " " + c.code);
        plat::GlyphBitmap glyph;
        ASSERT_TRUE(plat::GetGlyphBitmap(static_cast<uint8_t>(c.code), c.typeface, 0, c.height,
                                         plat::GlyphBitmapFormat::Mono1, &glyph));
        drawer->CreateFont(c.typeface, -c.height, 0, 400, 0);
        ASSERT_TRUE(drawer->StoreFont(2));
        drawer->Begin2D(0, 0, kTextSize, kTextSize);
        drawer->Clear(0x000000, true, false);
        drawer->SetColourRGB(0xFFFFFF);
        drawer->SetRasterPos2D(rx, ry);
        const char text[2] = {c.code, 0};
        drawer->DrawText(text);
        glFinish();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        int wrong = 0, ink = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Rows of the glyph come top first, its top row glyph.top above the pen.
                const int gx = x - rx - glyph.left, gy = ry + glyph.top - 1 - y;
                const bool expected = gx >= 0 && gy >= 0 && gx < glyph.width && gy < glyph.height && glyph.IsSet(gx, gy);
                const bool lit = rgba[(static_cast<size_t>(y) * w + x) * 4] > 128;
                wrong += expected != lit;
                ink += expected;
            }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(wrong, 0);
        drawer->Release();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A texture made while nothing is drawn (a project being made or read) goes
// to the GL when it is first drawn, with the same levels as one made while
// drawing.
TEST_F(GLDrawerTest, TextureMadeOutsideDrawingIsUploadedWhenFirstDrawn)
{
    const auto image = [] {
        auto bitmap = std::make_unique<TBBitmap24>(6, 5);
        for (int32_t y = 0; y < 5; y++)
            for (int32_t x = 0; x < 18; x++) bitmap->Row(y)[x] = static_cast<uint8_t>(37 * y + 11 * x);
        return bitmap;
    };
    const auto levels = [](uint32_t name) {
        glBindTexture(GL_TEXTURE_2D, name);
        std::vector<std::vector<uint8_t>> all;
        for (int level = 0;; level++) {
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
            if (w == 0 || h == 0) break;
            all.emplace_back(static_cast<size_t>(w) * h * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, all.back().data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return all;
    };
    Draw3D* const screen = theDrawers.screenDrawer;
    Draw3D* const current = theDrawers.current;
    theDrawers.screenDrawer = theDrawers.current = drawer.get();
    {
        TextureObject whileDrawing("a", image());
        whileDrawing.SetInvert(true);
        EXPECT_FALSE(whileDrawing.uploadWaiting);
        drawer->EndDraw(nullptr);
        TextureObject outside("b", image());
        outside.SetInvert(true);
        drawer->BeginDraw(nullptr);
        EXPECT_TRUE(outside.uploadWaiting);
        // Its pixels for the software renderers are there at once.
        EXPECT_EQ(outside.prepared[0], whileDrawing.prepared[0]);
        EXPECT_EQ(outside.widthExponent, whileDrawing.widthExponent);
        EXPECT_TRUE(levels(outside.glName).empty());

        drawer->BindTextureObject(&outside);
        EXPECT_FALSE(outside.uploadWaiting);
        const auto expected = levels(whileDrawing.glName);
        EXPECT_EQ(expected.size(), 3u);  // 4 x 4, 2 x 2, 1 x 1
        EXPECT_EQ(levels(outside.glName), expected);
    }
    theDrawers.screenDrawer = screen;
    theDrawers.current = current;
}

TEST_F(GLDrawerTest, ExtensionsOfThePlatformListShadingKinds)
{
    EXPECT_GE(drawer->GetMajorVersion(), 2);
    EXPECT_STRNE(drawer->GetInfoString(1), "");
    EXPECT_TRUE(drawer->GetCapabilities().multitexture);
    if (drawer->GetCapabilities().glsl) {
        ASSERT_GE(drawer->GetProgramKindCount(), 2);
        EXPECT_TRUE(drawer->UseProgramKind(true));
        EXPECT_EQ(drawer->GetCurrentProgramKind(), SHADING_GLSL);
        EXPECT_STREQ(drawer->GetMaterialPassName(), "GLSL");
        // The kind in use changes at the next BeginDraw only.
        EXPECT_EQ(drawer->GetState().programKind, 0);
        drawer->EndDraw(nullptr);
        drawer->BeginDraw(nullptr);
        EXPECT_EQ(drawer->GetState().programKind, SHADING_GLSL);
    }
}

TEST_F(GLDrawerTest, MaterialFacesFollowCullingAndLightingMode)
{
    GLfloat v[4];
    // Without highlights in lighting mode 2, whatever the material says.
    drawer->SetupLighting(2);
    MaterialProperties shiny;
    shiny.SetSpecularColor(1.0f, 1.0f, 1.0f);
    drawer->SetMaterialBoth(&shiny);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0, 1}));
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_EQ(v[0], 0.0f);

    // A two-sided material while back faces are culled applies only its front
    // properties (to both faces).
    Material twoSided("two");
    twoSided.SetBackSurface(true);
    twoSided.front->SetDiffuseColor(1.0f, 0.0f, 0.0f);
    twoSided.back->SetDiffuseColor(0.0f, 1.0f, 0.0f);
    drawer->SetMaterialBoth(nullptr);
    PassContext pass;
    drawer->SetupPass(&pass, 2, 2);
    drawer->ApplyMaterial(&twoSided);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_GT(v[0], 0.5f);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, v);
    EXPECT_GT(v[0], 0.5f);
    EXPECT_EQ(v[1], 0.0f);
    // Pass 1 culls the front faces: the back gets its own properties.
    drawer->SetupPass(&pass, 2, 1);
    drawer->ApplyMaterial(&twoSided);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_GT(v[1], 0.5f);
}

TEST_F(GLDrawerTest, ArbKindPassesTheDefaultLightInEyeSpace)
{
    if (!drawer->GetCapabilities().arbFragmentPrograms) GTEST_SKIP() << "no ARB programs here";
    ASSERT_TRUE(drawer->SelectProgramKind(SHADING_ARB));
    ASSERT_TRUE(drawer->UseProgramKind(true));
    drawer->EndDraw(nullptr);
    drawer->BeginDraw(nullptr);
    ASSERT_EQ(drawer->GetState().programKind, SHADING_ARB);
    BeginFrame();
    auto get = reinterpret_cast<PFNGLGETPROGRAMENVPARAMETERFVARBPROC>(
        plat::GetGLProcAddress("glGetProgramEnvParameterfvARB"));
    ASSERT_NE(get, nullptr);
    GLfloat v[4] = {};
    get(GL_FRAGMENT_PROGRAM_ARB, 0, v);
    EXPECT_NEAR(v[0], 0.371f, 1e-3);
    EXPECT_NEAR(v[1], 0.557f, 1e-3);
    EXPECT_NEAR(v[2], 0.743f, 1e-3);
    EXPECT_EQ(v[3], 0.0f);
}

TEST_F(GLDrawerTest, RectanglesAndImagesLandOnTheirPixels)
{
    drawer->Begin2D(0, 0, kSize, kSize);
    drawer->Clear(0x000000, true, false);
    drawer->SetColourRGB(0xFFFFFF);
    // Right and top edges are not filled: pixels 0..9.
    drawer->FillRect2D(0, 0, 10, 10);
    EXPECT_EQ(Pixel(0, 0)[0], 255);
    EXPECT_EQ(Pixel(9, 9)[0], 255);
    EXPECT_EQ(Pixel(10, 10)[0], 0);

    // Image rows are blue, green, red, bottom row first.
    const uint8_t pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // red, blue on the bottom row
    TBBitmap24 image(2, 1, pixels, 24);
    drawer->SetRasterPos2D(20, 30);
    EXPECT_EQ(drawer->GetState().penX, 20);
    drawer->DrawImage(&image, 0, 0);
    EXPECT_EQ(Pixel(20, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(21, 30), (std::array<int, 3>{0, 0, 255}));
    // A position outside the view stays valid: the image is clipped, not lost.
    drawer->SetRasterPos2D(-1, 40);
    drawer->DrawImage(&image, 0, 0);
    EXPECT_EQ(Pixel(0, 40), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GLDrawerTest, MissingContextIsReported)
{
    drawer->EndDraw(nullptr);
    Draw3DOpenGL::renderingContext = nullptr;
    drawer->BeginDraw(nullptr);
    EXPECT_FALSE(drawer->IsInitialised());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("wglMakeCurrent() failed SETUP"), std::string::npos);
    Draw3DOpenGL::renderingContext = context;
    drawer->BeginDraw(nullptr);
    EXPECT_TRUE(drawer->IsInitialised());
}

TEST(GLDrawerRules, VersionsAndExtensionNames)
{
    struct Case {
        const char* text;
        int major, minor;
    } versions[] = {{"2.1.2 Mesa", 2, 1}, {"10.0", 1, 0}, {"4.5 (Compatibility Profile)", 4, 5}, {"3", 3, 0}};
    for (const Case& c : versions) {
        int major = 1, minor = 0;
        Draw3DOpenGL::ParseVersion(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
    const char* list = "  GL_ARB_fragment_program_shadow GL_ARB_vertex_program  GL_EXT_texture_env_add";
    EXPECT_FALSE(Draw3DOpenGL::HasExtension(list, "GL_ARB_fragment_program"));
    EXPECT_TRUE(Draw3DOpenGL::HasExtension(list, "GL_ARB_vertex_program"));
    EXPECT_TRUE(Draw3DOpenGL::HasExtension(list, "GL_EXT_texture_env_add"));
    EXPECT_FALSE(Draw3DOpenGL::HasExtension("", "GL_EXT_texture_env_add"));
    EXPECT_FALSE(Draw3DOpenGL::HasExtension(list, "GL_ARB"));
}

TEST(GLDrawerRules, ShadingKindSelection)
{
    Draw3DOpenGL d(nullptr, nullptr);
    // Fixed function only: programs cannot be used.
    d.ListShadingKinds();
    EXPECT_EQ(d.GetProgramKindCount(), 1);
    EXPECT_FALSE(d.UseProgramKind(true));
    EXPECT_EQ(d.GetCurrentProgramKind(), 0);

    // GLSL and ARB programs: listed 0, 3, 2 with GLSL preferred.
    d.caps.glsl = d.caps.arbVertexPrograms = d.caps.arbFragmentPrograms = true;
    d.ListShadingKinds();
    EXPECT_EQ(d.GetProgramKindCount(), 3);
    // Selecting while programs are off only changes the preference.
    EXPECT_TRUE(d.SelectProgramKind(SHADING_ARB));
    EXPECT_EQ(d.GetProgramKindIndex(), 0);
    EXPECT_TRUE(d.UseProgramKind(true));
    EXPECT_EQ(d.GetCurrentProgramKind(), SHADING_ARB);
    EXPECT_FALSE(d.SelectProgramKind(SHADING_NV));
    EXPECT_FALSE(d.ClearMaterialKind(3));
    EXPECT_TRUE(d.UseProgramKind(false));
    EXPECT_STREQ(d.GetMaterialPassName(), "OpenGL Materials");

    Material plain("plain"), twoSided("two"), clear("clear");
    twoSided.hasBack = true;
    clear.hasBack = true;
    clear.transparent = true;
    EXPECT_EQ(d.GetMaterialPassMask(&plain, 1), 1);
    EXPECT_EQ(d.GetMaterialPassMask(&twoSided, 0), 6);
    EXPECT_EQ(d.GetMaterialPassMask(&clear, 0), 6);
    EXPECT_EQ(d.GetMaterialPassMask(&clear, 1), 24);
    EXPECT_EQ(d.GetPassCount(1), 5);
    EXPECT_EQ(d.GetPassCount(0), 1);
}

TEST_F(GLDrawerTest, PassesSetCullingBlendingAndShading)
{
    PassContext pass;
    drawer->SetupPass(&pass, 1, 3);
    EXPECT_EQ(drawer->GetPass(), &pass);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_FRONT);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_FLAT);

    // A wireframe mode ignores the pass number.
    drawer->SetupPass(&pass, 0, 3);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(Boxes().empty());

    drawer->SetupPass(&pass, 2, 7);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Bad pass to Draw3DOpenGL::SetupPass");
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
}

TEST_F(GLDrawerTest, SpotLightsAndStipples)
{
    BeginFrame();
    LightParameters spot;
    spot.kind = LIGHT_SPOT;
    spot.SetSpotInnerAngle(30.0f);
    spot.SetSpotOuterAngle(40.0f);
    drawer->SetLight(0.0f, 10.0f, 0.0f, &spot);
    GLfloat cutoff = 0, exponent = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    EXPECT_FLOAT_EQ(cutoff, 40.0f);
    EXPECT_NEAR(exponent, 2.370f, 1e-3);
    // Lights past the eighth are counted but not set.
    for (int i = 0; i < 9; i++) drawer->SetLight(0, 0, 0, &spot);
    EXPECT_EQ(drawer->GetLightsAdded(), 10);

    EXPECT_EQ(drawer->SetLineStipplePattern(0xF0F0, 0), 1);
    GLint pattern = 0, repeat = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
    EXPECT_EQ(pattern, 0xF0F0);
    EXPECT_EQ(repeat, 1);
}

// Fixed-function drawing puts the environment map on unit 1 beside the
// diffuse texture on unit 0, and leaves it out when only one unit exists.
TEST_F(GLDrawerTest, EnvironmentMapGetsItsOwnUnitInFixedFunction)
{
    theDrawers.showTextures = true;
    TextureObject diffuse(false), environment(false);
    diffuse.glName = drawer->GenTexture();
    environment.glName = drawer->GenTexture();
    Material shiny("shiny");
    shiny.front->channels[CHANNEL_DIFFUSE].inUse = true;
    shiny.front->channels[CHANNEL_DIFFUSE].texture = &diffuse;
    shiny.front->channels[CHANNEL_ENVIRONMENT].inUse = true;
    shiny.front->channels[CHANNEL_ENVIRONMENT].texture = &environment;

    ASSERT_GE(drawer->GetTextureUnitCount(), 2);
    drawer->ApplyMaterial(&shiny);
    EXPECT_EQ(drawer->GetEnvironmentUnit(), 1);
    EXPECT_EQ(drawer->GetTextureUnitMode(0), 1);
    EXPECT_EQ(drawer->GetTextureUnitMode(1), 3);
    for (int unit = 2; unit < 8; unit++) EXPECT_EQ(drawer->GetTextureUnitMode(unit), 0);
    drawer->SelectTextureUnit(0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), diffuse.glName);

    // Without a texture name a channel counts as empty.
    environment.glName = 0;
    drawer->ApplyMaterial(&shiny);
    EXPECT_EQ(drawer->GetEnvironmentUnit(), -1);
    EXPECT_EQ(drawer->GetTextureUnitMode(1), 0);
    drawer->DeleteTexture(diffuse.glName);
}

TEST_F(GLDrawerTest, MeshDrawsThroughArraysInOneCallPerGroup)
{
    auto grid = MakeGrid(100, 100);
    grid->ComputeNormals();
    Material grey("grey");
    grid->SetMaterialCount(1, &grey);
    MeshDrawArrays arrays;
    arrays.Build(*grid, false);
    ASSERT_EQ(arrays.triangleCount, 20000);

    BeginFrame();
    drawer->Clear(0x000000, true, true);
    drawer->Scale(0.4, 0.4, 0.4);
    drawer->Translate(-50.0f, -50.0f, 0.0f);
    PassContext pass;
    drawer->SetupPass(&pass, 2, 0);
    const int64_t before = drawer->GetDrawCallCount();
    arrays.DrawPass(drawer.get(), false, 0, false, false);
    EXPECT_EQ(drawer->GetDrawCallCount() - before, 1);
    // The grid covers the middle of the view.
    EXPECT_GT(Pixel(kSize / 2, kSize / 2)[0], 20);
    EXPECT_EQ(Pixel(1, 1)[0], 0);

    // Empty ranges draw nothing; other codes draw the point list.
    arrays.MakePointLists();
    const DrawArrayLists* lists = arrays.Lists();
    EXPECT_EQ(drawer->DrawMesh(lists, DRAW_TRIANGLES, 6, 6), 0);
    const int64_t points = drawer->GetDrawCallCount();
    EXPECT_EQ(drawer->DrawMesh(lists, DRAW_POLYGON, 0, arrays.pointCount), arrays.pointCount);
    EXPECT_EQ(drawer->GetDrawCallCount() - points, 1);
}

// A selected face of a wireframe drawn through the draw cache shows its front
// side in unlit yellow and its back side in unlit blue, whatever material the
// drawer had before.
TEST_F(GLDrawerTest, SelectedFacesOfACachedWireframeAreYellowInFrontAndBlueBehind)
{
    DefaultMaterials builtIn;
    const MeshCacheDrawing savedCaches = theMeshCacheDrawing;
    const DiagnosticSwitches savedDiagnostics = Diagnostics;
    InstallMeshArrayDrawing();
    Diagnostics.drawCaches = true;
    auto grid = MakeGrid(1, 1);
    grid->ComputeNormals();
    for (int f = 0; f < grid->faceCount; f++) grid->faces[f].flags |= FACE_SELECTED;
    Material red("red");
    MakeMatteRed(red);

    auto centre = [&](float turn) {
        PassContext pass;
        BeginPassFrame(0x000000, pass);
        drawer->ApplyMaterial(&red);
        drawer->Rotate(turn, 'Y');
        drawer->Scale(60.0, 60.0, 60.0);
        drawer->Translate(-0.5f, -0.5f, 0.0f);
        grid->Draw(drawer.get(), 0, 31, false);
        return Pixel(kSize / 2, kSize / 2);
    };
    const std::array<int, 3> yellow{255, 255, 0}, blue{0, 0, 255};
    const std::array<int, 3> one = centre(0.0f), other = centre(float(M_PI));
    EXPECT_TRUE((one == yellow && other == blue) || (one == blue && other == yellow))
        << one[0] << "," << one[1] << "," << one[2] << " and " << other[0] << "," << other[1] << "," << other[2];
    theMeshCacheDrawing = savedCaches;
    Diagnostics = savedDiagnostics;
}

// The edges inside a selected region of a wireframe stay visible over the
// selection's fill, seen head-on or at a slant, through the draw cache and
// through the immediate path.
TEST_F(GLDrawerTest, EdgesInsideSelectedFacesShowOverTheirFill)
{
    DefaultMaterials builtIn;
    const MeshCacheDrawing savedCaches = theMeshCacheDrawing;
    const DiagnosticSwitches savedDiagnostics = Diagnostics;
    InstallMeshArrayDrawing();
    // Two quads side by side: their shared edge runs up the middle at x = 0.
    auto grid = MakeGrid(2, 1);
    grid->ComputeNormals();
    for (int f = 0; f < grid->faceCount; f++) grid->faces[f].flags |= FACE_SELECTED;

    for (const bool caches : {true, false})
        for (const float turn : {0.0f, 0.5f, float(M_PI) - 0.5f}) {
            SCOPED_TRACE(std::string(caches ? "cached" : "immediate") + ", turned " + std::to_string(turn));
            Diagnostics.drawCaches = caches;
            PassContext pass;
            BeginPassFrame(0x808080, pass);
            drawer->Rotate(turn, 'Y');
            drawer->Scale(40.0, 40.0, 40.0);
            drawer->Translate(-1.0f, -0.5f, 0.0f);
            grid->Draw(drawer.get(), 0, 31, false);
            // The shared edge (black: the mesh is not drawn selected) crosses
            // the middle row at the centre column, the fill either side of it.
            int black = 0;
            for (int x = kSize / 2 - 2; x <= kSize / 2 + 2; x++)
                if (Pixel(x, kSize / 2) == std::array<int, 3>{0, 0, 0}) black++;
            EXPECT_GE(black, 1);
            EXPECT_NE(Pixel(kSize / 2 - 8, kSize / 2), (std::array<int, 3>{128, 128, 128}));
            EXPECT_FALSE(drawer->SetPolygonOffset(false)) << "the offset is left on";
        }
    theMeshCacheDrawing = savedCaches;
    Diagnostics = savedDiagnostics;
}

// Stippled triangle lists take the stipple from the stencil buffer: the
// picture is the driver's own polygon stipple pixel for pixel (the pattern
// anchored to the window, also in frames that start off its corner), and the
// state afterwards is as before.
TEST_F(GLDrawerTest, StippledMeshArraysMatchTheDriversStipple)
{
    auto grid = MakeGrid(20, 20);
    grid->ComputeNormals();
    MeshDrawArrays arrays;
    arrays.Build(*grid, false);
    Material red("red");
    MakeMatteRed(red);

    auto draw = [&](const FrameView& view, bool throughArrays) {
        drawer->BeginFrame(&view);
        drawer->Clear(0x000000, true, true);
        drawer->ApplyMaterial(&red);
        drawer->Scale(2.5, 2.5, 2.5);
        drawer->Translate(-10.0f, -10.0f, 0.0f);
        const bool was = drawer->SetPolygonStipple(true);
        EXPECT_FALSE(was);
        const DrawArrayLists* lists = arrays.Lists();
        if (throughArrays)
            drawer->DrawMesh(lists, DRAW_TRIANGLES, 0, lists->triangleIndexCount);
        else
            drawer->Draw3D::DrawMesh(lists, DRAW_TRIANGLES, 0, lists->triangleIndexCount);
        EXPECT_TRUE(glIsEnabled(GL_POLYGON_STIPPLE));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        drawer->SetPolygonStipple(false);
        return FinishedPicture();
    };
    for (const auto& corner : {std::array<int, 2>{0, 0}, std::array<int, 2>{5, 3}, std::array<int, 2>{2, 7}}) {
        FrameView view;
        view.x0 = corner[0], view.y0 = corner[1], view.x1 = corner[0] + 56, view.y1 = corner[1] + 56;
        view.scale = 100.0f;
        const std::vector<uint8_t> immediate = draw(view, false);
        const std::vector<uint8_t> stencilled = draw(view, true);
        ASSERT_EQ(immediate.size(), stencilled.size());
        int lit = 0, differing = 0;
        for (size_t i = 0; i < immediate.size(); i += 4) {
            lit += immediate[i] > 20;
            differing += std::memcmp(&immediate[i], &stencilled[i], 3) != 0;
        }
        EXPECT_EQ(differing, 0) << "frame at " << corner[0] << ", " << corner[1];
        // The checkerboard: half of the grid's 28 x 28 pixels.
        EXPECT_NEAR(lit, 392, 30);
    }
}

// A mesh's lists go into buffer objects once and every later draw (four
// views of one frame, the next frame) reads them from there: a change sends
// only the lists it touched, the picture is the one drawn from memory, and
// the buffers go when the cache does.
TEST_F(GLDrawerTest, MeshListsAreSentOnceAndDrawnFromTheirCopies)
{
    if (!drawer->GetCapabilities().vertexBuffers) GTEST_SKIP() << "no buffer objects here";
    DefaultMaterials builtIn;
    auto grid = MakeGrid(30, 30);
    grid->ComputeNormals();
    Material red("red");
    MakeMatteRed(red);
    grid->SetMaterialCount(1, &red);
    auto arrays = std::make_unique<MeshDrawArrays>();
    arrays->Build(*grid, false);

    auto frame = [&](bool wire) {
        BeginFrame();
        drawer->Clear(0x000000, true, true);
        drawer->Rotate(0.4, 'X');
        drawer->Scale(2.5, 2.5, 2.5);
        drawer->Translate(-15.0f, -15.0f, 0.0f);
        PassContext pass;
        if (wire) {
            drawer->SetupPass(&pass, 0, 31);
            arrays->DrawEditDisplay(drawer.get(), true, false);
        } else {
            drawer->SetupPass(&pass, 2, 0);
            arrays->DrawPass(drawer.get(), false, 0, false, false);
        }
        return FinishedPicture();
    };
    // The same pictures as the lists read from memory at each draw.
    drawer->caps.vertexBuffers = false;
    const std::vector<uint8_t> smoothFromMemory = frame(false), wireFromMemory = frame(true);
    drawer->caps.vertexBuffers = true;
    const int64_t start = drawer->GetListUploadCount();
    EXPECT_EQ(frame(false), smoothFromMemory);
    const int64_t smoothLists = drawer->GetListUploadCount() - start;
    EXPECT_EQ(smoothLists, 3) << "positions, normals, triangles";
    // The cache keeps no list of its own that the drawer holds.
    constexpr uint32_t kSent = 1u << DRAW_LIST_POSITIONS | 1u << DRAW_LIST_NORMALS | 1u << DRAW_LIST_TRIANGLES;
    EXPECT_EQ(arrays->DroppedLists(), kSent);
    EXPECT_TRUE(arrays->positions.empty() && arrays->normals.empty() && arrays->triangleIndices.empty());
    for (int view = 0; view < 4; view++) EXPECT_EQ(frame(false), smoothFromMemory);
    EXPECT_EQ(drawer->GetListUploadCount() - start, smoothLists);
    EXPECT_EQ(frame(true), wireFromMemory);
    const int64_t afterWire = drawer->GetListUploadCount();
    EXPECT_EQ(afterWire - start, smoothLists + 1) << "the lines (their colours go in runs)";
    EXPECT_EQ(arrays->DroppedLists(), kSent | 1u << DRAW_LIST_LINES);
    frame(true);
    EXPECT_EQ(drawer->GetListUploadCount(), afterWire);

    // A selected face: the groups and colours change, the vertices do not.
    grid->faces[7].flags |= FACE_SELECTED;
    arrays->changed = arrays->faceDisplayChanged = arrays->drawSelectedChanged = true;
    const std::vector<uint8_t> selectedWire = frame(true);
    EXPECT_EQ(drawer->GetListUploadCount() - afterWire, 2) << "the sorted triangles and the lines";
    EXPECT_EQ(arrays->DroppedLists(), kSent | 1u << DRAW_LIST_LINES);
    // Drawn from memory, the dropped lists are made again as they were sent.
    drawer->caps.vertexBuffers = false;
    EXPECT_EQ(frame(true), selectedWire);
    const std::vector<uint8_t> selectedSmooth = frame(false);
    EXPECT_EQ(arrays->DroppedLists(), 0u);
    drawer->caps.vertexBuffers = true;
    const int64_t beforeCopies = drawer->GetListUploadCount();
    EXPECT_EQ(frame(false), selectedSmooth);
    EXPECT_EQ(drawer->GetListUploadCount(), beforeCopies) << "the copies held are of the lists made again";
    EXPECT_EQ(arrays->DroppedLists(), kSent);

    // A rebuild sends everything again; a cache gone takes its buffers along.
    arrays->Build(*grid, false);
    const int64_t beforeRebuild = drawer->GetListUploadCount();
    frame(false);
    EXPECT_EQ(drawer->GetListUploadCount() - beforeRebuild, smoothLists);
    EXPECT_GT(drawer->GetListCopyCount(), 0);
    arrays.reset();
    EXPECT_EQ(drawer->GetListCopyCount(), 0);
    arrays = std::make_unique<MeshDrawArrays>();
    arrays->Build(*grid, false);
    frame(false);
    EXPECT_EQ(drawer->GetListCopyCount(), 3);
}

// Lines drawn in runs of one colour from shared vertices give the picture of
// lines with a position and a colour at each end: where lines of different
// colours meet at the same depth, the one listed first stays in front, from
// buffers or from memory, drawn whole or from a line inside a run; the
// current colour is left as it was.
TEST_F(GLDrawerTest, LinesInRunsOfOneColourMatchAColourPerEnd)
{
    // A star of eight lines from the centre, every one in the view's plane.
    Point3 shared[9] = {{0, 0, 0}};
    std::vector<Point3> perEnd;
    std::vector<int32_t> sharedLines, perEndLines;
    std::vector<uint32_t> endColours;
    const uint32_t colours[8] = {0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000, 0x00FFFF, 0x0000FF};
    for (int k = 0; k < 8; k++) {
        const float angle = float(k) * 0.785398f + 0.2f;
        shared[k + 1] = Point3{20.0f * std::cos(angle), 20.0f * std::sin(angle), 0.0f};
        sharedLines.insert(sharedLines.end(), {0, k + 1});
        for (int end = 0; end < 2; end++) {
            perEndLines.push_back(int32_t(perEnd.size()));
            perEnd.push_back(shared[end ? k + 1 : 0]);
            endColours.push_back(colours[k]);
        }
    }
    const int32_t runEnds[5] = {4, 6, 12, 14, 16};
    const uint32_t runColours[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0x0000FF};
    DrawArrayLists runs, ends;
    runs.vertexCount = 9, runs.positions = shared;
    runs.lineIndices = sharedLines.data(), runs.lineIndexCount = 16;
    runs.lineRunEnds = runEnds, runs.lineRunColours = runColours, runs.lineRunCount = 5;
    ends.vertexCount = 16, ends.positions = perEnd.data(), ends.lineColours = endColours.data();
    ends.lineIndices = perEndLines.data(), ends.lineIndexCount = 16;
    int owners[2];
    runs.owner = &owners[0], ends.owner = &owners[1];
    runs.vertexVersion = NewDrawArraysVersion(), runs.indexVersion = NewDrawArraysVersion();
    ends.vertexVersion = NewDrawArraysVersion(), ends.indexVersion = NewDrawArraysVersion();
    ends.colourVersion = NewDrawArraysVersion();

    auto picture = [&](const DrawArrayLists& lists, int first) {
        PassContext pass;
        BeginPassFrame(0x808080, pass);
        drawer->SetLighting(false);
        drawer->SetLineWidth(3.0f);
        glColor3ub(10, 20, 30);
        drawer->DrawMesh(&lists, DRAW_LINES, first, 16);
        GLfloat current[4];
        glGetFloatv(GL_CURRENT_COLOR, current);
        EXPECT_NEAR(current[2], 30.0f / 255.0f, 1e-6f);
        drawer->SetLineWidth(1.0f);
        return FinishedPicture();
    };
    for (const bool buffers : {false, true}) {
        if (buffers && !drawer->GetCapabilities().vertexBuffers) continue;
        drawer->caps.vertexBuffers = buffers;
        for (const int first : {0, 2, 8}) {
            SCOPED_TRACE(std::string(buffers ? "buffers" : "memory") + ", from " + std::to_string(first));
            const std::vector<uint8_t> expected = picture(ends, first);
            int coloured = 0;
            for (size_t i = 0; i < expected.size(); i += 4) coloured += expected[i] != 128 || expected[i + 1] != 128;
            EXPECT_GT(coloured, 100);
            EXPECT_EQ(picture(runs, first), expected);
        }
    }
    ForgetDrawArrays(&owners[0]);
    ForgetDrawArrays(&owners[1]);
}

// A selection scattered along the edge list makes a run of every line: past
// a few hundred runs each colour is drawn in one call, and lines that do not
// meet come out as with a colour per end.
TEST_F(GLDrawerTest, LinesInManyRunsAreDrawnAColourACall)
{
    // 40 rows of 20 short vertical strokes, apart from each other, in three
    // colours taking turns: 800 runs.
    const uint32_t palette[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    std::vector<Point3> points;
    std::vector<int32_t> lines;
    std::vector<int32_t> runEnds;
    std::vector<uint32_t> runColours, endColours;
    for (int row = 0; row < 40; row++)
        for (int column = 0; column < 20; column++) {
            const float x = -28.0f + 3.0f * float(column), y = -29.0f + 1.5f * float(row);
            const uint32_t colour = palette[(row * 20 + column) % 3];
            for (const float dy : {0.0f, 0.8f}) {
                lines.push_back(int32_t(points.size()));
                points.push_back(Point3{x, y + dy, 0.0f});
                endColours.push_back(colour);
            }
            runEnds.push_back(int32_t(lines.size()));
            runColours.push_back(colour);
        }
    DrawArrayLists runs, ends;
    runs.vertexCount = ends.vertexCount = int32_t(points.size());
    runs.positions = ends.positions = points.data();
    runs.lineIndices = ends.lineIndices = lines.data();
    runs.lineIndexCount = ends.lineIndexCount = int32_t(lines.size());
    runs.lineRunEnds = runEnds.data(), runs.lineRunColours = runColours.data();
    runs.lineRunCount = int32_t(runEnds.size());
    ends.lineColours = endColours.data();
    int owners[2];
    runs.owner = &owners[0], ends.owner = &owners[1];
    for (DrawArrayLists* lists : {&runs, &ends})
        lists->vertexVersion = NewDrawArraysVersion(), lists->indexVersion = NewDrawArraysVersion();
    ends.colourVersion = NewDrawArraysVersion();

    auto picture = [&](const DrawArrayLists& lists, int64_t* calls) {
        PassContext pass;
        BeginPassFrame(0x808080, pass);
        drawer->SetLighting(false);
        const int64_t before = drawer->GetDrawCallCount();
        drawer->DrawMesh(&lists, DRAW_LINES, 0, lists.lineIndexCount);
        *calls = drawer->GetDrawCallCount() - before;
        return FinishedPicture();
    };
    for (const bool buffers : {false, true}) {
        if (buffers && !drawer->GetCapabilities().vertexBuffers) continue;
        SCOPED_TRACE(buffers ? "buffers" : "memory");
        drawer->caps.vertexBuffers = buffers;
        int64_t calls = 0;
        const std::vector<uint8_t> expected = picture(ends, &calls);
        EXPECT_EQ(picture(runs, &calls), expected);
        EXPECT_EQ(calls, 3);
    }
    ForgetDrawArrays(&owners[0]);
    ForgetDrawArrays(&owners[1]);
}

// A triangle list whose vertices fall into runs within 16 bits of each
// run's first vertex is kept by the driver as 16-bit indices, drawn a run a
// call with the arrays moved to the run's first vertex: the pictures of the
// whole list and of stretches across runs are those drawn from memory.
// Triangles joining vertices too far apart are kept as they are, in runs
// of their own or, when no run would be narrow, the whole list.
TEST_F(GLDrawerTest, TriangleListsInRunsAreKeptAsShortIndices)
{
    if (!drawer->GetCapabilities().vertexBuffers) GTEST_SKIP() << "no buffer objects here";
    constexpr int kSide = 301;  // 90,601 vertices: two runs at least
    constexpr int32_t kVertices = kSide * kSide;
    // Shading that follows the vertex number, so that a vertex read from
    // another run shows.
    std::vector<Point3> positions(kVertices), normals(kVertices);
    for (int32_t v = 0; v < kVertices; v++) {
        positions[size_t(v)] = {-30.0f + 60.0f * float(v % kSide) / (kSide - 1),
                                -30.0f + 60.0f * float(v / kSide) / (kSide - 1), 0.0f};
        const float x = std::sin(float(v) * 0.0007f), y = std::cos(float(v) * 0.0011f);
        const float length = std::sqrt(x * x + y * y + 1.0f);
        normals[size_t(v)] = {x / length, y / length, 1.0f / length};
    }
    std::vector<int32_t> rows;
    for (int j = 0; j + 1 < kSide; j++)
        for (int i = 0; i + 1 < kSide; i++) {
            const int32_t p = j * kSide + i;
            rows.insert(rows.end(), {p, p + 1, p + kSide + 1, p, p + kSide + 1, p + kSide});
        }
    // The same surface with the vertices renumbered far apart.
    auto scatter = [](int32_t v) { return int32_t((int64_t(v) * 7919) % kVertices); };
    std::vector<Point3> scatteredPositions(kVertices), scatteredNormals(kVertices);
    for (int32_t v = 0; v < kVertices; v++) {
        scatteredPositions[size_t(scatter(v))] = positions[size_t(v)];
        scatteredNormals[size_t(scatter(v))] = normals[size_t(v)];
    }
    std::vector<int32_t> scattered(rows.size());
    std::transform(rows.begin(), rows.end(), scattered.begin(), scatter);
    // Rows closed by a seam of triangles joining the last row to the first,
    // as a closed surface made row by row ends.
    std::vector<int32_t> seamed = rows;
    for (int i = 0; i + 30 < kSide; i += 30) {
        const int32_t p = (kSide - 1) * kSide + i;
        seamed.insert(seamed.end(), {p, i, i + 30});
    }
    const int32_t seam = int32_t(seamed.size() - rows.size());

    struct Case {
        const char* name;
        const std::vector<Point3>& positions;
        const std::vector<Point3>& normals;
        const std::vector<int32_t>& triangles;
        int64_t indexBytes;  // kept by the driver
    };
    const int64_t count = int64_t(rows.size());
    const Case cases[] = {{"in rows", positions, normals, rows, count * 2},
                          {"with a seam", positions, normals, seamed, count * 2 + seam * 4},
                          {"scattered", scatteredPositions, scatteredNormals, scattered, count * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int end = int(c.triangles.size());
        DrawArrayLists lists;
        lists.vertexCount = kVertices;
        lists.positions = c.positions.data(), lists.normals = c.normals.data();
        lists.triangleIndices = c.triangles.data(), lists.triangleIndexCount = end;
        int owner = 0;
        lists.owner = &owner;
        lists.vertexVersion = NewDrawArraysVersion(), lists.indexVersion = NewDrawArraysVersion();
        // Whole, from inside the first run to inside the last, and the last
        // rows with the seam (drawn whole, the grid hides it).
        std::vector<std::pair<int, int>> stretches = {{0, end}, {3 * 1000, end - 3 * 2}};
        if (end > count) stretches.emplace_back(int(count) - 3 * 10, end);
        for (const auto& [from, to] : stretches) {
            auto picture = [&](bool buffers) {
                drawer->caps.vertexBuffers = buffers;
                PassContext pass;
                BeginPassFrame(0x000000, pass);
                drawer->SetLighting(true);
                drawer->DrawMesh(&lists, DRAW_TRIANGLES, from, to);
                return FinishedPicture();
            };
            const std::vector<uint8_t> fromMemory = picture(false);
            std::vector<uint32_t> shades;
            for (size_t i = 0; i + 3 < fromMemory.size(); i += 4)
                shades.push_back(uint32_t(fromMemory[i]) << 16 | uint32_t(fromMemory[i + 1]) << 8 | fromMemory[i + 2]);
            std::sort(shades.begin(), shades.end());
            ASSERT_GT(std::unique(shades.begin(), shades.end()) - shades.begin(), from == 0 ? 20 : 1)
                << "a picture that shows the vertices";
            const int64_t before = drawer->GetListCopyBytes();
            EXPECT_EQ(picture(true), fromMemory) << from << " to " << to;
            if (from == 0) {
                EXPECT_EQ(drawer->GetListCopyBytes() - before, 2 * int64_t(kVertices * sizeof(Point3)) + c.indexBytes);
            }
        }
        ForgetDrawArrays(&owner);
    }
}

// Texture coordinates go to the driver only while something reads them:
// with no texture enabled and no program, a textured quad draws the picture
// of one without coordinates and no buffer holds them; with a texture
// enabled they are sent and pick its texels.
TEST_F(GLDrawerTest, TextureCoordinatesAreSentOnlyWhenRead)
{
    if (!drawer->GetCapabilities().vertexBuffers) GTEST_SKIP() << "no buffer objects here";
    const Point3 positions[4] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    const Point2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    DrawArrayLists plain;
    plain.vertexCount = 4, plain.positions = positions;
    plain.triangleIndices = triangles, plain.triangleIndexCount = 6;
    DrawArrayLists textured = plain;
    textured.texCoords = uv;
    int owners[2];
    plain.owner = &owners[0], textured.owner = &owners[1];
    for (DrawArrayLists* lists : {&plain, &textured})
        lists->vertexVersion = NewDrawArraysVersion(), lists->indexVersion = NewDrawArraysVersion();

    // Red on the left half of the texture, blue on the right.
    const uint8_t texels[2 * 4] = {255, 0, 0, 255, 0, 0, 255, 255};
    GLuint texture = 0;
    auto picture = [&](const DrawArrayLists& lists, bool withTexture) {
        PassContext pass;
        BeginPassFrame(0x000000, pass);
        drawer->SetLighting(false);
        glColor3ub(255, 255, 255);
        if (withTexture) {
            texture = EnableTwoTexelTexture(texels);
        }
        drawer->DrawMesh(&lists, DRAW_TRIANGLES, 0, 6);
        if (withTexture) {
            DisableTexture(texture);
        }
        return FinishedPicture();
    };
    const int64_t before = drawer->GetListCopyBytes();
    // The triangles go as 16-bit indices.
    const int64_t held = int64_t(sizeof positions + sizeof triangles / 2);
    EXPECT_EQ(picture(textured, false), picture(plain, false));
    EXPECT_EQ(drawer->GetListCopyBytes() - before, 2 * held) << "positions and triangles of both, no coordinates";
    picture(textured, true);
    EXPECT_EQ(drawer->GetListCopyBytes() - before, 2 * held + int64_t(sizeof uv));
    EXPECT_EQ(Pixel(kSize / 2 - 10, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(kSize / 2 + 10, kSize / 2), (std::array<int, 3>{0, 0, 255}));
    ForgetDrawArrays(&owners[0]);
    ForgetDrawArrays(&owners[1]);
}

// A mesh's texture coordinates are made when a texture first reads them,
// sent, and not kept by the cache once the drawer holds them; the picture is
// that of the coordinates read from memory.
TEST_F(GLDrawerTest, MeshTextureCoordinatesAreMadeWhenReadAndKeptOnlyByTheDrawer)
{
    if (!drawer->GetCapabilities().vertexBuffers) GTEST_SKIP() << "no buffer objects here";
    SimpleSolid quad;
    for (Point3 p : {Point3{-20, -20, 0}, Point3{20, -20, 0}, Point3{20, 20, 0}, Point3{-20, 20, 0}}) quad.AddPoint(p);
    for (Point2 uv : {Point2{0, 0}, Point2{1, 0}, Point2{1, 1}, Point2{0, 1}}) quad.AddTexCoord(uv);
    quad.OpenFace(0, FACE_HAS_TEXCOORDS);
    for (int k = 0; k < 4; k++) {
        theFaceBuilder.currentTexCoord = k;
        quad.VertexN(k);
    }
    quad.CloseFace();
    quad.ComputeNormals();
    MeshDrawArrays arrays;
    arrays.Build(quad, false);
    EXPECT_TRUE(arrays.texCoords.empty());

    // Red on the left half of the texture, blue on the right.
    const uint8_t texels[2 * 4] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto picture = [&](bool withTexture) {
        PassContext pass;
        BeginPassFrame(0x000000, pass);
        drawer->SetLighting(false);
        glColor3ub(255, 255, 255);
        GLuint texture = 0;
        if (withTexture) {
            texture = EnableTwoTexelTexture(texels);
        }
        drawer->DrawMesh(arrays.Lists(), DRAW_TRIANGLES, 0, 3 * arrays.triangleCount);
        if (withTexture) {
            DisableTexture(texture);
        }
        return FinishedPicture();
    };
    picture(false);
    EXPECT_TRUE(arrays.Lists()->Dropped(DRAW_LIST_TEXCOORDS)) << "nothing read them";
    drawer->caps.vertexBuffers = false;
    const std::vector<uint8_t> fromMemory = picture(true);
    EXPECT_EQ(Pixel(kSize / 2 - 10, kSize / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(kSize / 2 + 10, kSize / 2), (std::array<int, 3>{0, 0, 255}));
    EXPECT_FALSE(arrays.texCoords.empty());
    drawer->caps.vertexBuffers = true;
    for (int copy = 0; copy < 2; copy++) EXPECT_EQ(picture(true), fromMemory);
    EXPECT_TRUE(arrays.texCoords.empty());
    EXPECT_TRUE(arrays.Lists()->Dropped(DRAW_LIST_TEXCOORDS));
}

// A closed surface's draw leaves out the faces it hides, and the picture is
// the one with both sides drawn: seen at several turns, mirrored by the
// matrix, with its points mirrored (so its faces turn inward), orthographic
// and in perspective. Cut by the near plane, or open, it draws both sides.
TEST_F(GLDrawerTest, ClosedSurfacesLeaveOutOnlyTheFacesTheyHide)
{
    DefaultMaterials builtIn;
    Material red("red");
    MakeMatteRed(red);
    auto cube = MakeCube();
    cube->ComputeNormals();
    auto inward = MakeCube();
    for (int p = 0; p < inward->pointCount; p++) inward->points[p].x = -inward->points[p].x;
    inward->ComputeNormals();
    auto open = MakeGrid(4, 4);
    open->ComputeNormals();
    MeshDrawArrays closedArrays, inwardArrays, openArrays;
    closedArrays.Build(*cube, false);
    inwardArrays.Build(*inward, false);
    openArrays.Build(*open, false);
    EXPECT_NE(closedArrays.closedSurface, 0);
    EXPECT_EQ(inwardArrays.closedSurface, -closedArrays.closedSurface);
    EXPECT_EQ(openArrays.closedSurface, 0);

    auto picture = [&](MeshDrawArrays& arrays, bool cull, bool perspective, float depth, float mirror,
                       float turn) {
        drawer->cullHiddenFaces = cull;
        FrameView view;
        view.x1 = kSize, view.y1 = kSize;
        view.scale = perspective ? 0.1f : 100.0f;  // perspective: 4 units across at 40
        view.perspective = perspective;
        drawer->BeginFrame(&view);
        drawer->Clear(0x203040, true, true);
        PassContext pass;
        drawer->SetupPass(&pass, 2, 0);
        drawer->ApplyMaterial(&red);
        drawer->Translate(0.0f, 0.0f, depth);
        drawer->Scale(mirror * (perspective ? 1.0 : 20.0), perspective ? 1.0 : 20.0, perspective ? 1.0 : 20.0);
        drawer->Rotate(turn, 'Y');
        drawer->Rotate(0.6, 'X');
        const DrawArrayLists* lists = arrays.Lists();
        drawer->DrawMesh(lists, DRAW_TRIANGLES, 0, lists->triangleIndexCount);
        std::vector<uint8_t> rgba = FinishedPicture();
        drawer->cullHiddenFaces = true;
        return rgba;
    };
    struct Case {
        const char* name;
        MeshDrawArrays* arrays;
        bool perspective;
        float depth, mirror, turn;
        bool culled;
    };
    const Case cases[] = {
        {"orthographic", &closedArrays, false, -50.0f, 1.0f, 0.3f, true},
        {"orthographic, turned round", &closedArrays, false, -50.0f, 1.0f, 2.8f, true},
        {"orthographic, mirrored", &closedArrays, false, -50.0f, -1.0f, 0.3f, true},
        {"orthographic, faces inward", &inwardArrays, false, -50.0f, 1.0f, 0.3f, true},
        {"perspective", &closedArrays, true, -40.0f, 1.0f, 0.3f, true},
        {"perspective, mirrored", &closedArrays, true, -40.0f, -1.0f, 1.1f, true},
        {"perspective, faces inward", &inwardArrays, true, -40.0f, 1.0f, 0.3f, true},
        {"perspective, cut by the near plane", &closedArrays, true, -10.5f, 1.0f, 0.3f, false},
        {"open", &openArrays, false, -50.0f, 1.0f, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> both = picture(*c.arrays, false, c.perspective, c.depth, c.mirror, c.turn);
        const int64_t before = drawer->GetHiddenSideDrawCount();
        const std::vector<uint8_t> culled = picture(*c.arrays, true, c.perspective, c.depth, c.mirror, c.turn);
        EXPECT_EQ(drawer->GetHiddenSideDrawCount() - before, c.culled ? 1 : 0);
        ASSERT_EQ(both.size(), culled.size());
        int differing = 0, covered = 0;
        for (size_t i = 0; i < both.size(); i += 4) {
            differing += std::memcmp(&both[i], &culled[i], 3) != 0;
            covered += both[i] != 0x20 || both[i + 1] != 0x30 || both[i + 2] != 0x40;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(covered, 50);
    }
}

// The state one mesh draw leaves for the next (the hidden side's culling,
// the arrays on and their buffers bound) never reaches other drawing: open
// surfaces and immediate polygons turned either way after a closed one in
// the same frame show as they do with nothing culled, the frame ends with
// culling as the pass set it, and the paint with no array on or buffer bound.
TEST_F(GLDrawerTest, StateLeftBetweenMeshDrawsReachesNoOtherDrawing)
{
    DefaultMaterials builtIn;
    Material red("red");
    MakeMatteRed(red);
    auto cube = MakeCube();
    cube->ComputeNormals();
    auto open = MakeGrid(4, 4);
    open->ComputeNormals();
    MeshDrawArrays closedArrays, openArrays;
    closedArrays.Build(*cube, false);
    openArrays.Build(*open, false);
    ASSERT_NE(closedArrays.closedSurface, 0);

    GLint cullModeSet = 0;
    auto picture = [&](bool cull) {
        drawer->cullHiddenFaces = cull;
        BeginFrame();
        drawer->Clear(0x203040, true, true);
        PassContext pass;
        drawer->SetupPass(&pass, 2, 0);
        glGetIntegerv(GL_CULL_FACE_MODE, &cullModeSet);
        drawer->ApplyMaterial(&red);
        auto mesh = [&](MeshDrawArrays& arrays, float x, float y, double turn) {
            drawer->PushMatrix();
            drawer->Translate(x, y, -50.0f);
            drawer->Scale(12.0, 12.0, 12.0);
            drawer->Rotate(turn, 'Y');
            drawer->Rotate(0.6, 'X');
            const DrawArrayLists* lists = arrays.Lists();
            drawer->DrawMesh(lists, DRAW_TRIANGLES, 0, lists->triangleIndexCount);
            drawer->PopMatrix();
        };
        auto polygon = [&](float x, float y, bool clockwise) {
            const float xs[4] = {-4, 4, 4, -4}, ys[4] = {-4, -4, 4, 4};
            drawer->Begin(DRAW_POLYGON);
            for (int i = 0; i < 4; i++) {
                const int k = clockwise ? 3 - i : i;
                drawer->Vertex(x + xs[k], y + ys[k], -50.0f);
            }
            drawer->End();
        };
        mesh(closedArrays, -30.0f, 25.0f, 0.3);
        mesh(openArrays, 0.0f, 25.0f, 0.3);
        mesh(closedArrays, -30.0f, 0.0f, 0.3);
        mesh(openArrays, 0.0f, 0.0f, 0.3 + 3.14159);
        mesh(closedArrays, -30.0f, -25.0f, 0.3);
        polygon(10.0f, -25.0f, false);
        mesh(closedArrays, -30.0f, -25.0f, 0.3);
        polygon(30.0f, -25.0f, true);
        mesh(closedArrays, 30.0f, 25.0f, 0.3);
        drawer->EndFrame();
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_EQ(mode, cullModeSet);
        std::vector<uint8_t> rgba = FinishedPicture();
        drawer->cullHiddenFaces = true;
        return rgba;
    };
    const std::vector<uint8_t> both = picture(false);
    const int64_t before = drawer->GetHiddenSideDrawCount();
    const std::vector<uint8_t> culled = picture(true);
    EXPECT_EQ(drawer->GetHiddenSideDrawCount() - before, 5);
    ASSERT_EQ(both.size(), culled.size());
    int differing = 0, covered = 0;
    for (size_t i = 0; i < both.size(); i += 4) {
        differing += std::memcmp(&both[i], &culled[i], 3) != 0;
        covered += both[i] != 0x20 || both[i + 1] != 0x30 || both[i + 2] != 0x40;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 400);

    drawer->EndDraw(nullptr);
    ASSERT_TRUE(plat::MakeGLContextCurrent(context));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    GLint bound[2] = {-1, -1};
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound[0]);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound[1]);
    EXPECT_EQ(bound[0], 0);
    EXPECT_EQ(bound[1], 0);
    plat::MakeGLContextCurrent(nullptr);
    drawer->BeginDraw(nullptr);
}

// Four panes with a pixel between them, each clearing its own rectangle in
// its frame: the first clears the whole surface, a later one of the same
// colour finds its rectangle cleared, and what an earlier pane drew stays.
TEST_F(GLDrawerTest, PanesClearedAtOnceKeepWhatEachPaneDraws)
{
    const DrawRect panes[4] = {{0, 0, 31, 31}, {32, 0, 64, 31}, {0, 32, 31, 64}, {32, 32, 64, 64}};
    struct Case {
        const char* name;
        uint32_t colours[4];
        int leftOut;
    };
    const Case cases[] = {
        {"one colour", {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}, 3},
        {"the second pane its own", {0x00FF00, 0xFF0000, 0x00FF00, 0x00FF00}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the surface held before.
        drawer->Begin2D(0, 0, kSize, kSize);
        drawer->Clear(0x0000FF, true, true);
        const int64_t before = drawer->GetPaneClearsLeftOut();
        drawer->BeginPanes(panes, 4);
        for (int i = 0; i < 4; i++) {
            const DrawRect& r = panes[i];
            FrameView view;
            view.x0 = r.left, view.y0 = r.bottom, view.x1 = r.right, view.y1 = r.top;
            view.scale = 100.0f;
            drawer->BeginFrame(&view);
            drawer->Clear(c.colours[i], true, true);
            drawer->EndFrame();
            // Each pane marks its lower left pixel white.
            drawer->Begin2D(r.left, r.bottom, r.right, r.top);
            drawer->SetColourRGB(0xFFFFFF);
            drawer->FillRect2D(r.left, r.bottom, r.left + 1, r.bottom + 1);
            drawer->End2D();
        }
        drawer->EndPanes();
        EXPECT_EQ(drawer->GetPaneClearsLeftOut() - before, c.leftOut);
        for (int i = 0; i < 4; i++) {
            const DrawRect& r = panes[i];
            const uint32_t k = c.colours[i];
            const std::array<int, 3> colour{int(k & 0xFF), int((k >> 8) & 0xFF), int((k >> 16) & 0xFF)};
            EXPECT_EQ(Pixel(r.left, r.bottom), (std::array<int, 3>{255, 255, 255})) << "pane " << i;
            EXPECT_EQ(Pixel(r.right - 1, r.top - 1), colour) << "pane " << i;
        }
    }
    // Without panes announced every clear is made where it is asked.
    const int64_t before = drawer->GetPaneClearsLeftOut();
    BeginFrame();
    drawer->Clear(0x00FF00, true, true);
    drawer->Clear(0x00FF00, true, true);
    EXPECT_EQ(drawer->GetPaneClearsLeftOut(), before);
}
