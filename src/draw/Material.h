// Materials: named surface descriptions. A Material has a front
// MaterialProperties record and optionally its own back one; each record holds
// four colours with their factors, alpha, highlight values, flags and eight
// texture channels. Materials live in singly linked chains (the project's
// global materials, each object's and figure's own, the built-in display
// materials); a chain owns its materials and components refer to them by name.
//
// Colours are four bytes red, green, blue, alpha; packed into one word they
// read 0xAABBGGRR.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class AttributeTree;
class TextureObject;

// Texture channel numbers, the same everywhere in the program.
enum TextureChannelNumber : int {
    CHANNEL_AMBIENT = 0,
    CHANNEL_DIFFUSE = 1,
    CHANNEL_SPECULAR = 2,
    CHANNEL_EMISSIVE = 3,
    CHANNEL_TRANSPARENCY = 4,
    CHANNEL_BUMPMAP = 5,
    CHANNEL_ENVIRONMENT = 6,
    CHANNEL_NORMALMAP = 7,
};
constexpr int kTextureChannelCount = 8;

enum TextureBlendMode : int32_t {
    BLEND_DECAL = 0,
    BLEND_DARKEN = 1,
    BLEND_LIGHTEN = 2,
};

enum TextureAlphaMode : int32_t {
    ALPHA_NONE = 0,
    ALPHA_LAYER = 1,
    ALPHA_FINAL = 2,  // the texture's alpha is the surface's alpha
};

// Indices of MaterialProperties::inherit.
enum InheritFlag : int {
    INHERIT_AMBIENT_FACTOR = 0,
    INHERIT_DIFFUSE_FACTOR = 1,
    INHERIT_SPECULAR_FACTOR = 2,
    INHERIT_EMISSIVE_FACTOR = 3,
    INHERIT_BRILLIANCE = 4,
    INHERIT_PHONG_SIZE = 5,
    INHERIT_ALPHA = 6,
};
constexpr int kInheritFlagCount = 7;

extern const char* const kDefaultMaterialName;  // " -- default --"

struct ColorRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    bool operator==(const ColorRGBA&) const = default;
    uint32_t Packed() const { return r | (g << 8) | (b << 16) | (uint32_t(a) << 24); }
    static ColorRGBA FromPacked(uint32_t c)
    {
        return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    }
};

// Packed colours with alpha 255; each component clamped to 0..255 (integers)
// or taken as 0..1 and truncated after scaling by 255 (floats).
uint32_t MakeColorRGBA(int red, int green, int blue);
uint32_t MakeColorRGBAf(float red, float green, float blue);

// Where materials find project textures by name; the project answers it.
class TextureLookup {
public:
    virtual TextureObject* FindTexture(const char* name) const = 0;

protected:
    ~TextureLookup() = default;
};

// What materials need of the texture and drawing code, installed by that code
// at start-up. An empty entry gives the answer noted on it.
struct MaterialServices {
    // Bits per pixel of the texture's image; unset: 24.
    int (*textureBitsPerPixel)(const TextureObject* texture) = nullptr;
    // The texture's bump-map form, made when missing; unset: the texture itself.
    TextureObject* (*bumpMapForm)(TextureObject* texture) = nullptr;
    // Sets the texture's used mark; true when it was clear. Unset: false.
    bool (*markTextureUsed)(TextureObject* texture) = nullptr;
    // Loads the files still pending for the texture; true when it loaded any.
    // Unset: false.
    bool (*loadPendingTexture)(TextureObject* texture) = nullptr;
    // Queues a GL name for deletion once a context is current: kind 0 a shader
    // object, 1 a GLSL program. Unset: the name is dropped.
    void (*queueGLDeletion)(uint32_t name, int kind) = nullptr;
};
extern MaterialServices theMaterialServices;

// Something the drawing or sample code attaches to a material or properties
// record (shader programs, sample images). The owner destroys it through this.
class MaterialDrawObject {
public:
    virtual ~MaterialDrawObject() = default;
    // The GL shader name the object holds, 0 when none.
    virtual uint32_t GetGLName() const { return 0; }
};

// One texture slot of a properties record.
struct TextureChannel {
    bool inUse = false;    // the channel has a texture name
    bool repeatU = true;
    bool repeatV = true;
    bool textureAlpha = false;  // alpha mode final and the texture has 32 bits per pixel
    uint8_t spare = 0;          // carried and copied, no meaning of its own
    bool bump = false;          // the bump-map channel: percent down to -100, bump-map form
    int32_t percent = 100;      // strength 0..100 (-100..100 on the bump channel)
    int32_t blendMode = BLEND_DECAL;
    int32_t alphaMode = ALPHA_NONE;
    std::string textureName;    // empty when none
    TextureObject* texture = nullptr;  // resolved from the name; not owned

