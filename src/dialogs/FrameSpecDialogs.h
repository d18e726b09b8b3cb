// The dialogs that edit a frame spec before a render and before
// a rendered image is saved. Each answers DIALOG_OK when the user confirmed;
// the frame spec changes only then.
#pragma once

#include "app/BaseDialog.h"
#include "render/FrameSpec.h"

// "EditFrameSpec": the image's width and height.
class FrameSpecDialog : public BaseDialog {
public:
    FrameSpecDialog();
    int32_t HandleEvent(WinEvent* event) override;
    FrameSpec spec;
};

// "EditFileImageSpec": the file name and format of a saved image.
class ImageFileSpecDialog : public BaseDialog {
public:
    ImageFileSpecDialog();
    int32_t HandleEvent(WinEvent* event) override;
    FrameSpec spec;
};

int RunFrameSpecDialog(FrameSpec& spec);
int RunImageFileSpecDialog(FrameSpec& spec);
