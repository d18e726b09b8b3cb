/*
 * Gives a material a vertex and a fragment program, in ARB or GLSL form according to the drawer's
 * current program kind, and prepares GL for drawing with them. UseEntryPoints has to run first,
 * because loading, binding and deletion all test the capability flags it sets.
 * BindMaterialPrograms then leads: it fetches or creates the two shader objects in the material's
 * slots, has new text generated and loaded, links or binds the pair and calls SetupState on both.
 * When a step fails it unbinds and answers false. Lights gathered through AddLight reach GLSL
 * programs as uniforms in FragmentShader::SetupState.
 */
#include "draw/gl/ShaderPrograms.h"

#include "foundation/Messages.h"
#include "draw/Draw3D.h"
#include "draw/Shader.h"
#include "draw/gl/GLEntryPoints.h"
#include "draw/Material.h"
#include "model/TextureObject.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The drawer's deleters for the program-wide queues; set while draining.
const GLEntryPoints* drainingGL = nullptr;

// The drain takes plain functions with only a name as argument, so the entry table has to reach
// this one through drainingGL. With no table set, the call does nothing.
void DeleteQueuedShader(uint32_t name)
{
    if (drainingGL && drainingGL->DeleteShader) drainingGL->DeleteShader(name);
}

void DeleteQueuedProgram(uint32_t name)
{
    if (drainingGL && drainingGL->DeleteProgram) drainingGL->DeleteProgram(name);
}

} // namespace

// The result counts from zero. For the text "a\nb", position 1 gives 0 because the loop does not
// run, and position 4 looks at three characters, finds one newline and gives 1. Null text also
// gives 0.
int ProgramErrorLine(const char* text, int position)
{
    if (!text) return 0;
    int line = 0;
    for (int i = 0; i < position - 1 && text[i]; i++)
        if (text[i] == '\n') line++;
    return line;
}

ShaderPrograms::ShaderPrograms(Draw3D* d, const GLEntryPoints& entry) : drawer(d), gl(entry) {}

ShaderPrograms::~ShaderPrograms() = default;

bool ShaderPrograms::UseEntryPoints(bool arbVertexListed, bool arbFragmentListed, bool glslListed)
{
    const GLEntryPoints& f = gl;
    // The two ARB entry points serve both targets, so the fragment flag below needs no pointer
    // test of its own. It does require the vertex flag, so arbFragmentPrograms never holds without
    // arbVertexPrograms.
    arbVertexPrograms = arbVertexListed && f.BindProgramARB && f.ProgramStringARB;
    arbFragmentPrograms = arbFragmentListed && arbVertexPrograms;
    // Every GLSL entry point called in this file is tested here, and the other methods call them
    // without a null test once glsl is on. A newly used entry point has to join this list.
    const bool shaders = f.CreateShader && f.ShaderSource && f.CompileShader && f.GetShaderiv && f.CreateProgram &&
                         f.AttachShader && f.LinkProgram && f.GetProgramiv && f.UseProgram && f.GetUniformLocation &&
                         f.Uniform1i && f.Uniform1iv && f.Uniform1fv && f.Uniform4fv && f.DeleteShader &&
                         f.DeleteProgram;
    glsl = glslListed && shaders;
    return arbVertexPrograms || glsl;
}

void ShaderPrograms::AddLight(int32_t kind, float falloffA, float falloffB)
{
    // Lights past the eighth are counted but not stored. After ten calls lightsAdded is 10 and the
    // array holds the first eight, so readers must clamp the count before indexing.
    if (lightsAdded >= 0 && lightsAdded < kMaxLights) lights[lightsAdded] = {kind, falloffA, falloffB};
    lightsAdded++;
}

// --- Loading -----------------------------------------------------------------------

