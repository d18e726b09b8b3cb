// The generated programs judged by Mesa's compilers on an off-screen context:
// every text compiles, links or loads, the cache generates a material's
// programs once, freed names wait for the next drawing, and the per-draw
// uniforms reach the linked program.

#include "draw/Draw3D.h"
#include "draw/Shader.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/gl/GLEntryPoints.h"
#include "draw/gl/ShaderPrograms.h"
#include "foundation/Attribute.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "platform/GLContext.h"
#include "support/Headless.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A drawer in a chosen shading kind (2 ARB programs, 3 GLSL) with eight units.
class ProgramDrawer : public Draw3D {
public:
    // BindMaterialPrograms follows this answer, so a test switches families by assigning kind
    // before its next bind.
    int GetCurrentProgramKind() override { return kind; }
    // The argument is ignored, so both families get the same eight units, more than enough for the
    // one or two channels these tests turn on.
    int GetTextureUnitCountOf(int) override { return 8; }
    int kind = 3;
};

// Owns a real 64 by 64 context together with the entry point table looked up from it and the
// ShaderPrograms under test. The drawer is a stub that answers the kind and the unit count, so
// tests call ShaderPrograms directly rather than going through a whole drawing.
class ShaderMesa : public HeadlessTest {
protected:
    // The order matters: the version and extension strings can be read only while a context is
    // current, and the look-up needs both strings before ShaderPrograms gets the table. A fatal
    // failure here makes gtest skip the test body, though TearDown still runs.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        context = plat::CreateOffscreenGLContext(64, 64);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(plat::MakeGLContextCurrent(context));
        int major = 1, minor = 0;
        Draw3DOpenGL::ParseVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), &major, &minor);
        Draw3DOpenGL::LookUpEntryPoints(&entry, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), major,
                                        minor, &caps);
        programs = std::make_unique<ShaderPrograms>(&drawer, entry);
        ASSERT_TRUE(programs->UseEntryPoints(caps.arbVertexPrograms, caps.arbFragmentPrograms, caps.glsl));
        // Most tests run in both families, so a context lacking either one stops here instead of
        // failing later in every bind.
        ASSERT_TRUE(programs->glsl);
        ASSERT_TRUE(programs->arbFragmentPrograms);
        // The names never receive an image. Binding needs a non-zero name, and no test here draws
        // with these textures and reads the pixels back.
        flat.glName = NewTexture();
        cube.glName = NewTexture();
        // Queue counts are compared with exact numbers below, so nothing queued by an earlier test
        // may remain.
        ClearShaderDeletionQueues();
        InstallShaderServices();
    }

    void TearDown() override
    {
        // The programs go while their context is still current, so any GL call made on the way has
        // a context to act on. The queues are cleared next, because names from this context would
        // mean nothing, or something else, in the one the next test creates.
        programs.reset();
        ClearShaderDeletionQueues();
        plat::MakeGLContextCurrent(nullptr);
        plat::DestroyGLContext(context);
        HeadlessTest::TearDown();
    }

    // Returns a non-zero name, since GL keeps zero for the default texture. The name is not
    // deleted separately but goes with the context.
    uint32_t NewTexture()
    {
        auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(plat::GetGLProcAddress("glGenTextures"));
        GLuint name = 0;
        gen(1, &name);
        return name;
    }

    // The caller spells out the function type and nothing checks it against the real signature, so
    // a wrong argument list here compiles and fails at the call.
    template <typename F>
    F Proc(const char* name)
    {
        return reinterpret_cast<F>(plat::GetGLProcAddress(name));
    }

    // A material with one texture channel (-1: none) set up so that the
    // channel gets a unit in both program families.
    std::unique_ptr<Material> WithChannel(int channel, bool cubeEnvironment = false)
    {
        auto m = std::make_unique<Material>("m");
        MaterialProperties& p = *m->front;
        // With the lock on, the ambient colour is derived from the diffuse result. It is switched
        // off so that the ambient channel counts for itself.
        p.lockAmbientToDiffuse = false;
        p.emissiveFactor = 0.5f;
        p.emissiveColor = {40, 20, 10, 255};
        // The ARB generator gives a transparency texture no unit on an opaque material.
        p.transparent = true;
        // An exponent of 1 leaves the power step out of the GLSL fragment text; 2 makes the
        // compilers see it as well.
        p.brilliance = 2.0f;
        if (channel >= 0) {
            p.channels[channel].inUse = true;
            // The flag matters for the environment channel alone; the others get the flat texture.
            // The material points at the fixture's own objects, so changing flat or cube later
            // also changes what the next bind finds.
            p.channels[channel].texture = channel == CHANNEL_ENVIRONMENT && cubeEnvironment ? &cube : &flat;
        }
        return m;
    }

    // A uniform that the linker dropped has location -1, and the answer then stays at -99. A
    // comparison with a real count therefore fails instead of passing by accident.
    int UniformInt(uint32_t program, const char* name)
    {
        GLint value = -99;
        GLint location = Proc<GLint (*)(GLuint, const GLchar*)>("glGetUniformLocation")(program, name);
        if (location >= 0) Proc<void (*)(GLuint, GLint, GLint*)>("glGetUniformiv")(program, location, &value);
        return value;
    }

    // The assertion leaves this helper but not the calling test, which goes on with its array
    // unchanged and is already marked as failed. The array must hold every component of the
    // uniform: four floats for a vec4, one for a single array element.
    void UniformFloats(uint32_t program, const char* name, float* out)
    {
        GLint location = Proc<GLint (*)(GLuint, const GLchar*)>("glGetUniformLocation")(program, name);
        ASSERT_GE(location, 0) << name;
        Proc<void (*)(GLuint, GLint, GLfloat*)>("glGetUniformfv")(program, location, out);
    }

    plat::GLContext* context = nullptr;
    ProgramDrawer drawer;
    GLEntryPoints entry;
    Draw3DOpenGL::Capabilities caps;
    std::unique_ptr<ShaderPrograms> programs;
    TextureObject flat{false};
    TextureObject cube{true};
};

} // namespace

