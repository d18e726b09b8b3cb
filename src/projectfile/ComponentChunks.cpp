// The component dispatch, the fields every component chunk shares, and the
// chunks of spheres, cubes, cylinders, texts, reference images, modifiers and
// groups.
#include "foundation/Messages.h"
#include "foundation/ReadProgress.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "model/Bitmap.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/GroupCom.h"
#include "model/ImageCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/ParametericPlugInCom.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "model/TextCom.h"
#include "model/TextureObject.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"

#include <algorithm>
#include <memory>

namespace {

// A null owner gives false, so the group and modifier readers can call this before they cast the
// owner to Object.
bool IsObject(EditableScreen* owner) { return owner && owner->GetScreenKind() == SCREEN_OBJECT; }

// The material chunk of a component: the component keeps only the name. A
// material named in the file is dropped at once; one with a generated name
// stays in the list until the document names it.
bool ReadComponentMaterial(ComRec* component, UnnamedMaterialList* unnamed)
{
    // Null means no material could be read, and the component's material name stays as it was.
    Material* material = ReadMaterial(unnamed);
    if (!material) return false;
    // Takes ownership only of a material the unnamed list does not hold. It is freed when the
    // function returns, so the name on the next line is still there to be read.
    const std::unique_ptr<Material> dropped(unnamed->Contains(material) ? nullptr : material);
    component->SetMaterialName(material->name.c_str());
    return ReadIsGood();
}

}  // namespace

// True means the key was dealt with here, even when its value could not be read; the component
// then keeps its old value. False means no token was consumed, so the caller can still skip the
// chunk from its keyword. Name, base, pivot and layer are taken for every component, material and
// orientation only when keys allows them.
bool ReadCommonComponentKey(int32_t keyword, ComRec* component, UnnamedMaterialList* unnamed, unsigned keys)
{
    switch (keyword) {
    case KW_NAME: {
        AdvanceToken();
        std::string name;
        if (ReadStringValue(&name)) component->SetName(name.c_str());
        return true;
    }
    case KW_BASE: {
        AdvanceToken();
        Placement p;
        if (ReadPlacement(&p.orientation, &p.origin)) component->SetBase(p);
        return true;
    }
    case KW_PIVOT: {
        AdvanceToken();
        Placement p;
        Point3 bare;
        // The third argument receives a position that stands directly in the pivot chunk. A failed
        // read leaves both pivot and base alone.
        if (!ReadPlacement(&p.orientation, &p.origin, &bare)) return true;
        component->SetPivot(p);
        // Older files kept the component's position there.
        if (bare.x != 0.0f || bare.y != 0.0f || bare.z != 0.0f) {
            // The base is copied first so that only its origin changes. A bare position of 1, 2, 3
            // moves the base origin to 1, 2, 3 and keeps the base's orientation; a bare position
            // of all zeros is taken as none.
            Placement b = component->GetBase();
            b.origin = bare;
            component->SetBase(b);
            component->rebuild = 1;
        }
        return true;
    }
    case KW_ORIENTATION: {
        // This test comes before AdvanceToken: a refused key must leave the keyword as the current
        // token for whoever skips the chunk. ReadPlugInShape, for one, does not allow this key.
        if (!(keys & COMMON_ORIENTATION)) return false;
        AdvanceToken();
        Quaternion q;
        if (ReadQuaternionValue(&q)) {
            // The chunk holds an orientation only, so the origin already in the base is carried
            // over.
            Placement b = component->GetBase();
            b.orientation = q;
            component->SetBase(b);
        }
        return true;
    }
    case KW_MATERIAL:
        // Refused before anything is consumed, as for the orientation. Texts, images and modifiers
        // do not allow a material.
        if (!(keys & COMMON_MATERIAL)) return false;
        AdvanceToken();
        // The result is not used: the keyword has been consumed either way, so the key counts as
        // handled.
        ReadComponentMaterial(component, unnamed);
        return true;
    case KW_LAYER: return ReadComponentLayerOrSkip(component);
    default: return false;
    }
}

