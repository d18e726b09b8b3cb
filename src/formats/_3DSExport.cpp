// The 3D Studio writer: everything that has a mesh, as triangle meshes in
// world coordinates under one MDATA chunk, with the materials they use.
#include "formats/_3DSformat.h"

#include "anim/scene/Element.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/Material.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Named objects may refer to objects holding named objects: a loop of
// references ends here.
constexpr int kMaxReferenceDepth = 32;
constexpr uint16_t kFaceFlags = 0x0407;
constexpr uint16_t kPointFlags = 0x0700;
// The largest count a 16-bit count field can hold. Points and triangles are both checked against
// it in Write before anything of the mesh reaches the file.
constexpr uint32_t kMaxCount = 65535;

// One mesh to write: its name, its mesh (owned when it was made for the
// export), the frame that takes its points to world coordinates, and the
// object whose materials its slots may name.
struct Part3DS {
    // Taken unchanged from the component and may be empty or repeated. It feeds the error messages
    // and the search for a unique name.
    std::string sourceName;
    // Empty until Write gives the part its unique name, so WriteKeyframer, which refers to parts
    // by this name, has to run after the meshes are written.
    std::string writtenName;
    // Points either into the component's own mesh, which must then outlive the export, or at the
    // mesh held by made. Moving the part keeps it valid, because moving a unique_ptr does not move
    // the mesh it owns.
    const SimpleSolid* mesh = nullptr;
    std::unique_ptr<SimpleSolid> made;
    Float4x4 frame;
    // May be null, in which case a slot that gives only a material name is looked up among the
    // project's global materials alone.
    Object* owner = nullptr;
    bool keyframed = false;
};

// Pairs a material with its name in the file. Both the material entry and the face groups of the
// meshes use this name, so the two agree even after the name was shortened or numbered.
struct OutMaterial3DS {
    Material* material = nullptr;
    std::string writtenName;
};

// Works in two stages: the Collect methods gather parts with their world frames without touching
// the file, then a single call of Write names, checks and writes them. Write failures are only
// counted through the errors pointer and writing goes on, so the caller has to look at the count
// at the end.
class Writer3DS {
public:
    Writer3DS(FILE* output, Project* owner, int32_t* errorCount) : file(output), project(owner), errors(errorCount) {}

    void CollectComponents(ComRec* first, const Float4x4& parent, Object* owner, int depth);
    void CollectBones(Bone* first, const Float4x4& placement);
    void CollectElements(Element* first, const Float4x4& parent);
    void Write(bool onlyVersion);

private:
    void AddPart(const char* name, const SimpleSolid* mesh, std::unique_ptr<SimpleSolid> made,
                 const Float4x4& frame, Object* owner, bool keyframed);
    void CollectMaterials();
    Material* SlotMaterial(const Part3DS& part, int slot) const;
    const OutMaterial3DS* FindRecord(const Material* material) const;

    // Chunk writing: a chunk is opened with a zero length that EndChunk
    // fills in once its contents are written.
    void Bytes(const void* data, size_t count);
    void U8(uint8_t v) { Bytes(&v, 1); }
    // The low byte goes first whatever the byte order of the machine: 0x0407 is written as 07 04.
    // U32 does the same with four bytes.
    void U16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    // The bits are copied with memcpy because reading a float through an integer pointer would be
    // undefined behaviour in C++. The value then gets the same byte order as the integers.
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    // The extra byte is the terminating zero, by which a reader finds the end of the text, as no
    // length is stored.
    void String(const std::string& text) { Bytes(text.c_str(), text.size() + 1); }
    long BeginChunk(uint16_t id);
    void EndChunk(long start);
    void WriteVersionChunk(uint16_t id);
    void WriteFloatChunk(uint16_t id, float value);
    void WriteStringChunk(uint16_t id, const std::string& text);
    void WriteColor24(uint16_t id, const ColorRGBA& colour);
    void WritePercentage(uint16_t id, int percent);
    void WriteMeshMatrix();
    void WriteMaterials();
    void WriteTriMesh(const Part3DS& part, const SimpleSolid& mesh, uint32_t triangles);
    void WriteKeyframer();

