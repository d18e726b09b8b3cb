/*
 * Edits a material through a modal dialog that holds its own copies of the name and of the front
 * and back surfaces. The swatch colours sit in one more layer, the colors array: LoadColors fills
 * it from the shown surface and StoreColors writes it back, so ShowSide stores before it switches
 * and loads afterwards. HandleEvent runs the branch for an event and then, unless that branch
 * returned early, copies the picker's colour into the edited swatch. On OK, Read gathers the
 * controls and RunMaterialDialog moves the copies into the material. User attributes take another
 * path: they are edited in the material's own tree.
 */
#include "dialogs/MaterialDialog.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/UserAttributeDialog.h"
#include "foundation/Attribute.h"
#include "model/Project.h"
#include "dialogs/TextureDialogs.h"
#include "dialogs/TextureModeDialog.h"
#include "model/TextureObject.h"

#include <cstdio>

namespace {

constexpr int kName = 1000;
constexpr int kTwoSided = 1031;
constexpr int kFront = 1090, kBack = 1091;
constexpr int kDelete = 1092;
constexpr int kAttributes = 1098;
constexpr int kLock = 1032;
// EditTextures finds the channel by a button's distance from kFirstTextureButton, so these ids
// must run in the order of the channels: 1096 gives CHANNEL_AMBIENT + 2.
constexpr int kTextures = 1093, kFirstTextureButton = 1094, kLastTextureButton = 1097;
// SwatchColor indexes the colours by id minus 1103 and DrawSwatches counts from kAmbient to
// kEmissive, so the four ids must stay consecutive and in this order.
constexpr int kAmbient = 1103, kDiffuse = 1104, kSpecular = 1105, kEmissive = 1106;

// The factor fields: control, decimals, inherit flag.
struct FactorField {
    int id;
    int decimals;
    int inherit;
};
// Fill and StoreSurface both walk this table, so a further factor needs a row here and a case in
// both FactorOf and FactorValue.
constexpr FactorField kFactorFields[] = {
    {1001, 3, INHERIT_AMBIENT_FACTOR}, {1002, 3, INHERIT_DIFFUSE_FACTOR}, {1003, 3, INHERIT_SPECULAR_FACTOR},
    {1004, 3, INHERIT_EMISSIVE_FACTOR}, {1005, 2, INHERIT_PHONG_SIZE},     {1006, 3, INHERIT_BRILLIANCE},
    {1007, 2, INHERIT_ALPHA},
};

// Returns the address so that StoreSurface can write through it. The alpha field 1007 has no case
// and gives null, because alpha is set through SetAlpha; a caller must branch on 1007 before
// dereferencing.
float* FactorOf(MaterialProperties& p, int id)
{
    switch (id) {
    case 1001: return &p.ambientFactor;
    case 1002: return &p.diffuseFactor;
    case 1003: return &p.specularFactor;
    case 1004: return &p.emissiveFactor;
    case 1005: return &p.phongSize;
    case 1006: return &p.brilliance;
    default: return nullptr;
    }
}

// The value a factor field shows: the alpha as 0..1, else the factor.
float FactorValue(const MaterialProperties& p, int id)
{
    switch (id) {
    case 1001: return p.ambientFactor;
    case 1002: return p.diffuseFactor;
    case 1003: return p.specularFactor;
    case 1004: return p.emissiveFactor;
    case 1005: return p.phongSize;
    case 1006: return p.brilliance;
    case 1007: return p.GetAlpha() / 255.0f;
    default: return 0.0f;
    }
}

} // namespace

// Both surfaces are copied by value, so edits to them stay in the dialog until the launcher hands
// them over. With a null material, front stays empty and ShownSurface gives null, which the load,
// store and fill methods test for.
MaterialDialog::MaterialDialog(Material* material, Material* nameList)
    : BaseColorDialog("EditMaterialAdvanced"), material(material), nameList(nameList)
{
    if (!material) return;
    name = material->name;
    if (material->front) front = std::make_unique<MaterialProperties>(*material->front);
    if (material->back) back = std::make_unique<MaterialProperties>(*material->back);
    twoSided = back != nullptr;
    isDefault = material->isDefault;
    LoadColors();
}

void MaterialDialog::LoadColors()
{
    const MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    colors[0] = surface->ambientColor;
    colors[1] = surface->diffuseColor;
    colors[2] = surface->specularColor;
    colors[3] = surface->emissiveColor;
    ambientLocked = surface->lockAmbientToDiffuse;
}

