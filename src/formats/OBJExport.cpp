// The OBJ writer: every mesh of an object in object coordinates, its faces
// grouped by material, and the materials they use written once each into a
// library beside the file.
#include "formats/OBJformat.h"

#include "draw/Material.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/Object.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

const char kOBJVersionText[] = "1.01 Build 1.01.1395";
const char kOBJDefaultWrittenName[] = "___default___";
// Groups nest no deeper than any real object does.
constexpr int kOBJMaxGroupDepth = 64;

// A name inside a comment or a statement: a line break would start a
// statement of its own, so control characters are left out.
std::string OBJOneLine(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out += *p;
    return out;
}

// Holds the running state of one export. WriteComponent walks the component tree, WriteMesh writes
// each mesh into the OBJ file, and the first face that needs a material makes WrittenName put it
// into the library. Both streams belong to the caller, which closes them.
class WriterOBJ {
public:
    WriterOBJ(FILE* objFile, FILE* libraryFile) : obj(objFile), library(libraryFile) {}
    void WriteComponent(ComRec* component, const Float4x4& parent, int depth);

private:
    void WriteMesh(const SimpleSolid& mesh, const Float4x4& frame);
    const std::string& WrittenName(Material* material, const char* slotName);
    void WriteMaterial(const std::string& name, const Material* material);
    void WriteMapLine(const char* keyword, const TextureChannel& channel);
    void Triple(const char* keyword, const Point3& p);

    FILE* obj;
    FILE* library;
    // OBJ counts points, texture coordinates and normals from 1 through the whole file, not per
    // mesh. After a first mesh of 8 points pointOffset is 9, so point 0 of the next mesh is
    // written as 9.
    long pointOffset = 1, texOffset = 1, normalOffset = 1;
    // The materials written during this export, by their written names.
    std::map<const Material*, std::string> written;
    std::set<std::string> takenNames;
};

void WriterOBJ::Triple(const char* keyword, const Point3& p)
{
    std::fprintf(obj, "%s %s %s %s\n", keyword, FormatOBJNumber(p.x).c_str(), FormatOBJNumber(p.y).c_str(),
                 FormatOBJNumber(p.z).c_str());
}

void WriterOBJ::WriteComponent(ComRec* c, const Float4x4& parent, int depth)
{
    // Top-level components have depth 0. One deeper than the limit is left out with all it holds,
    // which bounds the recursion.
    if (depth > kOBJMaxGroupDepth) return;
    Float4x4 base;
    c->GetBaseTransform(base);
    // The frame carries the transforms of the enclosing groups down the recursion, so that points
    // are written in object coordinates and the file needs no transforms of its own.
    const Float4x4 frame = Float4x4::Multiply(base, parent);
    if (c->kind == SHAPE_GROUP) {
        std::fprintf(obj, "# Begin Group:\n");
        for (ComRec* child = static_cast<GroupCom*>(c)->members; child; child = child->NextComponent())
            WriteComponent(child, frame, depth + 1);
        std::fprintf(obj, "# End Group:\n\n");
        return;
    }
    if (c->kind == SHAPE_IMAGE) return;
    std::fprintf(obj, "# Shape \"%s\":\n", OBJOneLine(c->GetName()).c_str());
    std::fprintf(obj, "o %s\n", MakeIdentifier(c->GetName() ? c->GetName() : "").c_str());
    if (const SimpleSolid* mesh = c->RebuildIfNeeded()) WriteMesh(*mesh, frame);
}

