// The 3D Studio writer: files read back by our reader and by assimp (which we
// did not write), names and layouts of the chunks, and the failures a write
// must report.
#include "formats/ThreeDSFixtures.h"
#include "support/RunTool.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/Material.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "model/ProjectTexture.h"
#include "model/SphereCom.h"
#include "model/TextCom.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <functional>
#include <set>

namespace {

// Leaving out the first letter accepts the name with or without a capital.
bool HaveAssimp() { return RunTool("assimp version").find("ssimp") != std::string::npos; }

// The number after "label:" in assimp's info listing, -1 when absent.
long InfoValue(const std::string& info, const std::string& label)
{
    // The newline ties the label to the start of a line, so "Faces" is not found inside a longer
    // label. The number then starts after the newline, the label and the colon, which is the
    // label's size plus 2, and strtol skips the blanks.
    const size_t at = info.find("\n" + label + ":");
    if (at == std::string::npos) return -1;
    return std::strtol(info.c_str() + at + label.size() + 2, nullptr, 10);
}

// Positions rounded to a thousandth, so that float noise and split points
// compare equal.
using PointSet = std::set<std::tuple<long, long, long>>;
// A set keeps no multiplicity: two points at 1.2341 and 1.2343 both become 1234 and count once.
// The tests therefore compare numbers of triangles or points separately where these matter.
void Insert(PointSet& set, const Point3& p)
{
    set.insert({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
}

// The points of every mesh of a component list, placed through their groups.
void WorldPoints(ComRec* first, PointSet& out, const Float4x4& outer = Float4x4{})
{
    for (ComRec* c = first; c; c = c->NextComponent()) {
        if (c->kind == SHAPE_GROUP) {
            // The outer matrix is passed on unchanged. GetGlobalTransform already includes the
            // placements of the enclosing groups, so multiplying by the group here would apply
            // them twice.
            WorldPoints(static_cast<GroupCom*>(c)->members, out, outer);
            continue;
        }
        SimpleSolid* mesh = c->RebuildIfNeeded();
        // Components without a mesh add no points.
        if (!mesh) continue;
        Float4x4 m;
        c->GetGlobalTransform(m);
        // The left factor applies first: the component goes to its object's space, then the outer
        // matrix takes it on, for instance to the pose of a bone.
        m = Float4x4::Multiply(m, outer);
        for (int i = 0; i < mesh->pointCount; i++) Insert(out, m.TransformPoint(mesh->points[i]));
    }
}

// The "v" lines of an OBJ file (assimp turns the file's third axis up back
// into the second, as the program has it).
PointSet ObjPoints(const std::string& text)
{
    PointSet out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The blank after "v" matters, as it keeps out the "vt" and "vn" lines.
        if (line.rfind("v ", 0) != 0) continue;
        float x = 0, y = 0, z = 0;
        std::sscanf(line.c_str() + 2, "%f %f %f", &x, &y, &z);
        Insert(out, Point3{x, y, z});
    }
    return out;
}

class ThreeDSWriteTest : public ThreeDSTest {
protected:
    Material* AddMaterial(Object* object, const char* name, ColorRGBA diffuse)
    {
        auto material = std::make_unique<Material>(name);
        material->front->diffuseColor = diffuse;
        // The plain pointer is taken before the move empties the unique_ptr. The object owns the
        // material from then on, and callers only borrow it.
        Material* kept = material.get();
        object->AddMaterial(std::move(material));
        return kept;
    }
    // "car": a group holding a cube, a textured sphere and a cylinder, two
    // materials, the diffuse one of "glass" a texture of the project.
    Object* MakeCar()
    {
        auto* car = new Object("car");
        AddMaterial(car, "paint", {200, 10, 20, 255});
        Material* glass = AddMaterial(car, "glass", {20, 30, 240, 255});
        // The material refers to its texture by name, so this must be the name of the
        // TextureObject added to the project below.
        glass->front->SetTextureName(CHANNEL_DIFFUSE, "checker");
        auto texture = std::make_unique<TextureObject>("checker", nullptr);
        texture->SetFileName("/somewhere/checker.png", 0);
        project->AddTexture(new ProjectTexture(std::move(texture)));

        auto* group = new GroupCom();
        group->SetName("body");
        car->AddComponent(group);
        Placement place;
        // The group is both moved and turned, and the sphere is moved inside it. A writer that
        // dropped a placement, or applied the two in the wrong order, would give other points.
        place.origin = Point3{0, 2, 0};
        place.orientation.SetAxisAngle(Point3{0, 0, 1}, 0.5f);
        group->SetBase(place);
        auto* cube = new CubeCom();
        cube->SetName("cube");
        // Three different sizes, so that two swapped axes show in the points.
        cube->SetSize(4, 2, 6);
        cube->SetMaterialName("paint");
        auto* sphere = new SphereCom();
        sphere->SetName("sphere");
        sphere->SetMaterialName("glass");
        Placement moved;
        moved.origin = Point3{5, 0, 0};
        sphere->SetBase(moved);
        auto* cylinder = new CylinderCom();
        cylinder->SetName("cylinder");
        cylinder->SetMaterialName("paint");
        for (ComRec* c : std::initializer_list<ComRec*>{cube, sphere, cylinder}) {
            // Each part is added to the object first and moved into the group afterwards, since
            // the move takes a component the object already has.
            car->AddComponent(c);
            car->MoveComponentIntoGroup(c, group);
        }
        project->AddObject(car);
        // Last, when the materials, the parts that name them and the project's texture are all in
        // place.
        car->ResolveMaterials(project);
        return car;
    }
    bool ExportObject(Object* object, const std::string& name)
    {
        return The3DSFormat().ExportObjectBinary(Path(name).c_str(), project, object);
    }
};

} // namespace

// A full round trip through our own writer and reader. An error made alike on both sides would
// cancel out here, which is why the tests with assimp repeat the comparison.
TEST_F(ThreeDSWriteTest, AnObjectComesBackWithItsPointsTrianglesAndColours)
{
    Object* car = MakeCar();
    ASSERT_TRUE(ExportObject(car, "car.3ds"));
    PointSet ours;
    // This call also rebuilds each mesh as needed, so it has to come before the loop below, which
    // reads c->mesh directly.
    WorldPoints(car->FirstComponent(), ours);
    int triangles = 0;
    std::vector<ComRec*> parts{};
    // The file holds only triangles, and a face of n corners becomes n - 2 of them: a cube's side
    // of four corners gives two. A face with fewer than three gives none, not a negative number.
    for (ComRec* c = static_cast<GroupCom*>(car->FirstComponent())->members; c; c = c->NextComponent())
        for (int f = 0; f < c->mesh->faceCount; f++) triangles += std::max(0, c->mesh->GetFaceEdgeCount(f) - 2);

    std::unique_ptr<Object> back(The3DSFormat().Import(project, Path("car.3ds").c_str(), folder.c_str(), "car", "3ds"));
    ASSERT_NE(back, nullptr);
    PointSet read;
    WorldPoints(back->FirstComponent(), read);
    EXPECT_EQ(read, ours);
    int readTriangles = 0;
    // The cast is unchecked: it relies on the import placing its meshes in a group, as the car had
    // them.
    for (ComRec* c = static_cast<GroupCom*>(back->FirstComponent())->members; c; c = c->NextComponent())
        readTriangles += c->mesh->faceCount;
    EXPECT_EQ(readTriangles, triangles);
    ASSERT_NE(back->FindMaterial("paint"), nullptr);
    ASSERT_NE(back->FindMaterial("glass"), nullptr);
    EXPECT_EQ(back->FindMaterial("paint")->front->diffuseColor, (ColorRGBA{200, 10, 20, 255}));
    EXPECT_EQ(back->FindMaterial("glass")->front->diffuseColor, (ColorRGBA{20, 30, 240, 255}));
    EXPECT_EQ(back->FindMaterial("glass")->front->GetTextureChannel(CHANNEL_DIFFUSE)->textureName, "checker");

    // The texture's file is named without its folder.
    const std::vector<ReadChunk> maps = Chunks(ReadAll(Path("car.3ds")), CHUNK_3DS_MAT_MAPNAME);
    // Only "glass" has a texture, so one name is written. The stored string is "checker.png" with
    // its ending zero, without "/somewhere/".
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].payload, Str("checker.png"));
}

