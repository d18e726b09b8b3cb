// The STL reader and writer: welding, both layouts, files that lie about
// themselves, and our exports read by tools we did not write.
#include "formats/STLformat.h"
#include "formats/ThreeDSFixtures.h"
#include "support/RunTool.h"

#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

namespace stltest {

// What a tool we did not write prints, its errors included.
std::string RunTool(const std::string& command) { return ::RunTool(command, true); }

// The shell's exit status is the answer: command -v ends with zero when it finds the tool, which
// lets a test skip itself on a machine without it.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

// The number after "label:" in a tool's listing, -1 when absent.
long ValueAfter(const std::string& text, const std::string& label)
{
    // The first match wins, so a caller can put a newline in front of the label, as with
    // "\nFaces", to tie it to the start of a line.
    const size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    // Step past the label, then past padding and colons: for "Faces:   12" the pointer ends on the
    // 1.
    const char* p = text.c_str() + at + label.size();
    while (*p == ' ' || *p == ':' || *p == '\t') p++;
    // A label followed by no digits gives 0, so -1 stays the mark of a missing label.
    return std::strtol(p, nullptr, 10);
}

using Triple = std::tuple<long, long, long>;
// Rounding to thousandths gives whole numbers that can be ordered and compared exactly. Noise from
// float transforms or printed digits drops out: 0.9999999 and 1 both become 1000, and minus zero
// becomes 0.
Triple Key(const Point3& p) { return {std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)}; }

// A text facet of file points.
std::string Facet(const std::vector<std::array<float, 3>>& corners)
{
    // The normal is the same whatever the corners are, so these files don't test normals.
    std::string s = "facet normal 0 0 1\n outer loop\n";
    char line[128];
    for (const auto& c : corners) {
        // Nine significant digits bring a float back exactly, which the corner at 1e-6 depends on.
        // A line stays far below 128 characters.
        std::snprintf(line, sizeof line, "  vertex %.9g %.9g %.9g\n", c[0], c[1], c[2]);
        s += line;
    }
    return s + " endloop\nendfacet\n";
}

// The twenty faces of an icosahedron: the corner triples two units apart.
std::vector<std::array<std::array<float, 3>, 3>> Icosahedron()
{
    // The corners are (0, ±1, ±g) and its cyclic shifts, g being the golden ratio. With these
    // lengths neighbours are exactly 2 apart.
    const float g = (1 + std::sqrt(5.0f)) / 2;
    std::vector<std::array<float, 3>> v;
    // Four sign pairs times three shifts give the twelve corners.
    for (float a : {-1.0f, 1.0f})
        for (float b : {-g, g}) {
            v.push_back({0, a, b});
            v.push_back({a, b, 0});
            v.push_back({b, 0, a});
        }
    // Squared distances are compared, so an edge is 4. The next larger distance squared is 4g²,
    // about 10.5, so the tolerance can't let a non-edge through.
    auto near2 = [&](size_t i, size_t j) {
        const float dx = v[i][0] - v[j][0], dy = v[i][1] - v[j][1], dz = v[i][2] - v[j][2];
        return std::fabs(dx * dx + dy * dy + dz * dz - 4) < 1e-3f;
    };
    std::vector<std::array<std::array<float, 3>, 3>> faces;
    // With i < j < k a triangle is found once. Its winding is not made to face outwards, so this
    // solid suits counts of points and faces, not checks of orientation.
    for (size_t i = 0; i < v.size(); i++)
        for (size_t j = i + 1; j < v.size(); j++)
            for (size_t k = j + 1; k < v.size(); k++)
                if (near2(i, j) && near2(j, k) && near2(i, k)) faces.push_back({v[i], v[j], v[k]});
    return faces;
}

// The count is written as given, not taken from the facets, so that a test can declare more than
// it supplies.
std::string BinaryFile(const std::string& header, uint32_t count, const std::vector<std::array<float, 9>>& facets)
{
    std::string s = header;
    // The header is padded with zeros, or cut, to exactly 80 bytes, which puts the count at offset
    // 80.
    s.resize(80, '\0');
    s += U32(count);
    for (const auto& f : facets) {
        // A facet takes 50 bytes: 12 for the normal, 36 for three corners and 2 for the closing
        // word.
        s += F32(0) + F32(0) + F32(1);
        for (float v : f) s += F32(v);
        s += U16(0);
    }
    return s;
}

