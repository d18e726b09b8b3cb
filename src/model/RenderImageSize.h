// The film record: the size of rendered images and their aspect ratio.
#pragma once

#include <cstdint>

struct RenderImageSize {
    int32_t width = 0;
    int32_t height = 0;
    float aspectX = 0.0f;
    float aspectY = 0.0f;
    bool aspectSet = false;  // the aspect was chosen, not taken from the size
    bool lock = false;       // the height follows the width through the aspect
};
