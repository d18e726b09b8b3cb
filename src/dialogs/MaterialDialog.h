// The material editor ("EditMaterialAdvanced"): a material's name, the
// shading factors and the four colours of its shown surface (front or back),
// whether it is two-sided, and its user attributes. A click on one of the four colour swatches (1103-1106) makes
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
    // The controls from the shown surface; the name too unless after a
    // change of side (so a name typed is kept).
    void Fill(bool withName = true) const;
    // The name (unless the default material's); false after a message.
    bool ReadName();
    // The factor fields, the colours and the lock into the shown surface.
    void StoreSurface();
    // On OK: the name, then the shown surface; false after a message.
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
    // The surface being edited: the front copy, or the back copy while the
    // back is shown. Texture choices go into it.
    MaterialProperties* ShownSurface() const { return side == 1 && back ? back.get() : front.get(); }
    // Shows side 0 (front) or 1 (back); the side shown before keeps its fields.
    void ShowSide(int newSide);
    // Two Sided ticked makes a back copy; unticked drops it and its edits.
    void SetTwoSided(bool on);
    // "Are you sure ..." with the count of references; true on OK.
    bool ConfirmDelete() const;
    // Each "T" button shows "T" when its channel has a texture, else "-".
    void ShowTextureButtons() const;
    // A "T" button (1094-1097: the selector for the ambient, diffuse,
    // specular or emissive channel) or Textures (1093: all channels).
    void EditTextures(int button);

    Material* material = nullptr;
    Material* nameList = nullptr;  // the other materials a name must not repeat
    std::string name;
    std::unique_ptr<MaterialProperties> front;  // the working copy of the front surface
    std::unique_ptr<MaterialProperties> back;   // the working copy of the back, while two-sided
    int side = 0;  // 0 the front is shown, 1 the back
    bool twoSided = false;
    bool deleteAllowed = false;
    bool isDefault = false;
    bool ambientLocked = false;
    int editedSwatch = 1104;
    ColorRGBA colors[4]{};  // ambient, diffuse, specular, emissive of the shown surface
};

// 1 on OK: the material takes the name and both surfaces (a back one only
// while Two Sided is ticked); renamed tells whether the name changed and
// oldName holds the name before. With a delete output, the user's confirmed
// Delete answers 1 and sets it; nothing else changes then.
int RunMaterialDialog(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                      Material* nameList);
