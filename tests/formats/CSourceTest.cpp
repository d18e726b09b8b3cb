// The C source writer: what it writes, and gcc compiling every file against a
// header of the records' members in their order, with a small program linked
// to it printing what the records hold.
#include "formats/Cformat.h"
#include "formats/ThreeDSFixtures.h"
#include "support/RunTool.h"

#include "draw/Material.h"
#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "model/TextCom.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace csourcetest {


// Prints the object's name and count, then per mesh its name, counts, the
// largest index and material number, and its first material's diffuse
// texture name; each name between brackets.
const char kPrinter[] = R"(#include <stdio.h>
#include "KestrixExport.h"
extern struct KestrixObject OBJECT;
int main(void)
{
    printf("[%s] %d\n", OBJECT.name, OBJECT.meshCount);
    for (int i = 0; i < OBJECT.meshCount; i++) {
        const struct KestrixMesh* m = OBJECT.meshes[i];
        int top = -1, topMaterial = -1;
        for (int k = 0; k < m->indexCount; k++) if (m->indices[k] > top) top = m->indices[k];
        for (int k = 0; k < m->indexCount / 3; k++) if (m->matindices[k] > topMaterial) topMaterial = m->matindices[k];
        printf("[%s] %d %d %d %d [%s]\n", m->name, m->vertexCount, m->indexCount, top, topMaterial,
               m->materials[0].diffuseTexture);
    }
    return 0;
}
)";

class CSourceTest : public ThreeDSTest {
protected:
    void SetUp() override
    {
        ThreeDSTest::SetUp();
        WriteAll(Path("KestrixExport.h"), ReadAll(KX_TEST_DATA_DIR "/formats/KestrixExport.h"));
    }
    MeshCom* AddMesh(Object* object, const char* name, SimpleSolid* mesh)
    {
        auto* component = new MeshCom();
        component->SetName(name);
        component->SetMesh(mesh);
        object->AddComponent(component);
        return component;
    }
    // The unit cube's 8 points and 6 quads, no normals or texture coordinates.
    static SimpleSolid* Cube()
    {
        auto* mesh = new SimpleSolid();
        for (int i = 0; i < 8; i++) mesh->AddPoint(Point3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        const int32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads) mesh->AddFace(0, 0, 4, q, nullptr, nullptr);
        return mesh;
    }
    // A fan of triangles around the origin (triangles + 2 points), triangle
    // i in slot i % materials of as many empty slots.
    static SimpleSolid* Fan(int triangles, int materials)
    {
        auto* mesh = new SimpleSolid();
        mesh->AddPoint(Point3{0, 0, 0});
        for (int i = 0; i <= triangles; i++) mesh->AddPoint(Point3{std::cos(i * 0.1f), std::sin(i * 0.1f), 0});
        if (materials > 0) mesh->SetMaterialCount(materials, nullptr);
        for (int i = 0; i < triangles; i++) {
            const int32_t corners[3] = {0, i + 1, i + 2};
            mesh->AddFace(i % std::max(materials, 1), 0, 3, corners, nullptr, nullptr);
        }
        return mesh;
    }
    std::string Export(Object* object, const std::string& name = "out.c")
    {
        EXPECT_TRUE(TheCFormat().ExportObjectText(Path(name).c_str(), project, object));
        return ReadAll(Path(name));
    }
    // gcc's complaints about the file; empty when it compiled.
    std::string Compile(const std::string& name = "out.c")
    {
        const std::string out = RunTool("cd '" + folder + "' && gcc -std=c11 -Wall -Werror -c '" + name +
                                            "' -o out.o && echo compiled",
                                        true);
        return out == "compiled\n" ? "" : out;
    }
    // What the printer linked with the compiled file prints.
    std::string Run(const std::string& text)
    {
        std::smatch found;
        if (!std::regex_search(text, found, std::regex("struct KestrixObject (\\w+) = \\{"))) return "no object record";
        WriteAll(Path("printer.c"), kPrinter);
        return RunTool("cd '" + folder + "' && gcc -std=c11 -Wall -Werror -DOBJECT=" + found[1].str() +
                           " printer.c out.o -o printer && ./printer",
                       true);
    }
    // The printer's line of a mesh component as its triangle data gives it.
    static std::string Line(ComRec* c, const std::string& texture = "")
    {
        const TriData tri(c->RebuildIfNeeded());
        return "[" + std::string(c->GetName()) + "] " + std::to_string(tri.vertexCount) + " " +
               std::to_string(tri.triangleCount * 3) + " " + std::to_string(tri.vertexCount - 1) + " 0 [" + texture +
               "]\n";
    }
    // The symbols out.o defines: type letter and name.
    std::set<std::string> Symbols()
    {
        std::set<std::string> out;
        std::istringstream in(RunTool("nm --defined-only '" + Path("out.o") + "'"));
        std::string address, type, name;
        while (in >> address >> type >> name) out.insert(type + " " + name);
        return out;
    }
};

