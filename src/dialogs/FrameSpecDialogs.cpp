#include "dialogs/FrameSpecDialogs.h"

#include "app/DialogRunner.h"
#include "app/Messages.h"
#include "dialogs/DialogLauncher.h"

namespace {

constexpr int kOK = 1, kCancel = 2;

bool IsCommand(const WinEvent* event, int id) { return event->kind == WE_COMMAND && event->code == id; }

} // namespace

FrameSpecDialog::FrameSpecDialog() : BaseDialog("EditFrameSpec") {}

int32_t FrameSpecDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        SetIntText(1000, spec.width);
        SetIntText(1001, spec.height);
        return 0;
    }
    if (IsCommand(event, kOK)) {
        int32_t width = spec.width, height = spec.height;
        if (ReadInteger(1000, &width) < 0 || ReadInteger(1001, &height) < 0) {
            ShowMessage("Image size: malformed number");
            return 1;
        }
        spec.SetSize(width, height);
        EndModalDialog(this, kOK);
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

ImageFileSpecDialog::ImageFileSpecDialog() : BaseDialog("EditFileImageSpec") {}

int32_t ImageFileSpecDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        SetControlText(1000, spec.fileName.c_str());
        SetCheck(1010, !spec.jpeg && !spec.png);
        SetCheck(1011, spec.png && !spec.jpeg);
        SetCheck(1012, spec.jpeg);
        SetCheck(1013, spec.alpha);
        return 0;
    }
    if (IsCommand(event, kOK)) {
        spec.fileName = GetControlText(1000);
        spec.jpeg = IsChecked(1012);
        spec.png = !spec.jpeg && IsChecked(1011);
        spec.alpha = IsChecked(1013);
        EndModalDialog(this, kOK);
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunFrameSpecDialog(FrameSpec& spec)
{
    FrameSpecDialog dialog;
    dialog.spec = spec;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) spec = dialog.spec;
    return result;
}

int RunImageFileSpecDialog(FrameSpec& spec)
{
    ImageFileSpecDialog dialog;
    dialog.spec = spec;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) spec = dialog.spec;
    return result;
}
