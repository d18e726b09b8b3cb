// The material editor ("EditMaterialAdvanced"): a material's name, the
// shading factors and the four colours of its shown surface, and whether it
// is two-sided. A click on one of the four colour swatches (1103-1106) makes
// that colour the one the picker edits. The dialog edits working copies; its
// launcher hands them to the material on OK.
#pragma once

#include "dialogs/ColorDialogs.h"
#include "draw/Material.h"

#include <memory>
#include <string>

class MaterialDialog : public BaseColorDialog {
public:
    MaterialDialog(Material* material, Material* nameList);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The name (unless the default material's) and the factor fields; false
    // after a message about the name.
    bool Read();
    // The four colours from the shown surface (its lock too), and back.
    void LoadColors();
    void StoreColors() const;
    // The colour of a swatch id 1103-1106 (ambient, diffuse, specular, emissive).
    ColorRGBA& SwatchColor(int id) { return colors[id - 1103]; }
    // Makes the swatch's colour the one the picker edits.
    void EditSwatch(int id);
    // The picker's colour into the edited swatch (and its partner while locked).
    void TakePickerColor();
    // The four swatches (the edited one framed) and the picker.
    void DrawSwatches();
    // The surface the texture buttons act on.
    MaterialProperties* EditedSurface() const { return front.get(); }
    // Each "T" button shows "T" when its channel has a texture, else "-".
    void ShowTextureButtons() const;
    // A "T" button (1094-1097: the selector for the ambient, diffuse,
    // specular or emissive channel) or Textures (1093: all channels).
    void EditTextures(int button);

    Material* material = nullptr;
    Material* nameList = nullptr;  // the other materials a name must not repeat
    std::string name;
    std::unique_ptr<MaterialProperties> front;  // the working copy of the front surface
    bool twoSided = false;
    bool deleteAllowed = false;
    bool isDefault = false;
    bool ambientLocked = false;
    int editedSwatch = 1104;
    ColorRGBA colors[4]{};  // ambient, diffuse, specular, emissive of the shown surface
};

// 1 on OK: the material takes the name and the front surface; renamed tells
// whether the name changed and oldName holds the name before. With a delete
// output, the user's Delete answers 1 and sets it; nothing else changes then.
int RunMaterialDialog(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                      Material* nameList);