    void Assign(const TextureChannel& other) { *this = other; }
    // A non-empty name is copied and sets in use; null or empty clears the
    // name, in use and the resolved texture.
    void SetTextureName(const char* name);
    // Looks the name up (the bump channel takes the texture's bump-map form)
    // and sets the texture-alpha flag. True when the resolved texture changed.
    bool ResolveTexture(const TextureLookup& textures);
    // Same texture name, repeat flags, blend and alpha modes and strength.
    bool Equals(const TextureChannel& other) const;
};

class MaterialProperties {
public:
    // Fresh channels (channel 5 the bump channel at 30 percent), then the defaults.
    MaterialProperties();
    // The defaults with ambient and diffuse (r, g, b, alpha) from 0..1 values;
    // only the alpha is not inherited.
    MaterialProperties(float alpha, float red, float green, float blue);
    // Everything but the GLSL program and the drawing objects, which start empty.
    MaterialProperties(const MaterialProperties& other);
    MaterialProperties& operator=(const MaterialProperties&) = delete;
    // Releases the drawing objects and the GLSL program.
    ~MaterialProperties();

    // Colours, factors and flags to their defaults. The channels are left as
    // they are.
    void SetDefaults();

    // Components 0..1, clamped, scaled by 255 and truncated. Alpha becomes 255
    // except for the diffuse colour, whose alpha is the material's and stays.
    void SetAmbientColor(float r, float g, float b);
    void SetDiffuseColor(float r, float g, float b);
    void SetSpecularColor(float r, float g, float b);
    void SetEmissiveColor(float r, float g, float b);
    // The material's alpha (the diffuse alpha byte), no longer inherited.
    void SetAlpha(float alpha);
    uint8_t GetAlpha() const { return diffuseColor.a; }
    // Turning the lock on copies the diffuse colour into the ambient one.
    void SetLockAmbientDiffuse(bool lock);

    // Channel n, or null outside 0..7.
    TextureChannel* GetTextureChannel(int n);
    const TextureChannel* GetTextureChannel(int n) const;
    // Copies the channel into slot n; the bump flag follows the slot.
    bool SetTextureChannel(int n, const TextureChannel& channel);
    void SetTextureName(int n, const char* name);
    void SetBlendMode(int n, int32_t mode);
    void SetAlphaMode(int n, int32_t mode);
    void SetPercent(int n, int32_t value);
    // Getters answer 0 or null for n outside 0..7.
    int32_t GetPercent(int n) const;
    int32_t GetBlendMode(int n) const;
    int32_t GetAlphaMode(int n) const;
    TextureObject* GetTexture(int n) const;

    // Rebuilds the used-channel mask, resolves the eight channels and the
    // transparent flag; answers how many channels changed texture.
    int ResolveTextures(const TextureLookup& textures);
    // Takes every field whose inherit flag is set from the other record.
    void InheritFrom(const MaterialProperties& other);
    bool UpdateTransparency();
    // Inherited fields are not compared.
    bool Equals(const MaterialProperties& other) const;

    // Stores the object (which the record then owns) in slot 0..6 and hands
    // back the one it replaced. Slots above 6 are refused: null, nothing stored.
    MaterialDrawObject* SetDrawingObjectSlot(MaterialDrawObject* object, int slot);
    MaterialDrawObject* GetDrawingObject(int slot) const;
    // Destroys the drawing objects and queues their GL names and the GLSL
    // program for deletion.
    void FreeDrawObjects();

    // Loads the pending files of the textures in use; answers how many loaded.
    int LoadPendingTextures();

    // The number of a channel name ("ambient", also "ambiant", "diffuse",
    // "specular", "emissive", "transparency", "bumpmap", "environment",
    // "normalmap").
    static bool FindChannelByName(const char* name, int* index);
    static const char* GetChannelName(int n);

