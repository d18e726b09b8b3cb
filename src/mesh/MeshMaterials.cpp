// Material slots: slot i binds materialNames[i] to materials[i]. The mesh never
// owns the materials; a new slot holds the program's default material.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"
#include "mesh/MeshArrays.h"
#include "draw/Material.h"

namespace {

const char* const kImageMaterialName = "*** Image ***";

// A slot name copied from a material; an unnamed material gives no name.
std::optional<std::string> NameOf(const Material* material)
{
    if (!material || material->name.empty()) return std::nullopt;
    return material->name;
}

} // namespace

// Both arrays grow together, so one capacity serves them. Just the first materialCount entries are
// carried over.
void SimpleSolid::GrowMaterials(int capacity)
{
    Regrow(materials, materialCount, capacity);
    Regrow(materialNames, materialCount, capacity);
    materialCapacity = capacity;
}

void SimpleSolid::InitDefaultSlot(int slot)
{
    materials[slot] = theMeshMaterialDefaults.defaultMaterial;
    materialNames[slot] = std::string(kDefaultMaterialName);
}

// Makes index a valid slot. With 2 slots and an index of 4, slots 2, 3 and 4 get the default
// material and its name, and the count becomes 5. Slots already in use are not touched.
bool SimpleSolid::ReserveMaterials(int index)
{
    if (index < materialCount) return true;
    if (index >= materialCapacity) GrowMaterials(index + 1);
    // Slots left behind by a shrink are stale: they start afresh as well.
    for (int slot = materialCount; slot <= index; slot++) InitDefaultSlot(slot);
    materialCount = index + 1;
    return true;
}

// Slot 0 of a mesh without slots is created on demand; any other slot out of range is refused. The
// slot's name is left alone, even when null is replaced by the default material.
bool SimpleSolid::SetMaterialN(int slot, Material* material)
{
    if (slot == 0 && materialCount == 0) ReserveMaterials(0);
    if (slot < 0 || slot >= materialCount) return false;
    if (!material) {
        ShowMessage("SimpleSolid::SetMaterialN: NULL material");
        material = theMeshMaterialDefaults.defaultMaterial;
    }
    materials[slot] = material;
    MarkMaterialsChanged();
    return true;
}

bool SimpleSolid::SetMaterialNameN(int slot, const char* name)
{
    if (slot == 0 && materialCount == 0) ReserveMaterials(0);
    if (slot < 0 || slot >= materialCount) return false;
    // A null name is stored as an empty string, which still counts as a name: GetMaterialNameN
    // then returns "" and not null.
    materialNames[slot] = std::string(name ? name : "");
    return true;
}

Material* SimpleSolid::GetMaterialN(int slot) const
{
    return slot >= 0 && slot < materialCount ? materials[slot] : nullptr;
}

// The pointer leads into the slot's own string, so it must not be kept across a rename or a growth
// of the slots.
const char* SimpleSolid::GetMaterialNameN(int slot) const
{
    if (slot < 0 || slot >= materialCount || !materialNames[slot]) return nullptr;
    return materialNames[slot]->c_str();
}

// The lowest slot wins when several share the name. Slots without a name are passed over.
int SimpleSolid::FindMaterialSlot(const char* name) const
{
    if (!name) return -1;
    for (int slot = 0; slot < materialCount; slot++)
        if (materialNames[slot] && *materialNames[slot] == name) return slot;
    return -1;
}

int SimpleSolid::RenameMaterialSlots(const char* oldName, const char* newName)
{
    if (!oldName) return 0;
    int count = 0;
    for (int slot = 0; slot < materialCount; slot++) {
        if (materialNames[slot] && *materialNames[slot] == oldName) {
            materialNames[slot] = std::string(newName ? newName : "");
            count++;
        }
    }
    return count;
}

// Each slot is asked once, with the name it has at that moment, so a callback can swap A and B
// without one change running into the other. A null result or the same name leaves the slot
// uncounted.
int SimpleSolid::RenameMaterialSlots(const std::function<const std::string*(const std::string&)>& renamed)
{
    int count = 0;
    for (int slot = 0; slot < materialCount; slot++) {
        if (!materialNames[slot]) continue;
        if (const std::string* name = renamed(*materialNames[slot]); name && *name != *materialNames[slot]) {
            materialNames[slot] = *name;
            count++;
        }
    }
    return count;
}

int SimpleSolid::ResetMaterialByName(const char* name)
{
    if (!name) return 0;
    int count = 0;
    for (int slot = 0; slot < materialCount; slot++) {
        if (materialNames[slot] && *materialNames[slot] == name) {
            // The slot keeps its name, so ResolveMaterials can later find a material for it again.
            SetMaterialN(slot, theMeshMaterialDefaults.defaultMaterial);
            count++;
        }
    }
    return count;
}

// Returns the count from before the call. Shrinking just lowers the count and leaves the arrays
// allocated. Growing from 1 to 3 with a material fills slots 1 and 2 and leaves slot 0 as it was.
int SimpleSolid::SetMaterialCount(int n, Material* material)
{
    const int old = materialCount;
    if (n <= materialCount) {
        materialCount = std::max(n, 0);
        return old;
    }
    ReserveMaterials(n - 1);
    if (material) {
        for (int slot = old; slot < n; slot++) {
            materials[slot] = material;
            materialNames[slot] = material->name;
        }
    }
    MarkMaterialsChanged();
    return old;
}

