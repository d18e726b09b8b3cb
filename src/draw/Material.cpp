/*
 * Keeps surface materials: the colours, factors, texture channels and drawing objects of a front
 * and an optional back, and the linked lists that own the materials. Texture names are set first;
 * ResolveTextures turns them into texture objects and refreshes the used-channel mask and the
 * transparency flag, and Material::UpdateFlags combines both sides into flags for the whole
 * material. Work on the textures and GL names themselves goes through the hooks of
 * theMaterialServices, which are tested for null before use. MaterialRenames stands apart from the
 * lists and answers what a name has become after a series of renames.
 */
#include "draw/Material.h"
#include "foundation/HandleItems.h"

#include "foundation/Attribute.h"

#include <cstdio>
#include <cstring>

// SetName compares with this text exactly, spaces included, to set isDefault.
const char* const kDefaultMaterialName = " -- default --";

MaterialServices theMaterialServices;

namespace {

// 0..1 to a colour byte: clamped, scaled by 255, truncated. NaN gives 0.
uint8_t UnitToByte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Truncation makes 0.5 give 127.
    return static_cast<uint8_t>(v * 255.0f);
}

int TextureBitsPerPixel(const TextureObject* texture)
{
    if (!texture) return 0;
    // Without the hook a texture counts as 24 bits, so it is never taken to have alpha.
    return theMaterialServices.textureBitsPerPixel ? theMaterialServices.textureBitsPerPixel(texture) : 24;
}

bool ValidChannel(int n) { return n >= 0 && n < kTextureChannelCount; }

// Indexed by channel number, so the order must match the CHANNEL_ constants.
const char* const kChannelNames[kTextureChannelCount] = {
    "ambient", "diffuse", "specular", "emissive", "transparency", "bumpmap", "environment", "normalmap",
};

// Copies in the other tree's insertion order, which is the order they are written in.
void CopyAttributes(AttributeTree& to, const AttributeTree& from)
{
    for (NamedItem* item = from.First(); item; item = item->next) {
        auto* copy = new Attribute(*static_cast<Attribute*>(item));
        // The tree owns the copy only when Add accepts it; a refused one would leak.
        if (!to.Add(copy)) delete copy;
    }
}

}  // namespace

// Red sits in the lowest byte and alpha, fixed at 255, in the highest: 255, 128, 0 gives
// 0xFF0080FF. Values outside 0..255 are clamped, so that one component cannot spill into the next.
uint32_t MakeColorRGBA(int red, int green, int blue)
{
    auto clamp = [](int v) -> uint32_t { return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v); };
    return clamp(red) | (clamp(green) << 8) | (clamp(blue) << 16) | 0xFF000000u;
}

uint32_t MakeColorRGBAf(float red, float green, float blue)
{
    return uint32_t(UnitToByte(red)) | (uint32_t(UnitToByte(green)) << 8) | (uint32_t(UnitToByte(blue)) << 16) |
           0xFF000000u;
}

// ---------------------------------------------------------------------------
// TextureChannel

void TextureChannel::SetTextureName(const char* name)
{
    // A new name leaves the previous texture object in place until ResolveTexture runs; an empty
    // or null name drops it at once.
    if (name && *name) {
        textureName = name;
        inUse = true;
    } else {
        textureName.clear();
        inUse = false;
        texture = nullptr;
    }
}

// Looks the name up again on each call and answers whether the texture object changed, which
// includes losing it. A name that is not found leaves inUse set, so the channel still counts as
// used.
bool TextureChannel::ResolveTexture(const TextureLookup& textures)
{
    TextureObject* found = nullptr;
    if (!textureName.empty()) {
        found = textures.FindTexture(textureName.c_str());
        // The bump channel holds the converted texture, so the comparison below is between
        // converted forms.
        if (found && bump && theMaterialServices.bumpMapForm) found = theMaterialServices.bumpMapForm(found);
    }
    bool changed = found != texture;
    texture = found;
    // Texture alpha counts only in the ALPHA_FINAL mode and with a 32-bit texture.
    // UpdateTransparency reads this flag, so it must be refreshed afterwards.
    textureAlpha = alphaMode == ALPHA_FINAL && TextureBitsPerPixel(texture) == 32;
    return changed;
}