    ColorRGBA ambientColor{224, 224, 224, 255};
    ColorRGBA diffuseColor{224, 224, 224, 255};  // its alpha is the material's alpha
    ColorRGBA specularColor{255, 255, 255, 255};
    ColorRGBA emissiveColor{0, 0, 0, 0};
    bool inherit[kInheritFlagCount] = {true, true, true, true, true, true, true};
    bool phongSizeAboveOne = true;
    uint8_t spare = 0;  // carried and copied, no meaning of its own
    bool lockAmbientToDiffuse = true;
    bool toon = false;
    bool flipU = false;
    int32_t usedChannelMask = 0;  // bit n: channel n in use
    float ambientFactor = 0.3f;
    float diffuseFactor = 0.7f;
    float specularFactor = 0.2f;
    float emissiveFactor = 0.0f;
    float brilliance = 1.0f;
    float phongSize = 32.0f;
    TextureChannel channels[kTextureChannelCount];
    bool transparent = false;
    uint32_t glslProgram = 0;

private:
    static constexpr int kDrawSlotCount = 7;
    std::unique_ptr<std::array<std::unique_ptr<MaterialDrawObject>, kDrawSlotCount>> drawObjects;
};

class Material {
public:
    Material();
    explicit Material(const char* name);
    // Copies of both records; when they are one record the material has no back.
    Material(const char* name, const MaterialProperties& front, const MaterialProperties* back);
    // Everything but the sample state and the generated objects; not in a chain.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    ~Material();

    // Same name, copies of the surfaces and attributes, flags recomputed.
    std::unique_ptr<Material> Clone() const;
    void SetName(const char* text);
    // Takes the record as the new front.
    void SetFront(std::unique_ptr<MaterialProperties> properties);
    // Gives the material default back properties, or drops them.
    void SetBackSurface(bool on);
    void CopySurfaces(const Material& other);
    // Transparent, bump and toon flags from the surfaces and attributes.
    void UpdateFlags();
    // Marks the textures of the surfaces used; answers how many were newly marked.
    int MarkTexturesUsed();

    Material* next = nullptr;
    std::string name;
    bool isDefault = false;        // the name is " -- default --"
    bool textures = false;         // the reader found textures on a surface
    bool hasBack = false;
    bool inModel = false;          // a global material the edited document also has
    bool mark = false;             // partial writing and import
    bool sampleOutOfDate = true;   // the material pane renders the sample again
    int32_t sampleIndex = -1;
    std::unique_ptr<MaterialProperties> front;
    std::unique_ptr<MaterialProperties> back;
    std::unique_ptr<MaterialDrawObject> generatedA;
    std::unique_ptr<MaterialDrawObject> generatedB;
    bool transparent = false;
    bool bump = false;             // needs binormals: a bump or normal map
    int32_t passMaskA = 1;         // draw passes with a hardware drawer
    int32_t passMaskB = 1;         // draw passes with a software drawer
    std::unique_ptr<AttributeTree> attributes;
};

// Material chains, given by their head. A chain owns its materials.

Material* FindMaterialByName(Material* head, const char* name);
// The first material of the chain with the same surfaces (two default
// materials always match); null when none.
Material* FindEqualMaterial(Material* head, const Material* material);
// The chain takes the material: it replaces the first one of its name (which
// is destroyed) or goes at the end. Answers its position from 0. A material
// already in the chain stays where it is.
int AddMaterialToList(Material*& head, Material* material);
// Unlinks and destroys the first material of the name; false when none.
bool RemoveMaterialFromList(Material*& head, const char* name);
// Destroys every material and empties the chain.
void FreeMaterialList(Material*& head);
// "%s%02d" from the base and the first number up that no material holds.
std::string MakeUniqueMaterialName(const char* base, int firstNumber, Material* head);

// Renames of material names made one after another, taken in as a whole: the
// name each name ends with is found at once, however many renames there were
// (renaming every user once instead of once per rename).
class MaterialRenames {
public:
    void Add(const std::string& from, const std::string& to);
    bool Empty() const { return inTurn.empty(); }
    // Whether any rename applied to the name (it may have been renamed back).
    bool Touches(const std::string& name) const { return groupOf.count(name) != 0; }
    // The name after every rename in turn; null when none applied.
    const std::string* Final(const std::string& name) const;
    // The renames in the order they were made.
    const std::vector<std::pair<std::string, std::string>>& InTurn() const { return inTurn; }

private:
    // Names renamed alike form a group holding their present name. A group
    // renamed to a name another group holds joins it (the smaller under the
    // larger, so finding a group's head stays short).
    int Head(int group) const;
    std::vector<std::pair<std::string, std::string>> inTurn;
    std::vector<int> parent;
    std::vector<int> size;
    std::vector<std::string> present;
    std::unordered_map<std::string, int> groupOf;    // every name a rename applied to
    std::unordered_map<std::string, int> groupNamed; // a head by its present name
};
