#include "dialogs/ComRecDialog.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/ComponentContainer.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "platform/Window.h"

#include <cmath>
#include <set>

namespace {

const char* const kMultipleRow = " -- multiple --";
const char* const kNewRow = " -- new --";

// A coordinate that is not a number counts as different.
bool Differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

bool QuaternionDiffers(const Quaternion& a, const Quaternion& b)
{
    return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z) || Differs(a.w, b.w);
}

// Degrees to a quaternion kept on the held one's side.
Quaternion OrientationFromAngles(const Point3& angles, const Quaternion& held)
{
    Quaternion q;
    q.FromAnglesZXY(angles.x, angles.y, angles.z);
    if (q.x * held.x + q.y * held.y + q.z * held.z + q.w * held.w < 0.0f) {
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
        q.w = -q.w;
    }
    return q;
}

// Three float fields from first on: an empty field counts as 0; 1 (nothing
// read) when all three are empty; otherwise ReadDouble's first failure.
int ReadPoint3Field(const BaseDialog& dialog, int first, Point3& value)
{
    Point3 read{0, 0, 0};
    int empty = 0;
    for (int k = 0; k < 3; k++) {
        double v = 0.0;
        const int result = dialog.ReadDouble(first + k, &v);
        if (result == 1) {
            empty++;
            continue;
        }
        if (result != 0) return result;
        read[k] = static_cast<float>(v);
    }
    if (empty == 3) return 1;
    value = read;
    return 0;
}

} // namespace

NameTree* ComponentNameTree(ComRec* component)
{
    if (!component || !component->owner) return nullptr;
    NameTree* tree = &component->owner->components;
    return tree->Contains(component) ? tree : nullptr;
}

bool ReadUniqueName(const BaseDialog& dialog, int control, const NameTree* tree, const NamedItem* self,
                    std::string* out)
{
    std::string text = dialog.GetControlText(control);
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text.empty()) {
        ShowMessage("Malformed name");
        dialog.FocusControl(control);
        return false;
    }
    if (tree) {
        const NamedItem* holder = tree->Find(text.c_str());
        if (holder && holder != self) {
            ShowMessage("Name already taken");
            dialog.FocusControl(control);
            return false;
        }
    }
    if (out) *out = text;
    return true;
}

Material* ComponentObjectMaterials(ComRec* component)
{
    return component && component->owner ? component->owner->materials : nullptr;
}

Material* ComponentProjectMaterials() { return CurrentProject ? CurrentProject->globalMaterials : nullptr; }

int RunComRecDialog(BaseComRecDialog& dialog)
{
    if (!dialog.component) return DIALOG_FAILED;
    if (HasDialogResponder()) {
        // The name handed out outlives the dialog, as a template name does.
        static std::set<std::string> names;
        return LaunchDialog(names.insert(dialog.templateName).first->c_str(), dialog.component);
    }
    return RunDialog(&dialog, plat::GetForegroundWindow());
}

BaseComRecDialog::BaseComRecDialog(const char* templateName) : BaseDialog(templateName)
{
    SetPositionGroup(theDialogPositions.component);
}

int32_t BaseComRecDialog::MeshMaterialCount() const
{
    return component && component->mesh ? component->mesh->materialCount : 0;
}

void BaseComRecDialog::CountStatistics()
{
    statistics = StatisticsCounters{};
    if (!component) return;
    component->AddStatistics(&statistics);
    Animatable::TreeAddStatistics(component->GetChildren(), &statistics);
}

void BaseComRecDialog::LoadFromComRec()
{
    name = component->GetName();
    nameChanged = false;
    location = component->base.origin;
    orientation = component->base.orientation;
    layer = component->layer;
    CountStatistics();
}

void BaseComRecDialog::Initialize()
{
    LoadFromComRec();
    CountStatistics();
    FillControls();
    ReadControls(true);
    savedLocation = location;
    savedOrientation = orientation;
    savedLayer = layer;
}

void BaseComRecDialog::RestoreState()
{
    location = savedLocation;
    orientation = savedOrientation;
    layer = savedLayer;
}

void BaseComRecDialog::FillMaterialCombo(const char* materialName, int32_t materialCount)
{
    ResetComboBox(1054);
    materialRowCount = materialCount;
    AddComboString(1054, kDefaultMaterialName);
    if (materialCount > 1) AddComboString(1054, kMultipleRow);
    AddComboString(1054, kNewRow);
    std::set<std::string> names;
    for (Material* list : {ComponentObjectMaterials(component), ComponentProjectMaterials()})
        for (Material* m = list; m; m = m->next)
            if (!m->name.empty() && m->name != kDefaultMaterialName) names.insert(m->name);
    for (const std::string& n : names) AddComboString(1054, n.c_str());
    int row = 0;
    if (materialCount > 1) row = FindComboString(1054, kMultipleRow);
    else if (materialName && *materialName) row = FindComboString(1054, materialName);
    SetComboSelection(1054, row < 0 ? 0 : row);
}

void BaseComRecDialog::FillControls()
{
    SetControlText(1000, component->GetName());
    for (int k = 0; k < 3; k++) SetFloatText(1118 + k, 3, 0, location[k]);
    float ax = 0, ay = 0, az = 0;
    orientation.ToAnglesZXY(ax, ay, az);
    // Adding 0 turns a negative zero into a plain one: "-0.000" reads as a change.
    SetFloatText(1127, 3, 0, ax + 0.0f);
    SetFloatText(1128, 3, 0, ay + 0.0f);
    SetFloatText(1129, 3, 0, az + 0.0f);
    if (HasMaterial()) FillMaterialCombo(component->materialName.c_str(), MeshMaterialCount());
    if (HasStatistics()) {
        SetCountText(1123, statistics.points);
        SetCountText(1121, statistics.edges);
        SetCountText(1122, statistics.faces);
        SetByteCountText(1124, statistics.bytes);
    }
    SetIntText(1117, layer);
}

