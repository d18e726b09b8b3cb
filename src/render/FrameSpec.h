// FrameSpec: what a render is asked to make and how it is stored: the image
// size and pixel format, which of the colour, alpha and depth images, the
// file format choices and names, the background colour, the depth range of
// the depth image and a movie's frame range.
#pragma once

#include <cstdint>
#include <string>

struct FrameSpec {
    // Kind 0 an image's, 1 a movie's (24-bit images, the movie flag set),
    // 2 a print's. Every kind but 1 renders 32-bit images.
    explicit FrameSpec(int32_t kind = 0);

    // Clamped to 20..16384 wide and 15..16384 high.
    void SetSize(int32_t newWidth, int32_t newHeight);
    // PNG files: the AVI and JPEG flags off; 32 bits a pixel, for a movie
    // only with the alpha channel kept in the files (else 24).
    void SetPngFormat();
    void Assign(const FrameSpec& source) { *this = source; }

    int32_t width = 400, height = 300;
    int32_t bitsPerPixel = 32;
    bool antialiased = false;  // "Antialiased"
    int32_t kind = 0;          // 0 image, 1 movie, 2 print
    bool movie = false;
    // The file format: AVI (movies), JPEG or PNG; none of them: BMP files.
    bool formatAvi = true;
    bool formatJpg = false;
    bool formatPng = false;
    int32_t quality = 90;       // JPEG, 0..100
    int32_t pixelDensity = 0;   // pixels per inch stored in written files; 0 none
    bool fileAlpha = true;      // written files carry the alpha channel ("RGBA")
    bool wantColour = true, wantAlpha = false, wantDepth = false;
    std::string outputName;     // the requester's file name; a movie prefers it to fileName
    std::string fileName;       // the file name from the dialog
    bool useFrameRange = false; // movies: all frames unless set
    int32_t firstFrame = 0, lastFrame = 0;
    uint32_t background = 0x999999;  // 0x00BBGGRR
    bool border = true;              // "Border": the print's frame
    std::string title;               // the output dialog's heading; empty: its own
    float depthNear = 50.0f, depthFar = 1000.0f;
    bool thumbnail = false;
};

// The program-wide frame specs: the rendered image's, the print's and the
// scene movie's.
extern FrameSpec OutputImageSpec;
extern FrameSpec PrintImageSpec;
extern FrameSpec MovieImageSpec;