void MaterialDialog::StoreColors() const
{
    MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    // Only the diffuse colour carries the material's alpha.
    auto opaque = [](ColorRGBA c) {
        c.a = 255;
        return c;
    };
    surface->ambientColor = opaque(colors[0]);
    // The swatch supplies red, green and blue, while the alpha stays as the surface has it.
    // StoreSurface writes a typed alpha after this call, so it is not overwritten here.
    surface->diffuseColor = ColorRGBA{colors[1].r, colors[1].g, colors[1].b, surface->diffuseColor.a};
    surface->specularColor = opaque(colors[2]);
    surface->emissiveColor = opaque(colors[3]);
    surface->lockAmbientToDiffuse = ambientLocked;
    if (ambientLocked) surface->ambientColor = surface->diffuseColor;
}

// The picker must be loaded together with the change of swatch. HandleEvent ends by copying the
// picker into the edited swatch, so moving editedSwatch alone would paint the new swatch with the
// old one's colour.
void MaterialDialog::EditSwatch(int id)
{
    editedSwatch = id;
    const ColorRGBA& c = SwatchColor(id);
    SetRGB(c.r, c.g, c.b);
}

void MaterialDialog::TakePickerColor()
{
    // Until the picker holds a colour, the swatch keeps its own.
    if (!colorSet) return;
    ColorRGBA& c = SwatchColor(editedSwatch);
    c.r = static_cast<uint8_t>(red);
    c.g = static_cast<uint8_t>(green);
    c.b = static_cast<uint8_t>(blue);
    // While locked, ambient and diffuse move together whichever is edited: a red of 200 picked for
    // ambient also becomes the red of diffuse. The alpha bytes are left alone.
    if (ambientLocked && (editedSwatch == kAmbient || editedSwatch == kDiffuse)) {
        ColorRGBA& partner = SwatchColor(editedSwatch == kAmbient ? kDiffuse : kAmbient);
        partner.r = c.r;
        partner.g = c.g;
        partner.b = c.b;
    }
}