// Two meshes A and B (a path between them writes nothing): their arrays and
// records in walk order, then the object's record listing &A and &B. A's
// fan of 14 points and 12 triangles gives 14 and 36; a mesh without
// material slots gets one entry from its component's material.
TEST_F(CSourceTest, MeshesThenTheObjectRecordCompileAndHoldTheCounts)
{
    auto* object = new Object("car");
    project->AddObject(object);
    MeshCom* a = AddMesh(object, "A", Fan(12, 0));
    auto* path = new PathCom();
    path->SetName("outline");
    object->AddComponent(path);
    auto* group = new GroupCom();
    group->SetName("wheels");
    object->AddComponent(group);
    auto* cube = new CubeCom();
    cube->SetName("B");
    object->AddComponent(cube);
    object->MoveComponentIntoGroup(cube, group);

    const std::string text = Export(object);
    EXPECT_EQ(text.rfind("// File \"" + Path("out.c") + "\"\n// Export object \"car\"\n"
                         "// Created with Kestrix 1.01 Build 1.01.1395\n\n#include \"KestrixExport.h\"\n\n// A\n"
                         "static float A_coords[] = {\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("static struct KestrixMesh A = {\n    \"A\", 14, 36, A_indices, A_matindices,\n"
                        "    A_coords, A_normals, A_texcoords, A_materials,\n};\n\n"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("// Group wheels\n"), text.find("static float B_coords[]"));
    EXPECT_LT(text.find("static struct KestrixMesh B = {"), text.find("// End group wheels\n"));
    EXPECT_NE(text.find("// Object car\nstruct KestrixObject object_car = {\n    \"car\", 2, // Num Meshes\n"
                        "    {\n        &A,\n        &B,\n    },\n};\n\n// End of file \""),
              std::string::npos)
        << text;
    // One material entry for A, from the default material.
    const size_t materials = text.find("static KestrixMaterial A_materials[] = {\n");
    ASSERT_NE(materials, std::string::npos);
    const std::string entries = text.substr(materials, text.find("};", materials) - materials);
    size_t count = 0;
    for (size_t at = entries.find("    {\n"); at != std::string::npos; at = entries.find("    {\n", at + 1)) count++;
    EXPECT_EQ(count, 1u) << entries;
    EXPECT_NE(entries.find("        \"\", // diffuse texture\n"), std::string::npos) << entries;
    EXPECT_NE(entries.find("        \"\", //  texture\n"), std::string::npos) << entries;

    ASSERT_EQ(Compile(), "");
    EXPECT_EQ(Run(text), "[car] 2\n" + Line(a) + Line(cube));
}

// 25 triangles: their material numbers on lines of 10, 10 and 5, each line
// starting with three blanks. A texture name holding a double quote is
// escaped (the entry of a mesh without slots: its component's material).
TEST_F(CSourceTest, MaterialNumbersTenALineAndTextureNamesEscaped)
{
    auto* object = new Object("fan");
    project->AddObject(object);
    AddMesh(object, "blades", Fan(25, 3));
    MeshCom* plain = AddMesh(object, "plain", Fan(1, 0));
    auto painted = std::make_unique<Material>("painted");
    painted->front->SetTextureName(CHANNEL_DIFFUSE, "wood \"oak\".bmp");
    plain->material = painted.get();
    object->AddMaterial(std::move(painted));
    const std::string text = Export(object);
    EXPECT_NE(text.find("static unsigned char blades_matindices[] = {\n"
                        "    0, 1, 2, 0, 1, 2, 0, 1, 2, 0,\n"
                        "    1, 2, 0, 1, 2, 0, 1, 2, 0, 1,\n"
                        "    2, 0, 1, 2, 0,\n};\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(Compile(), "");
    EXPECT_EQ(Run(text), "[fan] 2\n[blades] 27 75 26 2 []\n[plain] 3 3 2 0 [wood \"oak\".bmp]\n");
    EXPECT_NE(text.find("        \"wood \\\"oak\\\".bmp\", // diffuse texture\n"), std::string::npos) << text;
}

// Paths and texts only: no mesh, a count of 0 and an empty pointer list,
// and still a file that compiles.
TEST_F(CSourceTest, AnObjectWithoutMeshesWritesAnEmptyRecord)
{
    auto* object = new Object("lines");
    project->AddObject(object);
    auto* path = new PathCom();
    path->SetName("path");
    object->AddComponent(path);
    auto* words = new TextCom();
    words->SetName("words");
    object->AddComponent(words);
    const std::string text = Export(object);
    EXPECT_EQ(text.find("static"), std::string::npos) << text;
    EXPECT_NE(text.find("struct KestrixObject object_lines = {\n    \"lines\", 0, // Num Meshes\n    {\n    },\n};\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(Compile(), "");
    EXPECT_EQ(Run(text), "[lines] 0\n");
}

// Names from outside: an object name that would end its record and add a
// main, a component name with a line break, names that are keywords, begin
// with a digit, are the compiler's, repeat, or clash with another mesh's
// arrays, and a texture name that would reopen its string literal. The file
// compiles, defines only its records (one global: the object's), and the
// names come back from the records unchanged.
TEST_F(CSourceTest, HostileNamesCompileAndDefineOnlyTheRecords)
{
    const std::string objectName = "x[]; } int main(void) { return 1; } //";
    auto* object = new Object(objectName.c_str());
    project->AddObject(object);
    const std::vector<std::string> names = {"a\nint evil;", "int", "1st", "__LINE__", "A",
                                            "A_coords", "a.b", "a_b", "caf\xc3\xa9 \\", "?\?/"};
    std::vector<ComRec*> meshes;
    for (const std::string& name : names) meshes.push_back(AddMesh(object, name.c_str(), Cube()));
    auto* first = static_cast<MeshCom*>(object->FirstComponent());
    auto texture = std::make_unique<Material>("bad");
    texture->front->SetTextureName(CHANNEL_DIFFUSE, "a\\\"b?\?/");
    first->material = texture.get();
    object->AddMaterial(std::move(texture));

    const std::string text = Export(object);
    ASSERT_EQ(Compile(), "") << text;
    std::set<std::string> globals, locals;
    for (const std::string& symbol : Symbols()) (symbol[0] >= 'A' && symbol[0] <= 'Z' ? globals : locals).insert(symbol);
    ASSERT_EQ(globals.size(), 1u) << text;
    EXPECT_EQ(globals.begin()->rfind("D object_x", 0), 0u) << *globals.begin();
    // Per mesh its record and six arrays, all local data (zeros in .bss).
    EXPECT_EQ(locals.size(), names.size() * 7) << text;
    for (const std::string& symbol : locals) EXPECT_TRUE(symbol[0] == 'd' || symbol[0] == 'b') << symbol;

    std::string expected = "[" + objectName + "] " + std::to_string(names.size()) + "\n";
    for (size_t i = 0; i < names.size(); i++) {
        ASSERT_EQ(meshes[i]->GetName(), names[i]);
        expected += Line(meshes[i], i == 0 ? "a\\\"b?\?/" : "");
    }
    EXPECT_EQ(Run(text), expected);
    // The comment lines keep to their line.
    EXPECT_NE(text.find("// aint evil;\n"), std::string::npos) << text;
}

// A mesh of more material slots than its byte-sized material numbers hold:
// refused, and the file that was there stays.
TEST_F(CSourceTest, MoreMaterialsThanBytesHoldRefuseTheExport)
{
    auto* object = new Object("many");
    project->AddObject(object);
    AddMesh(object, "ok", Fan(3, 256));
    WriteAll(Path("kept.c"), "before\n");
    EXPECT_TRUE(TheCFormat().ExportObjectText(Path("other.c").c_str(), project, object));
    AddMesh(object, "over", Fan(3, 257));
    EXPECT_FALSE(TheCFormat().ExportObjectText(Path("kept.c").c_str(), project, object));
    EXPECT_EQ(ReadAll(Path("kept.c")), "before\n");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("over"), std::string::npos) << Boxes().back().text;
    // Scenes are not written in this form.
    EXPECT_FALSE(TheCFormat().ExportSceneText(Path("scene.c").c_str(), project, nullptr));
}

} // namespace csourcetest
