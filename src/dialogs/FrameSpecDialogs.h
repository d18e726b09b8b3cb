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

// "EditMovieSpec": what a scene movie writes: its size, the channels, the
// depth range, the file name and format (AVI, BMP, JPG or PNG), pixel density,
// JPEG quality, RGB or RGBA, and all frames or a range.
class MovieSpecDialog : public BaseDialog {
public:
    MovieSpecDialog();
    int32_t HandleEvent(WinEvent* event) override;
    FrameSpec spec;

private:
    void Fill() const;
    void EnableDepthRange() const;
    // The OK checks in order; the first failure is told and keeps the dialog.
    bool Read();
};

// "EditFileImageSpec": the file name and format of a saved image.
class ImageFileSpecDialog : public BaseDialog {
public:
    ImageFileSpecDialog();
    int32_t HandleEvent(WinEvent* event) override;
    FrameSpec spec;
};

// A movie's spec (its movie flag set) opens "EditMovieSpec".
int RunFrameSpecDialog(FrameSpec& spec);
int RunImageFileSpecDialog(FrameSpec& spec);