// Binding succeeds only when both texts compiled (or loaded), the GLSL pair
// linked and every sampler the fragment text declares is one the linked
// program reads.
TEST_F(ShaderMesa, EveryTextureChannelCompilesLinksAndLoads)
{
    struct Case {
        int channel;
        bool cube;
    };
    // Channel -1 is the bare material. The environment appears twice because a flat and a cube
    // texture need different sampler types and lookups.
    const Case cases[] = {{-1, false},
                          {CHANNEL_AMBIENT, false},
                          {CHANNEL_DIFFUSE, false},
                          {CHANNEL_SPECULAR, false},
                          {CHANNEL_EMISSIVE, false},
                          {CHANNEL_TRANSPARENCY, false},
                          {CHANNEL_BUMPMAP, false},
                          {CHANNEL_ENVIRONMENT, false},
                          {CHANNEL_ENVIRONMENT, true},
                          {CHANNEL_NORMALMAP, false}};
    for (int kind : {3, 2}) {
        drawer.kind = kind;
        for (const Case& c : cases) {
            auto m = WithChannel(c.channel, c.cube);
            SCOPED_TRACE(testing::Message() << "kind " << kind << " channel " << c.channel << (c.cube ? " cube" : ""));
            EXPECT_TRUE(programs->BindMaterialPrograms(m->front.get(), m.get()));
            // The fragment shader sits in a different slot for each family. An empty slot gives a
            // null pointer, and the assertion then stops the test before it is used.
            auto* fragment = dynamic_cast<Shader*>(m->front->GetDrawingObject(kind == 3 ? 6 : 4));
            ASSERT_NE(fragment, nullptr);
            EXPECT_FALSE(fragment->failed);
            // The normal map has no effect on the ARB programs but still takes a unit.
            if (c.channel >= 0) {
                // A generator that ignored the texture would still produce a program that binds,
                // so the channel must also be marked as used.
                EXPECT_TRUE(fragment->channelUsed[c.channel]);
            }
        }
    }
    // A refused ARB program reports itself in a message box, so an empty list means that none of
    // the twenty binds above complained.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShaderMesa, LockedDiffuseBlendModesCompile)
{
    // Three blend modes, three alpha modes, two weights, two lock states and two families make 72
    // binds. Each uses a new material, so each has to generate its own pair of texts.
    for (int blend : {BLEND_DECAL, BLEND_DARKEN, BLEND_LIGHTEN})
        for (int alpha : {ALPHA_NONE, ALPHA_LAYER, ALPHA_FINAL})
            for (int percent : {50, 100})
                for (bool lock : {false, true})
                    for (int kind : {3, 2}) {
                        drawer.kind = kind;
                        auto m = WithChannel(CHANNEL_DIFFUSE);
                        MaterialProperties& p = *m->front;
                        // WithChannel leaves the lock off. The locked state is tried too because
                        // it writes the ambient term from the blended diffuse colour, which is
                        // different text.
                        p.SetLockAmbientDiffuse(lock);
                        p.channels[CHANNEL_DIFFUSE].blendMode = blend;
                        p.channels[CHANNEL_DIFFUSE].alphaMode = alpha;
                        p.channels[CHANNEL_DIFFUSE].percent = percent;
                        EXPECT_TRUE(programs->BindMaterialPrograms(&p, m.get()))
                            << "kind " << kind << " blend " << blend << " alpha " << alpha << " percent " << percent
                            << " lock " << lock;
                    }
}

TEST_F(ShaderMesa, ProgramsAreGeneratedOnceUntilTheMaterialIsFreed)
{
    auto m = WithChannel(CHANNEL_DIFFUSE);
    MaterialProperties& p = *m->front;
    for (int i = 0; i < 3; i++) ASSERT_TRUE(programs->BindMaterialPrograms(&p, m.get()));
    // Two generations are one vertex and one fragment text; the second and third binds added none.
    EXPECT_EQ(programs->generations, 2);
    const uint32_t program = p.glslProgram;
    auto* vertex = dynamic_cast<Shader*>(p.GetDrawingObject(SHADER_SLOT_VERTEX_GLSL));
    auto* fragment = dynamic_cast<Shader*>(p.GetDrawingObject(SHADER_SLOT_FRAGMENT_GLSL));
    ASSERT_TRUE(vertex && fragment && program);
    // The names are copied while the material still holds its shader objects, since they are
    // needed after FreeDrawObjects.
    const uint32_t shaders[2] = {vertex->glId, fragment->glId};

    // Freeing queues the names; they live until the next drawing drains them.
    auto isShader = Proc<GLboolean (*)(GLuint)>("glIsShader");
    auto isProgram = Proc<GLboolean (*)(GLuint)>("glIsProgram");
    p.FreeDrawObjects();
    EXPECT_EQ(QueuedShaderDeletionCount(0), 2);
    EXPECT_EQ(QueuedShaderDeletionCount(1), 1);
    // GL only flags a program for deletion while it is current, and its attached shaders stay with
    // it. Without this call the names would still exist after the drain and the checks below would
    // fail.
    Proc<void (*)(GLuint)>("glUseProgram")(0);
    EXPECT_TRUE(isShader(shaders[0]) && isShader(shaders[1]) && isProgram(program));
    programs->DrainDeletionQueues();
    EXPECT_EQ(QueuedShaderDeletionCount(0) + QueuedShaderDeletionCount(1), 0);
    EXPECT_FALSE(isShader(shaders[0]) || isShader(shaders[1]) || isProgram(program));

    ASSERT_TRUE(programs->BindMaterialPrograms(&p, m.get()));
    // The freed material needs a new pair, so the count goes from 2 to 4. The program name is
    // checked only for being non-zero, because GL may hand out a deleted name again.
    EXPECT_EQ(programs->generations, 4);
    EXPECT_NE(p.glslProgram, 0u);
}

TEST_F(ShaderMesa, FailedProgramStaysFailedWithoutRegenerating)
{
    drawer.kind = 2;
    auto m = WithChannel(-1);
    MaterialProperties& p = *m->front;
    ASSERT_TRUE(programs->BindMaterialPrograms(&p, m.get()));
    auto* fragment = dynamic_cast<Shader*>(p.GetDrawingObject(SHADER_SLOT_FRAGMENT_ARB));
    // The generated text is valid, so the failure is set by hand on a pair that has already
    // loaded.
    fragment->failed = true;
    EXPECT_FALSE(programs->BindMaterialPrograms(&p, m.get()));
    EXPECT_FALSE(programs->BindMaterialPrograms(&p, m.get()));
    // Still the first pair: a failed shader is not generated again on each bind, which would
    // otherwise repeat the work and the error every frame.
    EXPECT_EQ(programs->generations, 2);
    EXPECT_FALSE(programs->boundFragment.bound);

    // ARB program ids come from the drawer's counter and are never reused.
    auto other = WithChannel(-1);
    ASSERT_TRUE(programs->BindMaterialPrograms(other->front.get(), other.get()));
    // The first material's pair took ids 1 and 2, so the second material's vertex program gets 3,
    // even though the first pair is now marked as failed.
    EXPECT_EQ(dynamic_cast<Shader*>(other->front->GetDrawingObject(SHADER_SLOT_VERTEX_ARB))->glId, 3u);
}

TEST_F(ShaderMesa, RefusedARBFragmentReportsPositionAndLine)
{
    const char* text = "!!ARBfp1.0\n# two\nBOGUS R0;\nEND\n";
    EXPECT_FALSE(programs->LoadShaderProgram(PROGRAM_FRAGMENT_ARB, 90, text));
    ASSERT_EQ(Boxes().size(), 1u);
    int position = -1, line = -1;
    // sscanf returns the number of values it converted, so 2 means the wording matched up to both
    // numbers. The exact position is left to the driver and only bounded below.
    ASSERT_EQ(std::sscanf(Boxes()[0].text.c_str(), "SHADER_FRAGMENT_ARB Program failed to load, position %d line %d",
                          &position, &line),
              2)
        << Boxes()[0].text;
    EXPECT_GT(position, 0);
    EXPECT_LT(position, int(std::strlen(text)));
    EXPECT_EQ(line, ProgramErrorLine(text, position));

    EXPECT_FALSE(programs->LoadShaderProgram(PROGRAM_VERTEX_ARB, 91, "!!ARBvp1.0\nBOGUS;\nEND\n"));
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "SHADER_VERTEX_ARB Program failed to load");

    // A GLSL compile error is silent.
    drawer.kind = 3;
    // A GLSL load needs a shader object that GL itself created, whereas the ARB ids above are
    // plain numbers picked by the test. The box count must stay at 2 after the failed compile, and
    // a null text is refused as well.
    uint32_t shader = Proc<GLuint (*)(GLenum)>("glCreateShader")(GL_FRAGMENT_SHADER);
    EXPECT_FALSE(programs->LoadShaderProgram(PROGRAM_FRAGMENT_GLSL, int(shader), "void main() { bogus; }\n"));
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_FALSE(programs->LoadShaderProgram(PROGRAM_FRAGMENT_GLSL, int(shader), nullptr));
}

