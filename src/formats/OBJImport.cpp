// The OBJ reader: the line loop over the file, faces and parts, the MTL
// library's materials and the texture images they name.
#include "formats/OBJformat.h"

#include "draw/Material.h"
#include "foundation/GPScan.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/ReadProgress.h"
#include "foundation/Strings.h"
#include "mesh/SimpleSolid.h"
#include "model/Bitmap.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Every word but this one arrives as an identifier.
const GPScanKeyword kOBJKeywords[] = {{"XYZZY", GPScan::KIND_COUNT, 0}, {nullptr, 0, 0}};
// The progress bar moves every this many lines.
constexpr int kOBJProgressLines = 256;

bool OBJRegularFile(const std::string& path)
{
    // The test comes before the file is opened: a folder or a pipe of that name is refused, and
    // opening a pipe could wait without end for a writer.
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OBJIs(const GPScan* scanner, const char* word)
{
    return scanner->kind == GPScan::IDENT_SY && std::strcmp(scanner->TokenText(), word) == 0;
}

bool OBJAtLineEnd(const GPScan* scanner) { return scanner->kind == GPScan::EOL_SY || scanner->kind == GPScan::EOF_SY; }

// The rest of the line as the scanner keeps it (its first 255 characters);
// the current token is then the line end.
std::string OBJRestOfLine(GPScan* scanner)
{
    scanner->ReadRestOfLine();
    std::string text(scanner->stringText, size_t(std::max(0, scanner->stringLength)));
    scanner->NextToken();
    return text;
}

// A scanner over a text stream with line ends as tokens, the current token
// a line end so that the line loop starts.
std::unique_ptr<GPScan> OBJLineScanner(FILE* stream, bool countErrors)
{
    auto scanner = std::make_unique<GPScan>(stream);
    scanner->SetKeywords(kOBJKeywords, nullptr);
    scanner->newlinesAreBlanks = 0;
    if (countErrors) scanner->errorCallback = &CountImportError;
    scanner->kind = GPScan::EOL_SY;
    return scanner;
}

// A first-to-last range of list positions; empty while last < first.
struct OBJRange {
    int64_t first = 0, last = -1;
    void Widen(int64_t i)
    {
        if (last < first) {
            first = last = i;
            return;
        }
        first = std::min(first, i);
        last = std::max(last, i);
    }
};

// One face as read. Its corners lie one after another in the three corner lists, cornerCount
// entries from firstCorner on. Two slots are kept because only Build decides whether the face goes
// into the whole mesh or into its part's.
struct FaceOBJ {
    size_t firstCorner = 0;
    int32_t cornerCount = 0;
    uint32_t flags = 0;
    int32_t partSlot = 0;
    int32_t wholeSlot = 0;
};

// What one "o" line starts. The ranges are positions in the file-wide lists, not in the part's
// mesh, and its faces run from firstFace up to the next part's firstFace.
struct PartOBJ {
    std::string name;
    std::unique_ptr<SimpleSolid> mesh;
    OBJRange points, normals, texCoords;
    size_t firstFace = 0;
};

// An image the library names, kept under its name without folder or extension. The image stays
// null when none was found or loaded; the record still keeps the same name from being searched for
// again.
struct TextureRecordOBJ {
    std::string name;
    std::string path;
    std::unique_ptr<TBBitmap24> image;
};

// Gathers the file into flat lists first and builds meshes afterwards, because a face may name
// points that come later and because the choice between one mesh and several needs the ranges of
// all parts. The order is ReadLines, Build, RegisterTextures. Build gives the meshes and materials
// away, so it can run only once.
class ReaderOBJ {
public:
    ReaderOBJ(ImportExport& format, const std::string& fileFolder) : io(format), folder(fileFolder) {}
    ~ReaderOBJ();
    void ReadLines();
    Object* Build(const char* name);
    void RegisterTextures(Project* project);

private:
    bool Number(GPScan* scanner, float* value);
    void ReadFace();
    void ReadObjectLine();
    void ReadMaterialLibrary(const std::string& libraryName);
    void ReadMaterialLine(GPScan* scanner, Material*& current, bool seen[4], bool& lock);
    void FinishMaterial(Material* material, bool lock);
    Material* FindOrMakeMaterial(const std::string& name);
    bool ValidCorner(const FaceOBJ& face, size_t corner) const;
    void AddFace(SimpleSolid* mesh, const FaceOBJ& face, int32_t slot, int64_t pointBase, int64_t normalBase,
                 int64_t texBase);

    ImportExport& io;
    std::string folder;
    std::vector<Point3> points, normals;
    std::vector<Point2> texCoords;
    std::vector<int32_t> cornerPoints, cornerNormals, cornerTexCoords;
    std::vector<FaceOBJ> faces;
    std::vector<PartOBJ> parts;
    std::unique_ptr<SimpleSolid> whole = std::make_unique<SimpleSolid>();
    std::vector<std::unique_ptr<Material>> materials;  // owned until handed to the object
    Material* current = nullptr;
    bool pointsFirst = false;
    std::vector<TextureRecordOBJ> textures;
    int badFaces = 0;
};

ReaderOBJ::~ReaderOBJ() = default;

// Reads an optional sign and an integer or real number and moves past it. When it gives false an
// error has been counted, which stops the line loop, and value is left as it was.
bool ReaderOBJ::Number(GPScan* scanner, float* value)
{
    bool negative = false;
    if (scanner->kind == GPScan::MINUS_SY || scanner->kind == GPScan::PLUS_SY) {
        negative = scanner->kind == GPScan::MINUS_SY;
        scanner->NextToken();
    }
    double number;
    if (scanner->kind == GPScan::ICONST_SY)
        number = scanner->intValue;
    else if (scanner->kind == GPScan::RCONST_SY)
        number = scanner->realValue;
    else {
        scanner->ReportError(0);
        if (!scanner->errorCallback) ImportErrorCount++;
        return false;
    }
    scanner->NextToken();
    const float v = static_cast<float>(negative ? -number : number);
    // A value beyond a float, or not a number, would spoil every box and sort.
    if (!std::isfinite(v)) {
        ImportErrorCount++;
        return false;
    }
    *value = v;
    return true;
}

void ReaderOBJ::ReadLines()
{
    GPScan* s = io.scanner;
    int lines = 0;
    // Each branch must leave the scanner on the line end, which is what lets the loop go on. A
    // token left over, such as a fourth value after "vn", ends the loop and is counted below as an
    // error.
    while (s->kind == GPScan::EOL_SY && ImportErrorCount == 0) {
        if (++lines % kOBJProgressLines == 0 && io.progress) io.progress->UpdateScaled();
        s->NextToken();
        if (s->kind == GPScan::EOL_SY || s->kind == GPScan::EOF_SY) continue;
        if (OBJIs(s, "v")) {
            s->NextToken();
            Point3 p;
            if (!Number(s, &p.x) || !Number(s, &p.y) || !Number(s, &p.z)) break;
            points.push_back(p);
            if (!OBJAtLineEnd(s)) OBJRestOfLine(s);  // a fourth value is ignored
        } else if (OBJIs(s, "vn")) {
            s->NextToken();
            Point3 n;
            if (!Number(s, &n.x) || !Number(s, &n.y) || !Number(s, &n.z)) break;
            normals.push_back(n);
        } else if (OBJIs(s, "vt")) {
            s->NextToken();
            Point2 uv;
            float w;
            if (!Number(s, &uv.x) || !Number(s, &uv.y)) break;
            if (!OBJAtLineEnd(s) && !Number(s, &w)) break;
            texCoords.push_back(uv);
        } else if (OBJIs(s, "f")) {
            ReadFace();
        } else if (OBJIs(s, "o")) {
            ReadObjectLine();
        } else if (OBJIs(s, "usemtl")) {
            current = FindOrMakeMaterial(OBJRestOfLine(s));
        } else if (OBJIs(s, "mtllib")) {
            ReadMaterialLibrary(OBJRestOfLine(s));
        } else {
            // Comments, groups, smoothing groups, lines and every other keyword.
            OBJRestOfLine(s);
        }
    }
    if (s->kind != GPScan::EOF_SY && ImportErrorCount == 0) ImportErrorCount++;
    if (io.progress) io.progress->Finish();
}

Material* ReaderOBJ::FindOrMakeMaterial(const std::string& name)
{
    // The program's default material is never one of the object's own.
    if (name == kDefaultMaterialName) return theMeshMaterialDefaults.defaultMaterial;
    // A name not seen before gets a new material at once, even when no library describes it. The
    // returned pointers stay good while the list grows, since it holds unique_ptrs.
    for (const auto& m : materials)
        if (m->name == name) return m.get();
    materials.push_back(std::make_unique<Material>(name.c_str()));
    return materials.back().get();
}

void ReaderOBJ::ReadObjectLine()
{
    GPScan* s = io.scanner;
    s->ReadRestOfLine();
    if (s->stringLength <= 0) {
        s->NextToken();
        return;
    }
    const std::string name = TrimString(std::string(s->stringText, size_t(s->stringLength)).c_str());
    s->NextToken();
    if (parts.empty() && !points.empty()) pointsFirst = true;
    PartOBJ part;
    part.name = name;
    part.mesh = std::make_unique<SimpleSolid>();
    // An empty range placed at the current end of the lists: with 8 points read, first is 8 and
    // last is 7. Faces widen it later, and a part that no face uses still stands in order for the
    // comparison in Build.
    part.points.first = int64_t(points.size());
    part.points.last = part.points.first - 1;
    part.normals.first = int64_t(normals.size());
    part.normals.last = part.normals.first - 1;
    part.texCoords.first = int64_t(texCoords.size());
    part.texCoords.last = part.texCoords.first - 1;
    part.firstFace = faces.size();
    parts.push_back(std::move(part));
}

// Reads corners of the forms "5", "5/2", "5//3" and "5/2/3" until something other than an index
// comes. Nothing goes into the shared corner lists before the face is accepted, so a refused one
// leaves no stray corners there.
void ReaderOBJ::ReadFace()
{
    GPScan* s = io.scanner;
    s->NextToken();
    if (!current) current = theMeshMaterialDefaults.defaultMaterial;
    FaceOBJ face;
    face.firstCorner = cornerPoints.size();
    std::vector<int32_t> p, n, t;
    bool hasTex = false, hasNormal = false;
    // An optional "-" and an integer; false (nothing read) without one.
    auto index = [&](int64_t* value) {
        bool negative = false;
        if (s->kind == GPScan::MINUS_SY) {
            negative = true;
            s->NextToken();
        }
        if (s->kind != GPScan::ICONST_SY) return false;
        *value = negative ? -int64_t(s->intValue) : int64_t(s->intValue);
        s->NextToken();
        return true;
    };
    // 1-based, negative from the end of the list read so far, to 0-based;
    // -1 for an index that names nothing.
    auto resolve = [](int64_t i, size_t count) -> int32_t {
        // With 8 points read, -1 becomes 8 and then position 7, while -9 becomes 0 and is refused.
        // A positive index is not held against count here, as its point may follow later in the
        // file; ValidCorner does that once everything is read.
        if (i < 0) i = int64_t(count) + i + 1;
        if (i < 1 || i > INT32_MAX) return -1;
        return int32_t(i - 1);
    };
    bool bad = false;
    while (s->kind == GPScan::ICONST_SY || s->kind == GPScan::MINUS_SY) {
        int64_t pi = 1, ti = 1, ni = 1;
        hasTex = hasNormal = false;
        if (!index(&pi)) {
            s->ReportError(0);
            return;
        }
        bool normalPart = false;
        if (s->kind == GPScan::SLASH_SY) {
            s->NextToken();
            if (index(&ti)) hasTex = true;
            if (s->kind == GPScan::SLASH_SY) normalPart = true;
        } else if (s->kind == GPScan::CONCAT_SY) {
            // The scanner gives the two slashes of "5//3" as this one token, so no texture index
            // is looked for.
            normalPart = true;
        }
        if (normalPart) {
            s->NextToken();
            if (!index(&ni)) {
                s->ReportError(0);
                return;
            }
            hasNormal = true;
        }
        const int32_t point = resolve(pi, points.size());
        const int32_t tex = hasTex ? resolve(ti, texCoords.size()) : 0;
        const int32_t normal = hasNormal ? resolve(ni, normals.size()) : 0;
        if (point < 0 || tex < 0 || normal < 0) bad = true;
        p.push_back(point);
        t.push_back(tex);
        n.push_back(normal);
    }
    if (p.size() < 3) return;
    if (bad) {
        badFaces++;
        return;
    }
    if (!parts.empty()) {
        PartOBJ& part = parts.back();
        for (size_t i = 0; i < p.size(); i++) {
            part.points.Widen(p[i]);
            part.texCoords.Widen(t[i]);
            part.normals.Widen(n[i]);
        }
    }
    face.flags = (hasNormal ? FACE_HAS_NORMALS : 0) | (hasTex ? FACE_HAS_TEXCOORDS : 0);
    face.cornerCount = int32_t(p.size());
    const char* materialName = current ? current->name.c_str() : kDefaultMaterialName;
    // Slots go by material name: the first face with a name adds a slot and later ones find it.
    // This is done for the whole mesh and for the part's mesh alike, as the choice between them
    // falls only in Build.
    auto slotIn = [&](SimpleSolid* mesh) {
        int slot = mesh->FindMaterialSlot(materialName);
        if (slot < 0) {
            slot = mesh->AddMaterial(current);
            mesh->SetMaterialNameN(slot, materialName);
        }
        return slot;
    };
    face.wholeSlot = slotIn(whole.get());
    face.partSlot = parts.empty() ? face.wholeSlot : slotIn(parts.back().mesh.get());
    // The corners last first: the program's faces run the other way.
    for (size_t i = p.size(); i-- > 0;) {
        cornerPoints.push_back(p[i]);
        cornerTexCoords.push_back(t[i]);
        cornerNormals.push_back(n[i]);
    }
    faces.push_back(face);
}

// ------------------------------------------------------------ the library

void ReaderOBJ::ReadMaterialLibrary(const std::string& libraryName)
{
    if (libraryName.empty()) return;
    std::string leaf, extension;
    SplitPath(libraryName.c_str(), nullptr, &leaf, &extension);
    // The model's folder comes first, with the library's bare file name, so a path from another
    // machine still finds a library lying beside the model. Then comes the path as written, then
    // that path taken from the model's folder.
    const std::string candidates[] = {
        folder + leaf + (extension.empty() ? "" : "." + extension),
        libraryName,
        folder + libraryName,
    };
    FILE* file = nullptr;
    for (const std::string& path : candidates)
        if (OBJRegularFile(path) && (file = std::fopen(path.c_str(), "r"))) break;
    // A missing library is no error: faces keep their materials by name, with the values a new
    // material has.
    if (!file) return;
    // Errors in the library end only its own reading. The count must start at 0, as the loop below
    // tests it, and is put back afterwards so that a damaged library does not make the model fail.
    // Materials read up to there are kept.
    const int32_t savedErrors = ImportErrorCount;
    ImportErrorCount = 0;
    {
        // The inner block ends the scanner's life before the stream it reads is closed.
        auto scanner = OBJLineScanner(file, false);
        Material* material = nullptr;
        bool seen[4] = {};
        bool lock = true;
        while (scanner->kind == GPScan::EOL_SY && ImportErrorCount == 0) {
            scanner->NextToken();
            if (OBJAtLineEnd(scanner.get())) continue;
            ReadMaterialLine(scanner.get(), material, seen, lock);
        }
        FinishMaterial(material, lock);
    }
    std::fclose(file);
    ImportErrorCount = savedErrors;
}

// Runs at the next newmtl and at the end of the library. The lock can be settled only then, since
// the colours and maps it depends on may come in any order.
void ReaderOBJ::FinishMaterial(Material* material, bool lock)
{
    if (!material) return;
    material->front->SetLockAmbientDiffuse(lock);
    material->UpdateFlags();
}

// Handles one line of the library. material, seen and lock carry over from line to line and start
// anew at each newmtl; lines before the first newmtl are skipped, as they have no material to go
// to.
void ReaderOBJ::ReadMaterialLine(GPScan* s, Material*& material, bool seen[4], bool& lock)
{
    enum { SEEN_KA, SEEN_KD, SEEN_MAP_KA, SEEN_MAP_KD };
    if (OBJIs(s, "newmtl")) {
        const std::string name = OBJRestOfLine(s);
        FinishMaterial(material, lock);
        // Always a new material, also of a name already made: the first of
        // a name is the one faces use, a later one is not handed over.
        materials.push_back(std::make_unique<Material>(name.c_str()));
        material = materials.back().get();
        lock = true;
        std::fill(seen, seen + 4, false);
        return;
    }
    if (!material || OBJIs(s, "#")) {
        OBJRestOfLine(s);
        return;
    }
    MaterialProperties& p = *material->front;
    static const struct {
        const char* keyword;
        float factor;
    } colours[] = {{"Ka", 0.3f}, {"Kd", 0.7f}, {"Ks", 0.2f}, {"Ke", 0.2f}};
    for (int c = 0; c < 4; c++) {
        if (!OBJIs(s, colours[c].keyword)) continue;
        s->NextToken();
        float rgb[3];
        if (!Number(s, &rgb[0]) || !Number(s, &rgb[1]) || !Number(s, &rgb[2])) return;
        float factor = colours[c].factor;
        if (ScaleMTLColors) {
            // The factor is raised only when the largest part exceeds it, so scaling does not push
            // a part above 1. Kd 0.35 0.35 0.35 keeps the factor 0.7 and becomes the colour 0.5,
            // while Kd 1 1 1 raises the factor to 1. Colour times factor gives the file's value
            // either way.
            const float m = std::max({rgb[0], rgb[1], rgb[2]});
            if (m > factor) factor = m;
            for (float& v : rgb) v *= 1.0f / factor;
        }
        switch (c) {
        case 0:
            p.SetAmbientColor(rgb[0], rgb[1], rgb[2]);
            p.ambientFactor = factor;
            p.inherit[INHERIT_AMBIENT_FACTOR] = false;
            break;
        case 1:
            p.SetDiffuseColor(rgb[0], rgb[1], rgb[2]);
            p.diffuseFactor = factor;
            p.inherit[INHERIT_DIFFUSE_FACTOR] = false;
            break;
        case 2:
            p.SetSpecularColor(rgb[0], rgb[1], rgb[2]);
            p.specularFactor = factor;
            p.inherit[INHERIT_SPECULAR_FACTOR] = false;
            break;
        default:
            p.SetEmissiveColor(rgb[0], rgb[1], rgb[2]);
            p.emissiveFactor = factor;
            p.inherit[INHERIT_EMISSIVE_FACTOR] = false;
            break;
        }
        if (c <= 1) {
            seen[c == 0 ? SEEN_KA : SEEN_KD] = true;
            if (seen[SEEN_KA] && seen[SEEN_KD]) {
                const ColorRGBA& a = p.ambientColor;
                const ColorRGBA& d = p.diffuseColor;
                // The colours are compared as stored, after scaling. With the switch on, Ka 0.3
                // 0.3 0.3 and Kd 0.7 0.7 0.7 both come to about 1, so the lock can hold although
                // the lines differ.
                if (a.r != d.r || a.g != d.g || a.b != d.b) lock = false;
            }
        }
        return;
    }
    if (OBJIs(s, "Ns")) {
        s->NextToken();
        float v;
        if (!Number(s, &v)) return;
        // The inverse of the writer's formula: 500 gives 10 to the power 1, so 10, and 1000 gives
        // 100, where larger values are held. Zero and below give 0.
        p.phongSize = v <= 0 ? 0.0f : v > 1000 ? 100.0f : std::pow(10.0f, v * 0.002f);
        p.inherit[INHERIT_PHONG_SIZE] = false;
        p.phongSizeAboveOne = p.phongSize > 1;
        return;
    }
    if (OBJIs(s, "d")) {
        s->NextToken();
        float v;
        if (!Number(s, &v)) return;
        p.SetAlpha(std::clamp(v, 0.0f, 1.0f));
        return;
    }
    static const struct {
        const char* keyword;
        int channel;
    } maps[] = {{"map_Ka", CHANNEL_AMBIENT},      {"map_Kd", CHANNEL_DIFFUSE},       {"map_Ks", CHANNEL_SPECULAR},
                {"map_Ke", CHANNEL_EMISSIVE},     {"map_D", CHANNEL_TRANSPARENCY},   {"map_Bump", CHANNEL_BUMPMAP}};
    for (const auto& m : maps) {
        if (!OBJIs(s, m.keyword)) continue;
        const std::string path = TrimString(OBJRestOfLine(s).c_str());
        std::string name;
        SplitPath(path.c_str(), nullptr, &name, nullptr);
        p.SetTextureName(m.channel, name.empty() ? nullptr : name.c_str());
        // Once ambient and diffuse each have a map line the lock ends, whichever came first; the
        // two images are not compared.
        if (m.channel == CHANNEL_AMBIENT) {
            if (seen[SEEN_MAP_KD]) lock = false;
            seen[SEEN_MAP_KA] = true;
        } else if (m.channel == CHANNEL_DIFFUSE) {
            if (seen[SEEN_MAP_KA]) lock = false;
            seen[SEEN_MAP_KD] = true;
        }
        // Textures are told apart by the bare name: "wood.png" and "wood.jpg" are both "wood", and
        // the first one met supplies the image.
        if (!name.empty() && std::none_of(textures.begin(), textures.end(),
                                          [&](const TextureRecordOBJ& r) { return r.name == name; })) {
            TextureRecordOBJ record;
            record.name = name;
            // The image by its name in the model's folder first, then where
            // the library says; only a regular file is opened.
            std::string leaf, extension;
            SplitPath(path.c_str(), nullptr, &leaf, &extension);
            const std::string inFolder = folder + leaf + (extension.empty() ? "" : "." + extension);
            std::string found = OBJRegularFile(inFolder) ? inFolder : OBJRegularFile(path) ? path : std::string();
            if (!found.empty()) record.image = LoadTextureImage(found, folder, false);
            if (record.image) record.path = found;
            textures.push_back(std::move(record));
        }
        p.UpdateTransparency();
        return;
    }
    OBJRestOfLine(s);
}

// ------------------------------------------------------------ building

bool ReaderOBJ::ValidCorner(const FaceOBJ& face, size_t corner) const
{
    // Positive indices meet the true list lengths here for the first time, now that the whole file
    // is read. The cast turns a negative position into a huge one, so that fails as well.
    if (size_t(cornerPoints[corner]) >= points.size()) return false;
    if ((face.flags & FACE_HAS_NORMALS) && size_t(cornerNormals[corner]) >= normals.size()) return false;
    if ((face.flags & FACE_HAS_TEXCOORDS) && size_t(cornerTexCoords[corner]) >= texCoords.size()) return false;
    return true;
}

// Puts one face into a mesh, turning file-wide positions into the mesh's own by subtracting the
// bases: in a part that starts at point 8, position 10 becomes 2. All corners are checked before
// OpenFace, so a bad face is dropped as a whole and not left half built.
void ReaderOBJ::AddFace(SimpleSolid* mesh, const FaceOBJ& face, int32_t slot, int64_t pointBase,
                        int64_t normalBase, int64_t texBase)
{
    for (int32_t k = 0; k < face.cornerCount; k++) {
        const size_t c = face.firstCorner + size_t(k);
        const bool inside = ValidCorner(face, c) && cornerPoints[c] - pointBase < mesh->pointCount &&
                            cornerPoints[c] >= pointBase;
        if (!inside) {
            badFaces++;
            return;
        }
    }
    mesh->OpenFace(slot, face.flags);
    for (int32_t k = 0; k < face.cornerCount; k++) {
        const size_t c = face.firstCorner + size_t(k);
        // VertexN is given only the point. The corner's normal and texture coordinate go through
        // the shared theFaceBuilder and must be set before the call.
        if (face.flags & FACE_HAS_NORMALS) theFaceBuilder.currentNormal = int32_t(cornerNormals[c] - normalBase);
        if (face.flags & FACE_HAS_TEXCOORDS) theFaceBuilder.currentTexCoord = int32_t(cornerTexCoords[c] - texBase);
        mesh->VertexN(int32_t(cornerPoints[c] - pointBase));
    }
    mesh->CloseFace();
}

// Makes the object from the gathered lists, as one mesh or as one per part, and reports the faces
// left out. Splitting needs at least two named "o" lines, no points before the first of them, and
// parts whose ranges do not overlap.
Object* ReaderOBJ::Build(const char* name)
{
    auto object = std::make_unique<Object>(name);
    bool split = parts.size() >= 2 && !pointsFirst;
    for (size_t i = 1; split && i < parts.size(); i++) {
        // Each part must begin after the end of the one before, in all three lists. Points 0 to 7
        // and 8 to 15 pass. If the second part also uses point 3, its range starts at 3, and the
        // file becomes one mesh because a separate one could not hold the shared point just once.
        const PartOBJ& a = parts[i - 1];
        const PartOBJ& b = parts[i];
        split = b.points.first > a.points.last && b.normals.first > a.normals.last &&
                b.texCoords.first > a.texCoords.last;
    }
    std::vector<MeshCom*> made;
    auto finish = [&](std::unique_ptr<SimpleSolid> mesh, const char* componentName) {
        mesh->ShrinkToFit();
        auto* component = new MeshCom();
        if (componentName) component->SetName(componentName);
        component->SetMesh(mesh.release());
        made.push_back(component);
    };
    if (!split) {
        for (const Point3& p : points) whole->AddPoint(p);
        for (const Point3& n : normals) whole->AddNormal(n);
        for (const Point2& t : texCoords) whole->AddTexCoord(t);
        for (const FaceOBJ& f : faces) AddFace(whole.get(), f, f.wholeSlot, 0, 0, 0);
        finish(std::move(whole), nullptr);
    } else {
        for (size_t i = 0; i < parts.size(); i++) {
            PartOBJ& part = parts[i];
            SimpleSolid* mesh = part.mesh.get();
            // A range holds only what its lists hold: a part that never
            // widened its ranges is empty.
            auto copy = [](const OBJRange& r, size_t size, auto add) {
                for (int64_t k = std::max<int64_t>(r.first, 0); k <= r.last && k < int64_t(size); k++) add(size_t(k));
            };
            copy(part.points, points.size(), [&](size_t k) { mesh->AddPoint(points[k]); });
            copy(part.texCoords, texCoords.size(), [&](size_t k) { mesh->AddTexCoord(texCoords[k]); });
            copy(part.normals, normals.size(), [&](size_t k) { mesh->AddNormal(normals[k]); });
            const size_t end = i + 1 < parts.size() ? parts[i + 1].firstFace : faces.size();
            for (size_t f = part.firstFace; f < end; f++)
                AddFace(mesh, faces[f], faces[f].partSlot, part.points.first, part.normals.first, part.texCoords.first);
            finish(std::move(part.mesh), part.name.c_str());
        }
    }
    // The first material of each name is the one the slots hold; later ones
    // of the same name are used by no face.
    std::vector<std::unique_ptr<Material>> handed;
    for (auto& m : materials) {
        const bool first = std::none_of(handed.begin(), handed.end(), [&](const auto& h) { return h->name == m->name; });
        if (first) handed.push_back(std::move(m));
    }
    // Moving entries out does not shorten the list, so this still tells whether the file named a
    // material of its own. It must be asked before clear.
    const bool noMaterials = materials.empty();
    materials.clear();
    for (auto& m : handed) object->AddMaterial(std::move(m));
    for (MeshCom* component : made) {
        if (noMaterials) component->SetMaterialName(kDefaultMaterialName);
        component->rebuild = 1;
        object->AddComponent(component);
        component->UpdateBounds();
    }
    if (badFaces > 0)
        ShowMessagef("%d faces name points, normals or texture coordinates the file does not have; they were left out.",
                     badFaces);
    return object.release();
}

// Gives the project the images that were loaded. A texture the project already has under the same
// name stays, and the new image is not used. References are resolved once, after the last texture
// is added.
void ReaderOBJ::RegisterTextures(Project* project)
{
    if (!project) return;
    bool added = false;
    for (TextureRecordOBJ& record : textures) {
        if (!record.image || project->FindTexture(record.name.c_str())) continue;
        auto texture = std::make_unique<TextureObject>(record.name.c_str(), std::move(record.image));
        texture->SetFileName(record.path.c_str(), 0);
        auto* listed = new ProjectTexture(std::move(texture));
        listed->fileNames[0] = record.path;
        // The project takes the texture over only when it accepts it, so a refused one is deleted
        // here.
        if (project->AddTexture(listed))
            added = true;
        else
            delete listed;
    }
    if (added) project->ResolveTextures();
}

} // namespace

