#include "app/Startup.h"

#include "draw/Shader.h"
#include "mesh/MeshDrawArrays.h"
#include "model/TextureObject.h"
#include "platform/FileAccess.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

void InstallProgramServices()
{
    // A save past the file-size limit must fail and say so, not end the
    // program with the unsaved work.
    plat::IgnoreFileSizeSignal();
    plat::KeepFreedMemoryForReuse();
    InstallTextureMaterialServices();
    InstallShaderServices();
    InstallProjectFileWriter();
    InstallMeshArrayDrawing();
}
