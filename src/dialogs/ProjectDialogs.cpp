/*
 * Lets the user edit a project's clip distances and its description, each in a modal dialog. The
 * constructor copies the project's values, the dialog works on the copies, and the launcher writes
 * them back only when LaunchDialog answers OK, so Cancel leaves the project as it was. The clip
 * dialog also runs without a project, for a caller who sets and collects the two distances itself.
 */
#include "dialogs/ProjectDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "model/Project.h"

namespace {

// The longest description the field hands back.
constexpr size_t kMaxDescription = 65535;

} // namespace

// ---- Clip distances ----

EnvironmentDialogAdv::EnvironmentDialogAdv(Project* project) : BaseDialog("EditEnvironmentAdv"), project(project)
{
    SetPositionGroup(theDialogPositions.document);
    if (project) {
        nearClip = project->nearClip;
        farClip = project->farClip;
    }
}

void EnvironmentDialogAdv::Fill() const
{
    SetFloatText(1000, 2, 0, nearClip);
    SetFloatText(1001, 2, 0, farClip);
}

bool EnvironmentDialogAdv::Read()
{
    // Both fields are read into locals and reach the members only after the last check, so a
    // refused entry changes neither distance.
    double zNear = nearClip, zFar = farClip;
    if (ReadFloatChecked(1000, &zNear, true, "zNear", 0.01f, 100000.0f) != 0) return false;
    if (ReadFloatChecked(1001, &zFar, true, "zFar", 10.0f, 1000000.0f) != 0) return false;
    if (zNear >= zFar) {
        ShowMessage("zNear must be less that zFar.");
        return false;
    }
    // The allowed depth range grows with zNear: 0.01 permits zFar up to 1000, while 1.0 permits
    // 100000.
    if (zFar > zNear * 100000.0) {
        ShowMessage("zFar cannot be larget than 1.0e5 times zNear.");
        return false;
    }
    nearClip = static_cast<float>(zNear);
    farClip = static_cast<float>(zFar);
    return true;
}

int32_t EnvironmentDialogAdv::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, 1000);
}

int RunEnvironmentDialogAdv(Project* project)
{
    if (!project) return DIALOG_FAILED;
    EnvironmentDialogAdv dialog(project);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) {
        project->nearClip = dialog.nearClip;
        project->farClip = dialog.farClip;
    }
    return result;
}

// ---- Description ----

ProjectDescriptionDialog::ProjectDescriptionDialog(Project* project)
    : BaseDialog("ProjectDescription"), project(project)
{
    SetPositionGroup(theDialogPositions.document);
    if (project) description = project->description;
}

int32_t ProjectDescriptionDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // Opening and Reset both show the project's stored text; only opening also sets the focus.
    if (event->kind == WE_INIT_DIALOG || IsCommand(event, kReset)) {
        SetControlText(1000, project ? project->description.c_str() : "");
        if (event->kind == WE_INIT_DIALOG) {
            FocusControl(1000);
            return 0;
        }
        return 1;
    }
    if (IsCommand(event, kOK)) {
        EndModalDialog(this, kOK);
        description = GetControlText(1000);
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunProjectDescriptionDialog(Project* project)
{
    if (!project) return DIALOG_FAILED;
    ProjectDescriptionDialog dialog(project);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // The text is cut before it is compared, so the stored description keeps to the limit and a
    // project is marked modified only when its final text differs.
    if (dialog.description.size() > kMaxDescription) dialog.description.resize(kMaxDescription);
    if (dialog.description != project->description) {
        project->description = dialog.description;
        project->SetModified(true);
    }
    return result;
}
