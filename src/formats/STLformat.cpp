// The STL reader and writer: text and binary facets, corner welding, and the
// object's meshes written as triangles.
#include "formats/STLformat.h"

#include "draw/Material.h"
#include "foundation/GPScan.h"
#include "foundation/Messages.h"
#include "foundation/ReadProgress.h"
#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// Counting starts at the scanner's own KIND_COUNT, so a keyword kind cannot equal one of its
// built-in kinds. The reader tests scanner->kind against both sets, for example STL_SOLID and
// GPScan::IDENT_SY.
enum STLKeyword : int32_t {
    STL_SOLID = GPScan::KIND_COUNT,
    STL_FACET,
    STL_NORMAL,
    STL_OUTER,
    STL_LOOP,
    STL_VERTEX,
    STL_ENDLOOP,
    STL_ENDFACET,
    STL_ENDSOLID,
};

const GPScanKeyword kSTLKeywords[] = {
    {"solid", STL_SOLID, 0},     {"facet", STL_FACET, 0},     {"normal", STL_NORMAL, 0},
    {"outer", STL_OUTER, 0},     {"loop", STL_LOOP, 0},       {"vertex", STL_VERTEX, 0},
    {"endloop", STL_ENDLOOP, 0}, {"endfacet", STL_ENDFACET, 0}, {"endsolid", STL_ENDSOLID, 0},
    {nullptr, 0, 0},
};

// Starts with a dot, not "solid", so LooksLikeTextSTL turns down a binary header written here. The
// export copies it without its closing zero.
const char kSTLHeaderText[] = ".STL exported by Kestrix";
// The leading blanks the text test skips in the header.
constexpr int kSTLMaxLeadingBlanks = 74;
// The welding distance, as a fraction of the corners' bounding diagonal.
constexpr float kSTLWeldFraction = 0.00005f;
// The progress bar moves every this many facets.
constexpr uint32_t kSTLProgressStep = 4096;

