// How an AVI movie's frames are stored, and the question put to the user
// when a movie file is opened. The dialogs install the real question
// (InstallMovieCompressionDialog, dialogs/MovieCompressionDialog.h); the base
// confirms the choice it is given without asking, so a writer of a program
// without dialogs stores what its caller chose.
#pragma once

#include "foundation/Installed.h"

#include <cstdint>
#include <string>

enum class AVICodec : int32_t {
    Uncompressed, // bottom-up bitmaps, 24 or 32 bits a pixel as rendered
    MotionJpeg,   // each frame a baseline JPEG picture
};

struct AVICompression {
    static constexpr int32_t kMinQuality = 1, kMaxQuality = 100, kDefaultQuality = 75;
    AVICodec codec = AVICodec::Uncompressed;
    int32_t quality = kDefaultQuality; // of Motion JPEG
};

class MovieCompressionDialog {
public:
    virtual ~MovieCompressionDialog() = default;
    // Asks how the frames of the movie file are stored, offering *choice
    // first. True when the user confirmed (*choice holds the answer), false
    // on Cancel (*choice unchanged).
    virtual bool Choose(const std::string& fileName, AVICompression* choice)
    {
        (void)fileName;
        (void)choice;
        return true;
    }
};
extern Installed<MovieCompressionDialog> theMovieCompressionDialog;
