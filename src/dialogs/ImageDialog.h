// The reference image's property dialog ("EditImage", "Reference Image
// Editor"): the image file (1005, shown; "Load" 1088 picks another), its size
// in the scene (1006, 1007, at least 1), its alpha (1130) and whether it is
// drawn transparent (1131), edited in place. The dialog owns copies of the
// image while it runs, so that Cancel can give the texture its old image.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

#include <memory>
#include <string>

class ImageCom;
class TBBitmap24;

class ImageDialog : public BaseComRecDialog {
public:
    explicit ImageDialog(ImageCom* image);
    ~ImageDialog() override;
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;
    bool HasMaterial() override { return false; }

    ImageCom* imageCom;
    std::unique_ptr<TBBitmap24> image, savedImage;
    float width = 1, savedWidth = 1;
    float height = 1, savedHeight = 1;
    std::string fileName, savedFileName;
    float alpha = 1, savedAlpha = 1;
    bool transparent = false, savedTransparent = false;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunImageDialog(ImageCom* image);