// The 3DS fixture supplies the project, the temporary folder and the restoring of switches. The
// Read declared here hides the base's, which takes a TestChunk.
class STLTest : public ThreeDSTest {
protected:
    Object* ReadText(const std::string& text, const std::string& name = "model.stl")
    {
        WriteAll(Path(name), text);
        return Read(name);
    }
    Object* Read(const std::string& name)
    {
        // The pointer handed out stays valid until the next Read, which deletes the object. A
        // refused file leaves null here.
        imported.reset(TheSTLFormat().Import(project, Path(name).c_str(), folder.c_str(), "model", "stl"));
        return imported.get();
    }
    // Looks at top-level components only. The result is null past the end of the list or when the
    // n-th component is no mesh; the object itself must not be null.
    static MeshCom* Mesh(Object* object, int n = 0)
    {
        ComRec* c = object->FirstComponent();
        for (int i = 0; i < n && c; i++) c = c->NextComponent();
        return c && c->kind == SHAPE_MESH ? static_cast<MeshCom*>(c) : nullptr;
    }
    // A cube of 2 x 4 x 6 placed at (1, 2, 3) inside a group turned about
    // the vertical axis.
    Object* MakeBox()
    {
        auto* box = new Object("box");
        auto* group = new GroupCom();
        group->SetName("turned");
        box->AddComponent(group);
        Placement turn;
        // The turn leaves the cube's sides off the axes, so an export that dropped the group's
        // frame would give other corners.
        turn.orientation.SetAxisAngle(Point3{0, 1, 0}, 0.7f);
        group->SetBase(turn);
        auto* cube = new CubeCom();
        cube->SetName("cube");
        // Three different edges and three different offsets make a swapped axis show up in the
        // compared positions.
        cube->SetSize(2, 4, 6);
        Placement at;
        at.origin = Point3{1, 2, 3};
        cube->SetBase(at);
        box->AddComponent(cube);
        // The cube is added to the object first and then moved into the group that already belongs
        // to it.
        box->MoveComponentIntoGroup(cube, group);
        project->AddObject(box);
        return box;
    }
    // The corner positions of every face, placed, as the program draws them.
    static std::multiset<std::vector<Triple>> PlacedFaces(ComRec* first, const Float4x4& outer = Float4x4{})
    {
        // Order doesn't matter in a multiset but repeats do, so a face lost or written twice makes
        // two results differ.
        std::multiset<std::vector<Triple>> out;
        for (ComRec* c = first; c; c = c->NextComponent()) {
            Float4x4 base;
            c->GetBaseTransform(base);
            // The component's own placement is combined with the frame handed down from its group,
            // so nested groups add up through the recursion.
            const Float4x4 frame = Float4x4::Multiply(base, outer);
            if (c->kind == SHAPE_GROUP) {
                for (auto& f : PlacedFaces(static_cast<GroupCom*>(c)->members, frame)) out.insert(f);
                continue;
            }
            SimpleSolid* mesh = c->RebuildIfNeeded();
            if (!mesh) continue;
            const TriData tri(mesh);
            for (int t = 0; t < tri.triangleCount; t++) {
                std::vector<Triple> face;
                for (int k = 0; k < 3; k++) {
                    // Three indices per triangle, three floats per position: corner 1 of triangle
                    // 2 is index 7, and its floats start at three times the value found there.
                    const float* p = &tri.positions[size_t(tri.indices[size_t(t) * 3 + size_t(k)]) * 3];
                    face.push_back(Key(frame.TransformPoint(Point3{p[0], p[1], p[2]})));
                }
                // The same triangle whichever corner it starts at.
                std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
                // Rotating keeps the winding: (C, A, B) becomes (A, B, C), but a flipped (A, C, B)
                // stays different and is caught.
                out.insert(face);
            }
        }
        return out;
    }
    // Owns the object of the latest Read.
    std::unique_ptr<Object> imported;
};