// Compares the settings and not the resolved texture object, so the answer does not depend on
// whether textures have been looked up.
bool TextureChannel::Equals(const TextureChannel& other) const
{
    // The strength counts: two surfaces that differ only in it must stay apart
    // when unnamed materials are merged.
    return textureName == other.textureName && repeatU == other.repeatU && repeatV == other.repeatV &&
           blendMode == other.blendMode && alphaMode == other.alphaMode && percent == other.percent;
}

// ---------------------------------------------------------------------------
// MaterialProperties

MaterialProperties::MaterialProperties()
{
    // The flag makes ResolveTexture convert this channel's texture and lets its percent go below
    // zero. SetDefaults leaves the channels alone, so both values survive the call below.
    channels[CHANNEL_BUMPMAP].bump = true;
    channels[CHANNEL_BUMPMAP].percent = 30;
    SetDefaults();
}

MaterialProperties::MaterialProperties(float alpha, float red, float green, float blue) : MaterialProperties()
{
    ambientColor = diffuseColor = {UnitToByte(red), UnitToByte(green), UnitToByte(blue), UnitToByte(alpha)};
    transparent = alpha < 1.0f;
    // Only alpha becomes the material's own; the factors can still be replaced by InheritFrom.
    for (int i = 0; i < kInheritFlagCount; i++) inherit[i] = i != INHERIT_ALPHA;
}

// Leaves out the drawing objects and the GLSL program. Each record releases its own in
// FreeDrawObjects, so a shared one would be released twice.
MaterialProperties::MaterialProperties(const MaterialProperties& other)
    : ambientColor(other.ambientColor),
      diffuseColor(other.diffuseColor),
      specularColor(other.specularColor),
      emissiveColor(other.emissiveColor),
      phongSizeAboveOne(other.phongSizeAboveOne),
      spare(other.spare),
      lockAmbientToDiffuse(other.lockAmbientToDiffuse),
      toon(other.toon),
      flipU(other.flipU),
      usedChannelMask(other.usedChannelMask),
      ambientFactor(other.ambientFactor),
      diffuseFactor(other.diffuseFactor),
      specularFactor(other.specularFactor),
      emissiveFactor(other.emissiveFactor),
      brilliance(other.brilliance),
      phongSize(other.phongSize),
      transparent(other.transparent)
{
    std::memcpy(inherit, other.inherit, sizeof inherit);
    for (int i = 0; i < kTextureChannelCount; i++) channels[i].Assign(other.channels[i]);
}

MaterialProperties::~MaterialProperties() { FreeDrawObjects(); }

// Resets colours, factors and flags but not the texture channels or drawing objects.
void MaterialProperties::SetDefaults()
{
    ambientColor = {224, 224, 224, 255};
    diffuseColor = {224, 224, 224, 255};
    specularColor = {255, 255, 255, 255};
    emissiveColor = {0, 0, 0, 0};
    for (bool& flag : inherit) flag = true;
    phongSizeAboveOne = true;
    spare = 0;
    lockAmbientToDiffuse = true;
    toon = false;
    flipU = false;
    usedChannelMask = 0;
    ambientFactor = 0.3f;
    diffuseFactor = 0.7f;
    specularFactor = 0.2f;
    emissiveFactor = 0.0f;
    brilliance = 1.0f;
    phongSize = 32.0f;
    transparent = false;
}

void MaterialProperties::SetAmbientColor(float r, float g, float b)
{
    ambientColor = {UnitToByte(r), UnitToByte(g), UnitToByte(b), 255};
}

void MaterialProperties::SetDiffuseColor(float r, float g, float b)
{
    // The alpha of the diffuse colour is the opacity of the surface, so a change of colour must
    // keep it.
    diffuseColor = {UnitToByte(r), UnitToByte(g), UnitToByte(b), diffuseColor.a};
}

