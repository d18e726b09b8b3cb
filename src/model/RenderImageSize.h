// The film record: the size of a project's movie images and their aspect
// ratio, which snaps to the standard film and video ratios.
#pragma once

#include <cstdint>

struct RenderImageSize {
    int32_t width = 400;
    int32_t height = 300;
    float aspectX = 4.0f;
    float aspectY = 3.0f;
    bool locked = true;         // the height follows the width through the aspect
    bool customAspect = false;  // the aspect is one the user typed, not a named one

    // Each side at least 0.01. Within 0.1 % of 4:3, 16:9, 1.85:1 or 2.35:1
    // (tried in that order) the aspect becomes that one exactly, else
    // x / y : 1. When locked the height follows.
    void SetAspect(float x, float y);
    // The size, and its ratio as the aspect: 4:3 or 16:9 when the width is
    // at most one pixel short of it. When locked the height may then follow.
    void SetSize(int32_t newWidth, int32_t newHeight);
    // When locked the height follows (rounded); when not the aspect becomes
    // width / height : 1.
    void SetWidth(int32_t newWidth);
    // When locked the width follows (rounded); when not the aspect becomes
    // width / height : 1.
    void SetHeight(int32_t newHeight);
    // When locked the height from the width; when not the aspect from the size.
    void Update();
};
