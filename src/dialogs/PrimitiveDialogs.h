// The property dialogs of the three primitives: "EditSphere" ("Sphere
// Editor"), "EditCube" ("Cube Editor") and "EditCylinder" ("Cylinder
// Editor"). Each edits its component live and puts it back on Cancel.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

class CubeCom;
class CylinderCom;
class SphereCom;

// Pairs each value with a saved copy: one set can follow the controls while the other keeps what
// RestoreState needs to put the component back.
class SphereDialog : public BaseComRecDialog {
public:
    explicit SphereDialog(SphereCom* sphere);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    // A raw pointer with no default value, so the constructor has to set it, and the component
    // must outlive the dialog.
    SphereCom* sphere;
    float diameter = 0, savedDiameter = 0;
    int32_t geodesic = 0, savedGeodesic = 0;
    int32_t latitude = 0, savedLatitude = 0;
    int32_t longitude = 0, savedLongitude = 0;
    int32_t level = 0, savedLevel = 0;
};

class CubeDialog : public BaseComRecDialog {
public:
    explicit CubeDialog(CubeCom* cube);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    CubeCom* cube;
    // The empty braces zero all three elements of each array, so a new dialog holds 0, 0, 0 until
    // it is loaded.
    int32_t divisions[3] = {}, savedDivisions[3] = {};
    float size[3] = {}, savedSize[3] = {};
};

class CylinderDialog : public BaseComRecDialog {
public:
    explicit CylinderDialog(CylinderCom* cylinder);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    CylinderCom* cylinder;
    float startDiameter = 0, savedStartDiameter = 0;
    float endDiameter = 0, savedEndDiameter = 0;
    int32_t longitude = 0, savedLongitude = 0;
    int32_t latitude = 0, savedLatitude = 0;
    float length = 0, savedLength = 0;
    // The two ends are capped independently, so each cap needs its own saved flag.
    bool startCap = false, savedStartCap = false;
    bool endCap = false, savedEndCap = false;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunSphereDialog(SphereCom* sphere);
// Uses the result codes given above for RunSphereDialog. Compare with 1 to detect OK: Cancel (2)
// and failure (-1) are also non-zero.
int RunCubeDialog(CubeCom* cube);
int RunCylinderDialog(CylinderCom* cylinder);
