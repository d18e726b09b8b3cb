// The material, surface, colour and map chunks, and the naming of materials
// read without a name.
#include "foundation/Messages.h"
#include "foundation/Attribute.h"
#include "model/EditableScreen.h"
#include "draw/Material.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

// Turns material, surface, colour and map chunks into Material and MaterialProperties objects, and
// writes them back in the same form. ReadMaterial hands each surface to ReadMaterialProperties,
// which picks one of two layouts by file version and gathers colours and textures through small
// temporary records. A material without a name gets a temporary one from the shared
// UnnamedMaterialList. Once the materials are read, NameUnnamedMaterials swaps those names for
// lasting ones in the document and its components, emptying the list. The writers leave out values
// that the reader restores by itself, so the two sides must change together.
UnnamedMaterialList::UnnamedMaterialList() = default;
UnnamedMaterialList::~UnnamedMaterialList() = default;

// Compares addresses, not names: two materials with the same name are still different entries.
bool UnnamedMaterialList::Contains(const Material* material) const
{
    return std::find(materials.begin(), materials.end(), material) != materials.end();
}

// Gives held ownership of each listed material while the raw pointers stay in the list.
// NameUnnamedMaterials empties that list, so a call after it would find nothing left to take.
void UnnamedMaterialList::HoldAll()
{
    for (Material* material : materials) {
        auto same = [&](const std::unique_ptr<Material>& m) { return m.get() == material; };
        // Without this test a material already held would get a second unique_ptr and be deleted
        // twice.
        if (std::none_of(held.begin(), held.end(), same)) held.emplace_back(material);
    }
}

// Creates a material under the first unused temporary name and leaves it in the list; the returned
// pointer is not the caller's to delete. The cursor spares repeated searches: after 01 and 02 are
// made it stands at 3 with a recorded size of 2, so the next call tries 03 first.
Material* MakeUnnamedMaterial(UnnamedMaterialList* unnamed)
{
    auto nameOf = [](int32_t number) {
        char text[32];
        std::snprintf(text, sizeof text, " -- UNNAMED%02d", number);
        return std::string(text);
    };
    int32_t number = 1;
    if (unnamed->materials.size() == unnamed->sizeAtCursor) {
        // Only this function added to the list since: the numbers below the
        // cursor are all taken.
        number = unnamed->unnamedCursor;
    } else {
        // The list changed size elsewhere, so the cached names are stale; they are rebuilt and the
        // search starts again at 1.
        unnamed->names.clear();
        for (const Material* m : unnamed->materials) unnamed->names.insert(m->name);
    }
    while (unnamed->names.count(nameOf(number))) number++;
    auto material = new Material(nameOf(number).c_str());
    // Newest goes first, and NameUnnamedMaterials walks the list in this order, so a later unnamed
    // material gets its final name earlier.
    unnamed->materials.insert(unnamed->materials.begin(), material);
    unnamed->names.insert(material->name);
    unnamed->unnamedCursor = number + 1;
    unnamed->sizeAtCursor = unnamed->materials.size();
    return material;
}

