// The drawer's own shader programs on an off-screen context: materials bind
// their generated programs through ApplyMaterial, scene lights reach the
// programs' uniforms, and freed names wait for the next BeginDraw.

#include "draw/Shader.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/ShaderPrograms.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "platform/GLContext.h"
#include "support/Headless.h"
#include "OffscreenDrawerTest.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

template <typename F>
F Proc(const char* name)
{
    return reinterpret_cast<F>(plat::GetGLProcAddress(name));
}

class ShaderDrawer : public OffscreenDrawerTest {
protected:
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(drawer->Programs().glsl);
        ClearShaderDeletionQueues();
        InstallShaderServices();
    }
    void TearDown() override
    {
        OffscreenDrawerTest::TearDown();
        theMaterialServices.queueGLDeletion = nullptr;
    }

    // Selects the listed shading kind (2 ARB, 3 GLSL); the next BeginDraw
    // switches to it.
    void UseKind(int kind)
    {
        for (int i = 0; i < drawer->GetProgramKindCount(); i++) {
            drawer->ClearMaterialKind(i);
            if (drawer->GetCurrentProgramKind() == kind) return;
        }
        FAIL() << "shading kind " << kind << " not listed";
    }

    // A new drawing with one frame in the first solid pass, programs on.
    void BeginShadedFrame()
    {
        drawer->EndDraw(nullptr);
        drawer->BeginDraw(nullptr);
        FrameView view;
        view.x1 = view.y1 = kSize;
        view.scale = 100.0f;
        drawer->BeginFrame(&view);
        drawer->Clear(0x00FF0000, true, true);
        drawer->SetupPass(nullptr, 2, 0);
    }

    // A quad over the middle of the surface; answers the centre pixel.
    std::array<GLubyte, 4> DrawQuad()
    {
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
        std::array<GLubyte, 4> centre{};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre.data());
        return centre;
    }

};

// A white material with a green diffuse texture.
void MakeGreen(Material& m, TextureObject* green)
{
    MaterialProperties& p = *m.front;
    p.diffuseColor = {255, 255, 255, 255};
    p.diffuseFactor = 1.0f;
    p.ambientFactor = 0.0f;
    p.specularFactor = 0.0f;
    p.channels[CHANNEL_DIFFUSE].inUse = true;
    p.channels[CHANNEL_DIFFUSE].texture = green;
}

} // namespace

