// The material and texture types of the language: the members and functions
// of `material` (factors, flags, colours, texture channels, user attributes)
// and `texture` (name, flags, image files), the function `texture` that adds
// a texture to the project, and the blend, alpha, channel and cube-face
// constants. Material and texture values are guarded handles: one whose
// material or texture has been destroyed reads as null.
#include "script/ScriptMaterialBindings.h"

#include "script/ScriptBuiltins.h"

#include "draw/Material.h"
#include "foundation/Attribute.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "script/ScriptExpr.h"
#include "script/ScriptModelAccess.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Gives scripts access to the materials and textures of the project. InstallMaterialTypes
// registers members, functions and constants under index numbers; a callback evaluates its operand
// to a Material or TextureObject and, where it serves a group, switches on the index. A null
// operand reads as zero or empty and takes no writes. Member writes of factors, flags and colours
// finish in MaterialWritten. A texture has two records, the object that materials use and the
// entry in the project's list, and ScriptFindProjectTexture leads from the first to the second.
enum MaterialStringMember : int32_t { MAT_NAME = 1 };
// Front factors are 1 to 7 and back factors the same numbers plus 7, so an index above 7 means the
// back: Kd_back is 2 + 7 = 9. The scalars table in InstallMaterialTypes follows this order, and a
// new factor has to change the offset and both loops there.
enum MaterialScalarMember : int32_t {
    MAT_KA = 1,
    MAT_KD,
    MAT_KS,
    MAT_KE,
    MAT_ALPHA,
    MAT_ROUGHNESS,
    MAT_BRILLIANCE,
    MAT_SCALAR_BACK_OFFSET = 7, // Ka_back is MAT_KA + MAT_SCALAR_BACK_OFFSET
};
// There is no offset here: the two back flags have numbers of their own, since the mark and the
// two-sided flag belong to the material as a whole.
enum MaterialIntMember : int32_t {
    MAT_LOCK_AMBIENT_DIFFUSE = 1,
    MAT_MARKED,
    MAT_TWO_SIDED,
    MAT_TOON,
    MAT_LOCK_AMBIENT_DIFFUSE_BACK,
    MAT_TOON_BACK,
};
// The scheme of the factors with an offset of 4: front colours are 1 to 4 and back colours 5 to 8,
// so specular_back is 7.
enum MaterialColorMember : int32_t {
    MAT_AMBIENT = 1,
    MAT_DIFFUSE,
    MAT_SPECULAR,
    MAT_EMISSIVE,
    MAT_COLOR_BACK_OFFSET = 4, // ambient_back is MAT_AMBIENT + MAT_COLOR_BACK_OFFSET
};
// One set of numbers serves both sides; whether the front or the back is meant is decided by
// FrontChannelInvoke and BackChannelInvoke.
enum MaterialChannelFunction : int32_t {
    MAT_GET_TEXTURE = 1,
    MAT_SET_TEXTURE,
    MAT_GET_BLEND_MODE,
    MAT_SET_BLEND_MODE,
    MAT_GET_ALPHA_MODE,
    MAT_SET_ALPHA_MODE,
    MAT_GET_PERCENT,
    MAT_SET_PERCENT,
};
// Counts from 0 where MaterialColorMember counts from 1, in the same order; MaterialColorInvoke
// adds MAT_AMBIENT to get from one to the other.
enum MaterialColorFunction : int32_t {
    MAT_SET_AMBIENT_COLOR = 0,
    MAT_SET_DIFFUSE_COLOR,
    MAT_SET_SPECULAR_COLOR,
    MAT_SET_EMISSIVE_COLOR,
};
// The name and the mark can both be 1 because the name has callbacks of its own, which ignore the
// index. The other numbers also index the kNames tables of TextureIntEval and TextureIntAssign.
enum TextureMember : int32_t {
    TEX_NAME = 1,
    TEX_MARKED = 1,
    TEX_CUBE_MAP = 2,
    TEX_INVERT_IMAGE = 3,
};
enum TextureFunction : int32_t {
    TEX_GET_FILE_NAME = 1,
    TEX_GET_CUBE_MAP_FILE_NAME,
    TEX_SET_FILE_NAME,
    TEX_SET_CUBE_MAP_FILE_NAME,
};

// The channel constants start here: channel = argument - kFirstChannelConstant.
constexpr int32_t kFirstChannelConstant = 2000;

// These name the caller in error messages; the callbacks hand them to MaterialOperand or
// TextureOperand.
const char* const kNameText = "material.name";
const char* const kScalarText = "material.scalar";
const char* const kIntText = "material.int";
const char* const kColorText = "material.point3";
const char* const kChannelText = "GetSetTexture";
const char* const kAttributeText = "material.functions()";
const char* const kColorFunctionText = "material.SetDiffuseColor()";
const char* const kTextureFunctionsText = "lTextureFuns";

// Lets a script give an int where a float is wanted. Whatever is not an int is read as a float, so
// the value has to be a number.
float MatFloat(const ScriptValue& v) { return v.type == ST_INT ? float(v.Int()) : v.Float(); }
// The other direction: a float goes through ScriptFloatToInt, and a value of any other type is
// read as an int.
int32_t MatInt(const ScriptValue& v) { return v.type == ST_FLOAT ? ScriptFloatToInt(v.Float()) : v.Int(); }

// The material the operand holds. Outside object mode (the script error) or
// for a value that is no material (the internal error) `ok` is false; a
// null or destroyed material gives null with `ok` true.
Material* MaterialOperand(SCExpr* object, ScriptObject* script, const char* what, bool* ok)
{
    *ok = false;
    if (!ScriptRequireObjectMode(script, what)) return nullptr;
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool isMaterial = v.type == ST_MATERIAL;
    // The pointer is fetched while the value still holds its handle, before Release; the caller
    // borrows the material and does not own it.
    void* item = isMaterial ? v.Handle() : nullptr;
    v.Release();
    if (!isMaterial) {
        ScriptInternalError(script, "%s called with non-material", what);
        return nullptr;
    }
    *ok = true;
    return static_cast<Material*>(item);
}