namespace {

// The loop of a component chunk, "{" consumed: own keys first, then the
// common ones; everything else is skipped with its chunk.
template <class OwnKey>
void ReadComponentBody(ComRec* component, UnnamedMaterialList* unnamed, unsigned keys, OwnKey own)
{
    // The handler's answer tells ReadChunkRest whether the key was taken. Because own runs first,
    // a component can give a keyword its own meaning, and a group or modifier can try it as a
    // nested component before the common keys see it.
    ReadChunkRest([&](int32_t keyword) {
        if (own(keyword)) return true;
        // The common keys all start at an identifier. The current token may be something else, for
        // instance after own stepped past a component keyword that no "{" followed.
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        return ReadCommonComponentKey(keyword, component, unnamed, keys);
    });
}

// Consumes the kind keyword; true when "{" followed (and was consumed).
bool OpenComponent()
{
    // On false the kind keyword is already gone and only the token after it remains. The readers
    // then return null before they create a component.
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return false;
    AdvanceToken();
    return true;
}

// A flag chunk whose body is skipped; the flag counts once its "{" is there.
bool ReadSkippedFlag()
{
    // SkipChunk starts at the keyword itself, so callers must not advance first, unlike the flags
    // read with ReadEmptyChunk.
    return SkipChunk();
}

// Leaves the chunk open; WriteComponent closes it with CloseChunkOnNewLine after the component's
// own fields.
void OpenComponentChunk(int32_t keyword)
{
    OpenChunk(keyword);
    EndLine();
}

// Files before version 50 hold a radius here. A value of 1.5 becomes 3 in a version 49 file and
// stays 1.5 from version 50 on.
float FileDiameter(float value) { return ProjectReader.FileVersion < 50 ? value * 2.0f : value; }

}  // namespace

// ------------------------------------------------------------------ common

bool ReadComponentLayerOrSkip(ComRec* component)
{
    // Expects the chunk's keyword as the current token and returns true in both branches, since
    // the chunk is consumed either way. Layers are forced into 0 to 7: 9 becomes 7 and -1 becomes
    // 0.
    if (LookupKeyword() == KW_LAYER) {
        AdvanceToken();
        int32_t layer = 0;
        if (ReadIntValue(&layer)) component->SetLayer(std::clamp(layer, 0, 7));
        return true;
    }
    SkipChunk();
    return true;
}

// The two switches leave out parts that the kind does not store or has already written: images and
// plug-in shapes put their name first and pass withoutName. Layer 0 gets no chunk, so on reading
// the new component's layer is simply not touched.
void WriteComponentCommon(ComRec* c, bool withoutMaterial, bool withoutName)
{
    if (!withoutName && !c->name.empty()) WriteStringChunk(KW_NAME, c->GetName());
    WritePlacement(KW_BASE, c->base.orientation, c->base.origin);
    WritePlacement(KW_PIVOT, c->pivot.orientation, c->pivot.origin);
    if (!withoutMaterial) WriteMaterialReference(c->material, c->materialName.c_str());
    if (c->layer != 0) WriteIntChunk(KW_LAYER, c->layer);
}

namespace {

// Must list the same keywords as the switch in ReadComponentOfKind. One missing here is never read
// as a component, and one missing there gives null with its tokens still unread. ReadModifierCom
// also uses this list to recognise a second component.
bool IsComponentKeyword(int32_t keyword)
{
    switch (keyword) {
    case KW_SPHERE:
    case KW_CUBE:
    case KW_CYLINDER:
    case KW_SOLID:
    case KW_MESH:
    case KW_SUBDIVISION:
    case KW_PATHCOM:
    case KW_GROUP:
    case KW_TEXTCOM:
    case KW_MODIFIER:
    case KW_IMAGE:
    case KW_PARAMETERIC: return true;
    default: return false;
    }
}

// Solid and mesh chunks share one reader; the last argument of ReadMesh tells it whether the chunk
// is a subdivision.
ComRec* ReadComponentOfKind(int32_t keyword, EditableScreen* owner, UnnamedMaterialList* unnamed)
{
    switch (keyword) {
    case KW_SPHERE: return ReadSphere(owner, unnamed);
    case KW_CUBE: return ReadCube(owner, unnamed);
    case KW_CYLINDER: return ReadCylinder(owner, unnamed);
    case KW_SOLID:
    case KW_MESH: return ReadMesh(owner, unnamed, false);
    case KW_SUBDIVISION: return ReadMesh(owner, unnamed, true);
    case KW_PATHCOM: return ReadPathCom(owner, unnamed);
    case KW_GROUP: return ReadGroup(owner, unnamed);
    case KW_TEXTCOM: return ReadTextCom(owner, unnamed);
    case KW_MODIFIER: return ReadModifierCom(owner, unnamed);
    case KW_IMAGE: return ReadImageCom(owner, unnamed);
    case KW_PARAMETERIC: return ReadPlugInShape(owner, unnamed);
    default: return nullptr;
    }
}

}  // namespace