void MaterialDialog::DrawSwatches()
{
    for (int id = kAmbient; id <= kEmissive; id++) {
        const ColorRGBA& c = SwatchColor(id);
        DrawControlFrame(id, id == editedSwatch);
        // Red goes into the lowest byte, as in a Windows COLORREF: r 255, g 128, b 0 gives
        // 0x000080FF.
        DrawColorSwatch(id, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
    }
    DrawPicker();
}

void MaterialDialog::Fill(bool withName) const
{
    if (withName) {
        SetControlText(kName, name.c_str());
        // The default material keeps its name, so its field is disabled, and ReadName accepts it
        // without reading the control.
        EnableControl(kName, !isDefault);
    }
    SetCheck(kTwoSided, twoSided);
    // The button of the side shown shows pressed.
    SetCheck(kFront, twoSided && side == 0);
    SetCheck(kBack, twoSided && side == 1);
    EnableControl(kFront, twoSided);
    EnableControl(kBack, twoSided);
    EnableControl(kDelete, deleteAllowed);
    SetCheck(kHexBox, hexadecimal);
    const MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    SetCheck(kLock, ambientLocked);
    ShowTextureButtons();
    for (const FactorField& f : kFactorFields) {
        SetFloatText(f.id, f.decimals, 0, FactorValue(*surface, f.id));
    }
}

void MaterialDialog::ShowTextureButtons() const
{
    const MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    for (int channel = CHANNEL_AMBIENT; channel <= CHANNEL_EMISSIVE; channel++) {
        const TextureChannel* t = surface->GetTextureChannel(channel);
        SetControlText(kFirstTextureButton + channel, t && t->inUse ? "T" : "-");
    }
}

void MaterialDialog::EditTextures(int button)
{
    MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    if (button == kTextures) {
        RunSurfaceTexturesDialog(surface);
    } else {
        // Stays null unless the selector sets it; an OK with nothing chosen therefore passes a
        // null name to the channel.
        TextureObject* chosen = nullptr;
        const int channel = CHANNEL_AMBIENT + button - kFirstTextureButton;
        if (RunGetTextureDialog(&chosen, false) == DIALOG_OK)
            surface->SetTextureName(channel, chosen ? chosen->name.c_str() : nullptr);
    }
    // Whatever the answer: the selector may have deleted a texture either
    // working copy still points at.
    ResolveSurfaceTextures(front.get());
    if (back) ResolveSurfaceTextures(back.get());
    ShowTextureButtons();
}

bool MaterialDialog::ReadName()
{
    if (isDefault) return true;
    std::string typed;
    if (!ReadTrimmedText(kName, &typed)) {
        ShowMessage("Missing or bad name");
        FocusControl(kName);
        return false;
    }
    // The list may contain the edited material itself, which is skipped by address, so confirming
    // an unchanged name is no clash.
    for (Material* m = nameList; m; m = m->next) {
        if (m != material && m->name == typed) {
            ShowMessage2("Another material already has this name:", typed.c_str());
            FocusControl(kName);
            return false;
        }
    }
    name = typed;
    return true;
}

void MaterialDialog::StoreSurface()
{
    MaterialProperties* surface = ShownSurface();
    if (!surface) return;
    // The lock is read before StoreColors, which uses it to decide whether the diffuse colour
    // replaces the ambient one.
    ambientLocked = IsChecked(kLock);
    StoreColors();
    // A number sets the factor; an empty field or an asterisk keeps it and
    // lets it be inherited; an unreadable one changes nothing.
    for (const FactorField& f : kFactorFields) {
        double value = 0.0;
        const int result = ReadDouble(f.id, &value);
        if (result == 0) {
            // The field holds the alpha as a fraction, the same scale FactorValue shows: a byte of
            // 51 appears as 51 / 255 = 0.20.
            if (f.id == 1007) surface->SetAlpha(static_cast<float>(value));
            else *FactorOf(*surface, f.id) = static_cast<float>(value);
            surface->inherit[f.inherit] = false;
            // A size of exactly 1 leaves the flag false, 1.5 sets it. When the field is empty or
            // an asterisk, the flag keeps its value.
            if (f.id == 1005) surface->phongSizeAboveOne = value > 1.0;
        } else if (result == 1 || result == 2) {
            surface->inherit[f.inherit] = true;
        }
    }
}

// The name comes first because it can be refused; the dialog then stays open with nothing stored
// from the surface fields.
bool MaterialDialog::Read()
{
    if (!ReadName()) return false;
    // SetTwoSided refills the factor fields for the front, so it has to run before StoreSurface
    // reads them.
    if (IsChecked(kTwoSided) != twoSided) SetTwoSided(!twoSided);
    // The setting takes the number format here, on OK, so Cancel leaves it as it was.
    theSettings.hexColors = hexadecimal;
    StoreSurface();
    return true;
}

void MaterialDialog::ShowSide(int newSide)
{
    if (!twoSided || newSide == side) return;
    // Must run while side still names the old surface; after the switch, the typed factors would
    // land in the other copy.
    StoreSurface();
    side = newSide;
    LoadColors();
    Fill(false);
    // Reloads the picker from the new side, which would otherwise receive the old side's colour at
    // the end of the event.
    EditSwatch(editedSwatch);
}

void MaterialDialog::SetTwoSided(bool on)
{
    if (on == twoSided) return;
    // The front stays shown and keeps what was typed into it; the back's
    // edits go with its copy.
    if (side == 0) StoreSurface();
    // A new back starts from the default properties, not from a copy of the front.
    if (on && !back) back = std::make_unique<MaterialProperties>();
    if (!on) back.reset();
    twoSided = on;
    // ShownSurface goes by side, so it is set before the colours and fields are loaded.
    side = 0;
    LoadColors();
    Fill(false);
    EditSwatch(editedSwatch);
}

bool MaterialDialog::ConfirmDelete() const
{
    const int references = CurrentProject && material ? CurrentProject->CountMaterialReferences(material, nullptr) : 0;
    std::string question;
    if (references > 0) {
        char count[96];
        std::snprintf(count, sizeof count, "There are %d references to this Material.", references);
        question = std::string(count) + "\n\n";
    }
    question += "Are you sure you want to delete:\n\n\"" + (material ? material->name : name) + "\"";
    return AskOKCancel(question.c_str()) == 1;
}

// Branches that return at once, such as OK and the texture buttons, skip the common tail. The
// others set result and fall through to it, where the picker's colour is taken and stale fields
// and swatches are refreshed.
int32_t MaterialDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    int32_t result = 0;
    bool swatchesChanged = false;
    if (event->kind == WE_INIT_DIALOG || IsCommand(event, kReset)) {
        if (event->kind == WE_INIT_DIALOG) {
            PlacePicker();
            hexadecimal = theSettings.hexColors;
            editedSwatch = kDiffuse;
        } else {
            // The working copy as last stored; what was typed since is dropped.
            LoadColors();
        }
        Fill();
        EditSwatch(editedSwatch);
        swatchesChanged = true;
        if (event->kind == WE_INIT_DIALOG) FocusControl(kName);
        else result = 1;
    } else if (IsCommand(event, kOK)) {
        if (Read()) EndModalDialog(this, kOK);
        return 1;
    } else if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    } else if (IsCommand(event, kDelete) && deleteAllowed) {
        // Cancel keeps the dialog open.
        if (ConfirmDelete()) EndModalDialog(this, kDelete);
        return 1;
    } else if (IsCommand(event, kTwoSided)) {
        SetTwoSided(IsChecked(kTwoSided));
        swatchesChanged = true;
        result = 1;
    } else if (IsCommand(event, kFront) || IsCommand(event, kBack)) {
        ShowSide(event->code == kBack ? 1 : 0);
        swatchesChanged = true;
        result = 1;
    } else if (IsCommand(event, kAttributes) && material) {
        const bool made = !material->attributes;
        // The editor needs a tree to work on. One made here is removed again if it is still empty
        // afterwards, so merely looking at the attributes adds nothing to the material.
        if (made) material->attributes = std::make_unique<AttributeTree>();
        RunEditUserAttributeDialog(material->attributes.get(), "Material", material->name.c_str());
        if (made && !material->attributes->First()) material->attributes.reset();
        result = 1;
    } else if (event->kind == WE_COMMAND && event->code >= kTextures && event->code <= kLastTextureButton) {
        EditTextures(event->code);
        return 1;
    } else if (event->kind == WE_COMMAND && event->code >= kAmbient && event->code <= kEmissive) {
        EditSwatch(event->code);
        swatchesChanged = true;
        result = 1;
    } else if (IsCommand(event, kLock)) {
        ambientLocked = IsChecked(kLock);
        if (ambientLocked) {
            ColorRGBA& ambient = SwatchColor(kAmbient);
            const ColorRGBA& diffuse = SwatchColor(kDiffuse);
            ambient.r = diffuse.r;
            ambient.g = diffuse.g;
            ambient.b = diffuse.b;
            // Ambient has just taken the diffuse colour, but the picker still holds the old
            // ambient one. Without the reload, TakePickerColor would write that old colour into
            // both swatches.
            if (editedSwatch == kAmbient) EditSwatch(kAmbient);
        }
        swatchesChanged = true;
        result = 1;
    } else if (IsCommand(event, kHexBox)) {
        hexadecimal = IsChecked(kHexBox);
        // The numbers shown are still in the former notation; the tail of this method rewrites
        // them.
        fieldsStale = true;
        result = 1;
    } else if (event->kind == WE_PAINT) {
        swatchesChanged = true;
        redrawPicture = true;
    } else if (HandlePickerEvent(event)) {
        if (redrawPicture) swatchesChanged = true;
        result = 1;
    } else {
        result = DefaultDialogEvent(event);
    }
    // The edited colour follows the picker; the swatches show the change.
    const bool pictureMarked = redrawPicture || redrawHexagon;
    TakePickerColor();
    if (fieldsStale) WriteColorFields();
    if (swatchesChanged || pictureMarked) DrawSwatches();
    return result;
}

