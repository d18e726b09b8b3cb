/*
 * Edits the dimensions, divisions and options of spheres, cubes and cylinders through three
 * dialogs of one pattern. LoadFromComRec copies the component into the dialog's fields, Initialize
 * saves a second copy, and RestoreState returns the fields to it. HandleEvent reads a single
 * control when it is left or clicked and updates the component at once, so the change can be
 * redrawn. ReadControls checks the whole form and reports errors, and ApplyToComRec writes the
 * fields out. The fields may hold a typed value that the component receives only after limiting.
 */
#include "dialogs/PrimitiveDialogs.h"

#include "foundation/Messages.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/SphereCom.h"

#include <cmath>

namespace {

// A value that is not a number counts as changed.
bool Changed(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }

// The event must not be null; the handlers return on null before they get here.
bool IsBlur(const WinEvent* event, int id) { return event->kind == WE_CONTROL_BLUR && event->code == id; }

} // namespace

// ---- Sphere ----

SphereDialog::SphereDialog(SphereCom* s) : BaseComRecDialog("EditSphere"), sphere(s) { component = s; }

void SphereDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    diameter = sphere->diameter;
    // Only the value 1 means geodesic; another number is taken as plain longitude and latitude.
    geodesic = sphere->geodesic == 1 ? 1 : 0;
    longitude = sphere->longitudeDivisions;
    latitude = sphere->latitudeDivisions;
    level = sphere->geodesicLevel;
    // The counts of the division mode not chosen are held as 0.
    if (geodesic) longitude = latitude = 0;
    else level = 0;
}

void SphereDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedDiameter = diameter;
    savedGeodesic = geodesic;
    savedLongitude = longitude;
    savedLatitude = latitude;
    savedLevel = level;
}

void SphereDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    diameter = savedDiameter;
    geodesic = savedGeodesic;
    longitude = savedLongitude;
    latitude = savedLatitude;
    level = savedLevel;
}

void SphereDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetFloatText(1004, 3, 0, diameter);
    SetCheck(1051, geodesic != 0);
    SetCheck(1052, geodesic == 0);
    // The edits of the mode not chosen are left blank, so their held 0 is not shown as a count.
    if (geodesic) {
        SetControlText(1006, "");
        SetControlText(1007, "");
        SetIntText(1005, level);
    } else {
        SetIntText(1006, longitude);
        SetIntText(1007, latitude);
        SetControlText(1005, "");
    }
}

bool SphereDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    double d = 0;
    if (ReadShownDouble(1004, 3, diameter, &d) != 0) {
        ShowMessage("Bad diameter");
        return false;
    }
    diameter = static_cast<float>(d);
    // Clearing the three counts and then reading only the chosen mode's keeps the other mode's at
    // 0, as after loading. On failure the fields read so far stay changed.
    longitude = latitude = level = 0;
    if (IsChecked(1051)) {
        geodesic = 1;
        if (ReadInteger(1005, &level) != 0) {
            ShowMessage("Bad integer value");
            return false;
        }
        // The geodesic level is refused outside 1 to 6 here, while a change of mode in HandleEvent
        // pulls it into that range.
        if (level < 1 || level > 6) {
            ShowMessage("GeoDivisions must be between 1 and 6");
            return false;
        }
    } else {
        geodesic = 0;
        if (ReadInteger(1006, &longitude) != 0 || ReadInteger(1007, &latitude) != 0) {
            ShowMessage("Bad integer value");
            return false;
        }
    }
    return true;
}

void SphereDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    sphere->diameter = diameter;
    // The diameter is assigned directly, with no setter, so the rebuild has to be asked for by
    // hand.
    sphere->rebuild = 1;
    // The mode goes in before the counts, the same order HandleEvent uses when the mode is
    // switched.
    sphere->SetGeodesic(geodesic);
    sphere->SetLongitudeDivisions(longitude);
    sphere->SetLatitudeDivisions(latitude);
    sphere->SetGeodesicLevel(level);
}

