// The C source writer: the C form of the vertex text walk (the object's
// record after its meshes, each mesh as arrays and a record).
#include "formats/Cformat.h"

#include "draw/Material.h"
#include "formats/OBJformat.h"
#include "foundation/Messages.h"
#include "mesh/MeshTriData.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kCVersionText[] = "1.01 Build 1.01.1395";

// These must match the array names WriteMeshC prints. UniqueIdentifier reserves a name with each
// of them, so a new array there needs its suffix here, or two names in the file could collide.
const char* const kCArraySuffixes[] = {"_coords", "_indices", "_matindices", "_materials", "_normals", "_texcoords"};

// Words a name may not become: C's keywords, the header's types, the program
// entry, and the names compilers predefine in their own dialects.
const char* const kCReservedWords[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
    "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
    "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
    "_Static_assert", "_Thread_local", "asm", "typeof", "KestrixMaterial", "KestrixMesh", "KestrixObject", "main",
    "linux", "unix", "i386"};

// The eight texture channels' labels in channel order.
const char* const kCChannelLabels[kTextureChannelCount] = {"ambient",      "diffuse", "specular",    "emissive",
                                                           "transparency", "bumpmap", "environment", ""};

// True for a listed word or a reserved pattern. "__a" and "_Box" are reserved, while "_", "_box"
// and "_3" are not, which is why a single underscore can serve as a prefix below.
bool IsReservedWord(const std::string& word)
{
    for (const char* reserved : kCReservedWords)
        if (word == reserved) return true;
    // "__..." and "_X..." belong to the compiler and its library (macros
    // such as __LINE__ among them).
    return word.size() >= 2 && word[0] == '_' && (word[1] == '_' || (word[1] >= 'A' && word[1] <= 'Z'));
}

// A number C reads: a value that is not finite has no literal, and 0 stands
// for it, as in the program's other text writers.
std::string CNumber(double value, const char* format)
{
    if (!std::isfinite(value)) return "0";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Maps a colour byte to 0 to 1 with three significant digits: 0 gives "0", 128 gives "0.502" and
// 255 gives "1".
std::string Fraction(uint8_t byte) { return CNumber(byte / 255.0, "%.3g"); }

} // namespace

// Gives the text as it may stand between double quotes in C; null counts as empty. The question
// mark is escaped as well, because two in a row can start a trigraph, which C would replace even
// inside a string.
std::string CStringLiteralText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '"' || c == '?') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c <= 126) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            // Always three octal digits, since C ends an octal escape after the third. A newline
            // followed by the digit 7 becomes \0127 and still reads as two characters; a shorter
            // escape would swallow the 7. The unsigned byte keeps the value at \377 or below.
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out;
}

// Makes a C identifier not yet used in takenIdentifiers and records it there. With withArrays set,
// the six array names built on it must be free too and are reserved along with it. A second "Box"
// becomes "Box_2", the next "Box_3".
std::string VTXformat::UniqueIdentifier(const std::string& text, bool withArrays)
{
    std::string stem = MakeIdentifier(text);
    if (stem.empty()) stem = "_";
    // C does not let an identifier start with a digit, so a stem "3legs" becomes "_3legs". The
    // reserved test comes afterwards and sees the final start: "int" becomes "xint".
    if (stem[0] >= '0' && stem[0] <= '9') stem.insert(0, "_");
    if (IsReservedWord(stem)) stem.insert(0, "x");
    auto isFree = [&](const std::string& candidate) {
        // Array names are in the same set, so the test works both ways: after a mesh "Box" has
        // reserved "Box_coords", a later item of that name becomes "Box_coords_2".
        if (IsReservedWord(candidate) || takenIdentifiers.count(candidate)) return false;
        if (withArrays)
            for (const char* suffix : kCArraySuffixes)
                if (takenIdentifiers.count(candidate + suffix)) return false;
        return true;
    };
    std::string identifier = stem;
    // Ends because the set of taken names is finite while the number keeps growing.
    for (int n = 2; !isFree(identifier); n++) identifier = stem + "_" + std::to_string(n);
    takenIdentifiers.insert(identifier);
    if (withArrays)
        for (const char* suffix : kCArraySuffixes) takenIdentifiers.insert(identifier + suffix);
    return identifier;
}

