#include "model/Project.h"

#include "model/Material.h"

Project* CurrentProject = nullptr;

Project::~Project()
{
    FreeMaterialList(globalMaterials);
}

void Project::SetModified(bool flag)
{
    modified = flag;
    autosavePending |= flag;
    if (flag) fresh = false;
}
