// The object editor's clipboard: copied components, copies of the materials
// their object used, which object they came from and how far the next paste
// into that same object moves the clones.
#pragma once

#include "foundation/Math3D.h"
#include "model/Clipboard.h"

#include <string>

class ComRec;
class Material;
class Object;

class ObjClipboard : public Clipboard {
public:
    ObjClipboard() = default;
    ~ObjClipboard() override { Clear(); }

    bool HasContents() const override { return components != nullptr || materials != nullptr; }
    // Frees the components and materials; the offset goes back to zero.
    void Clear();
    // Takes both chains over.
    void Fill(ComRec* clones, Material* materialCopies, Object* from);
    // Whether the components were copied from this object. The object is
    // never read through the pointer: it may be gone, so its name must match
    // too before a paste takes the offset.
    bool CameFrom(const Object* object) const;

    ComRec* components = nullptr;   // owned chain
    Material* materials = nullptr;  // owned chain
    const Object* source = nullptr;
    std::string sourceName;
    Point3 pasteOffset;
};