// The counts expected of assimp come from the written chunks, and the points from our own model,
// so both the file's structure and its geometry are checked by a reader that shares no code with
// ours.
TEST_F(ThreeDSWriteTest, AssimpReadsOurMeshesCountsAndMaterials)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    // With splitting on, a point of a textured face may be written several times. The set of
    // positions stays the same, so the comparison at the end still holds.
    SplitTextured3DSPoints = true;
    Object* car = MakeCar();
    ASSERT_TRUE(ExportObject(car, "car.3ds"));
    const std::string file = ReadAll(Path("car.3ds"));
    long faces = 0;
    // The first word of a face chunk is its number of triangles.
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_FACE_ARRAY)) faces += PayloadU16(c);
    const std::string info = RunTool("assimp info '" + Path("car.3ds") + "'");
    // One mesh each for the cube, the sphere and the cylinder. The group itself is no mesh.
    EXPECT_EQ(InfoValue(info, "Meshes"), 3) << info;
    EXPECT_EQ(InfoValue(info, "Faces"), faces) << info;
    // Unjoined, assimp makes one vertex per written corner.
    const std::string raw = RunTool("assimp info '" + Path("car.3ds") + "' --raw");
    EXPECT_EQ(InfoValue(raw, "Vertices"), 3 * faces) << raw;
    EXPECT_NE(info.find("'paint'"), std::string::npos) << info;
    EXPECT_NE(info.find("'glass'"), std::string::npos) << info;

    // assimp's own points, through its OBJ writer, are ours.
    ASSERT_EQ(std::system(("assimp export '" + Path("car.3ds") + "' '" + Path("car.obj") + "' >/dev/null 2>&1").c_str()),
              0);
    PointSet ours;
    WorldPoints(car->FirstComponent(), ours);
    EXPECT_EQ(ObjPoints(ReadAll(Path("car.obj"))), ours);
}