// Looking up for a context that offers less keeps nothing of the last one,
// and a family called listed that the table cannot serve stays off.
TEST_F(ShaderMesa, LookingUpAgainKeepsNothingOfTheLastContext)
{
    // The entries must be filled to begin with, or finding them empty afterwards would prove
    // nothing.
    ASSERT_TRUE(entry.CreateShader && entry.BindProgramARB && entry.ActiveTexture);
    // The real context is unchanged and could still supply these functions. The look-up has to go
    // by the version and extensions it is told, and clear what it filled before.
    Draw3DOpenGL::LookUpEntryPoints(&entry, "", 1, 1, &caps);
    EXPECT_FALSE(caps.glsl || caps.arbVertexPrograms || caps.arbFragmentPrograms || caps.multitexture ||
                 caps.frameBufferObjects || caps.mipmapGeneration);
    EXPECT_FALSE(entry.CreateShader || entry.BindProgramARB || entry.ActiveTexture || entry.GenFramebuffersEXT);

    // All three families are requested, but the programs work from the fixture's table, which is
    // now empty. The request must therefore fail and leave every flag off, and binding then fails
    // in both kinds.
    EXPECT_FALSE(programs->UseEntryPoints(true, true, true));
    EXPECT_FALSE(programs->glsl || programs->arbVertexPrograms || programs->arbFragmentPrograms);
    for (int kind : {3, 2}) {
        drawer.kind = kind;
        auto m = WithChannel(CHANNEL_DIFFUSE);
        EXPECT_FALSE(programs->BindMaterialPrograms(m->front.get(), m.get())) << kind;
    }
}

