// The program state driven by the real GL drawer: its shading kinds, texture
// units and frame set-up, on an off-screen context.

#include "draw/Shader.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/ShaderPrograms.h"
#include "model/Material.h"
#include "model/TextureObject.h"
#include "platform/GLContext.h"
#include "support/Headless.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSize = 64;

class ShaderDrawer : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        context = plat::CreateOffscreenGLContext(kSize, kSize);
        ASSERT_NE(context, nullptr);
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<Draw3DOpenGL>(nullptr, nullptr);
        drawer->BeginDraw(nullptr);
        ASSERT_TRUE(drawer->IsInitialised());
        drawer->ReadExtensions();
        const auto& caps = drawer->GetCapabilities();
        programs = std::make_unique<ShaderPrograms>(drawer.get());
        ASSERT_TRUE(programs->LoadEntryPoints(plat::GetGLProcAddress, caps.arbVertexPrograms,
                                              caps.arbFragmentPrograms, caps.glsl));
    }
    void TearDown() override
    {
        programs.reset();
        drawer->EndDraw(nullptr);
        drawer.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        plat::DestroyGLContext(context);
        HeadlessTest::TearDown();
    }

    // Selects the listed shading kind (2 ARB, 3 GLSL).
    void UseKind(int kind)
    {
        for (int i = 0; i < drawer->GetProgramKindCount(); i++) {
            drawer->ClearMaterialKind(i);
            if (drawer->GetCurrentProgramKind() == kind) return;
        }
        FAIL() << "shading kind " << kind << " not listed";
    }

    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> drawer;
    std::unique_ptr<ShaderPrograms> programs;
};

} // namespace

// A white material with a green diffuse texture at full weight draws green
// through either program family.
TEST_F(ShaderDrawer, DiffuseTextureColoursTheSurface)
{
    TextureObject green(false);
    green.glName = drawer->GenTexture();
    glBindTexture(GL_TEXTURE_2D, green.glName);
    std::vector<uint8_t> rgb(2 * 2 * 4);
    for (int i = 0; i < 4; i++) rgb[4 * i + 1] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgb.data());

    for (int kind : {3, 2}) {
        UseKind(kind);
        FrameView view;
        view.x1 = view.y1 = kSize;
        view.scale = 100.0f;
        drawer->BeginFrame(&view);
        drawer->Clear(0x00FF0000, true, true);

        Material m("green");
        MaterialProperties& p = *m.front;
        p.diffuseColor = {255, 255, 255, 255};
        p.diffuseFactor = 1.0f;
        p.ambientFactor = 0.0f;
        p.specularFactor = 0.0f;
        p.channels[CHANNEL_DIFFUSE].inUse = true;
        p.channels[CHANNEL_DIFFUSE].texture = &green;
        ASSERT_TRUE(programs->BindMaterialPrograms(&p, &m)) << "kind " << kind;

        drawer->SetCullFace(true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_QUADS);
        glNormal3f(0.6f, 0.6f, 0.6f);
        for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            glTexCoord2f((x + 1) / 2, (y + 1) / 2);
            glVertex3f(x * 0.5f, y * 0.5f, 0.0f);
        }
        glEnd();
        glFinish();
        GLubyte centre[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        EXPECT_GT(centre[1], 60) << "kind " << kind;
        EXPECT_LT(centre[0], 10) << "kind " << kind;
        EXPECT_LT(centre[2], 10) << "kind " << kind;
        programs->SetShaderPrograms(false);
        programs->BindProgram(0, PROGRAM_VERTEX_ARB, 0);
        programs->BindProgram(0, PROGRAM_FRAGMENT_ARB, 0);
    }
    drawer->DeleteTexture(green.glName);
}
