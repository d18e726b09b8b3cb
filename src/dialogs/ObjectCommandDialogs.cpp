#include "dialogs/ObjectCommandDialogs.h"

#include "dialogs/DialogLauncher.h"

#include <cmath>

namespace {

// A value the dialog hands back is only taken when it is a number.
bool Finite(float value) { return std::isfinite(value); }

} // namespace

int RunVectorDialog(VectorDialogRequest& request)
{
    VectorDialogRequest edited = request;
    const int result = LaunchDialog("VectorDialog", &edited);
    if (result != DIALOG_OK) return result;
    for (int i = 0; i < 3; i++) {
        float v = Finite(edited.values[i]) ? edited.values[i] : request.values[i];
        if (request.limited) v = std::fmin(request.maximum, std::fmax(request.minimum, v));
        request.values[i] = v;
    }
    return result;
}

int RunEditScaleDialog(float& factor)
{
    float edited = factor;
    const int result = LaunchDialog("EditScale", &edited);
    if (result == DIALOG_OK && Finite(edited)) factor = edited;
    return result;
}

int RunMergeDistanceDialog(float& distance)
{
    float edited = distance;
    const int result = LaunchDialog("MergeDistance", &edited);
    if (result == DIALOG_OK && Finite(edited) && edited >= 0.0f) distance = edited;
    return result;
}

int RunNumberOfSidesDialog(int32_t& sides)
{
    int32_t edited = sides;
    const int result = LaunchDialog("NumberOfSides", &edited);
    if (result == DIALOG_OK) sides = edited < 3 ? 3 : edited;
    return result;
}

int RunEditFlattenDialog(int32_t& axis)
{
    int32_t edited = axis;
    const int result = LaunchDialog("EditFlatten", &edited);
    if (result == DIALOG_OK) axis = edited < 0 || edited > 3 ? 3 : edited;
    return result;
}

int RunSelectByMaterialDialog(SelectByMaterialRequest& request)
{
    return LaunchDialog("SelectByMaterial", &request);
}

int RunEditEdgePropertiesDialog(int32_t& code)
{
    int32_t edited = code;
    const int result = LaunchDialog("EdgeProperties", &edited);
    if (result == DIALOG_OK) code = edited;
    return result;
}

int RunNewMorphTargetDialog(MorphTargetDialogRequest& request)
{
    request.isNew = true;
    return LaunchDialog("EditMorphTarget", &request);
}

int RunEditMorphTargetDialog(MorphTargetDialogRequest& request)
{
    request.isNew = false;
    return LaunchDialog("EditMorphTarget", &request);
}

int RunEditSmoothDialog(SmoothDialogRequest& request)
{
    SmoothDialogRequest edited = request;
    const int result = LaunchDialog("EditSmooth", &edited);
    if (result != DIALOG_OK) return result;
    request.steps = edited.steps < 1 ? 1 : edited.steps > 6 ? 6 : edited.steps;
    request.tension = Finite(edited.tension) ? std::fmin(1.0f, std::fmax(0.0f, edited.tension)) : 0.0f;
    return result;
}
