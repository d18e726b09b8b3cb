/*
 * Resizes an image with a box filter split by axis. BoxTaps lists, for each result column and row,
 * the source indices it covers and their shares; ScaleImage multiplies a row share by a column
 * share to weight each source pixel. Computing the lists once per axis keeps overlap arithmetic
 * out of the pixel loop.
 */
#include "model/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Tap {
    int32_t index;
    double weight;
};

// For each result index, the source indices under its box and their shares.
std::vector<std::vector<Tap>> BoxTaps(int32_t sourceSize, int32_t size)
{
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(size));
    // From 3 pixels to 2 the step is 1.5: result 0 takes 2/3 of pixel 0 and 1/3 of pixel 1, result
    // 1 takes 1/3 of pixel 1 and 2/3 of pixel 2. When enlarging from 2 to 4 the step is 0.5, and
    // each result lies inside a single source pixel.
    double step = static_cast<double>(sourceSize) / size;
    for (int32_t o = 0; o < size; o++) {
        double start = o * step, end = (o + 1) * step;
        int32_t first = static_cast<int32_t>(std::floor(start));
        int32_t last = std::min(sourceSize - 1, static_cast<int32_t>(std::ceil(end)) - 1);
        for (int32_t i = std::max(first, 0); i <= last; i++) {
            double overlap = std::min(end, i + 1.0) - std::max(start, static_cast<double>(i));
            if (overlap > 0.0) taps[o].push_back({i, overlap / step});
        }
    }
    return taps;
}

}  // namespace

size_t ScaledRowBytes(int32_t width, int32_t channels)
{
    // Five pixels of 3 channels take 15 bytes, padded to 16.
    return (static_cast<size_t>(width) * channels + 3) & ~size_t(3);
}

std::vector<uint8_t> ScaleImage(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t channels,
                                int32_t width, int32_t height)
{
    if (!source || sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1 || channels < 1) return {};
    size_t sourceRow = ScaledRowBytes(sourceWidth, channels), row = ScaledRowBytes(width, channels);
    // Zero filling also sets the row padding, which the loops below never write.
    std::vector<uint8_t> result(row * height, 0);
    if (width == sourceWidth && height == sourceHeight) {
        // Every box is one source pixel: the rows as they are, padding cleared.
        size_t used = static_cast<size_t>(width) * channels;
        for (int32_t y = 0; y < height; y++) std::memcpy(result.data() + row * y, source + sourceRow * y, used);
        return result;
    }
    auto columns = BoxTaps(sourceWidth, width);
    auto rows = BoxTaps(sourceHeight, height);
    std::vector<double> sums(static_cast<size_t>(channels));
    for (int32_t y = 0; y < height; y++) {
        uint8_t* out = result.data() + row * y;
        for (int32_t x = 0; x < width; x++) {
            std::fill(sums.begin(), sums.end(), 0.0);
            for (const Tap& ty : rows[y]) {
                const uint8_t* in = source + sourceRow * ty.index;
                for (const Tap& tx : columns[x]) {
                    double w = ty.weight * tx.weight;
                    const uint8_t* p = in + static_cast<size_t>(tx.index) * channels;
                    for (int32_t c = 0; c < channels; c++) sums[c] += w * p[c];
                }
            }
            // Adding 0.5 before floor rounds to nearest; the clamp guards the cast against small
            // floating-point excess.
            for (int32_t c = 0; c < channels; c++)
                out[static_cast<size_t>(x) * channels + c] =
                    static_cast<uint8_t>(std::clamp(std::floor(sums[c] + 0.5), 0.0, 255.0));
        }
    }
    return result;
}