void MaterialProperties::SetSpecularColor(float r, float g, float b)
{
    specularColor = {UnitToByte(r), UnitToByte(g), UnitToByte(b), 255};
}

void MaterialProperties::SetEmissiveColor(float r, float g, float b)
{
    emissiveColor = {UnitToByte(r), UnitToByte(g), UnitToByte(b), 255};
}

// In between, the small addition before truncating guards a value such as 51/255 against falling
// to 50 through rounding. NaN gives 0, because the lower test is negated.
void MaterialProperties::SetAlpha(float alpha)
{
    // Values within 0.004 of either end snap to it, so 0..1 sliders reach both.
    if (alpha >= 0.996f)
        diffuseColor.a = 255;
    else if (!(alpha > 0.004f))
        diffuseColor.a = 0;
    else
        diffuseColor.a = static_cast<uint8_t>(alpha * 255.0f + 0.002f);
    // Must be cleared before the update below, which ignores an alpha that is marked as inherited.
    inherit[INHERIT_ALPHA] = false;
    UpdateTransparency();
}

void MaterialProperties::SetLockAmbientDiffuse(bool lock)
{
    // Only the step from unlocked to locked copies the colour; locking again leaves the ambient
    // colour as it is.
    if (lock && !lockAmbientToDiffuse) ambientColor = diffuseColor;
    lockAmbientToDiffuse = lock;
}

TextureChannel* MaterialProperties::GetTextureChannel(int n) { return ValidChannel(n) ? &channels[n] : nullptr; }

const TextureChannel* MaterialProperties::GetTextureChannel(int n) const
{
    return ValidChannel(n) ? &channels[n] : nullptr;
}

bool MaterialProperties::SetTextureChannel(int n, const TextureChannel& channel)
{
    if (!ValidChannel(n)) return false;
    channels[n].Assign(channel);
    // The flag belongs to the slot and not to the source channel, so it is set after the copy.
    channels[n].bump = n == CHANNEL_BUMPMAP;
    return true;
}

void MaterialProperties::SetTextureName(int n, const char* name)
{
    if (ValidChannel(n)) channels[n].SetTextureName(name);
}

void MaterialProperties::SetBlendMode(int n, int32_t mode)
{
    if (ValidChannel(n)) channels[n].blendMode = mode;
}

void MaterialProperties::SetAlphaMode(int n, int32_t mode)
{
    if (!ValidChannel(n)) return;
    TextureChannel& channel = channels[n];
    channel.alphaMode = mode;
    // The same rule as in ResolveTexture, applied again because the mode can change after the
    // texture was found.
    channel.textureAlpha = mode == ALPHA_FINAL && TextureBitsPerPixel(channel.texture) == 32;
    UpdateTransparency();
}

void MaterialProperties::SetPercent(int n, int32_t value)
{
    if (!ValidChannel(n)) return;
    TextureChannel& channel = channels[n];
    // A bump channel takes -100..100 and the others 0..100, so -150 becomes -100 or 0.
    int32_t lowest = channel.bump ? -100 : 0;
    channel.percent = value > 100 ? 100 : value < lowest ? lowest : value;
}

int32_t MaterialProperties::GetPercent(int n) const { return ValidChannel(n) ? channels[n].percent : 0; }
int32_t MaterialProperties::GetBlendMode(int n) const { return ValidChannel(n) ? channels[n].blendMode : 0; }
int32_t MaterialProperties::GetAlphaMode(int n) const { return ValidChannel(n) ? channels[n].alphaMode : 0; }
TextureObject* MaterialProperties::GetTexture(int n) const { return ValidChannel(n) ? channels[n].texture : nullptr; }

// Answers how many channels got a different texture object. The mask holds one bit for each
// channel in use, found or not: channels 1 and 5 give 2 + 32 = 34.
int MaterialProperties::ResolveTextures(const TextureLookup& textures)
{
    usedChannelMask = 0;
    int changed = 0;
    for (int i = 0; i < kTextureChannelCount; i++) {
        if (channels[i].inUse) usedChannelMask |= 1 << i;
        if (channels[i].ResolveTexture(textures)) changed++;
    }
    UpdateTransparency();
    return changed;
}