// Poses and placements live outside the components, so the writer has to add them to the points.
// The expected points are computed here, and assimp reports where the file puts them.
TEST_F(ThreeDSWriteTest, APosedFigureAndAPlacedSceneReachAssimpWhereWeDrawThem)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    auto* figure = new Figure("walker");
    // Each bone is registered with the figure and hung below its parent, and it carries a cylinder
    // of its own name. Without a component a bone would give the file no points to compare.
    auto bone = [&](Bone* parent, const char* name) {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(10);
        auto* c = new CylinderCom();
        c->SetName(name);
        b->AddComponent(c);
        return b;
    };
    Bone* upper = bone(figure->root, "upper");
    Bone* lower = bone(upper, "lower");
    // The joint is freed about Z before its angle is set. Bending only the lower bone makes its
    // frame differ from the upper one's by more than the bone's length.
    lower->EnableJointDOF('Z');
    lower->SetJointAngle('Z', 40);
    // The matrices are derived from the joint angles, so this must follow the last change of an
    // angle and come before the export and the frames read below.
    Bone::UpdateMatrices(figure->root, Float4x4{});
    project->AddFigure(figure);
    ASSERT_TRUE(The3DSFormat().ExportFigure(Path("walker.3ds").c_str(), project, figure));
    PointSet posed;
    for (Bone* b : {upper, lower}) {
        Float4x4 frame;
        b->GetPoseFrame(&frame);
        // The component's own transform ends at the bone, and the pose frame then carries it into
        // the figure.
        WorldPoints(b->components, posed, frame);
    }
    ASSERT_EQ(std::system(("assimp export '" + Path("walker.3ds") + "' '" + Path("walker.obj") + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(ObjPoints(ReadAll(Path("walker.obj"))), posed);

    // A scene of two elements of one object, the second scaled by 2.
    auto* box = new Object("box");
    auto* cube = new CubeCom();
    cube->SetName("cube");
    box->AddComponent(cube);
    project->AddObject(box);
    auto* scene = new Scene(project, "yard");
    project->AddScene(scene);
    auto* near = new EObject("box");
    // Both elements share this one object, so the file must hold its points twice, each time with
    // a different placement.
    near->SetObject(box);
    near->position = Point3{1, 2, 3};
    auto* far = new EObject("box");
    far->SetObject(box);
    far->position = Point3{-20, 0, 0};
    far->scale = 2.0f;
    scene->AddElementNamed(near);
    scene->AddElementNamed(far);
    ASSERT_TRUE(The3DSFormat().ExportSceneBinary(Path("yard.3ds").c_str(), project, scene));
    PointSet placed;
    SimpleSolid* mesh = cube->RebuildIfNeeded();
    for (int i = 0; i < mesh->pointCount; i++) {
        Insert(placed, mesh->points[i] + Point3{1, 2, 3});
        // The scale applies before the move: a point at x = 1 lands at 2 - 20 = -18. Scaling after
        // the move would send it to -38.
        Insert(placed, mesh->points[i] * 2.0f + Point3{-20, 0, 0});
    }
    ASSERT_EQ(std::system(("assimp export '" + Path("yard.3ds") + "' '" + Path("yard.obj") + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(ObjPoints(ReadAll(Path("yard.obj"))), placed);
}

// The opposite direction: assimp writes the file and our reader is compared with what it wrote and
// what it reads back.
TEST_F(ThreeDSWriteTest, AssimpFilesImportWithItsCountsAndColours)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    WriteAll(Path("parts.mtl"), "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 0.5 0\n");
    // Three objects with five triangles in all: two in "a", one in "b", and the four-cornered face
    // of "c" split in two. "a" and "c" share the red material.
    WriteAll(Path("parts.obj"),
             "mtllib parts.mtl\n"
             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 2\nv 1 0 2\nv 1 1 2\n"
             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
             "o a\nusemtl red\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
             "o b\nusemtl green\nf 5/1 6/2 7/3\n"
             "o c\nusemtl red\nf 2/2 6/2 7/3 3/3\n");
    ASSERT_EQ(std::system(("assimp export '" + Path("parts.obj") + "' '" + Path("parts.3ds") + "' >/dev/null 2>&1").c_str()), 0);
    const std::string info = RunTool("assimp info '" + Path("parts.3ds") + "'");
    std::unique_ptr<Object> object(
        The3DSFormat().Import(project, Path("parts.3ds").c_str(), folder.c_str(), "parts", "3ds"));
    ASSERT_NE(object, nullptr);
    // The points and triangles assimp wrote, and the meshes it reads.
    const std::string file = ReadAll(Path("parts.3ds"));
    long written = 0, triangles = 0;
    // Points are compared with the counts in the file, not with assimp's listing, because assimp
    // may join or split points on reading.
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_POINT_ARRAY)) written += PayloadU16(c);
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_FACE_ARRAY)) triangles += PayloadU16(c);
    long meshes = 0, vertices = 0, faces = 0;
    // A std::function, because a lambda held by auto could not call itself by name. Groups are
    // entered and not counted, as assimp's mesh count has none.
    std::function<void(ComRec*)> walk = [&](ComRec* first) {
        for (ComRec* c = first; c; c = c->NextComponent()) {
            if (c->kind == SHAPE_GROUP) {
                walk(static_cast<GroupCom*>(c)->members);
                continue;
            }
            meshes++;
            vertices += c->mesh->pointCount;
            faces += c->mesh->faceCount;
        }
    };
    walk(object->FirstComponent());
    EXPECT_EQ(meshes, InfoValue(info, "Meshes")) << info;
    // The reader keeps each written point, without joining equal ones or dropping unused ones.
    EXPECT_EQ(vertices, written);
    EXPECT_EQ(faces, triangles);
    EXPECT_EQ(faces, InfoValue(info, "Faces")) << info;
    // assimp numbers the names it writes ("red_1").
    std::map<std::string, ColorRGBA> colours;
    // The name is cut at the first underscore, so "red_1" is stored as "red". A name without one
    // is kept whole, because find then returns npos and substr takes everything.
    for (Material* m = object->GetMaterials(); m; m = m->next) colours[m->name.substr(0, m->name.find('_'))] = m->front->diffuseColor;
    ASSERT_TRUE(colours.count("red")) << info;
    ASSERT_TRUE(colours.count("green")) << info;
    EXPECT_EQ(colours["red"], (ColorRGBA{255, 0, 0, 255}));
    // A green of 0.5 is 127.5 out of 255 and arrives as 127.
    EXPECT_EQ(colours["green"].g, 127);
}

