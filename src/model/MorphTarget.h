// Morph targets: named alternative shapes of an object. The object numbers
// its targets 1..count in a MorphTargetTree; each mesh component keeps, per
// target, the sparse displacements of its own points from its base mesh in a
// MorphTargetOffsets record named after the target.
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MorphTargetOffsets;
class SimpleSolid;

// A named item with a number (its 1-based place in its owner's list).
class NumberedNamedItem : public NamedItem {
public:
    explicit NumberedNamedItem(const char* name = nullptr) : NamedItem(name) {}
    int32_t number = 0;
};

// A new target has number 0 until an object takes it.
class MorphTarget : public NumberedNamedItem {
public:
    explicit MorphTarget(const char* name = nullptr);
    ~MorphTarget() override;
    MorphTarget* NextTarget() const { return static_cast<MorphTarget*>(next); }

    // While the target is out of its object (removed, the removal undoable),
    // the components' offsets wait here under the components' names; the
    // object gives them back when it takes the target again.
    struct SetAside {
        std::string component;
        std::unique_ptr<MorphTargetOffsets> offsets;
    };
    std::vector<SetAside> setAside;
};

// The targets keyed by name; the ordered chain (first) is in number order.
// Destroying the tree destroys every target it holds.
class MorphTargetTree : public NameTree {
public:
    MorphTarget* FirstTarget() const { return static_cast<MorphTarget*>(first); }
    MorphTarget* FindTarget(const char* name) const { return static_cast<MorphTarget*>(Find(name)); }
    // The target of that number, or null.
    MorphTarget* FindByNumber(int32_t number) const;
};

class MorphTargetOffsets : public NamedItem {
public:
    // Empty, named after the target (null gives "").
    explicit MorphTargetOffsets(const char* name = nullptr) : NamedItem(name) {}
    ~MorphTargetOffsets() override;

    // Room for n further entries: grows to the larger of capacity * 3 / 2 + 8
    // and count + n, new slots zeroed.
    void Reserve(int32_t n);
    // A new record with the same name and entries; the caller owns it.
    std::unique_ptr<MorphTargetOffsets> Clone() const;
    // Replaces the entries by copies of the source's; null empties the
    // record and frees its storage. Returns the new count.
    int32_t CopyFrom(const MorphTargetOffsets* source);
    // The entries become (i, edited[i] - base[i]) for every point both meshes
    // have whose difference is not exactly zero (NaN counts as a change).
    // Returns the new count.
    int32_t ComputeFromMeshes(const SimpleSolid* base, const SimpleSolid* edited);
    int32_t SetFromDifference(const SimpleSolid* base, const SimpleSolid* edited) { return ComputeFromMeshes(base, edited); }
    // Adds offset * weight to each entry's point inside the mesh (others are
    // skipped); the mesh's draw caches are dropped when any entry applied.
    // Returns the count of entries, applied or not.
    int32_t ApplyToMesh(SimpleSolid* mesh, float weight) const;
    // Appends one entry, growing the storage as needed.
    void Append(int32_t point, const Point3& offset);

    MorphTargetOffsets* NextRecord() const { return static_cast<MorphTargetOffsets*>(next); }

    int32_t count = 0;
    int32_t capacity = 0;
    std::unique_ptr<int32_t[]> pointIndices;
    std::unique_ptr<Point3[]> offsets;
};

// Arguments of the component operations that need more than one value.
struct MorphTargetRename {
    const char* oldName;
    const char* newName;
};
struct MorphTargetWeight {
    const char* name;
    float weight;
};
struct MorphTargetCopy {
    const MorphTarget* destination;
    const MorphTarget* source;
};