MaterialProperties* FrontOrBack(Material* m, bool back)
{
    // The back counts only when the material is two-sided and has back properties. On a one-sided
    // material the _back members and functions therefore read and write the front.
    if (back && m->hasBack && m->back) return m->back.get();
    return m->front.get();
}

// A material write the object keeps: the object is marked modified and the
// material's sample is drawn again.
void MaterialWritten(ScriptObject* script, Material* m)
{
    m->sampleOutOfDate = true;
    ScriptSetObjectModified(script);
}

// ---- name ----------------------------------------------------------------------

// Where a material lives in the project: the global list, or the own list of
// one object or figure (the owner). False when the project holds it nowhere.
bool FindMaterialHome(Project* project, const Material* material, EditableScreen** owner)
{
    *owner = nullptr;
    if (!project) return false;
    // A hit here leaves owner null, which tells RenameMaterial to work on the project's own list.
    for (const Material* m = project->globalMaterials; m; m = m->next)
        if (m == material) return true;
    for (NameTree* list : {&project->objects, &project->figures}) {
        for (NamedItem* item = list->first; item; item = item->next) {
            auto* document = static_cast<EditableScreen*>(item);
            for (const Material* m = document->GetMaterials(); m; m = m->next) {
                // Materials are compared by address, so one with the same name in another list is
                // not taken for this one.
                if (m != material) continue;
                *owner = document;
                return true;
            }
        }
    }
    return false;
}

// Cuts the spaces at both ends; inner spaces and tabs stay. With two spaces before "red paint" and
// one after it, first is 2 and the last letter is at 10, so 10 - 2 + 1 = 9 characters are kept.
// Null or nothing but spaces gives an empty name, which RenameMaterial refuses.
std::string TrimmedName(const char* text)
{
    std::string name = text ? text : "";
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Renames as the material dialog does: the new name must be free in the list
// the material is in (and neither empty nor the default material's), and
// every component naming the material follows it. False, nothing changed,
// otherwise.
bool RenameMaterial(ScriptObject* script, Material* m, const char* text)
{
    const std::string name = TrimmedName(text);
    if (name.empty() || name == kDefaultMaterialName || m->isDefault) return false;
    // The material's present name counts as success. This has to come before the lookup in the
    // list, which would find the material itself and refuse.
    if (name == m->name) return true;
    Project* project = script->project;
    EditableScreen* owner = nullptr;
    // A material without a home has no list in which the name could be checked. A null project
    // also ends here, before it is used below.
    if (!FindMaterialHome(project, m, &owner)) return false;
    Material* list = owner ? owner->GetMaterials() : project->globalMaterials;
    if (FindMaterialByName(list, name.c_str())) return false;
    // This is a copy because the rename may change m->name while the old text is still needed.
    const std::string old = m->name;
    // The rename goes through the owner of the list, so that components naming the material
    // follow; writing m->name alone would leave them with the old name.
    if (owner) owner->RenameMaterial(old.c_str(), name.c_str());
    else project->RenameGlobalMaterial(old.c_str(), name.c_str());
    // Resolving comes after the rename, so that it works with the new names.
    project->ResolveMaterials();
    project->FlagGlobalMaterialsInEditedScreen();
    return true;
}

void MaterialNameEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kNameText, &ok);
    ScriptStringValue(value, m ? m->name.c_str() : "");
}

void MaterialNameAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kNameText, &ok);
    // A null material is enough to stop, whatever the cause, so ok is not looked at.
    if (!m || value->type != ST_STRING) return;
    // A refused name leaves the object unmarked and raises no script error here.
    if (RenameMaterial(script, m, value->String())) ScriptSetObjectModified(script);
}

// ---- factors -------------------------------------------------------------------

void MaterialScalarEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kScalarText, &ok);
    // The value is zeroed before the null test, so that a missing or destroyed material still
    // reads as a float, 0.
    ScriptZeroValue(value, ST_FLOAT);
    if (!m) return;
    const bool back = index > MAT_SCALAR_BACK_OFFSET;
    const MaterialProperties* p = FrontOrBack(m, back);
    // Taking the offset off lets one switch serve both sides: 8, Ka_back, becomes 1 and 14,
    // brilliance_back, becomes 7.
    switch (back ? index - MAT_SCALAR_BACK_OFFSET : index) {
    case MAT_KA: value->SetFloat(p->ambientFactor); break;
    case MAT_KD: value->SetFloat(p->diffuseFactor); break;
    case MAT_KS: value->SetFloat(p->specularFactor); break;
    case MAT_KE: value->SetFloat(p->emissiveFactor); break;
    // GetAlpha counts from 0 to 255 while the language uses 0 to 1, so 51 reads as 0.2.
    case MAT_ALPHA: value->SetFloat(float(p->GetAlpha()) / 255.0f); break;
    case MAT_ROUGHNESS: value->SetFloat(p->phongSize); break;
    case MAT_BRILLIANCE: value->SetFloat(p->brilliance); break;
    default: break;
    }
}

void MaterialScalarAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kScalarText, &ok);
    if (!m) return;
    const bool back = index > MAT_SCALAR_BACK_OFFSET;
    MaterialProperties* p = FrontOrBack(m, back);
    const float f = MatFloat(*value);
    // A written factor is the material's own from then on, so its inherit flag is cleared together
    // with the field. Both changes sit in one place so that no case can forget the flag.
    auto factor = [&](float& field, int inheritFlag) {
        field = f;
        p->inherit[inheritFlag] = false;
    };
    switch (back ? index - MAT_SCALAR_BACK_OFFSET : index) {
    case MAT_KA: factor(p->ambientFactor, INHERIT_AMBIENT_FACTOR); break;
    case MAT_KD: factor(p->diffuseFactor, INHERIT_DIFFUSE_FACTOR); break;
    case MAT_KS: factor(p->specularFactor, INHERIT_SPECULAR_FACTOR); break;
    case MAT_KE: factor(p->emissiveFactor, INHERIT_EMISSIVE_FACTOR); break;
    // Alpha has a setter of its own, so it does not use the lambda.
    case MAT_ALPHA: p->SetAlpha(f); break;
    case MAT_ROUGHNESS:
        factor(p->phongSize, INHERIT_PHONG_SIZE);
        // This flag has to be kept in step with phongSize: 1.0 leaves it false and 1.5 sets it.
        p->phongSizeAboveOne = f > 1.0f;
        break;
    case MAT_BRILLIANCE: factor(p->brilliance, INHERIT_BRILLIANCE); break;
    // An unknown index leaves before the material is flagged as written.
    default: return;
    }
    m->UpdateFlags();
    MaterialWritten(script, m);
}

// ---- int members ---------------------------------------------------------------

void MaterialIntEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kIntText, &ok);
    ScriptZeroValue(value, ST_INT);
    if (!m) return;
    bool flag = false;
    switch (index) {
    case MAT_LOCK_AMBIENT_DIFFUSE: flag = m->front->lockAmbientToDiffuse; break;
    case MAT_MARKED: flag = m->mark; break;
    case MAT_TWO_SIDED: flag = m->hasBack; break;
    case MAT_TOON: flag = m->front->toon; break;
    case MAT_LOCK_AMBIENT_DIFFUSE_BACK: flag = FrontOrBack(m, true)->lockAmbientToDiffuse; break;
    case MAT_TOON_BACK: flag = FrontOrBack(m, true)->toon; break;
    default: break;
    }
    value->SetInt(flag ? 1 : 0);
}

void MaterialIntAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kIntText, &ok);
    if (!m) return;
    const bool on = MatInt(*value) != 0;
    switch (index) {
    case MAT_LOCK_AMBIENT_DIFFUSE: m->front->SetLockAmbientDiffuse(on); break;
    case MAT_MARKED: m->mark = on; break;
    // This decides which side FrontOrBack picks afterwards, so a script has to switch TwoSided on
    // before it writes _back members meant for the back.
    case MAT_TWO_SIDED: m->SetBackSurface(on); break;
    case MAT_TOON: m->front->toon = on; break;
    case MAT_LOCK_AMBIENT_DIFFUSE_BACK: FrontOrBack(m, true)->SetLockAmbientDiffuse(on); break;
    case MAT_TOON_BACK: FrontOrBack(m, true)->toon = on; break;
    default: return;
    }
    // This comes after the switch so that it sees the new state.
    m->UpdateFlags();
    MaterialWritten(script, m);
}

// ---- colours -------------------------------------------------------------------

ColorRGBA* ColorField(MaterialProperties* p, int32_t which)
{
    // The pointer leads into p and lives no longer than it does. An unknown index gives null,
    // which MaterialColorEval leaves as black.
    switch (which) {
    case MAT_AMBIENT: return &p->ambientColor;
    case MAT_DIFFUSE: return &p->diffuseColor;
    case MAT_SPECULAR: return &p->specularColor;
    case MAT_EMISSIVE: return &p->emissiveColor;
    default: return nullptr;
    }
}

void SetColor(MaterialProperties* p, int32_t which, float r, float g, float b)
{
    // Colours are written through the setters and not through the pointer of ColorField, which
    // serves reading. The components are passed on just as the script gave them, and an unknown
    // index writes nothing.
    switch (which) {
    case MAT_AMBIENT: p->SetAmbientColor(r, g, b); break;
    case MAT_DIFFUSE: p->SetDiffuseColor(r, g, b); break;
    case MAT_SPECULAR: p->SetSpecularColor(r, g, b); break;
    case MAT_EMISSIVE: p->SetEmissiveColor(r, g, b); break;
    default: break;
    }
}

void MaterialColorEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kColorText, &ok);
    ScriptZeroValue(value, ST_FLOAT3);
    if (!m) return;
    const bool back = index > MAT_COLOR_BACK_OFFSET;
    // Index 8, emissive_back, is looked up as 8 - 4 = 4 in the back properties.
    const ColorRGBA* c = ColorField(FrontOrBack(m, back), back ? index - MAT_COLOR_BACK_OFFSET : index);
    if (!c) return;
    // Components are stored as 0 to 255 and handed out as 0 to 1, so 255 reads as 1.0 and 102 as
    // 0.4.
    value->SetFloat(float(c->r) / 255.0f, 0);
    value->SetFloat(float(c->g) / 255.0f, 1);
    value->SetFloat(float(c->b) / 255.0f, 2);
}

void MaterialColorAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kColorText, &ok);
    // Three floats are read below, so a value that is no point3 is ignored.
    if (!m || value->type != ST_FLOAT3) return;
    const bool back = index > MAT_COLOR_BACK_OFFSET;
    SetColor(FrontOrBack(m, back), back ? index - MAT_COLOR_BACK_OFFSET : index, value->Float(0), value->Float(1),
             value->Float(2));
    m->UpdateFlags();
    MaterialWritten(script, m);
}

void MaterialColorInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                         int32_t index, int32_t argumentCount)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kColorFunctionText, &ok);
    ScriptZeroValue(value, ST_INT);
    // Without a material or a point3 argument the result stays 0 and no colour is touched.
    if (!m || argumentCount < 1 || arguments[0].type != ST_FLOAT3) return;
    // The function numbers start one lower than the colour numbers: SetSpecularColor is 2, and 2 +
    // 1 = 3 is MAT_SPECULAR. The front is what these functions write, on a two-sided material too.
    SetColor(m->front.get(), index + MAT_AMBIENT, arguments[0].Float(0), arguments[0].Float(1),
             arguments[0].Float(2));
    value->SetInt(1);
}

