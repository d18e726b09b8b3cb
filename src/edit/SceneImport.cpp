// The import of scenes from another project file.
#include "edit/EditScene.h"

int32_t EditScene::ImportScenes(Project* source)
{
    (void)source;
    return 0;
}
