#include "mesh/MeshDrawArrays.h"

void MeshDrawArrays::Clear()
{
    mesh = nullptr;
    materialsChanged = false;
    faceDisplayChanged = false;
    edgeDisplayChanged = false;
    pointDisplayChanged = false;
    faceNormals = false;
    normalLines = false;
}

void MeshDrawArrays::Build(const SimpleSolid& source, bool useFaceNormals)
{
    mesh = &source;
    faceNormals = useFaceNormals;
    normalLines = false;
}

void MeshDrawArrays::BuildNormalLines(const SimpleSolid& source)
{
    mesh = &source;
    normalLines = true;
}
