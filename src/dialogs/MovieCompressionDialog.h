// The question every movie file of a render asks as it is opened
// ("EditMovieCompression"): its frames stored as rendered, or as Motion JPEG
// pictures of a quality from 1 to 100 (the quality field takes part only
// then). Started from the writer's choice, handed back on OK.
#pragma once

#include "app/BaseDialog.h"
#include "render/AVICompression.h"

#include <string>

class EditMovieCompressionDialog : public BaseDialog {
public:
    // The controls.
    static constexpr int kFile = 1079, kUncompressed = 1067, kMotionJpeg = 1068, kQuality = 1000;

    EditMovieCompressionDialog(const std::string& fileName, const AVICompression& start);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The choice read into choice; false (told, the field focused) when the
    // quality is no whole number from 1 to 100.
    bool Read();

    std::string fileName;
    AVICompression choice;
};

// Installs the dialog as the program's compression question; idempotent.
void InstallMovieCompressionDialog();