TEST_F(STLTest, TextSolidsBecomeComponentsAndCornersWeld)
{
    std::string text = "solid first\n" + Facet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + "endsolid first\n";
    text += "solid second\n";
    for (const auto& f : Icosahedron()) text += Facet({f[0], f[1], f[2]});
    // Two corners a hair apart weld, leaving a facet of two points.
    text += Facet({{0, 0, 0}, {1e-6f, 0, 0}, {1, 1, 1}});
    text += "endsolid second\n";
    Object* object = ReadText(text);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(Mesh(object, 0), nullptr);
    ASSERT_NE(Mesh(object, 1), nullptr);
    EXPECT_STREQ(Mesh(object, 0)->GetName(), "first");
    EXPECT_STREQ(Mesh(object, 1)->GetName(), "second");
    // Two solids in the file, so there must be no third component.
    EXPECT_EQ(Mesh(object, 2), nullptr);
    const SimpleSolid* ico = Mesh(object, 1)->RebuildIfNeeded();
    // Checks the helper itself first, since the counts below rest on its twenty faces.
    ASSERT_EQ(Icosahedron().size(), 20u);
    // The second solid has 63 corners in the file, 20 × 3 plus 3, and welding brings them down to
    // 14 points.
    EXPECT_EQ(ico->pointCount, 12 + 2);  // the degenerate facet's welded pair and its third corner
    // The degenerate facet leaves its points behind but adds no face.
    EXPECT_EQ(ico->faceCount, 20);
    // The file's third axis becomes the vertical one.
    const SimpleSolid* first = Mesh(object, 0)->RebuildIfNeeded();
    std::set<Triple> points;
    for (int i = 0; i < first->pointCount; i++) points.insert(Key(first->points[i]));
    // A file point (x, y, z) arrives as (x, z, -y), so the corner (0, 1, 0) is expected at (0, 0,
    // -1).
    EXPECT_EQ(points, (std::set<Triple>{Key({0, 0, 0}), Key({1, 0, 0}), Key({0, 0, -1})}));
}

TEST_F(STLTest, ExportsReadBackAsTheSameGeometryInBothLayouts)
{
    Object* box = MakeBox();
    // Taken before any export, so a writer that altered the object couldn't alter the expectation
    // too.
    const auto expected = PlacedFaces(box->FirstComponent());
    // Six sides of two triangles.
    ASSERT_EQ(expected.size(), 12u);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string name = binary ? "box-bin.stl" : "box-text.stl";
        const bool written = binary ? TheSTLFormat().ExportObjectBinary(Path(name).c_str(), project, box)
                                    : TheSTLFormat().ExportObjectText(Path(name).c_str(), project, box);
        ASSERT_TRUE(written);
        // The writer leaves its count on the format object, where it is read after the export.
        EXPECT_EQ(TheSTLFormat().facetCount, 12u);
        const std::string bytes = ReadAll(Path(name));
        if (binary) {
            // 80 bytes of header, 4 of count and 12 facets of 50 make 684.
            ASSERT_EQ(bytes.size(), 84u + 12 * 50);
            EXPECT_EQ(bytes.substr(0, 24), ".STL exported by Kestrix");
            EXPECT_EQ(bytes.substr(80, 4), U32(12));
        } else {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The object's name serves as the solid's name.
            EXPECT_EQ(bytes.rfind("solid box\n", 0), 0u);
        }
        Object* back = Read(name);
        ASSERT_NE(back, nullptr);
        // The 36 corners of twelve separate facets must weld back into the cube's eight.
        EXPECT_EQ(Mesh(back)->RebuildIfNeeded()->pointCount, 8);
        // The file holds plain facets without groups, so equality shows that both placements went
        // into the written coordinates and that the axis change on writing is undone on reading.
        EXPECT_EQ(PlacedFaces(back->FirstComponent()), expected);
    }
}

