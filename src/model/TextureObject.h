// A named texture of a project: one image, or six cube-map face images
// (faces 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z; a plain texture uses face 0).
//
// Every image change uploads the image to the GL texture through the upload
// hooks below and keeps, per face, a prepared copy at power-of-two size that
// the software renderers sample without GL: 32-bit words with the bytes red,
// green, blue, alpha (0xAABBGGRR), bottom row first. Each face keeps its own
// exponents, so cube faces of different sizes sample inside their own pixels.
#pragma once

#include "foundation/NamedItem.h"
#include "model/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// GL target numbers, as the GL back end passes them on.
enum TextureTarget : int32_t {
    TEXTURE_TARGET_2D = 0x0DE1,
    TEXTURE_TARGET_CUBE_MAP = 0x8513,
    TEXTURE_TARGET_CUBE_FACE_0 = 0x8515,  // +X; the other faces follow in face order
};

// What texture upload needs of the GL back end, filled in when it reads its
// extensions. Until then there are no cube maps, sizes stop at 256 and every
// unset entry does nothing, so textures still get their prepared pixels.
struct TextureUploadServices {
    bool cubeMaps = false;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 256;
    // Binds the name to the target with an unpack alignment of 4.
    void (*bindTexture)(int32_t target, uint32_t name) = nullptr;
    // Loads one level: rows padded to 4 bytes, bottom row first, blue, green,
    // red (and alpha at 32 bits) per pixel.
    void (*loadLevel)(int32_t imageTarget, int32_t level, int32_t bits, int32_t width, int32_t height,
                      const uint8_t* rows) = nullptr;
    // Set when the back end can build the smaller levels itself.
    void (*generateMipmap)(int32_t target) = nullptr;
};
extern TextureUploadServices theTextureUpload;

// A sampled colour, each channel 0..1.
struct TextureColour {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

// Fixed-point sampling constants of one face (coordinates carry 14 fraction
// bits, one repeat is 16384).
struct TextureSampling {
    int32_t widthExponent = 0, heightExponent = 0;  // 0..13
    int32_t stepU = 16384, stepV = 16384;           // one texel
    float scaleU = 1.0f, scaleV = 1.0f;             // 1 / step
    int32_t maskU = 16383, maskV = 16383;           // step - 1
    int32_t halfU = 8192, halfV = 8192;             // half a texel

    void Set(int32_t widthExponent, int32_t heightExponent);
};

// Loads image into the GL texture `name` at power-of-two sizes with all its
// mipmap levels. With prepared given, it receives the level-0 pixels as
// 0xAABBGGRR words (alpha 255 from a 24-bit image) and the exponents their
// log2 sizes. cubeLimit takes the cube-map size limit and computes every
// level by scaling. False only for a cube-map target without cube maps.
// With toBackEnd false nothing reaches the GL: only the prepared pixels and
// exponents are made.
bool UploadTexture(const TBBitmap24& image, int32_t bindTarget, int32_t imageTarget,
                   std::vector<uint32_t>* prepared, uint32_t name, int32_t* widthExponent,
                   int32_t* heightExponent, bool invert, bool cubeLimit, bool toBackEnd = true);

// The normal map of a height image (height = red + green + blue, neighbours
// wrapping at the edges): green and blue the slopes across and down, red the
// remaining length, alpha 0. A new 32-bit image; null without a header.
std::unique_ptr<TBBitmap24> MakeNormalMap(const TBBitmap24& image);

class TextureObject : public NamedItem {
public:
    static constexpr int kFaceCount = 6;

    bool referenced = false;  // needed by a partially written project
    std::string fileNames[kFaceCount];  // empty when unset
    std::unique_ptr<TBBitmap24> faceImages[kFaceCount];
    int32_t pendingFiles = 0;  // bit f: the file of face f is still to be loaded
    bool cubeMap = false;
    bool invert = false;  // rows turned upside down when uploaded and prepared
    bool ready = false;   // a GL name exists
    uint32_t glName = 0;
    // A plain texture's image given while nothing is drawn (a project being
    // made or read) goes to the GL when the texture is first drawn: see
    // NameForDrawing. Its prepared pixels are made at once.
    mutable bool uploadWaiting = false;
    // Of the last face uploaded.
    int32_t widthExponent = 0, heightExponent = 0;
    std::vector<uint32_t> prepared[kFaceCount];  // empty when none
    TextureObject* derived = nullptr;  // owned chain through the next links
    TextureObject* source = nullptr;   // what a derived texture was made from
    TextureSampling sampling[kFaceCount];

    // An unnamed ("NoName") texture without images.
    explicit TextureObject(bool cubeMap);
    // A plain texture showing image (which it takes; may be null).
    TextureObject(const char* name, std::unique_ptr<TBBitmap24> image);
    // A cube map with image as one face; a negative face installs nothing.
    TextureObject(const char* name, std::unique_ptr<TBBitmap24> image, int face);
    ~TextureObject() override;

    void SetFileName(const char* name, int face);
    // The file of the face of the texture this one was first made from;
    // empty for faces outside 0..5.
    std::string GetFileName(int face) const;

    // Takes the image for face 0..5 (null removes it), uploads and prepares
    // it. The first image of a cube map fills all six faces until they get
    // their own.
    void SetImage(std::unique_ptr<TBBitmap24> image, int face);
    // The image of a face, null when none or out of range.
    TBBitmap24* GetImage(int face) const;
    void SetInvert(bool invert);
    // Loads the files of the pending faces; answers how many it tried.
    int LoadPendingFiles();

    // The derived texture named "bumpmap", or null.
    TextureObject* FindBumpMap() const;
    // A new derived texture holding the normal map of face 0's image.
    TextureObject* MakeBumpMap();

    // The GL name to bind for drawing, the image uploaded first when it is
    // still waiting (into the context current, or the main frame's).
    uint32_t NameForDrawing() const;

    // Uploads and prepares one cube face from its own image or else the first
    // face image there is; nothing without cube maps or images.
    void UploadCubeFace(int face);

    // --- Sampling (reads only the prepared pixels) ---------------------------
    // u left to right, v bottom to top, repeating with period 1. Without
    // prepared pixels: red and green the fractions of u and v in 1/256 steps.
    TextureColour SampleBilinear(float u, float v) const;
    TextureColour SampleCubeNearest(float x, float y, float z) const;
    // Filtered across face edges.
    TextureColour SampleCubeBilinear(float x, float y, float z) const;
    // One texel (0xAABBGGRR) at fixed-point face coordinates up to one texel
    // outside the face, fetched from the neighbouring face there.
    uint32_t FetchCubeTexel(int face, int32_t u, int32_t v) const;

private:
    void Reset();
    void UpdateSampling();
    // Prepares face 0 of a plain texture and uploads it, or leaves the upload
    // waiting for the first draw.
    void LoadPlainImage();
};

// The renderers' entry points; a null texture samples as a coordinate test
// pattern: red and green the first two coordinates' fractions in 1/256 steps.
TextureColour SampleTextureUV(const TextureObject* texture, float u, float v);
TextureColour SampleTextureCubeNearest(const TextureObject* texture, float x, float y, float z);
TextureColour SampleTextureCubeBilinear(const TextureObject* texture, float x, float y, float z);

// Connects materials to textures: image depth, bump-map forms, used marks and
// pending files. Called once at start-up.
void InstallTextureMaterialServices();