// The caller owns the result. Null can mean that no component starts here (nothing consumed), that
// the "{" was missing, or that an error occurred; ReadIsGood tells an error from the other two.
ComRec* ReadComponent(EditableScreen* owner, UnnamedMaterialList* unnamed)
{
    if (CurrentToken() != GPScan::IDENT_SY) return nullptr;
    const int32_t keyword = LookupKeyword();
    if (!IsComponentKeyword(keyword)) return nullptr;
    // Groups and modifiers read their members through here, so this is where
    // nesting is bounded.
    if (ProjectReader.componentDepth >= kMaxComponentNesting) {
        // An outermost component is read at depth 0, so kMaxComponentNesting levels are accepted
        // and one more is an error. Without the bound, a deeply nested file could use up the call
        // stack.
        ReadError(READ_ERROR_TOO_DEEP);
        return nullptr;
    }
    // The count covers the whole nested read: a group's or modifier's body comes back into
    // ReadComponent while its own level is still counted.
    ProjectReader.componentDepth++;
    ComRec* component = ReadComponentOfKind(keyword, owner, unnamed);
    ProjectReader.componentDepth--;
    return component;
}

// Cases that end in break share the closing brace at the bottom. Meshes, paths and named objects
// have writers of their own and return, so the brace is not written here for them. Modifiers and
// groups call this function again for what they hold, which nests the chunks the way ReadComponent
// expects them.
void WriteComponent(ComRec* c)
{
    switch (c->kind) {
    case SHAPE_SPHERE: {
        auto* s = static_cast<SphereCom*>(c);
        OpenComponentChunk(KW_SPHERE);
        WriteComponentCommon(c, false, false);
        WriteFloatChunk(KW_DIAMETER, s->diameter);
        // Just one of the two chunks is written, and its presence is what tells ReadSphere which
        // kind of sphere to make. No separate flag is stored for that.
        if (s->geodesic == 1) WriteIntChunk(KW_GEODESIC, s->geodesicLevel);
        else WriteLongLatChunk(s->longitudeDivisions, s->latitudeDivisions);
        break;
    }
    case SHAPE_CUBE: {
        auto* b = static_cast<CubeCom*>(c);
        OpenComponentChunk(KW_CUBE);
        WriteComponentCommon(c, false, false);
        WriteScaleChunk(b->size[0], b->size[1], b->size[2]);
        WriteIntTripleChunk(KW_DIVISIONS, b->divisions[0], b->divisions[1], b->divisions[2]);
        break;
    }
    case SHAPE_CYLINDER: {
        auto* y = static_cast<CylinderCom*>(c);
        OpenComponentChunk(KW_CYLINDER);
        WriteComponentCommon(c, false, false);
        WriteFloatChunk(KW_LENGTH, y->length);
        WriteFloatChunk(KW_DIAMETER, y->diameter);
        WriteFloatChunk(KW_TOPDIAMETER, y->topDiameter);
        WriteLongLatChunk(y->longitudeDivisions, y->latitudeDivisions);
        // Only a cap that is present is written. ReadCylinder starts with both caps off, so a
        // missing chunk means an open end.
        if (y->capEnd) WriteFlagChunk(KW_CAPEND);
        if (y->capStart) WriteFlagChunk(KW_CAPSTART);
        break;
    }
    case SHAPE_MESH:
    case SHAPE_SUBDIVISION: WriteMeshCom(static_cast<MeshCom*>(c)); return;
    case SHAPE_PATH: WritePathCom(static_cast<PathCom*>(c)); return;
    case SHAPE_NAMED: WriteNamedObject(static_cast<NamedObjectCom*>(c)); return;
    case SHAPE_TEXT: {
        auto* t = static_cast<TextCom*>(c);
        OpenComponentChunk(KW_TEXTCOM);
        WriteComponentCommon(c, true, false);
        // The string comes before the typeface and size in the file; ReadTextCom therefore holds
        // it back until the whole chunk has been read.
        OpenChunk(KW_STRING);
        WriteSeparator();
        WriteQuotedWideString(t->GetString());
        CloseChunk();
        WriteStringChunk(KW_TYPEFACE, t->typeface.c_str());
        WriteIntChunk(KW_SIZE, t->size);
        if (t->bold) WriteFlagChunk(KW_BOLD);
        if (t->italic) WriteFlagChunk(KW_ITALIC);
        break;
    }
    case SHAPE_IMAGE: {
        auto* i = static_cast<ImageCom*>(c);
        OpenComponentChunk(KW_IMAGE);
        if (!c->name.empty()) WriteStringChunk(KW_NAME, c->GetName());
        if (!i->fileName.empty()) WriteStringChunk(KW_FILE, i->fileName.c_str());
        // The name is already out, ahead of the file name, so it is left out here to avoid writing
        // it twice.
        WriteComponentCommon(c, true, true);
        // The size keyword depends on its component: a pair of floats, width and height, in an
        // image, and a single integer in a text.
        WriteFloatPairChunk(KW_SIZE, i->width, i->height);
        if (i->alpha != 1.0f) WriteFloatChunk(KW_ALPHA, i->alpha);
        if (i->transparent) WriteFlagChunk(KW_TRANSPARENT);
        break;
    }
    case SHAPE_MODIFIER: {
        auto* m = static_cast<ModifierCom*>(c);
        OpenComponentChunk(KW_MODIFIER);
        WriteComponentCommon(c, true, false);
        WriteFloatChunk(KW_LENGTH, m->length);
        WriteFloatChunk(KW_DIAMETER, m->diameter);
        WriteIntChunk(KW_SEGMENTS, m->segments);
        // The method chunk holds the word for modifier, the quoted type name, then one parameter
        // chunk for each value. ReadModifierMethod relies on this order. A modifier must be set by
        // now, as its type name and parameters are read from it.
        OpenChunk(KW_METHOD);
        WriteSeparator();
        WriteToken(ProjectKeywordText(KW_MODIFIER));
        WriteSeparator();
        WriteQuotedString(m->modifier->GetTypeName());
        // Parameter indexes run from 1 to the count inclusive. The name is written instead of the
        // index, and the reader finds the parameter again by that name.
        for (int index = 1; index <= m->modifier->GetParameterCount(); index++) {
            OpenChunk(KW_PARAMETER);
            WriteSeparator();
            WriteQuotedString(m->modifier->GetParameterName(index));
            PutNumberToken(m->modifier->GetParameter(index));
            CloseChunk();
        }
        CloseChunkOnNewLine();
        // The deformed component is nested inside the modifier's chunk, which is how
        // ReadModifierCom knows what to bind. Without one, nothing is written.
        if (m->boundComponent) WriteComponent(m->boundComponent);
        break;
    }
    case SHAPE_GROUP: {
        auto* g = static_cast<GroupCom*>(c);
        OpenComponentChunk(KW_GROUP);
        WriteComponentCommon(c, true, false);
        // Members are written in list order, each as a complete chunk inside the group's; a member
        // that is itself a group repeats this one level deeper.
        for (ComRec* member = g->members; member; member = member->NextComponent()) WriteComponent(member);
        break;
    }
    case SHAPE_PLUGIN: {
        auto* p = static_cast<ParametericPlugInCom*>(c);
        OpenComponentChunk(KW_PARAMETERIC);
        if (!c->name.empty()) WriteStringChunk(KW_NAME, c->GetName());
        if (!p->plugInName.empty()) WriteStringChunk(KW_PLUGIN, p->plugInName.c_str());
        WriteComponentCommon(c, false, true);
        WriteFloatChunk(KW_SMOOTHANGLE, p->smoothAngle);
        // Both levels are written only for a subdivided shape. Their presence is the only record
        // of the subdivide flag, which ReadPlugInShape sets on meeting either of them.
        if (p->subdivide) {
            WriteIntChunk(KW_WORKING, p->workingLevel);
            WriteIntChunk(KW_DIVISIONS, p->renderLevel);
        }
        for (const auto& parameter : p->parameters) WritePlugInParameter(*parameter);
        break;
    }
    default:
        // A kind without a chunk of its own: an empty chunk under its class name.
        OpenChunk(c->GetClassName());
        CloseChunkOnNewLine();
        return;
    }
    // Closes the chunk that OpenComponentChunk left open, for every case that ended in break.
    CloseChunkOnNewLine();
}

