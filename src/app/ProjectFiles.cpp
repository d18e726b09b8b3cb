#include "app/ProjectFiles.h"

#include "app/Messages.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"

bool OpenProjectFile(const char* path)
{
    Project* project = path ? ReadProjectFile(path, nullptr, READ_EVERYTHING) : nullptr;
    if (!project) {
        ShowMessage("Error in reading file");
        return false;
    }
    Project* previous = CurrentProject;
    if (previous && previous->fresh) CloseProject(previous);
    SetCurrentProject(project);
    return true;
}