// ApplyMaterial draws a textured material through the drawer's programs in
// either family, generating them once over several frames; freeing the
// material's GLSL objects deletes their names at the next BeginDraw only.
TEST_F(ShaderDrawer, TexturedMaterialDrawsThroughTheDrawersPrograms)
{
    // The programs call through the drawer's own entry points.
    ASSERT_EQ(&drawer->Programs().GL(), &drawer->EntryPoints());
    TextureObject green(false);
    green.glName = drawer->GenTexture();
    glBindTexture(GL_TEXTURE_2D, green.glName);
    std::vector<uint8_t> rgba(2 * 2 * 4);
    for (int i = 0; i < 4; i++) rgba[4 * i + 1] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    for (int kind : {3, 2}) {
        if (kind == 2 && !drawer->GetCapabilities().arbFragmentPrograms) continue;
        UseKind(kind);
        Material m("green");
        MakeGreen(m, &green);
        const int generated = drawer->Programs().generations;
        uint32_t program = 0;
        for (int frame = 0; frame < 3; frame++) {
            BeginShadedFrame();
            ASSERT_EQ(drawer->GetCurrentProgramKind(), kind);
            ASSERT_TRUE(drawer->AreShaderProgramsEnabled());
            drawer->ApplyMaterial(&m);
            if (kind == 3) {
                GLint current = 0;
                glGetIntegerv(GL_CURRENT_PROGRAM, &current);
                ASSERT_NE(m.front->glslProgram, 0u);
                EXPECT_EQ(GLuint(current), m.front->glslProgram) << "frame " << frame;
                if (frame == 0) program = m.front->glslProgram;
                EXPECT_EQ(m.front->glslProgram, program);
            }
            const auto centre = DrawQuad();
            EXPECT_GT(centre[1], 60) << "kind " << kind << " frame " << frame;
            EXPECT_LT(centre[0], 10) << "kind " << kind << " frame " << frame;
            EXPECT_LT(centre[2], 10) << "kind " << kind << " frame " << frame;
        }
        EXPECT_EQ(drawer->Programs().generations - generated, 2) << "kind " << kind;

        if (kind == 3) {
            auto* vertex = dynamic_cast<Shader*>(m.front->GetDrawingObject(SHADER_SLOT_VERTEX_GLSL));
            auto* fragment = dynamic_cast<Shader*>(m.front->GetDrawingObject(SHADER_SLOT_FRAGMENT_GLSL));
            ASSERT_TRUE(vertex && fragment);
            const GLuint shaders[2] = {vertex->glId, fragment->glId};
            drawer->SetShaderPrograms(false);
            m.front->FreeDrawObjects();
            EXPECT_EQ(QueuedShaderDeletionCount(0), 2);
            EXPECT_EQ(QueuedShaderDeletionCount(1), 1);
            EXPECT_TRUE(glIsShader(shaders[0]) && glIsShader(shaders[1]) && glIsProgram(program));
            drawer->EndDraw(nullptr);
            drawer->BeginDraw(nullptr);
            EXPECT_EQ(QueuedShaderDeletionCount(0) + QueuedShaderDeletionCount(1), 0);
            EXPECT_FALSE(glIsShader(shaders[0]) || glIsShader(shaders[1]) || glIsProgram(program));
        }
        drawer->SetShaderPrograms(false);
        drawer->BindProgram(0, PROGRAM_VERTEX_ARB, 0);
        drawer->BindProgram(0, PROGRAM_FRAGMENT_ARB, 0);
    }
    drawer->DeleteTexture(green.glName);
}

// The frame's scene lights reach the programs with their kinds and the GLSL
// uniforms with their spot falloffs; the next frame starts with none.
TEST_F(ShaderDrawer, SceneLightsReachTheProgramUniforms)
{
    UseKind(3);
    BeginShadedFrame();
    LightParameters point, spot, sun;
    point.kind = LIGHT_LOCAL;
    spot.kind = LIGHT_SPOT;
    spot.SetSpotInnerAngle(20.0f);
    spot.SetSpotOuterAngle(35.0f);
    ASSERT_NE(spot.falloffA, 0.0f);
    drawer->SetLight(0, 5, 0, &point);
    drawer->SetLight(0, 5, 0, &spot);
    drawer->SetLight(0, 5, 0, &sun);

    Material m("plain");
    drawer->ApplyMaterial(&m);
    const GLuint program = m.front->glslProgram;
    ASSERT_NE(program, 0u);
    auto intAt = [&](const char* name) {
        GLint v = -1;
        glGetUniformiv(program, glGetUniformLocation(program, name), &v);
        return v;
    };
    auto floatAt = [&](const char* name) {
        GLfloat v = -1;
        glGetUniformfv(program, glGetUniformLocation(program, name), &v);
        return v;
    };
    // The generated text declares the kinds without reading them, so the
    // linker drops them: they are checked in the table.
    const ShaderPrograms& table = drawer->Programs();
    EXPECT_EQ(table.lights[0].kind, 1);
    EXPECT_EQ(table.lights[1].kind, 2);
    EXPECT_EQ(table.lights[2].kind, 0);
    EXPECT_EQ(intAt("numLights"), 3);
    EXPECT_FLOAT_EQ(floatAt("lightFalloffA[0]"), 0.0f);
    EXPECT_FLOAT_EQ(floatAt("lightFalloffA[1]"), spot.falloffA);
    EXPECT_FLOAT_EQ(floatAt("lightFalloffB[1]"), spot.falloffB);

    // No scene lights: the programs fall back to the two default lights.
    BeginShadedFrame();
    EXPECT_EQ(drawer->GetLightsAdded(), 0);
    drawer->ApplyMaterial(&m);
    EXPECT_EQ(intAt("numLights"), 2);
    drawer->SetShaderPrograms(false);
}