// The three outputs may be null. deleteRequested is cleared before the dialog runs, while renamed
// and oldName are written on OK and otherwise keep what the caller had in them.
int RunMaterialDialog(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                      Material* nameList)
{
    if (!material) return DIALOG_FAILED;
    MaterialDialog dialog(material, nameList);
    if (deleteRequested) {
        *deleteRequested = false;
        // Delete is enabled when the caller can receive the request and the material is not the
        // default one.
        dialog.deleteAllowed = !material->isDefault;
    }
    int result = LaunchDialog(dialog);
    // Returns before any copy is moved, so a confirmed delete drops the edits; the deletion itself
    // is left to the caller.
    if (result == kDelete && deleteRequested) {
        *deleteRequested = true;
        return DIALOG_OK;
    }
    if (result != DIALOG_OK) return result;
    // A copy, since SetName below changes the material's name while oldName and the comparisons
    // need the former one.
    const std::string before = material->name;
    if (renamed) *renamed = dialog.name != before;
    if (oldName) *oldName = before;
    if (dialog.name != before) material->SetName(dialog.name.c_str());
    if (dialog.front) material->SetFront(std::move(dialog.front));
    material->SetBackSurface(dialog.twoSided);
    // The edited back goes in after SetBackSurface, so the material ends up with the dialog's
    // copy.
    if (dialog.twoSided && dialog.back) material->back = std::move(dialog.back);
    material->sampleOutOfDate = true;
    material->UpdateFlags();
    return result;
}