    FILE* file;
    Project* project;
    int32_t* errors;
    std::vector<Part3DS> parts;
    std::vector<OutMaterial3DS> materials;
};

// ------------------------------------------------------------ chunks

void Writer3DS::Bytes(const void* data, size_t count)
{
    if (std::fwrite(data, 1, count, file) != count) ++*errors;
}

// Returns the file position of the chunk's header, which the matching EndChunk needs. Chunks nest,
// so an inner chunk has to be ended before the one around it, or the outer length would miss part
// of its contents.
long Writer3DS::BeginChunk(uint16_t id)
{
    const long start = std::ftell(file);
    if (start < 0) ++*errors;
    U16(id);
    U32(0);
    return start;
}

void Writer3DS::EndChunk(long start)
{
    // The length counts the six header bytes too. A version chunk is 2 + 4 + 4 = 10 bytes long,
    // and a colour chunk is 6 for its own header plus 9 for the inner chunk, 15 in all.
    const long end = std::ftell(file);
    // Skips the two id bytes to reach the length field. A start of -1 from a failed BeginChunk is
    // caught here, so no length is written at a wrong place.
    if (end < 0 || start < 0 || std::fseek(file, start + 2, SEEK_SET) != 0) {
        ++*errors;
        return;
    }
    U32(static_cast<uint32_t>(end - start));
    // Goes back to the end of the contents. Without this the next chunk would overwrite the data
    // just after the length field.
    if (std::fseek(file, end, SEEK_SET) != 0) ++*errors;
}

void Writer3DS::WriteVersionChunk(uint16_t id)
{
    const long at = BeginChunk(id);
    U32(3);
    EndChunk(at);
}

void Writer3DS::WriteFloatChunk(uint16_t id, float value)
{
    const long at = BeginChunk(id);
    F32(value);
    EndChunk(at);
}

void Writer3DS::WriteStringChunk(uint16_t id, const std::string& text)
{
    const long at = BeginChunk(id);
    String(text);
    EndChunk(at);
}

void Writer3DS::WriteColor24(uint16_t id, const ColorRGBA& colour)
{
    const long at = BeginChunk(id);
    const long inner = BeginChunk(CHUNK_3DS_COLOR_24);
    U8(colour.r);
    U8(colour.g);
    U8(colour.b);
    EndChunk(inner);
    EndChunk(at);
}

void Writer3DS::WritePercentage(uint16_t id, int percent)
{
    const long at = BeginChunk(id);
    const long inner = BeginChunk(CHUNK_3DS_INT_PERCENTAGE);
    // Callers may pass values outside the range, such as a factor above 1 turned into a
    // percentage. They are clamped to 0 to 100 before the cast, since a negative number would
    // otherwise wrap to a large unsigned one.
    U16(static_cast<uint16_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent));
    EndChunk(inner);
    EndChunk(at);
}

void Writer3DS::WriteMeshMatrix()
{
    // The points are written in world coordinates: the identity.
    const long at = BeginChunk(CHUNK_3DS_MESH_MATRIX);
    const float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float v : rows) F32(v);
    EndChunk(at);
}

// ------------------------------------------------------------ what is written

void Writer3DS::AddPart(const char* name, const SimpleSolid* mesh, std::unique_ptr<SimpleSolid> made,
                        const Float4x4& frame, Object* owner, bool keyframed)
{
    // A component that yields no mesh is dropped here, so the later stages can use part.mesh
    // without testing it.
    if (!mesh) return;
    Part3DS part;
    part.sourceName = name ? name : "";
    part.mesh = mesh;
    part.made = std::move(made);
    part.frame = frame;
    part.owner = owner;
    part.keyframed = keyframed;
    parts.push_back(std::move(part));
}

