// The GL drawer's side of the shader programs: switching programs on and
// off, the deletion queues, and the binding entry points that the program
// generators fill in. Until they exist every material draws without programs.
#include "draw/gl/Draw3DOpenGL.h"

#include "draw/gl/GLEntryPoints.h"
#include "platform/GLContext.h"

#include <vector>

namespace {
// GL names released while no context was current; deleted at the next BeginDraw.
std::vector<uint32_t> shaderDeletions;
std::vector<uint32_t> programDeletions;
} // namespace

void Draw3DOpenGL::QueueShaderDeletion(uint32_t name)
{
    if (name) shaderDeletions.push_back(name);
}

void Draw3DOpenGL::QueueProgramDeletion(uint32_t name)
{
    if (name) programDeletions.push_back(name);
}

void Draw3DOpenGL::DrainDeletionQueues()
{
    // Looked up afresh: the queues are program-wide, not one drawer's.
    auto deleteShader = reinterpret_cast<PFNGLDELETESHADERPROC>(plat::GetGLProcAddress("glDeleteShader"));
    auto deleteProgram = reinterpret_cast<PFNGLDELETEPROGRAMPROC>(plat::GetGLProcAddress("glDeleteProgram"));
    if (deleteShader)
        for (uint32_t name : shaderDeletions) deleteShader(name);
    if (deleteProgram)
        for (uint32_t name : programDeletions) deleteProgram(name);
    EmptyDeletionQueues();
}

void Draw3DOpenGL::EmptyDeletionQueues()
{
    shaderDeletions.clear();
    programDeletions.clear();
}

bool Draw3DOpenGL::SetShaderPrograms(bool on)
{
    const bool old = shaderProgramsEnabled;
    if (on == old) return old;
    switch (st.programKind) {
    case SHADING_NV:
        on ? glEnable(GL_VERTEX_PROGRAM_NV) : glDisable(GL_VERTEX_PROGRAM_NV);
        on ? glEnable(GL_FRAGMENT_PROGRAM_NV) : glDisable(GL_FRAGMENT_PROGRAM_NV);
        break;
    case SHADING_ARB:
        on ? glEnable(GL_VERTEX_PROGRAM_ARB) : glDisable(GL_VERTEX_PROGRAM_ARB);
        on ? glEnable(GL_FRAGMENT_PROGRAM_ARB) : glDisable(GL_FRAGMENT_PROGRAM_ARB);
        break;
    case SHADING_GLSL:
        if (!on && entry->UseProgram) {
            entry->UseProgram(0);
            currentGlslProgram = 0;
        }
        break;
    default: break;
    }
    shaderProgramsEnabled = on;
    return old;
}

bool Draw3DOpenGL::LoadShaderProgram(int, int, const char*)
{
    return false;
}

bool Draw3DOpenGL::DeleteProgram(int, int programId)
{
    if (!caps.nvVertexPrograms || !entry->DeleteProgramsNV) return false;
    const GLuint id = static_cast<GLuint>(programId);
    entry->DeleteProgramsNV(1, &id);
    return true;
}

bool Draw3DOpenGL::BindMaterialPrograms(const MaterialProperties*, const Material*)
{
    return false;
}

bool Draw3DOpenGL::BindProgram(uint32_t, int, int)
{
    return false;
}