// ----------------------------------------------------------- plug-in shape

namespace {

// Used in both directions: flags to words in WritePlugInParameter, words to flags in
// ReadPlugInParameter. The words are part of the file format, so changing one makes existing files
// lose that flag when read.
constexpr std::pair<const char*, int32_t> kScaleWords[] = {
    {"scale", PARAMETER_SCALE}, {"scale_x", PARAMETER_SCALE_X}, {"scale_y", PARAMETER_SCALE_Y},
    {"scale_z", PARAMETER_SCALE_Z}};

}  // namespace

// Writes the quoted name, the type word, the value and then any scale words, all in one chunk.
// ReadPlugInParameter takes them in this same fixed order.
void WritePlugInParameter(const Parameter& parameter)
{
    OpenChunk(KW_PARAMETER);
    WriteSeparator();
    WriteQuotedString(parameter.name);
    if (parameter.kind == PARAMETER_INT) {
        WriteSeparator();
        WriteToken(ProjectKeywordText(KW_INT));
        PutIntToken(static_cast<const IntParameter&>(parameter).value);
    } else if (parameter.kind == PARAMETER_FLOAT) {
        WriteSeparator();
        WriteToken(ProjectKeywordText(KW_FLOAT));
        PutNumberToken(static_cast<const FloatParameter&>(parameter).value);
    }
    // Writes a word for each table entry that shares a bit with the parameter's flags, so a
    // parameter can carry several words or none.
    for (const auto& [word, flag] : kScaleWords) {
        if (!(parameter.flags & flag)) continue;
        WriteSeparator();
        WriteQuotedString(word);
    }
    CloseChunk();
}