void Writer3DS::CollectComponents(ComRec* first, const Float4x4& parent, Object* owner, int depth)
{
    // Groups and named objects both add one to the depth. Lists at depths 0 to 32 are walked and
    // deeper ones are left out without an error.
    if (depth > kMaxReferenceDepth) return;
    for (ComRec* c = first; c; c = c->NextComponent()) {
        Float4x4 base;
        c->GetBaseTransform(base);
        // With row vectors the left matrix acts first: the component's own placement, then its
        // parent's. A component moved by (1, 0, 0) inside a group moved by (0, 5, 0) has its
        // origin at (1, 5, 0).
        const Float4x4 frame = Float4x4::Multiply(base, parent);
        switch (c->kind) {
        // These kinds, when met here, are the ones marked for a keyframer node. Modifiers,
        // subdivision surfaces and combined meshes are written as meshes without one.
        case SHAPE_SPHERE:
        case SHAPE_CUBE:
        case SHAPE_MESH:
        case SHAPE_CYLINDER:
        case SHAPE_PLUGIN: AddPart(c->GetName(), c->RebuildIfNeeded(), nullptr, frame, owner, true); break;
        case SHAPE_MODIFIER:
            AddPart(c->GetName(), c->RebuildIfNeeded(), nullptr, frame, nullptr, false);
            break;
        case SHAPE_SUBDIVISION: AddPart(c->GetName(), c->RebuildIfNeeded(), nullptr, frame, owner, false); break;
        case SHAPE_GROUP:
            // Members are collected as separate parts under the group's frame. They get no owner,
            // so their named materials are sought in the project only.
            CollectComponents(static_cast<GroupCom*>(c)->members, frame, nullptr, depth + 1);
            break;
        case SHAPE_NAMED: {
            auto* named = static_cast<NamedObjectCom*>(c);
            if (named->skinningMode != SKINNING_NONE) {
                std::unique_ptr<SimpleSolid> combined = named->BuildCombinedMesh();
                // The raw pointer is read before the move because the order in which function
                // arguments are evaluated is not fixed. Reading it within the call could give
                // null.
                const SimpleSolid* mesh = combined.get();
                AddPart(c->GetName(), mesh, std::move(combined), frame, named->object, false);
            } else if (named->object) {
                Float4x4 scaled = frame;
                // Only the three axis rows are scaled, so the object grows about its own origin
                // and stays in place. With scale 2 and a frame moved by (10, 0, 0), the point (1,
                // 0, 0) goes to (12, 0, 0).
                if (named->scale != 1.0f)
                    for (int r = 0; r < 3; r++)
                        for (int k = 0; k < 3; k++) scaled.At(r, k) *= named->scale;
                CollectComponents(named->object->FirstComponent(), scaled, nullptr, depth + 1);
            }
            break;
        }
        default: break;  // paths, texts and images have no mesh to write
        }
    }
}

void Writer3DS::CollectBones(Bone* first, const Float4x4& placement)
{
    // Depth first without recursion: a bone, its children, then its siblings.
    std::vector<Bone*> stack;
    for (Bone* b = first; b; b = static_cast<Bone*>(b->next)) stack.push_back(b);
    // The back of the vector is taken first, so the list is reversed to visit the first bone
    // first. The children below are pushed in reverse for the same reason.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        Bone* bone = stack.back();
        stack.pop_back();
        // The posed frame the figure draws the bone's components in.
        Float4x4 frame;
        Bone::BuildMatrix(bone, &frame, false);
        // Only the placement of the whole figure is added here. No frame is handed from a bone to
        // its children in this walk; each bone's frame comes from BuildMatrix alone.
        CollectComponents(bone->components, Float4x4::Multiply(frame, placement), nullptr, 0);
        std::vector<Bone*> children;
        for (Bone* child = bone->firstChild; child; child = static_cast<Bone*>(child->next)) children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void Writer3DS::CollectElements(Element* first, const Float4x4& parent)
{
    for (Element* e = first; e; e = static_cast<Element*>(e->next)) {
        // Scale, then the orientation, then the position, as the scene draws.
        Float4x4 frame;
        // The steps depend on this order: the orientation fills the matrix, the scale multiplies
        // its axis rows, and the position then goes into the last row unscaled. Scaling changes
        // nothing in the position.
        e->relativeOrientation.ToMatrix(frame);
        if (e->scale != 1.0f)
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++) frame.At(r, k) *= e->scale;
        frame.At(3, 0) = e->position.x;
        frame.At(3, 1) = e->position.y;
        frame.At(3, 2) = e->position.z;
        frame = Float4x4::Multiply(frame, parent);
        if (e->kind == ELEMENT_OBJECT) {
            if (Object* source = static_cast<EObject*>(e)->Source())
                CollectComponents(source->FirstComponent(), frame, source, 0);
        } else if (e->kind == ELEMENT_FIGURE) {
            auto* figureElement = static_cast<EFigure*>(e);
            // The element's own instance is preferred, and the figure it refers to serves only
            // when there is none. An element with neither adds no parts, but its children are
            // still visited.
            Figure* figure = figureElement->instance ? figureElement->instance.get() : figureElement->figure;
            if (figure) CollectBones(figure->root, frame);
        }
        // Children inherit the full frame of this element, scale included. This runs for elements
        // of every kind, so one that has no mesh still places what hangs below it.
        CollectElements(e->firstChild, frame);
    }
}

