#include "dialogs/MeshDialogs.h"

#include "model/SubDivisionCom.h"

#include <string>

namespace {

// What the dialogs may change, so that anything but OK can put it back.
struct MeshDialogState {
    std::string name;
    Placement base;
    int32_t layer;
    float smoothAngle;

    explicit MeshDialogState(MeshCom& c)
        : name(c.GetName()), base(c.base), layer(c.layer), smoothAngle(c.smoothAngle)
    {
    }
    void PutBack(MeshCom& c) const
    {
        if (name != c.GetName()) c.SetName(name.c_str());
        c.base = base;
        c.layer = layer;
        c.smoothAngle = smoothAngle;
    }
};

} // namespace

int RunMeshDialog(MeshCom* mesh)
{
    if (!mesh) return DIALOG_FAILED;
    const MeshDialogState before(*mesh);
    const int result = LaunchDialog("EditMesh", mesh);
    if (result != DIALOG_OK) {
        before.PutBack(*mesh);
        return result;
    }
    mesh->SetSmoothAngle(mesh->smoothAngle);
    return result;
}

int RunSubdivisionDialog(SubDivisionCom* surface)
{
    if (!surface) return DIALOG_FAILED;
    const MeshDialogState before(*surface);
    const int32_t working = surface->workingLevel, render = surface->renderLevel;
    const int result = LaunchDialog("EditSubdivision", surface);
    // The levels go back first and then through their setters, which refuse
    // what the surface cannot take.
    const int32_t wantedWorking = surface->workingLevel, wantedRender = surface->renderLevel;
    surface->workingLevel = working;
    surface->renderLevel = render;
    if (result != DIALOG_OK) {
        before.PutBack(*surface);
        return result;
    }
    surface->SetWorkingLevel(wantedWorking);
    surface->SetRenderLevel(wantedRender);
    surface->SetSmoothAngle(surface->smoothAngle);
    return result;
}