void WriterOBJ::WriteMesh(const SimpleSolid& mesh, const Float4x4& frame)
{
    std::fprintf(obj, "# No. points %d:\n", mesh.pointCount);
    for (int i = 0; i < mesh.pointCount; i++) Triple("v", frame.TransformPoint(mesh.points[i]));
    std::fprintf(obj, "\n# No. normals %d:\n", mesh.normalCount);
    for (int i = 0; i < mesh.normalCount; i++) {
        const Point3& n = mesh.normals[i];
        // The translation is left out: a normal is a direction and must not move with the mesh.
        Point3 r{n.x * frame.At(0, 0) + n.y * frame.At(1, 0) + n.z * frame.At(2, 0),
                 n.x * frame.At(0, 1) + n.y * frame.At(1, 1) + n.z * frame.At(2, 1),
                 n.x * frame.At(0, 2) + n.y * frame.At(1, 2) + n.z * frame.At(2, 2)};
        const float length = r.Length();
        // Scaling in the frame can change the length, so it is brought back to 1. A zero or
        // non-finite normal becomes (1, 0, 0) instead of being dropped, because the faces name
        // normals by position.
        r = std::isfinite(length) && length > 1e-12f ? Point3{r.x / length, r.y / length, r.z / length}
                                                     : Point3{1, 0, 0};
        Triple("vn", r);
    }
    std::fprintf(obj, "\n# No. texture coordinates %d:\n", mesh.texCoordCount);
    for (int i = 0; i < mesh.texCoordCount; i++)
        std::fprintf(obj, "vt %s %s\n", FormatOBJNumber(mesh.texCoords[i].x).c_str(),
                     FormatOBJNumber(mesh.texCoords[i].y).c_str());
    std::fprintf(obj, "\n# No. faces %d:\n", mesh.faceCount);
    const int slots = std::max(mesh.materialCount, 1);
    // One pass over the faces per slot puts each material's faces under a single usemtl line. A
    // mesh without materials still gets one pass, for slot 0.
    for (int slot = 0; slot < slots; slot++) {
        bool first = true;
        for (int f = 0; f < mesh.faceCount; f++) {
            if (mesh.GetFaceMaterial(f) != slot) continue;
            if (first) {
                first = false;
                // Asked for only at the slot's first face, so a slot that no face uses puts
                // nothing into the library.
                const std::string& name = WrittenName(mesh.GetMaterialN(slot), mesh.GetMaterialNameN(slot));
                std::fprintf(obj, "\nusemtl %s\n\n", name.c_str());
            }
            const uint32_t flags = mesh.GetFaceFlags(f);
            const bool hasNormals = flags & FACE_HAS_NORMALS;
            const bool hasTex = flags & FACE_HAS_TEXCOORDS;
            std::fputc('f', obj);
            // Corners go out last to first. The reader turns them round in the same way, so a face
            // read back has its original order.
            for (int k = mesh.GetFaceEdgeCount(f); k-- > 0;) {
                std::fprintf(obj, " %ld", long(mesh.GetFacePoint(f, k)) + pointOffset);
                // The forms are "5", "5/2", "5//3" and "5/2/3". The first slash comes with either
                // index and the second with the normal, so a missing texture index leaves two
                // slashes together.
                if (hasNormals || hasTex) std::fputc('/', obj);
                if (hasTex) std::fprintf(obj, "%ld", long(mesh.GetFaceCornerTexCoord(f, k)) + texOffset);
                if (hasNormals) std::fprintf(obj, "/%ld", long(mesh.GetFaceCornerNormal(f, k)) + normalOffset);
            }
            std::fputc('\n', obj);
        }
    }
    std::fputc('\n', obj);
    pointOffset += mesh.pointCount;
    texOffset += mesh.texCoordCount;
    normalOffset += mesh.normalCount;
}

// Gives the name a material has in the file and writes its library entry at the first request. A
// null material stands for the program's default one; if that is null too, the slot's name is
// used, then kDefaultMaterialName.
const std::string& WriterOBJ::WrittenName(Material* material, const char* slotName)
{
    if (!material) material = theMeshMaterialDefaults.defaultMaterial;
    auto at = written.find(material);
    if (at != written.end()) return at->second;
    const std::string source = material ? material->name : slotName ? slotName : kDefaultMaterialName;
    std::string name;
    if (source == kDefaultMaterialName) {
        name = kOBJDefaultWrittenName;
    } else {
        for (char c : OBJOneLine(source.c_str())) name += c == ' ' || c == '-' ? '_' : c;
        if (name.empty()) name = "_";
    }
    // Two names that map to one ("red metal", "red-metal") stay two.
    const std::string stem = name;
    for (int n = 2; takenNames.count(name); n++) name = stem + "_" + std::to_string(n);
    takenNames.insert(name);
    WriteMaterial(name, material);
    // Map entries stay where they are when others are added, so the returned reference holds for
    // the life of the writer.
    return written.emplace(material, name).first->second;
}