// A closed solid of assimp's: a wedge written as OBJ, exported to 3D Studio by
// assimp (which writes the OBJ's coordinates as they are, so the wedge lies on
// a square side and shows it to the front view). It reads with the points
// assimp reads from that file and with every face turned outwards.
TEST_F(ThreeDSWriteTest, AssimpsWedgeReadsWithItsPointsAndEveryFaceOutwards)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    // The two triangles and three four-cornered sides all wind outwards, and cutting each of those
    // sides in two makes the 8 faces counted at the end.
    WriteAll(Path("wedge.obj"), "o wedge\nv 0 0 0\nv 20 0 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 0 20 20\n"
                                "f 1 3 2\nf 4 5 6\nf 1 2 5 4\nf 2 3 6 5\nf 3 1 4 6\n");
    ASSERT_EQ(std::system(("assimp export '" + Path("wedge.obj") + "' '" + Path("wedge.3ds") + "' >/dev/null 2>&1").c_str()), 0);
    // The file goes back through assimp to OBJ, so our points are compared with its reading of the
    // 3D Studio file and not with the coordinates typed above.
    ASSERT_EQ(std::system(("assimp export '" + Path("wedge.3ds") + "' '" + Path("back.obj") + "' >/dev/null 2>&1").c_str()), 0);
    std::unique_ptr<Object> object(
        The3DSFormat().Import(project, Path("wedge.3ds").c_str(), folder.c_str(), "wedge", "3ds"));
    ASSERT_NE(object, nullptr);
    PointSet ours;
    WorldPoints(object->FirstComponent(), ours);
    EXPECT_EQ(ours, ObjPoints(ReadAll(Path("back.obj"))));
    // The set drops repeats, so six positions remain however many points assimp wrote for the
    // separate sides.
    EXPECT_EQ(ours.size(), 6u);

    int faces = 0;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
        SimpleSolid* mesh = c->RebuildIfNeeded();
        ASSERT_NE(mesh, nullptr);
        // The import may leave the normals uncomputed, and GetFaceNormal below has to have them.
        mesh->ComputeFaceNormals();
        Point3 centre{0, 0, 0};
        for (int i = 0; i < mesh->pointCount; i++) centre += mesh->points[i];
        // The mean of the points lies inside the wedge, because the solid is convex.
        centre = centre / float(mesh->pointCount);
        for (int f = 0; f < mesh->faceCount; f++, faces++) {
            Point3 normal, middle{0, 0, 0};
            ASSERT_TRUE(mesh->GetFaceNormal(f, normal));
            const int corners = mesh->GetFaceEdgeCount(f);
            for (int k = 0; k < corners; k++) middle += mesh->points[mesh->GetFacePoint(f, k)];
            const Point3 out = middle / float(corners) - centre;
            // For a convex solid, the way from the centre to the middle of a face leads outwards.
            // A normal with a positive product points the same way, and a reversed winding would
            // make the product negative.
            EXPECT_GT(normal.x * out.x + normal.y * out.y + normal.z * out.z, 0.0f) << "face " << f;
        }
    }
    EXPECT_EQ(faces, 8);
}