// Expects "{" current and returns null only when it is missing; an error further in still gives
// back the material as far as it was read. The caller owns a named result, while an unnamed one is
// reached through the list, which Contains can tell apart.
Material* ReadMaterial(UnnamedMaterialList* unnamed)
{
    if (CurrentToken() != GPScan::LBRACE_SY) {
        ReadError(READ_ERROR_OPEN_BRACE);
        return nullptr;
    }
    AdvanceToken();
    Material* material;
    // A named material is the caller's once read whole; out of memory before
    // that frees it. An unnamed one is in the list.
    std::unique_ptr<Material> named;
    if (CurrentToken() == GPScan::SCONST_SY) {
        named = std::make_unique<Material>(ProjectReader.stringText.c_str());
        material = named.get();
        AdvanceToken();
    } else {
        material = MakeUnnamedMaterial(unnamed);
    }
    ReadChunkRest([&](int32_t keyword) {
        if (keyword == KW_ATTRIBUTE) {
            AdvanceToken();
            if (Attribute* attribute = ReadAttribute()) {
                if (!material->attributes) material->attributes = std::make_unique<AttributeTree>();
                // The tree can refuse an attribute, which then still belongs to this function.
                if (!material->attributes->Add(attribute)) delete attribute;
            }
            return true;
        }
        if (keyword != KW_SURFACE && keyword != KW_BACKSURFACE) return false;
        AdvanceToken();
        bool texturesRead = false;
        if (MaterialProperties* properties = ReadMaterialProperties(&texturesRead)) {
            if (keyword == KW_SURFACE) {
                material->front.reset(properties);
            } else {
                material->back.reset(properties);
                material->hasBack = true;
            }
            material->sampleOutOfDate = true;
            material->UpdateFlags();
            // Only ever set, never cleared, so a back surface without textures does not undo what
            // the front reported.
            if (texturesRead) material->textures = true;
        }
        return true;
    });
    // A material leaves here with a front even if the chunk had no surface, or only a back one.
    if (!material->front) {
        material->front = std::make_unique<MaterialProperties>();
        material->front->SetDefaults();
        material->sampleOutOfDate = true;
        material->UpdateFlags();
    }
    material->UpdateFlags();
    // Gives up ownership without deleting; for an unnamed material the pointer is empty and this
    // does nothing.
    named.release();
    return material;
}

namespace {

// What one colour chunk said. The initial values stand for parts it omits: an empty chunk means
// white at factor 1, while a chunk absent from a current file leaves the factor at 0. The channel
// stays null unless a texture was mentioned.
struct ColorChunk {
    ColorRGBA color{255, 255, 255, 255};
    float factor = 1.0f;
    std::unique_ptr<TextureChannel> channel;
};

// texturename and textureparams, shared by colour and map chunks.
bool ReadChannelReference(int32_t keyword, std::unique_ptr<TextureChannel>& channel)
{
    if (keyword == KW_TEXTURENAME) {
        AdvanceToken();
        std::string name;
        if (ReadStringValue(&name)) {
            // Name and parameters may come in either order; whichever is first creates the channel
            // and the other adds to it.
            if (!channel) channel = std::make_unique<TextureChannel>();
            channel->SetTextureName(name.c_str());
        }
        return true;
    }
    if (keyword == KW_TEXTUREPARAMS) {
        AdvanceToken();
        if (!channel) channel = std::make_unique<TextureChannel>();
        ReadTextureParams(channel.get());
        return true;
    }
    return false;
}

// A bare cast would wrap, turning 300 into 44; clamping gives 255, and negative values give 0.
uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Alpha is 255 in the result, because the chunk carries only three components; the caller decides
// whether to keep its own alpha.
ColorChunk ReadColorChunk()
{
    ColorChunk chunk;
    ReadChunkBody([&](int32_t keyword) {
        if (keyword == KW_RGB) {
            AdvanceToken();
            int32_t r = 0, g = 0, b = 0;
            if (ReadIntTripleValue(&r, &g, &b)) chunk.color = {ClampByte(r), ClampByte(g), ClampByte(b), 255};
            return true;
        }
        if (keyword == KW_FACTOR) {
            AdvanceToken();
            ReadFloatValue(&chunk.factor);
            return true;
        }
        return ReadChannelReference(keyword, chunk.channel);
    });
    return chunk;
}

// Returns the texture channel index, or -1 when no kind was recognised. The channel can be filled
// even then, since a texture name may precede or replace the kind, so callers must test the result
// before using it.
int32_t ReadMapChunk(std::unique_ptr<TextureChannel>& channel)
{
    int32_t kind = -1;
    ReadChunkBody([&](int32_t keyword) {
        if (keyword == KW_KIND) {
            AdvanceToken();
            std::string name;
            if (!ReadStringValue(&name)) return true;
            int index = -1;
            // The spelling "ambiant" is matched here as channel 0 before the name table is asked,
            // so it must stay as it is for files that use it.
            if (name == "ambiant") index = 0;
            else if (!MaterialProperties::FindChannelByName(name.c_str(), &index)) index = -1;
            if (index >= 0) {
                kind = index;
                if (!channel) channel = std::make_unique<TextureChannel>();
                channel->bump = name == "bumpmap";
            }
            return true;
        }
        return ReadChannelReference(keyword, channel);
    });
    return kind;
}

}  // namespace