bool BaseComRecDialog::ReadControls(bool quiet)
{
    if (HasName() && !quiet) {
        std::string typed;
        if (!ReadUniqueName(*this, 1000, ComponentNameTree(component), component, &typed)) return false;
        if (typed != name) {
            name = typed;
            nameChanged = true;
        }
    }
    Point3 point = location;
    int result = ReadPoint3Field(*this, 1118, point);
    if (result == 1) point = Point3{0, 0, 0};
    if (result != 0 && result != 1) {
        ShowMessage("Bad value in location");
        return false;
    }
    location = point;
    Point3 angles{0, 0, 0};
    orientation.ToAnglesZXY(angles.x, angles.y, angles.z);
    result = ReadPoint3Field(*this, 1127, angles);
    if (result == 1) angles = Point3{0, 0, 0};
    if (result != 0 && result != 1) {
        ShowMessage("Bad value in orientation");
        return false;
    }
    orientation = OrientationFromAngles(angles, orientation);
    if (HasLayer() && ReadIntegerInRange(1117, &layer, 0, 7) < 0) return false;
    return true;
}

void BaseComRecDialog::ApplyToComRec()
{
    if (nameChanged && !name.empty()) {
        if (NameTree* tree = ComponentNameTree(component)) tree->Rename(component, name.c_str());
        else component->SetName(name.c_str());
    }
    component->base.origin = location;
    component->rebuild = 1;
    component->base.orientation = orientation;
    if (HasMaterial()) ApplyMaterialCombo();
    component->layer = layer < 0 ? 0 : layer > 7 ? 7 : layer;
}

void BaseComRecDialog::ApplyMaterialCombo()
{
    const int row = GetComboSelection(1054);
    if (row < 0) return;
    const int firstNamed = materialRowCount > 1 ? 3 : 2;
    if (row == 0) {
        component->SetMaterial(theMeshMaterialDefaults.defaultMaterial, nullptr, false);
        component->ResolveMaterials(ComponentProjectMaterials(), ComponentObjectMaterials(component));
        return;
    }
    if (row < firstNamed) return;
    std::string text;
    if (!GetComboItemText(1054, row, &text)) return;
    component->SetMaterialName(text.c_str());
    component->ResolveMaterials(ComponentProjectMaterials(), ComponentObjectMaterials(component));
}

void BaseComRecDialog::Revert()
{
    RestoreState();
    FillControls();
    ApplyToComRec();
    OnPaint();
    redrawPending = true;
}

void BaseComRecDialog::RedrawStep()
{
    if (!redrawPending || !liveUpdate) return;
    if (theFrame) theFrame->DrawGraphicsWindows(0);
    redrawPending = false;
    CountStatistics();
    if (HasStatistics()) {
        SetCountText(1123, statistics.points);
        SetCountText(1121, statistics.edges);
        SetCountText(1122, statistics.faces);
        SetByteCountText(1124, statistics.bytes);
    }
}

int32_t BaseComRecDialog::HandleEvent(WinEvent* event)
{
    if (!event || !component) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        Initialize();
        FocusControl(1000);
        return 0;
    case WE_PAINT: OnPaint(); return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kOK:
            if (!ReadControls(false)) {
                // No later write may rename the component.
                nameChanged = false;
                name = component->GetName();
                RedrawStep();
                return 0;
            }
            ApplyToComRec();
            EndModalDialog(this, kOK);
            return 1;
        case kCancel:
            Revert();
            EndModalDialog(this, kCancel);
            RedrawStep();
            return 1;
        case kReset:
            Revert();
            RedrawStep();
            return 1;
        case 1088: {
            if (!HasMaterialButton()) return DefaultDialogEvent(event);
            const int row = GetComboSelection(1054);
            std::string text;
            if (row >= 0 && GetComboItemText(1054, row, &text)) {
                Material* edited = FindMaterialByName(ComponentObjectMaterials(component), text.c_str());
                if (!edited) edited = FindMaterialByName(ComponentProjectMaterials(), text.c_str());
                bool renamed = false;
                std::string oldName;
                if (edited && RunMaterialDialog(edited, &renamed, &oldName, nullptr, nullptr) == 1 && renamed)
                    FillMaterialCombo(edited->name.c_str(), 0);
            }
            RedrawStep();
            return 0;
        }
        default: return DefaultDialogEvent(event);
        }
    case WE_CONTROL_BLUR:
        if (event->code >= 1118 && event->code <= 1120) {
            Point3 point = location;
            if (ReadPoint3Field(*this, 1118, point) != 0) return 1;
            if (Differs(point.x, location.x) || Differs(point.y, location.y) || Differs(point.z, location.z)) {
                location = point;
                component->base.origin = point;
                component->rebuild = 1;
                redrawPending = true;
            }
            RedrawStep();
            return 0;
        }
        if (event->code >= 1127 && event->code <= 1129) {
            Point3 angles{0, 0, 0};
            orientation.ToAnglesZXY(angles.x, angles.y, angles.z);
            if (ReadPoint3Field(*this, 1127, angles) != 0) return 1;
            const Quaternion q = OrientationFromAngles(angles, orientation);
            if (QuaternionDiffers(q, orientation)) {
                orientation = q;
                component->base.orientation = q;
                redrawPending = true;
            }
            RedrawStep();
            return 0;
        }
        return DefaultDialogEvent(event);
    default: return DefaultDialogEvent(event);
    }
}
