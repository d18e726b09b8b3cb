// Meshes in project files many blocks long: whatever the proportion of faces
// to points the mesh reads back whole and saves to the same bytes, and an
// error deep in the file names its line.
#include "model/ProjectTestSupport.h"

#include "foundation/Parallel.h"
#include "foundation/Trace.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "app/Settings.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

// A side by side grid of points; faces are added by the caller.
std::unique_ptr<SimpleSolid> GridPoints(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) {
            mesh->AddPoint(Point3{float(i) * 0.37f, float(j) * 0.41f, float((i * j) % 7) * 0.125f});
            mesh->AddTexCoord(Point2{float(i) / float(side), float(j) / float(side)});
        }
    return mesh;
}

void AddFace(SimpleSolid& mesh, std::initializer_list<int> corners)
{
    mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    for (int corner : corners) {
        theFaceBuilder.currentTexCoord = corner;
        mesh.VertexN(corner);
    }
    mesh.CloseFace();
}

Project* ProjectOf(std::unique_ptr<SimpleSolid> mesh)
{
    mesh->ReserveMaterials(0);
    mesh->ComputeNormals();
    Project* project = NewProject("meshes");
    auto* object = new Object("grid");
    auto* component = new MeshCom;
    component->SetMesh(mesh.release());
    object->AddComponent(component);
    project->objects.Insert(object);
    AppendToItemChain(project->objects.first, static_cast<NamedItem*>(object));
    return project;
}

class MeshFileTest : public ProjectTest {
protected:
    void TearDown() override
    {
        SetParallelWorkers(0);
        ProjectTest::TearDown();
    }
};