// ---- texture channels ----------------------------------------------------------

// Finds textures by name in a project (none without one).
class ProjectTextureNames : public TextureLookup {
public:
    // The project is borrowed and has to outlive this object; ChannelInvoke makes one just for the
    // length of a call.
    explicit ProjectTextureNames(const Project* project) : project(project) {}
    TextureObject* FindTexture(const char* name) const override
    {
        return project ? project->FindTexture(name) : nullptr;
    }

private:
    const Project* project;
};

// A texture made from another points to it through source. Following the chain to its end gives
// the script the original instead of the derived texture a channel may hold. Null gives null, and
// the chain must not form a ring, or the loop would not end.
TextureObject* MatRootTexture(TextureObject* texture)
{
    while (texture && texture->source) texture = texture->source;
    return texture;
}

// Does the work of the channel functions for both sides. The first argument is a channel constant
// and the second, for the setters, a texture, a mode or a percentage. The material may be null: a
// getter then gives a null texture or 0, and a setter returns 0 and changes nothing.
void ChannelInvoke(ScriptObject* script, Material* m, bool back, ScriptValue* arguments, ScriptValue* value,
                   int32_t index, int32_t argumentCount)
{
    // TEXTURE_DIFFUSE is 2001 and gives channel 1. A missing argument gives 0 - 2000 = -2000,
    // which inRange rejects.
    const int32_t channel = (argumentCount > 0 ? arguments[0].Int() : 0) - kFirstChannelConstant;
    const bool inRange = channel >= 0 && channel < kTextureChannelCount;
    // This is meant for the mode and percentage setters; SetTexture reads its second argument as a
    // handle further down.
    const int32_t second = argumentCount > 1 ? MatInt(arguments[1]) : 0;
    MaterialProperties* p = m ? FrontOrBack(m, back) : nullptr;
    switch (index) {
    case MAT_GET_TEXTURE:
        ScriptZeroValue(value, ST_TEXTURE);
        // The range is tested before GetTexture is called, so a channel that does not exist gives
        // a null texture.
        value->SetHandle(ST_TEXTURE, p && inRange ? MatRootTexture(p->GetTexture(channel)) : nullptr);
        return;
    case MAT_SET_TEXTURE: {
        ScriptZeroValue(value, ST_INT);
        if (!p || !inRange) return;
        // The result is 1 once the material and the channel are good, also when the texture turns
        // out to be null and the channel stays as it was.
        value->SetInt(1);
        auto* texture = argumentCount > 1 && arguments[1].type == ST_TEXTURE
                            ? static_cast<TextureObject*>(arguments[1].Handle())
                            : nullptr;
        if (!texture) return;
        // The channel is given the texture's name, and ResolveTextures then looks names up in the
        // project. In the other order the lookup would still work with the old name.
        p->SetTextureName(channel, texture->name.c_str());
        p->ResolveTextures(ProjectTextureNames(script->project));
        m->UpdateFlags();
        m->sampleOutOfDate = true;
        return;
    }
    case MAT_GET_BLEND_MODE:
    case MAT_GET_ALPHA_MODE:
    case MAT_GET_PERCENT:
        ScriptZeroValue(value, ST_INT);
        if (!p) return;
        value->SetInt(index == MAT_GET_BLEND_MODE   ? p->GetBlendMode(channel)
                      : index == MAT_GET_ALPHA_MODE ? p->GetAlphaMode(channel)
                                                        : p->GetPercent(channel));
        return;
    case MAT_SET_BLEND_MODE:
    case MAT_SET_ALPHA_MODE:
    case MAT_SET_PERCENT:
        ScriptZeroValue(value, ST_INT);
        if (!p) return;
        if (index == MAT_SET_BLEND_MODE) {
            // The old mode is read before the write, because the setters return the value they
            // replace.
            value->SetInt(p->GetBlendMode(channel));
            p->SetBlendMode(channel, second);
        } else if (index == MAT_SET_ALPHA_MODE) {
            value->SetInt(p->GetAlphaMode(channel));
            p->SetAlphaMode(channel, second);
        } else {
            value->SetInt(p->GetPercent(channel));
            p->SetPercent(channel, second);
        }
        m->UpdateFlags();
        m->sampleOutOfDate = true;
        return;
    default: ScriptZeroValue(value, ST_INT); return;
    }
}

// GetTexture alone gives a texture. The registration and the empty result after a failed operand
// both ask here, so the declared type and the delivered one agree.
int32_t ChannelResultType(int32_t index) { return index == MAT_GET_TEXTURE ? ST_TEXTURE : ST_INT; }

void FrontChannelInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                        int32_t index, int32_t argumentCount)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kChannelText, &ok);
    // This stops when the operand gave no material value at all. A null or destroyed material has
    // ok true and goes on, because ChannelInvoke copes with null.
    if (!ok) {
        ScriptZeroValue(value, ChannelResultType(index));
        return;
    }
    ChannelInvoke(script, m, false, arguments, value, index, argumentCount);
}

void BackChannelInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                       int32_t index, int32_t argumentCount)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kChannelText, &ok);
    if (!ok) {
        ScriptZeroValue(value, ChannelResultType(index));
        return;
    }
    // This argument is the difference from the front form; on a one-sided material FrontOrBack
    // still picks the front.
    ChannelInvoke(script, m, true, arguments, value, index, argumentCount);
}

// ---- attributes ----------------------------------------------------------------

void MaterialAttributeInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                             int32_t index, int32_t argumentCount)
{
    bool ok = false;
    Material* m = MaterialOperand(object, script, kAttributeText, &ok);
    // There is no need to test ok: a null tree makes ScriptAttributeCall give the empty result of
    // the right type.
    ScriptAttributeCall(m ? m->attributes.get() : nullptr, arguments, argumentCount, value, index);
}

// ---- textures ------------------------------------------------------------------