// Looks for a material in order of closeness: the one attached to the slot, then one of that name
// in the owner, then in the project. Null means that the slot's triangles get no material group.
Material* Writer3DS::SlotMaterial(const Part3DS& part, int slot) const
{
    if (Material* material = part.mesh->GetMaterialN(slot)) return material;
    const char* name = part.mesh->GetMaterialNameN(slot);
    if (!name) return nullptr;
    if (part.owner)
        if (Material* material = part.owner->FindMaterial(name)) return material;
    return project ? FindMaterialByName(project->globalMaterials, name) : nullptr;
}

// Compares pointers, not names, so two materials with equal names keep separate records. A null
// material finds nothing, because CollectMaterials stores no null. The result points into the
// vector and is valid only while no record is added.
const OutMaterial3DS* Writer3DS::FindRecord(const Material* material) const
{
    for (const OutMaterial3DS& record : materials)
        if (record.material == material) return &record;
    return nullptr;
}

std::string UniqueName(const std::string& source, int maxLength, const std::unordered_set<std::string>& taken)
{
    return MakeUnique3DSName(source, maxLength, [&](const std::string& name) { return taken.count(name) != 0; });
}

void Writer3DS::CollectMaterials()
{
    // Material names have to be unique among themselves only; mesh names are kept in a set of
    // their own in Write.
    std::unordered_set<std::string> names;
    for (const Part3DS& part : parts)
        for (int slot = 0; slot < part.mesh->materialCount; slot++) {
            Material* material = SlotMaterial(part, slot);
            if (!material || FindRecord(material)) continue;
            OutMaterial3DS record;
            record.material = material;
            record.writtenName = UniqueName(material->name, kMax3DSMaterialName, names);
            names.insert(record.writtenName);
            materials.push_back(record);
        }
}