TEST_F(ThreeDSWriteTest, NamesAreCutToTheFormatsLimitsAndMadeUnique)
{
    std::set<std::string> taken;
    // Each made name is entered at once, so that later calls meet it through the callback. The
    // insert fails when a name is given twice.
    auto unique = [&](const std::string& name, int limit) {
        std::string made = MakeUnique3DSName(name, limit, [&](const std::string& n) { return taken.count(n) != 0; });
        EXPECT_TRUE(taken.insert(made).second) << made;
        return made;
    };
    // The object limit is ten characters. "left_door_rear" cuts to the same "left_door_", so the
    // last two characters give way to digits: "left_doo00", still ten long.
    EXPECT_EQ(unique("left_door_front", kMax3DSObjectName), "left_door_");
    EXPECT_EQ(unique("left_door_rear", kMax3DSObjectName), "left_doo00");
    // The same rule at sixteen characters: both names cut to "ChromeBumperMeta", and the second
    // becomes "ChromeBumperMe00".
    EXPECT_EQ(unique("ChromeBumperMetal1", kMax3DSMaterialName), "ChromeBumperMeta");
    EXPECT_EQ(unique("ChromeBumperMetal2", kMax3DSMaterialName), "ChromeBumperMe00");
    // Short names get their digits appended, and no name is given twice.
    for (int i = 0; i < 101; i++) unique("a", kMax3DSObjectName);
    // An empty name is accepted once as it stands. The next one consists of its digits alone.
    EXPECT_EQ(unique("", kMax3DSObjectName), "");
    EXPECT_EQ(unique("", kMax3DSObjectName), "00");
    EXPECT_EQ(unique("x", kMax3DSObjectName), "x");
    EXPECT_EQ(unique("x", kMax3DSObjectName), "x00");

    // The written file carries the names made.
    std::unique_ptr<Object> object(new Object("doors"));
    for (const char* name : {"left_door_front", "left_door_rear"}) {
        auto* cube = new CubeCom();
        cube->SetName(name);
        object->AddComponent(cube);
    }
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("doors.3ds").c_str(), project, object.get()));
    std::vector<std::string> names;
    for (const ReadChunk& c : Chunks(ReadAll(Path("doors.3ds")), CHUNK_3DS_NAMED_OBJECT))
        names.push_back(c.payload.substr(0, c.payload.find('\0')));
    EXPECT_EQ(names, (std::vector<std::string>{"left_door_", "left_doo00"}));
}