// Starts at the parameter keyword and, on success, ends past the closing brace. The caller owns
// the result; null means that a part was missing or wrong and no parameter was made.
Parameter* ReadPlugInParameter()
{
    AdvanceToken();
    if (!ExpectOpenBrace()) return nullptr;
    std::string name;
    if (CurrentToken() == GPScan::SCONST_SY) {
        // The name is copied before the advance, because stringText goes with the current token
        // and a later string would replace it.
        name = ProjectReader.stringText;
        AdvanceToken();
    } else {
        ReadError(READ_ERROR_PLUGIN_PARAMETER);
        return nullptr;
    }
    if (CurrentToken() != GPScan::IDENT_SY) {
        ReadError(READ_ERROR_PLUGIN_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<Parameter> parameter;
    // LookupKeyword works on the current token, so the type has to be taken before stepping on to
    // the value.
    int32_t type = LookupKeyword();
    AdvanceToken();
    if (type == KW_INT) {
        int32_t value = 0;
        if (!ReadInt(&value)) return nullptr;
        auto p = std::make_unique<IntParameter>(name.c_str());
        p->SetValue(value);
        parameter = std::move(p);
    } else if (type == KW_FLOAT) {
        float value = 0;
        if (!ReadFloat(&value)) return nullptr;
        auto p = std::make_unique<FloatParameter>(name.c_str());
        p->SetValue(value);
        parameter = std::move(p);
    } else {
        ReadError(READ_ERROR_UNEXPECTED_TOKEN);
        return nullptr;
    }
    // Any number of scale words may follow, in any order. A string that is not in the table is
    // passed over without an error and sets no flag.
    while (CurrentToken() == GPScan::SCONST_SY && ReadIsGood()) {
        for (const auto& [word, flag] : kScaleWords)
            if (ProjectReader.stringText == word) parameter->flags |= flag;
        AdvanceToken();
    }
    if (CurrentToken() != GPScan::RBRACE_SY) {
        ReadError(READ_ERROR_PLUGIN_PARAMETER);
        return nullptr;
    }
    AdvanceToken();
    // The parameter is handed over only while the read is still good; otherwise the unique_ptr
    // frees it here.
    return ReadIsGood() ? parameter.release() : nullptr;
}

ComRec* ReadPlugInShape(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<ParametericPlugInCom>("<<unknown>>");
    // The lambda works through this plain pointer while made keeps ownership until the release at
    // the end. The shape keeps the placeholder name given above unless a plug-in chunk replaces
    // it.
    auto* p = made.get();
    ReadComponentBody(p, unnamed, COMMON_MATERIAL, [&](int32_t keyword) {
        switch (keyword) {
        case KW_PLUGIN: {
            AdvanceToken();
            std::string name;
            if (ReadStringValue(&name)) p->plugInName = name;
            return true;
        }
        case KW_SMOOTHANGLE: {
            AdvanceToken();
            float angle = 0;
            if (ReadFloatValue(&angle)) p->SetSmoothAngle(angle);
            return true;
        }
        case KW_WORKING:
        case KW_DIVISIONS: {
            AdvanceToken();
            int32_t level = 0;
            // Plug-in shapes store one level in each of these chunks, while a cube's divisions
            // chunk holds three numbers. The level from the file is passed through
            // SubdivisionLevelFromFile, together with the shape's maximum, before it is set.
            if (ReadIntValue(&level)) {
                level = SubdivisionLevelFromFile(level, ParametericPlugInCom::kMaxLevel);
                if (keyword == KW_WORKING) p->SetWorkingLevel(level);
                else p->SetRenderLevel(level);
                p->subdivide = 1;
            }
            return true;
        }
        case KW_PARAMETER:
            // The shape keeps a copy; a duplicate name is refused with a notice.
            if (std::unique_ptr<Parameter> parameter{ReadPlugInParameter()}) p->AddParameter(*parameter);
            // True even when no parameter came back: its tokens have been consumed, so the common
            // keys must not try the old keyword on what follows.
            return true;
        default: return false;
        }
    });
    // A shape whose body failed part way is still returned with what was read; the error itself
    // stays in the reader's state. The other component readers here end the same way.
    return made.release();
}

// -------------------------------------------------------------- primitives

ComRec* ReadSphere(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<SphereCom>();
    auto* s = made.get();
    ReadComponentBody(s, unnamed, COMMON_MATERIAL | COMMON_ORIENTATION, [&](int32_t keyword) {
        switch (keyword) {
        case KW_DIAMETER: {
            AdvanceToken();
            float d = 0;
            if (ReadFloatValue(&d)) {
                // The field is set directly, not through a setter, so the sphere has to be marked
                // for rebuilding here. FileDiameter turns an old file's radius into a diameter
                // first.
                s->diameter = FileDiameter(d);
                s->rebuild = 1;
            }
            return true;
        }
        case KW_GEODESIC: {
            AdvanceToken();
            int32_t level = 0;
            if (ReadIntValue(&level)) {
                // This chunk also switches the sphere to geodesic, and a longitude and latitude
                // chunk switches it back. If a file holds both, the later one decides the kind.
                s->SetGeodesicLevel(level);
                s->SetGeodesic(1);
            }
            return true;
        }
        case KW_LONGLAT: {
            AdvanceToken();
            int32_t lon = 0, lat = 0;
            if (ReadIntPairValue(&lon, &lat)) {
                s->SetLongitudeDivisions(lon);
                s->SetLatitudeDivisions(lat);
                s->SetGeodesic(0);
            }
            return true;
        }
        default: return false;
        }
    });
    return made.release();
}

ComRec* ReadCube(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<CubeCom>();
    auto* b = made.get();
    ReadComponentBody(b, unnamed, COMMON_MATERIAL | COMMON_ORIENTATION, [&](int32_t keyword) {
        // A cube's scale chunk holds its three edge sizes, the values WriteComponent takes from
        // size. Each triple is applied only when all three numbers were read.
        if (keyword == KW_SCALE) {
            AdvanceToken();
            float x = 0, y = 0, z = 0;
            if (ReadFloatTripleValue(&x, &y, &z)) b->SetSize(x, y, z);
            return true;
        }
        if (keyword == KW_DIVISIONS) {
            AdvanceToken();
            int32_t x = 0, y = 0, z = 0;
            if (ReadIntTripleValue(&x, &y, &z)) b->SetDivisions(x, y, z);
            return true;
        }
        return false;
    });
    return made.release();
}

ComRec* ReadCylinder(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<CylinderCom>();
    auto* y = made.get();
    // A cylinder read has no caps unless its chunk says so.
    y->capEnd = y->capStart = 0;
    ReadComponentBody(y, unnamed, COMMON_MATERIAL | COMMON_ORIENTATION, [&](int32_t keyword) {
        switch (keyword) {
        case KW_LENGTH: {
            AdvanceToken();
            float v = 0;
            if (ReadFloatValue(&v)) y->SetLength(v);
            return true;
        }
        case KW_DIAMETER:
        case KW_TOPDIAMETER: {
            AdvanceToken();
            float v = 0;
            if (ReadFloatValue(&v)) {
                // Converted first, then kept from going below zero: -1 in a version 49 file
                // becomes -2 and then 0. Zero itself is allowed, so one end can run to a point.
                v = std::max(FileDiameter(v), 0.0f);
                (keyword == KW_DIAMETER ? y->diameter : y->topDiameter) = v;
                y->rebuild = 1;
            }
            return true;
        }
        case KW_LONGLAT: {
            AdvanceToken();
            int32_t lon = 0, lat = 0;
            if (ReadIntPairValue(&lon, &lat)) {
                // Out-of-range counts are brought to the nearest limit: 2 by 0 becomes 3 by 1, and
                // 500 becomes 100. Fewer than three divisions around could not enclose any volume.
                y->SetLongitudeDivisions(std::clamp(lon, 3, 100));
                y->SetLatitudeDivisions(std::clamp(lat, 1, 100));
            }
            return true;
        }
        case KW_CAPEND:
        case KW_CAPSTART:
            // There is no AdvanceToken before this, because the skip begins at the keyword. The
            // cap is set only when the flag's chunk was really there.
            if (ReadSkippedFlag()) {
                (keyword == KW_CAPEND ? y->capEnd : y->capStart) = 1;
                y->rebuild = 1;
            }
            return true;
        default: return false;
        }
    });
    // Files before version 60 get both caps whatever their chunk said, which overrides the capless
    // start above.
    if (ProjectReader.FileVersion < 60) {
        y->capEnd = y->capStart = 1;
        y->rebuild = 1;
    }
    return made.release();
}

// -------------------------------------------------------------------- text

Project* ProjectBeingRead = nullptr;

ComRec* ReadTextCom(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<TextCom>();
    auto* t = made.get();
    // The font settings start from the project being read when there is one, otherwise from the
    // current project, and only if that project has a default font set. With neither, the TextCom
    // keeps the values it was created with.
    if (Project* p = ProjectBeingRead ? ProjectBeingRead : CurrentProject; p && p->defaultFontSet) {
        t->SetTypeface(p->typeface.c_str());
        t->size = p->fontSize;
        t->bold = p->bold;
        t->italic = p->italic;
    }
    // Collects the string during the loop; it reaches the component only through TypeChar below,
    // and only if the whole read was good.
    std::u16string text;
    ReadComponentBody(t, unnamed, COMMON_ORIENTATION, [&](int32_t keyword) {
        switch (keyword) {
        case KW_STRING: AdvanceToken(); ReadWideStringValue(&text); return true;
        case KW_TYPEFACE: {
            AdvanceToken();
            std::string face;
            if (ReadStringValue(&face)) t->SetTypeface(face.c_str());
            return true;
        }
        case KW_SIZE: {
            AdvanceToken();
            int32_t size = 0;
            if (ReadIntValue(&size)) t->size = size;
            return true;
        }
        case KW_BOLD:
        case KW_ITALIC:
            AdvanceToken();
            // The flag counts only when its braces are present and empty; ReadEmptyChunk expects
            // the keyword to have been passed already.
            if (ReadEmptyChunk()) (keyword == KW_BOLD ? t->bold : t->italic) = 1;
            return true;
        default: return false;
        }
    });
    // Typed once the face and size are known, whatever their order.
    if (ReadIsGood())
        for (char16_t ch : text) t->TypeChar(ch);
    return made.release();
}

// ------------------------------------------------------------------- image

ComRec* ReadImageCom(EditableScreen*, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<ImageCom>();
    auto* i = made.get();
    ReadComponentBody(i, unnamed, COMMON_ORIENTATION, [&](int32_t keyword) {
        switch (keyword) {
        case KW_FILE: {
            AdvanceToken();
            std::string path;
            if (!ReadStringValue(&path)) return true;
            // The name is set before the load is tried, and a failed load does not take it back,
            // so a missing picture does not cost the reference to it.
            i->SetImageFileName(path.c_str());
            std::string found = path;
            // The folder comes from the read's progress record and is passed to the loader along
            // with the file name. Without a progress record it is empty.
            std::string folder = ProjectReader.progress ? ProjectReader.progress->folder : std::string();
            // A picture that cannot be loaded is not a read error: the user gets a message and the
            // rest of the project is still read.
            if (auto image = LoadTextureImage(found, folder, false)) i->texture->SetImage(std::move(image), 0);
            else ShowMessage2("Can't open reference image file:", path.c_str());
            return true;
        }
        case KW_SIZE: {
            AdvanceToken();
            float w = 0, h = 0;
            if (ReadFloatPairValue(&w, &h)) {
                i->width = w;
                i->height = h;
            }
            return true;
        }
        case KW_ALPHA: {
            AdvanceToken();
            float a = 0;
            if (ReadFloatValue(&a)) {
                // Set directly on the field, so the image is marked for rebuilding by hand.
                i->alpha = a;
                i->rebuild = 1;
            }
            return true;
        }
        case KW_TRANSPARENT:
            AdvanceToken();
            if (ReadEmptyChunk()) i->transparent = 1;
            return true;
        default: return false;
        }
    });
    return made.release();
}

// ---------------------------------------------------------------- modifier

namespace {

// "{" name number "}" after the keyword parameter.
bool ReadModifierParameter(std::string* name, float* value)
{
    if (!ExpectOpenBrace()) return false;
    if (CurrentToken() != GPScan::SCONST_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    *name = ProjectReader.stringText;
    // The name has been copied by now, so it is fine to move on to the number. The outputs are
    // meaningful only when the function returns true, since the name may be filled in before the
    // number or the brace fails.
    AdvanceToken();
    return ReadFloat(value) && ExpectCloseBrace();
}

void SetModifierParameterByName(Modifier* modifier, const std::string& name, float value)
{
    // Indexes start at 1, as in the writer. A name the modifier does not have is ignored, so its
    // value is dropped and the other parameters still load.
    for (int index = 1; index <= modifier->GetParameterCount(); index++) {
        if (name == modifier->GetParameterName(index)) {
            modifier->SetParameter(index, value);
            return;
        }
    }
}

}  // namespace

// Called with the method keyword already consumed. The caller owns the result. Null means the
// opening part was wrong or the type name is unknown; an error found later, among the parameters,
// still returns the modifier with the values set so far.
Modifier* ReadModifierMethod()
{
    if (CurrentToken() != GPScan::LBRACE_SY) {
        ReadError(READ_ERROR_CLOSE_MISSING);
        return nullptr;
    }
    AdvanceToken();
    if (CurrentToken() != GPScan::IDENT_SY || LookupKeyword() != KW_MODIFIER) {
        ReadError(READ_ERROR_VALUE_MISSING);
        return nullptr;
    }
    AdvanceToken();
    if (CurrentToken() != GPScan::SCONST_SY) {
        ReadError(READ_ERROR_VALUE_MISSING);
        return nullptr;
    }
    // Zero stands for a type name that is not known. CreateModifier is not called then, and the
    // null pointer leads to the error below.
    int32_t kind = FindModifierKind(ProjectReader.stringText.c_str());
    std::unique_ptr<Modifier> modifier{kind ? CreateModifier(kind) : nullptr};
    if (!modifier) {
        ReadError(READ_ERROR_CLOSE_MISSING);
        return nullptr;
    }
    AdvanceToken();
    // Each parameter chunk replaces one value of the newly created modifier; parameters the file
    // does not mention keep their initial values. The loop ends at the closing brace, at the end
    // of the file or once the read is no longer good.
    while (ReadIsGood()) {
        int32_t token = CurrentToken();
        if (token == GPScan::RBRACE_SY) {
            AdvanceToken();
            break;
        }
        if (token == GPScan::EOF_SY) {
            ReadError(READ_ERROR_CLOSE_MISSING);
            break;
        }
        if (token == GPScan::IDENT_SY && LookupKeyword() == KW_PARAMETER) {
            AdvanceToken();
            std::string name;
            float value = 0;
            if (ReadModifierParameter(&name, &value)) SetModifierParameterByName(modifier.get(), name, value);
            continue;
        }
        if (token != GPScan::IDENT_SY) AdvanceToken();
        ReadError(READ_ERROR_VALUE_MISSING);
    }
    return modifier.release();
}

ComRec* ReadModifierCom(EditableScreen* owner, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<ModifierCom>();
    auto* m = made.get();
    // Set once any component has been read, even one that is then deleted because the owner is not
    // an object, so a second component is an error in both cases.
    bool holdsComponent = false;
    ReadComponentBody(m, unnamed, COMMON_ORIENTATION, [&](int32_t keyword) {
        // A modifier deforms one component; a second one would take the first
        // one's place and leave it in no list.
        if (holdsComponent && CurrentToken() == GPScan::IDENT_SY && IsComponentKeyword(keyword)) {
            // With a sphere and then a cube inside one modifier, the sphere is bound and the cube
            // stops here before any of it is read.
            ReadError(READ_ERROR_SECOND_COMPONENT);
            return true;
        }
        // For a keyword that is not a component's, ReadComponent returns null without consuming
        // anything, so the switch below still finds its key as the current token.
        if (ComRec* bound = ReadComponent(owner, unnamed)) {
            holdsComponent = true;
            if (IsObject(owner)) {
                auto* object = static_cast<Object*>(owner);
                // The component joins the object's list before it is bound, so the object already
                // holds it when the modifier refers to it.
                object->AddComponent(bound);
                m->Bind(object, bound);
            } else {
                // Without an object there is no list to keep the component in, so it is freed here
                // and the modifier stays unbound.
                delete bound;
            }
            return true;
        }
        // Null from ReadComponent may also mean it failed inside the component. The key then
        // counts as handled, so that nothing tries to interpret the tokens left over.
        if (!ReadIsGood()) return true;
        switch (keyword) {
        case KW_LENGTH:
        case KW_DIAMETER: {
            AdvanceToken();
            float v = 0;
            if (ReadFloatValue(&v)) {
                if (keyword == KW_LENGTH) m->SetLength(v);
                else m->SetDiameter(v);
            }
            return true;
        }
        case KW_SEGMENTS: {
            AdvanceToken();
            int32_t n = 0;
            if (ReadIntValue(&n)) m->SetSegments(n);
            return true;
        }
        case KW_METHOD:
            AdvanceToken();
            // On null the ModifierCom keeps whatever modifier it already had.
            if (Modifier* modifier = ReadModifierMethod()) m->SetModifier(modifier);
            return true;
        default: return false;
        }
    });
    return made.release();
}

// ------------------------------------------------------------------- group

ComRec* ReadGroup(EditableScreen* owner, UnnamedMaterialList* unnamed)
{
    if (!OpenComponent()) return nullptr;
    // Out of memory part way frees the component.
    auto made = std::make_unique<GroupCom>();
    auto* g = made.get();
    ReadComponentBody(g, unnamed, COMMON_MATERIAL | COMMON_ORIENTATION, [&](int32_t) {
        // Every key is first tried as a member; the keyword argument is not needed, as
        // ReadComponent looks it up itself. A nested group comes back complete, with its own
        // members already moved into it.
        ComRec* member = ReadComponent(owner, unnamed);
        // Null in a good read means the key is not a member, and false passes it on to the common
        // keys. After an error, true keeps the common keys away from the remaining tokens.
        if (!member) return !ReadIsGood();
        // Members are kept only in objects; a bone's group reads and drops them.
        if (IsObject(owner)) static_cast<Object*>(owner)->MoveComponentIntoGroup(member, g);
        else delete member;
        return true;
    });
    // The members were moved in during the loop, before the group itself has been given to anyone;
    // placing the group is left to the caller.
    return made.release();
}