void Writer3DS::WriteMaterials()
{
    for (const OutMaterial3DS& record : materials) {
        const MaterialProperties& p = *record.material->front;
        const long entry = BeginChunk(CHUNK_3DS_MAT_ENTRY);
        WriteStringChunk(CHUNK_3DS_MAT_NAME, record.writtenName);
        WriteColor24(CHUNK_3DS_MAT_AMBIENT, p.ambientColor);
        WriteColor24(CHUNK_3DS_MAT_DIFFUSE, p.diffuseColor);
        WriteColor24(CHUNK_3DS_MAT_SPECULAR, p.specularColor);
        // The shininess percentage s stands for the phong size 2^(s / 15).
        int shininess = 0;
        // Sizes below 1 would give a negative logarithm and stay at 0, and sizes above 100 are cut
        // to 100. Between them the result is rounded: a size of 8 gives 15 · 3 = 45, and a size of
        // 100 gives 99.7, which becomes 100.
        if (p.phongSize > 100.0f)
            shininess = 100;
        else if (p.phongSize >= 1.0f)
            shininess = static_cast<int>(15.0 * std::log2(p.phongSize) + 0.5);
        WritePercentage(CHUNK_3DS_MAT_SHININESS, shininess);
        WritePercentage(CHUNK_3DS_MAT_SHIN2PCT, static_cast<int>(p.specularFactor * 100.0f + 0.5f));
        // Alpha is opacity, so it is turned round, and adding 128 rounds the division by 255.
        // Alpha 255 gives 0, alpha 128 gives 12828 / 255 = 50 and alpha 0 gives 100.
        WritePercentage(CHUNK_3DS_MAT_TRANSPARENCY, (100 * (255 - p.diffuseColor.a) + 128) / 255);
        WritePercentage(CHUNK_3DS_MAT_XPFALL, 0);
        WritePercentage(CHUNK_3DS_MAT_REFBLUR, 0);
        WritePercentage(CHUNK_3DS_MAT_SELF_ILPCT, static_cast<int>(p.emissiveFactor * 100.0f + 0.5f));
        WriteFloatChunk(CHUNK_3DS_MAT_WIRESIZE, 1.0f);
        const TextureChannel* channel = p.GetTextureChannel(CHANNEL_DIFFUSE);
        TextureObject* texture =
            channel && channel->inUse && project ? project->FindTexture(channel->textureName.c_str()) : nullptr;
        if (texture) {
            std::string name, extension;
            SplitPath(texture->GetFileName(0).c_str(), nullptr, &name, &extension);
            if (!name.empty()) {
                const long map = BeginChunk(CHUNK_3DS_MAT_TEXMAP);
                // Only the file name and its extension are stored, without the folder. A texture
                // whose name part is empty gets no map chunk at all.
                WriteStringChunk(CHUNK_3DS_MAT_MAPNAME, extension.empty() ? name : name + "." + extension);
                EndChunk(map);
            }
        }
        EndChunk(entry);
    }
}

