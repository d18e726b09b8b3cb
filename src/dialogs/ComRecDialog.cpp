/*
 * Carries a component's name, origin, orientation, material and layer between the component and
 * the dialog's fields by way of held copies. Initialize loads the held values and keeps a saved
 * set. Leaving a location or orientation field writes the component directly and sets
 * redrawPending, which RedrawStep later consumes. OK runs ReadControls and then ApplyToComRec,
 * while Cancel and Reset go through Revert, which puts the saved set back by the same
 * ApplyToComRec. The component pointer must be set before the dialog runs.
 */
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


// A coordinate that is not a number counts as different.
bool Differs(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

// Compares the four numbers, not the rotations: q and -q turn alike but count as different here,
// so both sides must have the same sign convention.
bool QuaternionDiffers(const Quaternion& a, const Quaternion& b)
{
    return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z) || Differs(a.w, b.w);
}

// Degrees to a quaternion kept on the held one's side.
Quaternion OrientationFromAngles(const Point3& angles, const Quaternion& held)
{
    Quaternion q;
    q.FromAnglesZXY(angles.x, angles.y, angles.z);
    // A negative dot product means the two lie on opposite sides, and negating all four numbers
    // leaves the rotation as it is. With (0, 0, 0, 1) held, a computed (0, 0, 0, -1) gives -1 and
    // is flipped back, so QuaternionDiffers sees no change.
    if (q.x * held.x + q.y * held.y + q.z * held.z + q.w * held.w < 0.0f) {
        q.x = -q.x;
        q.y = -q.y;
        q.z = -q.z;
        q.w = -q.w;
    }
    return q;
}

} // namespace

NameTree* ComponentNameTree(ComRec* component)
{
    if (!component || !component->owner) return nullptr;
    NameTree* tree = &component->owner->components;
    // An owner alone is not enough: a component can point to one without being in its tree, and is
    // then named through SetName.
    return tree->Contains(component) ? tree : nullptr;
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
        // Inserting into a std::set never moves its elements, and a repeated name returns the
        // entry already there, so earlier pointers stay valid and the set grows only by distinct
        // names.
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
    // Starts from zero because this runs again after every live redraw.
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
    // Must come before FillControls, which shows the held location, orientation and layer.
    LoadFromComRec();
    CountStatistics();
    FillControls();
    // The quiet read shows the message of a stored value a field refuses;
    // what it corrected is not taken: the saved copy is the component as it
    // is, so that Cancel and Reset give it back unchanged.
    ReadControls(true);
    LoadFromComRec();
    savedLocation = location;
    savedOrientation = orientation;
    savedLayer = layer;
}

// The test is on text: 1.23456 held and shown with three decimals as 1.235 still counts as held,
// so the digits the field cannot show survive.
bool BaseComRecDialog::ShowsHeld(int control, int decimals, float held) const
{
    return GetControlText(control) == FloatText(decimals, held);
}

int BaseComRecDialog::ReadShownDouble(int control, int decimals, float held, double* value) const
{
    if (ShowsHeld(control, decimals, held)) {
        *value = held;
        return 0;
    }
    return ReadDouble(control, value);
}

Point3 BaseComRecDialog::ShownAngles() const
{
    Point3 angles{0, 0, 0};
    orientation.ToAnglesZXY(angles.x, angles.y, angles.z);
    // Adding 0 turns a negative zero into a plain one: "-0.000" reads as a change.
    for (int k = 0; k < 3; k++) angles[k] += 0.0f;
    return angles;
}

// Each coordinate is decided by itself. With x held as 1.23456 and only y retyped as 5, x stays
// 1.23456 instead of becoming 1.235. A result other than 0 or 1 leaves the point untouched.
int BaseComRecDialog::ReadLocation(Point3& point) const
{
    Point3 typed = location;
    const int result = ReadPoint3(1118, typed);
    if (result == 1) point = Point3{0, 0, 0};
    if (result != 0) return result;
    for (int k = 0; k < 3; k++) point[k] = ShowsHeld(1118 + k, 3, location[k]) ? location[k] : typed[k];
    return 0;
}

