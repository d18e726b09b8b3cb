// The material dialog as a test's user answers it, and an open undo step the
// dialogs record into: what the material button of any dialog needs.
#pragma once

#include "app/BaseDialog.h"
#include "app/MaterialPane.h"
#include "draw/Material.h"
#include "model/UndoList.h"

#include <string>
#include <vector>

// It sees the material and the list its name is checked against, and may
// rename it.
class MaterialDialogDouble : public MaterialDialogRunner {
public:
    int Run(Material* material, bool* renamed, std::string* oldName, bool*, Material* nameList) override
    {
        shownNames.push_back(material->name);
        lists.push_back(nameList);
        if (!newName.empty()) {
            *oldName = material->name;
            material->name = newName;
            *renamed = true;
        }
        return answer;
    }
    int answer = 1;
    std::string newName;
    std::vector<std::string> shownNames;
    std::vector<Material*> lists;
};

class OpenListDouble : public OpenUndoListSource {
public:
    UndoList* OpenList() override { return &list; }
    UndoList list;
};
