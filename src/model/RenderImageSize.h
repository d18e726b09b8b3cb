// The film record: the size of rendered images and their aspect ratio.
#pragma once

#include <cstdint>

struct RenderImageSize {
    int32_t width = 0;
    int32_t height = 0;
    float aspectX = 0.0f;
    float aspectY = 0.0f;
    bool aspectSet = false;  // the aspect is fixed: the height follows the width through it
    bool lock = false;       // the fixed aspect is one of the user's own, not a listed one

    // Each side at least 0.01. Within 0.1 % of 4:3, 16:9, 1.85:1 or 2.35:1
    // the aspect becomes that one exactly, else x / y : 1. With a fixed aspect
    // the height follows.
    void SetAspect(float x, float y);
    // The size, and its ratio as the aspect (exactly 4:3 or 16:9 when the
    // width lies within one pixel of it).
    void SetSize(int32_t newWidth, int32_t newHeight);
    // With a fixed aspect the other side follows (rounded); with a free one
    // the aspect becomes width / height : 1.
    void SetWidth(int32_t newWidth);
    void SetHeight(int32_t newHeight);
    // With a fixed aspect the height from the width; with a free one the
    // aspect from the size.
    void ApplyAspect();
};