TEST_F(MeshFileTest, MeshesOfEveryProportionReadBackToTheSameBytes)
{
    constexpr int kSide = 40;
    auto at = [](int i, int j) { return j * (kSide + 1) + i; };
    struct Shape {
        const char* name;
        std::function<void(SimpleSolid&)> addFaces;
    };
    const Shape shapes[] = {
        // Two faces a point: more than the arrays are first sized for.
        {"triangles", [&](SimpleSolid& m) {
             for (int j = 0; j < kSide; j++)
                 for (int i = 0; i < kSide; i++) {
                     AddFace(m, {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
                     AddFace(m, {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
                 }
         }},
        // One face a point, about.
        {"quads", [&](SimpleSolid& m) {
             for (int j = 0; j < kSide; j++)
                 for (int i = 0; i < kSide; i++) AddFace(m, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
         }},
        // Few faces among many points.
        {"sparse", [&](SimpleSolid& m) {
             for (int j = 0; j < kSide; j += 8) AddFace(m, {at(0, j), at(0, j + 1), at(kSide, j + 1), at(kSide, j)});
         }},
        // Faces of 287 corners between quads: longer than the fast lane takes.
        {"long faces", [&](SimpleSolid& m) {
             for (int j = 0; j + 7 < kSide; j += 8) {
                 AddFace(m, {at(0, j), at(0, j + 1), at(1, j + 1), at(1, j)});
                 m.OpenFace(0, FACE_HAS_TEXCOORDS);
                 for (int r = j; r < j + 7; r++)
                     for (int i = 0; i <= kSide; i++) {
                         theFaceBuilder.currentTexCoord = at(i, r);
                         m.VertexN(at(i, r));
                     }
                 m.CloseFace();
                 EXPECT_EQ(m.faces[m.faceCount - 1].edgeCount, 7 * (kSide + 1));
             }
             AddFace(m, {at(0, kSide - 1), at(0, kSide), at(1, kSide), at(1, kSide - 1)});
         }},
    };
    const std::string folder = MakeTempFolder();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto mesh = GridPoints(kSide);
        shape.addFaces(*mesh);
        const int faces = mesh->faceCount, edges = mesh->edgeCount;
        Project* original = ProjectOf(std::move(mesh));
        const std::string first = folder + "/" + shape.name + "1.vqm", second = folder + "/" + shape.name + "2.vqm";
        ASSERT_TRUE(WriteProjectFile(original, first.c_str(), false));

        Project* read = ReadProjectFile(first.c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(read, nullptr);
        auto* component = static_cast<MeshCom*>(static_cast<Object*>(read->objects.first)->FirstComponent());
        const SimpleSolid& back = *component->mesh;
        EXPECT_EQ(back.pointCount, (kSide + 1) * (kSide + 1));
        EXPECT_EQ(back.faceCount, faces);
        EXPECT_EQ(back.edgeCount, edges);
        // Room taken ahead of the faces is given back.
        EXPECT_EQ(back.faceCapacity, back.faceCount);
        EXPECT_EQ(back.edgeCapacity, back.edgeCount);
        EXPECT_EQ(back.indexCapacity, back.indexCount);
        EXPECT_EQ(back.normalCapacity, back.normalCount);

        ASSERT_TRUE(WriteProjectFile(read, second.c_str(), false));
        const std::string bytes = ReadWhole(first);
        EXPECT_GT(bytes.size(), 16u * 1024u);
        EXPECT_TRUE(bytes == ReadWhole(second)); // (too long to print)
        CloseProject(read);
        CloseProject(original);
    }
}

TEST_F(MeshFileTest, AnErrorDeepInTheFileNamesItsLine)
{
    // A face early in a short list, and one deep in a list long enough to be
    // parsed in windows on several threads, whose line ends are counted
    // there; with the line ends the program writes, and each one alone.
    const struct {
        int side, badLine, workers;
        const char* lineEnd;
    } cases[] = {{30, 6, 0, "\r\n"}, {80, 5000, 3, "\r\n"}, {80, 5000, 3, "\n"}, {80, 5000, 3, "\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << (c.lineEnd[0] == '\n' ? " LF" : c.lineEnd[1] ? " CR LF" : " CR"));
        SetParallelWorkers(c.workers);
        const int row = c.side + 1;
        auto mesh = GridPoints(c.side);
        for (int j = 0; j < c.side; j++)
            for (int i = 0; i < c.side; i++) AddFace(*mesh, {j * row + i, j * row + i + row, j * row + i + row + 1, j * row + i + 1});
        const std::string folder = MakeTempFolder();
        const std::string path = folder + "/bad.vqm";
        Project* original = ProjectOf(std::move(mesh));
        ASSERT_TRUE(WriteProjectFile(original, path.c_str(), false));
        CloseProject(original);

        // A face line loses its closing parenthesis.
        std::string text = ReadWhole(path);
        size_t at = text.find("faces {");
        ASSERT_NE(at, std::string::npos);
        for (int i = 0; i < c.badLine; i++) at = text.find("\r\n", at) + 2;
        const size_t end = text.find("\r\n", at);
        std::string line = text.substr(at, end - at);
        ASSERT_EQ(line.back(), ')');
        line.pop_back();
        text.replace(at, end - at, line);
        std::string written;
        for (size_t i = 0; i < text.size(); i++) {
            if (text.compare(i, 2, "\r\n") == 0) {
                written += c.lineEnd;
                i++;
            } else {
                written += text[i];
            }
        }
        std::ofstream(path, std::ios::binary) << written;
        int number = 1;
        for (size_t i = 0; i < at; i++) number += text[i] == '\n';

        TraceFlags = TRACE_CONSOLE;
        testing::internal::CaptureStderr();
        Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        const std::string traced = testing::internal::GetCapturedStderr();
        TraceFlags = 0;
        EXPECT_EQ(read, nullptr);
        // The error shows at the next line's first token, standing where ")"
        // was due; that line is listed up to the character after it.
        const std::string next = text.substr(text.find("\r\n", at) + 2, 120);
        const std::string reached = next.substr(0, next.find_first_not_of(' ') + 2);
        EXPECT_NE(traced.find("*** Error reading .vqm file on line " + std::to_string(number + 1) + " ***"),
                  std::string::npos)
            << traced;
        EXPECT_NE(traced.find("\n" + std::to_string(number) + " " + line + "\n"), std::string::npos) << traced;
        EXPECT_NE(traced.find("\n" + std::to_string(number + 1) + " " + reached + "\n"), std::string::npos) << traced;
    }
}

// The values a mesh read from a file holds: its reals, and its indices
// with each face's and edge's fields.
struct MeshValues {
    std::vector<float> reals;
    std::vector<int32_t> indices;
};

// Writes text to path and reads the first component's mesh of it.
bool ReadMeshValues(const std::string& path, const std::string& text, MeshValues* out)
{
    std::ofstream(path, std::ios::binary) << text;
    Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    if (!read) return false;
    auto* component = static_cast<MeshCom*>(static_cast<Object*>(read->objects.first)->FirstComponent());
    const SimpleSolid& m = *component->mesh;
    out->reals.clear();
    for (int i = 0; i < m.pointCount; i++) out->reals.insert(out->reals.end(), {m.points[i].x, m.points[i].y, m.points[i].z});
    for (int i = 0; i < m.texCoordCount; i++) out->reals.insert(out->reals.end(), {m.texCoords[i].x, m.texCoords[i].y});
    for (int i = 0; i < m.normalCount; i++)
        out->reals.insert(out->reals.end(), {m.normals[i].x, m.normals[i].y, m.normals[i].z});
    out->indices.assign(m.indexPool.get(), m.indexPool.get() + m.indexCount);
    for (int f = 0; f < m.faceCount; f++)
        out->indices.insert(out->indices.end(), {m.faces[f].edgeCount, int32_t(m.faces[f].flags), m.faces[f].faceBase,
                                                 m.faces[f].texCoordBase, m.faces[f].normalBase});
    for (int e = 0; e < m.edgeCount; e++) out->indices.insert(out->indices.end(), {m.edges[e].p, m.edges[e].q});
    CloseProject(read);
    return true;
}

// Every nth match of pattern in text replaced, the first at the match
// numbered first.
std::string ReplaceEveryNth(const std::string& text, const std::regex& pattern, const std::string& with, int n, int first)
{
    std::string out;
    size_t from = 0;
    int counted = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if (counted++ % n != first) continue;
        out.append(text, from, size_t(it->position()) - from);
        out += it->format(with);
        from = size_t(it->position() + it->length());
    }
    return out + text.substr(from);
}

// The plain records of the mesh lists are read by a fast lane (on several
// threads for long lists, cut where records may start) and every other
// spelling of the same values by the token reader: both must build the same
// mesh, whatever mix of the two a file holds and wherever the cuts fall.
class MeshSpellingTest : public MeshFileTest, public testing::WithParamInterface<int> {};

TEST_P(MeshSpellingTest, RecordsInAnySpellingReadAsThePlainOnes)
{
    const int side = GetParam();
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) {
            mesh->AddPoint(Point3{float(i) * -0.37f, float(j) * 0.41f - 1.0f, float((i * j) % 5) * -1.125f});
            mesh->AddTexCoord(Point2{float(i) / float(side), float(j) / float(side)});
        }
    const int row = side + 1;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            const int p = j * row + i;
            if ((i + j) % 3 == 0) {
                AddFace(*mesh, {p, p + row, p + row + 1});
                AddFace(*mesh, {p, p + row + 1, p + 1});
            } else {
                AddFace(*mesh, {p, p + row, p + row + 1, p + 1});
            }
        }
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/plain.vqm";
    Project* original = ProjectOf(std::move(mesh));
    theSettings.outputNormals = true; // corners of three values, and a normals list
    const bool written = WriteProjectFile(original, path.c_str(), false);
    theSettings.outputNormals = false;
    CloseProject(original);
    ASSERT_TRUE(written);
    const std::string plain = ReadWhole(path);

    auto readMesh = [&](const std::string& text, MeshValues* out) {
        return ReadMeshValues(folder + "/variant.vqm", text, out);
    };
    SetParallelWorkers(1);
    MeshValues expected;
    ASSERT_TRUE(readMesh(plain, &expected));
    ASSERT_NE(plain.find("normals {"), std::string::npos);

    const std::regex open("\\("), blank(" ");
    const struct {
        const char* name;
        std::string text;
    } variants[] = {
        {"the plain form", plain},
        {"signs apart from their numbers", std::regex_replace(plain, std::regex("-([0-9])"), "- $1")},
        {"plus signs", std::regex_replace(plain, std::regex("\\(([0-9])"), "(+$1")},
        {"comments inside records", std::regex_replace(plain, open, "( /* c */")},
        {"exponents", std::regex_replace(plain, std::regex("([0-9]\\.[0-9]+)"), "$1e0")},
        {"line ends LF", std::regex_replace(plain, std::regex("\r\n"), "\n")},
        {"line ends CR", std::regex_replace(plain, std::regex("\r\n"), "\r")},
        {"one record a line", std::regex_replace(plain, std::regex("\\) \\("), ")\r\n(")},
        {"blanks doubled", std::regex_replace(plain, blank, " \t")},
        // Now and then only, so that plain runs and other spellings mix and
        // records spread over lines or commented out meet the cuts.
        {"a comment now and then", ReplaceEveryNth(plain, open, "( /* ( 1 2 3 )\r\n 4 4 0 -1 */", 37, 5)},
        {"a line end now and then", ReplaceEveryNth(plain, blank, "\r\n", 53, 11)},
        {"an exponent now and then", ReplaceEveryNth(plain, std::regex("([0-9]\\.[0-9]+)"), "$1e0", 41, 3)},
    };
    for (const int workers : {1, 3, 8}) {
        SetParallelWorkers(workers);
        for (const auto& variant : variants) {
            SCOPED_TRACE(std::string(variant.name) + ", " + std::to_string(workers) + " workers");
            MeshValues got;
            ASSERT_TRUE(readMesh(variant.text, &got));
            EXPECT_EQ(got.reals, expected.reals);
            EXPECT_EQ(got.indices, expected.indices);
        }
    }
}

// Lists of megabytes are read in windows of growing size, each read and
// parsed on another thread while the last one's records are built; records
// in other spellings now and then send single records to the token reader
// and start the window sizes again.
TEST_F(MeshFileTest, ListsOfManyWindowsReadAsOneThreadReadsThem)
{
    auto mesh = GridPoints(220);
    const int row = 221;
    for (int j = 0; j < 220; j++)
        for (int i = 0; i < 220; i++) AddFace(*mesh, {j * row + i, j * row + i + row, j * row + i + row + 1, j * row + i + 1});
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/large.vqm";
    Project* original = ProjectOf(std::move(mesh));
    ASSERT_TRUE(WriteProjectFile(original, path.c_str(), false));
    CloseProject(original);
    const std::string plain = ReadWhole(path);
    ASSERT_GT(plain.size(), size_t(3) << 20);
    SetParallelWorkers(1);
    MeshValues expected;
    ASSERT_TRUE(ReadMeshValues(folder + "/variant.vqm", plain, &expected));
    const std::string variants[] = {
        plain,
        ReplaceEveryNth(plain, std::regex("\\("), "( /* ( 1 2 3 )\r\n 4 4 0 -1 */", 4099, 1500),
        ReplaceEveryNth(plain, std::regex("([0-9]\\.[0-9]+)"), "$1e0", 7919, 2000),
    };
    SetParallelWorkers(4);
    for (const std::string& text : variants) {
        MeshValues got;
        ASSERT_TRUE(ReadMeshValues(folder + "/variant.vqm", text, &got));
        EXPECT_TRUE(got.reals == expected.reals); // (too long to print)
        EXPECT_TRUE(got.indices == expected.indices);
    }
}

// A small mesh, and one whose lists are long enough to be read in windows.
INSTANTIATE_TEST_SUITE_P(Sizes, MeshSpellingTest, testing::Values(6, 40));

}  // namespace

// Keeping freed blocks is switched on for the whole process, so the read is
// checked in a process of its own: what the read freed (its buffers, the
// arrays it outgrew) and what was kept before go back once the project is
// read, and the mesh read stays whole.
TEST_F(MeshFileTest, ReadingGivesBackTheBlocksItFreed)
{
    auto mesh = GridPoints(220);
    const int row = 221;
    for (int j = 0; j < 220; j++)
        for (int i = 0; i < 220; i++) AddFace(*mesh, {j * row + i, j * row + i + row, j * row + i + row + 1, j * row + i + 1});
    const std::string path = MakeTempFolder() + "/large.vqm";
    Project* original = ProjectOf(std::move(mesh));
    ASSERT_TRUE(WriteProjectFile(original, path.c_str(), false));
    CloseProject(original);
    EXPECT_EXIT(
        {
            plat::KeepFreedMemoryForReuse();
            plat::FreeBlockMemory(plat::AllocateBlockMemory(size_t(4) << 20));
            const size_t before = plat::KeptBlockBytes();
            Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
            auto* object = project ? dynamic_cast<Object*>(project->objects.first) : nullptr;
            auto* component = object ? dynamic_cast<MeshCom*>(object->FirstComponent()) : nullptr;
            const int faces = component && component->mesh ? component->mesh->faceCount : -1;
            std::fprintf(stderr, "kept before: %zu, after: %zu, faces: %d\n", before, plat::KeptBlockBytes(), faces);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "kept before: [1-9][0-9]*, after: 0, faces: 48400\n");
}