// Shininess is written as 15 percent for each doubling of the phong size: 16 is 2 to the 4th and
// gives 60, 32 gives 75, and 128 would give 105 and is held at 100.
TEST_F(ThreeDSWriteTest, MaterialsWriteTheirPercentages)
{
    std::unique_ptr<Object> object(new Object("lit"));
    const std::pair<const char*, float> phongs[] = {{"p16", 16.0f}, {"p128", 128.0f}, {"p32", 32.0f}};
    for (const auto& [name, phong] : phongs) {
        Material* m = AddMaterial(object.get(), name, {10, 20, 30, 192});
        m->front->phongSize = phong;
        auto* cube = new CubeCom();
        cube->SetName(name);
        cube->SetMaterialName(name);
        object->AddComponent(cube);
    }
    object->ResolveMaterials(project);
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("lit.3ds").c_str(), project, object.get()));
    const std::string file = ReadAll(Path("lit.3ds"));
    std::vector<int> shininess, transparency;
    // The percentage is a chunk within the property chunk, so its value comes after a header of 6
    // bytes.
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_MAT_SHININESS)) shininess.push_back(PayloadU16(c, 6));
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_MAT_TRANSPARENCY)) transparency.push_back(PayloadU16(c, 6));
    EXPECT_EQ(shininess, (std::vector<int>{60, 100, 75}));
    // An alpha of 192 leaves (255 - 192) / 255 = 24.7 percent transparency, rounded to 25.
    EXPECT_EQ(transparency, (std::vector<int>{25, 25, 25}));
    std::unique_ptr<Object> back(The3DSFormat().Import(project, Path("lit.3ds").c_str(), folder.c_str(), "lit", "3ds"));
    ASSERT_NE(back, nullptr);
    // Read back, 25 percent gives an alpha near 191. The rounding to whole percents costs up to
    // about one step, hence the tolerance.
    EXPECT_NEAR(back->FindMaterial("p16")->front->diffuseColor.a, 192, 1);
}

TEST_F(ThreeDSWriteTest, TextureVerticesOnlyWithATexturedFaceAndEveryPointThen)
{
    // Without splitting, the five points keep their numbers, so the indices checked in the face
    // chunk are those of the mesh.
    SplitTextured3DSPoints = false;
    auto plainMesh = [](bool textured) {
        auto* mesh = new SimpleSolid();
        for (Point3 p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}, Point3{1, 1, 0}, Point3{2, 2, 0}})
            mesh->AddPoint(p);
        // The coordinate exists in both variants. Only the face's flag differs, so it is the flag
        // and not the stored pair that must decide whether the chunk is written.
        mesh->AddTexCoord(Point2{0.5f, 0.25f});
        mesh->OpenFace(0, textured ? FACE_HAS_TEXCOORDS : 0);
        for (int p : {0, 1, 2}) {
            // The builder takes the corner's coordinate from this shared field, so it is set
            // before each corner is added.
            theFaceBuilder.currentTexCoord = 0;
            mesh->VertexN(p);
        }
        mesh->CloseFace();
        // A quad, and a face of two corners that has no place in the file.
        mesh->AddFace(0, 0, 4, std::vector<int32_t>{0, 1, 3, 2}.data(), nullptr, nullptr);
        mesh->AddFace(0, 0, 2, std::vector<int32_t>{3, 4}.data(), nullptr, nullptr);
        return mesh;
    };
    for (bool textured : {false, true}) {
        std::unique_ptr<Object> object(new Object("flat"));
        auto* component = new MeshCom();
        component->SetName("flat");
        component->SetMesh(plainMesh(textured));
        object->AddComponent(component);
        ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("flat.3ds").c_str(), project, object.get()));
        const std::string file = ReadAll(Path("flat.3ds"));
        const std::vector<ReadChunk> uv = Chunks(file, CHUNK_3DS_TEX_VERTS);
        const std::vector<ReadChunk> faces = Chunks(file, CHUNK_3DS_FACE_ARRAY);
        ASSERT_EQ(faces.size(), 1u);
        // The face of two corners must not be counted, or the count would disagree with the
        // records that follow it.
        EXPECT_EQ(PayloadU16(faces[0]), 3);  // one triangle and the quad's two
        // The quad's fan: (p2, p1, p0) and (p3, p2, p0), with the flags 0x0407.
        EXPECT_EQ(PayloadU16(faces[0], 2 + 8), 3);
        // A record is three point numbers and a flags word, 8 bytes, after a count of 2. The
        // quad's first triangle therefore starts at 10 and has its flags at 16, and its second
        // starts at 18.
        EXPECT_EQ(PayloadU16(faces[0], 2 + 8 + 6), 0x0407);
        EXPECT_EQ(PayloadU16(faces[0], 2 + 16), 2);
        if (!textured) {
            // No face uses a coordinate, so the whole chunk is left out.
            EXPECT_TRUE(uv.empty());
            continue;
        }
        ASSERT_EQ(uv.size(), 1u);
        // Once the chunk is there it has a pair for each of the five points, because a pair
        // belongs to a point by its position in the list.
        EXPECT_EQ(PayloadU16(uv[0]), 5);
        float u0, u3;
        std::memcpy(&u0, uv[0].payload.data() + 2, 4);
        // A pair takes 8 bytes after the 2 of the count, so point 3 starts at 26. No textured face
        // touches that point, and it gets 0.
        std::memcpy(&u3, uv[0].payload.data() + 2 + 3 * 8, 4);
        EXPECT_EQ(u0, 0.5f);
        EXPECT_EQ(u3, 0.0f);
    }
}

