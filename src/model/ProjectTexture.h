// A texture as the project lists it: the texture with the image files its
// faces came from and its invert flag.
#pragma once

#include "foundation/NamedItem.h"
#include "model/TextureObject.h"

#include <memory>
#include <string>

class ProjectTexture : public NamedItem {
public:
    explicit ProjectTexture(std::unique_ptr<TextureObject> object)
        : NamedItem(object ? object->name.c_str() : nullptr), texture(std::move(object)) {}

    std::unique_ptr<TextureObject> texture;
    std::string fileNames[TextureObject::kFaceCount];  // empty: none
    bool invert = false;
    bool mark = false;  // partial writing

    void SetInvert(bool flag) { invert = flag; }
    bool IsCubeMap() const { return texture && texture->cubeMap; }
};
