// The OBJ reader and writer: corner forms, parts, the material library, the
// written layout and names, files that lie, and assimp reading what we write.
#include "formats/OBJformat.h"
#include "formats/ThreeDSFixtures.h"
#include "support/RunTool.h"

#include "draw/Material.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/GroupCom.h"
#include "model/ImageCom.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"

#include <cmath>
#include <regex>
#include <set>

namespace objtest {

// What a tool we did not write prints, its errors included.
std::string RunTool(const std::string& command) { return ::RunTool(command, true); }

// The prefix must stand at the very start of a line, so "v " counts points and leaves out "vt" and
// "vn" lines.
long Count(const std::string& text, const std::string& prefix)
{
    long n = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) n++;
    return n;
}

// Whole lines in the file's order, without their line breaks, so a comparison checks number, order
// and text at once.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

class OBJTest : public ThreeDSTest {
protected:
    // Members of the fixture live until its destructor, which runs after TearDown. Without the
    // reset the imported object would still exist while the base class tears down. ScaleMTLColors
    // is global, so a value set by one test would otherwise reach the next.
    void TearDown() override
    {
        imported.reset();
        ScaleMTLColors = savedScale;
        ThreeDSTest::TearDown();
    }
    // The library is written only if one is given, and as lib.mtl, so the text must name that
    // file. Reading an exported file back under its own name leaves the library that was exported
    // beside it in place. As the fixture owns the result, each call destroys the object of the one
    // before.
    Object* Read(const std::string& text, const std::string& library = "", const std::string& name = "model.obj")
    {
        WriteAll(Path(name), text);
        if (!library.empty()) WriteAll(Path("lib.mtl"), library);
        imported.reset(TheOBJFormat().Import(project, Path(name).c_str(), (folder + "/").c_str(), "model", "obj"));
        return imported.get();
    }
    // Components of other kinds are passed over; the check of the kind is what makes the cast
    // valid.
    static std::vector<MeshCom*> Meshes(Object* object)
    {
        std::vector<MeshCom*> out;
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (c->kind == SHAPE_MESH) out.push_back(static_cast<MeshCom*>(c));
        return out;
    }
    // Null for no mesh and for several, so a file that was wrongly split into parts fails the
    // caller's test for null.
    static SimpleSolid* OnlyMesh(Object* object)
    {
        auto meshes = Meshes(object);
        return meshes.size() == 1 ? meshes[0]->RebuildIfNeeded() : nullptr;
    }
    // The corners in the order the mesh stores them, which for a face read from a file is the
    // reverse of its line.
    static std::vector<int> Corners(const SimpleSolid* mesh, int face)
    {
        std::vector<int> out;
        for (int k = 0; k < mesh->GetFaceEdgeCount(face); k++) out.push_back(mesh->GetFacePoint(face, k));
        return out;
    }
    // EXPECT_TRUE and not ASSERT_TRUE, since gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns one. A failed export is therefore recorded and the
    // file read all the same. Only the OBJ text comes back; tests read the library themselves.
    std::string Export(Object* object, const std::string& name = "out.obj")
    {
        EXPECT_TRUE(TheOBJFormat().ExportObjectText(Path(name).c_str(), project, object));
        return ReadAll(Path(name));
    }
    // The returned pointer lets a test place the component, or move it into a group, after it was
    // added.
    MeshCom* AddMesh(Object* object, const char* name, SimpleSolid* mesh)
    {
        auto* component = new MeshCom();
        component->SetName(name);
        component->SetMesh(mesh);
        object->AddComponent(component);
        return component;
    }
    // The unit cube's 8 points and 6 quads, no normals or texture coordinates.
    static SimpleSolid* Cube(Material* material = nullptr)
    {
        auto* made = new SimpleSolid();
        SimpleSolid& mesh = *made;
        // The material is set before the faces, which all name slot 0.
        if (material) mesh.SetMaterial(material);
        // The bits of i are the coordinates, x the lowest: point 5 is binary 101 and lies at (1,
        // 0, 1).
        for (int i = 0; i < 8; i++) mesh.AddPoint(Point3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        // Each quad runs round its side, 0 1 3 2 and not 0 1 2 3, which would cross itself. Seen
        // from outside the corners go clockwise; the writer reverses them, so in the file they go
        // counter-clockwise.
        const int32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads) mesh.AddFace(0, 0, 4, q, nullptr, nullptr);
        return made;
    }
    std::unique_ptr<Object> imported;
    // gtest makes a new fixture for each test, so this takes the value from before the test body
    // changes it.
    bool savedScale = ScaleMTLColors;
};

