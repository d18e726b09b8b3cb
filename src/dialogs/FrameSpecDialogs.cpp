#include "dialogs/FrameSpecDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"

FrameSpecDialog::FrameSpecDialog() : BaseDialog("EditFrameSpec") {}

int32_t FrameSpecDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetIntText(1000, spec.width);
        SetIntText(1001, spec.height);
    };
    auto read = [this] {
        int32_t width = spec.width, height = spec.height;
        if (ReadInteger(1000, &width) < 0 || ReadInteger(1001, &height) < 0) {
            ShowMessage("Image size: malformed number");
            return false;
        }
        spec.SetSize(width, height);
        return true;
    };
    return HandleFormEvent(event, fill, read);
}

ImageFileSpecDialog::ImageFileSpecDialog() : BaseDialog("EditFileImageSpec") {}

int32_t ImageFileSpecDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetControlText(1000, spec.fileName.c_str());
        SetCheck(1010, !spec.jpeg && !spec.png);
        SetCheck(1011, spec.png && !spec.jpeg);
        SetCheck(1012, spec.jpeg);
        SetCheck(1013, spec.alpha);
    };
    auto read = [this] {
        spec.fileName = GetControlText(1000);
        spec.jpeg = IsChecked(1012);
        spec.png = !spec.jpeg && IsChecked(1011);
        spec.alpha = IsChecked(1013);
        return true;
    };
    return HandleFormEvent(event, fill, read);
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
