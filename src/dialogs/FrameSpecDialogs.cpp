/*
 * Edits a working copy of a frame spec through one of three dialog templates: a still, a movie or
 * an image file. Opening the dialog fills the controls from the copy, events keep dependent
 * controls in step, and OK reads everything back into the copy. The launchers at the end hand the
 * copy to its owner, and update the matching program setting, only when the dialog ends with OK;
 * otherwise both stay as they were.
 */
#include "dialogs/FrameSpecDialogs.h"

#include "app/DialogRunner.h"
#include "app/FilePaths.h"
#include "app/Settings.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "model/ViewParams.h"

#include <algorithm>
#include <cstdio>

namespace {

// The controls of the three templates.
enum : int {
    kWidth = 1000, kHeight = 1001, kFile = 1002, kFirst = 1003, kLast = 1004, kQuality = 1005,
    kZNear = 1006, kZFar = 1007, kDensity = 1009, kAntialiased = 1031, kBorder = 1032, kDepth = 1033,
    // Fill walks kAvi to kPng and kImage to kImageAndAlpha as number ranges, so each of these runs
    // must stay consecutive and in this order.
    kAvi = 1062, kBmp = 1063, kJpg = 1064, kPng = 1065,
    kImage = 1067, kAlphaOnly = 1068, kImageAndAlpha = 1069,
    kAll = 1070, kRange = 1071, kTitle = 1086, kPickBackground = 1088, kPickFile = 1089,
    kSwatch = 1103, kRgb = 1134, kRgba = 1135,
};

void SetDepthText(const BaseDialog& dialog, int control, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    dialog.SetControlText(control, text);
}

// An empty field keeps *value; any other text that is no number fails.
bool ReadOptionalInteger(const BaseDialog& dialog, int control, int32_t* value)
{
    const int result = dialog.ReadInteger(control, value);
    return result == 0 || result == 1;
}

} // namespace

// The file-image choice wins over the spec's movie flag when the template is picked. The
// background gets its own copy, so a newly picked colour reaches the spec only through Read.
EditFrameSpecDialog::EditFrameSpecDialog(const FrameSpec& edited, bool fileImage)
    : BaseDialog(fileImage ? "EditFileImageSpec" : edited.movie ? "EditMovieSpec" : "EditFrameSpec"),
      spec(edited), fileImageMode(fileImage), renderMode(!fileImage)
{
    SetPositionGroup(theDialogPositions.general);
    background = spec.background;
}

void EditFrameSpecDialog::Paint() const
{
    if (!renderMode) return;
    // The fields follow the depth member, which tracks the check box while the dialog is open, and
    // not spec.wantDepth, which changes only on OK.
    EnableControl(kZNear, depth);
    EnableControl(kZFar, depth);
    if (Still()) DrawColorSwatch(kSwatch, background);
}

void EditFrameSpecDialog::Fill() const
{
    // Each template shows only the controls of its columns: the others are
    // left untouched (and read as unchecked).
    if (!spec.title.empty()) SetControlText(kTitle, spec.title.c_str());
    if (Still()) SetCheck(kBorder, spec.printFrame);
    if (renderMode) {
        SetCheck(kAntialiased, spec.antialias);
        SetCheck(kDepth, spec.wantDepth);
        SetIntText(kWidth, spec.width);
        SetIntText(kHeight, spec.height);
        SetDepthText(*this, kZNear, spec.nearDepth);
        SetDepthText(*this, kZFar, spec.farDepth);
        // A dialog without drawn areas may never be asked to paint.
        EnableControl(kZNear, spec.wantDepth);
        EnableControl(kZFar, spec.wantDepth);
    }
    if (WritesFile()) {
        // The flags are tested in the order AVI, JPEG, PNG, with bitmap when none is set. An
        // image-file dialog skips AVI, so a spec with formatAvi and png set shows PNG there.
        const int format = spec.formatAvi && !fileImageMode ? kAvi : spec.jpeg ? kJpg : spec.png ? kPng : kBmp;
        for (int id = Movie() ? kAvi : kBmp; id <= kPng; id++) SetCheck(id, id == format);
        SetIntText(kQuality, spec.quality);
        // A density of 0 means none and is shown as an empty field, which Read turns back into 0.
        if (spec.pixelDensity > 0) SetIntText(kDensity, spec.pixelDensity);
        else SetControlText(kDensity, "");
        SetCheck(kRgb, !spec.alpha);
        SetCheck(kRgba, spec.alpha);
        SetControlText(kFile, spec.fileName.c_str());
    }
    if (Movie()) {
        SetCheck(kAll, !spec.useFrameRange);
        SetCheck(kRange, spec.useFrameRange);
        // A negative frame number is not shown; the field is left as it is.
        if (spec.firstFrame >= 0) SetIntText(kFirst, spec.firstFrame);
        if (spec.lastFrame >= 0) SetIntText(kLast, spec.lastFrame);
    }
    if (renderMode) {
        // No alpha selects the plain image; alpha with colour selects both, and alpha without
        // colour selects alpha only.
        const int channels = !spec.wantAlpha ? kImage : spec.wantColour ? kImageAndAlpha : kAlphaOnly;
        for (int id = kImage; id <= kImageAndAlpha; id++) SetCheck(id, id == channels);
    }
}