Object* OBJformat::Import(Project* project, const char* path, const char*, const char* name, const char*)
{
    if (textOpen) CloseTextFile();
    ImportErrorCount = 0;
    if (!OpenTextFile(path, false)) {
        ShowMessage2("Can't open file:", path ? path : "");
        return nullptr;
    }
    const std::string directory = GetFileDirectory(path);
    Object* object = nullptr;
    {
        // The folder is put straight before file names, so "." becomes empty rather than a prefix
        // of them.
        ReaderOBJ reader(*this, directory == "." ? std::string() : directory);
        // The format object owns its scanner through a raw pointer that outlives this reader, so
        // the earlier one is deleted before it is replaced.
        delete scanner;
        scanner = OBJLineScanner(stream, true).release();
        reader.ReadLines();
        // Build works from the lists alone, so the stream can be closed first. A counted read
        // error gives no object at all, while faces with bad indices are only counted in badFaces
        // and leave the rest to be built.
        CloseTextFile();
        if (ImportErrorCount == 0) {
            object = reader.Build(name ? name : "");
            reader.RegisterTextures(project);
        }
    }
    // The count agrees with the result: 0 with an object, at least 1 without.
    ImportErrorCount = object ? 0 : std::max(ImportErrorCount, 1);
    return object;
}

OBJformat& TheOBJFormat()
{
    static OBJformat format;
    return format;
}