TEST(ProgramErrorLine, CountsNewlinesBeforeThePosition)
{
    // Position 10 is the third newline itself, which does not lie before the position, so two are
    // counted. The next check passes a position far beyond the end, where counting stops with the
    // text.
    EXPECT_EQ(ProgramErrorLine("ab\ncd\nefgh\nij", 10), 2);
    EXPECT_EQ(ProgramErrorLine("a\nb", 1000), 1);
    EXPECT_EQ(ProgramErrorLine("a\nb", 0), 0);
}

TEST_F(ShaderMesa, LightCountAndArraysStopAtEight)
{
    auto m = WithChannel(-1);
    MaterialProperties& p = *m->front;
    ASSERT_TRUE(programs->BindMaterialPrograms(&p, m.get()));
    // No light has been added yet, so the count is that of the two default lights.
    EXPECT_EQ(UniformInt(p.glslProgram, "numLights"), 2);

    // The falloffs run from 0.5 to 10.5, one value per light. Slot 7 must hold 7.5 from the eighth
    // light; any other value would mean that a later light had overwritten it.
    for (int i = 0; i < 11; i++) programs->AddLight(2, 0.5f + i, 0.25f);
    ASSERT_TRUE(programs->BindMaterialPrograms(&p, m.get()));
    EXPECT_EQ(UniformInt(p.glslProgram, "numLights"), 8);
    float a[8] = {};
    UniformFloats(p.glslProgram, "lightFalloffA[7]", a);
    EXPECT_FLOAT_EQ(a[0], 7.5f);
}

