// The reconstruction filters of the anti-aliasing ring: twelve sub-rows
// (three pixel rows of 4 x 4 samples) reduced to one output row.
#include "render/Scanline.h"

#include <algorithm>
#include <array>

namespace {

// A quarter of the bicubic weights; the rest by symmetry.
constexpr double kBicubicQuarter[6][6] = {
    {0, -0.001, -0.017, -0.0417, -0.053, -0.0601},
    {-0.001, -0.0234, -0.053, -0.0726, -0.0736, -0.0698},
    {-0.017, -0.053, -0.0737, -0.0543, -0.0214, 0.0154},
    {-0.0417, -0.0726, -0.0543, 0.076, 0.2226, 0.3623},
    {-0.053, -0.0736, -0.0214, 0.2226, 0.447, 0.6507},
    {-0.0601, -0.0698, 0.0154, 0.3623, 0.6507, 0.9165},
};
constexpr double kBicubicDivisor = 11.234769821166992;

double BicubicWeight(int r, int c)
{
    return kBicubicQuarter[r < 6 ? r : 11 - r][c < 6 ? c : 11 - c];
}

uint32_t AaByte(const uint32_t pixel, int b) { return pixel >> (8 * b) & 0xFF; }

} // namespace

int32_t Scanline::FilterRow(int32_t filter, uint32_t* out, uint32_t* const ring[12], int32_t f, int32_t l)
{
    // Every kind delivers the same pixels: each reads a pixel's width of
    // samples beyond its own on both sides, so two fewer than the samples
    // hold (more would read past the row).
    const int32_t n = (l - f + 1) / 4 - 2;
    if (n < 1) return 0;
    if (filter < 0 || filter > 3) filter = 0;
    static const int kPyramid2[8] = {1, 2, 3, 4, 4, 3, 2, 1};
    static const int kPyramid15[6] = {1, 2, 3, 3, 2, 1};
    // Output pixel i goes to entry i: later pixels read only from 4 i + 4 on.
    if (filter == 0) {
        // The four bytes of a sample together, the weights in a full table.
        static const auto weights = [] {
            std::array<double, 144> w{};
            for (int r = 0; r < 12; r++)
                for (int c = 0; c < 12; c++) w[size_t(r * 12 + c)] = BicubicWeight(r, c);
            return w;
        }();
        for (int32_t i = 0; i < n; i++) {
            double sum[4] = {};
            for (int r = 0; r < 12; r++) {
                const uint32_t* row = ring[r] + 4 * i;
                const double* w = weights.data() + r * 12;
                for (int c = 0; c < 12; c++) {
                    const uint32_t p = row[c];
                    sum[0] += w[c] * double(p & 0xFF);
                    sum[1] += w[c] * double(p >> 8 & 0xFF);
                    sum[2] += w[c] * double(p >> 16 & 0xFF);
                    sum[3] += w[c] * double(p >> 24);
                }
            }
            uint32_t pixel = 0;
            for (int b = 0; b < 4; b++) {
                const float q = float(sum[b] / kBicubicDivisor);
                pixel |= uint32_t(std::clamp(q, 0.0f, 255.0f)) << (8 * b);
            }
            out[i] = pixel;
        }
        return n;
    }
    for (int32_t i = 0; i < n; i++) {
        const int32_t base = 4 * i;
        uint32_t pixel = 0;
        for (int b = 0; b < 4; b++) {
            uint32_t value = 0;
            switch (filter) {
            case 1: {
                int sum = 0;
                for (int r = 0; r < 8; r++)
                    for (int c = 0; c < 8; c++)
                        sum += kPyramid2[r] * kPyramid2[c] * int(AaByte(ring[r + 2][base + 2 + c], b));
                value = uint32_t(float(sum) / 400.0f);
                break;
            }
            case 2: {
                int sum = 0;
                for (int r = 0; r < 6; r++)
                    for (int c = 0; c < 6; c++)
                        sum += kPyramid15[r] * kPyramid15[c] * int(AaByte(ring[r + 3][base + 3 + c], b));
                value = uint32_t(float(sum) / 144.0f);
                break;
            }
            default: {
                uint32_t sum = 0;
                for (int r = 4; r < 8; r++)
                    for (int c = 4; c < 8; c++) sum += AaByte(ring[r][base + c], b);
                value = (sum + 8) >> 4;
                break;
            }
            }
            pixel |= std::min(value, 255u) << (8 * b);
        }
        out[i] = pixel;
    }
    return n;
}