// The texture the operand holds; null (with the internal error for a value
// that is no texture) otherwise.
TextureObject* TextureOperand(SCExpr* object, ScriptObject* script, const char* what)
{
    // Unlike MaterialOperand, this does not ask for object mode. A missing operand gives null
    // without an error.
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool isTexture = v.type == ST_TEXTURE;
    // As with materials, the pointer is taken before Release and is only borrowed.
    void* item = isTexture ? v.Handle() : nullptr;
    v.Release();
    if (!isTexture) ScriptInternalError(script, "%s called on non-texture", what);
    return static_cast<TextureObject*>(item);
}

// Every material of the project that uses the texture draws its sample again.
void FlagMaterialsUsing(ScriptObject* script, const TextureObject* texture)
{
    if (script->project) script->project->CountMaterialsUsingTexture(texture);
}

void TextureStringEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    TextureObject* texture = TextureOperand(object, script, "name");
    ScriptStringValue(value, texture ? texture->name.c_str() : "");
}

void TextureStringAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    TextureObject* texture = TextureOperand(object, script, "name");
    Project* project = script->project;
    // The string of a string value can be null, and a std::string must not be built from null.
    if (!texture || !project || value->type != ST_STRING || !value->String()) return;
    const std::string name = value->String();
    // A name already in the project's list is refused, the texture's present one included.
    if (project->textures.Find(name.c_str())) return;
    // Renaming works on the project's entry, so a texture that is not listed keeps its name.
    ProjectTexture* listed = ScriptFindProjectTexture(project, texture);
    if (!listed || !project->RenameTexture(listed, name.c_str())) return;
    ScriptSetProjectModified(script);
}

void TextureIntEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    // Entry 0 is a filler because the members count from 1; index 2 gives "CubeMap".
    static const char* const kNames[] = {"", "Marked", "CubeMap", "InvertImage"};
    TextureObject* texture = TextureOperand(object, script, kNames[index]);
    ScriptZeroValue(value, ST_INT);
    if (!texture) return;
    const ProjectTexture* listed = ScriptFindProjectTexture(script->project, texture);
    switch (index) {
    // The mark is kept in the project's entry and not in the texture object, so a texture outside
    // the list reads as 0.
    case TEX_MARKED: value->SetInt(listed && listed->mark ? 1 : 0); break;
    case TEX_CUBE_MAP: value->SetInt(texture->cubeMap ? 1 : 0); break;
    case TEX_INVERT_IMAGE: value->SetInt(texture->invert ? 1 : 0); break;
    default: break;
    }
}

void TextureIntAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    static const char* const kNames[] = {"", "Marked", "CubeMap", "InvertImage"};
    TextureObject* texture = TextureOperand(object, script, kNames[index]);
    if (!texture) return;
    ProjectTexture* listed = ScriptFindProjectTexture(script->project, texture);
    const bool on = MatInt(*value) != 0;
    switch (index) {
    case TEX_MARKED:
        if (listed) listed->mark = on;
        break;
    case TEX_INVERT_IMAGE:
        // The setting is held by the texture and by its project entry; both are written so that
        // they do not drift apart.
        texture->SetInvert(on);
        if (listed) listed->SetInvert(on);
        FlagMaterialsUsing(script, texture);
        break;
    default: break; // the cube-map flag is the texture's kind: writing it does nothing
    }
}

// The file of a face: the texture's own record, else what the project lists
// for the texture it was made from.
std::string FaceFileName(ScriptObject* script, TextureObject* texture, int32_t face)
{
    std::string name = texture->GetFileName(face);
    // A face beyond the count leaves here with what GetFileName gave, because it must not index
    // fileNames below.
    if (!name.empty() || face >= TextureObject::kFaceCount) return name;
    // Entries are matched by address, so a texture made from another may not be found itself; the
    // search therefore uses the end of its source chain.
    const ProjectTexture* listed = ScriptFindProjectTexture(script->project, MatRootTexture(texture));
    return listed ? listed->fileNames[face] : std::string();
}

void StoreFaceFileName(ScriptObject* script, TextureObject* texture, const char* name, int32_t face)
{
    // The name goes both to the texture and to its project entry, if it has one; a null name is
    // stored in the entry as an empty one.
    texture->SetFileName(name, face);
    if (ProjectTexture* listed = ScriptFindProjectTexture(script->project, texture))
        listed->fileNames[face] = name ? name : "";
    // Each face has one bit, so face 3 sets 1 << 3 = 8. The bit marks a file still to be loaded;
    // SetFileName in TextureInvoke calls LoadPendingFiles straight after this.
    texture->pendingFiles |= 1 << face;
}

void TextureInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                   int32_t argumentCount)
{
    TextureObject* texture = TextureOperand(object, script, kTextureFunctionsText);
    const bool returnsName = index == TEX_GET_FILE_NAME || index == TEX_GET_CUBE_MAP_FILE_NAME;
    // The result gets its proper type, string or int, before the null test, so a missing texture
    // still gives a value of the declared type.
    if (returnsName) ScriptStringValue(value, "");
    else ScriptZeroValue(value, ST_INT);
    if (!texture) return;
    const char* name = argumentCount > 0 && arguments[0].type == ST_STRING ? arguments[0].String() : nullptr;
    switch (index) {
    case TEX_GET_FILE_NAME: {
        // The empty string set above is let go before another takes its place, since overwriting
        // it could lose its storage.
        value->Release();
        ScriptStringValue(value, FaceFileName(script, texture, 0).c_str());
        break;
    }
    case TEX_GET_CUBE_MAP_FILE_NAME: {
        const int32_t face = argumentCount > 0 ? MatInt(arguments[0]) : -1;
        // A missing or negative face keeps the empty string set above.
        if (face < 0) break;
        value->Release();
        ScriptStringValue(value, FaceFileName(script, texture, face).c_str());
        break;
    }
    case TEX_SET_FILE_NAME:
        StoreFaceFileName(script, texture, name, 0);
        // The image is loaded before the materials are flagged, so that their samples can be drawn
        // with the new one.
        texture->LoadPendingFiles();
        FlagMaterialsUsing(script, texture);
        value->SetInt(1);
        break;
    case TEX_SET_CUBE_MAP_FILE_NAME: {
        const int32_t face = argumentCount > 1 ? MatInt(arguments[1]) : -1;
        if (face >= 0 && face < TextureObject::kFaceCount) StoreFaceFileName(script, texture, name, face);
        FlagMaterialsUsing(script, texture);
        value->SetInt(1);
        break;
    }
    default: break;
    }
}

