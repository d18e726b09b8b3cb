/*
 * Builds the shared specs during static initialisation, and limits sizes and derives pixel depth
 * for any spec.
 */
#include "render/FrameSpec.h"

#include <algorithm>

FrameSpec OutputImageSpec;
FrameSpec PrintImageSpec = [] {
    FrameSpec spec(2);
    spec.width = 1024;
    spec.height = 768;
    spec.title = "Print Image Parameters";
    return spec;
}();

FrameSpec MovieImageSpec(1);

// Tests the parameter, since bitsPerPixel is initialised before kind.
FrameSpec::FrameSpec(int32_t specKind) : bitsPerPixel(specKind == 1 ? 24 : 32), kind(specKind), movie(specKind == 1)
{
}

void FrameSpec::SetSize(int32_t newWidth, int32_t newHeight)
{
    width = std::clamp<int32_t>(newWidth, 20, 16384);
    height = std::clamp<int32_t>(newHeight, 15, 16384);
}

void FrameSpec::SetPngFormat()
{
    formatAvi = formatJpg = false;
    formatPng = true;
    // The || binds tighter than ?:, so a non-movie gets 32 whatever fileAlpha holds.
    bitsPerPixel = !movie || fileAlpha ? 32 : 24;
}
