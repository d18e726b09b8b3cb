#include "dialogs/MaterialDialog.h"

#include "app/DialogRunner.h"
#include "app/Messages.h"
#include "dialogs/DialogLauncher.h"

namespace {

constexpr int kDelete = 1092;

// The factor fields: control, decimals, inherit flag.
struct FactorField {
    int id;
    int decimals;
    int inherit;
};
constexpr FactorField kFactorFields[] = {
    {1001, 3, INHERIT_AMBIENT_FACTOR}, {1002, 3, INHERIT_DIFFUSE_FACTOR}, {1003, 3, INHERIT_SPECULAR_FACTOR},
    {1004, 3, INHERIT_EMISSIVE_FACTOR}, {1005, 2, INHERIT_PHONG_SIZE},     {1006, 3, INHERIT_BRILLIANCE},
    {1007, 2, INHERIT_ALPHA},
};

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

} // namespace

MaterialDialog::MaterialDialog(Material* material, Material* nameList)
    : BaseDialog("EditMaterialAdvanced"), material(material), nameList(nameList)
{
    SetPositionGroup(theDialogPositions.colour);
    if (!material) return;
    name = material->name;
    if (material->front) front = std::make_unique<MaterialProperties>(*material->front);
    twoSided = material->back != nullptr;
    isDefault = material->isDefault;
}

void MaterialDialog::Fill() const
{
    SetControlText(1000, name.c_str());
    EnableControl(1000, !isDefault);
    SetCheck(1031, twoSided);
    EnableControl(1090, twoSided);
    EnableControl(1091, twoSided);
    EnableControl(kDelete, deleteAllowed);
    if (!front) return;
    SetCheck(1032, front->lockAmbientToDiffuse);
    for (const FactorField& f : kFactorFields) {
        const float value = f.id == 1007 ? front->GetAlpha() / 255.0f : *FactorOf(*front, f.id);
        SetFloatText(f.id, f.decimals, 0, value);
    }
}

bool MaterialDialog::Read()
{
    if (!isDefault) {
        std::string typed = GetControlText(1000);
        const size_t first = typed.find_first_not_of(' ');
        typed = first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
        if (typed.empty()) {
            ShowMessage("Missing or bad name");
            FocusControl(1000);
            return false;
        }
        for (Material* m = nameList; m; m = m->next) {
            if (m != material && m->name == typed) {
                ShowMessage2("Another material already has this name:", typed.c_str());
                FocusControl(1000);
                return false;
            }
        }
        name = typed;
    }
    twoSided = IsChecked(1031);
    if (!front) return true;
    front->lockAmbientToDiffuse = IsChecked(1032);
    // A number sets the factor; an empty field or an asterisk keeps it and
    // lets it be inherited; an unreadable one changes nothing.
    for (const FactorField& f : kFactorFields) {
        double value = 0.0;
        const int result = ReadDouble(f.id, &value);
        if (result == 0) {
            if (f.id == 1007) front->SetAlpha(static_cast<float>(value));
            else *FactorOf(*front, f.id) = static_cast<float>(value);
            front->inherit[f.inherit] = false;
            if (f.id == 1005) front->phongSizeAboveOne = value > 1.0;
        } else if (result == 1 || result == 2) {
            front->inherit[f.inherit] = true;
        }
    }
    return true;
}

int32_t MaterialDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG || IsCommand(event, kReset)) {
        Fill();
        if (event->kind == WE_INIT_DIALOG) {
            FocusControl(1000);
            return 0;
        }
        return 1;
    }
    if (IsCommand(event, kOK)) {
        if (Read()) EndModalDialog(this, kOK);
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    if (IsCommand(event, kDelete) && deleteAllowed) {
        const std::string question = "Are you sure you want to delete:\n\n\"" + name + "\"";
        if (AskOKCancel(question.c_str()) == 1) EndModalDialog(this, kDelete);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunMaterialDialog(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                      Material* nameList)
{
    if (!material) return DIALOG_FAILED;
    MaterialDialog dialog(material, nameList);
    if (deleteRequested) {
        *deleteRequested = false;
        dialog.deleteAllowed = !material->isDefault;
    }
    int result = LaunchDialog(dialog);
    if (result == kDelete && deleteRequested) {
        *deleteRequested = true;
        return DIALOG_OK;
    }
    if (result != DIALOG_OK) return result;
    const std::string before = material->name;
    if (renamed) *renamed = dialog.name != before;
    if (oldName) *oldName = before;
    if (dialog.name != before) material->SetName(dialog.name.c_str());
    if (dialog.front) material->SetFront(std::move(dialog.front));
    if (dialog.twoSided != (material->back != nullptr)) material->SetBackSurface(dialog.twoSided);
    material->sampleOutOfDate = true;
    material->UpdateFlags();
    return result;
}