TEST_F(ShaderMesa, ViewHalfAngleOfAViewAlongMinusZ)
{
    // The environment lookup is what makes the fragment text read viewHalfAngle. On a material
    // without it the linker could drop the uniform, and UniformFloats would find no location.
    auto m = WithChannel(CHANNEL_ENVIRONMENT);
    Float4x4 view;
    view.m[10] = -1.0f;
    // The matrix has to be set before the bind, which is when the uniform is filled in.
    drawer.SetViewMatrix(view);
    ASSERT_TRUE(programs->BindMaterialPrograms(m->front.get(), m.get()));
    float h[4] = {};
    UniformFloats(m->front->glslProgram, "viewHalfAngle", h);
    EXPECT_FLOAT_EQ(h[0], 0.0f);
    EXPECT_FLOAT_EQ(h[1], 0.0f);
    EXPECT_FLOAT_EQ(h[2], 1.0f);
    EXPECT_FLOAT_EQ(h[3], -1.0f);
}

TEST_F(ShaderMesa, MissingTextureNameDrawsWithoutPrograms)
{
    auto m = WithChannel(CHANNEL_DIFFUSE);
    // The material already points at flat, so the bind sees the name as zero.
    flat.glName = 0;
    EXPECT_FALSE(programs->BindMaterialPrograms(m->front.get(), m.get()));
    EXPECT_EQ(programs->currentGLSLProgram, 0u);
}