bool ShaderPrograms::LoadShaderProgram(int kind, int id, const char* text)
{
    if (!text) return false;
    const GLEntryPoints& f = gl;
    if ((kind == PROGRAM_VERTEX_ARB && arbVertexPrograms) || (kind == PROGRAM_FRAGMENT_ARB && arbFragmentPrograms)) {
        GLenum target = kind == PROGRAM_VERTEX_ARB ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
        // The text is loaded into whatever program is bound to the target, so the bind must come
        // first. The program stays bound afterwards, and boundVertex and boundFragment are not
        // told of it.
        f.BindProgramARB(target, GLuint(id));
        f.ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
        GLint position = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        // GL sets the error position to -1 when the text was accepted. Any other value is the
        // place in the text where loading stopped, and ProgramErrorLine turns it into a line for
        // the message.
        if (position == -1) return true;
        if (kind == PROGRAM_VERTEX_ARB)
            ShowMessage("SHADER_VERTEX_ARB Program failed to load");
        else
            ShowMessagef("SHADER_FRAGMENT_ARB Program failed to load, position %d line %d", position,
                         ProgramErrorLine(text, position));
        return false;
    }
    if ((kind == PROGRAM_VERTEX_GLSL || kind == PROGRAM_FRAGMENT_GLSL) && glsl) {
        // Here id is the name of a shader object made by CreateShader. The null length array tells
        // GL that the source ends at its terminating zero. A compile failure is only answered,
        // without a message.
        const GLchar* source = text;
        f.ShaderSource(GLuint(id), 1, &source, nullptr);
        f.CompileShader(GLuint(id));
        GLint compiled = GL_FALSE;
        f.GetShaderiv(GLuint(id), GL_COMPILE_STATUS, &compiled);
        return compiled == GL_TRUE;
    }
    return false;
}

// --- Binding -----------------------------------------------------------------------

void ShaderPrograms::UnbindTargets(bool fragment)
{
    const GLEntryPoints& f = gl;
    if (fragment) {
        if (arbFragmentPrograms) {
            // Name 0 is the default program of the target. Only the ARB targets are touched here;
            // a GLSL program is released with UseProgram(0) by the callers that need it.
            f.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
        boundFragment.bound = false;
    } else {
        if (arbVertexPrograms) {
            f.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
            glDisable(GL_VERTEX_PROGRAM_ARB);
        }
        boundVertex.bound = false;
    }
}

bool ShaderPrograms::BindProgram(uint32_t glslProgram, int kind, int id)
{
    const GLEntryPoints& f = gl;
    const bool fragmentSide = kind == PROGRAM_FRAGMENT_NV || kind == PROGRAM_FRAGMENT_ARB || kind == PROGRAM_FRAGMENT_GLSL;
    // An id below 1 means unbind, and the kind then serves only to pick the side. GL is called
    // only if the record says something is bound, so repeated unbinding costs nothing, and the
    // answer is true either way.
    if (id < 1) {
        if (fragmentSide) {
            if (boundFragment.bound) UnbindTargets(true);
            boundFragment.bound = false;
        } else {
            if (boundVertex.bound) UnbindTargets(false);
            boundVertex.bound = false;
        }
        return true;
    }

    BoundProgram& record = fragmentSide ? boundFragment : boundVertex;
    bool done = false;
    if (kind == PROGRAM_VERTEX_ARB && arbVertexPrograms) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        f.BindProgramARB(GL_VERTEX_PROGRAM_ARB, GLuint(id));
        done = true;
    } else if (kind == PROGRAM_FRAGMENT_ARB && arbFragmentPrograms) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        f.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, GLuint(id));
        done = true;
    } else if ((kind == PROGRAM_VERTEX_GLSL || kind == PROGRAM_FRAGMENT_GLSL) && glsl) {
        // For GLSL, binding means attaching: the shader has no effect until the program is linked
        // and put in use, which BindMaterialPrograms does afterwards.
        f.AttachShader(glslProgram, GLuint(id));
        done = true;
    }
    if (done) {
        bool isGLSL = kind == PROGRAM_VERTEX_GLSL || kind == PROGRAM_FRAGMENT_GLSL;
        // The record keeps a program name for GLSL kinds only. ARB callers pass uint32_t(-1) as a
        // filler, and it is stored as 0.
        record = {kind, id, isGLSL ? glslProgram : 0, true};
        return true;
    }
    // The capability is missing: the kind's side is unbound and the vertex
    // targets are left unbound.
    record.bound = false;
    if (arbVertexPrograms) {
        f.BindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    }
    return false;
}