// Expects "{" current; the caller owns the result, which is null only when the brace is missing.
// Texture use is reported through texturesRead, but a diffuse texture given in a colour or
// old-style chunk does not count.
MaterialProperties* ReadMaterialProperties(bool* texturesRead)
{
    *texturesRead = false;
    if (CurrentToken() != GPScan::LBRACE_SY) {
        ReadError(READ_ERROR_OPEN_BRACE);
        return nullptr;
    }
    auto p = std::make_unique<MaterialProperties>();
    p->SetDefaults();
    const bool current = ProjectReader.FileVersion >= 75;
    if (current) {
        // WriteColorChunk omits a colour with factor 0 and no texture in use, so absence has to
        // read back as 0 and as the surface's own value, not as an inherited default.
        p->ambientFactor = p->diffuseFactor = p->specularFactor = p->emissiveFactor = 0.0f;
        for (int i = INHERIT_AMBIENT_FACTOR; i <= INHERIT_EMISSIVE_FACTOR; i++) p->inherit[i] = false;
    }
    // Cleared after SetDefaults so that only the file can set the lock, and so that the first call
    // of lock() below does its copy.
    p->lockAmbientToDiffuse = false;
    bool lockSeen = false, ambientRead = false, diffuseRead = false;

    auto takeColor = [&](int n, ColorRGBA& color, float& factor, int inheritIndex, bool keepAlpha) {
        ColorChunk chunk = ReadColorChunk();
        uint8_t alpha = color.a;
        color = chunk.color;
        // Diffuse keeps its alpha because the alpha chunk may come first: after alpha 128, a
        // diffuse chunk changes red, green and blue and leaves 128. The other colours become
        // opaque.
        color.a = keepAlpha ? alpha : 255;
        factor = chunk.factor;
        p->inherit[inheritIndex] = false;
        if (chunk.channel) {
            p->GetTextureChannel(n)->Assign(*chunk.channel);
            p->UpdateTransparency();
            if (n != 1) *texturesRead = true;
        }
    };
    auto readAlpha = [&] {
        int32_t alpha = 0;
        if (ReadIntValue(&alpha)) {
            p->diffuseColor.a = ClampByte(alpha);
            p->inherit[INHERIT_ALPHA] = false;
            p->UpdateTransparency();
        }
    };
    auto readBrilliance = [&] {
        if (ReadFloatValue(&p->brilliance)) p->inherit[INHERIT_BRILLIANCE] = false;
    };
    auto readPhongSize = [&] {
        if (ReadFloatValue(&p->phongSize)) {
            p->inherit[INHERIT_PHONG_SIZE] = false;
            p->phongSizeAboveOne = p->phongSize > 1.0f;
        }
    };
    // Copies diffuse into ambient on the first call only, leaving ambient's own alpha; later calls
    // change nothing.
    auto lock = [&] {
        if (!p->lockAmbientToDiffuse) {
            p->lockAmbientToDiffuse = true;
            uint8_t a = p->ambientColor.a;
            p->ambientColor = p->diffuseColor;
            p->ambientColor.a = a;
        }
    };

    if (current) {
        ReadChunkBody([&](int32_t keyword) {
            switch (keyword) {
            case KW_AMBIENT:
                AdvanceToken();
                takeColor(0, p->ambientColor, p->ambientFactor, INHERIT_AMBIENT_FACTOR, false);
                ambientRead = true;
                return true;
            case KW_DIFFUSE:
                AdvanceToken();
                takeColor(1, p->diffuseColor, p->diffuseFactor, INHERIT_DIFFUSE_FACTOR, true);
                diffuseRead = true;
                return true;
            case KW_SPECULAR:
                AdvanceToken();
                takeColor(2, p->specularColor, p->specularFactor, INHERIT_SPECULAR_FACTOR, false);
                return true;
            case KW_EMISSIVE:
                AdvanceToken();
                takeColor(3, p->emissiveColor, p->emissiveFactor, INHERIT_EMISSIVE_FACTOR, false);
                return true;
            case KW_ALPHA: AdvanceToken(); readAlpha(); return true;
            case KW_LOCKAMBIENTDIFFUSE:
                lockSeen = true;
                // SkipChunk starts from the keyword itself, so there is no AdvanceToken here,
                // unlike in the cases that read a value. The same holds for flipu.
                if (SkipChunk()) lock();
                return true;
            case KW_BRILLIANCE: AdvanceToken(); readBrilliance(); return true;
            case KW_PHONGSIZE: AdvanceToken(); readPhongSize(); return true;
            case KW_MAP: {
                AdvanceToken();
                std::unique_ptr<TextureChannel> channel;
                int32_t kind = ReadMapChunk(channel);
                // A map whose kind was not recognised is dropped together with its texture.
                if (kind >= 0 && channel) {
                    p->SetTextureChannel(kind, *channel);
                    *texturesRead = true;
                }
                return true;
            }
            case KW_FLIPU:
                if (SkipChunk()) p->flipU = true;
                return true;
            default: return false;
            }
        });
        // The writer puts the lock flag before both colours, so lock() could copy only the default
        // diffuse. With the whole chunk read, a colour left out for its zero factor is now taken
        // from the other one. If both were read, each keeps what its chunk said.
        if (lockSeen && diffuseRead && !ambientRead) {
            p->ambientColor = p->diffuseColor;
            p->ambientColor.a = 255;
        } else if (lockSeen && ambientRead && !diffuseRead) {
            // Diffuse alpha may come from an alpha chunk and must survive taking over the ambient
            // colour.
            uint8_t a = p->diffuseColor.a;
            p->diffuseColor = p->ambientColor;
            p->diffuseColor.a = a;
        }
    } else {
        // In files before version 75, ambient, diffuse and phong are bare factors, and a single
        // rgb gives the colour for both diffuse and ambient. Factors not mentioned keep their
        // defaults and inherit flags, and the texture belongs to channel 1.
        ReadChunkBody([&](int32_t keyword) {
            switch (keyword) {
            case KW_AMBIENT:
                AdvanceToken();
                if (ReadFloatValue(&p->ambientFactor)) p->inherit[INHERIT_AMBIENT_FACTOR] = false;
                return true;
            case KW_DIFFUSE:
                AdvanceToken();
                if (ReadFloatValue(&p->diffuseFactor)) p->inherit[INHERIT_DIFFUSE_FACTOR] = false;
                return true;
            case KW_RGB: {
                AdvanceToken();
                int32_t r = 0, g = 0, b = 0;
                if (ReadIntTripleValue(&r, &g, &b)) {
                    p->diffuseColor = {ClampByte(r), ClampByte(g), ClampByte(b), p->diffuseColor.a};
                    // Must follow the assignment above, since it copies the diffuse colour.
                    lock();
                }
                return true;
            }
            case KW_ALPHA: AdvanceToken(); readAlpha(); return true;
            case KW_PHONG:
                AdvanceToken();
                if (ReadFloatValue(&p->specularFactor)) p->inherit[INHERIT_SPECULAR_FACTOR] = false;
                return true;
            case KW_BRILLIANCE: AdvanceToken(); readBrilliance(); return true;
            case KW_PHONGSIZE: AdvanceToken(); readPhongSize(); return true;
            case KW_TEXTURENAME: {
                AdvanceToken();
                std::string name;
                if (ReadStringValue(&name)) p->GetTextureChannel(1)->SetTextureName(name.c_str());
                return true;
            }
            case KW_TEXTUREPARAMS: AdvanceToken(); ReadTextureParams(p->GetTextureChannel(1)); return true;
            default: return false;
            }
        });
    }
    return p.release();
}

