// The GL drawer's side of the shader programs: everything forwards to the
// drawer's ShaderPrograms, which holds the cache, the binding state and the
// scene-light table. Only the vendor programs, which the program cache never
// makes, are deleted here.
#include "draw/gl/Draw3DOpenGL.h"

#include "draw/gl/GLEntryPoints.h"
#include "draw/gl/ShaderPrograms.h"

bool Draw3DOpenGL::SetShaderPrograms(bool on)
{
    return programs->SetShaderPrograms(on);
}

bool Draw3DOpenGL::AreShaderProgramsEnabled() const
{
    return programs->enabled;
}

int Draw3DOpenGL::GetLightsAdded() const
{
    return programs->lightsAdded;
}

bool Draw3DOpenGL::LoadShaderProgram(int kind, int id, const char* text)
{
    return programs->LoadShaderProgram(kind, id, text);
}

bool Draw3DOpenGL::DeleteProgram(int, int programId)
{
    if (!caps.nvVertexPrograms || !entry->DeleteProgramsNV) return false;
    const GLuint id = static_cast<GLuint>(programId);
    entry->DeleteProgramsNV(1, &id);
    return true;
}

bool Draw3DOpenGL::BindMaterialPrograms(const MaterialProperties* properties, const Material* material)
{
    return programs->BindMaterialPrograms(properties, material);
}

bool Draw3DOpenGL::BindProgram(uint32_t glslProgram, int kind, int id)
{
    return programs->BindProgram(glslProgram, kind, id);
}