// Works in two passes: every field is first read into locals and checked, and only then is the
// spec written. A failed check shows its message, focuses the field and returns false with the
// spec untouched, which Reset also relies on to restore the opening values.
bool EditFrameSpecDialog::Read()
{
    auto fail = [this](int control, const char* message) {
        ShowMessage(message);
        FocusControl(control);
        return false;
    };
    int32_t width = spec.width, height = spec.height;
    if (!fileImageMode) {
        if (ReadInteger(kWidth, &width) != 0) return fail(kWidth, "width: malformed number");
        if (ReadInteger(kHeight, &height) != 0) return fail(kHeight, "height: malformed number");
        if (width < 20 || height < 15) return fail(kWidth, "minimum size: 15x20");
    }
    const bool jpg = WritesFile() && IsChecked(kJpg);
    int32_t quality = spec.quality;
    // Quality is checked only for JPEG, so bad text in that field does not block the other
    // formats. An empty field keeps the spec's quality.
    if (jpg && !ReadOptionalInteger(*this, kQuality, &quality)) return fail(kQuality, "quality: malformed number");
    // Starts at 0 rather than at the spec's value, so that clearing the field removes the density.
    int32_t density = 0;
    const bool writesFile = WritesFile();
    if (writesFile) {
        if (!ReadOptionalInteger(*this, kDensity, &density)) return fail(kDensity, "density: malformed number");
        // 0 stays 0, while other numbers are forced into range: 30 becomes 72 and 5000 becomes
        // 2400.
        if (density != 0) density = std::clamp(density, 72, 2400);
    }
    const bool range = Movie() && IsChecked(kRange);
    int32_t first = spec.firstFrame, last = spec.lastFrame;
    if (range) {
        if (ReadInteger(kFirst, &first) != 0) return fail(kFirst, "start frame: malformed number");
        if (ReadInteger(kLast, &last) != 0) return fail(kLast, "stop frame: malformed number");
        // A range that ends before it starts would render nothing.
        if (first > last) return fail(kFirst, "start frame: must not be after the stop frame");
    }
    const bool depthOn = renderMode && IsChecked(kDepth);
    double zNear = spec.nearDepth, zFar = spec.farDepth;
    if (depthOn) {
        if (ReadDouble(kZNear, &zNear) != 0) return fail(kZNear, "Z near: malformed number");
        if (zNear < 0) return fail(kZNear, "Z near: cannot be negative");
        if (ReadDouble(kZFar, &zFar) != 0) return fail(kZFar, "Z far: malformed number");
        // Equal distances are refused as well: near 0 with far 0 fails, near 0 with far 0.1
        // passes.
        if (zFar <= zNear) return fail(kZFar, "Z far: must be greater than Z near");
    }

    if (!fileImageMode) spec.SetSize(width, height);
    // Antialiasing is always switched off for an image-file spec, as renderMode is false there.
    spec.antialias = renderMode && IsChecked(kAntialiased);
    spec.printFrame = Still() && IsChecked(kBorder);
    spec.background = background;
    if (writesFile) {
        spec.alpha = IsChecked(kRgba);
        if (Movie() && IsChecked(kAvi)) {
            spec.formatAvi = true;
            spec.jpeg = spec.png = false;
        } else if (jpg) {
            spec.jpeg = true;
            spec.formatAvi = spec.png = false;
            // Out-of-range quality is corrected without a message: 0 becomes 1 and 150 becomes
            // 100.
            spec.quality = std::clamp(quality, 1, 100);
        } else if (IsChecked(kPng)) {
            spec.SetPNGFormat();
        } else {
            spec.formatAvi = spec.jpeg = spec.png = false;
        }
        // Must come after the alpha and format flags are set, since it tests them. Anything but a
        // movie gets 32 bits; a movie gets 32 only as PNG with alpha, so an AVI with RGBA checked
        // still gets 24.
        spec.bitsPerPixel = !spec.movie || (spec.png && spec.alpha) ? 32 : 24;
        spec.pixelDensity = density >= 72 ? density : 0;
        spec.fileName = GetControlText(kFile);
        // With the range switched off, the earlier first and last frames stay in the spec and are
        // shown again next time.
        spec.useFrameRange = range;
        if (range) {
            spec.firstFrame = first;
            spec.lastFrame = last;
        }
    }
    // Colour is dropped only for alpha only. An image-file spec therefore ends up with wantColour
    // true and wantAlpha false.
    spec.wantColour = !(renderMode && IsChecked(kAlphaOnly));
    spec.wantAlpha = renderMode && (IsChecked(kAlphaOnly) || IsChecked(kImageAndAlpha));
    if (renderMode) {
        spec.wantDepth = depthOn;
        // With depth off, the stored distances are kept instead of taking unchecked text from the
        // disabled fields.
        if (depthOn) {
            spec.nearDepth = static_cast<float>(zNear);
            spec.farDepth = static_cast<float>(zFar);
        }
    }
    return true;
}

