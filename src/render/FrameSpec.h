// FrameSpec: what a render is asked to make: the
// image size, the pixel format, the file format choices and names, the
// background colour and the depth range of the depth image.
#pragma once

#include <cstdint>
#include <string>

struct FrameSpec {
    // Kind 1 is a movie's: 24-bit images, the movie flag set. Every other
    // kind renders 32-bit images.
    explicit FrameSpec(int32_t kind = 0);

    // Clamped to 20..16384 wide and 15..16384 high.
    void SetSize(int32_t newWidth, int32_t newHeight);
    // PNG files: the AVI and JPEG flags off; 32 bits a pixel, for a movie
    // only with the alpha channel kept (else 24).
    void SetPNGFormat();
    void Assign(const FrameSpec& source) { *this = source; }

    int32_t kind = 0;
    int32_t width = 400, height = 300;
    int32_t bitsPerPixel = 32;
    bool thumbnail = false;
    bool jpeg = false, png = false;
    int32_t quality = 90;
    bool alpha = false;  // PNG files keep the alpha channel
    int32_t pixelDensity = 0;
    std::string fileName;
    std::string secondName;
    uint32_t background = 0x999999;  // 0x00BBGGRR
    bool printFrame = true;          // the border: the print's frame option
    bool antialias = false;
    std::string title;               // the output dialog's heading; empty: its own
    float nearDepth = 50.0f, farDepth = 1000.0f;
    // What a movie writes: AVI files or numbered image files, which of the
    // colour, alpha and depth images, and over which frames (all of them
    // unless useFrameRange).
    bool movie = false;
    bool formatAvi = true;
    bool wantColour = true, wantAlpha = false, wantDepth = false;
    bool useFrameRange = false;
    int32_t firstFrame = 0, lastFrame = 0;
};

// The program-wide frame specs: the rendered image's, the print's and the
// scene movie's.
extern FrameSpec OutputImageSpec;
extern FrameSpec PrintImageSpec;
extern FrameSpec MovieImageSpec;