TEST_F(STLTest, BinaryFilesThatLieAboutThemselves)
{
    const std::array<float, 9> tri{0, 0, 0, 1, 0, 0, 0, 1, 0};
    // A header starting "solid " and a size that fits its count: binary.
    WriteAll(Path("solidheader.stl"), BinaryFile("solid made by a tool", 2, {tri, {0, 0, 0, 0, 1, 0, 0, 0, 1}}));
    Object* object = Read("solidheader.stl");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Mesh(object)->RebuildIfNeeded()->faceCount, 2);
    // Fewer facets than counted: the usable portion stays, with a notice.
    Boxes();
    // Message boxes may have been collected earlier, so the test counts the increase.
    const size_t before = Boxes().size();
    // Five facets would need 334 bytes. This file has 137: the header and count, one whole facet
    // and three bytes that don't make another.
    WriteAll(Path("short.stl"), BinaryFile("short", 5, {tri}) + "xyz");
    object = Read("short.stl");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Mesh(object)->RebuildIfNeeded()->faceCount, 1);
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_NE(Boxes().back().text.find("Retaining the usable portion."), std::string::npos);
    // Four billion facets declared in 100 bytes: nothing is asked for them.
    WriteAll(Path("huge.stl"), BinaryFile("huge", 4000000000u, {}) + std::string(16, '\0'));
    object = Read("huge.stl");
    ASSERT_NE(object, nullptr);
    // At 50 bytes a facet the count would mean 200 GB. The import still gives an object, with a
    // mesh that has no faces.
    EXPECT_EQ(Mesh(object)->RebuildIfNeeded()->faceCount, 0);
}

TEST_F(STLTest, DamagedFilesGiveNothing)
{
    // Also used to find where "vertex 1" begins, the second corner. Facet prints the same text
    // from the same points, so the offset fits the string being damaged. 1e39 lies above the
    // largest float, about 3.4e38.
    const std::string good = Facet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The 80 trailing blanks keep the damaged texts longer than a binary header, so length is not
    // what gets them refused. The last case has 81 bytes, one of the four its count needs.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than a header", "xyz\n"},
        {"a solid without a name", "solid\n" + good + "endsolid\n" + std::string(80, ' ')},
        {"a number for a name", "solid 12\n" + good + "endsolid\n" + std::string(80, ' ')},
        {"no endsolid", "solid x\n" + good + std::string(80, ' ')},
        {"a word after the end", "solid x\n" + good + "endsolid x\nrubbish\n" + std::string(80, ' ')},
        {"a missing endloop", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nendfacet\nendsolid x\n" +
                                  std::string(80, ' ')},
        {"a coordinate beyond a float", "solid x\n" + Facet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).replace(
                                                             good.find("vertex 1"), 8, "vertex 1e39") +
                                            "endsolid x\n" + std::string(80, ' ')},
        {"a binary NaN", BinaryFile("b", 1, {{0, 0, 0, NAN, 0, 0, 0, 1, 0}})},
        {"a binary infinity", BinaryFile("b", 1, {{0, 0, 0, INFINITY, 0, 0, 0, 1, 0}})},
        {"a binary file without its count", std::string(81, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadText(c.bytes), nullptr);
    }
    EXPECT_EQ(TheSTLFormat().Import(project, "/no/such/file.stl", "/no/such/", "file", "stl"), nullptr);
    // This device has no end, so an import that wanted the whole file before judging it would not
    // return.
    EXPECT_EQ(TheSTLFormat().Import(project, "/dev/zero", "/dev/", "zero", ""), nullptr);
    // A long line is read through, not kept.
    Object* object = ReadText("solid x " + std::string(100000, 'a') + "\n" + good + "endsolid x\n");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Mesh(object)->RebuildIfNeeded()->faceCount, 1);
}

