#include "dialogs/FrameSpecDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"

#include <algorithm>
#include <cstdio>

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

namespace {

// The movie dialog's controls.
enum : int {
    kWidth = 1000, kHeight = 1001, kFile = 1002, kFirst = 1003, kLast = 1004, kQuality = 1005,
    kZNear = 1006, kZFar = 1007, kDensity = 1009, kDepth = 1033,
    kAvi = 1062, kBmp = 1063, kJpg = 1064, kPng = 1065,
    kImage = 1067, kAlphaOnly = 1068, kImageAndAlpha = 1069,
    kAll = 1070, kRange = 1071, kRgb = 1134, kRgba = 1135,
};

void SetDepthText(const BaseDialog& dialog, int control, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    dialog.SetControlText(control, text);
}

} // namespace

MovieSpecDialog::MovieSpecDialog() : BaseDialog("EditMovieSpec") {}

void MovieSpecDialog::EnableDepthRange() const
{
    const bool depth = IsChecked(kDepth);
    EnableControl(kZNear, depth);
    EnableControl(kZFar, depth);
}

void MovieSpecDialog::Fill() const
{
    SetIntText(kWidth, spec.width);
    SetIntText(kHeight, spec.height);
    SetCheck(kDepth, spec.wantDepth);
    SetDepthText(*this, kZNear, spec.nearDepth);
    SetDepthText(*this, kZFar, spec.farDepth);
    const int format = spec.formatAvi ? kAvi : spec.jpeg ? kJpg : spec.png ? kPng : kBmp;
    for (int id = kAvi; id <= kPng; id++) SetCheck(id, id == format);
    SetIntText(kQuality, spec.quality);
    if (spec.pixelDensity > 0) SetIntText(kDensity, spec.pixelDensity);
    else SetControlText(kDensity, "");
    SetCheck(kRgb, !spec.alpha);
    SetCheck(kRgba, spec.alpha);
    SetControlText(kFile, spec.fileName.c_str());
    SetCheck(kAll, !spec.useFrameRange);
    SetCheck(kRange, spec.useFrameRange);
    if (spec.firstFrame >= 0) SetIntText(kFirst, spec.firstFrame);
    if (spec.lastFrame >= 0) SetIntText(kLast, spec.lastFrame);
    const int channels = !spec.wantAlpha ? kImage : spec.wantColour ? kImageAndAlpha : kAlphaOnly;
    for (int id = kImage; id <= kImageAndAlpha; id++) SetCheck(id, id == channels);
    EnableDepthRange();
}

bool MovieSpecDialog::Read()
{
    auto fail = [this](int control, const char* message) {
        ShowMessage(message);
        FocusControl(control);
        return false;
    };
    int32_t width = 0, height = 0;
    if (ReadInteger(kWidth, &width) != 0) return fail(kWidth, "width: malformed number");
    if (ReadInteger(kHeight, &height) != 0) return fail(kHeight, "height: malformed number");
    if (width < 20 || height < 15) return fail(kWidth, "minimum size: 15x20");
    const bool jpg = IsChecked(kJpg);
    int32_t quality = spec.quality;
    if (jpg && ReadInteger(kQuality, &quality) < 0) return fail(kQuality, "quality: malformed number");
    int32_t density = 0;
    if (ReadInteger(kDensity, &density) < 0) return fail(kDensity, "density: malformed number");
    if (density != 0) density = std::clamp(density, 72, 2400);
    const bool range = IsChecked(kRange);
    int32_t first = spec.firstFrame, last = spec.lastFrame;
    if (range && ReadInteger(kFirst, &first) != 0) return fail(kFirst, "start frame: malformed number");
    if (range && ReadInteger(kLast, &last) != 0) return fail(kLast, "stop frame: malformed number");
    const bool depth = IsChecked(kDepth);
    double zNear = spec.nearDepth, zFar = spec.farDepth;
    if (depth) {
        if (ReadDouble(kZNear, &zNear) != 0) return fail(kZNear, "Z near: malformed number");
        if (zNear < 0) return fail(kZNear, "Z near: cannot be negative");
        if (ReadDouble(kZFar, &zFar) != 0) return fail(kZFar, "Z far: malformed number");
        if (zFar <= zNear) return fail(kZFar, "Z far: must be greater than Z near");
    }

    spec.SetSize(width, height);
    spec.formatAvi = IsChecked(kAvi);
    spec.jpeg = jpg;
    spec.png = IsChecked(kPng);
    if (jpg) spec.quality = std::clamp(quality, 1, 100);
    spec.alpha = IsChecked(kRgba);
    spec.bitsPerPixel = spec.png && spec.alpha ? 32 : 24;
    spec.pixelDensity = density >= 72 ? density : 0;
    spec.fileName = GetControlText(kFile);
    spec.useFrameRange = range;
    if (range) {
        spec.firstFrame = first;
        spec.lastFrame = last;
    }
    spec.wantColour = !IsChecked(kAlphaOnly);
    spec.wantAlpha = IsChecked(kAlphaOnly) || IsChecked(kImageAndAlpha);
    spec.wantDepth = depth;
    if (depth) {
        spec.nearDepth = static_cast<float>(zNear);
        spec.farDepth = static_cast<float>(zFar);
    }
    return true;
}

int32_t MovieSpecDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_COMMAND) {
        switch (event->code) {
        case kDepth: EnableDepthRange(); return 1;
        case kRgb: SetCheck(kRgba, !IsChecked(kRgb)); return 1;
        case kRgba: SetCheck(kRgb, !IsChecked(kRgba)); return 1;
        default: break;
        }
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, kFile);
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
    if (spec.movie) {
        MovieSpecDialog dialog;
        dialog.spec = spec;
        const int result = LaunchDialog(dialog);
        if (result == DIALOG_OK) spec = dialog.spec;
        return result;
    }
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