// Replaces temporary names with those of equal document materials or with new "materialNN" names.
// The listed materials are only cloned, neither freed nor renamed, so their owner keeps them.
void NameUnnamedMaterials(EditableScreen* document, UnnamedMaterialList* unnamed)
{
    if (unnamed->materials.empty()) return;
    if (ProjectReader.UnnamedMaterialNoticePending) {
        ShowMessage("File contains unnamed materials\n\nGenerating default names");
        ProjectReader.UnnamedMaterialNoticePending = false;
    }
    std::vector<Material*> list;
    // Leaves the shared list empty, so a second call returns at once.
    list.swap(unnamed->materials);
    // Each material is renamed in the document's own list at once, where the
    // next one looks for its equal and a free name; the names the components
    // use follow all the renames in one pass at the end, instead of a pass
    // over every slot for each material. The names of the list are counted
    // for finding free ones: "material" numbers only grow while names are
    // added, and the search starts over when one goes.
    std::unordered_map<std::string, int> listed;
    Material* last = nullptr;
    for (Material* m = document->GetMaterials(); m; m = m->next) {
        listed[m->name]++;
        last = m;
    }
    // Names are counted because several materials may share one; a name is free again only when
    // its last user goes.
    const auto unlist = [&](const std::string& name) {
        if (auto found = listed.find(name); found != listed.end() && --found->second == 0) listed.erase(found);
    };
    int freeFrom = 1;
    MaterialRenames renames;
    for (Material* material : list) {
        std::string newName;
        // Clones added in earlier rounds are searched too, so equal unnamed materials end up
        // sharing one name.
        if (Material* equal = FindEqualMaterial(document->GetMaterials(), material)) {
            newName = equal->name;
        } else {
            // With material01 and material02 present this settles on material03. The number is not
            // advanced on success; the next search finds 03 listed and moves on to 04.
            for (;; freeFrom++) {
                char number[16];
                std::snprintf(number, sizeof number, "%02d", freeFrom);
                newName = std::string("material") + number;
                if (!listed.count(newName)) break;
            }
            std::unique_ptr<Material> copy = material->Clone();
            copy->SetName(newName.c_str());
            document->AddMaterial(std::move(copy));
            // A free name goes at the end of the list, if the document keeps it.
            if (Material* added = last ? last->next : document->GetMaterials()) {
                listed[added->name]++;
                last = added;
            }
        }
        const std::string oldName = material->name;
        if (document->RenameOwnMaterial(oldName.c_str(), newName.c_str()) && oldName != newName) {
            unlist(oldName);
            listed[newName]++;
            freeFrom = 1;
        }
        // Recorded even when the document had no material under the old name, since components may
        // still use it.
        renames.Add(oldName, newName);
    }
    document->RenameUsedMaterials(renames);
}

