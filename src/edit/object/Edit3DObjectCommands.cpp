// The Object menu's Properties and Attributes commands: the edited object's
// name and menu folder through the object dialog, its user attributes through
// the attribute editor.
#include "app/ItemMenus.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/UserAttributeDialog.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

#include <optional>
#include <string>

int32_t Edit3D::HandleObjectCommand(int32_t id)
{
    if (id == CMD_OBJECT_ATTRIBUTES) {
        if (object && RunEditUserAttributeDialog(&object->attributes, "Object", object->GetName()) == DIALOG_OK &&
            project)
            project->SetModified(true);
        return 1;
    }
    if (id != CMD_OBJECT_PROPERTIES) return 0;
    if (!object) return 1;
    std::string name;
    std::optional<std::string> folder;
    if (RunObjectDialog(object, &name, &folder) != DIALOG_OK) return 1;
    if (!name.empty() && name != object->GetName() && project && project->RenameObject(object, name.c_str()))
        SetObject(object); // the caption and the menus show the new name
    if (folder) object->SetFolder(folder->c_str());
    if (project) {
        if (folder) RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), object);
        project->SetModified(true);
    }
    return 1;
}