void Writer3DS::WriteTriMesh(const Part3DS& part, const SimpleSolid& mesh, uint32_t triangles)
{
    const long object = BeginChunk(CHUNK_3DS_N_TRI_OBJECT);
    const int n = mesh.pointCount;

    long at = BeginChunk(CHUNK_3DS_POINT_ARRAY);
    U16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; i++) {
        // Turns the y-up model into z-up: (1, 2, 3) is written as (1, -3, 2). This is a rotation,
        // not a mirroring, so it does not change the winding of the faces.
        const Point3 p = part.frame.TransformPoint(mesh.points[i]);
        F32(p.x);
        F32(-p.z);
        F32(p.y);
    }
    EndChunk(at);

    // Each point takes the coordinate of the last textured corner using it.
    std::vector<int32_t> pointTexCoord(size_t(n), -1);
    bool anyTextured = false;
    for (int f = 0; f < mesh.faceCount; f++) {
        if (!(mesh.GetFaceFlags(f) & FACE_HAS_TEXCOORDS)) continue;
        anyTextured = true;
        for (int k = 0; k < mesh.GetFaceEdgeCount(f); k++) {
            const int p = mesh.GetFacePoint(f, k);
            if (p >= 0 && p < n) pointTexCoord[size_t(p)] = mesh.GetFaceCornerTexCoord(f, k);
        }
    }
    if (anyTextured) {
        at = BeginChunk(CHUNK_3DS_TEX_VERTS);
        U16(static_cast<uint16_t>(n));
        for (int i = 0; i < n; i++) {
            Point2 uv;
            const int t = pointTexCoord[size_t(i)];
            // Every point needs an entry to keep the two arrays in step, so a point without a
            // usable coordinate is written as (0, 0).
            if (t < 0 || !mesh.GetTexCoord(t, uv)) uv = Point2{};
            F32(uv.x);
            F32(uv.y);
        }
        EndChunk(at);
    }

    at = BeginChunk(CHUNK_3DS_POINT_FLAG_ARRAY);
    U16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; i++) U16(kPointFlags);
    EndChunk(at);
    WriteMeshMatrix();
    at = BeginChunk(CHUNK_3DS_MESH_COLOR);
    U8(0);
    EndChunk(at);

    // This chunk stays open until the material groups and smoothing data are written, because they
    // are nested in it and count towards its length.
    const long faces = BeginChunk(CHUNK_3DS_FACE_ARRAY);
    // The count precedes the triangles, so it must equal the number the loop below writes. Write
    // computes it from the same mesh with the same rule: corners - 2 for a face with at least
    // three corners.
    U16(static_cast<uint16_t>(triangles));
    std::vector<int32_t> triangleSlot;
    triangleSlot.reserve(triangles);
    for (int f = 0; f < mesh.faceCount; f++) {
        const int corners = mesh.GetFaceEdgeCount(f);
        if (corners < 3) continue;
        int slot = mesh.GetFaceMaterial(f);
        // A face with an invalid slot is put in slot 0. If the mesh has no slots at all, the loop
        // over the slots does nothing and no group is written.
        if (slot < 0 || slot >= mesh.materialCount) slot = 0;
        const int p0 = mesh.GetFacePoint(f, 0);
        // Splits the face into a fan around its first point, with the corner order reversed. A
        // quad 0 1 2 3 becomes the triangles 2 1 0 and 3 2 0.
        for (int k = 2; k < corners; k++) {
            U16(static_cast<uint16_t>(mesh.GetFacePoint(f, k)));
            U16(static_cast<uint16_t>(mesh.GetFacePoint(f, k - 1)));
            U16(static_cast<uint16_t>(p0));
            U16(kFaceFlags);
            triangleSlot.push_back(slot);
        }
    }
    for (int slot = 0; slot < mesh.materialCount; slot++) {
        std::vector<uint16_t> mine;
        // Groups list triangles by their position in the face array, so triangleSlot must hold one
        // entry per written triangle in the same order. Indices fit 16 bits because the mesh has
        // at most 65535 triangles.
        for (size_t t = 0; t < triangleSlot.size(); t++)
            if (triangleSlot[t] == slot) mine.push_back(static_cast<uint16_t>(t));
        const OutMaterial3DS* record = FindRecord(SlotMaterial(part, slot));
        if (mine.empty() || !record || record->writtenName.empty()) continue;
        at = BeginChunk(CHUNK_3DS_MSH_MAT_GROUP);
        String(record->writtenName);
        U16(static_cast<uint16_t>(mine.size()));
        for (uint16_t t : mine) U16(t);
        EndChunk(at);
    }
    at = BeginChunk(CHUNK_3DS_SMOOTH_GROUP);
    // One 32-bit mask per triangle. All share the value 1, which puts the whole mesh in the same
    // smoothing group.
    for (size_t t = 0; t < triangleSlot.size(); t++) U32(1);
    EndChunk(at);
    EndChunk(faces);
    EndChunk(object);
}

void Writer3DS::WriteKeyframer()
{
    const long kf = BeginChunk(CHUNK_3DS_KFDATA);
    long at = BeginChunk(CHUNK_3DS_KFHDR);
    U16(5);
    String("MAXSCENE");
    U32(100);
    EndChunk(at);
    at = BeginChunk(CHUNK_3DS_KFSEG);
    U32(0);
    U32(100);
    EndChunk(at);
    at = BeginChunk(CHUNK_3DS_KFCURTIME);
    U32(0);
    EndChunk(at);
    // Ids run without gaps over the nodes that are written; parts skipped below do not use one up.
    int nodeId = 0;
    for (const Part3DS& part : parts) {
        if (!part.keyframed || part.writtenName.empty()) continue;
        const long node = BeginChunk(CHUNK_3DS_OBJECT_NODE_TAG);
        at = BeginChunk(CHUNK_3DS_NODE_ID);
        U16(static_cast<uint16_t>(nodeId));
        EndChunk(at);
        at = BeginChunk(CHUNK_3DS_NODE_HDR);
        String(part.writtenName);
        U16(0x4000);
        U16(0x4000);
        U16(0xFFFF);  // no parent
        EndChunk(at);
        at = BeginChunk(CHUNK_3DS_PIVOT);
        for (int i = 0; i < 3; i++) F32(0.0f);
        EndChunk(at);
        // Each track holds a single key that leaves the mesh where it is: position 0, rotation 0
        // and scale 1. The points are already in world coordinates, so any other value would move
        // them a second time.
        for (uint16_t track : {CHUNK_3DS_POS_TRACK_TAG, CHUNK_3DS_ROT_TRACK_TAG, CHUNK_3DS_SCL_TRACK_TAG}) {
            at = BeginChunk(track);
            for (uint16_t word : {0, 0, 0, 0, 0, 1, 0}) U16(word);
            U16(0);  // frame 0
            U32(0);  // key flags
            // A rotation key has four floats, an angle followed by an axis, where the other two
            // tracks have three.
            if (track == CHUNK_3DS_ROT_TRACK_TAG) F32(0.0f);
            const float value = track == CHUNK_3DS_SCL_TRACK_TAG ? 1.0f : 0.0f;
            for (int i = 0; i < 3; i++) F32(value);
            EndChunk(at);
        }
        EndChunk(node);
        nodeId++;
    }
    EndChunk(kf);
}