TEST_F(STLTest, AFullDiskFailsBothExports)
{
    Object* box = MakeBox();
    // The device opens normally and fails on writing for lack of space. With buffered output the
    // error may first appear on flushing or closing, so success can't be judged by the opening
    // alone.
    EXPECT_FALSE(TheSTLFormat().ExportObjectText("/dev/full", project, box));
    EXPECT_FALSE(TheSTLFormat().ExportObjectBinary("/dev/full", project, box));
    // Here the opening itself fails, as the folder doesn't exist.
    EXPECT_FALSE(TheSTLFormat().ExportObjectText((folder + "/no/such/folder/x.stl").c_str(), project, box));
    auto* empty = new Object("empty");
    project->AddObject(empty);
    // Nothing to export is not a failure: the file is a header and a count of zero, 84 bytes.
    ASSERT_TRUE(TheSTLFormat().ExportObjectBinary(Path("empty.stl").c_str(), project, empty));
    EXPECT_EQ(ReadAll(Path("empty.stl")).size(), 84u);
    EXPECT_EQ(ReadAll(Path("empty.stl")).substr(80), U32(0));
}

TEST_F(STLTest, AssimpAndAdmeshReadOurExportsAndWeReadAdmeshs)
{
    if (!Have("assimp") || !Have("admesh")) GTEST_SKIP() << "assimp or admesh is not installed";
    Object* box = MakeBox();
    ASSERT_TRUE(TheSTLFormat().ExportObjectText(Path("text.stl").c_str(), project, box));
    ASSERT_TRUE(TheSTLFormat().ExportObjectBinary(Path("bin.stl").c_str(), project, box));
    for (const char* name : {"text.stl", "bin.stl"}) {
        SCOPED_TRACE(name);
        const std::string info = RunTool("assimp info " + Path(name));
        EXPECT_EQ(ValueAfter(info, "\nFaces"), 12) << info;
        const std::string stats = RunTool("admesh " + Path(name));
        EXPECT_EQ(ValueAfter(stats, "Number of facets"), 12) << stats;
    }
    // admesh's own writing of our file, in both layouts.
    RunTool("admesh -n --write-ascii-stl=" + Path("admesh-text.stl") + " --write-binary-stl=" +
            Path("admesh-bin.stl") + " " + Path("bin.stl"));
    for (const char* name : {"admesh-text.stl", "admesh-bin.stl"}) {
        SCOPED_TRACE(name);
        Object* object = Read(name);
        ASSERT_NE(object, nullptr);
        // Compared with the box itself rather than with our file, winding included.
        EXPECT_EQ(PlacedFaces(object->FirstComponent()), PlacedFaces(box->FirstComponent()));
    }
}

// OpenSCAD's test files (its "bad" ones are bad solids, not bad files): each
// reads, or is refused with nothing built; the binary one whose header
// starts with "solid " reads as binary.
TEST_F(STLTest, OpenSCADTestFilesReadOrAreRefused)
{
    // Without the package the listing holds only the error text, no line ends in .stl, and the
    // test is skipped.
    const std::string listing = RunTool("dpkg -L openscad-testing-data");
    std::vector<std::string> files;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".stl") == 0) files.push_back(line);
    if (files.empty()) GTEST_SKIP() << "openscad-testing-data is not installed";
    EXPECT_EQ(files.size(), 20u);
    std::vector<std::string> refused;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::unique_ptr<Object> object(TheSTLFormat().Import(project, path.c_str(), "", "model", "stl"));
        if (!object) {
            // Only the file name is kept, so the final comparison doesn't depend on the install
            // folder.
            refused.push_back(path.substr(path.rfind('/') + 1));
            continue;
        }
        int faces = 0;
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (c->RebuildIfNeeded()) faces += c->RebuildIfNeeded()->faceCount;
        // A solid without facets, shorter than a binary header, is empty.
        if (path.find("empty2.stl") == std::string::npos) EXPECT_GT(faces, 0);
        if (path.find("import_bin_solid.stl") != std::string::npos) EXPECT_EQ(faces, 46);
    }
    // The empty file, a vertex "blah" and a number cut by a control byte.
    std::sort(refused.begin(), refused.end());
    // Both lists are in sorted order, so the order of the package listing has no effect.
    EXPECT_EQ(refused, (std::vector<std::string>{"empty.stl", "invalidvertex.stl", "unparseable.stl"}));
}

} // namespace stltest