// The programs shade: a red material lit head-on by default light 0 draws a
// red quad, through the GLSL pair and through the ARB pair alike.
TEST_F(ShaderMesa, RedMaterialDrawsRedThroughEitherKind)
{
    for (int kind : {3, 2}) {
        drawer.kind = kind;
        Material red("red");
        MaterialProperties& p = *red.front;
        // With ambient and specular at zero, only the diffuse term is left. The normal and the
        // light direction are both +z, so their dot product is 1 and the centre should come out as
        // full red.
        p.diffuseColor = {255, 0, 0, 255};
        p.diffuseFactor = 1.0f;
        p.ambientFactor = 0.0f;
        p.specularFactor = 0.0f;

        // The blue background tells an undrawn pixel from a black one, and lets the corner show
        // that the quad stayed within its bounds.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // With identity matrices the vertices are already clip coordinates, so the quad from -0.5
        // to 0.5 covers pixels 16 to 48 of 64. Pixel 32 lies inside it and pixel 2 outside.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);  // white, from +z
        // The ARB text reads the light direction from environment parameter 0.
        Proc<void (*)(GLenum, GLuint, GLfloat, GLfloat, GLfloat, GLfloat)>("glProgramEnvParameter4fARB")(
            GL_FRAGMENT_PROGRAM_ARB, 0, 0.0f, 0.0f, 1.0f, 0.0f);
        ASSERT_TRUE(programs->BindMaterialPrograms(&p, &red)) << kind;
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glVertex3f(-0.5f, -0.5f, 0);
        glVertex3f(0.5f, -0.5f, 0);
        glVertex3f(0.5f, 0.5f, 0);
        glVertex3f(-0.5f, 0.5f, 0);
        glEnd();
        glFinish();
        GLubyte centre[4] = {}, corner[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        EXPECT_GE(centre[0], 250) << "kind " << kind;
        EXPECT_LE(centre[1], 5) << "kind " << kind;
        EXPECT_LE(centre[2], 5) << "kind " << kind;
        EXPECT_EQ(corner[2], 255) << "kind " << kind;
        EXPECT_EQ(corner[0], 0) << "kind " << kind;
        // Both rounds share one context, and a GLSL program left current would take precedence
        // over the ARB pair of the next round.
        programs->SetShaderPrograms(true);
        programs->SetShaderPrograms(false);
        programs->BindProgram(0, PROGRAM_VERTEX_ARB, 0);
        programs->BindProgram(0, PROGRAM_FRAGMENT_ARB, 0);
    }
}

// A texture whose sample never reaches the output leaves its sampler out of
// the linked program; the material still draws with its programs.
TEST_F(ShaderMesa, UnreadSamplerDoesNotDropThePrograms)
{
    // An environment at 100 percent replaces the whole lit colour, so the diffuse sample no longer
    // affects the output and the linker may drop its sampler.
    auto full = WithChannel(CHANNEL_DIFFUSE);
    full->front->channels[CHANNEL_ENVIRONMENT].inUse = true;
    full->front->channels[CHANNEL_ENVIRONMENT].texture = &cube;  // 100 percent
    EXPECT_TRUE(programs->BindMaterialPrograms(full->front.get(), full.get()));

    auto diagnostic = WithChannel(CHANNEL_SPECULAR);
    // This diagnostic output writes the normal as the colour, which leaves the specular sample
    // unread in the same way.
    diagnostic->attributes->Add(new Attribute("finalColor"));
    diagnostic->attributes->FindAttribute("finalColor")->SetString("normal");
    EXPECT_TRUE(programs->BindMaterialPrograms(diagnostic->front.get(), diagnostic.get()));
}