// Three frames are stacked: the cube's, the inner group's and, across the reference to another
// object, the outer group's. The two rotations have different axes, so a wrong order gives
// different points.
TEST_F(ThreeDSWriteTest, NestedFramesMultiplyAndUnitOrientationsAreTaken)
{
    // A group of a cube inside a named-object reference inside a group.
    auto* inner = new Object("inner");
    auto* innerGroup = new GroupCom();
    inner->AddComponent(innerGroup);
    auto* cube = new CubeCom();
    cube->SetName("cube");
    inner->AddComponent(cube);
    inner->MoveComponentIntoGroup(cube, innerGroup);
    Placement a, b, c;
    a.origin = Point3{1, 0, 0};
    a.orientation.SetAxisAngle(Point3{0, 1, 0}, 0.3f);
    b.origin = Point3{0, 5, 0};
    c.origin = Point3{0, 0, -2};
    c.orientation.SetAxisAngle(Point3{1, 0, 0}, 0.7f);
    cube->SetBase(a);
    innerGroup->SetBase(b);
    project->AddObject(inner);

    std::unique_ptr<Object> outer(new Object("outer"));
    auto* outerGroup = new GroupCom();
    outer->AddComponent(outerGroup);
    auto* named = new NamedObjectCom();
    named->SetName("ref");
    named->objectName = "inner";
    // The reference is tied to the object directly here as well as by name, and the project owns
    // that object.
    named->object = inner;
    outer->AddComponent(named);
    outer->MoveComponentIntoGroup(named, outerGroup);
    outerGroup->SetBase(c);
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("nest.3ds").c_str(), project, outer.get()));
    std::unique_ptr<Object> back(The3DSFormat().Import(project, Path("nest.3ds").c_str(), folder.c_str(), "n", "3ds"));
    ASSERT_NE(back, nullptr);
    PointSet expected, read;
    Float4x4 ma, mb, mc;
    a.ToMatrix(ma);
    b.ToMatrix(mb);
    c.ToMatrix(mc);
    // From the innermost frame outwards, as the left factor applies first: the cube's, then the
    // inner group's, then the outer group's.
    const Float4x4 all = Float4x4::Multiply(Float4x4::Multiply(ma, mb), mc);
    SimpleSolid* mesh = cube->RebuildIfNeeded();
    for (int i = 0; i < mesh->pointCount; i++) Insert(expected, all.TransformPoint(mesh->points[i]));
    WorldPoints(back->FirstComponent(), read);
    EXPECT_EQ(read, expected);

    // An orientation stored at length 2 turns as the unit one does.
    PointSet unit = read;
    // Doubling all four parts keeps the rotation but not the unit length. A matrix formula meant
    // for unit quaternions would stretch the points if the length were not divided out first.
    c.orientation = Quaternion{c.orientation.x * 2, c.orientation.y * 2, c.orientation.z * 2, c.orientation.w * 2};
    outerGroup->SetBase(c);
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("nest2.3ds").c_str(), project, outer.get()));
    // The reset deletes the first import. Its points were copied to "unit" before, so nothing
    // still refers to it.
    back.reset(The3DSFormat().Import(project, Path("nest2.3ds").c_str(), folder.c_str(), "n", "3ds"));
    ASSERT_NE(back, nullptr);
    read.clear();
    WorldPoints(back->FirstComponent(), read);
    EXPECT_EQ(read, unit);
}