void WriterOBJ::WriteMaterial(const std::string& name, const Material* material)
{
    static const Material fallback(kDefaultMaterialName);
    const MaterialProperties& p = *(material ? material : &fallback)->front;
    auto colour = [&](const char* keyword, const ColorRGBA& c, float factor) {
        // With the switch on, colour and factor are multiplied: a diffuse 255 with a factor of 0.7
        // is written as 0.7, from which the reader, under the same switch, gets the full colour
        // and the factor 0.7 back.
        const float f = ScaleMTLColors ? factor : 1.0f;
        std::fprintf(library, "%s %.3g %.3g %.3g\n", keyword, double(c.r / 255.0f * f), double(c.g / 255.0f * f),
                     double(c.b / 255.0f * f));
    };
    std::fprintf(library, "newmtl %s\n", name.c_str());
    // A locked ambient colour gets no "Ka" line. The reader starts each material locked, so the
    // lock survives without one.
    if (!p.lockAmbientToDiffuse) colour("Ka", p.ambientColor, p.ambientFactor);
    colour("Kd", p.diffuseColor, p.diffuseFactor);
    colour("Ks", p.specularColor, p.specularFactor);
    if (p.diffuseColor.a != 255) std::fprintf(library, "d %.1f\n", double(p.diffuseColor.a / 255.0f));
    // The inverse of the reader's formula: a phongSize of 10 is written as 500 and 100 as 1000,
    // while 1 and below become 0.
    std::fprintf(library, "Ns %.1f\n", p.phongSize > 1 ? double(500 * std::log10(p.phongSize)) : 0.0);
    static const struct {
        int channel;
        const char* keyword;
    } maps[] = {{CHANNEL_AMBIENT, "map_Ka"},  {CHANNEL_DIFFUSE, "map_Kd"},  {CHANNEL_TRANSPARENCY, "map_D"},
                {CHANNEL_SPECULAR, "map_Ks"}, {CHANNEL_EMISSIVE, "map_Ke"}, {CHANNEL_BUMPMAP, "map_Bump"}};
    for (const auto& m : maps) WriteMapLine(m.keyword, p.channels[m.channel]);
    std::fprintf(library, "\n");
}

void WriterOBJ::WriteMapLine(const char* keyword, const TextureChannel& channel)
{
    if (!channel.inUse || !channel.texture) return;
    const TextureObject* texture = channel.texture->source ? channel.texture->source : channel.texture;
    std::string file = texture->GetFileName(0);
    if (file.empty()) file = channel.texture->GetFileName(0);
    if (file.empty()) return;
    // Only the file name without its folder is written; the reader looks for it in the model's
    // folder first.
    std::string name, extension;
    SplitPath(file.c_str(), nullptr, &name, &extension);
    std::fprintf(library, "%s %s.%s\n", keyword, OBJOneLine(name.c_str()).c_str(), OBJOneLine(extension.c_str()).c_str());
}

} // namespace

// Below 0.999 five fixed decimals are used, since %.6g would turn 0.00002 into 2e-05. From there
// on six significant digits are enough, and 12.5 stays "12.5". Non-finite values and those too
// small for five decimals are written as 0.
std::string FormatOBJNumber(float value)
{
    const float size = std::fabs(value);
    if (!std::isfinite(value) || size < 0.000005f) return "0";
    char text[64];
    std::snprintf(text, sizeof text, size >= 0.999f ? "%.6g" : "%.5f", double(value));
    return text;
}

std::string MakeIdentifier(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    return out;
}

bool OBJformat::ExportObjectText(const char* path, Project*, Object* object)
{
    // The format object has a single text stream, so an export is refused while one is still open.
    if (textOpen) {
        ImportErrorCount = 1;
        ShowMessage2("Can't open file:", path ? path : "");
        return false;
    }
    FILE* obj = OpenTextFile(path, true);
    if (!obj) {
        ShowMessage2("Can't open file:", path ? path : "");
        return false;
    }
    std::string folder, name;
    SplitPath(path, &folder, &name, nullptr);
    const std::string libraryPath = folder + name + ".mtl";
    FILE* library = std::fopen(libraryPath.c_str(), "w");
    if (!library) {
        CloseTextFile();
        ImportErrorCount = 1;
        return false;
    }
    const std::string objectName = OBJOneLine(object ? object->GetName() : "");
    std::fprintf(obj, "# Created with Kestrix %s\n# Object \"%s\":\n\nmtllib %s.mtl\n\n", kOBJVersionText,
                 objectName.c_str(), OBJOneLine(name.c_str()).c_str());
    std::fprintf(library, "# Created with Kestrix %s\n# Object \"%s\":\n\n", kOBJVersionText, objectName.c_str());
    {
        WriterOBJ writer(obj, library);
        if (object)
            for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) writer.WriteComponent(c, Float4x4{}, 0);
    }
    std::fprintf(obj, "# End of Object \"%s\"\n", objectName.c_str());
    // A full disk shows in the streams' error flags or at the close.
    int errors = 0;
    // The error flags must be read before each close, after which the stream no longer exists. A
    // close can fail by itself when the last buffered bytes are written, so its result counts too.
    if (std::ferror(library)) errors++;
    if (std::fclose(library) != 0) errors++;
    if (std::ferror(obj)) errors++;
    if (!CloseTextFile()) errors++;
    ImportErrorCount = errors;
    return errors == 0;
}
