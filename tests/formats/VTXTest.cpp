// The vertex text writer: objects and scenes written and read back by a small
// reader of the format's sections, compared with the meshes' triangle data.
#include "formats/VTXformat.h"
#include "formats/ThreeDSFixtures.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "draw/Material.h"
#include "mesh/MeshTriData.h"
#include "model/CubeCom.h"
#include "model/GroupCom.h"
#include "model/PathCom.h"
#include "model/TextCom.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sys/resource.h>

namespace vtxtest {

// What one ".Vertex"/".Index"/".Brdf" group of a file holds.
struct ReadMesh {
    std::vector<std::array<float, 8>> vertices;  // position, normal, u, v
    std::vector<std::array<int, 3>> triangles;   // as the file lists them
    std::vector<std::vector<float>> brdf;        // the three number lines
};

struct ReadFile {
    int faceset = -1;
    std::vector<ReadMesh> meshes;
    std::vector<std::string> comments;
    std::vector<std::vector<float>> camera;  // position, target
    bool cameraSection = false;
    std::string error;
};

std::vector<float> Numbers(const std::string& line)
{
    std::vector<float> out;
    std::istringstream in(line);
    float v;
    while (in >> v) out.push_back(v);
    return out;
}

// Reads every section back; error says what did not fit the format.
ReadFile Parse(const std::string& text)
{
    ReadFile file;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.rfind("//", 0) == 0) {
            file.comments.push_back(line);
            continue;
        }
        if (line.empty()) continue;
        if (line[0] == '.') {
            section = line.substr(0, line.find(' '));
            if (section == ".Faceset") file.faceset = std::stoi(line.substr(9));
            else if (section == ".Vertex") file.meshes.emplace_back();
            else if (section == ".Camera") file.cameraSection = true;
            else if (section != ".Index" && section != ".Brdf") file.error = "unknown section " + line;
            continue;
        }
        const std::vector<float> n = Numbers(line);
        if (section == ".Vertex" && n.size() == 8) {
            std::array<float, 8> v;
            std::copy(n.begin(), n.end(), v.begin());
            file.meshes.back().vertices.push_back(v);
        } else if (section == ".Index" && n.size() == 4 && n[3] == -1) {
            file.meshes.back().triangles.push_back({int(n[0]), int(n[1]), int(n[2])});
        } else if (section == ".Brdf" && (n.size() == 3 || n.size() == 4)) {
            file.meshes.back().brdf.push_back(n);
        } else if (section == ".Camera" && n.size() == 3) {
            file.camera.push_back(n);
        } else {
            file.error = "line out of place in " + section + ": " + line;
        }
    }
    return file;
}

Point3 Turned(const Quaternion& q, const Point3& p)
{
    Point3 out;
    return q.RotatedVector(out, p);
}

// The mesh as written, checked against the triangle data of the source
// placed by place (positions) and turn (normals).
void ExpectMesh(const ReadMesh& read, const SimpleSolid* source, const std::function<Point3(Point3)>& place,
                const std::function<Point3(Point3)>& turn)
{
    const TriData tri(source);
    ASSERT_EQ(read.vertices.size(), size_t(tri.vertexCount));
    ASSERT_EQ(read.triangles.size(), size_t(tri.triangleCount));
    for (int32_t v = 0; v < tri.vertexCount; v++) {
        const float* p = &tri.positions[size_t(v) * 3];
        const float* n = &tri.normals[size_t(v) * 3];
        const Point3 at = place(Point3{p[0], p[1], p[2]});
        const Point3 normal = turn(Point3{n[0], n[1], n[2]}).Normalized();
        const auto& got = read.vertices[size_t(v)];
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(got[size_t(k)], at[k], 1e-4f) << "vertex " << v;
            EXPECT_NEAR(got[size_t(3 + k)], normal[k], 1e-4f) << "vertex " << v;
        }
        EXPECT_NEAR(got[6], tri.texCoords[size_t(v) * 2], 1e-5f);
        EXPECT_NEAR(got[7], tri.texCoords[size_t(v) * 2 + 1], 1e-5f);
    }
    // The file's triangles run the other way round.
    for (int32_t t = 0; t < tri.triangleCount; t++) {
        const int32_t* i = &tri.indices[size_t(t) * 3];
        EXPECT_EQ(read.triangles[size_t(t)], (std::array<int, 3>{i[0], i[2], i[1]})) << "triangle " << t;
    }
}

Point3 Same(Point3 p) { return p; }

class VTXTest : public ThreeDSTest {
protected:
    CubeCom* AddCube(Object* object, const char* name, const Point3& origin = {})
    {
        auto* cube = new CubeCom();
        cube->SetName(name);
        Placement at;
        at.origin = origin;
        cube->SetBase(at);
        object->AddComponent(cube);
        return cube;
    }
    std::string ExportObject(Object* object, const std::string& name = "out.vtx")
    {
        EXPECT_TRUE(TheVTXFormat().ExportObjectText(Path(name).c_str(), project, object));
        return ReadAll(Path(name));
    }
    std::string ExportScene(Scene* scene)
    {
        EXPECT_TRUE(TheVTXFormat().ExportSceneText(Path("scene.vtx").c_str(), project, scene));
        return ReadAll(Path("scene.vtx"));
    }
};