// With onlyVersion the file is just the main chunk, the data chunk and their version numbers.
// Otherwise the order matters: parts are filtered first, then materials are collected and written,
// and the meshes that name them follow.
void Writer3DS::Write(bool onlyVersion)
{
    const long main = BeginChunk(CHUNK_3DS_MAIN);
    WriteVersionChunk(CHUNK_3DS_VERSION);
    const long mdata = BeginChunk(CHUNK_3DS_MDATA);
    WriteVersionChunk(CHUNK_3DS_MESH_VERSION);
    if (!onlyVersion) {
        // A mesh whose counts do not fit the format's 16 bits is left out
        // (its counts would not match its data) and fails the export.
        std::vector<uint32_t> triangleCounts;
        // Holds the split copies until the end of the export, since keptMeshes points at them. It
        // is indexed like the original parts, not like the kept ones.
        std::vector<std::unique_ptr<SimpleSolid>> split(parts.size());
        std::vector<Part3DS> kept;
        std::vector<const SimpleSolid*> keptMeshes;
        for (size_t i = 0; i < parts.size(); i++) {
            Part3DS& part = parts[i];
            const SimpleSolid* mesh = part.mesh;
            // Works on a clone to leave the model's own mesh unchanged. It is made before the
            // counting, so the limits and the written counts refer to the mesh that goes into the
            // file.
            if (SplitTextured3DSPoints) {
                split[i] = mesh->Clone();
                split[i]->SplitTexturedPoints();
                mesh = split[i].get();
            }
            uint32_t triangles = 0;
            for (int f = 0; f < mesh->faceCount; f++) {
                const int corners = mesh->GetFaceEdgeCount(f);
                if (corners >= 3) triangles += uint32_t(corners - 2);
            }
            if (uint32_t(mesh->pointCount) > kMaxCount) {
                ShowMessage2("Cannot export to the .3ds format because this part of the model contains more than "
                             "65535 points:",
                             part.sourceName.c_str());
                ++*errors;
                continue;
            }
            if (triangles > kMaxCount) {
                ShowMessage2("Cannot export to the .3ds format because converting this part of the model creates "
                             "more than 65535 triangles",
                             part.sourceName.c_str());
                ++*errors;
                continue;
            }
            // The three vectors grow together, so that index i means the same part in each of
            // them. A rejected part must reach none of them.
            triangleCounts.push_back(triangles);
            keptMeshes.push_back(mesh);
            kept.push_back(std::move(part));
        }
        // Rejected parts go away here, before the materials are collected, so a material used only
        // by them is not written.
        parts = std::move(kept);
        CollectMaterials();
        WriteMaterials();
        WriteFloatChunk(CHUNK_3DS_MASTER_SCALE, 1.0f);
        std::unordered_set<std::string> names;
        for (size_t i = 0; i < parts.size(); i++) {
            Part3DS& part = parts[i];
            // Names are given in the order of collection: the first part of a name keeps it and
            // later ones get digits. Two parts called Cube become Cube and Cu00.
            part.writtenName = UniqueName(part.sourceName, kMax3DSObjectName, names);
            names.insert(part.writtenName);
            const long named = BeginChunk(CHUNK_3DS_NAMED_OBJECT);
            String(part.writtenName);
            WriteTriMesh(part, *keptMeshes[i], triangleCounts[i]);
            EndChunk(named);
        }
    }
    EndChunk(mdata);
    if (Dummy3DSKData && !onlyVersion) WriteKeyframer();
    EndChunk(main);
}