int32_t SphereDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && (event->code == 1051 || event->code == 1052)) {
        // Both buttons are judged by 1051, and a click on the mode already in force returns before
        // touching the sphere.
        if (IsChecked(1051)) {
            if (geodesic == 1) return 0;
            geodesic = 1;
            sphere->SetGeodesic(1);
            // A sphere opened in the other mode holds level 0, which starts here as 3; a typed 9
            // comes down to 6.
            if (level < 1) level = 3;
            if (level > 6) level = 6;
            sphere->SetGeodesicLevel(level);
        } else {
            if (geodesic == 0) return 0;
            geodesic = 0;
            sphere->SetGeodesic(0);
            // A count of 0 was never set and takes the default, 12 around and 8 along; 1 or 2 was
            // typed and rises only to the minimum of 3.
            if (longitude < 3) longitude = longitude == 0 ? 12 : 3;
            if (latitude < 3) latitude = latitude == 0 ? 8 : 3;
            sphere->SetLongitudeDivisions(longitude);
            sphere->SetLatitudeDivisions(latitude);
        }
        // The edits are rewritten so that the new mode shows its counts and the other mode's go
        // blank.
        FillControls();
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (IsBlur(event, 1004)) {
        double d = 0;
        // An unreadable diameter leaves the sphere and the held value alone. No message is shown
        // here; ReadControls gives it.
        if (ReadShownDouble(1004, 3, diameter, &d) != 0) return 1;
        if (Changed(d, diameter)) {
            diameter = static_cast<float>(d);
            sphere->diameter = diameter;
            sphere->rebuild = 1;
        }
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && event->code >= 1005 && event->code <= 1007) {
        int32_t value = 0;
        if (ReadInteger(event->code, &value) != 0) return 1;
        // A reference picks the field that belongs to the edit, so the assignment below updates
        // the member itself. No range is tested at this point: a typed level of 9 is held and
        // passed on, and ReadControls refuses it later.
        int32_t& held = event->code == 1005 ? level : event->code == 1006 ? longitude : latitude;
        if (value != held) {
            held = value;
            if (event->code == 1005) sphere->SetGeodesicLevel(value);
            else if (event->code == 1006) sphere->SetLongitudeDivisions(value);
            else sphere->SetLatitudeDivisions(value);
        }
        // A redraw is requested even when the count is the same.
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunSphereDialog(SphereCom* sphere)
{
    SphereDialog dialog(sphere);
    return RunComRecDialog(dialog);
}

// ---- Cube ----

CubeDialog::CubeDialog(CubeCom* c) : BaseComRecDialog("EditCube"), cube(c) { component = c; }

void CubeDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    for (int k = 0; k < 3; k++) {
        divisions[k] = cube->divisions[k];
        size[k] = cube->size[k];
    }
}

void CubeDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    for (int k = 0; k < 3; k++) {
        savedDivisions[k] = divisions[k];
        savedSize[k] = size[k];
    }
}

void CubeDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    for (int k = 0; k < 3; k++) {
        divisions[k] = savedDivisions[k];
        size[k] = savedSize[k];
    }
}

void CubeDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    // Counts and sizes alternate: axis k has its count at 1001 + 2k and its size at 1002 + 2k, so
    // Z uses 1005 and 1006.
    for (int k = 0; k < 3; k++) {
        SetIntText(1001 + 2 * k, divisions[k]);
        SetFloatText(1002 + 2 * k, 3, 0, size[k]);
    }
}

bool CubeDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    const char* error = nullptr;
    int errorField = 0;
    // The three counts are checked before anything is reported, and a later bad field replaces an
    // earlier one. With X and Z both 0, the single message and the focus go to Z at 1005.
    for (int k = 0; k < 3; k++) {
        const int id = 1001 + 2 * k;
        if (ReadInteger(id, &divisions[k]) != 0) {
            error = "Bad integer value";
            errorField = id;
        }
        if (divisions[k] < 1 || divisions[k] > 100) {
            error = "Divisions must be between 1 and 100";
            errorField = id;
        }
    }
    if (error) {
        ShowMessage(error);
        FocusControl(errorField);
        return false;
    }
    static const char* const kBadSize[3] = {"Bad X size", "Bad Y size", "Bad Z size"};
    for (int k = 0; k < 3; k++) {
        double d = 0;
        // Sizes stop at the first unreadable one; those before it have already been stored. Their
        // sign and range are not tested here.
        if (ReadShownDouble(1002 + 2 * k, 3, size[k], &d) != 0) {
            ShowMessage(kBadSize[k]);
            FocusControl(1002 + 2 * k);
            return false;
        }
        size[k] = static_cast<float>(d);
    }
    return true;
}

void CubeDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // The setters take the three axes together, so HandleEvent also passes the two unchanged
    // values along with the edited one.
    cube->SetDivisions(divisions[0], divisions[1], divisions[2]);
    cube->SetSize(size[0], size[1], size[2]);
}

int32_t CubeDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_CONTROL_BLUR && event->code >= 1001 && event->code <= 1006) {
        // Reverses the numbering of FillControls: 1004 gives (1004 - 1001) / 2 = 1 with remainder
        // 1, the Y size. An even distance from 1001 is a count, an odd one a size.
        const int k = (event->code - 1001) / 2;
        if ((event->code - 1001) % 2 == 0) {
            int32_t value = 0;
            if (ReadInteger(event->code, &value) != 0) return 1;
            if (value != divisions[k]) {
                // The held count keeps what was typed even where the cube clamps it.
                divisions[k] = value;
                cube->SetDivisions(divisions[0], divisions[1], divisions[2]);
            }
        } else {
            double d = 0;
            if (ReadShownDouble(event->code, 3, size[k], &d) != 0) return 1;
            // Narrowed before the comparison, so typing 0.1 over a held 0.1 is no change.
            const float value = static_cast<float>(d);
            if (Changed(value, size[k])) {
                size[k] = value;
                cube->SetSize(size[0], size[1], size[2]);
            }
        }
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunCubeDialog(CubeCom* cube)
{
    CubeDialog dialog(cube);
    return RunComRecDialog(dialog);
}

// ---- Cylinder ----

CylinderDialog::CylinderDialog(CylinderCom* c) : BaseComRecDialog("EditCylinder"), cylinder(c) { component = c; }

void CylinderDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    // The start end is the cylinder's diameter and the far end its topDiameter; the writes in
    // ApplyToComRec and HandleEvent keep the same pairing.
    startDiameter = cylinder->diameter;
    endDiameter = cylinder->topDiameter;
    longitude = cylinder->longitudeDivisions;
    latitude = cylinder->latitudeDivisions;
    length = cylinder->length;
    startCap = cylinder->capStart != 0;
    endCap = cylinder->capEnd != 0;
}

void CylinderDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedStartDiameter = startDiameter;
    savedEndDiameter = endDiameter;
    savedLongitude = longitude;
    savedLatitude = latitude;
    savedLength = length;
    savedStartCap = startCap;
    savedEndCap = endCap;
}

void CylinderDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    startDiameter = savedStartDiameter;
    endDiameter = savedEndDiameter;
    longitude = savedLongitude;
    latitude = savedLatitude;
    length = savedLength;
    startCap = savedStartCap;
    endCap = savedEndCap;
}

void CylinderDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetFloatText(1004, 3, 0, startDiameter);
    SetFloatText(1005, 3, 0, endDiameter);
    SetFloatText(1008, 3, 0, length);
    SetIntText(1006, longitude);
    SetIntText(1007, latitude);
    SetCheck(1031, startCap);
    SetCheck(1032, endCap);
}

