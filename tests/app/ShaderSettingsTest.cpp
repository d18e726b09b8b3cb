// The view preferences' shader choices reach the OpenGL drawer: each choice
// is applied, a material is drawn, and the GL state read back shows the
// programs of that kind bound (or none).
#include "app/ShaderSettings.h"
#include "draw/Material.h"
#include "draw/Shader.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/ShaderPrograms.h"
#include "model/ViewParams.h"
#include "platform/GLContext.h"
#include "draw/OffscreenDrawerTest.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ShaderSettings : public OffscreenDrawerTest {
protected:
    void SetUp() override
    {
        savedOptions = theViewOptions;
        OffscreenDrawerTest::SetUp();
        if (HasFatalFailure()) return;
        ClearShaderDeletionQueues();
        InstallShaderServices();
    }
    void TearDown() override
    {
        OffscreenDrawerTest::TearDown();
        theMaterialServices.queueGLDeletion = nullptr;
        theViewOptions = savedOptions;
    }

    // A new drawing with one shaded frame and a plain material applied.
    void DrawMaterial()
    {
        drawer->EndDraw(nullptr);
        drawer->BeginDraw(nullptr);
        FrameView view;
        view.x1 = view.y1 = kSize;
        drawer->BeginFrame(&view);
        drawer->Clear(0, true, true);
        drawer->SetupPass(nullptr, 2, 0);
        Material m("plain");
        m.front->diffuseColor = {200, 100, 50, 255};
        drawer->ApplyMaterial(&m);
        glFinish();
    }

    ViewOptionSets savedOptions;
};

TEST_F(ShaderSettings, EachChoiceChangesWhatTheDrawerDrawsWith)
{
    const bool arb = drawer->GetCapabilities().arbVertexPrograms && drawer->GetCapabilities().arbFragmentPrograms;
    ASSERT_TRUE(drawer->Programs().glsl);
    struct Case {
        bool useShaders, preferGLSL;
        int kind;  // 0 fixed-function materials, 2 ARB programs, 3 GLSL
    } cases[] = {
        {true, true, 3}, {true, false, 2}, {false, false, 0}, {false, true, 0}, {true, true, 3}, {false, true, 0},
        {true, false, 2},
    };
    for (const Case& c : cases) {
        if (c.kind == 2 && !arb) continue;
        theViewOptions.workspace.useShaders = c.useShaders;
        theViewOptions.workspace.preferGLSL = c.preferGLSL;
        ApplyShaderSettings(drawer.get());
        DrawMaterial();
        const std::string name = std::string(c.useShaders ? "shaders" : "no shaders") +
                                 (c.preferGLSL ? ", GLSL" : ", ARB");
        EXPECT_EQ(drawer->GetCurrentProgramKind(), c.kind) << name;
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program != 0, c.kind == 3) << name;
        if (arb) {
            EXPECT_EQ(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB) == GL_TRUE, c.kind == 2) << name;
        }
    }
    ApplyShaderSettings(nullptr);  // nothing to apply to
}

} // namespace
