/*
 * Edits a reference image's file, size, alpha and transparency, and applies changes to the
 * ImageCom while the dialog is still open. Values go from the component into the dialog's members,
 * from there to the controls, back through ReadControls and out through ApplyToComRec. Initialize
 * keeps a second set of the members, which RestoreState puts back. Images are cloned whenever they
 * pass between texture, working copy and saved copy, so each side owns its own bitmap.
 */
#include "dialogs/ImageDialog.h"

#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "model/ImageCom.h"
#include "model/TextureObject.h"

#include <cstdio>

namespace {

std::unique_ptr<TBBitmap24> CopyOf(const TBBitmap24* image) { return image ? image->Clone() : nullptr; }

const TBBitmap24* TextureImage(const ImageCom* c) { return c->texture ? c->texture->faceImages[0].get() : nullptr; }

std::string TwoDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

void SetTwoDecimals(const BaseDialog& dialog, int control, float value)
{
    dialog.SetControlText(control, TwoDecimals(value).c_str());
}

// ReadDouble, or the held value exactly while the field still shows it.
int ReadShownTwoDecimals(const BaseDialog& dialog, int control, float held, double* value)
{
    // A width of 12.3456 is shown as 12.35. As long as the text still says so, the held 12.3456 is
    // returned, and an untouched field loses no precision.
    if (dialog.GetControlText(control) == TwoDecimals(held)) {
        *value = held;
        return 0;
    }
    return dialog.ReadDouble(control, value);
}

float ClampAlpha(float value) { return value < 0 ? 0 : value > 1 ? 1 : value; }

} // namespace

ImageDialog::ImageDialog(ImageCom* c) : BaseComRecDialog("EditImage"), imageCom(c) { component = c; }

ImageDialog::~ImageDialog() = default;

void ImageDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    width = imageCom->width;
    height = imageCom->height;
    fileName = imageCom->fileName;
    image = CopyOf(TextureImage(imageCom));
    alpha = imageCom->alpha;
    transparent = imageCom->transparent != 0;
}

void ImageDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    // The base call comes first, so the saved set holds the members as they stand after it.
    savedWidth = width;
    savedHeight = height;
    savedFileName = fileName;
    savedImage = CopyOf(image.get());
    savedAlpha = alpha;
    savedTransparent = transparent;
}

void ImageDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    width = savedWidth;
    height = savedHeight;
    fileName = savedFileName;
    image = CopyOf(savedImage.get());
    alpha = savedAlpha;
    transparent = savedTransparent;
}

void ImageDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetControlText(1005, fileName.c_str());
    SetTwoDecimals(*this, 1006, width);
    SetTwoDecimals(*this, 1007, height);
    SetTwoDecimals(*this, 1130, alpha);
    SetCheck(1131, transparent);
}

bool ImageDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    fileName = GetControlText(1005);
    // The three numbers are read in turn and the first malformed one ends the reading. Values read
    // before it stay stored, those after it keep what they held, and the caller learns of the
    // failure from the result.
    bool ok = true;
    double d = 0;
    if (ReadShownTwoDecimals(*this, 1006, width, &d) != 0) {
        FocusControl(1006);
        ShowMessage("Width: malformed number");
        ok = false;
    } else {
        width = static_cast<float>(d);
        if (ReadShownTwoDecimals(*this, 1007, height, &d) != 0) {
            FocusControl(1007);
            ShowMessage("Height: malformed number");
            ok = false;
        } else {
            height = static_cast<float>(d);
            if (ReadShownTwoDecimals(*this, 1130, alpha, &d) != 0) {
                FocusControl(1130);
                ShowMessage("Alpha: malformed number");
                ok = false;
            } else {
                alpha = ClampAlpha(static_cast<float>(d));
            }
        }
    }
    // The negated test also catches NaN, which would pass a plain "width < 1".
    if (!(width >= 1)) width = 1;
    if (!(height >= 1)) height = 1;
    transparent = IsChecked(1131);
    return ok;
}

void ImageDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // The texture gets its own clone because the dialog needs its image again for later applies.
    if (imageCom->texture) imageCom->texture->SetImage(CopyOf(image.get()), 0);
    imageCom->fileName = fileName;
    imageCom->width = width;
    imageCom->height = height;
    imageCom->alpha = alpha;
    imageCom->transparent = transparent ? 1 : 0;
    imageCom->rebuild = 1;
}

int32_t ImageDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && event->code == 1088) {
        std::string path;
        std::unique_ptr<TBBitmap24> chosen = ChooseImageFile(path);
        if (chosen && chosen->width > 0 && chosen->height > 0) {
            // The longer side keeps the larger of the current sizes.
            float side = imageCom->width > imageCom->height ? imageCom->width : imageCom->height;
            if (!(side >= 1)) side = 1;
            const float w = static_cast<float>(chosen->width);
            const float h = static_cast<float>(chosen->height < 0 ? -chosen->height : chosen->height);
            // The new picture keeps its proportions. With a current size of 40 by 30 the side is
            // 40: a file of 800 by 200 pixels becomes 40 by 10, one of 200 by 800 becomes 10 by
            // 40.
            if (w > h) {
                width = side;
                height = side * h / w;
            } else {
                height = side;
                width = side * w / h;
            }
            fileName = path;
            image = std::move(chosen);
            FillControls();
            ApplyToComRec();
            redrawPending = true;
        }
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_COMMAND && event->code == 1131) {
        // The tick takes effect at once; the other settings are applied as the members hold them,
        // without reading their fields.
        transparent = IsChecked(1131);
        ApplyToComRec();
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && (event->code == 1006 || event->code == 1007 || event->code == 1130)) {
        // Refers to the member behind the field that lost the focus, so one branch can store
        // either width or height.
        float& held = event->code == 1006 ? width : event->code == 1007 ? height : alpha;
        double d = 0;
        if (ReadShownTwoDecimals(*this, event->code, held, &d) != 0) return 1;
        const float value = static_cast<float>(d);
        if (event->code == 1130) {
            if (value == alpha) return 1;
            alpha = ClampAlpha(value);
            imageCom->alpha = alpha;
        } else {
            // An unchanged size returns here and causes no rebuild or redraw.
            if (value == held) return 1;
            held = value < 1 ? 1 : value;
            imageCom->width = width;
            imageCom->height = height;
        }
        imageCom->rebuild = 1;
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunImageDialog(ImageCom* image)
{
    ImageDialog dialog(image);
    return RunComRecDialog(dialog);
}