bool CylinderDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    // Errors are collected instead of returning at once. The diameters and counts form a chain
    // that stops at its first unreadable edit, but the range corrections and the length check
    // still run, so more than one message may appear.
    bool failed = false;
    double d = 0;
    if (ReadShownDouble(1004, 3, startDiameter, &d) != 0) {
        FocusControl(1004);
        ShowMessage("Bad start diameter");
        failed = true;
    } else {
        startDiameter = static_cast<float>(d);
        if (ReadShownDouble(1005, 3, endDiameter, &d) != 0) {
            FocusControl(1005);
            ShowMessage("Bad end diameter");
            failed = true;
        } else {
            endDiameter = static_cast<float>(d);
            if (ReadInteger(1006, &longitude) != 0) {
                ShowMessage("Bad longitude value");
                FocusControl(1006);
                failed = true;
            } else if (ReadInteger(1007, &latitude) != 0) {
                ShowMessage("Bad latitude value");
                FocusControl(1007);
                failed = true;
            }
        }
    }
    // Counts out of range are corrected with a word, not refused.
    if (latitude > 100) {
        ShowMessage("Latitude divisions too large - set to 100");
        latitude = 100;
    } else if (latitude < 1) {
        ShowMessage("Latitude divisions too small - set to 1");
        latitude = 1;
    }
    // The least longitude count is 3 but the least latitude count is 1, so a 2 is raised here and
    // kept above. The correction changes the held field, not the text in the edit.
    if (longitude > 100) {
        ShowMessage("Longitude divisions too large - set to 100");
        longitude = 100;
    } else if (longitude < 3) {
        ShowMessage("Longitude divisions too small - set to 3");
        longitude = 3;
    }
    const int lengthRead = ReadShownDouble(1008, 3, length, &d);
    if (lengthRead == 0) length = static_cast<float>(d);
    else FocusControl(1008);
    // The negated test also catches a NaN, for which length > 0 is false, as well as 0 and
    // negative lengths.
    if (lengthRead != 0 || !(length > 0.0f)) {
        ShowMessage("Bad length");
        failed = true;
    }
    return !failed;
}

void CylinderDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // A negative diameter is written as 0, and 0 itself is allowed.
    cylinder->diameter = startDiameter < 0 ? 0 : startDiameter;
    cylinder->topDiameter = endDiameter < 0 ? 0 : endDiameter;
    // The lower limits are applied again because HandleEvent may have left a smaller typed count
    // in the fields.
    cylinder->SetLongitudeDivisions(longitude < 3 ? 3 : longitude);
    cylinder->SetLatitudeDivisions(latitude < 1 ? 1 : latitude);
    // A length that is not positive is not passed on, and the cylinder keeps the one it has.
    if (length > 0) cylinder->SetLength(length);
    cylinder->capStart = startCap ? 1 : 0;
    cylinder->capEnd = endCap ? 1 : 0;
    cylinder->rebuild = 1;
}

int32_t CylinderDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && (event->code == 1031 || event->code == 1032)) {
        // ReadControls does not read the cap boxes, so this branch is where a click reaches
        // startCap and endCap.
        const bool state = IsChecked(event->code);
        bool& held = event->code == 1031 ? startCap : endCap;
        if (state != held) {
            held = state;
            (event->code == 1031 ? cylinder->capStart : cylinder->capEnd) = state ? 1 : 0;
            cylinder->rebuild = 1;
            redrawPending = true;
        }
        RedrawStep();
        return 0;
    }
    if (IsBlur(event, 1004) || IsBlur(event, 1005)) {
        // The held value keeps what was typed while the cylinder gets no less than 0: after -2 the
        // field holds -2 and the cylinder 0.
        float& held = event->code == 1004 ? startDiameter : endDiameter;
        double d = 0;
        if (ReadShownDouble(event->code, 3, held, &d) != 0) return 1;
        if (Changed(d, held)) {
            held = static_cast<float>(d);
            (event->code == 1004 ? cylinder->diameter : cylinder->topDiameter) = held < 0 ? 0 : held;
            cylinder->rebuild = 1;
        }
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (IsBlur(event, 1006) || IsBlur(event, 1007)) {
        int32_t value = 0;
        if (ReadInteger(event->code, &value) != 0) return 1;
        // The same split applies to counts: typing 2 for the longitude holds 2 but gives the
        // cylinder 3. The upper limit of 100 is applied only in ReadControls.
        if (event->code == 1006 && value != longitude) {
            longitude = value;
            cylinder->SetLongitudeDivisions(value < 3 ? 3 : value);
        } else if (event->code == 1007 && value != latitude) {
            latitude = value;
            cylinder->SetLatitudeDivisions(value < 1 ? 1 : value);
        }
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    // The length goes through SetLength, so unlike the diameters above no rebuild is flagged here.
    if (IsBlur(event, 1008)) {
        double d = 0;
        if (ReadShownDouble(1008, 3, length, &d) != 0) return 1;
        if (Changed(d, length)) {
            length = static_cast<float>(d);
            cylinder->SetLength(length);
        }
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunCylinderDialog(CylinderCom* cylinder)
{
    CylinderDialog dialog(cylinder);
    return RunComRecDialog(dialog);
}