void SimpleSolid::SetMaterial(Material* material)
{
    // Cuts the slots to one or creates the first. An existing slot 0 is not changed by this, so it
    // is bound explicitly below.
    SetMaterialCount(1, material);
    if (!material) {
        ShowMessage("SimpleSolid::SetMaterialN: NULL material");
        material = theMeshMaterialDefaults.defaultMaterial;
    }
    materials[0] = material;
    // The default material can itself be null, hence the second test.
    materialNames[0] = material ? material->name : std::string(kDefaultMaterialName);
    // The other slots are gone, so every face must point to slot 0.
    for (int f = 0; f < faceCount; f++) faces[f].material = 0;
    UpdateNeedsBinormals();
    ComputeNormals(false);
    MarkMaterialsChanged();
}

// Appends without looking for a slot that already has this material; callers that want to share
// one search by name first. Unlike SetMaterialN, a null material is stored as null.
int SimpleSolid::AddMaterial(Material* material)
{
    const int slot = materialCount;
    ReserveMaterials(slot);
    materials[slot] = material;
    materialNames[slot] = NameOf(material);
    UpdateNeedsBinormals();
    MarkMaterialsChanged();
    return slot;
}

void SimpleSolid::UpdateNeedsBinormals()
{
    // Starts again from 0, so the flag also goes off once no slot has a bump material.
    needsBinormals = 0;
    for (int slot = 0; slot < materialCount; slot++)
        if (materials[slot] && materials[slot]->bump) needsBinormals = 1;
}

int SimpleSolid::MarkTexturesUsed()
{
    int count = 0;
    for (int slot = 0; slot < materialCount; slot++)
        if (materials[slot]) count += materials[slot]->MarkTexturesUsed();
    return count;
}

// Combines the pass bits of all slots: masks 1 and 4 give 5, meaning passes 0 and 2. which picks
// the B masks or the A masks, and the result is also stored in the matching member.
uint32_t SimpleSolid::GetDrawPasses(bool which)
{
    // The search for marked faces is repeated just when faceStateChanged is set, so code that
    // changes the selected or highlight flags must set it, or the old answer stands.
    if (faceStateChanged) {
        hasMarkedFaces = 0;
        for (int f = 0; f < faceCount && !hasMarkedFaces; f++)
            if (faces[f].flags & (FACE_SELECTED | FACE_HIGHLIGHT)) hasMarkedFaces = 1;
        faceStateChanged = 0;
    }
    auto mask = [which](const Material* m) -> uint32_t {
        return m ? static_cast<uint32_t>(which ? m->passMaskB : m->passMaskA) : 0u;
    };
    // A mesh without a material slot draws its faces with the default
    // material, as the draw caches do.
    uint32_t passes = materialCount > 0 ? 0u : mask(theMeshMaterialDefaults.defaultMaterial);
    for (int slot = 0; slot < materialCount; slot++) passes |= mask(materials[slot]);
    // Marked faces are drawn in materials that sit in no slot, so their passes are added here.
    if (hasMarkedFaces)
        passes |= mask(theMeshMaterialDefaults.selectedFaces) | mask(theMeshMaterialDefaults.activeFaces);
    (which ? drawPassesB : drawPassesA) = passes;
    return passes;
}

// Binds each named slot afresh: the owner's materials come first, then the global ones, then the
// default. Slots without a name keep what they have.
void SimpleSolid::ResolveMaterials(Material* globalMaterials, Material* ownerMaterials)
{
    for (int slot = 0; slot < materialCount; slot++) {
        if (!materialNames[slot]) continue;
        const std::string& name = *materialNames[slot];
        // An image component's material is its own and stays.
        if (name == kImageMaterialName && materials[slot]) continue;
        Material* found = FindMaterialByName(ownerMaterials, name.c_str());
        if (!found) found = FindMaterialByName(globalMaterials, name.c_str());
        if (!found) found = theMeshMaterialDefaults.defaultMaterial;
        // Compared before the assignment, so a run that finds the same materials again marks
        // nothing as changed.
        if (found != materials[slot]) MarkMaterialsChanged();
        materials[slot] = found;
    }
    UpdateNeedsBinormals();
}

// Matches the slot's name, not the material it holds, so a slot that fell back to the default is
// bound too.
int SimpleSolid::ReplaceMaterialByName(Material* material)
{
    if (!material) return 0;
    int count = 0;
    for (int slot = 0; slot < materialCount; slot++) {
        if (materialNames[slot] && *materialNames[slot] == material->name) {
            materials[slot] = material;
            count++;
        }
    }
    if (count) MarkMaterialsChanged();
    return count;
}

// Changes the materials themselves, which the mesh does not own, so everything else that uses them
// sees the new texture. Returns the number of surfaces changed, front and back counted apart.
int SimpleSolid::ReplaceDiffuseTextureName(const char* oldName, const char* newName)
{
    if (!oldName || !*oldName) return 0;
    int count = 0;
    auto replace = [&](MaterialProperties* surface) {
        if (!surface) return;
        TextureChannel& channel = surface->channels[CHANNEL_DIFFUSE];
        // When two slots share a material, the second visit no longer finds the old name, so a
        // real rename is counted once.
        if (channel.textureName != oldName) return;
        // An empty new name clears the name, the in-use flag and the texture.
        channel.SetTextureName(newName);
        count++;
    };
    for (int slot = 0; slot < materialCount; slot++) {
        Material* material = materials[slot];
        if (!material) continue;
        replace(material->front.get());
        if (material->hasBack) replace(material->back.get());
    }
    return count;
}