TEST_F(ThreeDSWriteTest, WhatCannotBeWrittenWholeFailsTheExport)
{
    // Paths and texts have no mesh: no NAMED_OBJECT.
    std::unique_ptr<Object> drawing(new Object("drawing"));
    auto* path = new PathCom();
    path->SetName("path");
    drawing->AddComponent(path);
    // A drawing without meshes is no error: the export succeeds and the file has no named object.
    ASSERT_TRUE(The3DSFormat().ExportObjectBinary(Path("drawing.3ds").c_str(), project, drawing.get()));
    EXPECT_TRUE(Chunks(ReadAll(Path("drawing.3ds")), CHUNK_3DS_NAMED_OBJECT).empty());

    // A mesh of 70,000 points is left out, said once, and the export fails.
    std::unique_ptr<Object> big(new Object("big"));
    auto* mesh = new SimpleSolid();
    // The format counts points in 16 bits, so 70,000 would wrap to 4464 if written as it is. The
    // mesh has no faces, so its points alone are over the limit.
    for (int i = 0; i < 70000; i++) mesh->AddPoint(Point3{float(i), 0, 0});
    auto* component = new MeshCom();
    component->SetName("big");
    component->SetMesh(mesh);
    big->AddComponent(component);
    // A part that fits, added after the one that does not, shows that the writer goes on after
    // leaving a mesh out.
    auto* small = new CubeCom();
    small->SetName("small");
    big->AddComponent(small);
    const size_t boxes = Boxes().size();
    EXPECT_FALSE(The3DSFormat().ExportObjectBinary(Path("big.3ds").c_str(), project, big.get()));
    // Exactly one new message for the mesh, not one for each point or chunk.
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_NE(Boxes().back().text.find("more than 65535 points"), std::string::npos);
    std::unique_ptr<Object> back(The3DSFormat().Import(project, Path("big.3ds").c_str(), folder.c_str(), "b", "3ds"));
    ASSERT_NE(back, nullptr);  // what was written is whole
    // The one named object is the small cube. The failed export still leaves a file that reads.
    EXPECT_EQ(Chunks(ReadAll(Path("big.3ds")), CHUNK_3DS_NAMED_OBJECT).size(), 1u);

    // A full disk, and a folder that does not exist.
    EXPECT_FALSE(The3DSFormat().ExportObjectBinary("/dev/full", project, drawing.get()));
    EXPECT_FALSE(The3DSFormat().ExportObjectBinary(Path("none/x.3ds").c_str(), project, drawing.get()));
    EXPECT_NE(Boxes().back().text.find("Can't open file:"), std::string::npos);
}

// With no figure there is nothing to place, yet the file must still be well formed: a main chunk
// with an MDATA chunk that holds the version alone.
TEST_F(ThreeDSWriteTest, ASequenceWithoutAFigureWritesOnlyTheMeshVersion)
{
    Sequence sequence("walk");
    ASSERT_TRUE(The3DSFormat().ExportSequence(Path("seq.3ds").c_str(), project, &sequence));
    const std::string file = ReadAll(Path("seq.3ds"));
    const std::vector<ReadChunk> mdata = Chunks(file, CHUNK_3DS_MDATA);
    ASSERT_EQ(mdata.size(), 1u);
    // The payload is parsed as a list of chunks by itself, so its offsets start at 0 and its size
    // is the limit.
    const std::vector<ReadChunk> inside = ParseChunks(mdata[0].payload, 0, mdata[0].payload.size());
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].id, CHUNK_3DS_MESH_VERSION);
    // Written lengths: the version chunk 10 bytes, MAT_NAME of five characters 12.
    EXPECT_EQ(ParseChunks(file, 0, file.size())[0].payload.size() + 6, file.size());
}
