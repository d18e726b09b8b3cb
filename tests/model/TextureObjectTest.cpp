/*
 * Checks the path of an image into a texture: resampling, conversion to prepared words, upload
 * level by level, and the derived bump map. The upload tests replace the back end by the services
 * in theTextureUpload and read what was sent from the recorded levels. Those services and the
 * current drawer are global, so tests that change them must put them back. The last tests load
 * faces that are still pending from files and reach textures through the hooks that materials use.
 */
#include "TextureTestSupport.h"
#include "ImageTestSupport.h"

#include "draw/DrawerRoles.h"
#include "model/BmpFile.h"
#include "model/ImageScale.h"
#include "draw/Material.h"

#include <string>

namespace {

// ---- Resampling ----

TEST(ImageScale, BoxFilterMeansAndPaddedRows)
{
    // One channel, rows padded to 4 bytes: 3 by 2 source.
    const uint8_t source[] = {10, 20, 30, 0, 40, 50, 60, 0};
    // Rows are filled up to a multiple of 4 bytes, so each 3-byte row carries one zero. For the
    // later case of two columns, the column means are 25, 35 and 45; the first result is (25 + 35
    // / 2) / 1.5 = 28.3, stored as 28, and the second is (35 / 2 + 45) / 1.5 = 41.7, stored as 42.
    EXPECT_EQ(ScaleImage(source, 3, 2, 1, 3, 2), std::vector<uint8_t>(source, source + 8));
    // To 1 by 1: the mean of all six.
    EXPECT_EQ(ScaleImage(source, 3, 2, 1, 1, 1), (std::vector<uint8_t>{35, 0, 0, 0}));
    // 3 columns to 2: each result column covers one and a half source columns.
    EXPECT_EQ(ScaleImage(source, 3, 2, 1, 2, 1), (std::vector<uint8_t>{28, 42, 0, 0}));
    // Enlarging repeats pixels; nothing to scale gives nothing.
    const uint8_t one[] = {7, 8, 9, 0};
    // Two pixels of 3 bytes take 6 bytes, so the result row is padded to 8.
    EXPECT_EQ(ScaleImage(one, 1, 1, 3, 2, 1), (std::vector<uint8_t>{7, 8, 9, 7, 8, 9, 0, 0}));
    EXPECT_TRUE(ScaleImage(one, 1, 1, 3, 0, 1).empty());
    // Equal sizes copy the pixels but not what lies in the source's padding.
    const uint8_t padded[] = {1, 2, 3, 99, 4, 5, 6, 99};
    // The 99s must come out as 0, so that padding never carries stray bytes into a result.
    EXPECT_EQ(ScaleImage(padded, 1, 2, 3, 1, 2), (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

// ---- Upload ----

struct UploadCase {
    // The exponents are base-two logarithms of the first level's sides: 512 by 256 gives 9 and 8.
    int32_t width, height, limit;
    int32_t widthExponent, heightExponent;
    std::vector<std::pair<int32_t, int32_t>> levelSizes;
};

class TextureUploadTest : public TextureTest {};

TEST_F(TextureUploadTest, PowerOfTwoSizesAndEveryLevel)
{
    const UploadCase cases[] = {
        {640, 480, 4096, 9, 8,
         {{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {1000, 1000, 256, 8, 8,
         {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {1, 3, 4096, 0, 1, {{1, 2}, {1, 1}}},
    };
    // Each side is rounded down to a power of two and held to the limit: 480 becomes 256 although
    // 512 is nearer, and 1000 becomes 256 under a limit of 256. Each further level halves both
    // sides, a side of 1 stays 1, and the chain ends at 1 by 1.
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        levels.clear();
        theTextureUpload.maxTextureSize = c.limit;
        TextureObject texture("t", std::make_unique<TBBitmap24>(c.width, c.height));
        EXPECT_EQ(texture.widthExponent, c.widthExponent);
        EXPECT_EQ(texture.heightExponent, c.heightExponent);
        // The prepared words are those of the first level only; the smaller levels go to the
        // upload alone.
        EXPECT_EQ(texture.prepared[0].size(), c.levelSizes[0].first * size_t(c.levelSizes[0].second));
        ASSERT_EQ(levels.size(), c.levelSizes.size());
        for (size_t i = 0; i < levels.size(); i++) {
            EXPECT_EQ(levels[i].level, int32_t(i));
            EXPECT_EQ(levels[i].target, TEXTURE_TARGET_2D);
            EXPECT_EQ(std::make_pair(levels[i].width, levels[i].height), c.levelSizes[i]);
        }
    }
}

TEST_F(TextureUploadTest, BackEndMipmapsStopAfterTheFirstLevel)
{
    // A static can be used in the lambda without a capture. It is set to 0 separately because its
    // initializer runs only once, even if the test is repeated.
    static int generated = 0;
    generated = 0;
    theTextureUpload.generateMipmap = [](int32_t) { generated++; };
    TextureObject texture("t", std::make_unique<TBBitmap24>(8, 8));
    EXPECT_EQ(levels.size(), 1u);
    EXPECT_EQ(generated, 1);

    // Cube faces always scale every level themselves.
    levels.clear();
    TextureObject cube("c", std::make_unique<TBBitmap24>(4, 4), 0);
    // A 4 by 4 face has the levels 4, 2 and 1, and the one image is sent to all six faces, which
    // makes 18 uploads.
    EXPECT_EQ(levels.size(), 6u * 3u);
    EXPECT_EQ(generated, 1);
}

TEST_F(TextureUploadTest, PreparedWordsAreRedGreenBlueAlpha)
{
    // 24 bits: blue 10, green 20, red 30 and alpha 255.
    TextureObject plain("p", Image({{0x1E140A}}));
    // Red sits in the lowest byte: 0x1E is 30, then green 0x14, blue 0x0A, and 255 for the alpha
    // that a 24-bit image lacks.
    EXPECT_EQ(plain.prepared[0], std::vector<uint32_t>{0xFF0A141Eu});

    auto image = std::make_unique<TBBitmap24>(1, 1, nullptr, 32);
    // Pixels are stored blue, green, red, alpha, so red and blue change places on the way into the
    // word while the alpha of 7 is kept.
    image->pixels = {10, 20, 30, 7};
    TextureObject withAlpha("a", std::move(image));
    EXPECT_EQ(withAlpha.prepared[0], std::vector<uint32_t>{0x070A141Eu});
    EXPECT_EQ(levels.back().bits, 32);
}

TEST_F(TextureUploadTest, InvertTurnsRowsAndTurnsBack)
{
    TextureObject texture("t", Image({{0x000001, 0x000002}, {0x000003, 0x000004}}));
    const std::vector<uint32_t> upright = texture.prepared[0];
    ASSERT_EQ(upright.size(), 4u);
    EXPECT_EQ(upright[0] & 255, 0u);  // red byte first: the image's red is 0

    // Changing the setting prepares the words again at once. The blues 1, 2, 3, 4 become 3, 4, 1,
    // 2: the rows change places but the order within a row stays, hence 3 first and 2 last.
    texture.SetInvert(true);
    auto blue = [](uint32_t word) { return (word >> 16) & 255; };
    EXPECT_EQ(blue(texture.prepared[0][0]), 3u);
    EXPECT_EQ(blue(texture.prepared[0][3]), 2u);
    texture.SetInvert(false);
    EXPECT_EQ(texture.prepared[0], upright);
}

// ---- Cube maps ----

TEST_F(TextureUploadTest, FirstCubeImageFillsAllFacesThenFacesGetTheirOwn)
{
    TextureObject cube("sky", Image({{0xFF0000}}), 2);  // +Y only
    // A 1 by 1 image has a single level, so six uploads mean one for each face.
    ASSERT_EQ(levels.size(), 6u);
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(levels[f].target, TEXTURE_TARGET_CUBE_FACE_0 + f);
        EXPECT_EQ(cube.prepared[f], std::vector<uint32_t>{0xFF0000FFu});
    }
    // The other faces only show the image; it is kept under face 2, where it was given.
    EXPECT_EQ(cube.GetImage(0), nullptr);

    levels.clear();
    cube.SetImage(Image({{0x00FF00, 0x00FF00}}), 1);
    // Now only face 1 is sent, with the two levels 2 by 1 and 1 by 1. The remaining faces keep the
    // red they had, as the check on face 0 shows.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].target, TEXTURE_TARGET_CUBE_FACE_0 + 1);
    EXPECT_EQ(cube.prepared[1].size(), 2u);
    EXPECT_EQ(cube.prepared[0], std::vector<uint32_t>{0xFF0000FFu});
}

TEST_F(TextureUploadTest, NoCubeMapsWithoutTheBackEndCapability)
{
    theTextureUpload.cubeMaps = false;
    TextureObject cube("sky", Image({{0xFF0000}}), 0);
    EXPECT_TRUE(levels.empty());
    for (const auto& p : cube.prepared) EXPECT_TRUE(p.empty());
    std::vector<uint32_t> prepared;
    int32_t ew = 0, eh = 0;
    // The upload function refuses cube targets itself, so the rule holds for direct callers too.
    // The image was still kept, which is why GetImage(0) can be dereferenced.
    EXPECT_FALSE(UploadTexture(*cube.GetImage(0), TEXTURE_TARGET_CUBE_MAP, TEXTURE_TARGET_CUBE_FACE_0, &prepared, 0,
                               &ew, &eh, false, true));
}

// ---- Names, drawer, bump maps ----

class NamingDrawer : public Draw3D {
public:
    // Counts up from 40, so the first texture gets 41 and the next 42, and the order of deletion
    // can be read from the numbers.
    uint32_t GenTexture() override { return ++lastName; }
    void DeleteTexture(uint32_t id) override { deleted.push_back(id); }
    uint32_t lastName = 40;
    std::vector<uint32_t> deleted;
};

TEST_F(TextureUploadTest, GLNameFromTheCurrentDrawerAndBackOnDelete)
{
    {
        TextureObject orphan("o", Image({{1}}));
        // Without a drawer there is nobody to ask for a name, so it stays 0 and the texture is not
        // ready.
        EXPECT_EQ(orphan.glName, 0u);
        EXPECT_FALSE(orphan.ready);
    }
    NamingDrawer drawer;
    Draw3D* saved = theDrawers.current;
    // The texture lives in the inner block so that it is destroyed while this drawer is still
    // current; otherwise its names would not reach the deleted list.
    theDrawers.current = &drawer;
    {
        TextureObject texture("t", Image({{1}}));
        EXPECT_EQ(texture.glName, 41u);
        EXPECT_TRUE(texture.ready);
        texture.MakeBumpMap();  // its own name, released with its source
    }
    theDrawers.current = saved;
    // The bump map's 42 goes before its source's 41, because the source releases the map along
    // with itself.
    EXPECT_EQ(drawer.deleted, (std::vector<uint32_t>{42, 41}));
}

TEST_F(TextureUploadTest, BumpMapIsDerivedAndReportsItsSourceFiles)
{
    TextureObject texture("wood", Image({{0x808080, 0x808080}}));
    texture.SetFileName("maps/wood.png", 0);
    EXPECT_EQ(texture.GetFileName(0), "maps/wood.png");
    // There are six faces, 0 to 5; an index outside them gives an empty name.
    EXPECT_EQ(texture.GetFileName(6), "");
    EXPECT_EQ(texture.GetFileName(-1), "");

    EXPECT_EQ(texture.FindBumpMap(), nullptr);
    TextureObject* bump = texture.MakeBumpMap();
    EXPECT_STREQ(bump->GetName(), "bumpmap");
    EXPECT_EQ(bump->source, &texture);
    EXPECT_EQ(texture.FindBumpMap(), bump);
    // The map has no file of its own and passes the question on to its source.
    EXPECT_EQ(bump->GetFileName(0), "maps/wood.png");
    // Uniform height: flat normals.
    EXPECT_EQ(bump->prepared[0], (std::vector<uint32_t>{0x008080FFu, 0x008080FFu}));
}

TEST(NormalMap, SlopesAcrossAndDownWithWrappingNeighbours)
{
    // Greys 0, 90, 180 left to right: heights 0, 270, 540.
    auto across = TextureTest::Image({{0x000000, 0x5A5A5A, 0xB4B4B4}});
    // A height is the sum of the three channels, and the slope is the difference of the two
    // neighbours divided by 6: (540 - 0) / 6 = 90 for column 1 and (270 - 540) / 6 = -45 for
    // column 0. Adding 128 gives 218 and 83.
    auto map = MakeNormalMap(*across);
    ASSERT_EQ(map->bitsPerPixel, 32);
    const uint8_t* row = map->Row(0);
    // Column 1: dx = 540 - 0, green 128 + 90; column 0 wraps: dx = 270 - 540.
    EXPECT_EQ(row[4 + 1], 218);
    EXPECT_EQ(row[0 + 1], 83);
    EXPECT_EQ(row[4 + 0], 128);  // one row: no slope down
    // The third byte is what is left of a unit-length normal once the slope, 90 out of 128, is
    // taken off.
    EXPECT_EQ(row[4 + 2], static_cast<uint8_t>(255.0 * std::sqrt(1.0 - (90.0 / 128) * (90.0 / 128))));
    EXPECT_EQ(row[4 + 3], 0);

    // Rows stored bottom first; y runs down the picture, so the brighter top
    // gives a falling slope at the middle row.
    auto down = TextureTest::Image({{0x000000}, {0x5A5A5A}, {0xB4B4B4}});
    EXPECT_EQ(MakeNormalMap(*down)->Row(1)[0], 128 - 90);

    TBBitmap24 headerless(1, 1);
    headerless.header.reset();
    // An image without a header gives no map, so callers must allow for null.
    EXPECT_EQ(MakeNormalMap(headerless), nullptr);
}

// ---- Pending files and material hooks ----

class TexturePendingTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // The services are global; the copy taken here is put back in TearDown so that switching
        // cube maps on does not outlast the test.
        saved = theTextureUpload;
        theTextureUpload.cubeMaps = true;
    }
    void TearDown() override
    {
        theTextureUpload = saved;
        ScratchFolderTest::TearDown();
    }
    TextureUploadServices saved;
};

TEST_F(TexturePendingTest, LoadsPendingFacesFromTheirOwnFolder)
{
    TBBitmap24 red(2, 1);
    // Two pixels in blue, green, red order, 6 bytes, plus 2 bytes that pad the row to 8.
    red.pixels = {0, 0, 255, 0, 0, 255, 0, 0};
    ASSERT_TRUE(WriteFileBMP(red, PathOf("red.bmp"), 0.0f));

    TextureObject plain(false);
    plain.SetFileName(PathOf("red.bmp").c_str(), 0);
    plain.SetFileName(PathOf("missing.bmp").c_str(), 1);
    // One bit per face: 3 marks faces 0 and 1 as waiting.
    plain.pendingFiles = 3;
    // The count of 2 includes the face whose file is missing. Its bit is cleared as well, so a
    // failed file is not tried again by the next call, which returns 0.
    EXPECT_EQ(plain.LoadPendingFiles(), 2);
    EXPECT_EQ(plain.pendingFiles, 0);
    ASSERT_NE(plain.GetImage(0), nullptr);
    EXPECT_EQ(plain.GetImage(1), nullptr);
    EXPECT_EQ(plain.prepared[0], (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu}));
    EXPECT_EQ(plain.LoadPendingFiles(), 0);

    TextureObject cube(true);
    cube.SetFileName(PathOf("red.bmp").c_str(), 3);
    cube.pendingFiles = 1 << 3;
    EXPECT_EQ(cube.LoadPendingFiles(), 1);
    EXPECT_NE(cube.GetImage(3), nullptr);
    EXPECT_EQ(cube.prepared[0].size(), 2u);  // the first face image shows on all faces
}

TEST_F(TexturePendingTest, MaterialHooksUseTextures)
{
    // This local hides the fixture's member of the same name, which holds the upload services. The
    // installer overwrites the global material hooks, so they need saving here as well.
    MaterialServices saved = theMaterialServices;
    InstallTextureMaterialServices();
    TextureObject texture("t", std::make_unique<TBBitmap24>(1, 1, nullptr, 32));

    EXPECT_EQ(theMaterialServices.textureBitsPerPixel(&texture), 32);
    TextureObject* bump = theMaterialServices.bumpMapForm(&texture);
    // A second request must return the map made by the first and not derive another.
    EXPECT_EQ(theMaterialServices.bumpMapForm(&texture), bump);
    EXPECT_EQ(bump->source, &texture);
    EXPECT_TRUE(theMaterialServices.markTextureUsed(&texture));
    // The hook returns true only when the mark is new, so the second call gives false.
    EXPECT_FALSE(theMaterialServices.markTextureUsed(&texture));
    EXPECT_FALSE(theMaterialServices.loadPendingTexture(&texture));
    theMaterialServices = saved;
}

}  // namespace