// Writes the component meshes first and then the object's record, because the record takes the
// address of each mesh and C needs a name declared before it is used. WriteComponents collects
// those names on the way.
void VTXformat::WriteObjectC(Object* object, const Float4x4& transform)
{
    ComRec* first = object ? object->FirstComponent() : nullptr;
    const int count = CountMeshComponents(first);
    std::vector<std::string> names;
    names.reserve(size_t(count));
    WriteComponents(first, transform, VTXOutputForm::CSource, &names, size_t(count));
    const char* objectName = object && object->GetName() ? object->GetName() : "";
    std::fprintf(stream, "// Object %s\n", CommentLineText(objectName).c_str());
    // The prefix keeps the text from being empty for an object without a name. The record has no
    // arrays of its own, so just the one identifier is reserved.
    std::fprintf(stream, "struct KestrixObject %s = {\n", UniqueIdentifier(std::string("object_") + objectName, false).c_str());
    // The number printed is that of the names collected, not the earlier count, so it agrees with
    // the pointers listed below it.
    std::fprintf(stream, "    \"%s\", %d, // Num Meshes\n", CStringLiteralText(objectName).c_str(), int(names.size()));
    std::fprintf(stream, "    {\n");
    for (const std::string& name : names) std::fprintf(stream, "        &%s,\n", name.c_str());
    std::fprintf(stream, "    },\n");
    std::fprintf(stream, "};\n\n");
}

// Writes one mesh as six arrays and then the record that points to them. The id must have been
// reserved together with its array suffixes, since the array names are put together from it here
// without another test.
void VTXformat::WriteMeshC(const SimpleSolid* mesh, const Float4x4& transform, const Material* material,
                           const std::string& id, const char* name)
{
    const TriData tri(mesh);
    // The materials: the triangle data's slots (an empty slot takes the
    // component's), or the component's alone.
    static const Material fallback(kDefaultMaterialName);
    // A material without a front has no properties to print, so the default stands in. From here
    // on each entry has a front, which the material loop below reads without a test.
    const Material* own = material && material->front ? material : &fallback;
    std::vector<const Material*> entries;
    // Each slot keeps its place, even when several end up with the same material, because the
    // triangles' material numbers are positions in this list.
    for (const Material* slot : tri.materials) entries.push_back(slot && slot->front ? slot : own);
    if (entries.empty()) entries.push_back(own);
    // Tested before the first line is printed, so a refused mesh leaves no half-written arrays in
    // the file.
    if (entries.size() > kCMaxMeshMaterials) {
        // Its material numbers would not fit their bytes.
        ImportErrorCount++;
        ShowMessage2("Too many materials in one mesh for a C source file:", name);
        return;
    }
    const char* n = id.c_str();

    std::fprintf(stream, "static float %s_coords[] = {\n", n);
    for (int32_t v = 0; v < tri.vertexCount; v++) {
        const float* p = &tri.positions[size_t(v) * 3];
        // Positions are stored three floats to a vertex, so vertex 4 starts at float 12. They are
        // written already transformed, which means the file carries no matrix for the mesh.
        const Point3 at = transform.TransformPoint(Point3{p[0], p[1], p[2]});
        std::fprintf(stream, "    %s, %s, %s,\n", CNumber(at.x, "%.6g").c_str(), CNumber(at.y, "%.6g").c_str(),
                     CNumber(at.z, "%.6g").c_str());
    }
    std::fprintf(stream, "};\n\n");

    std::fprintf(stream, "static float %s_normals[] = {\n", n);
    for (int32_t v = 0; v < tri.vertexCount; v++) {
        const float* m = &tri.normals[size_t(v) * 3];
        // A normal is a direction, so just the three by three part of the matrix is applied and a
        // translation does not change it.
        Point3 r{m[0] * transform.At(0, 0) + m[1] * transform.At(1, 0) + m[2] * transform.At(2, 0),
                 m[0] * transform.At(0, 1) + m[1] * transform.At(1, 1) + m[2] * transform.At(2, 1),
                 m[0] * transform.At(0, 2) + m[1] * transform.At(1, 2) + m[2] * transform.At(2, 2)};
        // A normal that cannot be brought to unit length, such as one a zero scale has flattened,
        // is written as the X axis.
        if (!r.Normalize()) r = Point3{1, 0, 0};
        std::fprintf(stream, "    %s, %s, %s,\n", CNumber(r.x, "%.6g").c_str(), CNumber(r.y, "%.6g").c_str(),
                     CNumber(r.z, "%.6g").c_str());
    }
    std::fprintf(stream, "};\n\n");

    // Two numbers a vertex, as stored; the transform does not touch them.
    std::fprintf(stream, "static float %s_texcoords[] = {\n", n);
    for (int32_t v = 0; v < tri.vertexCount; v++)
        std::fprintf(stream, "    %s, %s,\n", CNumber(tri.texCoords[size_t(v) * 2], "%.6g").c_str(),
                     CNumber(tri.texCoords[size_t(v) * 2 + 1], "%.6g").c_str());
    std::fprintf(stream, "};\n\n");

    std::fprintf(stream, "static int %s_indices[] = {\n", n);
    for (int32_t t = 0; t < tri.triangleCount; t++) {
        // The numbers count from 0, and one index serves the coordinates, normals and texture
        // coordinates alike, as all three arrays are written in the same vertex order.
        const int32_t* i = &tri.indices[size_t(t) * 3];
        std::fprintf(stream, "    %d, %d, %d,\n", i[0], i[1], i[2]);
    }
    std::fprintf(stream, "};\n\n");

    // Ten numbers a line.
    std::fprintf(stream, "static unsigned char %s_matindices[] = {\n", n);
    for (int32_t t = 0; t < tri.triangleCount; t++) {
        // The break is printed before a line, not after it, so 20 triangles give two lines and no
        // empty third; the newline after the loop closes the last one.
        if (t % 10 == 0) {
            if (t != 0) std::fprintf(stream, "\n");
            std::fprintf(stream, "   ");
        }
        std::fprintf(stream, " %d,", tri.triangleMaterials[size_t(t)]);
    }
    std::fprintf(stream, "\n};\n\n");

    std::fprintf(stream, "static KestrixMaterial %s_materials[] = {\n", n);
    for (const Material* entry : entries) {
        const MaterialProperties& p = *entry->front;
        auto colour = [&](const ColorRGBA& c, const char* label) {
            // Just red, green and blue come from the material; the fourth value is a fixed 1,
            // whatever alpha the colour holds.
            std::fprintf(stream, "        { %s, %s, %s, %.3g, }, // %s\n", Fraction(c.r).c_str(), Fraction(c.g).c_str(),
                         Fraction(c.b).c_str(), 1.0, label);
        };
        std::fprintf(stream, "    {\n");
        colour(p.ambientColor, "Ambient color");
        colour(p.diffuseColor, "Diffuse color");
        colour(p.specularColor, "Specular color");
        colour(p.emissiveColor, "Emissive color");
        // The initializers have no field names, so their order here and in the rows around them
        // has to agree with the structures in KestrixExport.h.
        std::fprintf(stream, "        %s, %s, %s, %s, %s, %s, // Ka, Kd, Ks, Ke, PhongSize, Brilliance\n",
                     CNumber(p.ambientFactor, "%.3g").c_str(), CNumber(p.diffuseFactor, "%.3g").c_str(),
                     CNumber(p.specularFactor, "%.3g").c_str(), CNumber(p.emissiveFactor, "%.3g").c_str(),
                     CNumber(p.phongSize, "%.3g").c_str(), CNumber(p.brilliance, "%.3g").c_str());
        // Every channel gets a row, with "" for one that has no texture; leaving a row out would
        // shift the later names to the wrong channel.
        for (int channel = 0; channel < kTextureChannelCount; channel++) {
            const TextureChannel& c = p.channels[channel];
            std::fprintf(stream, "        \"%s\", // %s texture\n", CStringLiteralText(c.textureName.c_str()).c_str(),
                         kCChannelLabels[channel]);
        }
        std::fprintf(stream, "    },\n");
    }
    std::fprintf(stream, "};\n\n");

    std::fprintf(stream, "static struct KestrixMesh %s = {\n", n);
    // The second number counts indices, not triangles: 12 triangles give 36.
    std::fprintf(stream, "    \"%s\", %d, %d, %s_indices, %s_matindices,\n", CStringLiteralText(name).c_str(),
                 tri.vertexCount, tri.triangleCount * 3, n, n);
    std::fprintf(stream, "    %s_coords, %s_normals, %s_texcoords, %s_materials,\n", n, n, n, n);
    std::fprintf(stream, "};\n\n");
}