namespace {

bool ChannelNamed(const TextureChannel* c) { return c && c->inUse && !c->textureName.empty(); }

// Skips a colour that contributes nothing, which the reader restores as factor 0. A channel in use
// forces the chunk out even at factor 0, or its texture would be lost.
void WriteColorChunk(int32_t keyword, const ColorRGBA& color, float factor, const TextureChannel* channel)
{
    if (factor == 0.0f && !(channel && channel->inUse)) return;
    OpenChunk(keyword);
    EndLine();
    WriteRgbChunk(color.Packed() & 0x00FFFFFFu);
    WriteFloatChunk(KW_FACTOR, factor);
    if (ChannelNamed(channel)) WriteTextureParams(*channel);
    CloseChunkOnNewLine();
}

}  // namespace

// Writes the layout read for version 75 and later. Channels 0 to 3 travel inside their colour
// chunks; the rest become map chunks.
void WriteMaterialProperties(const MaterialProperties& p, int32_t keyword)
{
    OpenChunk(keyword);
    EndLine();
    WriteIndent();
    WriteToken("/* RGB chunk no longer used */");
    EndLine();
    WriteRgbChunk(p.diffuseColor.Packed() & 0x00FFFFFFu);
    if (p.lockAmbientToDiffuse) WriteFlagChunk(KW_LOCKAMBIENTDIFFUSE);
    // While locked, the ambient colour follows diffuse whatever ambientColor holds.
    ColorRGBA ambient = p.lockAmbientToDiffuse ? p.diffuseColor : p.ambientColor;
    WriteColorChunk(KW_AMBIENT, ambient, p.ambientFactor, p.GetTextureChannel(0));
    WriteColorChunk(KW_DIFFUSE, p.diffuseColor, p.diffuseFactor, p.GetTextureChannel(1));
    WriteColorChunk(KW_SPECULAR, p.specularColor, p.specularFactor, p.GetTextureChannel(2));
    WriteColorChunk(KW_EMISSIVE, p.emissiveColor, p.emissiveFactor, p.GetTextureChannel(3));
    // Colour chunks carry no alpha, so a transparent surface needs this chunk of its own; full
    // opacity is left unsaid.
    if (p.diffuseColor.a < 255) WriteIntChunk(KW_ALPHA, p.diffuseColor.a);
    if (!p.inherit[INHERIT_BRILLIANCE] && p.brilliance != 1.0f) WriteFloatChunk(KW_BRILLIANCE, p.brilliance);
    if (!p.inherit[INHERIT_PHONG_SIZE]) WriteFloatChunk(KW_PHONGSIZE, p.phongSize);
    for (int n = 4; n < kTextureChannelCount; n++) {
        const TextureChannel* channel = p.GetTextureChannel(n);
        if (!channel || !channel->inUse) continue;
        OpenChunk(KW_MAP);
        OpenChunk(KW_KIND);
        WriteSeparator();
        WriteQuotedString(MaterialProperties::GetChannelName(n));
        CloseChunk();
        WriteTextureParams(*channel);
        CloseChunkOnNewLine();
    }
    if (p.flipU) WriteFlagChunk(KW_FLIPU);
    CloseChunkOnNewLine();
}

void WriteMaterial(const Material* material)
{
    OpenChunk(KW_MATERIAL);
    if (!material->name.empty()) {
        WriteSeparator();
        WriteQuotedString(material->name);
    }
    if (material->attributes) WriteAttributes(material->attributes->First());
    if (material->front) WriteMaterialProperties(*material->front, KW_SURFACE);
    // Both conditions count: back properties may exist while hasBack is off, and then they are not
    // saved.
    if (material->hasBack && material->back) WriteMaterialProperties(*material->back, KW_BACKSURFACE);
    CloseChunkOnNewLine();
}

// A name wins and is written alone. Without one, the full material is written only if its front
// sets at least one value of its own or it has a back; a material that inherits everything leaves
// no trace in the file.
void WriteMaterialReference(const Material* material, const char* name)
{
    if (name && *name) {
        WriteStringChunk(KW_MATERIAL, name);
        return;
    }
    if (!material || !material->front) return;
    bool ownValue = std::any_of(std::begin(material->front->inherit), std::end(material->front->inherit),
                                [](bool inherited) { return !inherited; });
    if (ownValue || material->hasBack) WriteMaterial(material);
}