// Takes over only the values whose inherit flag is set; red, green and blue always stay the
// record's own. An inherited alpha does not make the surface transparent, since UpdateTransparency
// counts alpha only when its flag is clear.
void MaterialProperties::InheritFrom(const MaterialProperties& other)
{
    if (inherit[INHERIT_ALPHA]) diffuseColor.a = other.diffuseColor.a;
    if (inherit[INHERIT_AMBIENT_FACTOR]) ambientFactor = other.ambientFactor;
    if (inherit[INHERIT_DIFFUSE_FACTOR]) diffuseFactor = other.diffuseFactor;
    if (inherit[INHERIT_SPECULAR_FACTOR]) specularFactor = other.specularFactor;
    if (inherit[INHERIT_EMISSIVE_FACTOR]) emissiveFactor = other.emissiveFactor;
    if (inherit[INHERIT_BRILLIANCE]) brilliance = other.brilliance;
    if (inherit[INHERIT_PHONG_SIZE]) phongSize = other.phongSize;
    UpdateTransparency();
}

// Three things make a surface transparent: its own alpha below 255, a transparency channel in use,
// even one whose texture was not found, or a channel with texture alpha. Call it after changing
// any of them.
bool MaterialProperties::UpdateTransparency()
{
    bool result = !inherit[INHERIT_ALPHA] && diffuseColor.a < 255;
    if (!result) result = channels[CHANNEL_TRANSPARENCY].inUse;
    for (int i = 0; !result && i < kTextureChannelCount; i++) result = channels[i].textureAlpha;
    transparent = result;
    return result;
}

