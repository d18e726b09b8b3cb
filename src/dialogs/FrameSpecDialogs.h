// The output settings dialogs: what a render makes ("EditFrameSpec" for
// a still image, "EditMovieSpec" for a movie) and the format of the image
// files the image preview saves ("EditFileImageSpec"). One procedure serves
// the three templates; which controls take part follows from the mode and
// from whether the settings are a movie's. Each answers DIALOG_OK when
// the user confirmed; the settings change only on an OK that passed
// every check.
#pragma once

#include "app/BaseDialog.h"
#include "render/FrameSpec.h"

#include <string>

class EditFrameSpecDialog : public BaseDialog {
public:
    // fileImage: "EditFileImageSpec"; otherwise render mode, with
    // "EditMovieSpec" for a movie's settings and "EditFrameSpec" else.
    EditFrameSpecDialog(const FrameSpec& spec, bool fileImage);
    int32_t HandleEvent(WinEvent* event) override;
    // The controls from the settings (opening and Reset).
    void Fill() const;
    // Z near and Z far enabled by the depth flag; the background swatch.
    void Paint() const;
    // The checks in order; the first failure is told, its field focused, and
    // nothing is stored. Then the settings take the values.
    bool Read();
    // The file picker of the movie and file-image dialogs.
    void PickFileName();

    bool Movie() const { return renderMode && spec.movie; }
    bool Still() const { return renderMode && !spec.movie; }
    // The dialog writes a file: the format, density, quality and file name.
    bool WritesFile() const { return Movie() || fileImageMode; }

    FrameSpec spec;  // the working copy the launcher takes on OK
    std::string fileName;
    bool fileImageMode = false;
    bool renderMode = true;
    uint32_t background = 0;  // 0x00BBGGRR, as chosen so far
    bool depth = false;
    bool rgba = false;
};

// A movie's settings open "EditMovieSpec", any other "EditFrameSpec".
// The antialias flag comes from the file output's view options and goes back
// there on OK.
int RunFrameSpecDialog(FrameSpec& spec);
// The program-wide image-file settings the image preview saves with
// (made on first use with the "Image.PixelDensity" setting, below 72 none).
FrameSpec& ProgramImageFileSpec();
// Edits it with "EditFileImageSpec"; on OK its pixel density becomes the
// "Image.PixelDensity" setting.
int RunFileImageSpecDialog();