// Writes the whole file between BeginWrite and FinishWrite. If the file cannot be begun nothing
// else is done, and otherwise the result is what FinishWrite reports.
bool Cformat::ExportObjectText(const char* path, Project*, Object* object)
{
    if (!BeginWrite(path)) return false;
    // Text in a line comment goes through CommentLineText, as a line break in a path or name would
    // end the comment and leave the rest to be read as code.
    std::fprintf(stream, "// File \"%s\"\n", CommentLineText(path).c_str());
    std::fprintf(stream, "// Export object \"%s\"\n", CommentLineText(object ? object->GetName() : "").c_str());
    std::fprintf(stream, "// Created with Kestrix %s\n", kCVersionText);
    std::fprintf(stream, "\n");
    // The include has to come before the meshes, whose declarations use the structure types.
    std::fprintf(stream, "#include \"KestrixExport.h\"\n");
    std::fprintf(stream, "\n");
    WriteObject(object, VTXOutputForm::CSource, Float4x4{});
    std::fprintf(stream, "// End of file \"%s\"\n", CommentLineText(path).c_str());
    std::fprintf(stream, "\n");
    return FinishWrite();
}

// The writer is made on the first call and lives until the program ends. All callers share it and
// the stream it writes to, so exports through it must run one after another.
Cformat& TheCFormat()
{
    static Cformat format;
    return format;
}