bool MaterialProperties::Equals(const MaterialProperties& other) const
{
    // Once the flags are known to match, testing this record's flags below is enough for both.
    if (std::memcmp(inherit, other.inherit, sizeof inherit) != 0) return false;

    auto sameRGB = [](const ColorRGBA& a, const ColorRGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    if (!sameRGB(ambientColor, other.ambientColor) || !sameRGB(diffuseColor, other.diffuseColor) ||
        !sameRGB(specularColor, other.specularColor) || !sameRGB(emissiveColor, other.emissiveColor))
        return false;

    // Both arrays follow the order of the INHERIT_ constants, because one index serves the flags
    // and the values.
    const float* mine[] = {&ambientFactor, &diffuseFactor, &specularFactor, &emissiveFactor, &brilliance, &phongSize};
    const float* theirs[] = {&other.ambientFactor,  &other.diffuseFactor, &other.specularFactor,
                             &other.emissiveFactor, &other.brilliance,    &other.phongSize};
    // Inherited values are not compared: they come from elsewhere and would keep equal surfaces
    // apart.
    for (int i = 0; i <= INHERIT_PHONG_SIZE; i++)
        if (!inherit[i] && *mine[i] != *theirs[i]) return false;

    if (!inherit[INHERIT_ALPHA] && diffuseColor.a != other.diffuseColor.a) return false;

    for (int i = 0; i < kTextureChannelCount; i++)
        if (!channels[i].Equals(other.channels[i])) return false;
    return true;
}

// Takes ownership of the object and hands the previous one back for the caller to delete. A slot
// out of range also answers null, and then the object stays with the caller. A null object empties
// the slot.
MaterialDrawObject* MaterialProperties::SetDrawingObjectSlot(MaterialDrawObject* object, int slot)
{
    if (slot < 0 || slot >= kDrawSlotCount) return nullptr;
    if (!drawObjects) drawObjects = std::make_unique<std::array<std::unique_ptr<MaterialDrawObject>, kDrawSlotCount>>();
    MaterialDrawObject* previous = (*drawObjects)[slot].release();
    (*drawObjects)[slot].reset(object);
    return previous;
}

// The object stays owned by its slot; the pointer ends with the slot's next change or with
// FreeDrawObjects.
MaterialDrawObject* MaterialProperties::GetDrawingObject(int slot) const
{
    if (!drawObjects || slot < 0 || slot >= kDrawSlotCount) return nullptr;
    return (*drawObjects)[slot].get();
}

void MaterialProperties::FreeDrawObjects()
{
    // GL names can only be deleted while a context is current, so they wait
    // in the drawing layer's queues; slots 5 and 6 hold the GLSL shaders.
    auto queue = [](uint32_t name, int kind) {
        if (name && theMaterialServices.queueGLDeletion) theMaterialServices.queueGLDeletion(name, kind);
    };
    if (drawObjects) {
        for (int slot = 0; slot < kDrawSlotCount; slot++) {
            std::unique_ptr<MaterialDrawObject>& object = (*drawObjects)[slot];
            if (!object) continue;
            // The name has to be read before the reset below destroys the object.
            if (slot == 5 || slot == 6) queue(object->GetGLName(), 0);
            object.reset();
        }
        drawObjects.reset();
    }
    queue(glslProgram, 1);
    // Zeroed so that a second call, such as the destructor's after an explicit one, queues
    // nothing.
    glslProgram = 0;
}

int MaterialProperties::LoadPendingTextures()
{
    if (!theMaterialServices.loadPendingTexture) return 0;
    int loaded = 0;
    for (const TextureChannel& channel : channels)
        if (channel.inUse && channel.texture && theMaterialServices.loadPendingTexture(channel.texture)) loaded++;
    return loaded;
}

// The match is exact and case-sensitive. The index may be null, and it is left unchanged when no
// name fits.
bool MaterialProperties::FindChannelByName(const char* name, int* index)
{
    if (!name) return false;
    for (int i = 0; i < kTextureChannelCount; i++) {
        if (std::strcmp(name, kChannelNames[i]) == 0) {
            if (index) *index = i;
            return true;
        }
    }
    // A misspelling that older files carry.
    if (std::strcmp(name, "ambiant") == 0) {
        if (index) *index = CHANNEL_AMBIENT;
        return true;
    }
    return false;
}

const char* MaterialProperties::GetChannelName(int n) { return ValidChannel(n) ? kChannelNames[n] : nullptr; }

// ---------------------------------------------------------------------------
// Material

Material::Material() : Material(nullptr) {}

Material::Material(const char* text)
    : front(std::make_unique<MaterialProperties>()), attributes(std::make_unique<AttributeTree>())
{
    SetName(text);
}

Material::Material(const char* text, const MaterialProperties& frontRecord, const MaterialProperties* backRecord)
    : front(std::make_unique<MaterialProperties>(frontRecord)), attributes(std::make_unique<AttributeTree>())
{
    SetName(text);
    // Passing the front record as the back as well gives a material without a separate back.
    if (backRecord && backRecord != &frontRecord) {
        back = std::make_unique<MaterialProperties>(*backRecord);
        hasBack = true;
    }
    UpdateFlags();
}

// The chain link is not copied, so the copy is in no list until it is added to one. Both surfaces
// are copied in full, so changes to one material do not reach the other.
Material::Material(const Material& other)
    : name(other.name),
      isDefault(other.isDefault),
      textures(other.textures),
      hasBack(other.hasBack),
      inModel(other.inModel),
      mark(other.mark),
      front(std::make_unique<MaterialProperties>(*other.front)),
      back(other.back ? std::make_unique<MaterialProperties>(*other.back) : nullptr),
      transparent(other.transparent),
      bump(other.bump),
      passMaskA(other.passMaskA),
      passMaskB(other.passMaskB),
      attributes(std::make_unique<AttributeTree>())
{
    CopyAttributes(*attributes, *other.attributes);
}

// The list functions delete materials through here, so the handle module is told before the memory
// goes.
Material::~Material() { ForgetHandleItem(this); }

// Carries over the name, the surfaces and the attributes, and computes the flags anew. Unlike the
// copy constructor it does not take over inModel, mark, textures or the pass masks.
std::unique_ptr<Material> Material::Clone() const
{
    auto copy = std::make_unique<Material>(name.c_str());
    copy->front = std::make_unique<MaterialProperties>(*front);
    if (back) copy->back = std::make_unique<MaterialProperties>(*back);
    copy->hasBack = back != nullptr;
    CopyAttributes(*copy->attributes, *attributes);
    // Has to follow the attributes, because the toon flag is read from them.
    copy->UpdateFlags();
    return copy;
}

void Material::SetName(const char* text)
{
    name = text ? text : "";
    isDefault = name == kDefaultMaterialName;
}

void Material::SetFront(std::unique_ptr<MaterialProperties> properties)
{
    if (!properties) return;  // a material always has a front
    front = std::move(properties);
    sampleOutOfDate = true;
    UpdateFlags();
}

// Switching on creates a back with default values and switching off destroys it. Asking for the
// present state keeps the existing back with its settings.
void Material::SetBackSurface(bool on)
{
    if (on != hasBack) {
        if (on)
            back = std::make_unique<MaterialProperties>();
        else
            back.reset();
        hasBack = on;
    }
    UpdateFlags();
}

void Material::CopySurfaces(const Material& other)
{
    // Copying from itself would replace the surfaces with copies that lack their drawing objects.
    if (&other == this) return;
    front = std::make_unique<MaterialProperties>(*other.front);
    back = other.back ? std::make_unique<MaterialProperties>(*other.back) : nullptr;
    sampleOutOfDate = true;
    generatedA.reset();
    generatedB.reset();
    // The flags are copied along with the surfaces they describe, so UpdateFlags is not needed.
    // Name, attributes and place in the list stay as they were.
    hasBack = other.hasBack;
    textures = other.textures;
    transparent = other.transparent;
    bump = other.bump;
    passMaskA = other.passMaskA;
    passMaskB = other.passMaskB;
}

// Must run again after a change to a surface or to the "class" attribute, since the results are
// stored.
void Material::UpdateFlags()
{
    auto hasBumpMap = [](const MaterialProperties& p) {
        return p.channels[CHANNEL_BUMPMAP].inUse || p.channels[CHANNEL_NORMALMAP].inUse;
    };
    transparent = front->UpdateTransparency();
    bump = hasBumpMap(*front);
    if (back) {
        // The call stands first so that it always runs: with the operands swapped, a transparent
        // front would skip the refresh of the back's own flag.
        transparent = back->UpdateTransparency() || transparent;
        bump = bump || hasBumpMap(*back);
    }

    const Attribute* shading = attributes->FindAttribute("class");
    // Only the exact string "toon" counts. The result is written either way, so removing the
    // attribute clears the flag on both sides.
    bool isToon = shading && shading->type == ATTR_STRING && shading->stringValue == "toon";
    front->toon = isToon;
    if (back) back->toon = isToon;
}

// Works on texture objects already found, on both sides, and counts the channels for which the
// hook answers true.
int Material::MarkTexturesUsed()
{
    if (!theMaterialServices.markTextureUsed) return 0;
    int marked = 0;
    auto markChannels = [&marked](const MaterialProperties& p) {
        for (const TextureChannel& channel : p.channels)
            if (channel.texture && theMaterialServices.markTextureUsed(channel.texture)) marked++;
    };
    markChannels(*front);
    if (back) markChannels(*back);
    return marked;
}

// ---------------------------------------------------------------------------
// Material chains

Material* FindMaterialByName(Material* head, const char* name)
{
    if (!name) return nullptr;
    for (Material* m = head; m; m = m->next)
        if (m->name == name) return m;
    return nullptr;
}

// Looks for a material with the same surfaces under any name. When the material is itself in the
// list, it can be its own match.
Material* FindEqualMaterial(Material* head, const Material* material)
{
    if (!material) return nullptr;
    for (Material* m = head; m; m = m->next) {
        // Two default materials are equal whatever their surfaces hold.
        if (m->isDefault && material->isDefault) return m;
        if (m->hasBack != material->hasBack || !m->front->Equals(*material->front)) continue;
        if (m->back && material->back && !m->back->Equals(*material->back)) continue;
        if ((m->back == nullptr) != (material->back == nullptr)) continue;
        return m;
    }
    return nullptr;
}

// The list takes ownership, and the answer is the position, or -1 for null. A material of the same
// name is replaced in place: in a list A, B, C a new B answers 1 and the old B is destroyed, while
// a new D goes to the end and answers 3.
int AddMaterialToList(Material*& head, Material* material)
{
    if (!material) return -1;
    // Re-adding a member must neither cut the chain behind it nor destroy it.
    int position = 0;
    for (Material* m = head; m; m = m->next, position++)
        if (m == material) return position;

    material->next = nullptr;
    position = 0;
    // Pointing at the link and not at the material lets the head and later places be handled
    // alike.
    Material** link = &head;
    for (; *link; link = &(*link)->next, position++) {
        if ((*link)->name == material->name) {
            Material* old = *link;
            material->next = old->next;
            *link = material;
            // Pointers to the old material held elsewhere are invalid from here on.
            delete old;
            return position;
        }
    }
    *link = material;
    return position;
}

// Removes and destroys the first material of that name only, and answers false when there is none.
bool RemoveMaterialFromList(Material*& head, const char* name)
{
    if (!name) return false;
    for (Material** link = &head; *link; link = &(*link)->next) {
        if ((*link)->name == name) {
            Material* found = *link;
            *link = found->next;
            delete found;
            return true;
        }
    }
    return false;
}

void FreeMaterialList(Material*& head)
{
    while (head) {
        Material* m = head;
        // Read before the delete; the caller's head ends up null.
        head = m->next;
        delete m;
    }
}

// Groups form trees in which a root is its own parent. Only a root's entry in present is up to
// date, so readers have to climb here first.
int MaterialRenames::Head(int group) const
{
    while (parent[group] != group) group = parent[group];
    return group;
}

// Names that now share one name form a group: groupOf leads from an original name to its group,
// groupNamed from a present name to the group's root. After A to B and then B to C, both A and B
// are in one group whose present name is C.
void MaterialRenames::Add(const std::string& from, const std::string& to)
{
    // A rename to the same name still applies: users renamed in turn are
    // given the name again.
    inTurn.emplace_back(from, to);
    int group = -1;
    if (auto named = groupNamed.find(from); named != groupNamed.end()) {
        group = named->second;
        // After the rename nothing bears the old name, so a later rename from it must not move
        // this group.
        groupNamed.erase(named);
    }
    if (!groupOf.count(from)) {
        // The name itself, never renamed before, is still what it was.
        if (group < 0) {
            group = static_cast<int>(parent.size());
            parent.push_back(group);
            size.push_back(0);
            present.emplace_back();
        }
        groupOf.emplace(from, group);
        size[group]++;
    }
    // After A to B, a rename of A to C ends here and A stays B.
    if (group < 0) return;  // nothing is named from now
    auto named = groupNamed.find(to);
    if (named == groupNamed.end()) {
        present[group] = to;
        groupNamed.emplace(to, group);
        return;
    }
    int other = named->second;
    // Two groups now share a name and are joined. Hanging the smaller under the larger keeps the
    // climb in Head short; when the renamed group is the larger, it becomes the root and needs the
    // name and the groupNamed entry.
    if (size[group] > size[other]) {
        std::swap(group, other);
        present[other] = to;
        named->second = other;
    }
    parent[group] = other;
    size[other] += size[group];
}

// Null means the name was never renamed. The string belongs to this object and a later Add can
// change or move it, so copy it if it must last.
const std::string* MaterialRenames::Final(const std::string& name) const
{
    const auto found = groupOf.find(name);
    return found == groupOf.end() ? nullptr : &present[static_cast<size_t>(Head(found->second))];
}

std::string MakeUniqueMaterialName(const char* base, int firstNumber, Material* head)
{
    std::string prefix = base ? base : "";
    for (int n = firstNumber;; n++) {
        char number[16];
        // At least two digits: "Mat" from 1 tries Mat01, then Mat02, and after Mat99 comes Mat100.
        std::snprintf(number, sizeof number, "%02d", n);
        std::string candidate = prefix + number;
        if (!FindMaterialByName(head, candidate.c_str())) return candidate;
    }
}
