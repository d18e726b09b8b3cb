#include "app/Startup.h"

#include "draw/Shader.h"
#include "mesh/MeshDrawArrays.h"
#include "model/TextureObject.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

void InstallProgramServices()
{
    plat::KeepFreedMemoryForReuse();
    InstallTextureMaterialServices();
    InstallShaderServices();
    InstallProjectFileWriter();
    InstallMeshArrayDrawing();
}