// One cube: the header lines, ".Faceset 1", its name, a vertex line per
// triangle-data vertex, an index line per triangle ending in -1 and turned
// round, and the material's colours divided by 255 in one ".Brdf" block.
TEST_F(VTXTest, AnObjectOfOneCubeWritesItsTriangleData)
{
    auto* object = new Object("crate");
    project->AddObject(object);
    CubeCom* cube = AddCube(object, "lid");
    const std::string text = ExportObject(object);
    EXPECT_EQ(text.rfind("// File \"" + Path("out.vtx") + "\"\n// Export object \"crate\"\n"
                         "// Created with Kestrix 1.01 Build 1.01.1395\n\n.Faceset 1\n// lid\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("// end if .Index\n"), std::string::npos);
    const std::string end = "// End of file \"" + Path("out.vtx") + "\"\n";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    const ReadFile read = Parse(text);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.faceset, 1);
    ASSERT_EQ(read.meshes.size(), 1u);
    ExpectMesh(read.meshes[0], cube->RebuildIfNeeded(), Same, Same);
    const std::unique_ptr<Material> material = cube->CopyMaterialRecord();
    const MaterialProperties& p = *material->front;
    ASSERT_EQ(read.meshes[0].brdf.size(), 3u);
    EXPECT_NEAR(read.meshes[0].brdf[0][0], p.ambientColor.r / 255.0f, 0.005f);
    EXPECT_NEAR(read.meshes[0].brdf[1][2], p.diffuseColor.b / 255.0f, 0.005f);
    EXPECT_NEAR(read.meshes[0].brdf[2][3], p.phongSize, 0.5f);
}

// A component turned a quarter about the vertical axis and moved, inside a
// group moved up: positions take both placements, normals the turn alone.
TEST_F(VTXTest, PlacementsTurnPositionsAndNormals)
{
    auto* object = new Object("turned");
    project->AddObject(object);
    auto* group = new GroupCom();
    group->SetName("stack");
    object->AddComponent(group);
    Placement up;
    up.origin = Point3{0, 10, 0};
    group->SetBase(up);
    CubeCom* cube = AddCube(object, "a");
    Placement turn;
    turn.orientation.SetAxisAngle(Point3{0, 1, 0}, float(M_PI / 2));
    turn.origin = Point3{5, 0, 0};
    cube->SetBase(turn);
    object->MoveComponentIntoGroup(cube, group);
    CubeCom* second = AddCube(object, "b");
    object->MoveComponentIntoGroup(second, group);
    AddCube(object, "c", Point3{0, 0, -7});

    const std::string text = ExportObject(object);
    const ReadFile read = Parse(text);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.faceset, 3);
    ASSERT_EQ(read.meshes.size(), 3u);
    const Quaternion q = turn.orientation;
    ExpectMesh(read.meshes[0], cube->RebuildIfNeeded(), [&](Point3 p) { return Turned(q, p) + Point3{5, 10, 0}; },
               [&](Point3 n) { return Turned(q, n); });
    ExpectMesh(read.meshes[1], second->RebuildIfNeeded(), [](Point3 p) { return p + Point3{0, 10, 0}; }, Same);
    ExpectMesh(read.meshes[2], second->RebuildIfNeeded(), [](Point3 p) { return p + Point3{0, 0, -7}; }, Same);
    // The group's lines around its two meshes, the third after them.
    const size_t begin = text.find("// Group stack\n"), end = text.find("// End group stack\n\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(begin, text.find("// a\n"));
    EXPECT_LT(text.find("// b\n"), end);
    EXPECT_LT(end, text.find("// c\n"));
}

// Paths and texts are no meshes: ".Faceset 0" and no sections. Names with
// line breaks stay on their comment line.
TEST_F(VTXTest, ComponentsThatAreNoMeshesWriteNothing)
{
    auto* object = new Object("lines\n.Vertex");
    project->AddObject(object);
    auto* path = new PathCom();
    path->SetName("path");
    object->AddComponent(path);
    auto* text = new TextCom();
    text->SetName("words");
    object->AddComponent(text);
    const std::string written = ExportObject(object);
    const ReadFile read = Parse(written);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.faceset, 0);
    EXPECT_TRUE(read.meshes.empty()) << written;
    EXPECT_NE(written.find("// Export object \"lines.Vertex\"\n"), std::string::npos) << written;
}

