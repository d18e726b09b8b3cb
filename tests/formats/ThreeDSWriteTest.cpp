// The 3D Studio writer: files read back by our reader and by assimp (which we
// did not write), names and layouts of the chunks, and the failures a write
// must report.
#include "formats/ThreeDSFixtures.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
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

std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

bool HaveAssimp() { return RunTool("assimp version").find("ssimp") != std::string::npos; }

// The number after "label:" in assimp's info listing, -1 when absent.
long InfoValue(const std::string& info, const std::string& label)
{
    const size_t at = info.find("\n" + label + ":");
    if (at == std::string::npos) return -1;
    return std::strtol(info.c_str() + at + label.size() + 2, nullptr, 10);
}

// Positions rounded to a thousandth, so that float noise and split points
// compare equal.
using PointSet = std::set<std::tuple<long, long, long>>;
void Insert(PointSet& set, const Point3& p)
{
    set.insert({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
}

// The points of every mesh of a component list, placed through their groups.
void WorldPoints(ComRec* first, PointSet& out, const Float4x4& outer = Float4x4{})
{
    for (ComRec* c = first; c; c = c->NextComponent()) {
        if (c->kind == SHAPE_GROUP) {
            WorldPoints(static_cast<GroupCom*>(c)->members, out, outer);
            continue;
        }
        SimpleSolid* mesh = c->RebuildIfNeeded();
        if (!mesh) continue;
        Float4x4 m;
        c->GetGlobalTransform(m);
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
        glass->front->SetTextureName(CHANNEL_DIFFUSE, "checker");
        auto texture = std::make_unique<TextureObject>("checker", nullptr);
        texture->SetFileName("/somewhere/checker.png", 0);
        project->AddTexture(new ProjectTexture(std::move(texture)));

        auto* group = new GroupCom();
        group->SetName("body");
        car->AddComponent(group);
        Placement place;
        place.origin = Point3{0, 2, 0};
        place.orientation.SetAxisAngle(Point3{0, 0, 1}, 0.5f);
        group->SetBase(place);
        auto* cube = new CubeCom();
        cube->SetName("cube");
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
            car->AddComponent(c);
            car->MoveComponentIntoGroup(c, group);
        }
        project->AddObject(car);
        car->ResolveMaterials(project);
        return car;
    }
    bool ExportObject(Object* object, const std::string& name)
    {
        return The3DSFormat().ExportObjectBinary(Path(name).c_str(), project, object);
    }
};

} // namespace

TEST_F(ThreeDSWriteTest, AnObjectComesBackWithItsPointsTrianglesAndColours)
{
    Object* car = MakeCar();
    ASSERT_TRUE(ExportObject(car, "car.3ds"));
    PointSet ours;
    WorldPoints(car->FirstComponent(), ours);
    int triangles = 0;
    std::vector<ComRec*> parts{};
    for (ComRec* c = static_cast<GroupCom*>(car->FirstComponent())->members; c; c = c->NextComponent())
        for (int f = 0; f < c->mesh->faceCount; f++) triangles += std::max(0, c->mesh->GetFaceEdgeCount(f) - 2);

    std::unique_ptr<Object> back(The3DSFormat().Import(project, Path("car.3ds").c_str(), folder.c_str(), "car", "3ds"));
    ASSERT_NE(back, nullptr);
    PointSet read;
    WorldPoints(back->FirstComponent(), read);
    EXPECT_EQ(read, ours);
    int readTriangles = 0;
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
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].payload, Str("checker.png"));
}

TEST_F(ThreeDSWriteTest, AssimpReadsOurMeshesCountsAndMaterials)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    SplitTextured3DSPoints = true;
    Object* car = MakeCar();
    ASSERT_TRUE(ExportObject(car, "car.3ds"));
    const std::string file = ReadAll(Path("car.3ds"));
    long faces = 0;
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_FACE_ARRAY)) faces += PayloadU16(c);
    const std::string info = RunTool("assimp info '" + Path("car.3ds") + "'");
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

TEST_F(ThreeDSWriteTest, APosedFigureAndAPlacedSceneReachAssimpWhereWeDrawThem)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    auto* figure = new Figure("walker");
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
    lower->EnableJointDOF('Z');
    lower->SetJointAngle('Z', 40);
    Bone::UpdateMatrices(figure->root, Float4x4{});
    project->AddFigure(figure);
    ASSERT_TRUE(The3DSFormat().ExportFigure(Path("walker.3ds").c_str(), project, figure));
    PointSet posed;
    for (Bone* b : {upper, lower}) {
        Float4x4 frame;
        b->GetPoseFrame(&frame);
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
        Insert(placed, mesh->points[i] * 2.0f + Point3{-20, 0, 0});
    }
    ASSERT_EQ(std::system(("assimp export '" + Path("yard.3ds") + "' '" + Path("yard.obj") + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(ObjPoints(ReadAll(Path("yard.obj"))), placed);
}

TEST_F(ThreeDSWriteTest, AssimpFilesImportWithItsCountsAndColours)
{
    ASSERT_TRUE(HaveAssimp()) << "assimp is missing (scripts/packages.txt)";
    WriteAll(Path("parts.mtl"), "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 0.5 0\n");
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
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_POINT_ARRAY)) written += PayloadU16(c);
    for (const ReadChunk& c : Chunks(file, CHUNK_3DS_FACE_ARRAY)) triangles += PayloadU16(c);
    long meshes = 0, vertices = 0, faces = 0;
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
    EXPECT_EQ(vertices, written);
    EXPECT_EQ(faces, triangles);
    EXPECT_EQ(faces, InfoValue(info, "Faces")) << info;
    // assimp numbers the names it writes ("red_1").
    std::map<std::string, ColorRGBA> colours;
    for (Material* m = object->GetMaterials(); m; m = m->next) colours[m->name.substr(0, m->name.find('_'))] = m->front->diffuseColor;
    ASSERT_TRUE(colours.count("red")) << info;
    ASSERT_TRUE(colours.count("green")) << info;
    EXPECT_EQ(colours["red"], (ColorRGBA{255, 0, 0, 255}));
    EXPECT_EQ(colours["green"].g, 127);
}
