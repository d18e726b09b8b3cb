#include "TextureTestSupport.h"

#include <cmath>
#include <string>

namespace {

class TextureSamplingTest : public TextureTest {};

constexpr float kTolerance = 1e-5f;

void ExpectColour(const TextureColour& c, float r, float g, float b, float a)
{
    EXPECT_NEAR(c.red, r, kTolerance);
    EXPECT_NEAR(c.green, g, kTolerance);
    EXPECT_NEAR(c.blue, b, kTolerance);
    EXPECT_NEAR(c.alpha, a, kTolerance);
}

TEST_F(TextureSamplingTest, OneTexelEverywhere)
{
    TextureObject texture("t", Image({{0x336699}}));
    for (float u : {0.0f, 0.5f, 0.999f, -3.2f, 17.75f})
        for (float v : {0.0f, 0.3f, -0.5f}) {
            SCOPED_TRACE(std::to_string(u) + "," + std::to_string(v));
            ExpectColour(texture.SampleBilinear(u, v), 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f);
        }
}

TEST_F(TextureSamplingTest, BlackAndWhiteBlendAtTexelCentresAndWrap)
{
    TextureObject texture("bw", Image({{0x000000, 0xFFFFFF}}));
    const struct {
        float u, grey;
    } cases[] = {
        {0.25f, 0.0f}, {0.75f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {1.25f, 0.0f}, {-0.75f, 0.0f}, {0.375f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        ExpectColour(texture.SampleBilinear(c.u, 0.7f), c.grey, c.grey, c.grey, 1.0f);
        ExpectColour(SampleTextureUV(&texture, c.u, 0.7f), c.grey, c.grey, c.grey, 1.0f);
    }
}

TEST_F(TextureSamplingTest, RowsBlendInVFromTheBottom)
{
    TextureObject texture("rows", Image({{0x000000}, {0x0000FF}}));  // blue row on top
    ExpectColour(texture.SampleBilinear(0.3f, 0.25f), 0, 0, 0, 1);
    ExpectColour(texture.SampleBilinear(0.3f, 0.75f), 0, 0, 1, 1);
    ExpectColour(texture.SampleBilinear(0.3f, 0.5f), 0, 0, 0.5f, 1);
}

TEST_F(TextureSamplingTest, MissingPixelsAndMissingTextureShowTheCoordinates)
{
    const float r = 128 / 255.0f, g = 64 / 255.0f;
    TextureObject empty(false);
    ExpectColour(empty.SampleBilinear(0.5f, 0.25f), r, g, 0, 1);
    ExpectColour(empty.SampleBilinear(3.5f, -0.75f), r, g, 0, 1);
    TextureObject emptyCube(true);
    ExpectColour(emptyCube.SampleCubeNearest(1.0f, 0.0f, 0.0f), r, r, 0, 1);  // centre of +X

    ExpectColour(SampleTextureUV(nullptr, 0.5f, 0.25f), r, g, 0, 1);
    ExpectColour(SampleTextureCubeNearest(nullptr, 0.5f, 0.25f, 9.0f), r, g, 0, 1);
    ExpectColour(SampleTextureCubeBilinear(nullptr, 1.5f, 2.25f, 9.0f), r, g, 0, 1);
}

// Six one-texel faces of distinct reds.
std::unique_ptr<TextureObject> Cube(int size = 1)
{
    auto cube = std::make_unique<TextureObject>(true);
    for (int f = 0; f < 6; f++)
        cube->SetImage(TextureTest::Image(std::vector<std::vector<uint32_t>>(
                           size, std::vector<uint32_t>(size, uint32_t(10 * (f + 1)) << 16))),
                       f);
    return cube;
}

TEST_F(TextureSamplingTest, CubeDirectionsPickFacesWithTiesToXThenY)
{
    auto cube = Cube();
    const struct {
        float x, y, z;
        int face;
    } cases[] = {
        {1, 0, 0, 0}, {1, 1, 0, 0},   {-1, 0.5f, 0.5f, 1}, {1, 1, 1, 0}, {0, 1, 1, 2},
        {0, -2, 1, 3}, {0.2f, 0, 1, 4}, {0, 0.3f, -1, 5},   {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z));
        float red = 10 * (c.face + 1) / 255.0f;
        ExpectColour(SampleTextureCubeNearest(cube.get(), c.x, c.y, c.z), red, 0, 0, 1);
    }
    // At a face centre the filter takes nothing from the neighbours.
    const float centres[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; f++)
        ExpectColour(SampleTextureCubeBilinear(cube.get(), centres[f][0], centres[f][1], centres[f][2]),
                     10 * (f + 1) / 255.0f, 0, 0, 1);
}

TEST_F(TextureSamplingTest, CubeNearestFindsTheTexelOfTheDirection)
{
    auto cube = Cube(2);
    // +Z: u = x / 2 + 0.5, v = -y / 2 + 0.5; texel (1, 0) is right, bottom row.
    cube->SetImage(Image({{0x010000, 0x020000}, {0x030000, 0x040000}}), 4);
    ExpectColour(cube->SampleCubeNearest(0.5f, 0.5f, 1), 2 / 255.0f, 0, 0, 1);
    ExpectColour(cube->SampleCubeNearest(-0.5f, -0.5f, 1), 3 / 255.0f, 0, 0, 1);
}

TEST_F(TextureSamplingTest, CubeBilinearMixesAcrossTheLeftEdgeOfPlusZ)
{
    auto cube = Cube(2);
    cube->SetImage(Image({{0x0A0000, 0x140000}, {0x1E0000, 0x280000}}), 1);  // -X
    cube->SetImage(Image({{0xC80000, 0xC80000}, {0xC80000, 0xC80000}}), 4);  // +Z
    // u = 0.1, v = 0.25 on +Z: the left pair of texels comes from -X's last
    // column, row unchanged (row 0: red 20).
    int32_t u0 = int32_t(std::lround(0.1f * 16384)) - 4096;
    float fx = float(u0 & 8191) / 8192.0f;
    TextureColour c = cube->SampleCubeBilinear(-0.8f, 0.5f, 1.0f);
    EXPECT_NEAR(c.red, (20 * (1 - fx) + 200 * fx) / 255.0f, 1e-4f);

    // The edge fetch itself: one texel left of +Z lands on -X, column and row kept.
    EXPECT_EQ(cube->FetchCubeTexel(4, -1, 100) & 255, 20u);
    EXPECT_EQ(cube->FetchCubeTexel(4, -1, 9000) & 255, 40u);
    // Past the upper edge of +X lies -Y.
    EXPECT_EQ(cube->FetchCubeTexel(0, 100, 16384 + 50) & 255, 40u);
}

// Faces of different sizes each keep their exponents: the last face uploaded
// must not decide how the others are indexed.
TEST_F(TextureSamplingTest, CubeFacesOfDifferentSizesStayInsideTheirPixels)
{
    // One 1x1 image on all six faces, then -X at 8x8, uploaded last.
    auto cube = std::make_unique<TextureObject>("c", Image({{0x0A0000}}), 0);
    std::vector<std::vector<uint32_t>> rows(8, std::vector<uint32_t>(8));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) rows[y][x] = uint32_t(100 + 8 * y + x) << 16;
    cube->SetImage(Image(rows), 1);
    ASSERT_EQ(cube->prepared[0].size(), 1u);
    ASSERT_EQ(cube->prepared[1].size(), 64u);

    // Every part of +X, up to its edges, still gives its one texel.
    for (float y : {-0.99f, 0.0f, 0.99f})
        for (float z : {-0.99f, 0.0f, 0.99f}) {
            ExpectColour(cube->SampleCubeNearest(1, y, z), 10 / 255.0f, 0, 0, 1);
            ExpectColour(cube->SampleCubeBilinear(1, y, z), 10 / 255.0f, 0, 0, 1);
        }
    // -X is indexed at its own size: u = z / 2 + 0.5, v = -y / 2 + 0.5.
    // u 0.9375 and v 0.0625 is the centre of column 7, row 0.
    ExpectColour(cube->SampleCubeNearest(-1, 0.875f, 0.875f), 107 / 255.0f, 0, 0, 1);
    ExpectColour(cube->SampleCubeBilinear(-1, 0.875f, 0.875f), 107 / 255.0f, 0, 0, 1);
    // Crossing from the 8x8 face onto the 1x1 +Z face mixes with its texel.
    TextureColour edge = cube->SampleCubeBilinear(-1, 0.875f, 0.99f);
    EXPECT_GT(edge.red, 50 / 255.0f);
    EXPECT_LT(edge.red, 107 / 255.0f);
}

}  // namespace