// When one angle is retyped, the other two come from ShownAngles at full precision, not from their
// rounded text. Three empty fields give the zero rotation and still return 1, so a caller must
// decide whether 1 is acceptable.
int BaseComRecDialog::ReadOrientation(Quaternion& turned) const
{
    const Point3 shown = ShownAngles();
    Point3 angles = shown;
    const int result = ReadPoint3(1127, angles);
    if (result == 1) angles = Point3{0, 0, 0};
    else if (result != 0) return result;
    bool untouched = result == 0;
    for (int k = 0; k < 3 && result == 0; k++) {
        if (ShowsHeld(1127 + k, 3, shown[k])) angles[k] = shown[k];
        else untouched = false;
    }
    // Angles as shown are the held rotation itself, not its rounding.
    turned = untouched ? orientation : OrientationFromAngles(angles, orientation);
    return result;
}

// Only the held values change here; the component follows when ApplyToComRec runs.
void BaseComRecDialog::RestoreState()
{
    location = savedLocation;
    orientation = savedOrientation;
    layer = savedLayer;
}

Material* BaseComRecDialog::DocumentMaterials() const { return ComponentObjectMaterials(component); }

void BaseComRecDialog::FillControls()
{
    SetControlText(1000, component->GetName());
    for (int k = 0; k < 3; k++) SetFloatText(1118 + k, 3, 0, location[k]);
    const Point3 angles = ShownAngles();
    for (int k = 0; k < 3; k++) SetFloatText(1127 + k, 3, 0, angles[k]);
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
        if (!ReadUniqueName(component->GetName(), &typed, ComponentNameTree(component))) {
            FocusControl(1000);
            return false;
        }
        if (typed != name) {
            name = typed;
            nameChanged = true;
        }
    }
    // Held values are replaced one at a time, so a refused orientation leaves the location just
    // read in place. The component itself is not written here.
    Point3 point = location;
    int result = ReadLocation(point);
    if (result != 0 && result != 1) {
        ShowMessage("Bad value in location");
        return false;
    }
    location = point;
    Quaternion turned = orientation;
    result = ReadOrientation(turned);
    if (result != 0 && result != 1) {
        ShowMessage("Bad value in orientation");
        return false;
    }
    orientation = turned;
    if (HasLayer() && ReadIntegerInRange(1117, &layer, 0, 7) < 0) return false;
    return true;
}

void BaseComRecDialog::ApplyToComRec()
{
    if (nameChanged && !name.empty()) {
        // A component in a tree is renamed through that tree; one in no tree takes the name
        // directly. An empty name leaves the old one.
        if (NameTree* tree = ComponentNameTree(component)) tree->Rename(component, name.c_str());
        else component->SetName(name.c_str());
    }
    component->base.origin = location;
    component->rebuild = 1;
    component->base.orientation = orientation;
    if (HasMaterial()) ApplyMaterialCombo();
    // Revert gets here without the range check of ReadControls, so the limit is applied again: -1
    // is stored as 0 and 9 as 7.
    component->layer = layer < 0 ? 0 : layer > 7 ? 7 : layer;
}

void BaseComRecDialog::ApplyMaterialCombo()
{
    const int row = GetComboSelection(1054);
    if (row < 0) return;
    // Fixed rows come before the material names: with a materialRowCount of 2 the names start at
    // row 3, with 0 or 1 at row 2. Row 0 picks the default material, and the other fixed rows
    // leave the material alone.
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

// The order matters. FillControls shows the held values, so they are restored first. It also
// refills the material combo box from the component's own name, so ApplyToComRec then reads that
// row and not a choice the user never confirmed.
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
    // While liveUpdate is off the mark stays set, so the change is drawn by a later call once it
    // is on.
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
            // The name is read before the location, so a bad location can leave nameChanged set;
            // Cancel also runs ApplyToComRec and would then store the refused dialog's name.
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
            bool renamed = false;
            std::string oldName, edited;
            // The list is rebuilt only after a rename, when its old row no longer matches the
            // material.
            if (EditComboMaterial(&renamed, &oldName, &edited) == 1 && renamed) FillMaterialCombo(edited.c_str(), 0);
            RedrawStep();
            return 0;
        }
        default: return DefaultDialogEvent(event);
        }
    case WE_CONTROL_BLUR:
        if (event->code >= 1118 && event->code <= 1120) {
            Point3 point = location;
            // Three empty fields return 1 and are not written on leaving the field; OK accepts
            // them as the origin.
            if (ReadLocation(point) != 0) return 1;
            // Passing through the fields without a change neither marks a rebuild nor redraws the
            // views.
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
            Quaternion q = orientation;
            if (ReadOrientation(q) != 0) return 1;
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
