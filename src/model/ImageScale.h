// Resampling of pixel rows to another size, used to bring texture images to
// power-of-two sizes. Both the source and the result hold rows padded to a
// multiple of 4 bytes, bottom row first, `channels` bytes per pixel in any
// channel order (the channels are scaled independently).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes of one row of width pixels of `channels` bytes, padded to 4.
size_t ScaledRowBytes(int32_t width, int32_t channels);

// Scales a whole sourceWidth by sourceHeight image to width by height with a
// box filter: every result pixel is the area-weighted mean of the source
// pixels under it, so equal sizes copy exactly and a mean never leaves the
// range of its inputs. Sizes below 1 give an empty result.
std::vector<uint8_t> ScaleImage(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t channels,
                                int32_t width, int32_t height);
