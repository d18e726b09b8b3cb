// Shared by the texture tests: GL upload hooks that record the levels loaded,
// with limits large enough to leave images at their own power-of-two size,
// and small images built from packed 0xRRGGBB colours.
#pragma once

#include "model/TextureObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

struct LoadedLevel {
    int32_t target, level, bits, width, height;
};

class TextureTest : public ::testing::Test {
protected:
    static inline std::vector<LoadedLevel> levels;

    void SetUp() override
    {
        saved = theTextureUpload;
        levels.clear();
        theTextureUpload = TextureUploadServices();
        theTextureUpload.cubeMaps = true;
        theTextureUpload.maxTextureSize = 4096;
        theTextureUpload.maxCubeMapSize = 4096;
        theTextureUpload.loadLevel = [](int32_t target, int32_t level, int32_t bits, int32_t w, int32_t h,
                                        const uint8_t*) { levels.push_back({target, level, bits, w, h}); };
    }
    void TearDown() override { theTextureUpload = saved; }

public:
    // A 24-bit image of rows given bottom row first, colours as 0xRRGGBB.
    static std::unique_ptr<TBBitmap24> Image(const std::vector<std::vector<uint32_t>>& rows)
    {
        int32_t h = static_cast<int32_t>(rows.size()), w = static_cast<int32_t>(rows[0].size());
        auto image = std::make_unique<TBBitmap24>(w, h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                uint8_t* p = image->Row(y) + 3 * x;
                p[0] = rows[y][x] & 255;
                p[1] = (rows[y][x] >> 8) & 255;
                p[2] = (rows[y][x] >> 16) & 255;
            }
        return image;
    }

private:
    TextureUploadServices saved;
};