// The frame shared by the four exports: the file opened, the items collected
// by the caller's function, the whole written, the file closed.
bool Export(_3DSformat& format, const char* path, Project* project, bool onlyVersion,
            const std::function<void(Writer3DS&)>& collect)
{
    // The count belongs to the format object and is reset for each export. The writer adds to it
    // through a pointer, so it covers opening to closing.
    format.writeErrors = 0;
    FILE* file = format.OpenBinaryFile(path, true);
    if (!file) {
        ShowMessage2("Can't open file:", path ? path : "");
        return false;
    }
    {
        Writer3DS writer(file, project, &format.writeErrors);
        collect(writer);
        writer.Write(onlyVersion);
    }
    // Buffered data may fail to reach the disk only at this point, for example when it is full, so
    // the result is decided after closing.
    if (format.CloseBinaryFile() != 0) format.writeErrors++;
    return format.writeErrors == 0;
}

} // namespace

std::string MakeUnique3DSName(const std::string& source, int maxLength,
                              const std::function<bool(const std::string&)>& taken)
{
    // The shortened name is tried first. With a limit of 10, LongCylinder becomes LongCylind, and
    // if that is taken, LongCyli00.
    std::string name = source.substr(0, size_t(maxLength > 0 ? maxLength : 0));
    if (!taken(name)) return name;
    // Two digits in place of the last two characters (after a name shorter
    // than that); when all hundred are taken, one character fewer.
    for (std::string stem = name;; stem.pop_back()) {
        const std::string head = stem.size() >= 2 ? stem.substr(0, stem.size() - 2) : stem;
        for (int i = 0; i < 100; i++) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02d", i);
            const std::string candidate = (head + digits).substr(0, size_t(maxLength));
            if (!taken(candidate)) return candidate;
        }
        // Leaves before the loop's pop_back, which must not be called on an empty string.
        if (stem.empty()) break;
    }
    // Every two-digit form is taken: longer numbers, as long as the limit allows.
    for (long i = 100;; i++) {
        const std::string candidate = std::to_string(i);
        // Ends the search once the numbers have outgrown the limit; otherwise it could run on
        // without a result.
        if (int(candidate.size()) > maxLength) return candidate;
        if (!taken(candidate)) return candidate;
    }
}

bool _3DSformat::ExportObjectBinary(const char* path, Project* project, Object* object)
{
    return Export(*this, path, project, false, [&](Writer3DS& writer) {
        // The object is passed as owner so that material names in its top-level components are
        // resolved among its own materials first. With a null object the file is still written,
        // with no meshes.
        if (object) writer.CollectComponents(object->FirstComponent(), Float4x4{}, object, 0);
    });
}

bool _3DSformat::ExportFigure(const char* path, Project* project, Figure* figure)
{
    return Export(*this, path, project, false, [&](Writer3DS& writer) {
        if (figure) writer.CollectBones(figure->root, Float4x4{});
    });
}

bool _3DSformat::ExportSequence(const char* path, Project* project, Sequence* sequence)
{
    // A missing sequence or a sequence without a figure gives a file with version data only.
    Figure* figure = sequence ? sequence->figure : nullptr;
    return Export(*this, path, project, figure == nullptr, [&](Writer3DS& writer) {
        if (figure) writer.CollectBones(figure->root, Float4x4{});
    });
}

bool _3DSformat::ExportSceneBinary(const char* path, Project* project, Scene* scene)
{
    return Export(*this, path, project, false, [&](Writer3DS& writer) {
        if (scene && scene->root) writer.CollectElements(scene->root, Float4x4{});
    });
}

// Created on the first call and shared by all callers. Its error count is reused by each export,
// so two exports must not run on it at the same time.
_3DSformat& The3DSFormat()
{
    static _3DSformat format;
    return format;
}