bool ShaderPrograms::SetShaderPrograms(bool on)
{
    const bool previous = enabled;
    // An unchanged switch makes no GL calls. The previous value is answered in both cases, so a
    // caller can hand it back later to restore the switch.
    if (on == enabled) return previous;
    const int kind = drawer ? drawer->GetCurrentProgramKind() : 0;
    const GLEntryPoints& f = gl;
    // The drawer's program kind decides which targets follow the switch: 1 for the vendor targets,
    // 2 for ARB and 3 for GLSL. Without a drawer the kind is 0 and only the flag changes.
    if (kind == 1) {
        // Vendor programs: never listed, but their targets follow the switch.
        on ? glEnable(GL_VERTEX_PROGRAM_NV) : glDisable(GL_VERTEX_PROGRAM_NV);
        on ? glEnable(GL_FRAGMENT_PROGRAM_NV) : glDisable(GL_FRAGMENT_PROGRAM_NV);
    } else if (kind == 2 && arbVertexPrograms) {
        if (on) {
            glEnable(GL_VERTEX_PROGRAM_ARB);
            if (arbFragmentPrograms) glEnable(GL_FRAGMENT_PROGRAM_ARB);
        } else {
            glDisable(GL_VERTEX_PROGRAM_ARB);
            if (arbFragmentPrograms) glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
    } else if (kind == 3 && !on && glsl) {
        f.UseProgram(0);
        currentGLSLProgram = 0;
    }
    enabled = on;
    return previous;
}

void ShaderPrograms::DrainDeletionQueues()
{
    // The table is set only for the length of the drain. Without GLSL it stays null, and the two
    // callbacks then make no GL calls.
    drainingGL = glsl ? &gl : nullptr;
    DrainShaderDeletionQueues(DeleteQueuedShader, DeleteQueuedProgram);
    drainingGL = nullptr;
}

bool ShaderPrograms::BindMaterialPrograms(MaterialProperties* p, const Material* material)
{
    if (!p || !drawer) return false;
    const int shadingKind = drawer->GetCurrentProgramKind();
    const bool useGLSL = shadingKind == 3;
    // GLSL needs its single flag, while the ARB path needs both the vertex and the fragment
    // capability, since a material is drawn with the pair or with neither. Any other program kind
    // goes to fixed-function drawing.
    if (useGLSL ? !glsl : !(shadingKind == 2 && arbVertexPrograms && arbFragmentPrograms)) return false;
    const GLEntryPoints& f = gl;

    // 1-2. The cached objects, made on first use.
    const int vertexSlot = useGLSL ? SHADER_SLOT_VERTEX_GLSL : SHADER_SLOT_VERTEX_ARB;
    const int fragmentSlot = useGLSL ? SHADER_SLOT_FRAGMENT_GLSL : SHADER_SLOT_FRAGMENT_ARB;
    // The cast gives null for an empty slot and also for an object that is not a Shader. In both
    // cases a new object takes the slot, and whatever object the slot call hands back is deleted.
    auto* vertex = dynamic_cast<Shader*>(p->GetDrawingObject(vertexSlot));
    if (!vertex) {
        if (useGLSL)
            vertex = new VertexShaderGLSL(f.CreateShader(GL_VERTEX_SHADER));
        else
            vertex = new VertexShaderARB(uint32_t(nextARBProgramId++));
        delete p->SetDrawingObjectSlot(vertex, vertexSlot);
    }
    auto* fragment = dynamic_cast<Shader*>(p->GetDrawingObject(fragmentSlot));
    if (!fragment) {
        if (useGLSL)
            fragment = new FragmentShaderGLSL(f.CreateShader(GL_FRAGMENT_SHADER));
        else
            fragment = new FragmentShaderARB(uint32_t(nextARBProgramId++));
        delete p->SetDrawingObjectSlot(fragment, fragmentSlot);
    }

    // 3-4. Generate and load once.
    auto generate = [&](Shader* object) {
        if (!object->needsGeneration) return false;
        object->GenerateProgram(drawer, p, material);
        generations++;
        if (!object->glId || !LoadShaderProgram(object->programKind, int(object->glId), object->programText.c_str()))
            object->failed = true;
        return true;
    };
    // Both results are taken in separate statements, so the fragment program is generated even
    // when the vertex program has just failed.
    const bool vertexNew = generate(vertex);
    const bool fragmentNew = generate(fragment);

    bool result = false;
    if (!vertex->needsGeneration && !vertex->failed && !fragment->needsGeneration && !fragment->failed) {
        if (useGLSL) {
            // 6. Attach, link when anything changed, use.
            uint32_t program = p->glslProgram;
            const bool programNew = program == 0;
            if (programNew) {
                program = f.CreateProgram();
                p->glslProgram = program;
            }
            // A new program has no shaders yet, so both are attached even if they were generated
            // earlier.
            currentGLSLProgram = program;
            if (programNew || vertexNew) BindProgram(program, PROGRAM_VERTEX_GLSL, int(vertex->glId));
            if (programNew || fragmentNew) BindProgram(program, PROGRAM_FRAGMENT_GLSL, int(fragment->glId));
            // Starting from true is right for an unchanged program: a failed link marks both
            // shaders as failed, and the test above keeps such a pair from getting this far again.
            bool linked = true;
            // New shader source reaches a program only through a link, so a change to either
            // shader links the whole program again.
            if (programNew || vertexNew || fragmentNew) {
                f.LinkProgram(program);
                GLint status = GL_FALSE;
                f.GetProgramiv(program, GL_LINK_STATUS, &status);
                linked = status == GL_TRUE;
                // A program that does not link stays failed until the material changes.
                if (!linked) vertex->failed = fragment->failed = true;
            }
            if (linked) {
                // The glUniform calls write to the program in use, so UseProgram has to come
                // before SetupState. If the vertex state fails, the fragment state is not set up
                // at all.
                f.UseProgram(program);
                result = vertex->SetupState(drawer, this, program) && fragment->SetupState(drawer, this, program);
            }
        } else {
            // 7. Bind both ARB programs.
            if (BindProgram(uint32_t(-1), vertex->programKind, int(vertex->glId)) &&
                BindProgram(uint32_t(-1), fragment->programKind, int(fragment->glId)))
                result = vertex->SetupState(drawer, this, 0) && fragment->SetupState(drawer, this, 0);
        }
    }
    if (result) return true;

    // 8. Draw without programs.
    if (useGLSL) {
        // Reached from every failure above, including a SetupState that found a texture missing
        // after the program was already in use. Without this the fixed-function drawing would
        // still run through the program.
        currentGLSLProgram = 0;
        f.UseProgram(0);
    } else {
        BindProgram(uint32_t(-1), vertex->programKind, 0);
        BindProgram(uint32_t(-1), fragment->programKind, 0);
    }
    return false;
}

// --- Per-draw state of the fragment programs ---------------------------------------

bool FragmentShader::SetupState(Draw3D* drawer, ShaderPrograms* programs, uint32_t glslProgram)
{
    // Answers false when a texture is missing, which makes BindMaterialPrograms drop the programs
    // for this draw. The remaining units, the blending and the uniforms are still set in that
    // case.
    if (!drawer || !programs) return false;
    const GLEntryPoints& f = programs->GL();
    const bool isGLSL = programKind == PROGRAM_FRAGMENT_GLSL;

    // 1-2. The textures of the units.
    const int limit = std::min(drawer->GetTextureUnitCountOf(programKind), kUnitCount);
    bool allBound = true, sphericalEnvironment = false;
    for (int u = 0; u < unitCount && u < kUnitCount; u++) {
        drawer->SelectTextureUnit(u);
        // After the first missing texture the loop goes on only to switch the remaining units off,
        // so that none keeps a texture from earlier drawing.
        if (!allBound) {
            drawer->SetTextureUnitMode(0);
            continue;
        }
        // unitChannel maps a texture unit to a material channel. An index outside the channel
        // table counts as a missing texture.
        const int c = unitChannel[u];
        const TextureObject* texture =
            properties && c >= 0 && c < kTextureChannelCount ? properties->channels[c].texture : nullptr;
        if (!texture || texture->glName == 0) {
            drawer->SetTextureUnitMode(0);
            allBound = false;
            continue;
        }
        if (texture->cubeMap) {
            drawer->SetTextureUnitMode(3);
            drawer->BindTexture(texture->glName);
            // Texture coordinate generation and the texture environment belong to the active unit,
            // so the unit must be selected before these calls. The reflection map mode derives S,
            // T and R from the eye-space reflection vector, which is the direction a cube map is
            // looked up with.
            for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
            for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) glEnable(gen);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        } else {
            drawer->SetTextureUnitMode(1);
            drawer->BindTexture(texture->NameForDrawing());
            if (c == CHANNEL_ENVIRONMENT) sphericalEnvironment = true;
        }
        if (c == CHANNEL_DIFFUSE)
            drawer->SetTextureMode(properties->channels[c].blendMode, properties->channels[c].alphaMode);
        if (isGLSL) {
            // A unit without a sampler name is treated like a sampler the linker dropped: it is
            // switched off, and allBound stays true.
            GLint location = u < int(samplerNames.size()) ? f.GetUniformLocation(glslProgram, samplerNames[u].c_str()) : -1;
            // The linker drops a sampler whose sample never reaches the output
            // (a diffuse texture under a full environment map, a diagnostic
            // colour): the program does not need the unit, which is all.
            if (location < 0) {
                drawer->SetTextureUnitMode(0);
                continue;
            }
            f.Uniform1i(location, u);
        }
    }

    // 3. The units beyond.
    for (int u = unitCount; u < limit; u++) {
        drawer->SelectTextureUnit(u);
        drawer->SetTextureUnitMode(0);
    }

    // 4.
    drawer->SetBlend(blending);

    // 5. Uniforms of the GLSL text.
    if (isGLSL) {
        GLint location = sphericalEnvironment ? f.GetUniformLocation(glslProgram, "viewHalfAngle") : -1;
        if (location >= 0) {
            // Takes elements 8 to 10 of the view matrix as v and sends the unit vector halfway
            // between v and (0, 0, 1), with the sign of v's z in w. For v = (1, 0, 0) the sum is
            // (1, 0, 1), its squared length is 2 and the result is about (0.707, 0, 0.707) with w
            // = 1.
            const float* m = drawer->GetState().viewMatrix.m;
            float v[3] = {m[8], m[9], m[10]};
            float w = v[2] >= 0 ? 1.0f : -1.0f;
            float h[3] = {v[0], v[1], v[2] + 1.0f};
            float length2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
            // When v is (0, 0, -1) the sum vanishes and has no direction to normalize. The z axis
            // is sent instead, and w = -1 still tells the case apart from v = (0, 0, 1).
            if (length2 > 1e-20f) {
                float k = 1.0f / std::sqrt(length2);
                for (float& x : h) x *= k;
            } else {
                h[0] = 0.0f, h[1] = 0.0f, h[2] = 1.0f;
            }
            const float value[4] = {h[0], h[1], h[2], w};
            f.Uniform4fv(location, 1, value);
        }
        // The arrays hold eight lights, so never more are announced.
        const int added = programs->lightsAdded;
        // Ten reported lights give n = 8. With none reported, 2 is sent as numLights and the light
        // arrays are not written.
        const int n = std::min(added, ShaderPrograms::kMaxLights);
        location = f.GetUniformLocation(glslProgram, "numLights");
        if (location >= 0) f.Uniform1i(location, added > 0 ? n : 2);
        if (added > 0) {
            GLint kinds[ShaderPrograms::kMaxLights];
            GLfloat a[ShaderPrograms::kMaxLights], b[ShaderPrograms::kMaxLights];
            for (int i = 0; i < n; i++) {
                kinds[i] = programs->lights[i].kind;
                a[i] = programs->lights[i].falloffA;
                b[i] = programs->lights[i].falloffB;
            }
            // The location of element 0 lets a single call fill the first n elements. A negative
            // location means the linked program does not use the array, and the upload is skipped.
            if ((location = f.GetUniformLocation(glslProgram, "lightKind[0]")) >= 0) f.Uniform1iv(location, n, kinds);
            if ((location = f.GetUniformLocation(glslProgram, "lightFalloffA[0]")) >= 0) f.Uniform1fv(location, n, a);
            if ((location = f.GetUniformLocation(glslProgram, "lightFalloffB[0]")) >= 0) f.Uniform1fv(location, n, b);
        }
    }
    return allBound;
}