void EditFrameSpecDialog::PickFileName()
{
    // The index is the 1-based place of the checked format in the filter string. The image-file
    // filter has no AVI entry, so its numbers are one lower: JPG is 1 there and 2 in the other
    // list. Adding a filter entry means renumbering its branch.
    int32_t index = 0;
    const char* extension = nullptr;
    const char* filter = nullptr;
    if (fileImageMode) {
        filter = "Jpg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|Any (*.*)|*.*";
        if (IsChecked(kJpg)) index = 1, extension = "jpg";
        else if (IsChecked(kPng)) index = 3, extension = "png";
        else index = 2, extension = "bmp";
    } else {
        filter = "AVI (*.avi)|*.avi|Jpg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|Any (*.*)|*.*";
        if (IsChecked(kAvi)) index = 1, extension = "avi";
        else if (IsChecked(kJpg)) index = 2, extension = "jpg";
        else if (IsChecked(kPng)) index = 4, extension = "png";
        else index = 3, extension = "bmp";
    }
    const std::string picked = PickFile(filter, extension, PICK_SAVE, &index, GetImageDirectory().c_str(), nullptr);
    // An empty result leaves the name field and the remembered image folder unchanged.
    if (picked.empty()) return;
    fileName = picked;
    SetControlText(kFile, picked.c_str());
    std::string folder;
    SplitPath(picked.c_str(), &folder, nullptr, nullptr);
    SetImageDirectory(folder.c_str());
}

int32_t EditFrameSpecDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FocusControl(WritesFile() ? kFile : kWidth);
        depth = spec.wantDepth;
        rgba = spec.alpha;
        fileName = spec.fileName;
        Fill();
        return 0;
    case WE_PAINT:
        Paint();
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kOK:
            // A failed Read leaves the dialog open for correction; the event counts as handled
            // either way.
            if (Read()) EndModalDialog(this, kOK);
            return 1;
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            // The spec still holds the opening values here, because Read changes it only when the
            // dialog is about to close.
            depth = spec.wantDepth;
            rgba = spec.alpha;
            fileName = spec.fileName;
            Fill();
            Paint();
            return 1;
        case kDepth:
            depth = IsChecked(kDepth);
            Paint();
            return 1;
        case kPickBackground:
            if (Still() && RunColorDialog(&background) == DIALOG_OK) DrawColorSwatch(kSwatch, background);
            return 1;
        case kPickFile:
            if (WritesFile()) PickFileName();
            return 1;
        case kRgb:
            // The two boxes are kept opposite by hand: unchecking RGB checks RGBA, and the other
            // way round.
            rgba = !IsChecked(kRgb);
            SetCheck(kRgba, rgba);
            return 1;
        case kRgba:
            rgba = IsChecked(kRgba);
            SetCheck(kRgb, !rgba);
            return 1;
        default: break;
        }
        break;
    default: break;
    }
    return DefaultDialogEvent(event);
}

int RunFrameSpecDialog(FrameSpec& spec)
{
    EditFrameSpecDialog dialog(spec, false);
    // The program's view option replaces the antialias flag of the spec passed in, and on OK it
    // receives the chosen value back.
    dialog.spec.antialias = theViewOptions.output.antiAliased;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    spec = dialog.spec;
    theViewOptions.output.antiAliased = spec.antialias;
    return result;
}

FrameSpec& ProgramImageFileSpec()
{
    // Built once, on the first call, and then shared by reference; a later change to
    // theSettings.pixelDensity alone does not reach it.
    static FrameSpec spec = [] {
        FrameSpec made(0);
        const uint32_t density = theSettings.pixelDensity;
        // A setting below 72 counts as no density, so 50 gives 0, and 3000 gives 2400. The limit
        // is applied while the value is still unsigned, so a huge setting cannot turn negative in
        // the cast.
        made.pixelDensity = density >= 72 ? static_cast<int32_t>(std::min<uint32_t>(density, 2400)) : 0;
        return made;
    }();
    return spec;
}

int RunFileImageSpecDialog()
{
    FrameSpec& spec = ProgramImageFileSpec();
    EditFrameSpecDialog dialog(spec, true);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    spec = dialog.spec;
    // Read leaves the density at 0 or within 72 to 2400, so the cast to unsigned keeps its value.
    theSettings.pixelDensity = static_cast<uint32_t>(spec.pixelDensity);
    return result;
}