// Built byte by byte, lowest first, so the result does not depend on the machine's byte order: 2C
// 01 00 00 gives 0x2C + 0x100 = 300.
uint32_t STLGetU32(const unsigned char* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The bits are copied, not converted. A pattern for NaN or infinity passes through, so the caller
// has to test the result.
float STLGetF32(const unsigned char* b)
{
    const uint32_t bits = STLGetU32(b);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void STLPutU32(unsigned char* b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

void STLPutF32(unsigned char* b, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    STLPutU32(b, bits);
}

// The header starts with "solid" and a blank after at most 74 blanks.
bool LooksLikeTextSTL(const unsigned char* header)
{
    // At most 74 blanks are skipped, so the five letters end at byte 78 at the latest and the
    // blank after them is byte 79, the last of the 80-byte header.
    int i = 0;
    while (i < kSTLMaxLeadingBlanks && (header[i] == ' ' || header[i] == '\t' || header[i] == '\n')) i++;
    if (std::memcmp(header + i, "solid", 5) != 0) return false;
    const unsigned char after = header[i + 5];
    return after == ' ' || after == '\t' || after == '\n';
}

// A new mesh whose slot 0 holds the program's default material.
std::unique_ptr<SimpleSolid> NewSTLMesh()
{
    // WeldCorners gives its faces material 0, so that slot has to exist before any face is added.
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->SetMaterialCount(1, theMeshMaterialDefaults.defaultMaterial);
    mesh->SetMaterialNameN(0, kDefaultMaterialName);
    return mesh;
}

// Welds the corners into the mesh and hands it to a new component of the
// object.
void AddSTLSolid(Object* object, const char* name, std::unique_ptr<SimpleSolid> mesh,
              std::vector<STLformat::Corner>& corners)
{
    // The order matters: shrinking and the normals need the points and faces that welding adds.
    // ComputeNormals also replaces the placeholder normal WeldCorners gives its faces. With no
    // corners the component is still added, with an empty mesh.
    STLformat::WeldCorners(mesh.get(), corners);
    mesh->ShrinkToFit();
    mesh->ComputeNormals(false);
    auto* component = new MeshCom();
    component->SetName(name);
    component->SetMesh(mesh.release());
    component->rebuild = 1;
    component->UpdateBounds();
    object->AddComponent(component);
}

// The name as one line of text: control characters left out.
std::string STLOneLine(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out += *p;
    return out.empty() ? std::string("object") : out;
}

// Writes facets in either form for both exports. The file and the counter are borrowed: the export
// function opens and closes the file, and sets the counter to zero beforehand.
class STLFacetWriter {
public:
    STLFacetWriter(FILE* output, bool binaryFacets, uint32_t* facetCounter)
        : file(output), binary(binaryFacets), count(facetCounter)
    {
    }
    void WriteComponents(ComRec* first, const Float4x4& parent, int depth);

private:
    void WriteTriangle(const Point3& a, const Point3& b, const Point3& c);

    FILE* file;
    bool binary;
    uint32_t* count;
};

// Groups nest no deeper than any real object does.
constexpr int kSTLMaxGroupDepth = 64;

// Walks a list of siblings and recurses into groups. A point goes through its component's own
// transform first and then the parent's, so frames add up from the innermost group outwards.
void STLFacetWriter::WriteComponents(ComRec* first, const Float4x4& parent, int depth)
{
    // Bounds the recursion: the top list is depth 0, and members of groups below depth 64 are not
    // written.
    if (depth > kSTLMaxGroupDepth) return;
    for (ComRec* c = first; c; c = c->NextComponent()) {
        Float4x4 base;
        c->GetBaseTransform(base);
        const Float4x4 frame = Float4x4::Multiply(base, parent);
        if (c->kind == SHAPE_GROUP) {
            WriteComponents(static_cast<GroupCom*>(c)->members, frame, depth + 1);
            continue;
        }
        if (c->kind == SHAPE_IMAGE) continue;
        const SimpleSolid* mesh = c->RebuildIfNeeded();
        if (!mesh) continue;
        const TriData tri(mesh);
        // Positions hold three floats per vertex, so index 5 reads floats 15 to 17. The point
        // comes back in object coordinates, still with the program's axes.
        auto point = [&](int32_t index) {
            const float* p = &tri.positions[size_t(index) * 3];
            return frame.TransformPoint(Point3{p[0], p[1], p[2]});
        };
        for (int32_t t = 0; t < tri.triangleCount; t++) {
            const int32_t* corner = &tri.indices[size_t(t) * 3];
            WriteTriangle(point(corner[0]), point(corner[1]), point(corner[2]));
        }
    }
}

// Turns the corners to the file's axes first and takes the normal from the turned corners, so both
// agree. The turn undoes the reader's: program (1, 2, 3) is written as (1, -3, 2) and read back as
// (1, 2, 3).
void STLFacetWriter::WriteTriangle(const Point3& pa, const Point3& pb, const Point3& pc)
{
    auto toFile = [](const Point3& p) { return Point3{p.x, -p.z, p.y}; };
    const Point3 a = toFile(pa), b = toFile(pb), c = toFile(pc);
    Point3 n = Cross(b - a, c - a);
    const float squared = n.LengthSquared();
    // Guards the division for a triangle with almost no area, whose tiny cross product is written
    // unscaled. Otherwise, legs of 3 and 4 at a right angle give a squared length of 144, and the
    // normal is divided by 12.
    if (squared > 1e-20f) {
        const float length = std::sqrt(squared);
        n = Point3{n.x / length, n.y / length, n.z / length};
    }
    if (binary) {
        // Four points of 12 bytes fill bytes 0 to 47; the last two bytes of the 50 stay zero.
        unsigned char record[kSTLFacetSize] = {};
        const Point3 values[4] = {n, a, b, c};
        for (int i = 0; i < 4; i++) {
            STLPutF32(record + 12 * i, values[i].x);
            STLPutF32(record + 12 * i + 4, values[i].y);
            STLPutF32(record + 12 * i + 8, values[i].z);
        }
        if (std::fwrite(record, 1, sizeof record, file) != sizeof record) ImportErrorCount++;
    } else {
        std::fprintf(file, "  facet normal %.6g %.6g %.6g\n", double(n.x), double(n.y), double(n.z));
        std::fprintf(file, "   outer loop\n");
        for (const Point3& p : {a, b, c})
            std::fprintf(file, "    vertex %.6g %.6g %.6g\n", double(p.x), double(p.y), double(p.z));
        std::fprintf(file, "   endloop\n");
        std::fprintf(file, "  endfacet\n");
    }
    // Degenerate triangles count too, since their records are written; the binary header's count
    // has to match the records.
    ++*count;
}

} // namespace

// ------------------------------------------------------------ welding

void STLformat::WeldCorners(SimpleSolid* mesh, std::vector<Corner>& corners)
{
    // The box below starts from corner 0, so an empty list has to leave here.
    if (corners.empty()) return;
    float lo[3] = {corners[0].x, corners[0].y, corners[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const Corner& c : corners) {
        const float v[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    // Doubles keep the extents from overflowing, as the difference of two large floats can. A box
    // of 30 by 40 by 120 has a diagonal of 130 and so a welding distance of 0.0065.
    const double dx = double(hi[0]) - lo[0], dy = double(hi[1]) - lo[1], dz = double(hi[2]) - lo[2];
    const double eps = double(kSTLWeldFraction) * std::sqrt(dx * dx + dy * dy + dz * dz);

    // Each corner's position in the file order, so that facets find their
    // corners' groups after the sorts.
    std::vector<int32_t> order(corners.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int32_t(i);
    auto coordinate = [&](int32_t i, int axis) {
        const Corner& c = corners[size_t(i)];
        return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    };
    // Maps each corner to its point. The group number is used directly as a point index in
    // AddFace, so the mesh must come in without points, and each AddPoint must go with one step of
    // the counter.
    std::vector<int32_t> group(corners.size(), -1);
    int32_t groups = 0;
    // Sorts [from, to) of the order by the axis and splits it into runs, each
    // sorted and split by the next axis; the runs of the last axis are groups.
    struct Range {
        size_t from, to;
        int axis;
    };
    // A stack of ranges takes the place of recursion. Every corner is sorted once by x, once by y
    // within its x run, and once by z within its y run.
    std::vector<Range> pending{{0, order.size(), 0}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        // The comparison is a valid ordering only without NaN, which is why both readers refuse
        // values that are not finite before they get here.
        std::sort(order.begin() + long(r.from), order.begin() + long(r.to),
                  [&](int32_t a, int32_t b) { return coordinate(a, r.axis) < coordinate(b, r.axis); });
        std::vector<Range> runs;
        for (size_t start = r.from; start < r.to;) {
            // The distance is measured from the run's first corner, not from the previous one, so
            // a chain of close corners cannot stretch a run. With a distance of 0.005, the values
            // 0, 0.004 and 0.008 split into {0, 0.004} and {0.008}.
            const double first = coordinate(order[start], r.axis);
            size_t end = start + 1;
            while (end < r.to && double(coordinate(order[end], r.axis)) - first <= eps) end++;
            runs.push_back({start, end, r.axis + 1});
            start = end;
        }
        if (r.axis == 2) {
            for (const Range& run : runs) {
                // The run's first corner in z order stands for the whole cluster; nothing is
                // averaged, so the point is one the file really held.
                const Corner& c = corners[size_t(order[run.from])];
                mesh->AddPoint(Point3{c.x, c.y, c.z});
                for (size_t i = run.from; i < run.to; i++) group[size_t(order[i])] = groups;
                groups++;
            }
        } else {
            // Later runs first on the stack, so groups number in sorted order.
            for (auto it = runs.rbegin(); it != runs.rend(); ++it) pending.push_back(*it);
        }
    }

    // One placeholder normal shared by all the faces, until AddSTLSolid computes the real ones.
    const int normal = mesh->AddNormal(Point3{1, 0, 0});
    std::vector<int32_t> points, normals;
    // A facet is a stretch of neighbouring corners with the same number, so the corners must still
    // be in file order. Only the order list was sorted, not the corners.
    for (size_t first = 0; first < corners.size();) {
        size_t end = first + 1;
        while (end < corners.size() && corners[end].facet == corners[first].facet) end++;
        points.clear();
        // Runs backwards and skips points already taken. Corners in groups 7, 8, 9 give the face
        // 9, 8, 7; groups 7, 8, 7 leave just two points, and the facet is dropped.
        for (size_t i = end; i-- > first;)
            if (std::find(points.begin(), points.end(), group[i]) == points.end()) points.push_back(group[i]);
        if (points.size() >= 3) {
            normals.assign(points.size(), normal);
            mesh->AddFace(0, FACE_HAS_NORMALS, int(points.size()), points.data(), normals.data(), nullptr);
        }
        first = end;
    }
}

// ------------------------------------------------------------ reading

Object* STLformat::Import(Project*, const char* path, const char*, const char* name, const char*)
{
    ImportErrorCount = 0;
    FILE* file = OpenBinaryFile(path, false);
    if (!file) {
        ShowMessage2("Can't open file:", path ? path : "");
        return nullptr;
    }
    struct stat st{};
    // A size of 0 after a failed fstat matches no binary layout and leaves ReadBinary no room to
    // reserve.
    const uint64_t size = fstat(fileno(file), &st) == 0 ? uint64_t(st.st_size) : 0;
    // Holds the header and the count, so that the size test below can read the count. Bytes past
    // the end of a short file stay zero.
    unsigned char header[kSTLHeaderSize + 4] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    // A text file may be shorter than a binary header (a solid without
    // facets); a binary one may not.
    if (got < kSTLHeaderSize && !LooksLikeTextSTL(header)) {
        CloseBinaryFile();
        ImportErrorCount++;
        return nullptr;
    }
    // A binary file may begin its header with "solid ": its size, exactly the
    // layout of the count it declares, tells it apart from a text file.
    const bool sizeFitsCount = got == sizeof header &&
                               size == uint64_t(kSTLHeaderSize + 4) + uint64_t(kSTLFacetSize) * STLGetU32(header + 80);
    const char* objectName = name ? name : "";

    // A header with "solid", a count of 12 and a size of 84 + 12 * 50 = 684 bytes goes on to the
    // binary branch. The text branch closes the binary stream and opens the path again, so file
    // must not be used there.
    if (LooksLikeTextSTL(header) && !sizeFitsCount) {
        CloseBinaryFile();
        if (!OpenTextFile(path, false)) {
            ShowMessage2("Can't open file:", path ? path : "");
            return nullptr;
        }
        BindScanner(kSTLKeywords, nullptr);
        auto object = std::make_unique<Object>(objectName);
        while (ImportErrorCount == 0 && scanner->kind == STL_SOLID) {
            if (scanner->NextToken() != GPScan::IDENT_SY) {
                scanner->ReportError(0);
                break;
            }
            const std::string solid = scanner->TokenText();
            // The rest of the line (a name with blanks, a comment) is not read.
            scanner->ReadRestOfLine();
            scanner->NextToken();
            ReadTextSolid(object.get(), solid.c_str());
            if (ImportErrorCount != 0) break;
            // ReadTextSolid stops at the first token that is not "facet", and only "endsolid" may
            // stand there. The name after it is not compared with the opening one.
            if (scanner->kind != STL_ENDSOLID) {
                scanner->ReportError(0);
                break;
            }
            scanner->ReadRestOfLine();
            scanner->NextToken();
        }
        // Anything left after the last "endsolid" refuses the file, as does a first token other
        // than "solid".
        const bool whole = ImportErrorCount == 0 && scanner->kind == GPScan::EOF_SY;
        if (ImportErrorCount == 0 && !whole) scanner->ReportError(0);
        CloseTextFile();
        return whole && ImportErrorCount == 0 ? object.release() : nullptr;
    }

    // The first read went past the count, so step back to byte 80, where ReadBinary expects to
    // start.
    if (std::fseek(file, kSTLHeaderSize, SEEK_SET) != 0) {
        ShowMessage("Can't seek");
        ImportErrorCount++;
        CloseBinaryFile();
        return nullptr;
    }
    auto object = std::make_unique<Object>(objectName);
    ReadBinary(object.get(), objectName, size);
    CloseBinaryFile();
    return ImportErrorCount == 0 ? object.release() : nullptr;
}

// Collects the corners of all the solid's facets and welds them together at the end. On an error
// nothing is added to the object.
void STLformat::ReadTextSolid(Object* object, const char* solidName)
{
    auto mesh = NewSTLMesh();
    std::vector<Corner> corners;
    int32_t facet = 0;
    auto number = [&](float* v) {
        if (!ReadNumber(v)) return false;
        if (!std::isfinite(*v)) {
            ImportErrorCount++;
            return false;
        }
        return true;
    };
    // Checks the current token and steps past it. Chained with ||, a failure stops the later
    // checks, so a single wrong token is reported once.
    auto expect = [&](int32_t kind) {
        if (scanner->kind != kind) {
            scanner->ReportError(0);
            return false;
        }
        scanner->NextToken();
        return true;
    };
    while (ImportErrorCount == 0 && scanner->kind == STL_FACET) {
        scanner->NextToken();
        if (!expect(STL_NORMAL)) break;
        // The normal is recomputed: a value some writers give as "nan" is
        // read over, not refused.
        bool normalRead = true;
        // A sign is stepped over on its own, so "-nan" is a minus and an identifier, and "-0.5" a
        // minus and a number. Losing the sign does no harm, as the value is thrown away.
        for (int k = 0; k < 3 && normalRead; k++) {
            if (scanner->kind == GPScan::MINUS_SY || scanner->kind == GPScan::PLUS_SY) scanner->NextToken();
            if (scanner->kind == GPScan::IDENT_SY)
                scanner->NextToken();
            else
                normalRead = ReadNumber(nullptr);
        }
        if (!normalRead) break;
        if (!expect(STL_OUTER) || !expect(STL_LOOP)) break;
        // Takes any number of vertices: a loop of four becomes one face with four points, if they
        // stay distinct after welding.
        while (ImportErrorCount == 0 && scanner->kind == STL_VERTEX) {
            scanner->NextToken();
            float x, y, z;
            if (!number(&x) || !number(&y) || !number(&z)) break;
            corners.push_back(Corner{x, z, -y, facet});
        }
        // Every facet needs its own number; two neighbours sharing one would be joined into a
        // single face by WeldCorners.
        facet++;
        if (ImportErrorCount != 0 || !expect(STL_ENDLOOP) || !expect(STL_ENDFACET)) break;
        if (progress && facet % int32_t(kSTLProgressStep) == 0) progress->Update();
    }
    if (ImportErrorCount == 0) AddSTLSolid(object, solidName, std::move(mesh), corners);
}

void STLformat::ReadBinary(Object* object, const char* name, uint64_t fileSize)
{
    unsigned char countBytes[4];
    if (std::fread(countBytes, 1, 4, stream) != 4) {
        ImportErrorCount++;
        return;
    }
    const uint32_t declared = STLGetU32(countBytes);
    // Room for no more facets than the bytes left can hold.
    const uint64_t room = fileSize > uint64_t(kSTLHeaderSize + 4)
                              ? (fileSize - uint64_t(kSTLHeaderSize + 4)) / kSTLFacetSize
                              : 0;
    std::vector<Corner> corners;
    // A declared count of four billion in a 684-byte file reserves only (684 - 84) / 50 = 12
    // facets, or 36 corners.
    corners.reserve(size_t(std::min<uint64_t>(declared, room)) * 3);
    unsigned char record[kSTLFacetSize];
    for (uint32_t f = 0; f < declared; f++) {
        // A partial record is dropped and no error is counted, so Import still returns the object
        // with the facets read so far.
        if (std::fread(record, 1, sizeof record, stream) != sizeof record) {
            ShowMessage3("Error reading file:", name, "Retaining the usable portion.");
            break;
        }
        // Starts at 1 because bytes 0 to 11 hold the normal, which is not used. The corners are at
        // 12, 24 and 36, and the last two bytes are ignored.
        for (int k = 1; k <= 3; k++) {
            const float x = STLGetF32(record + 12 * k), y = STLGetF32(record + 12 * k + 4), z = STLGetF32(record + 12 * k + 8);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                ImportErrorCount++;
                return;
            }
            corners.push_back(Corner{x, z, -y, int32_t(f)});
        }
        if (progress && (f + 1) % kSTLProgressStep == 0) progress->Update();
    }
    AddSTLSolid(object, name, NewSTLMesh(), corners);
}

// ------------------------------------------------------------ writing

bool STLformat::ExportObjectText(const char* path, Project*, Object* object)
{
    // The writer only adds to the counter, so each export has to clear it first.
    facetCount = 0;
    FILE* file = OpenTextFile(path, true);
    if (!file) {
        ImportErrorCount = 1;
        return false;
    }
    const std::string name = STLOneLine(object ? object->GetName() : nullptr);
    std::fprintf(file, "solid %s\n", name.c_str());
    STLFacetWriter writer(file, false, &facetCount);
    if (object) writer.WriteComponents(object->FirstComponent(), Float4x4{}, 0);
    std::fprintf(file, "endsolid %s\n", name.c_str());
    // A full disk shows in the stream's error flag or at the close.
    if (std::ferror(file)) ImportErrorCount++;
    if (!CloseTextFile()) ImportErrorCount++;
    return ImportErrorCount == 0;
}

bool STLformat::ExportObjectBinary(const char* path, Project*, Object* object)
{
    ImportErrorCount = 0;
    facetCount = 0;
    FILE* file = OpenBinaryFile(path, true);
    if (!file) {
        ImportErrorCount = 1;
        return false;
    }
    // The count goes out as zero for now, since the number of facets is known only after the walk.
    // It holds bytes 80 to 83, so filling it in later touches no facet.
    unsigned char header[kSTLHeaderSize + 4] = {};
    std::memcpy(header, kSTLHeaderText, sizeof kSTLHeaderText - 1);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) ImportErrorCount++;
    STLFacetWriter writer(file, true, &facetCount);
    if (object) writer.WriteComponents(object->FirstComponent(), Float4x4{}, 0);
    unsigned char count[4];
    STLPutU32(count, facetCount);
    if (std::fseek(file, kSTLHeaderSize, SEEK_SET) != 0 || std::fwrite(count, 1, 4, file) != 4)
        ImportErrorCount++;
    // Flushing brings out write errors still held back by buffering, while the stream can be asked
    // about them.
    if (std::fflush(file) != 0 || std::ferror(file)) ImportErrorCount++;
    if (CloseBinaryFile() != 0) ImportErrorCount++;
    return ImportErrorCount == 0;
}

// Built on the first call and shared by all callers, so facetCount tells of the latest export by
// any of them.
STLformat& TheSTLFormat()
{
    static STLformat format;
    return format;
}
