// FrameSpec: what a render is asked to make: the
// image size, the pixel format, the file format choices and names, the
// background colour and the depth range of the depth image.
#pragma once

#include <cstdint>
#include <string>

struct FrameSpec {
    // Kind 1 renders 24-bit images, every other kind 32-bit ones.
    explicit FrameSpec(int32_t kind = 0);

    // Clamped to 20..16384 wide and 15..16384 high.
    void SetSize(int32_t newWidth, int32_t newHeight);
    void Assign(const FrameSpec& source) { *this = source; }

    int32_t kind = 0;
    int32_t width = 400, height = 300;
    int32_t bitsPerPixel = 32;
    bool thumbnail = false;
    bool jpeg = false, png = false;
    int32_t quality = 90;
    bool alpha = false;
    int32_t pixelDensity = 0;
    std::string fileName;
    std::string secondName;
    uint32_t background = 0x999999;  // 0x00BBGGRR
    bool printFrame = true;          // the print's frame option
    float nearDepth = 50.0f, farDepth = 1000.0f;
};

// The program-wide frame specs: the rendered image's and the print's.
extern FrameSpec OutputImageSpec;
extern FrameSpec PrintImageSpec;