// The writers of image files load what they name: expressions that come with
// project files reach no file.
int32_t RefuseInControllerExpressions(SCExpr*, ScriptObject* script, SCExpr**, int32_t* index)
{
    // Returning ST_ERROR in place of a result type is what turns the call down when its type is
    // worked out; other script kinds get the int the setters return.
    if (script->kind != SCRIPT_CONTROLLER_EXPRESSION) return ST_INT;
    ScriptError(script, "cannot call '%s' in a controller expression",
                *index == TEX_SET_FILE_NAME ? "SetFileName" : "SetCubeMapFileName");
    return ST_ERROR;
}

// ---- texture (name) ------------------------------------------------------------

class TextureFun : public SCFunction {
public:
    // Takes the name expression over from the argument array. The slot is set to null because this
    // node deletes the expression in its destructor, and a second delete through the array would
    // be fatal.
    TextureFun(SCExpr* callee, SCExpr** arguments) : SCFunction(ST_TEXTURE, callee)
    {
        if (arguments && arguments[0]) {
            nameExpr = arguments[0];
            arguments[0] = nullptr;
        }
    }
    ~TextureFun() override { delete nameExpr; }
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        ScriptValue name;
        if (nameExpr) nameExpr->Eval(script, &name);
        // The name is evaluated before the result is touched, so both values are separate while
        // the expression runs.
        ScriptZeroValue(value, ST_TEXTURE);
        const char* text = name.type == ST_STRING ? name.String() : nullptr;
        // Each evaluation tries to add a texture. If the name is empty or already in the project
        // the result is a null texture, not the existing one, so running the same call twice gives
        // null the second time.
        value->SetHandle(ST_TEXTURE, ScriptAddProjectTexture(script->project, text ? text : "", false));
        // The release has to wait until here because text points into name.
        name.Release();
    }

    // Owned by the node; null when the call had no argument.
    SCExpr* nameExpr = nullptr;
};

SCExpr* NewTextureFun(SCExpr* callee, int, SCExpr** arguments, int32_t)
{
    auto* call = new TextureFun(callee, arguments);
    for (SCExpr** e = arguments; e && *e; ++e) {
        delete *e;
        *e = nullptr;
    }
    return call;
}

// The symbol made in InstallMaterialTypes is given the address of this table, so it has to live at
// namespace scope and not inside that function.
const InternalFunctionOps kTextureOps{NewTextureFun, nullptr};

// Parameter lists end with an empty entry, and this one holds nothing else.
const ParamSpec kMatNoParameters[] = {{}};
const ParamSpec kMatIndex[] = {{"index", ST_INT, true, false}, {}};
const ParamSpec kMatKindTexture[] = {{"kind", ST_INT, true, false}, {"tex", ST_TEXTURE, true, false}, {}};
const ParamSpec kMatKindIndex[] = {{"kind", ST_INT, true, false}, {"index", ST_INT, true, false}, {}};
// GetNumAttributes accepts a name, but ScriptAttributeCall counts without looking at the
// arguments.
const ParamSpec kMatUnusedName[] = {{"name", ST_STRING, false, false}, {}};
const ParamSpec kMatName[] = {{"name", ST_STRING, true, false}, {}};
const ParamSpec kMatColor[] = {{"dcolor", ST_FLOAT3, true, false}, {}};
const ParamSpec kMatFace[] = {{"face", ST_INT, true, false}, {}};
const ParamSpec kMatNameFace[] = {{"name", ST_STRING, true, false}, {"face", ST_INT, true, false}, {}};

void MatConstant(SymbolTree& symbols, const char* name, int32_t value)
{
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(value);
    symbols.Insert(new SCConstSymbol(name, v));
}

} // namespace

// Matches by address and not by name, so a texture made from a listed one is not found unless the
// caller goes to its root first. It walks the list from the start, and a null project or texture
// gives null.
ProjectTexture* ScriptFindProjectTexture(Project* project, const TextureObject* texture)
{
    if (!project || !texture) return nullptr;
    for (NamedItem* item = project->textures.first; item; item = item->next) {
        auto* listed = static_cast<ProjectTexture*>(item);
        if (listed->texture.get() == texture) return listed;
    }
    return nullptr;
}

// Makes a texture without a bitmap and lists it in the project. Null comes back when there is no
// project, when the name is empty or taken, or when the project does not accept the entry. The
// returned pointer stays the property of the project's entry, so the caller must not delete it.
TextureObject* ScriptAddProjectTexture(Project* project, const char* name, bool cubeMap)
{
    if (!project || !name || !*name || project->textures.Find(name)) return nullptr;
    std::unique_ptr<TextureObject> texture;
    if (cubeMap) {
        texture = std::make_unique<TextureObject>(name, std::unique_ptr<TBBitmap24>(), -1);
    } else {
        texture = std::make_unique<TextureObject>(name, std::unique_ptr<TBBitmap24>());
    }
    // The pointer is taken before the move, after which texture is null.
    TextureObject* made = texture.get();
    auto listed = std::make_unique<ProjectTexture>(std::move(texture));
    if (!project->AddTexture(listed.get())) return nullptr;
    // The project has accepted the entry and keeps it from here on. After a refusal the unique_ptr
    // still holds it and deletes it together with the texture.
    listed.release();
    return made;
}

