// A named texture of a project: one image, or six cube-map face images
// (faces 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z; a plain texture uses face 0).
#pragma once

#include "model/Bitmap.h"

#include <memory>
#include <string>

class TextureObject {
public:
    static constexpr int kFaceCount = 6;

    std::string name;
    std::unique_ptr<TBBitmap24> faceImages[kFaceCount];
    bool cubeMap = false;

    // An unnamed ("NoName") texture without images.
    explicit TextureObject(bool cubeMap);
    // A plain texture showing image (which it takes; may be null).
    TextureObject(const std::string& name, std::unique_ptr<TBBitmap24> image);
    // A cube map with image as one face; a negative face installs nothing.
    TextureObject(const std::string& name, std::unique_ptr<TBBitmap24> image, int face);

    // Takes the image for face 0..5 (null removes it); other faces are ignored.
    void SetImage(std::unique_ptr<TBBitmap24> image, int face);
    // The image of a face, null when none or out of range.
    TBBitmap24* GetImage(int face) const;
};
