// The material editor ("EditMaterialAdvanced"): a material's name, the
// shading factors of its shown surface and whether it is two-sided. The
// colour picker and the texture buttons are drawn and wired by the colour
// dialogs' own code; this dialog edits the values it holds and its launcher
// hands them to the material on OK.
#pragma once

#include "dialogs/BaseDialog.h"
#include "model/Material.h"

#include <memory>
#include <string>

class MaterialDialog : public BaseDialog {
public:
    MaterialDialog(Material* material, Material* nameList);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The name (unless the default material's) and the factor fields; false
    // after a message about the name.
    bool Read();

    Material* material = nullptr;
    Material* nameList = nullptr;  // the other materials a name must not repeat
    std::string name;
    std::unique_ptr<MaterialProperties> front;  // the working copy of the front surface
    bool twoSided = false;
    bool deleteAllowed = false;
    bool isDefault = false;
};

// 1 on OK: the material takes the name and the front surface; renamed tells
// whether the name changed and oldName holds the name before. With a delete
// output, the user's Delete answers 1 and sets it; nothing else changes then.
int RunMaterialDialog(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                      Material* nameList);
