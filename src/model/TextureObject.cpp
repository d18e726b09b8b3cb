/*
 * Keeps the images of a plain or cube-map texture, scales them to power-of-two sizes, and hands
 * them to the graphics back end and to pixel arrays for sampling. SetImage and SetInvert lead to
 * LoadPlainImage or UploadCubeFace, and both of these go through UploadTexture. A plain image set
 * outside drawing has its upload put off until NameForDrawing asks for the name. A texture can own
 * derived textures, such as a bump map made from its first face, linked through next and pointing
 * back through source. The material code reaches these textures through the hooks installed at the
 * end.
 */
#include "model/TextureObject.h"
#include "foundation/HandleItems.h"

#include "foundation/FrameLink.h"
#include "foundation/Paths.h"
#include "draw/DrawerRoles.h"
#include "model/ImageScale.h"
#include "draw/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Holds the back end's limits and entry points. UploadTexture tests each function before calling
// it, so pixels can be prepared even when none is set.
TextureUploadServices theTextureUpload;

namespace {

// Exponents stay within the 14 fraction bits of the sampling coordinates.
constexpr int32_t kLargestPrepared = 8192;

plat::Window* MainFrameHandle() { return theFrameLink->Window(); }

// Runs work with the drawer's context bound to the main frame when it is not
// active already.
template <class Work>
void WithContext(Draw3D* drawer, Work work)
{
    // Whoever finds the context inactive also ends it, so a call made in the middle of drawing
    // leaves the context active.
    bool bind = !drawer->IsInitialised();
    if (bind) drawer->BeginDraw(MainFrameHandle());
    work();
    if (bind) drawer->EndDraw(MainFrameHandle());
}

int32_t FloorLog2(int32_t n)
{
    // The largest e with 2^e not above n: 300 gives 8, since 512 is too large. Values below 2 give
    // 0.
    int32_t e = 0;
    while ((2 << e) <= n) e++;
    return e;
}

void FlipRows(std::vector<uint8_t>& rows, size_t rowBytes, int32_t height)
{
    std::vector<uint8_t> swap(rowBytes);
    // Swaps rows from both ends inwards; the middle row of an odd height stays in place.
    for (int32_t r = 0; r < height / 2; r++) {
        uint8_t* a = rows.data() + rowBytes * r;
        uint8_t* b = rows.data() + rowBytes * (height - 1 - r);
        std::memcpy(swap.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, swap.data(), rowBytes);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Image operations

bool UploadTexture(const TBBitmap24& image, int32_t bindTarget, int32_t imageTarget,
                   std::vector<uint32_t>* prepared, uint32_t name, int32_t* widthExponent,
                   int32_t* heightExponent, bool invert, bool cubeLimit, bool toBackEnd)
{
    const TextureUploadServices& gl = theTextureUpload;
    if (bindTarget == TEXTURE_TARGET_CUBE_MAP && !gl.cubeMaps) return false;

    // Power-of-two sizes within the back end's limit.
    int32_t limit = std::clamp(cubeLimit ? gl.maxCubeMapSize : gl.maxTextureSize, 1, kLargestPrepared);
    // Clamping first keeps the rounded size within the limit, and a zero size counts as 1. An
    // image of 300 by 100 gets exponents 8 and 6, which is 256 by 64.
    int32_t ew = FloorLog2(std::clamp(image.width, 1, limit));
    int32_t eh = FloorLog2(std::clamp(image.height, 1, limit));
    // The longer side decides: exponents 8 and 6 give 9 levels, from 256 by 64 down to 1 by 1.
    int32_t levels = std::max(ew, eh) + 1;
    int32_t channels = image.bitsPerPixel == 32 ? 4 : 3;

    // Without an upload the drawer stays null, so no context is bound.
    Draw3D* drawer = toBackEnd ? theDrawers.screenDrawer : nullptr;
    bool bind = drawer && !drawer->IsInitialised();
    if (bind) drawer->BeginDraw(MainFrameHandle());
    if (toBackEnd && gl.bindTexture) gl.bindTexture(bindTarget, name);

    int32_t width = 1 << ew, height = 1 << eh;
    for (int32_t level = 0; level < levels; level++) {
        // Each level scales the full image, not the level before.
        std::vector<uint8_t> rows =
            ScaleImage(image.pixels.data(), image.width, image.height, channels, width, height);
        size_t rowBytes = ScaledRowBytes(width, channels);
        if (invert) FlipRows(rows, rowBytes, height);
        // The two exponent pointers are written together with the prepared pixels, so a caller
        // that passes prepared must pass them too.
        if (level == 0 && prepared) {
            *widthExponent = ew;
            *heightExponent = eh;
            prepared->assign(static_cast<size_t>(width) * height, 0);
            for (int32_t y = 0; y < height; y++) {
                const uint8_t* p = rows.data() + rowBytes * y;
                for (int32_t x = 0; x < width; x++, p += channels) {
                    // Images without an alpha channel count as opaque. The third byte goes into
                    // the lowest bits: bytes 0x10, 0x20, 0x30 become 0xFF102030.
                    uint32_t alpha = channels == 4 ? p[3] : 255u;
                    (*prepared)[static_cast<size_t>(y) * width + x] =
                        uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16) | (alpha << 24);
                }
            }
        }
        if (!toBackEnd) break;  // level 0 was all the prepared pixels need
        if (gl.loadLevel) gl.loadLevel(imageTarget, level, channels * 8, width, height, rows.data());
        // The back end derives the smaller levels from level 0 here. Cube faces, which pass
        // cubeLimit, load their levels one by one instead.
        if (gl.generateMipmap && !cubeLimit) {
            gl.generateMipmap(bindTarget);
            break;
        }
        // The shorter side stops at 1 while the longer one goes on halving: 4 by 1, 2 by 1, 1 by
        // 1.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }

    if (bind) drawer->EndDraw(MainFrameHandle());
    return true;
}

std::unique_ptr<TBBitmap24> MakeNormalMap(const TBBitmap24& image)
{
    if (!image.header) return nullptr;
    int32_t w = image.width, h = image.height;
    int32_t bytes = image.bitsPerPixel == 32 ? 4 : 3;
    // Picture rows run downwards from the top; stored rows upwards.
    auto height = [&](int32_t x, int32_t y) {
        // Wraps around the edges, so x = -1 reads the last column and the map continues across
        // repeated tiles.
        x = (x + w) % w;
        y = (y + h) % h;
        const uint8_t* p = image.Row(h - 1 - y) + static_cast<size_t>(x) * bytes;
        return int32_t(p[0]) + p[1] + p[2];
    };
    auto map = std::make_unique<TBBitmap24>(w, h, nullptr, 32);
    for (int32_t y = 0; y < h; y++) {
        uint8_t* out = map->Row(h - 1 - y);
        for (int32_t x = 0; x < w; x++, out += 4) {
            // A height is the sum of three bytes, 0 to 765, so the difference divided by 6 stays
            // within -127 to 127 and the result within 1 to 255. A difference of 300 gives 178.
            int32_t green = 128 + (height(x + 1, y) - height(x - 1, y)) / 6;
            int32_t blue = 128 + (height(x, y + 1) - height(x, y - 1)) / 6;
            double a = (green - 128) / 128.0, b = (blue - 128) / 128.0;
            double rest = 1.0 - a * a - b * b;
            out[0] = static_cast<uint8_t>(blue);
            out[1] = static_cast<uint8_t>(green);
            // The third component completes a unit vector: green 178 with blue 128 gives 234. Two
            // steep slopes can leave less than nothing, which becomes 0 before the root is taken.
            out[2] = rest < 0.0 ? 0 : static_cast<uint8_t>(255.0 * std::sqrt(rest));
            out[3] = 0;
        }
    }
    return map;
}

// ---------------------------------------------------------------------------
// TextureObject

TextureObject::TextureObject(bool cube) : NamedItem("NoName")
{
    Reset();
    // Must follow Reset, which clears the flag.
    cubeMap = cube;
}

TextureObject::TextureObject(const char* textureName, std::unique_ptr<TBBitmap24> image) : NamedItem(textureName)
{
    Reset();
    SetImage(std::move(image), 0);
}

TextureObject::TextureObject(const char* textureName, std::unique_ptr<TBBitmap24> image, int face)
    : NamedItem(textureName)
{
    Reset();
    // Set after Reset and before SetImage, which chooses between the plain and the cube path by
    // this flag.
    cubeMap = true;
    // A negative face makes a cube map that has no image yet.
    if (face >= 0) SetImage(std::move(image), face);
}

TextureObject::~TextureObject()
{
    ForgetHandleItem(this);
    // The derived textures belong to this one. Each is unlinked before it is deleted, and its
    // destructor does the same for its own.
    while (derived) {
        TextureObject* d = derived;
        derived = static_cast<TextureObject*>(d->next);
        d->next = nullptr;
        delete d;
    }
    if (glName) {
        if (Draw3D* drawer = theDrawers.current) WithContext(drawer, [&] { drawer->DeleteTexture(glName); });
    }
}

void TextureObject::Reset()
{
    for (int f = 0; f < kFaceCount; f++) {
        fileNames[f].clear();
        faceImages[f].reset();
        prepared[f].clear();
        sampling[f] = TextureSampling();
    }
    pendingFiles = 0;
    ready = false;
    widthExponent = heightExponent = 0;
    derived = source = nullptr;
    cubeMap = invert = false;
    glName = 0;
    // With no current drawer the name stays 0, and SetImage then leaves the texture not ready.
    if (Draw3D* drawer = theDrawers.current) WithContext(drawer, [&] { glName = drawer->GenTexture(); });
}

void TextureObject::SetFileName(const char* fileName, int face)
{
    if (face >= 0 && face < kFaceCount) fileNames[face] = fileName ? fileName : "";
}

std::string TextureObject::GetFileName(int face) const
{
    if (face < 0 || face >= kFaceCount) return {};
    // A derived texture reports the file of the texture at the start of its source chain, not a
    // name of its own.
    const TextureObject* first = this;
    while (first->source) first = first->source;
    return first->fileNames[face];
}

TBBitmap24* TextureObject::GetImage(int face) const
{
    return face >= 0 && face < kFaceCount ? faceImages[face].get() : nullptr;
}

void TextureObject::SetImage(std::unique_ptr<TBBitmap24> image, int face)
{
    if (face < 0 || face >= kFaceCount) return;
    // Checked before the new image is stored, because the first image of a cube map is treated
    // differently below.
    bool wasEmpty = true;
    for (const auto& f : faceImages)
        if (f) wasEmpty = false;

    faceImages[face] = std::move(image);
    // A waiting upload belonged to the image just replaced; LoadPlainImage sets the flag again if
    // the new one has to wait.
    if (face == 0) uploadWaiting = false;
    prepared[face].clear();
    sampling[face] = TextureSampling();
    if (faceImages[face]) {
        if (!cubeMap) {
            // A plain texture shows face 0 only; other faces are kept unused.
            if (face == 0) LoadPlainImage();
        } else if (!wasEmpty) {
            UploadCubeFace(face);
        } else {
            // The first image stands in for the faces that have none, so all six are uploaded.
            // Later images replace just their own face.
            for (int f = 0; f < kFaceCount; f++) UploadCubeFace(f);
        }
    }
    ready = glName != 0;
    UpdateSampling();
}

void TextureObject::LoadPlainImage()
{
    // Outside drawing an upload would make the main frame's context current
    // and build every mipmap level now (the first such build on a software GL
    // also compiles its code): it waits until the texture is drawn.
    Draw3D* drawer = theDrawers.screenDrawer;
    const bool later = drawer && !drawer->IsInitialised() && glName != 0;
    // Prepared pixels and exponents are made now in either case; a wait puts off the transfer to
    // the back end and nothing else.
    UploadTexture(*faceImages[0], TEXTURE_TARGET_2D, TEXTURE_TARGET_2D, &prepared[0], glName, &widthExponent,
                  &heightExponent, invert, false, !later);
    uploadWaiting = later;
}

uint32_t TextureObject::NameForDrawing() const
{
    if (uploadWaiting) {
        // Cleared first, so the upload is tried once. The prepared pixels exist already, so none
        // are requested and the two local exponents stay unused.
        uploadWaiting = false;
        int32_t ew = 0, eh = 0;
        if (!cubeMap && faceImages[0] && glName)
            UploadTexture(*faceImages[0], TEXTURE_TARGET_2D, TEXTURE_TARGET_2D, nullptr, glName, &ew, &eh, invert,
                          false);
    }
    return glName;
}

void TextureObject::UploadCubeFace(int face)
{
    if (face < 0 || face >= kFaceCount || !theTextureUpload.cubeMaps) return;
    const TBBitmap24* image = faceImages[face].get();
    // A face without an image borrows the first one found, searching from face 0.
    for (int f = 0; !image && f < kFaceCount; f++) image = faceImages[f].get();
    if (!image) return;
    int32_t ew = 0, eh = 0;
    UploadTexture(*image, TEXTURE_TARGET_CUBE_MAP, TEXTURE_TARGET_CUBE_FACE_0 + face, &prepared[face], glName, &ew,
                  &eh, invert, true);
    // Shared by the whole texture, so these follow the face uploaded last, while sampling keeps
    // the exponents of each face.
    widthExponent = ew;
    heightExponent = eh;
    sampling[face].Set(ew, eh);
}

void TextureObject::UpdateSampling()
{
    // Cube faces keep what their own upload set; a plain texture samples face 0
    // at the exponents of its one upload.
    if (!cubeMap) sampling[0].Set(prepared[0].empty() ? 0 : widthExponent, prepared[0].empty() ? 0 : heightExponent);
}

void TextureObject::SetInvert(bool value)
{
    if (value == invert) return;
    invert = value;
    // The row order is fixed when the pixels are prepared, so they are made again from the stored
    // images.
    for (auto& p : prepared) p.clear();
    if (cubeMap) {
        bool any = false;
        for (const auto& f : faceImages)
            if (f) any = true;
        if (any)
            for (int f = 0; f < kFaceCount; f++) UploadCubeFace(f);
    } else if (faceImages[0]) {
        LoadPlainImage();
    }
    ready = glName != 0;
    UpdateSampling();
}

int TextureObject::LoadPendingFiles()
{
    if (!pendingFiles) return 0;
    std::unique_ptr<TBBitmap24> loaded[kFaceCount];
    int tried = 0;
    for (int f = 0; f < kFaceCount; f++) {
        // Bit f stands for face f: a value of 5 loads faces 0 and 2.
        if (!(pendingFiles & (1 << f))) continue;
        std::string folder;
        SplitPath(fileNames[f].c_str(), &folder, nullptr, nullptr);
        loaded[f] = LoadTextureImage(fileNames[f], folder, false);
        tried++;
    }
    if (!cubeMap) {
        // A file that failed to load leaves the present image in place.
        if (loaded[0]) SetImage(std::move(loaded[0]), 0);
    } else {
        for (int f = 0; f < kFaceCount; f++)
            if (loaded[f]) SetImage(std::move(loaded[f]), f);
    }
    // Cleared after failures too, so a missing file is not tried again; the returned count
    // includes such files.
    pendingFiles = 0;
    return tried;
}

TextureObject* TextureObject::FindBumpMap() const
{
    for (NamedItem* d = derived; d; d = d->next)
        if (d->name == "bumpmap") return static_cast<TextureObject*>(d);
    return nullptr;
}

// Does not look for an existing bump map, so call FindBumpMap first. Without an image on face 0
// the new texture has none either, but it is still linked and will be found. This texture owns the
// result.
TextureObject* TextureObject::MakeBumpMap()
{
    std::unique_ptr<TBBitmap24> normals = faceImages[0] ? MakeNormalMap(*faceImages[0]) : nullptr;
    auto* bump = new TextureObject("bumpmap", std::move(normals));
    bump->source = this;
    bump->next = derived;
    derived = bump;
    return bump;
}

// ---------------------------------------------------------------------------
// Material hooks

void InstallTextureMaterialServices()
{
    // A texture without an image on face 0 counts as 24 bits, that is, without alpha.
    theMaterialServices.textureBitsPerPixel = [](const TextureObject* t) {
        const TBBitmap24* image = t->GetImage(0);
        return image ? int(image->bitsPerPixel) : 24;
    };
    theMaterialServices.bumpMapForm = [](TextureObject* t) {
        TextureObject* bump = t->FindBumpMap();
        return bump ? bump : t->MakeBumpMap();
    };
    // Gives true for the first call after the mark was clear, and false while it stays set.
    theMaterialServices.markTextureUsed = [](TextureObject* t) {
        bool wasClear = !t->referenced;
        t->referenced = true;
        return wasClear;
    };
    // True means that files were tried, not that an image was loaded.
    theMaterialServices.loadPendingTexture = [](TextureObject* t) { return t->LoadPendingFiles() > 0; };
}
