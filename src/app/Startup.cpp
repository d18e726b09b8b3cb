#include "app/Startup.h"

#include "draw/Shader.h"
#include "mesh/MeshDrawArrays.h"
#include "model/TextureObject.h"
#include "projectfile/ProjectFile.h"

void InstallProgramServices()
{
    InstallTextureMaterialServices();
    InstallShaderServices();
    InstallProjectFileWriter();
    InstallMeshArrayDrawing();
}