// A scene: an object element placed, scaled and turned; an infinite light
// at (0, 10, 0), white at intensity 0.5, and a point light; the active
// camera at (10, 20, 30) looking down -z, and turned to look along +x.
TEST_F(VTXTest, SceneWritesElementsLightsAndTheCamera)
{
    auto* object = new Object("thing");
    project->AddObject(object);
    CubeCom* cube = AddCube(object, "body");
    auto* scene = new Scene(project, "stage");
    ASSERT_TRUE(project->AddScene(scene));
    EObject* element = scene->AddObjectElement(object);
    ASSERT_NE(element, nullptr);
    element->position = Point3{1, 2, 3};
    element->scale = 2;
    element->orientation.SetAxisAngle(Point3{0, 1, 0}, float(M_PI / 2));
    auto* sun = new Light();
    sun->position = Point3{0, 10, 0};
    sun->parameters.kind = LIGHT_INFINITE;
    sun->parameters.intensity = 0.5f;
    sun->SetColor(0xFFFFFF);
    scene->AddElement(sun);
    auto* lamp = new Light();
    lamp->position = Point3{4, 5, 6};
    lamp->parameters.kind = LIGHT_INFINITE + 1;
    scene->AddElement(lamp);
    auto* camera = new Camera();
    camera->position = Point3{10, 20, 30};
    scene->AddElement(camera);
    ASSERT_EQ(scene->GetActiveCamera(), camera);

    std::string text = ExportScene(scene);
    ReadFile read = Parse(text);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.faceset, -1);  // scenes have no count line
    ASSERT_EQ(read.meshes.size(), 1u);
    const Quaternion q = element->orientation;
    ExpectMesh(read.meshes[0], cube->RebuildIfNeeded(), [&](Point3 p) { return Turned(q, p * 2.0f) + Point3{1, 2, 3}; },
               [&](Point3 n) { return Turned(q, n); });
    auto has = [&](const std::string& line) {
        return std::find(read.comments.begin(), read.comments.end(), line) != read.comments.end();
    };
    EXPECT_TRUE(has("// Export scene \"stage\"")) << text;
    EXPECT_TRUE(has("// .Light 0")) << text;
    EXPECT_TRUE(has("// 0 10 0 0")) << text;
    EXPECT_TRUE(has("// 0.5 0.5 0.5")) << text;
    EXPECT_TRUE(has("// .Light 1")) << text;
    EXPECT_TRUE(has("// 4 5 6 1")) << text;
    ASSERT_TRUE(read.cameraSection);
    ASSERT_EQ(read.camera.size(), 3u);
    EXPECT_EQ(read.camera[0], (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(read.camera[1], (std::vector<float>{10, 20, -170}));
    EXPECT_EQ(read.camera[2], (std::vector<float>{0, 0, -1}));

    // Turned a quarter about the vertical axis, it looks along the x axis,
    // still 200 away.
    camera->orientation.SetAxisAngle(Point3{0, 1, 0}, float(M_PI / 2));
    read = Parse(ExportScene(scene));
    ASSERT_EQ(read.camera.size(), 3u);
    EXPECT_NEAR(std::fabs(read.camera[1][0] - 10), 200, 1e-3f);
    EXPECT_NEAR(read.camera[1][1], 20, 1e-3f);
    EXPECT_NEAR(read.camera[1][2], 30, 1e-3f);
}

// A scene without a camera has no ".Camera" section (there is nothing to
// look through).
TEST_F(VTXTest, ASceneWithoutACameraLeavesItsSectionOut)
{
    auto* scene = new Scene(project, "empty");
    ASSERT_TRUE(project->AddScene(scene));
    ASSERT_EQ(scene->GetActiveCamera(), nullptr);
    const std::string text = ExportScene(scene);
    const ReadFile read = Parse(text);
    EXPECT_EQ(read.error, "");
    EXPECT_FALSE(read.cameraSection) << text;
}

// A folder that does not exist: "Can't open file:" and false. A write
// that fails part way (the system's file-size limit, as a full disk) is
// reported, and the file that was there stays as it was.
TEST_F(VTXTest, FilesThatCannotBeWrittenWholeFailTheExport)
{
    auto* object = new Object("big");
    project->AddObject(object);
    for (int i = 0; i < 40; i++) AddCube(object, ("cube" + std::to_string(i)).c_str());
    const std::string missing = folder + "/no/such/folder/out.vtx";
    EXPECT_FALSE(TheVTXFormat().ExportObjectText(missing.c_str(), project, object));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text.rfind("Can't open file:", 0), 0u) << Boxes().back().text;
    EXPECT_NE(Boxes().back().text.find(missing), std::string::npos) << Boxes().back().text;

    WriteAll(Path("kept.vtx"), "before\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = TheVTXFormat().ExportObjectText(Path("kept.vtx").c_str(), project, object);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(Path("kept.vtx")), "before\n");
    EXPECT_NE(ImportErrorCount, 0);
    // The stream was let go: the next export works.
    EXPECT_TRUE(TheVTXFormat().ExportObjectText(Path("kept.vtx").c_str(), project, object));
}

} // namespace vtxtest