// Carries out the four attribute functions on whatever tree it is given; nothing in it depends on
// materials. A null tree has the count 0 and gives a null attribute for the other three.
void ScriptAttributeCall(AttributeTree* tree, const ScriptValue* arguments, int32_t argumentCount,
                         ScriptValue* value, int32_t index)
{
    // Counting comes first because it alone returns an int and works without arguments; what
    // follows prepares an attribute result.
    if (index == ATTRIBUTES_COUNT) {
        ScriptZeroValue(value, ST_INT);
        int32_t count = 0;
        if (tree)
            for (Attribute* a = tree->First(); a; a = static_cast<Attribute*>(a->next)) ++count;
        value->SetInt(count);
        return;
    }
    ScriptZeroValue(value, ST_ATTRIBUTE);
    value->SetHandle(ST_ATTRIBUTE, nullptr);
    if (!tree || argumentCount < 1) return;
    // This is null when the argument is a number, as for GetAttribute; the lookup and the creation
    // are what use it.
    const char* name = arguments[0].type == ST_STRING ? arguments[0].String() : nullptr;
    Attribute* found = nullptr;
    switch (index) {
    case ATTRIBUTES_GET: {
        int32_t at = MatInt(arguments[0]);
        if (at < 0) break;
        // The position counts down as the list is walked: for 2 the tests see 2, 1 and 0 and stop
        // at the third attribute. Past the end found stays null.
        for (Attribute* a = tree->First(); a; a = static_cast<Attribute*>(a->next))
            if (at-- == 0) {
                found = a;
                break;
            }
        break;
    }
    case ATTRIBUTES_LOOKUP: found = name ? tree->FindAttribute(name) : nullptr; break;
    case ATTRIBUTES_NEW: {
        // A name that exists is neither replaced nor returned: the script gets null and has to use
        // LookupAttribute for the existing one.
        if (!name || tree->FindAttribute(name)) break;
        auto made = std::make_unique<Attribute>(name);
        // Ownership passes on only once the tree has accepted the attribute; otherwise made
        // deletes it and the result stays null.
        if (tree->Add(made.get())) found = made.release();
        break;
    }
    default: break;
    }
    value->SetHandle(ST_ATTRIBUTE, found);
}

