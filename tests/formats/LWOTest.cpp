// The LightWave object reader on files built chunk by chunk: points,
// surfaces and polygons, colours, and files that lie about their sizes,
// counts and names.
#include "formats/LWOformat.h"
#include "formats/ThreeDSFixtures.h"

#include "draw/Material.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"

#include <cmath>

namespace lwotest {

// Numbers go out high byte first, the order of IFF files, whatever the machine's own order: 3
// becomes 00 00 00 03. Each cast to char keeps the low eight bits of the shifted value.
std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BE16(uint16_t v) { return {char(v >> 8), char(v)}; }
// The float's bits are copied, not its value converted, so 1.0f is written as 3F 80 00 00. NAN and
// INFINITY pass through unchanged, which the cases of bad points need.
std::string BEF(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return BE32(bits);
}
// The size counts the data without the eight bytes of id and size. No pad byte follows odd data:
// after the three bytes of "CRAP" the next chunk starts at once. The id must have at least four
// characters, as four are copied without a check.
std::string Chunk(const char* id, const std::string& data) { return std::string(id, 4) + BE32(uint32_t(data.size())) + data; }
// A name padded to an even length with its NUL.
std::string PaddedName(const std::string& name)
{
    // "one" and its NUL make four bytes and get no more; "a" makes two; a two-letter name makes
    // three and gets a second NUL.
    std::string s = name + '\0';
    if (s.size() % 2) s += '\0';
    return s;
}
std::string Points(const std::vector<float>& xyz)
{
    std::string s;
    for (float v : xyz) s += BEF(v);
    return Chunk("PNTS", s);
}
std::string Surfaces(const std::vector<std::string>& names)
{
    std::string s;
    for (const auto& n : names) s += PaddedName(n);
    return Chunk("SRFS", s);
}
// Polygons as (corners..., surface) lists.
std::string Polygons(const std::vector<std::vector<int>>& polygons)
{
    // The last number of a list is the surface, so the count written is one less than the list's
    // size: {0, 1, 2, 2} gives 3, the corners 0 1 2, then surface 2. Corners count from 0,
    // surfaces from 1.
    std::string s;
    for (const auto& p : polygons) {
        s += BE16(uint16_t(p.size() - 1));
        for (int v : p) s += BE16(uint16_t(v));
    }
    return Chunk("POLS", s);
}
// Inside a "SURF" chunk the sub-chunk's size has two bytes, not the four of an outer chunk. Its
// four data bytes are red, green, blue and a zero.
std::string Colour(const std::string& surface, int r, int g, int b)
{
    return Chunk("SURF", PaddedName(surface) + "COLR" + BE16(4) + std::string{char(r), char(g), char(b), 0});
}
// The form's size covers the four letters of the type as well as the chunks, hence the 4 added.
std::string Form(const std::string& chunks, const char* type = "LWOB")
{
    return "FORM" + BE32(uint32_t(chunks.size() + 4)) + type + chunks;
}

// Four corners of a unit square at z = 0, so 0 to 3 are the valid point numbers in the tests
// below.
const std::vector<float> kSquare{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

class LWOTest : public ThreeDSTest {
protected:
    // The fixture owns the result. The next call destroys the object of the one before, so
    // pointers to its meshes and materials must not be used after it. A refused file gives null.
    Object* Read(const std::string& bytes, const std::string& name = "model.lwo")
    {
        WriteAll(Path(name), bytes);
        imported.reset(TheLWOFormat().Import(project, Path(name).c_str(), folder.c_str(), "model", "lwo"));
        return imported.get();
    }
    // Null unless the object has exactly one component and that is a mesh, so a test for null also
    // checks that the reader made nothing beside it.
    static SimpleSolid* Mesh(Object* object)
    {
        ComRec* c = object->FirstComponent();
        return c && !c->NextComponent() && c->kind == SHAPE_MESH ? c->RebuildIfNeeded() : nullptr;
    }
    std::string LastBox() { return Boxes().empty() ? std::string() : Boxes().back().text; }
    std::unique_ptr<Object> imported;
};

// One case ends inside the first four-byte id ("FO"), one misspells it, and two have a sound
// header but another form type. The reader must tell LWO2 from a type it does not know at all, as
// the two messages differ.
TEST_F(LWOTest, HeadersThatAreNotLWOB)
{
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {Form(Points(kSquare), "LWO2"), "LightWave 6.0 and greater file format not supported (LWO2)"},
        {"FROM" + BE32(4) + "LWOB", "Missing FORM"},
        {"FO", "Missing FORM"},
        {Form(Points(kSquare), "ILBM"), "Missing LWOBJ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Read(c.bytes), nullptr);
        EXPECT_EQ(LastBox(), c.message);
    }
}

TEST_F(LWOTest, PointsSurfacesPolygonsAndColours)
{
    // Surface 2 used first (by a two-corner polygon: no face, yet its slot),
    // then surface 1 by a quad; an unknown chunk between is read over.
    Object* object = Read(Form(Points(kSquare) + Surfaces({"one", "two"}) + Chunk("CRAP", "abc") +
                               Polygons({{0, 1, 2}, {0, 1, 2, 3, 1}}) + Colour("one", 255, 0, 0)));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(Boxes().at(0).text.find("Unknown section=CRAP, 0x00000003 bytes"), std::string::npos);
    SimpleSolid* mesh = Mesh(object);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->pointCount, 4);
    EXPECT_EQ(mesh->points[1].x, 1);
    EXPECT_EQ(mesh->points[2].y, 1);
    ASSERT_EQ(mesh->faceCount, 1);
    std::vector<int> corners;
    for (int k = 0; k < mesh->GetFaceEdgeCount(0); k++) corners.push_back(mesh->GetFacePoint(0, k));
    // The file lists the quad as 0 1 2 3; the reader stores the corners in reverse.
    EXPECT_EQ(corners, (std::vector<int>{3, 2, 1, 0}));
    ASSERT_EQ(mesh->materialCount, 2);
    EXPECT_STREQ(mesh->GetMaterialNameN(0), "two");
    EXPECT_STREQ(mesh->GetMaterialNameN(1), "one");
    EXPECT_EQ(mesh->GetFaceMaterial(0), 1);
    Material* one = object->FindMaterial("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(mesh->GetMaterialN(1), one);
    EXPECT_EQ(one->front->diffuseColor, (ColorRGBA{255, 0, 0, 255}));
    // One COLR sets both colours. The alpha is 255 although the fourth byte that Colour writes is
    // 0, so that byte must not be taken for alpha.
    EXPECT_EQ(one->front->ambientColor, (ColorRGBA{255, 0, 0, 255}));

    // A "SURF" before the polygons makes the slot they then use.
    object = Read(Form(Points(kSquare) + Surfaces({"one", "two"}) + Colour("two", 0, 0, 255) +
                       Polygons({{0, 1, 2, 2}, {0, 2, 3, 2}})));
    ASSERT_NE(object, nullptr);
    mesh = Mesh(object);
    // Both triangles use surface 2, which already has its slot. Surface 1 is named in the SRFS but
    // used by nothing, so it gets none.
    ASSERT_EQ(mesh->materialCount, 1);
    EXPECT_EQ(mesh->faceCount, 2);
    EXPECT_EQ(mesh->GetFaceMaterial(1), 0);

    // Points only: one component, its points and nothing else.
    object = Read(Form(Points({1, 2, 3, 4, 5, 6})));
    ASSERT_NE(object, nullptr);
    mesh = Mesh(object);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->pointCount, 2);
    EXPECT_EQ(mesh->points[1].z, 6);
    EXPECT_EQ(mesh->faceCount, 0);
}

TEST_F(LWOTest, DamagedFilesGiveNothingAndOddOnesRead)
{
    const std::string pnts = Points(kSquare);
    std::string detail;  // a triangle of surface -1 with one detail triangle
    // The surface number -1 is stored as FFFF and announces detail polygons: a count of them (1)
    // comes next, then the detail itself with corners 0 1 3 and surface 1. A reader that missed
    // the count would take it for the next polygon's corner count.
    detail = Chunk("POLS", BE16(3) + BE16(0) + BE16(1) + BE16(2) + BE16(uint16_t(-1)) + BE16(1) + BE16(3) + BE16(0) +
                               BE16(1) + BE16(3) + BE16(1));
    // A file whose structure is broken is refused whole, while a corner past the points costs only
    // its own polygon. The file cut short keeps 12 bytes of form header, 8 of chunk header and 30
    // of the 48 bytes of points, which is two and a half points. Surface 1500 of 1,500 is the last
    // valid number, as they count from 1.
    const struct {
        const char* what;
        std::string bytes;
        int faces;  // -1: refused
    } cases[] = {
        {"a chunk declaring 4 GB", Form(pnts + "POLS" + BE32(0xFFFFFFF0u) + BE16(3)), -1},
        {"surface number 0", Form(pnts + Surfaces({"a"}) + Polygons({{0, 1, 2, 0}})), -1},
        {"a surface number without a name", Form(pnts + Surfaces({"a"}) + Polygons({{0, 1, 2, 2}})), -1},
        {"a surface number before any SRFS", Form(pnts + Polygons({{0, 1, 2, 1}})), -1},
        {"a corner count past the chunk", Form(pnts + Surfaces({"a"}) + Chunk("POLS", BE16(40) + BE16(0))), -1},
        {"a name without its zero byte", Form(pnts + Chunk("SRFS", "abcd")), -1},
        {"an empty surface name", Form(pnts + Chunk("SRFS", std::string(2, '\0'))), -1},
        {"a short COLR", Form(pnts + Surfaces({"a"}) + Chunk("SURF", PaddedName("a") + "COLR" + BE16(2) + "xy")), -1},
        {"a sub-chunk past its chunk", Form(pnts + Surfaces({"a"}) + Chunk("SURF", PaddedName("a") + "COLR" + BE16(90))), -1},
        {"points cut short", Form(pnts).substr(0, 12 + 8 + 30), -1},
        {"a point that is not a number", Form(Points({0, NAN, 0})), -1},
        {"an infinite point", Form(Points({0, INFINITY, 0})), -1},
        {"an unknown chunk past the end", Form(pnts + "JUNK" + BE32(1000)), -1},
        {"two surfaces of one name", Form(pnts + Surfaces({"a", "a"}) + Polygons({{0, 1, 2, 1}, {0, 2, 3, 2}}) +
                                          Colour("a", 1, 2, 3)), 2},
        {"a second SRFS", Form(pnts + Surfaces({"a"}) + Polygons({{0, 1, 2, 1}}) + Surfaces({"b", "a"}) +
                               Polygons({{0, 2, 3, 1}, {0, 2, 3, 2}})), 3},
        {"detail polygons", Form(pnts + Surfaces({"a"}) + detail), 1},
        {"a corner past the points", Form(pnts + Surfaces({"a"}) + Polygons({{0, 1, 9, 1}, {0, 1, 2, 1}})), 1},
        {"a name of 300 characters", Form(pnts + Surfaces({std::string(300, 'n')}) + Polygons({{0, 1, 2, 1}})), 1},
        {"1,500 surfaces", Form(pnts + Surfaces(std::vector<std::string>(1500, "s")) + Polygons({{0, 1, 2, 1500}})), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Object* object = Read(c.bytes);
        // A refused file has no object to look into, so the checks below must be skipped for it.
        if (c.faces < 0) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        ASSERT_NE(Mesh(object), nullptr);
        EXPECT_EQ(Mesh(object)->faceCount, c.faces);
    }
    // /dev/zero has no end, so a reader that first loaded all of its input would not come back
    // from this call.
    EXPECT_EQ(TheLWOFormat().Import(project, "/dev/zero", "/dev/", "zero", "lwo"), nullptr);
}

} // namespace lwotest
