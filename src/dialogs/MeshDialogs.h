// The property dialogs of the editable meshes: "EditMesh" ("Mesh Editor")
// and "EditSubdivision" ("Subdivision Editor"). Each edits its component in
// place (name, location, orientation, layer, smoothing angle and, for the
// subdivision surface, its working and render levels) and puts the edited
// values back when the dialog is not confirmed.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

class MeshCom;
class SubDivisionCom;

class MeshDialog : public BaseComRecDialog {
public:
    explicit MeshDialog(MeshCom* mesh, const char* templateName = "EditMesh");
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    MeshCom* meshCom;
    float smoothAngle = 0, savedSmoothAngle = 0;
};

// The subdivision surface's: the mesh dialog's fields and the working (1005,
// 0..4) and rendered (1006, 1..5) levels.
class SubDivisionDialog : public MeshDialog {
public:
    explicit SubDivisionDialog(SubDivisionCom* surface);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;

    SubDivisionCom* surface;
    int32_t workingLevel = 0, savedWorkingLevel = 0;
    int32_t renderLevel = 0, savedRenderLevel = 0;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure. On OK the smoothing angle is clamped
// to 0..180 and reaches the mesh.
int RunMeshDialog(MeshCom* mesh);
// As RunMeshDialog; a level the component cannot take (working below 0,
// render below 1) keeps its old value.
int RunSubDivisionDialog(SubDivisionCom* surface);
