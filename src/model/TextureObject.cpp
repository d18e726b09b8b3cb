#include "model/TextureObject.h"

TextureObject::TextureObject(bool cube) : name("NoName"), cubeMap(cube) {}

TextureObject::TextureObject(const std::string& textureName, std::unique_ptr<TBBitmap24> image) : name(textureName)
{
    SetImage(std::move(image), 0);
}

TextureObject::TextureObject(const std::string& textureName, std::unique_ptr<TBBitmap24> image, int face)
    : name(textureName), cubeMap(true)
{
    if (face >= 0) SetImage(std::move(image), face);
}

void TextureObject::SetImage(std::unique_ptr<TBBitmap24> image, int face)
{
    if (face >= 0 && face < kFaceCount) faceImages[face] = std::move(image);
}

TBBitmap24* TextureObject::GetImage(int face) const
{
    return face >= 0 && face < kFaceCount ? faceImages[face].get() : nullptr;
}