// Registers both types in structs, and the texture function and the constants in symbols. Many
// indexes are worked out from a position in a name table, so the order of those tables has to
// match the enums and channel numbers.
void InstallMaterialTypes(SymbolTree& symbols, SymbolTree& structs)
{
    auto* material = new SCStruct("material");
    material->AddMember("name", ST_STRING, MAT_NAME, MaterialNameAssign, MaterialNameEval);
    const char* const scalars[] = {"Ka", "Kd", "Ks", "Ke", "alpha", "roughness", "brilliance"};
    for (int32_t i = 0; i < 7; ++i)
        material->AddMember(scalars[i], ST_FLOAT, MAT_KA + i, MaterialScalarAssign, MaterialScalarEval);
    // The back names are made from the same table: i = 2 gives Ks_back the index 1 + 7 + 2 = 10,
    // which the callbacks split again.
    for (int32_t i = 0; i < 7; ++i)
        material->AddMember((std::string(scalars[i]) + "_back").c_str(), ST_FLOAT, MAT_KA + MAT_SCALAR_BACK_OFFSET + i,
                            MaterialScalarAssign, MaterialScalarEval);
    // Both spellings carry the same index, so scripts using either one reach the same flag.
    material->AddMember("LockAmbiantDiffuse", ST_INT, MAT_LOCK_AMBIENT_DIFFUSE, MaterialIntAssign, MaterialIntEval);
    material->AddMember("LockAmbientDiffuse", ST_INT, MAT_LOCK_AMBIENT_DIFFUSE, MaterialIntAssign, MaterialIntEval);
    material->AddMember("Marked", ST_INT, MAT_MARKED, MaterialIntAssign, MaterialIntEval);
    material->AddMember("TwoSided", ST_INT, MAT_TWO_SIDED, MaterialIntAssign, MaterialIntEval);
    material->AddMember("Toon", ST_INT, MAT_TOON, MaterialIntAssign, MaterialIntEval);
    material->AddMember("LockAmbientDiffuse_back", ST_INT, MAT_LOCK_AMBIENT_DIFFUSE_BACK, MaterialIntAssign,
                        MaterialIntEval);
    material->AddMember("Toon_back", ST_INT, MAT_TOON_BACK, MaterialIntAssign, MaterialIntEval);
    const char* const colors[] = {"ambient", "diffuse", "specular", "emissive"};
    for (int32_t i = 0; i < 4; ++i)
        material->AddMember(colors[i], ST_FLOAT3, MAT_AMBIENT + i, MaterialColorAssign, MaterialColorEval);
    // Here i = 0 gives ambient_back the index 1 + 4 + 0 = 5, the first number above the front
    // colours.
    for (int32_t i = 0; i < 4; ++i)
        material->AddMember((std::string(colors[i]) + "_back").c_str(), ST_FLOAT3, MAT_AMBIENT + MAT_COLOR_BACK_OFFSET + i,
                            MaterialColorAssign, MaterialColorEval);

    // Each row is registered twice, once for the front and once with _back added to its name, so a
    // new row brings both forms.
    const struct {
        const char* name;
        int32_t index;
        const ParamSpec* parameters;
    } channelFunctions[] = {
        {"GetTexture", MAT_GET_TEXTURE, kMatIndex},        {"SetTexture", MAT_SET_TEXTURE, kMatKindTexture},
        {"GetBlendMode", MAT_GET_BLEND_MODE, kMatIndex},   {"SetBlendMode", MAT_SET_BLEND_MODE, kMatKindIndex},
        {"GetAlphaMode", MAT_GET_ALPHA_MODE, kMatIndex},   {"SetAlphaMode", MAT_SET_ALPHA_MODE, kMatKindIndex},
        {"GetPercent", MAT_GET_PERCENT, kMatIndex},        {"SetPercent", MAT_SET_PERCENT, kMatKindIndex},
    };
    for (const auto& f : channelFunctions)
        material->AddMemberFunction(f.name, ChannelResultType(f.index), f.index, f.parameters, FrontChannelInvoke);
    for (const auto& f : channelFunctions)
        material->AddMemberFunction((std::string(f.name) + "_back").c_str(), ChannelResultType(f.index), f.index,
                                    f.parameters, BackChannelInvoke);
    material->AddMemberFunction("GetNumAttributes", ST_INT, ATTRIBUTES_COUNT, kMatUnusedName, MaterialAttributeInvoke);
    material->AddMemberFunction("GetAttribute", ST_ATTRIBUTE, ATTRIBUTES_GET, kMatIndex, MaterialAttributeInvoke);
    material->AddMemberFunction("LookupAttribute", ST_ATTRIBUTE, ATTRIBUTES_LOOKUP, kMatName, MaterialAttributeInvoke);
    material->AddMemberFunction("NewAttribute", ST_ATTRIBUTE, ATTRIBUTES_NEW, kMatName, MaterialAttributeInvoke);
    material->AddMemberFunction("SetAmbiantColor", ST_INT, MAT_SET_AMBIENT_COLOR, kMatColor, MaterialColorInvoke);
    material->AddMemberFunction("SetAmbientColor", ST_INT, MAT_SET_AMBIENT_COLOR, kMatColor, MaterialColorInvoke);
    material->AddMemberFunction("SetDiffuseColor", ST_INT, MAT_SET_DIFFUSE_COLOR, kMatColor, MaterialColorInvoke);
    material->AddMemberFunction("SetSpecularColor", ST_INT, MAT_SET_SPECULAR_COLOR, kMatColor, MaterialColorInvoke);
    material->AddMemberFunction("SetEmissiveColor", ST_INT, MAT_SET_EMISSIVE_COLOR, kMatColor, MaterialColorInvoke);
    structs.Insert(material);

    auto* texture = new SCStruct("texture");
    texture->AddMember("name", ST_STRING, TEX_NAME, TextureStringAssign, TextureStringEval);
    texture->AddMember("Marked", ST_INT, TEX_MARKED, TextureIntAssign, TextureIntEval);
    texture->AddMember("CubeMap", ST_INT, TEX_CUBE_MAP, TextureIntAssign, TextureIntEval);
    texture->AddMember("InvertImage", ST_INT, TEX_INVERT_IMAGE, TextureIntAssign, TextureIntEval);
    texture->AddMemberFunction("GetFileName", ST_STRING, TEX_GET_FILE_NAME, kMatNoParameters, TextureInvoke);
    texture->AddMemberFunction("GetCubeMapFileName", ST_STRING, TEX_GET_CUBE_MAP_FILE_NAME, kMatFace, TextureInvoke);
    const int32_t setFile =
        texture->AddMemberFunction("SetFileName", ST_INT, TEX_SET_FILE_NAME, kMatName, TextureInvoke);
    // AddMemberFunction returns the position in members, which is needed to attach the hook that
    // turns away controller expressions.
    texture->members[size_t(setFile)]->typeFun = RefuseInControllerExpressions;
    const int32_t setCubeFile = texture->AddMemberFunction("SetCubeMapFileName", ST_INT, TEX_SET_CUBE_MAP_FILE_NAME,
                                                           kMatNameFace, TextureInvoke);
    texture->members[size_t(setCubeFile)]->typeFun = RefuseInControllerExpressions;
    structs.Insert(texture);

    // The function may share its name with the type because it goes into symbols and the type into
    // structs.
    symbols.Insert(new SCInternalSymbol("texture", ST_TEXTURE, kMatName, &kTextureOps, 0));

    MatConstant(symbols, "BLEND_MODE_DECAL", BLEND_DECAL);
    MatConstant(symbols, "BLEND_MODE_DARKEN", BLEND_DARKEN);
    MatConstant(symbols, "BLEND_MODE_LIGHTEN", BLEND_LIGHTEN);
    MatConstant(symbols, "ALPHA_MODE_NONE", ALPHA_NONE);
    MatConstant(symbols, "ALPHA_MODE_LAYER", ALPHA_LAYER);
    MatConstant(symbols, "ALPHA_MODE_FINAL", ALPHA_FINAL);
    // The names stand in the order of the channel numbers, as their position is added to 2000:
    // TEXTURE_BUMPMAP is 2005. The loop reads kTextureChannelCount entries, so a further channel
    // needs a name here first.
    const char* const channels[] = {"TEXTURE_AMBIENT",      "TEXTURE_DIFFUSE", "TEXTURE_SPECULAR",
                                    "TEXTURE_EMISSIVE",     "TEXTURE_TRANSPARENCY", "TEXTURE_BUMPMAP",
                                    "TEXTURE_ENVIRONMENT", "TEXTURE_NORMAL_MAP"};
    for (int32_t i = 0; i < kTextureChannelCount; ++i)
        MatConstant(symbols, channels[i], kFirstChannelConstant + i);
    // The position is the face number, and each face has a name in both tables: FACE_NEG_Y and
    // FACE_DOWN are both 3. The two tables have to keep the same order and hold kFaceCount names.
    const char* const faces[] = {"FACE_POS_X", "FACE_NEG_X", "FACE_POS_Y", "FACE_NEG_Y", "FACE_POS_Z", "FACE_NEG_Z"};
    const char* const faceWords[] = {"FACE_RIGHT", "FACE_LEFT", "FACE_UP", "FACE_DOWN", "FACE_FRONT", "FACE_BEHIND"};
    for (int32_t i = 0; i < TextureObject::kFaceCount; ++i) {
        MatConstant(symbols, faces[i], i);
        MatConstant(symbols, faceWords[i], i);
    }
}