// Four points in spite of the name, with three texture coordinates and one normal. The fourth
// point serves the quad and the negative indices.
const char kThreePoints[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";

// Indices in the file count from 1 and corners are stored in reverse, so "f 1 2 3" becomes 2, 1,
// 0. Negative ones count back from the last point read: with four points, -3 -2 -1 are the points
// 2 3 4, stored as 3, 2, 1.
TEST_F(OBJTest, CornerFormsNegativeIndicesAndReversedFaces)
{
    const struct {
        const char* faces;
        std::vector<std::vector<int>> corners;  // per face, as the program keeps them
        uint32_t texFlag;
    } cases[] = {
        {"f 1 2 3\n", {{2, 1, 0}}, 0},
        {"f 1/1 2/2 3/3\n", {{2, 1, 0}}, FACE_HAS_TEXCOORDS},
        {"f 1//1 2//1 3//1\n", {{2, 1, 0}}, 0},
        {"f 1/1/1 2/2/1 3/3/1\n", {{2, 1, 0}}, FACE_HAS_TEXCOORDS},
        {"f -3 -2 -1\n", {{3, 2, 1}}, 0},
        {"f 1 2 3 4\n", {{3, 2, 1, 0}}, 0},
        {"f 1 2\n", {}, 0},
        // The last corner decides: no texture coordinate, no texture flag.
        {"f 1/1 2/2 3\n", {{2, 1, 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        Object* object = Read(std::string(kThreePoints) + c.faces);
        ASSERT_NE(object, nullptr);
        SimpleSolid* mesh = OnlyMesh(object);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->faceCount, int(c.corners.size()));
        for (int f = 0; f < mesh->faceCount; f++) EXPECT_EQ(Corners(mesh, f), c.corners[size_t(f)]);
        // The line with two corners makes no face, so there are no flags to ask for.
        if (mesh->faceCount > 0)
            EXPECT_EQ(mesh->GetFaceFlags(0) & FACE_HAS_TEXCOORDS, c.texFlag);
    }
    // Seventy corners stay seventy.
    std::string ring;
    // Seventy points evenly spaced on the unit circle, joined by one face line. A reader with a
    // fixed, smaller number of corners would cut or split the face.
    for (int i = 0; i < 70; i++) {
        const double a = i * 2 * M_PI / 70;
        ring += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    ring += "f";
    for (int i = 1; i <= 70; i++) ring += " " + std::to_string(i);
    Object* object = Read(ring + "\n");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(OnlyMesh(object)->faceCount, 1);
    EXPECT_EQ(OnlyMesh(object)->GetFaceEdgeCount(0), 70);
}

TEST_F(OBJTest, PartsBecomeComponentsOnlyWithSeparateRanges)
{
    // The second part uses only its own points (4 to 6), texture coordinates (4 to 6) and normal
    // (2). These separate ranges are what allows a component for each part.
    const std::string two =
        "o first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n"
        "o second\nv 0 0 5\nv 1 0 5\nv 0 1 5\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 -1\nf 4/4/2 5/5/2 6/6/2\n";
    Object* object = Read(two);
    ASSERT_NE(object, nullptr);
    auto meshes = Meshes(object);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_STREQ(meshes[0]->GetName(), "first");
    EXPECT_STREQ(meshes[1]->GetName(), "second");
    for (MeshCom* m : meshes) {
        // Each mesh holds only its own three points, so the second part's indices 4 to 6 must have
        // been moved down to 0 to 2.
        EXPECT_EQ(m->RebuildIfNeeded()->pointCount, 3);
        EXPECT_EQ(m->RebuildIfNeeded()->faceCount, 1);
    }
    EXPECT_FLOAT_EQ(meshes[1]->RebuildIfNeeded()->points[0].z, 5);

    // Both files must come back as one mesh with both faces. In the second, the extra point moves
    // every index by one: "f 1/1/1 2/2/1 3/3/1" now takes the point 9 9 9 and the first two of its
    // own part, and the second part's face begins with a point of the first. Split by part, those
    // faces would lose corners.
    const struct {
        const char* what;
        std::string text;
    } single[] = {
        {"no texture coordinates",
         "o first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"
         "o second\nv 0 0 5\nv 1 0 5\nv 0 1 5\nvn 0 0 -1\nf 4//2 5//2 6//2\n"},
        {"points before the first part", "v 9 9 9\n" + two},
    };
    for (const auto& c : single) {
        SCOPED_TRACE(c.what);
        object = Read(c.text);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(OnlyMesh(object), nullptr);
        EXPECT_EQ(OnlyMesh(object)->faceCount, 2);
    }
    // "o" alone starts no part; "o" with blanks only a part of an empty name;
    // a part after the last point holds nothing.
    object = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\no\nf 1 2 3\no  \nf 1 2 3\no last\n");
    ASSERT_NE(object, nullptr);
    // Both "f 1 2 3" lines count although the second stands after the "o" with blanks, and no
    // empty component may appear for "last", or OnlyMesh would return null.
    EXPECT_EQ(OnlyMesh(object)->faceCount, 2);
}

TEST_F(OBJTest, TheLibraryGivesMaterials)
{
    ScaleMTLColors = true;
    // "red" is used before the library is named and the other two after it, so the order of the
    // lines decides which material the faces get. "usemtl  spaced" has two blanks: one ends the
    // keyword and the other belongs to the name.
    const std::string obj = "usemtl red\nmtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                            "usemtl  spaced\nf 1 2 3\nusemtl other\nf 1 2 3\n";
    const std::string mtl = "newmtl red\nKd 0 1 0\n"
                            "newmtl other\nKd 1 0.5 0\nNs 0\nd 1.5\n"
                            "newmtl  spaced\nd -1\nNs 500\nKa 0.1 0.1 0.1\nKd 0.5 0.5 0.5\n";
    Object* object = Read(obj, mtl);
    ASSERT_NE(object, nullptr);
    SimpleSolid* mesh = OnlyMesh(object);
    ASSERT_NE(mesh, nullptr);
    // The faces keep the "usemtl" material made before the library.
    Material* red = mesh->GetMaterialN(mesh->GetFaceMaterial(0));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, "red");
    // The library gives red a green diffuse colour, but the material the face holds still has the
    // green value of a new Material.
    EXPECT_EQ(red->front->diffuseColor.g, Material("x").front->diffuseColor.g);
    Material* spaced = mesh->GetMaterialN(mesh->GetFaceMaterial(1));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->name, " spaced");
    // Opacity is held to the range 0 to 1: "d -1" gives alpha 0 here, and "d 1.5" gives 255 for
    // the other material.
    EXPECT_EQ(spaced->front->GetAlpha(), 0);
    // The expected numbers fit phongSize = 100^(Ns / 1000): 500 gives the square root of 100,
    // which is 10. An Ns of 0 is a case of its own and gives 0, where the formula would give 1.
    EXPECT_NEAR(spaced->front->phongSize, 10, 1e-3);
    // The library has a Ka line for this material, so its ambient colour must no longer follow the
    // diffuse one.
    EXPECT_FALSE(spaced->front->lockAmbientToDiffuse);
    Material* other = mesh->GetMaterialN(mesh->GetFaceMaterial(2));
    ASSERT_NE(other, nullptr);
    const ColorRGBA d = other->front->diffuseColor;
    // 0.5 of 255 is 127.5 and is cut to 127, not rounded.
    EXPECT_EQ((std::vector<int>{d.r, d.g, d.b, d.a}), (std::vector<int>{255, 127, 0, 255}));
    EXPECT_FLOAT_EQ(other->front->diffuseFactor, 1);
    EXPECT_EQ(other->front->phongSize, 0);

    // Without the library the "usemtl" materials stay, with defaults.
    object = Read("mtllib missing.mtl\nusemtl plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->FindMaterial("plain"), nullptr);
    // A library that is a device is not read.
    object = Read("mtllib /dev/zero\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The geometry still comes back: a library that cannot be used costs the materials, not the
    // object.
    EXPECT_NE(object, nullptr);
}

// A line that cannot be parsed refuses the whole file, while an index outside its list drops only
// the face that has it. So a file can read well and still have no faces, as with index 0 or with
// -4 among three points. 1e39 parses as a number but exceeds the largest float, about 3.4e38, and
// counts as malformed.
TEST_F(OBJTest, MalformedAndHostileFiles)
{
    const struct {
        const char* what;
        std::string text;
        bool reads;
        int faces;
    } cases[] = {
        {"a comment after a point", "v 0 0 0 # here\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, 1},
        {"a comment after a normal", "v 0 0 0\nvn 0 0 1 # here\n", false, 0},
        {"a missing number", "v 0 0\n", false, 0},
        {"a coordinate beyond a float", "v 1e39 0 0\n", false, 0},
        {"a normal part without its number", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1// 2// 3//\n", false, 0},
        {"a point index past the list", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2 3\n", true, 1},
        {"index 0 and one before the list", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nf -4 1 2\n", true, 0},
        {"a normal index past the list", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", true, 0},
        {"a texture index past the list", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/7 3/1\n", true, 0},
        {"bad indices in parts",
         "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no b\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 99999999\nf 4 5 6\n", true, 2},
        {"a long line", "# " + std::string(200000, 'x') + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl " +
                            std::string(5000, 'm') + "\nf 1 2 3\n", true, 1},
        {"the default material's name", "usemtl  -- default --\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Object* object = Read(c.text);
        EXPECT_EQ(object != nullptr, c.reads);
        if (!object || !c.reads) continue;
        int faces = 0;
        // Added up over all meshes, since the file with two parts may come back as one component
        // or two; the case only fixes the number of faces.
        for (MeshCom* m : Meshes(object)) faces += m->RebuildIfNeeded()->faceCount;
        EXPECT_EQ(faces, c.faces);
    }
    EXPECT_EQ(TheOBJFormat().Import(project, "/dev/zero", "/dev/", "zero", "obj"), nullptr);
}

TEST_F(OBJTest, TheWrittenLayout)
{
    auto* object = new Object("cubes");
    project->AddObject(object);
    AddMesh(object, "my part-1", Cube());
    AddMesh(object, "a.b", Cube());
    const std::string text = Export(object);
    EXPECT_EQ(Lines(text, "# No. points "), (std::vector<std::string>{"# No. points 8:", "# No. points 8:"}));
    EXPECT_EQ(Count(text, "# No. texture coordinates 0:"), 2);
    EXPECT_EQ(Count(text, "# No. faces 6:"), 2);
    EXPECT_EQ(Count(text, "v "), 16);
    EXPECT_EQ(Count(text, "usemtl "), 2);
    const auto faces = Lines(text, "f ");
    // ASSERT, as faces[0] and faces[6] are read below and must exist. Six faces per cube put the
    // second mesh's first face at 6.
    ASSERT_EQ(faces.size(), 12u);
    // The point numbers of a face line, its corners last first; the second
    // mesh's count from 9.
    auto pointsOf = [](const std::string& line) {
        // strtol stops at the first slash, so only the point number of a corner such as "3//3" is
        // kept. substr(2) drops the "f ".
        std::vector<long> out;
        std::istringstream in(line.substr(2));
        std::string corner;
        while (in >> corner) out.push_back(std::strtol(corner.c_str(), nullptr, 10));
        return out;
    };
    // The cube's first quad is 0 1 3 2: reversed it is 2 3 1 0, and counted from 1 it is 3 4 2 1.
    // The second mesh adds the eight points written before it, as numbers run on through the whole
    // file.
    EXPECT_EQ(pointsOf(faces[0]), (std::vector<long>{3, 4, 2, 1}));
    EXPECT_EQ(pointsOf(faces[6]), (std::vector<long>{11, 12, 10, 9}));
    // In the "o" lines blanks, dashes and dots become underscores; the comment line checked next
    // keeps the name as it was given.
    EXPECT_EQ(Lines(text, "o "), (std::vector<std::string>{"o my_part_1", "o a_b"}));
    EXPECT_EQ(Count(text, "# Shape \"my part-1\":"), 1);
    EXPECT_EQ(Count(text, "mtllib out.mtl"), 1);
    // The built-in default, written once.
    const std::string mtl = ReadAll(Path("out.mtl"));
    EXPECT_EQ(Lines(mtl, "newmtl "), (std::vector<std::string>{"newmtl ___default___"}));
    // ...and again in a second export.
    Export(object, "again.obj");
    // If the writer remembered from the first export that the default was already written, this
    // library would lack it.
    EXPECT_EQ(Count(ReadAll(Path("again.mtl")), "newmtl ___default___"), 1);

    // Whole numbers are written without decimals, others with fewer decimals the larger they are:
    // five for 0.5, two for 1234.5678. A value too small to show is "0" without a sign or
    // decimals. Infinity and NAN also become "0", since their usual spellings are not numbers an
    // OBJ reader must accept.
    const struct {
        float value;
        const char* text;
    } numbers[] = {{1, "1"}, {0.5f, "0.50000"}, {0.0000001f, "0"}, {1234.5678f, "1234.57"}, {-0.25f, "-0.25000"},
                   {-3, "-3"}, {INFINITY, "0"}, {NAN, "0"}};
    for (const auto& n : numbers) EXPECT_EQ(FormatOBJNumber(n.value), n.text) << n.value;
}

TEST_F(OBJTest, MaterialsNamesGroupsAndWhatHasNoMesh)
{
    auto* object = new Object("things");
    project->AddObject(object);
    // The plain pointer is taken before the move, which leaves m empty. The material itself stays
    // at its address, so the pointer can be given to the cubes afterwards.
    auto material = [&](const char* name, ColorRGBA diffuse, bool lock, float phong) {
        auto m = std::make_unique<Material>(name);
        m->front->diffuseColor = diffuse;
        m->front->lockAmbientToDiffuse = lock;
        m->front->phongSize = phong;
        Material* kept = m.get();
        object->AddMaterial(std::move(m));
        return kept;
    };
    // This name and the next both become red_metal_2 once blanks and dashes are replaced, so the
    // second one written gets "_2" added. The material named "unused" is on no mesh and must not
    // appear in the library.
    Material* a = material("red metal-2", {255, 0, 0, 255}, true, 1);
    Material* b = material("red metal_2", {0, 51, 0, 128}, false, 32);
    material("unused", {1, 2, 3, 255}, true, 1);
    auto* group = new GroupCom();
    group->SetName("group");
    object->AddComponent(group);
    Placement up;
    up.origin = Point3{0, 10, 0};
    group->SetBase(up);
    MeshCom* first = AddMesh(object, "one", Cube(a));
    Placement right;
    right.origin = Point3{5, 0, 0};
    first->SetBase(right);
    // The move leaves the cube's own base as it was and makes it relative to the group: 5 in x
    // from the cube and 10 in y from the group put its corner at 0 0 0 on 5 10 0. Had the move
    // kept the cube in place, the line would be "v 5 0 0".
    object->MoveComponentIntoGroup(first, group);
    AddMesh(object, "two", Cube(b));
    AddMesh(object, "three", Cube(a));
    auto* path = new PathCom();
    // Written as it stands, the part after the line break would be a command line of its own. The
    // exact list of "usemtl" lines below would then have a fourth entry.
    path->SetName("line\nusemtl evil");
    object->AddComponent(path);
    const std::string text = Export(object);
    const std::string mtl = ReadAll(Path("out.mtl"));
    // One name each, and the two that map to one kept apart.
    EXPECT_EQ(Lines(mtl, "newmtl "), (std::vector<std::string>{"newmtl red_metal_2", "newmtl red_metal_2_2"}));
    EXPECT_EQ(Lines(text, "usemtl "),
              (std::vector<std::string>{"usemtl red_metal_2", "usemtl red_metal_2_2", "usemtl red_metal_2"}));
    // Only the material whose ambient colour is not locked to the diffuse one gets a Ka line.
    EXPECT_EQ(Count(mtl, "Ka "), 1);
    // Alpha 128 of 255 is 0.502, written with one decimal. The opaque material gets no "d" line.
    EXPECT_EQ(Lines(mtl, "d "), (std::vector<std::string>{"d 0.5"}));
    // The reader's rule turned round, Ns = 1000 * log100(phongSize): 1 gives 0.0 and 32 gives
    // 752.6.
    EXPECT_EQ(Lines(mtl, "Ns "), (std::vector<std::string>{"Ns 0.0", "Ns 752.6"}));
    EXPECT_EQ(Count(text, "# Begin Group:"), 1);
    EXPECT_EQ(Count(text, "# End Group:"), 1);
    // The grouped cube's first point, placed by its own base and the group's.
    EXPECT_EQ(Lines(text, "v ")[0], "v 5 10 0");
    // The path has no mesh: its two lines only, on one line each.
    EXPECT_EQ(Count(text, "# Shape \"lineusemtl evil\":"), 1);
    EXPECT_EQ(Count(text, "o line_usemtl_evil"), 1);

    // Read back: the same faces, colours within the writer's rounding.
    Object* back = Read(text, "", "out.obj");
    ASSERT_NE(back, nullptr);
    int faces = 0;
    for (MeshCom* m : Meshes(back)) faces += m->RebuildIfNeeded()->faceCount;
    // Three cubes of six quads; the path adds no face.
    EXPECT_EQ(faces, 18);
    Material* readB = back->FindMaterial("red_metal_2_2");
    ASSERT_NE(readB, nullptr);
    // 51 of 255 is exactly 0.2, so this channel survives the short decimals of the file.
    EXPECT_EQ(readB->front->diffuseColor.g, 51);
    EXPECT_EQ(readB->front->diffuseColor.a, 127);  // 0.5 of 255, cut
}

// Two ways to fail: the file cannot be created at all, or it opens and its writes fail. With
// buffered output a full disk may show only at the flush or the close, so a writer must check
// those too before it reports success.
TEST_F(OBJTest, AFullDiskOrAMissingFolderFailsTheExport)
{
    auto* object = new Object("cubes");
    project->AddObject(object);
    AddMesh(object, "c", Cube());
    EXPECT_FALSE(TheOBJFormat().ExportObjectText((folder + "/no/such/x.obj").c_str(), project, object));
    // /dev/full takes the file and fails at the writes; its library
    // "/dev/full.mtl" cannot be made.
    EXPECT_FALSE(TheOBJFormat().ExportObjectText("/dev/full", project, object));
}

TEST_F(OBJTest, AssimpReadsOurFilesAndWeReadAssimps)
{
    if (RunTool("assimp version").find("ssimp") == std::string::npos) GTEST_SKIP() << "assimp is not installed";
    auto* object = new Object("cubes");
    project->AddObject(object);
    auto m = std::make_unique<Material>("paint");
    m->front->diffuseColor = {200, 10, 20, 255};
    Material* paint = m.get();
    object->AddMaterial(std::move(m));
    AddMesh(object, "a", Cube(paint));
    AddMesh(object, "b", Cube());
    Export(object);
    const std::string info = RunTool("assimp info " + Path("out.obj"));
    // The number after the first place the label occurs, or -1 if it is missing, which no expected
    // count equals. strtol skips the blanks between label and number.
    auto value = [&](const char* label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::strtol(info.c_str() + at + std::strlen(label), nullptr, 10);
    };
    EXPECT_EQ(value("Faces:"), 24) << info;  // the quads as assimp's triangles
    EXPECT_NE(info.find("paint"), std::string::npos) << info;

    // assimp's OBJ of our STL-free cube comes back with its counts.
    RunTool("assimp export " + Path("out.obj") + " " + Path("peer.obj"));
    // The text is written back to the file it came from, so a library that assimp put beside it
    // can still be found under the name in the text.
    Object* back = Read(ReadAll(Path("peer.obj")), "", "peer.obj");
    ASSERT_NE(back, nullptr);
    int faces = 0;
    for (MeshCom* c : Meshes(back)) faces += c->RebuildIfNeeded()->faceCount;
    // Two cubes of six quads: the quads come back whole, not as the 24 triangles counted above.
    EXPECT_EQ(faces, 12);
}

} // namespace objtest
